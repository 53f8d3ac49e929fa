/*
 * Tests the WAN statistics decoding: recordLines turns one record into readable lines, parseReply
 * splits a 0x4B answer into its last-part flag and its whole records, and Reading counts the parts
 * of a read and gathers their lines. The record helper gives each field a distinct value, so a
 * field read at the wrong offset shows up in the text. The answer helper wraps records in a frame
 * with a header, a big-endian length field and a CRC place. The tests run inside a temporary
 * directory that initTestCase makes current.
 */
#include "commands/wanstatistics.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace wanstatistics;

class tst_wanstatistics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Relative paths now resolve inside the temporary directory, which is removed when the
        // object is destroyed.
        QDir::setCurrent(dir.path());
    }

    void recordFields();
    void directionAndState_data();
    void directionAndState();
    void shortRecord();
    void replyRecords_data();
    void replyRecords();
    void partCounter();
    void tooShortEnds_data();
    void tooShortEnds();

private:
    QTemporaryDir dir;
};

namespace {

// A record whose every field holds its own value.
QByteArray record(quint8 direction = 1, quint8 state = 2)
{
    // The record is 42 bytes: 2+1+1, then five count and rate pairs of 4+2 bytes, with the two
    // reserved bytes after the second pair.
    QByteArray r = QByteArray::fromHex("0102");             // remote station 258
    r.append(char(direction)).append(char(state));
    r += QByteArray::fromHex("ffffffff");                   // packets received
    r += QByteArray::fromHex("0003");
    r += QByteArray::fromHex("00000400");                   // bytes received 1024
    r += QByteArray::fromHex("0005");
    r += QByteArray::fromHex("00000006");
    r += QByteArray::fromHex("0007");
    r += QByteArray::fromHex("abcd");                       // reserved
    r += QByteArray::fromHex("00000008");
    r += QByteArray::fromHex("0009");
    r += QByteArray::fromHex("0000000a");
    r += QByteArray::fromHex("000b");
    r += QByteArray::fromHex("0001000c");                   // bytes sent 65548
    r += QByteArray::fromHex("ffff");
    return r;
}

// A 0x4B answer with its CRC place (two bytes, their value does not matter here).
QByteArray answer(quint8 last, const QByteArray &records, int payloadLength = -1)
{
    QByteArray payload;
    // The payload's first four bytes come before the records; the fourth is the last-part flag
    // that parseReply reports.
    payload.append(char(1)).append(char(0)).append(char(0)).append(char(last)).append(records);
    // A negative payloadLength uses the payload's real size; a smaller one cuts the payload, so
    // the length field and the bytes sent agree.
    const int len = payloadLength < 0 ? payload.size() : payloadLength;
    QByteArray f;
    f.append(char(1)).append(char(0x4B)).append(char(len >> 8)).append(char(len));
    f += payload.left(len);
    // The CRC place follows the payload even when the length field is overstated, so a reader that
    // trusts the length runs into these bytes.
    f += QByteArray(2, char(0x99));
    return f;
}

} // namespace

void tst_wanstatistics::recordFields()
{
    const QStringList expected{
        " Номер удаленной АТС 258",
        " - направление вызова: входящий",
        " - состояние вызова: разговор",
        " - принято пакетов 4294967295",
        " - скорость приема пакетов в секунду 3",
        " - принято байт 1024",
        " - скорость приема данных, байт/с 5",
        " - потеряно пакетов 6",
        " - потерянных пакетов в секунду 7",
        " - запоздавших пакетов 8",
        " - запоздавших пакетов в секунду 9",
        " - передано пакетов 10",
        " - скорость передачи пакетов в секунду 11",
        " - передано байт 65548",
        " - скорость передачи данных, байт/с 65535\n",
    };
    QCOMPARE(recordLines(record()), expected);

    // The reserved bytes change nothing.
    QByteArray other = record();
    // Offsets 22 and 23 are the reserved pair, after the lost-packets-per-second field at 20..21.
    other[22] = char(0);
    other[23] = char(0);
    QCOMPARE(recordLines(other), expected);
}

void tst_wanstatistics::directionAndState_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("0, 0") << 0 << 0 << QStringList{" - направление вызова: нет данных",
                                                   " - состояние вызова: нет данных или разговор прекращен"};
    QTest::newRow("2, 1") << 2 << 1 << QStringList{" - направление вызова: исходящий",
                                                   " - состояние вызова: инициализация вызова"};
    // An unknown direction (3) gives no direction line, while the state line still follows the
    // station number.
    QTest::newRow("3, 2") << 3 << 2 << QStringList{" - состояние вызова: разговор"};
    QTest::newRow("1, 255") << 1 << 255 << QStringList{" - направление вызова: входящий"};
    // Neither value is known, so only the 13 fixed lines remain.
    QTest::newRow("200, 3") << 200 << 3 << QStringList{};
}

void tst_wanstatistics::directionAndState()
{
    QFETCH(int, direction);
    QFETCH(int, state);
    QFETCH(QStringList, lines);

    const QStringList all = recordLines(record(quint8(direction), quint8(state)));
    // Thirteen lines are always present; each known direction or state adds one.
    QCOMPARE(all.size(), 13 + lines.size());
    QCOMPARE(all.mid(1, lines.size()), lines);
    // The packets-received line must come straight after the optional lines.
    QCOMPARE(all.at(lines.size() + 1), QString(" - принято пакетов 4294967295"));
}

void tst_wanstatistics::shortRecord()
{
    // One byte short of the 42-byte record gives no lines at all, not a partial list.
    QVERIFY(recordLines(record().left(41)).isEmpty());
}

void tst_wanstatistics::replyRecords_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("records");

    QTest::newRow("two, last") << answer(1, record() + record()) << true << 2;
    QTest::newRow("one, more follow") << answer(0, record()) << false << 1;
    QTest::newRow("no records") << answer(1, QByteArray()) << true << 0;
    // The 41 trailing bytes are too few for a second record and are dropped.
    QTest::newRow("remainder ignored") << answer(1, record() + QByteArray(41, '\0')) << true << 1;
    // The length field says 45: the record would take the CRC bytes. It is not read.
    QTest::newRow("record into the CRC") << answer(1, record(), 45) << true << 0;
}

void tst_wanstatistics::replyRecords()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, last);
    QFETCH(int, records);

    const Reply r = parseReply(frame);
    QVERIFY(r.hasLastFlag);
    QCOMPARE(r.last, last);
    QCOMPARE(r.records.size(), records);
    for (const QByteArray &rec : r.records)
        QCOMPARE(rec, record());
}

void tst_wanstatistics::partCounter()
{
    Reading reading;
    QCOMPARE(reading.start(), 0);
    const QDateTime now(QDate(2024, 3, 5), QTime(6, 7, 8));

    // Each part that is not the last asks for the next one; nextCount is the number of the part to
    // request.
    Reading::Step s = reading.takeReply(answer(0, record()), now);
    QCOMPARE(s.outcome, Reading::Outcome::Next);
    QCOMPARE(s.nextCount, 1);
    QCOMPARE(s.lines.first(), QString(" <b>Время запроса: </b> 05.03.2024 06:07:08"));
    // One request-time line, then 15 lines per record.
    QCOMPARE(s.lines.size(), 1 + 15);

    s = reading.takeReply(answer(0, record()), now);
    QCOMPARE(s.outcome, Reading::Outcome::Next);
    QCOMPARE(s.nextCount, 2);

    s = reading.takeReply(answer(1, record() + record()), now);
    QCOMPARE(s.outcome, Reading::Outcome::Finished);
    // The last part holds two records: 1 + 2 × 15 lines.
    QCOMPARE(s.lines.size(), 1 + 30);

    // "Выполнить" again starts at part 0.
    QCOMPARE(reading.start(), 0);
    // Calling start again resets the counter, so the next part asked for is part 1 once more.
    QCOMPARE(reading.takeReply(answer(0, QByteArray()), now).nextCount, 1);
}

void tst_wanstatistics::tooShortEnds_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("payload 0") << answer(1, QByteArray(), 0);
    QTest::newRow("payload 2") << answer(1, QByteArray(), 2);
    // A payload of three bytes stops just before the last-part flag at payload offset 3.
    QTest::newRow("payload 3: no last-part byte") << answer(1, QByteArray(), 3);
    // The header is cut after the first length byte.
    QTest::newRow("three bytes") << QByteArray::fromHex("014b00");
}

void tst_wanstatistics::tooShortEnds()
{
    QFETCH(QByteArray, frame);
    Reading reading;
    reading.start();
    const Reading::Step s = reading.takeReply(frame, QDateTime::currentDateTime());
    QCOMPARE(s.outcome, Reading::Outcome::NoData);
    // NoData still yields two lines, the second being the no-data notice.
    QCOMPARE(s.lines.size(), 2);
    QCOMPARE(s.lines.last(), QString("Нет данных для отображения"));
}

QTEST_GUILESS_MAIN(tst_wanstatistics)
#include "tst_wanstatistics.moc"
