// Ordinary answer decoders: signals and their values in order, from byte vectors.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "frame/crc16.h"
#include "frame/datsmsg.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"
#include "link/serialports.h"
#include "ends_fixture.h"
#include "sim_fixture.h"
#include "status_fixture.h"

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001043801");

// An answer frame: station byte 1, the code, the length field, the payload, the CRC.
QByteArray answer(quint8 code, const QByteArray &payload)
{
    return statusfixture::answerFrame(code, payload);
}

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

const QString Id = QStringLiteral("7f000001043801");
const QString Truncated = QStringLiteral("console 3 Ответ ЦАТС неполон (функция 0x%1): разбор остановлен");
const QString Unasked = QStringLiteral("console 3 Ответ на чтение конфигурации без запроса отброшен");

// A configuration answer (type 104 layout) of one component with count parameters, each an
// empty name and value; continuation 0 asks for more, 1 ends the read. The answer to a read's
// first request carries the first-part sign.
QByteArray configAnswer(int count, quint8 continuation = 0, bool first = false)
{
    QByteArray p = QByteArray::fromHex("01");
    p.append(char(first ? 1 : 0)).append(QByteArray(2, '\0'));
    p.append(char(continuation)).append(char(1));       // continuation, one component
    p.append(char(1)).append('C');
    p.append(char(count >> 8)).append(char(count & 0xFF));
    p.append(QByteArray(2 * count, '\0'));
    return answer(0x44, p);
}

// Hands the frame over as the answer to a request the link sent: one of the answer's function
// (a configuration read's next block while a read runs) is sent first, unless one is in flight.
void feed(SERIALPORTS &link, const QByteArray &frame, int type = 104)
{
    link.setWriteWithoutConnection(true);
    if (!link.queue().inFlightTo(Ident)) {
        const quint8 asked = DATSMsg::functionCode(frame) & 0x7F;
        if (link.queue().isEmpty() && asked == 0x44)
            link.sendReqReadConfigNext(1, Ident, 1, 0, 0);
        if (link.queue().isEmpty())
            link.addMsgInQueue(DATSMsg::build(1, asked, QByteArray(4, '\0')), Ident);
        link.writeByTimer();
    }
    link.slot_insertInBuf(frame, Ident, type);
}

// The largest answer a frame holds: 32,752 empty parameters, 65,514 payload bytes.
constexpr int FloodParameters = 32752;

} // namespace

class tst_answers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void configRead_data();
    void configRead();
    void configReadCountsManyParameters();
    void configAnswerOutsideReadDropped_data();
    void configAnswerOutsideReadDropped();
    void configReadStartEmptiesLists();
    void configReadBoundEndsRead();
    void configFloodInsideReadEndsRead();
    void configReadErrorAnswerEndsRead();
    void nextBlockInGuardAsksNothing();
    void readingCutShortEnds_data();
    void readingCutShortEnds();
    void guardMovedIsToldAgain();
    void answers_data();
    void answers();

private:
    // Every signal the decoders emit, one line each, in the order they came.
    QStringList decode(SERIALPORTS &link, const QByteArray &frame, int type);
    QStringList seen;
    QTemporaryDir dir;
    QString oldCwd;
};

void tst_answers::initTestCase()
{
    QVERIFY(dir.isValid());
    oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    platform::overrideProgramFolder(dir.path());
    SettingsService::resetCacheForTests();
}

void tst_answers::cleanupTestCase()
{
    QDir::setCurrent(oldCwd);
    platform::overrideProgramFolder(QString());
}

QStringList tst_answers::decode(SERIALPORTS &link, const QByteArray &frame, int type)
{
    seen.clear();
    QStringList *out = &seen;
    auto add = [out](const QString &line) { out->append(line); };
    QObject::connect(&link, &SERIALPORTS::changeDATCStat, this, [add](quint8 s, QByteArray id) {
        add(QStringLiteral("status %1 %2").arg(s).arg(QString::fromLatin1(id.toHex())));
    });
    QObject::connect(&link, &SERIALPORTS::WriteInConsole, this, [add](int level, QString msg, QByteArray) {
        add(QStringLiteral("console %1 ").arg(level) + msg);
    });
    QObject::connect(&link, &SERIALPORTS::takeAllSettStatusMarker, this,
                     [add](quint8 sign) { add(QStringLiteral("marker %1").arg(sign)); });
    QObject::connect(&link, &SERIALPORTS::takeAll, this, [add](QString msg) { add("takeAll " + msg); });
    QObject::connect(&link, &SERIALPORTS::openInfoWindow, this,
                     [add](QByteArray, QString title, QString msg) { add("info " + title + "|" + msg); });
    QObject::connect(&link, &SERIALPORTS::openErrorWindow, this,
                     [add](QByteArray, QString what, QString msg, quint8 code) {
                         add(QStringLiteral("error ") + what + "|" + msg + QStringLiteral("|%1").arg(code));
                     });
    QObject::connect(&link, &SERIALPORTS::disconnectDATS, this,
                     [add](QByteArray id) { add("disconnect " + QString::fromLatin1(id.toHex())); });
    QObject::connect(&link, &SERIALPORTS::takeStatisticSSPD, this,
                     [add](QByteArray msg) { add("statistics " + QString::fromLatin1(msg.toHex())); });
    QObject::connect(&link, &SERIALPORTS::takeInfoRegistrAbonents, this,
                     [add](QByteArray msg) { add("abonents " + QString::fromLatin1(msg.toHex())); });

    // As the transport hands it over; the dispatcher's own line about the frame is not the decoder's.
    // A read's last block ends it once the guard after it has passed.
    feed(link, frame, type);
    endsfixture::passGuard(link, Ident, DATSMsg::functionCode(frame) & 0x7F);
    if (!seen.isEmpty() && seen.first().startsWith(QStringLiteral("console 5 <b> Принято сообщение")))
        seen.removeFirst();
    link.disconnect(this);
    return seen;
}

void tst_answers::configRead_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QList<QByteArray>>("values");

    const QString st = "status 1 " + Id;
    const QList<QByteArray> one{hex("13c4")};
    const QStringList entryLines{"console 5 Компонент 1 имя: A", "console 5 Параметр 1 имя: B"};

    QTest::newRow("type 103, one-byte count, first part of several")
        << answer(0x44, hex("01 01 0000 00 01" "01 41 01 01 42 02 13 c4")) << 103
        << (QStringList{st, "marker 1"} + entryLines) << QStringList{"A"} << QStringList{"B"} << one;
    QTest::newRow("type 104, two-byte count, last part")
        << answer(0x44, hex("01 00 0000 01 01" "01 41 0001 01 42 02 13 c4")) << 104
        << (QStringList{st} + entryLines + QStringList{"takeAll Чтение конфигурации завершено"})
        << QStringList{"A"} << QStringList{"B"} << one;
    QTest::newRow("continuation 2: no marker, lists still filled")
        << answer(0x44, hex("02 00 0000 02 01" "01 41 0001 01 42 02 13 c4")) << 104
        << (QStringList{"status 2 " + Id} + entryLines) << QStringList{"A"} << QStringList{"B"} << one;
    QTest::newRow("component without parameters")
        << answer(0x44, hex("01 00 0000 00 02" "01 43 0000" "01 41 0001 01 42 02 13 c4")) << 104
        << QStringList{st, "marker 0", "console 5 Компонент 1 имя: C", "console 5 Компонент 2 имя: A",
                       "console 5 Параметр 1 имя: B"}
        << QStringList{"A"} << QStringList{"B"} << one;
    // Names reach the rich-text console escaped and the lists as they came; a zero byte ends a name.
    QTest::newRow("names escaped for the console, cut at a zero byte")
        << answer(0x44, hex("01 00 0000 00 01" "04 3c623e26 0001 04 4200ffff 00")) << 104
        << QStringList{st, "marker 0", "console 5 Компонент 1 имя: &lt;b&gt;&amp;",
                       "console 5 Параметр 1 имя: B"}
        << QStringList{"<b>&"} << QStringList{"B"} << QList<QByteArray>{QByteArray()};
    // A block that cannot be read whole is not filed at all: the read ends there.
    QTest::newRow("more components announced than present")
        << answer(0x44, hex("01 00 0000 00 02" "01 41 0001 01 42 02 13 c4")) << 104
        << QStringList{st, Truncated.arg("44")} << QStringList() << QStringList() << QList<QByteArray>();
    QTest::newRow("value running past the end")
        << answer(0x44, hex("01 00 0000 00 01" "01 41 0002 01 42 02 13 c4" "01 43 09 00")) << 104
        << QStringList{st, Truncated.arg("44")} << QStringList() << QStringList() << QList<QByteArray>();
    QByteArray cut = answer(0x44, hex("01 00 0000 00 01" "01 41 0001 01 42 02 13 c4"));
    cut = cut.left(cut.size() - 4) + CRC16::getCRC16(cut.left(cut.size() - 4));
    QTest::newRow("frame shorter than its length field")
        << cut << 104 << QStringList{st, Truncated.arg("44")}
        << QStringList() << QStringList() << QList<QByteArray>();
    QTest::newRow("no status byte")
        << answer(0x44, QByteArray()) << 104 << QStringList{Truncated.arg("44")}
        << QStringList() << QStringList() << QList<QByteArray>();
    QTest::newRow("no continuation byte")
        << answer(0x44, hex("01 01 00")) << 104 << QStringList{st, Truncated.arg("44")}
        << QStringList() << QStringList() << QList<QByteArray>();
}

void tst_answers::configRead()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, type);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, components);
    QFETCH(QStringList, params);
    QFETCH(QList<QByteArray>, values);

    SERIALPORTS link;
    link.sendReqReadAllConfig(1, Ident);
    // A block without the first-part sign answers a next-block request: the first is answered
    // before it, with an empty block.
    if (frame.size() > 7 && frame.at(5) == 0) {
        feed(link, answer(0x44, hex("01 01 0000 00 00")));
        QVERIFY(link.readConfigParamNames().isEmpty());
    }
    QCOMPARE(decode(link, frame, type), expected);
    // A block that could not be read ends the read; any other leaves it running or completes it.
    const bool truncated = expected.contains(Truncated.arg("44"));
    QCOMPARE(link.operationRunning(Ident, SERIALPORTS::OperationKind::ConfigRead),
             !truncated && !expected.contains("takeAll Чтение конфигурации завершено"));
    QCOMPARE(link.readConfigComponentNames(), components);
    QCOMPARE(link.readConfigParamNames(), params);
    QCOMPARE(link.readConfigParamValues(), values);
    link.clearReadConfigLists();
    QVERIFY(link.readConfigComponentNames().isEmpty() && link.readConfigParamValues().isEmpty());
}

void tst_answers::configReadCountsManyParameters()
{
    // A component of 300 parameters: the two-byte count is used whole, and the lists grow
    // over the parts of one read.
    QByteArray p = hex("01 01 0000 00 01" "03 525450 012c");
    for (int i = 0; i < 300; ++i)
        p += char(1) + QByteArray(1, char('a' + i % 26)) + char(1) + char(i);
    SERIALPORTS link;
    link.sendReqReadAllConfig(1, Ident);
    decode(link, answer(0x44, p), 105);
    decode(link, answer(0x44, hex("01 00 0000 01 01" "01 41 0001 01 42 02 13 c4")), 105);
    QCOMPARE(link.readConfigComponentNames().size(), 301);
    QCOMPARE(link.readConfigComponentNames().first(), QStringLiteral("RTP"));
    QCOMPARE(link.readConfigParamValues().at(299), QByteArray(1, char(299 & 0xFF)));
    QCOMPARE(link.readConfigParamNames().last(), QStringLiteral("B"));
    QCOMPARE(link.readConfigParamValues().size(), 301);
}

void tst_answers::configAnswerOutsideReadDropped_data()
{
    QTest::addColumn<QByteArray>("readStation");      // empty: no read runs
    QTest::addColumn<bool>("readCompleted");
    QTest::newRow("no read ever") << QByteArray() << false;
    QTest::newRow("read of another station") << QByteArray::fromHex("7f000002043801") << false;
    QTest::newRow("after the read completed") << Ident << true;
}

// A station flooding the largest configuration answers outside a read of its own: each frame
// is dropped whole with one level-3 line; the lists stay empty and nothing per parameter is
// done (no console line, no status), so a frame costs what any frame costs.
void tst_answers::configAnswerOutsideReadDropped()
{
    QFETCH(QByteArray, readStation);
    QFETCH(bool, readCompleted);
    SERIALPORTS link;
    if (!readStation.isEmpty())
        link.sendReqReadAllConfig(1, readStation);
    if (readCompleted) {
        feed(link, configAnswer(2, 1, true));
        QCOMPARE(link.readConfigParamNames().size(), 2);
        endsfixture::passGuard(link, Ident, 0x44);
        link.clearReadConfigLists();        // the hand-over
    }
    const QByteArray flood = configAnswer(FloodParameters);
    QVERIFY(flood.size() <= 0xFFFF + 6);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy status(&link, &SERIALPORTS::changeDATCStat);
    QSignalSpy marker(&link, &SERIALPORTS::takeAllSettStatusMarker);
    constexpr int Frames = 300;
    for (int i = 0; i < Frames; ++i)
        link.slot_insertInBuf(flood, Ident, 104);
    QVERIFY(link.readConfigComponentNames().isEmpty());
    QVERIFY(link.readConfigParamNames().isEmpty());
    QVERIFY(link.readConfigParamValues().isEmpty());
    QCOMPARE(status.count(), 0);
    QCOMPARE(marker.count(), 0);
    // Per frame: the received-frame line (level 5) and the drop line (level 3), nothing else.
    QCOMPARE(console.count(), 2 * Frames);
    QCOMPARE(console.at(1).at(0).toInt(), 3);
    QCOMPARE(QStringLiteral("console 3 ") + console.at(1).at(1).toString(), Unasked);
}

// The lists of a read that was never handed over do not leak into the next read.
void tst_answers::configReadStartEmptiesLists()
{
    SERIALPORTS link;
    link.sendReqReadAllConfig(1, Ident);
    feed(link, configAnswer(3, 1, true));
    QCOMPARE(link.readConfigParamNames().size(), 3);
    endsfixture::passGuard(link, Ident, 0x44);
    link.sendReqReadAllConfig(1, Ident);
    QVERIFY(link.readConfigComponentNames().isEmpty() && link.readConfigParamNames().isEmpty()
            && link.readConfigParamValues().isEmpty());
    feed(link, configAnswer(2, 0, true));
    feed(link, configAnswer(1, 1));
    QCOMPARE(link.readConfigParamNames().size(), 3);
}

// A read that grows past the bound is ended as cancelled with a clear text: lists emptied,
// the station's queued requests dropped, no request for a further block, later answers dropped.
void tst_answers::configReadBoundEndsRead()
{
    Singleton<SettingsService>::instance()->setCacheOnly(QStringLiteral("ConfigReadMaxParams"), 50);
    SERIALPORTS link;
    endsfixture::Ends ends(link);
    QSignalSpy marker(&link, &SERIALPORTS::takeAllSettStatusMarker);
    link.sendReqReadAllConfig(1, Ident);
    feed(link, configAnswer(20, 0, true));
    feed(link, configAnswer(30));         // 50: at the bound, still taken
    QCOMPARE(link.readConfigParamNames().size(), 50);
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).size(), 0);
    link.sendReqReadConfigNext(1, Ident, 2, 0, 0);
    link.sendReqReadConfigNext(1, Ident, 3, 0, 0);               // queued behind the head
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    feed(link, configAnswer(1));          // 51
    Singleton<SettingsService>::instance()->setCacheOnly(QStringLiteral("ConfigReadMaxParams"), QString());
    SettingsService::resetCacheForTests();

    const QString text = QStringLiteral("Чтение конфигурации прервано: ЦАТС передала больше 50 параметров");
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).size(), 1);
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).at(0), text);
    QCOMPARE(console.last().at(0).toInt(), 3);
    QCOMPARE(console.last().at(1).toString(), text);
    QCOMPARE(marker.count(), 2);                                  // the two answers within the bound
    QVERIFY(link.readConfigParamNames().isEmpty() && link.readConfigComponentNames().isEmpty()
            && link.readConfigParamValues().isEmpty());
    // No request of the station is left: send steps find nothing to send or to give up on.
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);
    for (int i = 0; i < 6; ++i)
        link.writeByTimer();
    QCOMPARE(lost.count(), 0);

    link.slot_insertInBuf(configAnswer(5, 1), Ident, 104);
    QVERIFY(link.readConfigParamNames().isEmpty());
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).size(), 1);
}

// With the default bound, one flood frame inside a read ends it before anything per parameter.
void tst_answers::configFloodInsideReadEndsRead()
{
    SERIALPORTS link;
    endsfixture::Ends ends(link);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    link.sendReqReadAllConfig(1, Ident);
    feed(link, configAnswer(FloodParameters, 0, true));
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).size(), 1);
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).at(0),
             QStringLiteral("Чтение конфигурации прервано: ЦАТС передала больше 20000 параметров"));
    QVERIFY(link.readConfigParamNames().isEmpty());
    QCOMPARE(console.count(), 2);       // the received frame and the cancel
    QCOMPARE(SettingsService().cacheValue(QStringLiteral("ConfigReadMaxParams")), QStringLiteral("20000"));
}

// An error answer to a read request ends the read: a late answer is not taken.
void tst_answers::configReadErrorAnswerEndsRead()
{
    SERIALPORTS link;
    endsfixture::Ends ends(link);
    link.sendReqReadAllConfig(1, Ident);
    feed(link, configAnswer(2, 0, true));
    feed(link, answer(0xC4, hex("02")));
    QCOMPARE(ends.cancelled(endsfixture::Kind::ConfigRead).size(), 1);
    QCOMPARE(link.readConfigParamNames().size(), 2);     // kept until the next read empties them
    link.slot_insertInBuf(configAnswer(3, 1), Ident, 104);
    QCOMPARE(link.readConfigParamNames().size(), 2);
}

// A read that has its last block is in its guard: a next-block request meanwhile is no request of
// it and goes nowhere; the read still ends done with what it had.
void tst_answers::nextBlockInGuardAsksNothing()
{
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    endsfixture::Ends ends(link);
    link.sendReqReadAllConfig(1, Ident);
    link.writeByTimer();
    link.advanceClock(1000);        // the station answers in a second: its guard lasts a few
    link.slot_insertInBuf(configAnswer(2, 1, true), Ident, 104);
    QVERIFY(ends.all.isEmpty());
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    link.sendReqReadConfigNext(1, Ident, 1, 0, 0);
    QCOMPARE(simfixture::consoleLines(console),
             QStringList{QStringLiteral("Запрос блока конфигурации без чтения не отправлен")});
    QCOMPARE(console.at(0).at(0).toInt(), 4);
    QVERIFY(link.queue().isEmpty());
    endsfixture::passGuard(link, Ident, 0x44);
    QCOMPARE(ends.all.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.all.at(0), endsfixture::Outcome::Done);
    QCOMPARE(link.readConfigParamNames().size(), 2);
}

void tst_answers::readingCutShortEnds_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("WAN statistics") << 0x4B;
    QTest::newRow("SIP subscribers") << 0x54;
}

// A reading's part too short to carry even the station status never reaches its dialog, which
// would then neither ask for the next part nor say it has all: the reading ends red at once.
void tst_answers::readingCutShortEnds()
{
    QFETCH(int, code);
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    endsfixture::Ends ends(link);
    const auto kind = code == 0x4B ? endsfixture::Kind::Statistic : endsfixture::Kind::Abonents;
    if (code == 0x4B)
        link.sendReqStatisticSSPD(1, Ident, 0);
    else
        link.sendReqRegistrAbonents(1, Ident, 1, hex("ffffffff000000"));
    link.writeByTimer();
    link.slot_insertInBuf(answer(quint8(code), QByteArray()), Ident, 104);
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all.at(0).kind, kind);
    ENDS_COMPARE_OUTCOME(ends.all.at(0), endsfixture::Outcome::Failed);
    QCOMPARE(ends.all.at(0).text, Truncated.mid(10).arg(code, 2, 16, QLatin1Char('0')));
    QVERIFY(!link.operationRunning(Ident, kind));
    QVERIFY(link.queue().isEmpty());
}

// A reading in its guard is told how long the check lasts at most; when a later answer of its
// function moves the guard's end (a resent request's other copy answered), it is told again.
void tst_answers::guardMovedIsToldAgain()
{
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    endsfixture::Ends ends(link);
    QList<int> told;
    connect(&link, &SERIALPORTS::operationChecking, this, [&told](int, QByteArray, int msLeft) { told << msLeft; });
    link.sendReqStatisticSSPD(1, Ident, 0);
    link.writeByTimer();
    link.advanceClock(link.queue().waitMs(Ident, 0x4B));
    link.writeByTimer();                            // resent: two copies written
    QCOMPARE(link.queue().awaitedSends(Ident), 2);
    const QByteArray last = answer(0x4B, hex("01 0000 01"));
    link.slot_insertInBuf(last, Ident, 103);
    link.askedAll(Ident, endsfixture::Kind::Statistic, QStringLiteral("done"));
    link.writeByTimer();
    QCOMPARE(told.size(), 1);
    constexpr int later = 400;
    link.advanceClock(later);
    link.slot_insertInBuf(last, Ident, 103);        // the other copy's answer
    QVERIFY(ends.all.isEmpty());
    QCOMPARE(told.size(), 2);
    // The end told second is `later` past the first: the link's own clock moved on by that much,
    // the machine's by next to nothing.
    const int moved = later + told.at(1) - told.at(0);
    QVERIFY2(qAbs(moved - later) < 100, qPrintable(QStringLiteral("%1 then %2").arg(told.at(0)).arg(told.at(1))));
    link.writeByTimer();
    QCOMPARE(told.size(), 2);                       // nothing moved since
    link.advanceClock(told.at(1));
    link.writeByTimer();
    QCOMPARE(ends.all.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.all.at(0), endsfixture::Outcome::Done);
}

void tst_answers::answers_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("expected");

    const QString st1 = "status 1 " + Id;
    const QString mode = QStringLiteral("console 5 Новый режим работы ЦАТС: ");
    const QString delHead = QStringLiteral("info Принят ответ от ЦАТС |Принят ответ на выполнение команды по удалению журнала\n");
    const QString delLine = QStringLiteral("Результат выполнения команды по удалению журнала: ");
    const QString service = QStringLiteral("error Передача в ЦАТС служебной информации|");

    QTest::newRow("parameter written") << answer(0x41, hex("01")) << QStringList{st1};
    QTest::newRow("packed parameters written") << answer(0x42, hex("02")) << QStringList{"status 2 " + Id};
    QTest::newRow("parameter answer without status") << answer(0x41, QByteArray())
                                                     << QStringList{Truncated.arg("41")};

    QTest::newRow("work mode 1") << answer(0x48, hex("01"))
        << QStringList{mode + "'Режим инициализация и самодиагностика' (1)"};
    QTest::newRow("work mode 2") << answer(0x48, hex("02"))
        << QStringList{mode + "'Режим настройка и диагностика' (2)"};
    QTest::newRow("work mode 3") << answer(0x48, hex("03")) << QStringList{mode + "'Режим основная работа' (3)"};
    QTest::newRow("work mode 4") << answer(0x48, hex("04")) << QStringList{mode + "'Режим завершение работы' (4)"};
    QTest::newRow("work mode 5") << answer(0x48, hex("05"))
        << QStringList{mode + "'Режим аварийная остановка работы' (5)"};
    QTest::newRow("work mode 0") << answer(0x48, hex("00"))
        << QStringList{"console 3 Новый режим работы ЦАТС не определен: 0"};
    QTest::newRow("work mode 200") << answer(0x48, hex("c8"))
        << QStringList{"console 3 Новый режим работы ЦАТС не определен: 200"};
    QTest::newRow("work mode missing") << answer(0x48, QByteArray()) << QStringList{Truncated.arg("48")};

    const QByteArray stat = answer(0x4B, hex("01 0000 01") + QByteArray(42, '\x07'));
    QTest::newRow("WAN statistics") << stat
        << QStringList{st1, "statistics " + QString::fromLatin1(stat.toHex())};
    QTest::newRow("WAN statistics without status") << answer(0x4B, QByteArray())
        << QStringList{Truncated.arg("4b")};
    const QByteArray abon = answer(0x54, hex("03 ffffffff000000"));
    QTest::newRow("SIP subscribers") << abon
        << QStringList{"status 3 " + Id, "abonents " + QString::fromLatin1(abon.toHex())};

    QTest::newRow("log deleted") << answer(0x56, hex("01 01"))
        << QStringList{st1, "console 5 " + delLine + "'Журнал за заданные сутки успешно удален' (1)",
                       delHead + "'Журнал за заданные сутки успешно удален'"};
    QTest::newRow("log absent") << answer(0x56, hex("01 00"))
        << QStringList{st1, "console 4 " + delLine + "'Журнал за заданные сутки не существует' (0)",
                       delHead + "'Журнал за заданные сутки не существует'"};
    QTest::newRow("log not read yet") << answer(0x56, hex("01 02"))
        << QStringList{st1,
                       "console 4 " + delLine
                           + "'Журнал за заданные сутки не можен быть удален, так как еще не был прочитан полностью' (2)",
                       delHead + "'Журнал за заданные сутки не можен быть удален, так как еще не был прочитан полностью'"};
    QTest::newRow("log deletion failed") << answer(0x56, hex("01 03"))
        << QStringList{st1, "console 3 " + delLine + "'Ошибка удаления журнала за заданные сутки' (3)",
                       delHead + "'Ошибка удаления журнала за заданные сутки'"};
    QTest::newRow("log deletion result 7") << answer(0x56, hex("01 07"))
        << QStringList{st1, "console 3 Результат выполнения команды по удалению журнала не определен: 7",
                       delHead + "Результат выполнения команды по удалению журнала не определен:7"};
    QTest::newRow("log deletion without result") << answer(0x56, hex("01"))
        << QStringList{st1, Truncated.arg("56")};

    QTest::newRow("service information checksum error") << answer(0x58, hex("01 00 2a"))
        << QStringList{service + "Ошибка контрольной суммы служебных данных|42",
                       "console 3 Ошибка контрольной суммы служебных данных", st1};
    QTest::newRow("service information apply error") << answer(0x58, hex("01 00 2b"))
        << QStringList{service + "Ошибка применения служебных данных|43",
                       "console 3 Ошибка применения служебных данных", st1};
    QTest::newRow("service information accepted") << answer(0x58, hex("01 00 00")) << QStringList{st1};
    QTest::newRow("service information without result") << answer(0x58, hex("01"))
        << QStringList{st1, Truncated.arg("58")};

    const QString reboot = QStringLiteral("info Перезагрузка ЦАТС |Ожидайте... ЦАТС перезагрузится через несколько минут");
    QTest::newRow("reboot") << answer(0x59, hex("01"))
        << QStringList{reboot, st1, "disconnect " + Id};
    QTest::newRow("reboot without status") << answer(0x59, QByteArray())
        << QStringList{reboot, "disconnect " + Id, Truncated.arg("59")};
}

void tst_answers::answers()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, expected);
    SERIALPORTS link;
    QCOMPARE(decode(link, frame, 104), expected);
}

QTEST_GUILESS_MAIN(tst_answers)
#include "tst_answers.moc"
