// Log answers (0x46): plain KOI8-R records to HTML rows, gzip pieces, part markers and the
// answer to the closing request.
#include "ends_fixture.h"
#include "status_fixture.h"

#include "frame/logrecord.h"
#include "link/encoders.h"
#include "initServices/settingsservice.h"
#include "platform/programinfo.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace statusfixture;

namespace {

const QByteArray ident = QByteArray::fromHex("7f000001043801");
const QByteArray otherIdent = QByteArray::fromHex("7f000002043801");    // another station's address
const QString droppedLine = QStringLiteral("console 3 Ответ на чтение журнала без запроса отброшен");
const QString stamp = QStringLiteral("2023-04-12 15:04:03.123");   // 23 characters
const QString okLine = QStringLiteral("console 5 ЦАТС статус: 'В работе' (1)");

QByteArray koi8(const QString &text)
{
    return QTextCodec::codecForName("KOI8-R")->fromUnicode(text);
}

// One record: [R][text][checksum]; the checksum is the right one unless given.
QByteArray record(const QString &text, const QByteArray &checksum = QByteArray())
{
    const QByteArray bytes = koi8(text);
    const QByteArray sum = checksum.isNull() ? logrecord::textChecksum(bytes) : checksum;
    return char(bytes.size() + sum.size()) + bytes + sum;
}

QByteArray logFrame(quint8 lastMsg, quint8 countOrIndex, const QByteArray &body)
{
    QByteArray p;
    p.append(char(1));
    p.append(char(0));
    p.append(char(lastMsg));
    p.append(char(countOrIndex));
    return answerFrame(0x46, p + body);
}

// A dated record as a station writes it.
QByteArray dated(const QString &when, const QString &text)
{
    return record(when + "|SYS|08|" + text);
}

// A read of the station's log as the log reader drives it: a request of one day (or range) at a
// time, its answers, and a closing request after each day's final answer.
struct Read
{
    SERIALPORTS &sp;
    Recorder &rec;
    // Binds a new read of the station; its number.
    int begin()
    {
        sp.beginLogRead(ident);
        return sp.operationId(ident, SERIALPORTS::OperationKind::LogRead);
    }
    // Asks for the day (a range up to `to`), compressed, and lets the request go out.
    void ask(const QByteArray &day, const QByteArray &to = QByteArray())
    {
        sp.sendReqReadLog(1, ident, QStringLiteral("APP"), day, to.isEmpty() ? day : to, 0, 0xFF, 6);
        sp.writeByTimer();
    }
    // The station's final answer to the request in flight, with the piece of a file (or none).
    void answer(const QByteArray &piece) { receive(sp, rec, logFrame(1, 0, piece), ident); }
    // Asks the day's closing request; when `all`, the read has asked all it needs.
    void close(int part, bool all = false)
    {
        sp.sendReqReadLogNext(1, ident, QStringLiteral("APP"), part, 0xFF);
        if (all)
            sp.endLogRead(ident, true);
        sp.writeByTimer();
    }
};

QStringList withoutTimes(QStringList lines)
{
    static const QRegularExpression time(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    for (QString &l : lines)
        l.replace(time, QStringLiteral("TIME"));
    return lines;
}

} // namespace

class tst_logs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textChecksum_data();
    void textChecksum();
    void recordRow_data();
    void recordRow();
    void answers_data();
    void answers();
    void onlyTheReadStation();
    void cancelledReadsLateAnswer();
    void finishedReadsClosingAnswerIsNoError();
    void refusedClosingRequestIsItsAnswer();
    void closingAnswerWithContentFailsTheRead();
    void answersThatDoNotFit_data();
    void answersThatDoNotFit();
    void pieceCutShortIsTheDoubtsCause();
    void emptyDayIsGuarded_data();
    void emptyDayIsGuarded();
    void finishingReadEndsOnceByItsNumber();
    void lastPartAnsweredAgain_data();
    void lastPartAnsweredAgain();
    void laterReadLeavesNothingOfTheFirst();

private:
    QTemporaryDir dir;
};

void tst_logs::initTestCase()
{
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    platform::overrideProgramFolder(dir.path());
    SettingsService::resetCacheForTests();
}

// The byte sum modulo 256, as two upper-case hex digits, high first.
void tst_logs::textChecksum_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("checksum");
    QTest::newRow("empty") << QByteArray() << QByteArray("00");
    QTest::newRow("15") << QByteArray("\x0f") << QByteArray("0F");
    QTest::newRow("171") << QByteArray("\xab") << QByteArray("AB");
    QTest::newRow("255") << QByteArray("\xff") << QByteArray("FF");
    QTest::newRow("sum past 255") << QByteArray("\xff\x02") << QByteArray("01");
    QTest::newRow("text") << QByteArray("ab") << QByteArray("C3");
}

void tst_logs::textChecksum()
{
    QFETCH(QByteArray, text);
    QTEST(logrecord::textChecksum(text), "checksum");
}

void tst_logs::recordRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("goodChecksum");
    QTest::addColumn<QString>("row");

    QTest::newRow("four cells") << stamp + "|08|X|a|b" << true
                                << "<tr><td>" + stamp + "</td><td>Сообщение</td><td>X</td><td>a b </td></tr>";
    QTest::newRow("three fields end empty") << stamp + "|02|X" << true
                                            << "<tr bgcolor='red'><td>" + stamp + "</td><td>Ошибка</td><td>X</td><td></td></tr>";
    QTest::newRow("bad checksum is orange") << stamp + "|02|X" << false
                                            << "<tr bgcolor='orange'><td>" + stamp + "</td><td>Ошибка</td><td>X</td><td></td></tr>";
    QTest::newRow("01 magenta") << stamp + "|01|Y|" << true
                                << "<tr bgcolor='magenta'><td>" + stamp + "</td><td>Фатальная ошибка</td><td>Y</td><td> </td></tr>";
    QTest::newRow("04 yellow") << stamp + "|04|Y" << true
                               << "<tr bgcolor='yellow'><td>" + stamp + "</td><td>Предупреждение</td><td>Y</td><td></td></tr>";
    QTest::newRow("64") << stamp + "|64|Y" << true
                        << "<tr><td>" + stamp + "</td><td>Подробная отладочная информация</td><td>Y</td><td></td></tr>";
    QTest::newRow("99 stays") << stamp + "|99|Y" << true
                              << "<tr><td>" + stamp + "</td><td>99</td><td>Y</td><td></td></tr>";
    QTest::newRow("level after a bar past 23") << "ab|cd|" + stamp + "|16|Z" << true
                                               << "<tr><td>ab</td><td>cd</td><td>" + stamp + "</td><td>Информация Z </td></tr>";
    QTest::newRow("no level bar") << "01 boot" << true << "<tr><td>01 boot</td><td></td></tr>";
    // An '&' before the level field must not move the place where the level is looked for:
    // the bar at 19 lies in the time stamp, the level is the 08 behind the bar at 27.
    QTest::newRow("escape after the split") << "&" + QString(18, 'x') + "|04yyyyy|08|msg" << true
        << "<tr><td>&amp;" + QString(18, 'x') + "</td><td>04yyyyy</td><td>Сообщение</td><td>msg </td></tr>";
    QTest::newRow("escaped") << stamp + "|32|a<b>&c" << true
                             << "<tr><td>" + stamp + "</td><td>Отладочная информация</td><td>a&lt;b&gt;&amp;c</td><td></td></tr>";
    QTest::newRow("KOI8-R text") << stamp + "|16|Абонент 101 занят" << true
                                 << "<tr><td>" + stamp + "</td><td>Информация</td><td>Абонент 101 занят</td><td></td></tr>";
}

void tst_logs::recordRow()
{
    QFETCH(QString, text);
    QFETCH(bool, goodChecksum);
    const QByteArray bytes = koi8(text);
    QByteArray sum = logrecord::textChecksum(bytes);
    if (!goodChecksum)
        sum[1] = sum.at(1) == '0' ? '1' : '0';
    QTEST(logrecord::recordRow(bytes, sum), "row");
}

void tst_logs::answers_data()
{
    QTest::addColumn<int>("mask");             // -1: no read was asked of the station
    QTest::addColumn<int>("continuation");     // 2: this answers the read's closing request
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("lines");

    const QString row1 = "row <tr><td>" + stamp + "</td><td>Сообщение</td><td>первая</td><td></td></tr>";
    const QString row2 = "row <tr bgcolor='orange'><td>" + stamp + "</td><td>Ошибка</td><td>вторая</td><td></td></tr>";
    const QByteArray two = record(stamp + "|08|первая") + record(stamp + "|02|вторая", "00");

    QTest::newRow("records") << 0 << 0 << logFrame(0, 2, two) << QStringList{"stat 1", okLine, "logmarker 0", row1, row2};
    QTest::newRow("last records") << 1 << 0 << logFrame(1, 2, two)
                                  << QStringList{"stat 1", okLine, "logmarker 1", row1, row2};
    QTest::newRow("last, no records") << 0 << 0 << logFrame(1, 0, QByteArray())
                                      << QStringList{"stat 1", okLine, "logmarker 1"};
    QTest::newRow("closing answer") << 0 << 2 << logFrame(1, 0, QByteArray()) << QStringList{"stat 1", okLine};
    QTest::newRow("flag waits for a last part") << 0 << 1 << logFrame(0, 2, two)
                                                << QStringList{"stat 1", okLine, "logmarker 0", row1, row2};
    QTest::newRow("gzip piece") << 6 << 0 << logFrame(0, 2, QByteArray::fromHex("1f8b0800"))
                                << QStringList{"stat 1", okLine, "logmarker 0", "zip 2 1f8b0800"};
    QTest::newRow("gzip empty last") << 23 << 0 << logFrame(1, 0, QByteArray())
                                     << QStringList{"stat 1", okLine, "logmarker 1"};
    QTest::newRow("mask 16") << 16 << 0 << logFrame(1, 2, two) << QStringList{"stat 1", okLine, "logmarker 1"};
    QTest::newRow("no read") << -1 << 0 << logFrame(1, 2, two) << QStringList{droppedLine};
    QTest::newRow("record past the end") << 0 << 0 << logFrame(0, 3, two + QByteArray::fromHex("30414243"))
                                         << QStringList{"stat 1", okLine, "logmarker 0", row1, row2,
                                                        "console 3 Запись журнала 3 из 3 выходит за пределы сообщения"};
    QTest::newRow("count past the end") << 0 << 0 << logFrame(1, 3, two)
                                        << QStringList{"stat 1", okLine, "logmarker 1", row1, row2,
                                                       "console 3 Запись журнала 3 из 3 выходит за пределы сообщения"};
    QTest::newRow("record too short for a checksum") << 0 << 0 << logFrame(0, 1, QByteArray::fromHex("0141"))
                                                     << QStringList{"stat 1", okLine, "logmarker 0",
                                                                    "row <tr bgcolor='orange'><td></td><td></td></tr>"};
    QTest::newRow("no header") << 0 << 0 << answerFrame(0x46, QByteArray::fromHex("0100"))
                               << QStringList{"console 3 Ответ на запрос журнала короче заголовка: 6 байт",
                                              "cancel Ответ на запрос журнала короче заголовка: 6 байт"};
}

void tst_logs::answers()
{
    QFETCH(int, mask);
    QFETCH(int, continuation);
    QFETCH(QByteArray, frame);
    SERIALPORTS sp;
    RequestQueue::Request asked;
    if (mask >= 0) {
        // The answer answers a request of the running read.
        sp.beginLogRead(ident);
        asked.owner = sp.ownerOf(ident, SERIALPORTS::OperationKind::LogRead);
        asked.frame = continuation == 2 ? encoders::readLogNext(1, QByteArray(), "LOG", 1, 0xFF)
                                        : encoders::readLogPart(1, QByteArray(), 1, "LOG", 0xFF);
        sp.operations[asked.owner].logAsk.mask = mask;
    }
    Recorder rec(sp);
    // An answer the read cannot take ends it (and nothing else moves).
    QObject::connect(&sp, &SERIALPORTS::operationEnded, [&rec](const SERIALPORTS::OperationEnd &e) {
        if (e.outcome != SERIALPORTS::Outcome::Done)
            rec.lines << "cancel " + e.text;
    });
    sp.parseReadLog(frame, ident, asked);
    QTEST(withoutTimes(rec.lines), "lines");
    QCOMPARE(sp.operationRunning(ident, SERIALPORTS::OperationKind::LogRead),
             mask >= 0 && !rec.lines.join("|").contains("cancel"));
}

// A station read earlier keeps its log mask; while another station's read runs, its answers
// (late ones after a cancel, or any) neither move that read on nor reach its pages, and its
// refusal does not stop it. A station at the same address and port with another station byte
// is another station. Answers are told apart by the request each answers.
void tst_logs::onlyTheReadStation()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);    // no connection: a send counts as written
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    const QByteArray day = QByteArray::fromHex("180301000000");
    const QByteArray samePlace = QByteArray::fromHex("7f000001043802");   // same address and port
    sp.sendReqReadLog(1, otherIdent, QStringLiteral("APP"), day, day, 0, 0xFF, 0);
    sp.writeByTimer();                                  // the other station's request goes out
    sp.sendReqReadLog(1, ident, QStringLiteral("APP"), day, day, 0, 0xFF, 0);

    const QByteArray records = record(stamp + "|08|чужая");
    receive(sp, rec, logFrame(0, 1, records), otherIdent);     // answers a read that is over
    receive(sp, rec, logFrame(1, 1, records), otherIdent);     // answers nothing
    receive(sp, rec, answerFrame(0xC6, QByteArray(1, char(4))), otherIdent);
    receive(sp, rec, logFrame(0, 1, records), samePlace);
    receive(sp, rec, answerFrame(0xC6, QByteArray(1, char(4))), samePlace);
    QCOMPARE(rec.with("console 3 Ответ на чтение журнала"), (QStringList{droppedLine, droppedLine, droppedLine}));
    QVERIFY(rec.with("logmarker").isEmpty());
    QVERIFY(rec.with("row").isEmpty());
    QVERIFY(ends.cancelled(endsfixture::Kind::LogRead).isEmpty());

    // The read's own request, taken off the head by the answer from the same place, is still
    // answered by its own station.
    rec.lines.clear();
    receive(sp, rec, logFrame(1, 1, record(stamp + "|08|своя")), ident);
    QCOMPARE(rec.with("logmarker"), QStringList{"logmarker 1"});
    QCOMPARE(rec.with("row").size(), 1);

    // The closing answer is recognised as the answer to the closing request.
    sp.sendReqReadLogNext(1, ident, QStringLiteral("APP"), 1, 0xFF);
    sp.writeByTimer();
    rec.lines.clear();
    receive(sp, rec, logFrame(1, 0, QByteArray()), ident);
    QCOMPARE(rec.lines, (QStringList{"stat 1", okLine}));

    // Its own refusal ends it: a later answer is dropped.
    sp.sendReqReadLogPart(1, ident, 1, QStringLiteral("APP"), 0, 0xFF);
    sp.writeByTimer();
    receive(sp, rec, answerFrame(0xC6, QByteArray(1, char(4))), ident);
    QCOMPARE(ends.cancelled(endsfixture::Kind::LogRead).size(), 1);
    rec.lines.clear();
    receive(sp, rec, logFrame(1, 1, records), ident);
    QCOMPARE(rec.lines, QStringList{droppedLine});
}

// A cancelled read leaves the queue, its request already sent too: nothing of it goes out
// again. The next read's first request, even byte for byte the same, goes out only after the
// sent one was answered, and that late answer is dropped, not taken as the new read's.
void tst_logs::cancelledReadsLateAnswer()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);    // no connection: a send counts as written
    Recorder rec(sp);
    Read read{sp, rec};
    const QByteArray day = QByteArray::fromHex("180301000000");
    read.begin();
    read.ask(day);                                      // first request in flight
    sp.sendReqReadLogPart(1, ident, 1, QStringLiteral("APP"), 0, 0xFF);     // queued, not sent
    sp.endLogRead(ident, false);                        // cancelled
    QVERIFY(sp.queue().isEmpty());
    QCOMPARE(sp.queue().awaitedSends(ident), 1);        // the sent one may still be answered

    receive(sp, rec, logFrame(0, 0, QByteArray::fromHex("1f8b08")), ident);    // the late answer
    QCOMPARE(rec.lines, QStringList{droppedLine});
    QCOMPARE(sp.queue().awaitedSends(ident), 0);

    read.begin();                                       // the same read again
    read.ask(day);
    QVERIFY(sp.queue().inFlightTo(ident));
    rec.lines.clear();
    receive(sp, rec, logFrame(0, 0, QByteArray::fromHex("1f8b08")), ident);
    QCOMPARE(rec.with("logmarker"), QStringList{"logmarker 0"});
    QCOMPARE(rec.with("zip"), QStringList{"zip 0 1f8b08"});
}

// A read that asked all it needs is done once its closing answer came and the guard after it
// passed; the next read then goes out at once and is not moved by anything of the first.
void tst_logs::finishedReadsClosingAnswerIsNoError()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    Read read{sp, rec};
    const QByteArray day = QByteArray::fromHex("180301000000");
    read.begin();
    read.ask(day);
    read.answer(QByteArray::fromHex("1f8b08"));         // the final answer
    read.close(1, true);                                // all asked
    QVERIFY(sp.queue().inFlightTo(ident));              // the closing request
    rec.lines.clear();
    read.answer(QByteArray());                          // the closing answer
    QCOMPARE(rec.lines, (QStringList{"stat 1", okLine}));
    QVERIFY(ends.all.isEmpty());
    endsfixture::passGuard(sp, ident, 0x46);
    QCOMPARE(ends.all.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Done);

    read.begin();                                       // the next read
    read.ask(day);
    QVERIFY(sp.queue().inFlightTo(ident));
    rec.lines.clear();
    read.answer(QByteArray::fromHex("1f8b08"));
    QCOMPARE(rec.with("logmarker"), QStringList{"logmarker 1"});
}

// A read's answer that comes a place late lands on the closing request, whose own answer carries
// nothing: the read that took the answer before it as its last cannot be trusted, and its end
// says so (while no other read of the station runs).
// A read by days closes each day with a request of its own: the station's refusal of one in the
// middle is that request's answer, and the read goes on with the next day to its end.
void tst_logs::refusedClosingRequestIsItsAnswer()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    Read read{sp, rec};
    const QByteArray day1 = QByteArray::fromHex("180301000000");
    const QByteArray day2 = QByteArray::fromHex("180302000000");
    read.begin();
    read.ask(day1, day2);
    read.answer(QByteArray::fromHex("1f8b08"));
    read.close(1);
    receive(sp, rec, answerFrame(0xC6, QByteArray(1, '\4')), ident);          // the first day's closing refused
    QVERIFY(ends.all.isEmpty());
    read.ask(day2);
    QVERIFY(sp.queue().inFlightTo(ident));
    read.answer(QByteArray::fromHex("1f8b0801"));
    read.close(2, true);
    read.answer(QByteArray());
    endsfixture::passGuard(sp, ident, 0x46);
    QCOMPARE(ends.all.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Done);
    QCOMPARE(rec.with("zip").size(), 2);
}

void tst_logs::closingAnswerWithContentFailsTheRead()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    Read read{sp, rec};
    read.begin();
    read.ask(QByteArray::fromHex("180301000000"));
    read.answer(QByteArray::fromHex("1f8b08"));         // a stray, taken as last
    read.close(1, true);
    rec.lines.clear();
    read.answer(QByteArray::fromHex("1f8b0801"));       // the real last answer
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all.at(0).kind, SERIALPORTS::OperationKind::LogRead);
    ENDS_COMPARE_OUTCOME(ends.all.at(0), SERIALPORTS::Outcome::Failed);
    QCOMPARE(ends.all.at(0).station, ident);
    QVERIFY(rec.with("zip").isEmpty());
    QVERIFY(rec.with("logmarker").isEmpty());
}

// Each answer of a read is checked by its content against the request it answers before anything
// of it is filed: one that does not fit files nothing, ends the read as failed in doubt (its
// precise line first) and leaves nothing of the station queued; what fitted before stays filed.
void tst_logs::answersThatDoNotFit_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("asked");         // per answer: the request it answers
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<int>("filed");                 // rows and pieces passed on
    QTest::addColumn<QString>("misfit");            // the precise line; empty: every answer fits

    const QString day = "01.03.2024 ";
    const QByteArray gz = QByteArray::fromHex("1f8b0800aabb");
    const QByteArray more = QByteArray::fromHex("ccddeeff");
    using L = QList<QByteArray>;
    const QStringList firstAndPart{"first", "part"};

    QTest::newRow("records in range and order")
        << 0 << firstAndPart
        << L{logFrame(0, 2, dated(day + "10:00:00", "a") + dated(day + "11:00:00", "b")),
             logFrame(1, 1, dated(day + "11:00:00", "c"))}
        << 3 << QString();
    QTest::newRow("records inside a part out of order stay")
        << 0 << QStringList{"first"} << L{logFrame(1, 2, dated(day + "11:00:00", "a") + dated(day + "10:00:00", "b"))}
        << 2 << QString();
    QTest::newRow("undated records are not checked")
        << 0 << firstAndPart << L{logFrame(0, 1, dated(day + "10:00:00", "a")), logFrame(1, 1, record("boot"))}
        << 2 << QString();
    QTest::newRow("record before the range")
        << 1 << QStringList{"first"} << L{logFrame(1, 1, dated("29.02.2024 23:59:59", "a"))}
        << 0 << "Запись журнала 29.02.2024 23:59:59 вне запрошенного интервала";
    QTest::newRow("record after the range")
        << 0 << firstAndPart
        << L{logFrame(0, 1, dated(day + "10:00:00", "a")), logFrame(1, 1, dated("02.03.2024 00:00:01", "b"))}
        << 1 << "Запись журнала 02.03.2024 00:00:01 вне запрошенного интервала";
    QTest::newRow("one day: records of the day")
        << 0 << QStringList{"day"} << L{logFrame(1, 2, dated(day + "00:00:00", "a") + dated(day + "23:59:59", "b"))}
        << 2 << QString();
    QTest::newRow("one day: a record an hour before it")
        << 0 << QStringList{"day"} << L{logFrame(1, 1, dated("29.02.2024 23:00:00", "a"))}
        << 0 << "Запись журнала 29.02.2024 23:00:00 вне запрошенного интервала";
    // Equal times in the middle of a day ask for that calendar day, from its 00:00 to its 24:00.
    QTest::newRow("one day from 18:03:53: its calendar day")
        << 0 << QStringList{"midday"}
        << L{logFrame(1, 3, dated(day + "00:00:00", "a") + dated(day + "01:45:17", "b") + dated("02.03.2024 00:00:00", "c"))}
        << 3 << QString();
    QTest::newRow("one day from 18:03:53: a record of the day before")
        << 0 << QStringList{"midday"} << L{logFrame(1, 1, dated("29.02.2024 23:59:59", "a"))}
        << 0 << "Запись журнала 29.02.2024 23:59:59 вне запрошенного интервала";
    QTest::newRow("one day from 18:03:53: a record of the day after")
        << 0 << QStringList{"midday"} << L{logFrame(1, 1, dated("02.03.2024 00:00:01", "a"))}
        << 0 << "Запись журнала 02.03.2024 00:00:01 вне запрошенного интервала";
    // The range's own ends are in it.
    QTest::newRow("records at the range's ends")
        << 0 << firstAndPart
        << L{logFrame(0, 1, dated(day + "00:00:00", "a")), logFrame(1, 1, dated("02.03.2024 00:00:00", "b"))}
        << 2 << QString();
    // A sound station's log may go back (its clock set back) or hold the same records twice:
    // only the guard at the read's end can tell a repeated answer, by the answer it leaves over.
    QTest::newRow("a part going back: the clock set back")
        << 0 << firstAndPart
        << L{logFrame(0, 2, dated(day + "10:00:00", "a") + dated(day + "10:00:05", "b")),
             logFrame(1, 1, dated(day + "10:00:03", "c"))}
        << 3 << QString();
    QTest::newRow("the same records in two parts")
        << 0 << firstAndPart
        << L{logFrame(0, 2, dated(day + "10:00:00", "a") + dated(day + "11:00:00", "b")),
             logFrame(1, 2, dated(day + "10:00:00", "a") + dated(day + "11:00:00", "b"))}
        << 4 << QString();
    QTest::newRow("gzip pieces of two files")
        << 6 << QStringList{"first", "part", "part"} << L{logFrame(0, 0, gz), logFrame(0, 0, more), logFrame(1, 1, gz)}
        << 3 << QString();
    QTest::newRow("gzip first piece without the header")
        << 6 << QStringList{"first"} << L{logFrame(1, 0, more)}
        << 0 << "Часть архива журнала без заголовка gzip там, где начинается файл";
    QTest::newRow("gzip next file without the header")
        << 22 << firstAndPart << L{logFrame(0, 0, gz), logFrame(1, 1, more)}
        << 1 << "Часть архива журнала без заголовка gzip там, где начинается файл";
    QTest::newRow("gzip header on a later piece")
        << 7 << firstAndPart << L{logFrame(0, 0, gz), logFrame(1, 0, gz)}
        << 1 << "Заголовок gzip посреди файла журнала";
    QTest::newRow("gzip empty first day")
        << 6 << QStringList{"first"} << L{logFrame(1, 0, QByteArray())} << 0 << QString();
    QTest::newRow("empty day after a closing request")
        << 6 << QStringList{"first", "closing", "first"}
        << L{logFrame(1, 0, gz), logFrame(1, 0, QByteArray()), logFrame(1, 0, QByteArray())}
        << 1 << QString();
    QTest::newRow("next day's first piece after a closing request")
        << 6 << QStringList{"first", "closing", "first"}
        << L{logFrame(1, 0, gz), logFrame(1, 0, QByteArray()), logFrame(1, 0, gz)} << 2 << QString();
}

void tst_logs::answersThatDoNotFit()
{
    QFETCH(int, mask);
    QFETCH(QStringList, asked);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, filed);
    QFETCH(QString, misfit);
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    const QByteArray from = QByteArray::fromHex("180301000000");
    const QByteArray to = QByteArray::fromHex("180302000000");
    const QByteArray midday = QByteArray::fromHex("180301120335");
    sp.beginLogRead(ident);
    const int id = sp.operationId(ident, SERIALPORTS::OperationKind::LogRead);
    for (int i = 0; i < answers.size() && sp.operationRunning(ident, SERIALPORTS::OperationKind::LogRead); ++i) {
        if (asked[i] == "first")
            sp.sendReqReadLog(1, ident, QStringLiteral("APP"), from, to, 0, 0xFF, mask);
        else if (asked[i] == "day")     // one day: equal times
            sp.sendReqReadLog(1, ident, QStringLiteral("APP"), from, from, 0, 0xFF, mask);
        else if (asked[i] == "midday")  // one day: equal times at 18:03:53
            sp.sendReqReadLog(1, ident, QStringLiteral("APP"), midday, midday, 0, 0xFF, mask);
        else if (asked[i] == "part")
            sp.sendReqReadLogPart(1, ident, i, QStringLiteral("APP"), 0, 0xFF);
        else
            sp.sendReqReadLogNext(1, ident, QStringLiteral("APP"), i, 0xFF);
        sp.writeByTimer();
        receive(sp, rec, answers[i], ident);
    }
    QCOMPARE(rec.with("row").size() + rec.with("zip").size(), filed);
    const QString doubt = "console 3 " + SERIALPORTS::answerInDoubtText();
    if (misfit.isEmpty()) {
        QVERIFY(ends.all.isEmpty());
        QVERIFY(!rec.lines.contains(doubt));
        return;
    }
    // What does not fit leads to the doubt, which is the one line at Error.
    const int at = rec.lines.indexOf("console 4 " + misfit);
    QVERIFY2(at >= 0, qPrintable(rec.lines.join('\n')));
    QCOMPARE(rec.lines.indexOf(doubt), at + 1);
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all[0].id, id);
    ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Failed);
    QCOMPARE(ends.all[0].text, SERIALPORTS::answerInDoubtText());
    QVERIFY(!sp.queue().contains(ident));
}

// A compressed log answer whose length says more than it holds brings a piece of the day's file
// cut short: the file can no longer be whole, and nothing of the answer is filed. The read ends
// in doubt at once, as for any answer that does not fit: the cut piece is the doubt's cause, at
// Warning, and the doubt the event's one line at Error (not a second one when the day's file then
// fails to unpack).
void tst_logs::pieceCutShortIsTheDoubtsCause()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    Read read{sp, rec};
    const int id = read.begin();
    read.ask(QByteArray::fromHex("180301000000"));
    QByteArray cut = logFrame(0, 0, QByteArray::fromHex("1f8b0800aabbccdd"));
    cut[3] = char(quint8(cut.at(3)) + 3);           // three bytes more than it holds
    rec.lines.clear();
    receive(sp, rec, cut, ident);

    const QString doubt = "console 3 " + SERIALPORTS::answerInDoubtText();
    QCOMPARE(rec.lines.filter(QRegularExpression("^console 3 ")), QStringList{doubt});
    QCOMPARE(rec.lines.filter("console 4 Часть архива журнала неполная: 8 байт из 11").size(), 1);
    QVERIFY(rec.with("zip").isEmpty());
    QVERIFY(rec.with("logmarker").isEmpty());
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all[0].id, id);
    ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Failed);
    QVERIFY(ends.all[0].doubt);
    QVERIFY(!sp.queue().contains(ident));
}

// An empty day after a closing request is taken (a day without records is no fault), but nothing
// more of the log is asked until a copy of the closing answer would have come: one that comes
// fails the read; without one the read goes on.
void tst_logs::emptyDayIsGuarded_data()
{
    QTest::addColumn<bool>("stray");
    QTest::newRow("a copy of the closing answer comes") << true;
    QTest::newRow("nothing more comes") << false;
}

void tst_logs::emptyDayIsGuarded()
{
    QFETCH(bool, stray);
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    Read read{sp, rec};
    read.begin();
    read.ask(QByteArray::fromHex("180301000000"));
    read.answer(QByteArray::fromHex("1f8b0800aabb"));
    read.close(1);
    read.answer(QByteArray());                          // the closing answer
    read.ask(QByteArray::fromHex("180302000000"));
    read.answer(QByteArray());                          // an empty day: taken
    QVERIFY(ends.all.isEmpty());
    QCOMPARE(rec.with("logmarker").size(), 2);
    read.close(1);
    QVERIFY(!sp.queue().inFlightTo(ident));             // held a moment
    if (stray) {
        read.answer(QByteArray());
        QCOMPARE(ends.all.size(), 1);
        ENDS_COMPARE_OUTCOME(ends.all.at(0), SERIALPORTS::Outcome::Failed);
        QCOMPARE(ends.all.at(0).text, SERIALPORTS::answerInDoubtText());
        return;
    }
    sp.advanceClock(sp.queue().waitMs(ident, 0x46) + RequestQueue::LingerMarginMs);
    sp.writeByTimer();
    QVERIFY(sp.queue().inFlightTo(ident));
    QVERIFY(ends.all.isEmpty());
}

// A read that has asked all it needs ends done only once its closing answer has been followed by
// the guard; until then a doubt ends it, through the one end path, with its own number, once: a
// copy of its closing answer within the guard too. After the guard nothing takes it back.
void tst_logs::finishingReadEndsOnceByItsNumber()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    Read read{sp, rec};
    auto finishedRead = [&] {
        const int id = read.begin();
        read.ask(QByteArray::fromHex("180301000000"));
        read.answer(QByteArray::fromHex("1f8b08"));     // the final answer
        read.close(1, true);                            // all asked
        return id;
    };

    // The reader finds the day in doubt before the closing answer came: the read ends, once.
    const int first = finishedRead();
    QVERIFY(sp.operationRunning(ident, SERIALPORTS::OperationKind::LogRead));
    QVERIFY(ends.all.isEmpty());
    QVERIFY(sp.logReadInDoubt(ident, QStringLiteral("день не распакован")));
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all[0].id, first);
    ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Failed);
    QVERIFY(!sp.queue().contains(ident));                                       // nothing more asked
    QVERIFY(!sp.logReadInDoubt(ident, QString()));                              // never twice
    QCOMPARE(ends.all.size(), 1);

    // A copy of the closing answer within the guard: the read ends in doubt, not done.
    const int second = finishedRead();
    read.answer(QByteArray());                          // its closing answer
    QVERIFY(ends.all.size() == 1);
    read.answer(QByteArray());                          // a stray copy of it
    QCOMPARE(ends.all.size(), 2);
    QCOMPARE(ends.all[1].id, second);
    ENDS_COMPARE_OUTCOME(ends.all[1], SERIALPORTS::Outcome::Failed);
    QCOMPARE(ends.all[1].text, SERIALPORTS::answerInDoubtText());

    // Quiet through the guard: done, and a stray answer after it takes nothing back.
    const int third = finishedRead();
    read.answer(QByteArray());
    sp.advanceClock(sp.queue().waitMs(ident, 0x46) + RequestQueue::LingerMarginMs);
    sp.writeByTimer();
    QCOMPARE(ends.all.size(), 3);
    QCOMPARE(ends.all[2].id, third);
    ENDS_COMPARE_OUTCOME(ends.all[2], SERIALPORTS::Outcome::Done);
    QVERIFY(!sp.operationRunning(ident, SERIALPORTS::OperationKind::LogRead));
    read.answer(QByteArray());
    QCOMPARE(ends.all.size(), 3);
}

// A read of records whose last part was answered only after its resend: the first copy's answer
// comes as well, the log grown by a record meanwhile. Compared by the read's own layout of its
// parts, the records both hold agree: the station's honest answer, dropped, and the read ends
// done. One whose records differ answers the request two ways: the read ends in doubt.
void tst_logs::lastPartAnsweredAgain_data()
{
    QTest::addColumn<bool>("sameRecords");      // the copy holds the records taken, then more
    QTest::newRow("grown by a record") << true;
    QTest::newRow("other records") << false;
}

void tst_logs::lastPartAnsweredAgain()
{
    QFETCH(bool, sameRecords);
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    Recorder rec(sp);
    endsfixture::Ends ends(sp);
    const QByteArray day = QByteArray::fromHex("180301000000");
    const QString on = QStringLiteral("01.03.2024 ");
    const int id = Read{sp, rec}.begin();
    sp.sendReqReadLog(1, ident, QStringLiteral("APP"), day, day, 0, 0xFF, 0);     // plain records
    sp.writeByTimer();
    sp.advanceClock(sp.queue().waitMs(ident, 0x46));
    sp.writeByTimer();                                  // resent
    QCOMPARE(sp.queue().awaitedSends(ident), 2);
    const QByteArray taken = dated(on + "10:00:00", "a");
    receive(sp, rec, logFrame(1, 1, taken), ident);
    const QByteArray held = sameRecords ? taken : dated(on + "09:00:00", "b");
    receive(sp, rec, logFrame(1, 2, held + dated(on + "10:00:05", "c")), ident);
    if (!sameRecords) {
        QCOMPARE(ends.all.size(), 1);
        QCOMPARE(ends.all[0].id, id);
        ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Failed);
        QCOMPARE(ends.all[0].text, SERIALPORTS::answerInDoubtText());
        return;
    }
    QVERIFY2(ends.all.isEmpty(), qPrintable(rec.lines.join('\n')));
    QCOMPARE(rec.with("console 5 Повторный ответ ЦАТС на уже отвеченный запрос отброшен").size(), 1);
    QCOMPARE(rec.with("row").size(), 1);                // the records of the answer taken
    sp.sendReqReadLogNext(1, ident, QStringLiteral("APP"), 1, 0xFF);
    sp.endLogRead(ident, true);
    sp.writeByTimer();
    receive(sp, rec, logFrame(1, 0, QByteArray()), ident);     // the closing answer
    endsfixture::passGuard(sp, ident, 0x46);
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all[0].id, id);
    ENDS_COMPARE_OUTCOME(ends.all[0], SERIALPORTS::Outcome::Done);
}

// A second read begins while the first runs: the first leaves through the one drop path, so once
// the second ends nothing of either is left running or queued.
void tst_logs::laterReadLeavesNothingOfTheFirst()
{
    SERIALPORTS sp;
    sp.setWriteWithoutConnection(true);
    const QByteArray day = QByteArray::fromHex("180301000000");
    sp.sendReqReadLog(1, ident, QStringLiteral("APP"), day, day, 0, 0xFF, 6);
    sp.sendReqReadLogPart(1, ident, 1, QStringLiteral("APP"), 0, 0xFF);
    sp.beginLogRead(ident);
    QCOMPARE(sp.queue().size(), 0);
    sp.sendReqReadLog(1, ident, QStringLiteral("APP"), day, day, 0, 0xFF, 6);
    sp.endLogRead(ident, false);
    QVERIFY(!sp.operationRunning(ident));
    QVERIFY(sp.queue().isEmpty());
}

QTEST_GUILESS_MAIN(tst_logs)
#include "tst_logs.moc"
