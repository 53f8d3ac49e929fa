// Log kinds, the level mask and its text, request times, the per-day plan and the request
// payloads of a log read and a log deletion.
#include "logs/logkinds.h"
#include "logs/logrequest.h"
#include "link/encoders.h"

#include <QtTest>

// Checks the pure log-read helpers with no station or window: how ticked levels become a mask and
// text, which name and archived bit each log kind sends, how titles map to converter codes, how
// times and days are packed into bytes, how a date range is split into per-day requests, and the
// bytes of a read request (code 0x46) and a delete request (code 0x56).
class tst_logkinds : public QObject
{
    Q_OBJECT

private slots:
    void levelMask_data();
    void levelMask();
    void kinds();
    void converterCode_data();
    void converterCode();
    void timeEncoding();
    void perDayPlan_data();
    void perDayPlan();
    void nextDay();
    void readLogPayloadEarliestApp();
    void deleteLogPayload();
};

// Ticking all seven levels gives 0xFF, not 127 (the sum of the single bits), and its text has no
// trailing semicolon, while every partial selection ends each name with ';'.
void tst_logkinds::levelMask_data()
{
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    const QList<bool> all{true, true, true, true, true, true, true};
    QTest::newRow("all seven") << all << 0xFF
                               << QString("Фат.ошбк.;Ошбк.;Предупр.;Сообщ.;Инфо.;Отлад.инфо.;Подр.отлад.инфо.");
    QTest::newRow("six") << QList<bool>{true, true, true, true, true, true, false} << 63
                         << QString("Фат.ошбк.;Ошбк.;Предупр.;Сообщ.;Инфо.;Отлад.инфо.;");
    QTest::newRow("none") << QList<bool>{false, false, false, false, false, false, false} << 0 << QString();
    QTest::newRow("only detailed debug") << QList<bool>{false, false, false, false, false, false, true} << 64
                                         << QString("Подр.отлад.инфо.;");
    QTest::newRow("form defaults") << QList<bool>{true, true, true, true, true, false, false} << 31
                                   << QString("Фат.ошбк.;Ошбк.;Предупр.;Сообщ.;Инфо.;");
}

void tst_logkinds::levelMask()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(int, mask);
    QFETCH(QString, text);
    QCOMPARE(logs::levelFilterMask(ticked), mask);
    QCOMPARE(logs::levelFilterText(ticked), text);
}

// Rows 5 and 6 both travel as "STD_ERR" and are told apart only by the archived bit 16. Rows past
// the table or below zero give an empty name. Exactly three of the LogKindCount rows carry an
// archived bit.
void tst_logkinds::kinds()
{
    QCOMPARE(logs::basicLogKinds(), QStringList({"технического состояния оборудования",
                                                 "устанавливаемых соединений", "взаимодействия с СУ"}));
    QCOMPARE(logs::gzipLogKinds().size(), 7);
    QCOMPARE(logs::gzipLogKinds().first(), QString("STD_OUT текущий"));
    QCOMPARE(logs::logNameSent(1), QString("SipServer"));
    // The archived STD_ERR travels under the same name and adds 16 to the bitmask.
    QCOMPARE(logs::logNameSent(6), QString("STD_ERR"));
    QCOMPARE(logs::archivedBitmask(6), 16);
    QCOMPARE(logs::logNameSent(5), QString("STD_ERR"));
    QCOMPARE(logs::archivedBitmask(5), 0);
    QCOMPARE(logs::logNameSent(10), QString());
    QCOMPARE(logs::logNameSent(-1), QString());
    int archived = 0;
    for (int row = 0; row < logs::LogKindCount; ++row)
        archived += logs::archivedBitmask(row) ? 1 : 0;
    QCOMPARE(archived, 3);
}

// A title containing "SIP" maps to 5, but lowercase "sip" falls through to 4 like any other
// unknown title.
void tst_logkinds::converterCode_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::newRow("tech") << "технического состояния оборудования" << "1";
    QTest::newRow("connections") << "устанавливаемых соединений" << "2";
    QTest::newRow("control") << "взаимодействия с СУ" << "3";
    QTest::newRow("STD") << "STD_ERR архивный" << "5";
    QTest::newRow("SIP inside") << "технических настроек SIP-сервера" << "5";
    QTest::newRow("sip lower case") << "sip" << "4";
    QTest::newRow("other") << "прочий" << "4";
}

void tst_logkinds::converterCode()
{
    QFETCH(QString, title);
    QFETCH(QString, code);
    QCOMPARE(logs::converterCode(title), code);
}

// One byte per field, traced from the first case: 2023-12-31 23:59:58 gives 0x17 (23 after 2000),
// 0x0C, 0x1F, 0x17, 0x3B, 0x3A. A day alone encodes with a zero time.
void tst_logkinds::timeEncoding()
{
    QCOMPARE(logs::encodeLogTime(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))),
             QByteArray::fromHex("170C1F173B3A"));
    QCOMPARE(logs::encodeLogTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0))), QByteArray::fromHex("000101000000"));
    QCOMPARE(logs::encodeLogDay(QDate(2024, 3, 2)), QByteArray::fromHex("180302000000"));
}

// requestLast is always the day after first, even when first equals last. dateList holds first+1
// through last at midnight, and emitDateList is false only when last is first+1.
void tst_logkinds::perDayPlan_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("requestLast");
    QTest::addColumn<bool>("emitList");
    QTest::addColumn<QList<QDate>>("list");
    const QDate d(2024, 3, 1);
    QTest::newRow("01.03-04.03") << d << d.addDays(3) << d.addDays(1) << true
                                 << QList<QDate>{d.addDays(1), d.addDays(2), d.addDays(3)};
    QTest::newRow("adjacent days") << d << d.addDays(1) << d.addDays(1) << false << QList<QDate>{};
    // The same day reads that day, not an empty range.
    QTest::newRow("same day") << d << d << d.addDays(1) << true << QList<QDate>{};
    QTest::newRow("over a year end") << QDate(2023, 12, 31) << QDate(2024, 1, 2) << QDate(2024, 1, 1) << true
                                     << QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 2)};
}

void tst_logkinds::perDayPlan()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QDate, requestLast);
    QFETCH(bool, emitList);
    QFETCH(QList<QDate>, list);
    const logs::PerDayPlan plan = logs::planPerDay(first, last);
    QCOMPARE(plan.requestFirst, first);
    QCOMPARE(plan.requestLast, requestLast);
    QCOMPARE(plan.emitDateList, emitList);
    QList<QDate> days;
    for (const QDateTime &t : plan.dateList) {
        QCOMPARE(t.time(), QTime(0, 0));
        days << t.date();
    }
    QCOMPARE(days, list);
}

// Each takeNextDay returns the next day and the rest of the list. Of the planned 02.03, 03.03 and
// 04.03, only the first two are read, because the final entry is consumed as the end of the range.
void tst_logkinds::nextDay()
{
    // 01.03-04.03: the first request reads 01.03, then 02.03 and 03.03; 04.03 ends the range.
    const QDate d(2024, 3, 1);
    QList<QDateTime> list = logs::planPerDay(d, d.addDays(3)).dateList;
    QList<QDate> read;
    while (!list.isEmpty()) {
        const logs::NextDay next = logs::takeNextDay(list);
        read << next.day;
        list = next.remaining;
    }
    QCOMPARE(read, (QList<QDate>{d.addDays(1), d.addDays(2)}));
}

// The payload starts after the four-byte frame head: the name's length (3), "APP", a zero byte,
// the earliest-date start and the station-time end, the level and bitmask bytes, and the digest
// prefixed by its length 2.
void tst_logkinds::readLogPayloadEarliestApp()
{
    const QByteArray digest("ab");
    const QDateTime station(QDate(2023, 12, 31), QTime(23, 59, 58));
    const QByteArray frame = encoders::readLog(1, digest, logs::logNameSent(0),
                                               logs::encodeLogTime(QDateTime(logs::earliestLogDate(), QTime(0, 0))),
                                               logs::encodeLogTime(station), 0, 0x1F, logs::EarliestRecordsBitmask);
    const QByteArray payload = frame.mid(4);
    QCOMPARE(payload, QByteArray::fromHex("03") + "APP" + QByteArray::fromHex("00" "000101000000" "170C1F173B3A"
                                                                              "001F0100" "02") + digest);
    QCOMPARE(int(quint8(frame.at(1))), 0x46);
}

// Traced: 2024-03-05 packs as 18 03 05, then 09 is the length of "SipServer", and 03 is the length
// of the digest "xyz".
void tst_logkinds::deleteLogPayload()
{
    const QByteArray frame = encoders::deleteLog(1, "xyz", logs::logNameSent(1), QDate(2024, 3, 5));
    QCOMPARE(frame.mid(4), QByteArray::fromHex("18030509") + "SipServer" + QByteArray::fromHex("03") + "xyz");
    QCOMPARE(int(quint8(frame.at(1))), 0x56);
}

QTEST_GUILESS_MAIN(tst_logkinds)
#include "tst_logkinds.moc"
