// The request queue, the send tick with its resend and loss rule, the dispatcher and the
// exception answers, driven directly (no connection needed).

#include <QtTest>

#include "frame/crc16.h"
#include "frame/datsmsg.h"
#include "initServices/loglevel.h"
#include "initServices/singleton.h"
#include "ends_fixture.h"
#include "sim_fixture.h"
#include "station-sim/sim_status.h"
#include "status_fixture.h"

using namespace simfixture;

namespace {

const QByteArray IdentA = QByteArray::fromHex("7f000001138801");     // 127.0.0.1:5000, station 1
const QByteArray IdentB = QByteArray::fromHex("7f000001138902");     // 127.0.0.1:5001, station 2

// A request frame (no CRC) with an empty digest: code, then a payload ending in count byte 0.
QByteArray request(quint8 code, quint8 tag = 0)
{
    QByteArray f;
    f.append(char(1)).append(char(code));
    QByteArray payload;
    switch (code) {
    case 0x59: payload = QByteArray(1, '\0'); break;                              // [n]
    case 0x58: payload = QByteArray::fromHex("000100") + QByteArray(1, '\0')
                         + QByteArray::fromHex("010000") + SERIALPORTS::shortToByteArray(1)
                         + QByteArray(1, char(tag)); break;
    default: payload = QByteArray(1, char(tag)) + QByteArray::fromHex("0000") + QByteArray(1, '\0');
    }
    return f + SERIALPORTS::shortToByteArray(payload.size()) + payload;
}

QByteArray answer(const QByteArray &ident, quint8 code, const QByteArray &payload)
{
    const QByteArray f = simAnswerFrame(quint8(ident.at(6)), code, payload);
    return f + CRC16::getCRC16(f);
}


// A link with no connection, in a program folder of its own: a frame for a station counts as
// written, and its operations' ends are collected. Its queue runs on the held clock, moved only by
// the test, so that no run depends on how fast the machine is; a test of the link's own timers
// asks for the running clock.
enum class Clock { Held, Running };
struct Unconnected {
    ProgramFolder folder;
    SERIALPORTS link;
    endsfixture::Ends ends{link};
    explicit Unconnected(const QString &sendTimer = QString::number(SendTimerMs), Clock clock = Clock::Held)
        : folder(sendTimer)
    {
        if (clock == Clock::Held)
            link.holdClock();
        link.setWriteWithoutConnection(true);
    }
};

// One send tick a whole send interval after the last: what is due then is done.
void tick(SERIALPORTS &link)
{
    link.advanceClock(link.sendTimerInterval());
    link.writeByTimer();
}

} // namespace

class tst_queue : public QObject
{
    Q_OBJECT

private slots:
    void duplicateRule_data();
    void duplicateRule();
    void overflowingFrameIsRefused_data();
    void overflowingFrameIsRefused();
    void largestPayload_data();
    void largestPayload();
    void digestLookup();
    void sendTimerSetting_data();
    void sendTimerSetting();
    void queueFollowsSendTimerChange();
    void firstRequestGoesOutAtOnce();
    void silentStationsEachGetTheirAllowance();
    void lostFrameHoldsOthersOnlyBriefly();
    void lostStationEndsConfigRead();
    void lateCopyInAWriteEndsItRed_data();
    void lateCopyInAWriteEndsItRed();
    void copyContradictingTheAnswerTaken_data();
    void copyContradictingTheAnswerTaken();
    void commandCopyContradicting_data();
    void commandCopyContradicting();
    void guardMovesWithTheFunctionsLastAnswer();
    void ownCopyHoldsTheEnd_data();
    void ownCopyHoldsTheEnd();
    void statusPollsDoNotHoldTheEnd();
    void strayLogAnswerAfterALossTakesNothingBack();
    void strayAnswerFailsRunningRead_data();
    void strayAnswerFailsRunningRead();
    void endNoticeOnlyWhenDrained_data();
    void endNoticeOnlyWhenDrained();
    void refusedFrameEndsWriteWithoutNotice();
    void answerRemovesOnlyItsOwnStationsHead();
    void ownedRequestsLeaveWithTheOneInFlight();
    void answerWithoutDecoder();
    void exceptionAnswer_data();
    void exceptionAnswer();
    void operatorDisconnectDropsAllRequests();
    void disconnectEndsRunningRead_data();
    void disconnectEndsRunningRead();
    void closeDuringTheGuard_data();
    void closeDuringTheGuard();
    void unreachableStationIsNotGivenUp();
    void cancelWhileUnreachableSendsNothing_data();
    void cancelWhileUnreachableSendsNothing();
    void cancelledRequestIsToldOnce_data();
    void cancelledRequestIsToldOnce();

private:
    static QStringList queueOf(const SERIALPORTS &link);
};

QStringList tst_queue::queueOf(const SERIALPORTS &link)
{
    QStringList out;
    for (int i = 0; i < link.queue().frames().size(); ++i)
        out << QString::fromLatin1(link.queue().idents().at(i).right(1).toHex() + ":"
                                   + link.queue().frames().at(i).toHex());
    return out;
}

void tst_queue::duplicateRule_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<QByteArray>>("idents");
    QTest::addColumn<int>("queued");

    const QByteArray s = request(0x47), s2 = request(0x47, 1), f = request(0x58, 7);
    QTest::newRow("same frame, same station") << QList<QByteArray>{s, s} << QList<QByteArray>{IdentA, IdentA} << 1;
    QTest::newRow("same frame, other station") << QList<QByteArray>{s, s} << QList<QByteArray>{IdentA, IdentB} << 2;
    QTest::newRow("copy behind another station's") << QList<QByteArray>{s, s, s}
                                                   << QList<QByteArray>{IdentB, IdentA, IdentA} << 2;
    QTest::newRow("other frames") << QList<QByteArray>{s, s2} << QList<QByteArray>{IdentA, IdentA} << 2;
    QTest::newRow("service fragments repeat") << QList<QByteArray>{f, f, f}
                                              << QList<QByteArray>{IdentA, IdentA, IdentA} << 3;
}

void tst_queue::duplicateRule()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<QByteArray>, idents);
    QFETCH(int, queued);
    Unconnected rig;
    SERIALPORTS &link = rig.link;
    for (int i = 0; i < frames.size(); ++i)
        link.addMsgInQueue(frames.at(i), idents.at(i));
    QCOMPARE(link.queue().frames().size(), queued);
    QCOMPARE(link.queue().idents().size(), queued);
}

void tst_queue::overflowingFrameIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("payload over the two-byte length") << 0;
    QTest::newRow("digest over its count byte") << 1;
    QTest::newRow("component name over its count byte") << 2;
    QTest::newRow("service fragment over the payload") << 3;
    QTest::newRow("ready-made frame whose length field disagrees") << 4;
}

// The encoders refuse what would not fit a length field: no frame is queued, and one level-3
// line says why; a ready-made frame is checked against its own length field.
void tst_queue::overflowingFrameIsRefused()
{
    QFETCH(int, kind);
    Unconnected rig;
    SERIALPORTS &link = rig.link;
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    switch (kind) {
    case 0: link.sendReqSetParamFast(1, IdentA, 1, QByteArray::fromHex("0001") + QByteArray(70000, 'x')); break;
    case 1:
        link.setDigest(IdentA, QByteArray(256, 'x'));
        link.sendReqRebootDATS(1, IdentA);
        break;
    case 2: link.sendReqSetParam(1, IdentA, QString(256, QLatin1Char('C')), "P", "V", 0); break;
    case 3: link.sendReqServiceInfo(1, IdentA, QByteArray(65535 - 9 + 100, 'f'), 1, 0, 1, 1); break;
    case 4: {
        QByteArray big = QByteArray::fromHex("014700") + QByteArray(1, '\0') + QByteArray(65536, '\0');
        QVERIFY(!link.addMsgInQueue(big, IdentA));
        break;
    }
    }
    QVERIFY(link.queue().isEmpty());
    QCOMPARE(consoleLines(console, 3).size(), 1);
    QVERIFY(consoleLines(console, 3).first().startsWith(QStringLiteral("Сообщение не отправлено: ")));
}

void tst_queue::largestPayload_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("over");      // bytes beyond the largest payload
    QTest::newRow("packed parameters, largest") << 0x42 << 0;
    QTest::newRow("packed parameters, one byte more") << 0x42 << 1;
    QTest::newRow("service fragment, largest") << 0x58 << 0;
    QTest::newRow("service fragment, one byte more") << 0x58 << 1;
}

// The two requests whose size the caller sets, at the largest payload the length field holds
// (the digest trailer counted): it is queued whole; one byte more is refused with the reason.
void tst_queue::largestPayload()
{
    QFETCH(int, code);
    QFETCH(int, over);
    Unconnected rig;
    SERIALPORTS &link = rig.link;
    const QByteArray digest = adminDigest();
    storeDigest(link, IdentA, digest);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    const int size = 0xFFFF + over;
    const int n = digest.size();
    if (code == 0x42)    // sign, sequence, value with the trailer [n][D] inside
        link.sendReqSetParamFast(1, IdentA, 1, QByteArray::fromHex("0001") + QByteArray(size - n - 5, 'x'));
    else                 // three signs, [n][D], code, two zeros, fragment length, fragment
        link.sendReqServiceInfo(1, IdentA, QByteArray(size - n - 9, 'f'), 1, 0, 0, 1);

    if (over == 0) {
        QCOMPARE(link.queue().size(), 1);
        const QByteArray frame = link.queue().frames().first();
        QCOMPARE(frame.size(), 0xFFFF + DATSMsg::HeaderSize);
        QCOMPARE(frame.mid(1, 3), QByteArray(1, char(code)) + QByteArray::fromHex("ffff"));
        QVERIFY(consoleLines(console, 3).isEmpty());
    } else {
        QVERIFY(link.queue().isEmpty());
        QCOMPARE(consoleLines(console, 3),
                 QStringList{"Сообщение не отправлено: длина данных 65536 байт не помещается в поле длины"});
    }
}

void tst_queue::digestLookup()
{
    Unconnected rig;
    SERIALPORTS &link = rig.link;
    QVERIFY(link.getSvertka(IdentA).isEmpty());
    link.setDigest(IdentA, "first");
    link.setDigest(IdentB, "b");
    link.setDigest(IdentA, "second");       // a second log-in replaces the digest
    QCOMPARE(link.getSvertka(IdentA), QByteArray("second"));
    QCOMPARE(link.getSvertka(IdentB), QByteArray("b"));
    QVERIFY(link.getSvertka(QByteArray::fromHex("00000000000009")).isEmpty());
}

void tst_queue::sendTimerSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("interval");
    QTest::newRow("short") << "150" << 150;
    QTest::newRow("zero falls back") << "0" << 5000;
    QTest::newRow("negative falls back") << "-20" << 5000;
    QTest::newRow("not a number") << "abc" << 5000;
}

void tst_queue::sendTimerSetting()
{
    QFETCH(QString, setting);
    QFETCH(int, interval);
    Unconnected rig(setting);
    SERIALPORTS &link = rig.link;
    QCOMPARE(link.sendTimerInterval(), interval);
    link.restartTimer(0);
    QCOMPARE(link.sendTimerInterval(), interval);
}

// A changed SendMessageTimer reaches the queue with the next restart of the send tick: a
// silent station is given up after four of the new intervals, not of the old one.
void tst_queue::queueFollowsSendTimerChange()
{
    constexpr int Changed = 200;
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    Singleton<SettingsService>::instance()->setCacheOnly(QStringLiteral("SendMessageTimer"), Changed);
    link.restartTimer(0);
    QCOMPARE(link.sendTimerInterval(), Changed);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);

    link.addMsgInQueue(request(0x48), IdentA);
    link.writeByTimer();
    for (int i = 0; i < RequestQueue::MaxResends; ++i) {
        link.advanceClock(Changed);
        link.writeByTimer();
    }
    QCOMPARE(lost.count(), 0);
    link.advanceClock(Changed);
    link.writeByTimer();
    QCOMPARE(lost.count(), 1);
}

// On an idle link an operation's first request goes out at once, long before the send tick; its
// resend still waits a whole send interval from it.
void tst_queue::firstRequestGoesOutAtOnce()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    QTRY_VERIFY_WITH_TIMEOUT(link.queue().inFlightTo(IdentA), 20000);
    QCOMPARE(link.queue().wakeAt() > 0, true);
    link.advanceClock(100000 - 1);
    link.writeByTimer();
    QCOMPARE(link.queue().awaitedSends(IdentA), 1);
    link.advanceClock(1);
    link.writeByTimer();
    QCOMPARE(link.queue().awaitedSends(IdentA), 2);
}

// Without a connection nothing is written, so no sent signal; each silent station still gets its
// own three resends before it is reported lost.
void tst_queue::silentStationsEachGetTheirAllowance()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    link.addMsgInQueue(request(0x47), IdentA);
    link.addMsgInQueue(request(0x48), IdentA);
    link.addMsgInQueue(request(0x47), IdentB);
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);

    // B's first request goes out once A's first wait has run out: A holds no one back.
    for (int i = 1; i <= 4; ++i)
        tick(link);
    QCOMPARE(lost.count(), 0);
    tick(link);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toByteArray(), IdentA);
    QCOMPARE(link.queue().idents(), QList<QByteArray>{IdentB});
    tick(link);
    QCOMPARE(lost.count(), 2);
    QVERIFY(link.queue().frames().isEmpty());
    QCOMPARE(sent.count(), 0);

    // A's unanswered request is cancelled; its next request still gets the full allowance.
    link.addMsgInQueue(request(0x47), IdentA);
    tick(link);
    link.clearATCQueue(IdentA);
    link.addMsgInQueue(request(0x48), IdentA);
    for (int i = 1; i <= 4; ++i)
        tick(link);
    QCOMPARE(lost.count(), 2);
    tick(link);
    QCOMPARE(lost.count(), 3);
}

// A station whose answer time is known loses a request: the other stations wait for it only
// about that long, not for the next send tick (a whole send interval, here far beyond the test).
void tst_queue::lostFrameHoldsOthersOnlyBriefly()
{
    constexpr int AnswerMs = 500;
    Unconnected rig(QStringLiteral("100000"), Clock::Running);
    SERIALPORTS &link = rig.link;
    link.addMsgInQueue(request(0x48), IdentA);
    link.writeByTimer();
    link.advanceClock(AnswerMs);
    link.slot_insertInBuf(answer(IdentA, 0x48, QByteArray::fromHex("03")), IdentA, 102);

    link.addMsgInQueue(request(0x47), IdentA);      // never answered
    link.addMsgInQueue(request(0x48), IdentB);
    link.writeByTimer();
    QVERIFY(link.queue().inFlightTo(IdentA));
    QVERIFY(!link.queue().inFlightTo(IdentB));
    QTRY_VERIFY_WITH_TIMEOUT(link.queue().inFlightTo(IdentB), 30000);
    QVERIFY(link.queue().inFlightTo(IdentA));       // its own resend is still to come
}

void tst_queue::endNoticeOnlyWhenDrained_data()
{
    QTest::addColumn<int>("ending");    // 0 answered, 1 purged by cancel, 2 lost, 3 exception answer
    QTest::addColumn<int>("notices");
    QTest::newRow("answered") << 0 << 1;
    QTest::newRow("cancelled") << 1 << 0;
    QTest::newRow("lost") << 2 << 0;
    QTest::newRow("exception answer") << 3 << 0;
}

void tst_queue::endNoticeOnlyWhenDrained()
{
    QFETCH(int, ending);
    QFETCH(int, notices);
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    link.sendReqServiceInfo(1, IdentA, "fragment", 1, 1, 1, 1);
    QSignalSpy done(&link, &SERIALPORTS::takeAll);

    tick(link);
    switch (ending) {
    case 0: link.slot_insertInBuf(answer(IdentA, 0x58, QByteArray::fromHex("0100")), IdentA, 102); break;
    case 1: link.clearATCQueue(IdentA); break;
    case 2: for (int i = 0; i < 4; ++i) tick(link); break;
    case 3: link.slot_insertInBuf(answer(IdentA, 0xD8, QByteArray::fromHex("05")), IdentA, 102); break;
    }
    tick(link);
    tick(link);
    QCOMPARE(done.count(), notices);
    if (notices)
        QCOMPARE(done.at(0).at(0).toString(), QStringLiteral("Отправка служебной информации в ЦАТС завершена"));
    // The transfer is over either way: a later request of the station brings no notice.
    link.addMsgInQueue(request(0x47), IdentA);
    tick(link);
    link.slot_insertInBuf(answer(IdentA, 0x47, QByteArray::fromHex("01000100")), IdentA, 102);
    tick(link);
    QCOMPARE(done.count(), notices);
}

void tst_queue::refusedFrameEndsWriteWithoutNotice()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QList<SERIALPORTS::OperationEnd> ends;
    connect(&link, &SERIALPORTS::operationEnded, this, [&ends](const SERIALPORTS::OperationEnd &e) { ends << e; });
    // The first packed message is too big for the length field; the second goes out.
    link.sendReqSetParamFast(1, IdentA, 1, QByteArray::fromHex("0001") + QByteArray(70000, 'x'));
    link.sendReqSetParamFast(1, IdentA, 0, QByteArray::fromHex("0101") + QByteArray("small"));
    QCOMPARE(link.queue().frames().size(), 1);
    QCOMPARE(consoleLines(console, 3).size(), 1);

    tick(link);
    link.slot_insertInBuf(answer(IdentA, 0x42, QByteArray::fromHex("01")), IdentA, 102);
    tick(link);
    QCOMPARE(done.count(), 0);
    // It counts what went to the station: the refused message never did.
    const QString counted = QStringLiteral("Отправка конфигурации прервана: ЦАТС ответила на 1 из 1 параметров");
    // The refused frame is the one Error line; the count follows it at Warning.
    QCOMPARE(consoleLines(console, 3).size(), 1);
    QCOMPARE(consoleLines(console, loglevel::Warning).last(), counted);
    QCOMPARE(ends.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.at(0), SERIALPORTS::Outcome::Failed);
    QCOMPARE(ends.at(0).text, counted);
}

void tst_queue::answerRemovesOnlyItsOwnStationsHead()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    link.addMsgInQueue(request(0x48), IdentA);
    link.addMsgInQueue(request(0x48), IdentB);
    tick(link);
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);

    // Station B answers unasked, and so does a station at A's place with another station byte:
    // neither is decoded, and A's request keeps the head.
    QByteArray otherByte = IdentA;
    otherByte[6] = char(9);
    for (const QByteArray &from : {IdentB, otherByte})
        link.slot_insertInBuf(answer(from, 0x48, QByteArray::fromHex("03")), from, 102);
    QCOMPARE(stamp.count(), 0);
    QCOMPARE(link.queue().idents(), (QList<QByteArray>{IdentA, IdentB}));
    QCOMPARE(console.at(1).at(0).toInt(), 3);
    QCOMPARE(console.at(1).at(1).toString(),
             QStringLiteral("Ответ ЦАТС без запроса отброшен: Смена режима работы ЦАТС (0x48)"));

    // A's own answer takes it off.
    link.slot_insertInBuf(answer(IdentA, 0x48, QByteArray::fromHex("03")), IdentA, 102);
    QCOMPARE(stamp.count(), 1);
    QCOMPARE(link.queue().idents(), QList<QByteArray>{IdentB});
}

void tst_queue::answerWithoutDecoder()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    link.addMsgInQueue(request(0x4C), IdentA);
    link.addMsgInQueue(request(0x48), IdentA);
    tick(link);
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    const QByteArray frame = answer(IdentA, 0x4C, QByteArray::fromHex("01"));
    link.slot_insertInBuf(frame, IdentA, 102);
    QCOMPARE(stamp.count(), 0);
    QCOMPARE(consoleLines(console), QStringList{"<b> Принято сообщение: </b> " + frame.toHex()});
    QCOMPARE(link.queue().frames().size(), 1);
}

void tst_queue::exceptionAnswer_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<quint8>("error");
    QTest::addColumn<QStringList>("lines");     // level:text
    // An operation of many requests refused is told at Error with the station's error by its
    // window: the link's bare error is at Warning then. A command of one request has it at Error.
    QTest::addColumn<QString>("cancel");        // which cancel signal, with its text

    QTest::newRow("log read, reboot") << quint8(0xC6) << quint8(12)
        << QStringList{"5:Функция:'Чтение журнала'", "4:Перезагрузка"} << "log:Чтение журнала прервано";
    QTest::newRow("unnamed, unknown error") << quint8(0xD9) << quint8(9)
        << QStringList{"3:Ошибка", "3:Код ошибки не определен: 9"} << "";
    QTest::newRow("parameter write, no access") << quint8(0xC1) << quint8(6)
        << QStringList{"5:Функция:'Установка пользовательских настроек'", "4:Нет доступа"}
        << "send:Отправка конфигурации прервана";
    QTest::newRow("configuration read, busy") << quint8(0xC4) << quint8(4)
        << QStringList{"5:Функция:'Чтение всех настроек'", "4:Устройство занято"}
        << "read:Чтение конфигурации прервано";
}

void tst_queue::exceptionAnswer()
{
    QFETCH(quint8, code);
    QFETCH(quint8, error);
    QFETCH(QStringList, lines);
    QFETCH(QString, cancel);
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    // The exception answers the request in flight of the function it refuses: a log read's, a
    // configuration write's or read's, or a reboot (no operation).
    switch (code) {
    case 0xC6:
        link.sendReqReadLog(1, IdentA, QStringLiteral("APP"), QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 1);
        break;
    case 0xC1: link.sendReqSetParam(1, IdentA, QStringLiteral("SipServer"), QStringLiteral("P"), "v", 1); break;
    case 0xC4: link.sendReqReadAllConfig(1, IdentA); break;
    default: link.addMsgInQueue(request(code & 0x7F), IdentA);
    }
    tick(link);
    link.addMsgInQueue(request(0x47), IdentA);
    link.addMsgInQueue(request(0x48), IdentB);
    link.addMsgInQueue(request(0x48), IdentA);
    link.sendReqReadLogNext(1, IdentA, QStringLiteral("APP"), 2, 0xFF);   // a closing answer is awaited
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy window(&link, &SERIALPORTS::openErrorWindow);
    endsfixture::Ends ends(link);

    link.slot_insertInBuf(answer(IdentA, code, QByteArray(1, char(error))), IdentA, 102);

    QStringList got;
    for (int i = 1; i < console.size(); ++i)     // the first line is the received frame
        got << console.at(i).at(0).toString() + ":" + console.at(i).at(1).toString();
    QCOMPARE(got, lines);
    QStringList cancelled;
    for (const QString &text : ends.cancelled(endsfixture::Kind::LogRead))
        cancelled << "log:" + text;
    for (const QString &text : ends.cancelled(endsfixture::Kind::ConfigWrite))
        cancelled << "send:" + text;
    for (const QString &text : ends.cancelled(endsfixture::Kind::ConfigRead))
        cancelled << "read:" + text;
    QCOMPARE(cancelled, cancel.isEmpty() ? QStringList() : QStringList{cancel});

    QCOMPARE(window.count(), 1);
    QCOMPARE(window.at(0).at(0).toByteArray(), IdentA);
    QCOMPARE(window.at(0).at(1).toString(), lines.at(0).mid(2));
    QCOMPARE(window.at(0).at(2).toString(), lines.at(1).mid(2));
    QCOMPARE(window.at(0).at(3).value<quint8>(), error);
    // Only the refused request's operation ends: the station's other requests stay queued (the
    // closing log request belongs to the read, when one runs).
    QCOMPARE(link.queue().idents().count(IdentB), 1);
    QCOMPARE(link.queue().idents().count(IdentA), code == 0xC6 ? 2 : 3);
    QVERIFY(link.queue().frames().contains(request(0x47)));
    // The log read is over: the final answer of a new read is an ordinary one again, not the
    // awaited closing answer.
    link.clearATCQueue(IdentA);
    tick(link);
    link.slot_insertInBuf(answer(IdentB, 0x48, QByteArray::fromHex("03")), IdentB, 102);   // B's turn is over
    link.sendReqReadLog(1, IdentA, QStringLiteral("APP"), QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 1);
    tick(link);
    QSignalSpy marker(&link, &SERIALPORTS::takeLogStatusMarker);
    link.slot_insertInBuf(answer(IdentA, 0x46, QByteArray::fromHex("01000100")), IdentA, 102);
    QCOMPARE(marker.count(), 1);
}

void tst_queue::operatorDisconnectDropsAllRequests()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    link.addMsgInQueue(request(0x47), IdentA);
    link.addMsgInQueue(request(0x48), IdentB);
    link.addMsgInQueue(request(0x48), IdentA);
    link.addMsgInQueue(request(0x59), IdentA);
    link.disconnectFromDATS(QStringLiteral("127.0.0.1"), QStringLiteral("5000"), IdentA);
    QCOMPARE(link.queue().idents(), QList<QByteArray>{IdentB});
}

// A read cut off by the program's own disconnect (a station of another type, say) would wait
// for ever: it ends as closed, which every read's owner hears; the station is not "lost".
void tst_queue::disconnectEndsRunningRead_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("lost");
    QTest::newRow("log read") << "log" << 1;
    QTest::newRow("configuration read") << "config" << 1;
    QTest::newRow("no read") << "" << 0;
}

void tst_queue::disconnectEndsRunningRead()
{
    QFETCH(QString, read);
    QFETCH(int, lost);
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    if (read == "log")
        link.sendReqReadLog(1, IdentA, QStringLiteral("APP"), QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 1);
    else if (read == "config")
        link.sendReqReadAllConfig(1, IdentA);
    else
        link.addMsgInQueue(request(0x47), IdentA);
    link.addMsgInQueue(request(0x48), IdentB);
    QSignalSpy lostSpy(&link, &SERIALPORTS::lostConnection);
    QList<SERIALPORTS::OperationEnd> reads;
    connect(&link, &SERIALPORTS::operationEnded, this, [&reads](const SERIALPORTS::OperationEnd &end) {
        if (end.kind == SERIALPORTS::OperationKind::LogRead || end.kind == SERIALPORTS::OperationKind::ConfigRead)
            reads << end;
    });
    link.disconnectFromDATS(QStringLiteral("127.0.0.1"), QStringLiteral("5000"), IdentA);
    QCOMPARE(lostSpy.count(), 0);
    QCOMPARE(reads.size(), lost);
    if (lost) {
        QCOMPARE(reads.at(0).station, IdentA);
        QCOMPARE(int(reads.at(0).outcome), int(SERIALPORTS::Outcome::Closed));
    }
    QCOMPARE(link.queue().idents(), QList<QByteArray>{IdentB});
}

// Every request of the operation was answered and its guard runs when the connection closes:
// a write is done (a station may restart after one, and nothing can come any more); a reading
// was not checked to its end and ends as closed.
void tst_queue::closeDuringTheGuard_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    QTest::newRow("configuration write") << int(SERIALPORTS::OperationKind::ConfigWrite)
                                         << int(SERIALPORTS::Outcome::Done);
    QTest::newRow("WAN statistics") << int(SERIALPORTS::OperationKind::Statistic)
                                    << int(SERIALPORTS::Outcome::Closed);
}

void tst_queue::closeDuringTheGuard()
{
    QFETCH(int, kind);
    QFETCH(int, outcome);
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    endsfixture::Ends &ends = rig.ends;
    const auto k = SERIALPORTS::OperationKind(kind);
    if (k == SERIALPORTS::OperationKind::ConfigWrite) {
        link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
        link.writeByTimer();
        link.slot_insertInBuf(answer(IdentA, 0x41, QByteArray(1, '\1')), IdentA, 104);
    } else {
        link.sendReqStatisticSSPD(1, IdentA, 0);
        link.writeByTimer();
        link.slot_insertInBuf(answer(IdentA, 0x4B, QByteArray::fromHex("0100")), IdentA, 104);
        link.askedAll(IdentA, k, QStringLiteral("done"));
        link.writeByTimer();
    }
    QVERIFY(ends.all.isEmpty());            // in its guard
    link.disconnectFromDATS(QStringLiteral("127.0.0.1"), QStringLiteral("5000"), IdentA);
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(int(ends.all.at(0).kind), kind);
    QCOMPARE(int(ends.all.at(0).outcome), outcome);
}

// An operation's requests leave the queue, the one already sent too: nothing of it is written
// again. Its copy's answer is still awaited, so the next request of that function waits for it;
// the station's other functions and other stations go on. The same frame of another owner is no
// duplicate.
void tst_queue::ownedRequestsLeaveWithTheOneInFlight()
{
    using Step = RequestQueue::Step;
    RequestQueue q;
    q.add(request(0x46), IdentA, 1);
    q.add(request(0x47), IdentA);
    q.add(request(0x48), IdentA, 1);
    q.add(request(0x48), IdentB, 1);
    RequestQueue::Decision d = q.next(0);
    QCOMPARE(int(d.step), int(Step::Send));
    q.sent(d.request, 0);
    q.dropOwned(IdentA, 1, 0);
    QCOMPARE(q.frames(), (QList<QByteArray>{request(0x47), request(0x48)}));
    QCOMPARE(q.idents(), (QList<QByteArray>{IdentA, IdentB}));
    QVERIFY(q.add(request(0x46), IdentA, 2));
    QVERIFY(!q.add(request(0x46), IdentA, 2));
    // Each send answered at once: the dropped request is never sent again, and the station's next
    // request of its function goes out only on a connection opened anew (4), where the dropped
    // one's written copy cannot be answered.
    QStringList steps;
    for (d = q.next(0); d.step != Step::Idle; d = q.next(0)) {
        steps << QStringLiteral("%1 %2 %3").arg(int(d.step)).arg(d.request.ATCIDent == IdentA ? "A" : "B").arg(d.request.owner);
        if (d.step != Step::Send)
            continue;
        q.sent(d.request, 0);
        QCOMPARE(int(q.answer(d.request.ATCIDent, DATSMsg::functionCode(d.request.frame), 0).pairing),
                 int(RequestQueue::Pairing::Taken));
    }
    QCOMPARE(steps, (QStringList{"1 A 0", "4 A 2", "1 B 1", "1 A 2"}));
    QVERIFY(q.isEmpty());
    RequestQueue fresh;                              // not sent yet: it leaves too
    fresh.add(request(0x46), IdentA, 1);
    fresh.dropOwned(IdentA, 1);
    QVERIFY(fresh.isEmpty());
}

// A station lost in the middle of a configuration read ends the read at the link: its late
// answers (one per send) are not taken into the lists, and no block is asked for.
void tst_queue::lostStationEndsConfigRead()
{
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);
    QSignalSpy marker(&link, &SERIALPORTS::takeAllSettStatusMarker);
    QList<SERIALPORTS::OperationEnd> ends;
    connect(&link, &SERIALPORTS::operationEnded, this, [&ends](const SERIALPORTS::OperationEnd &e) { ends << e; });
    link.sendReqReadAllConfig(1, IdentA);
    for (int i = 0; i <= RequestQueue::MaxResends + 1; ++i)
        tick(link);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!link.operationRunning(IdentA, SERIALPORTS::OperationKind::ConfigRead));
    // Its end says the station stopped answering, not that a connection was closed.
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.at(0).kind, SERIALPORTS::OperationKind::ConfigRead);
    ENDS_COMPARE_OUTCOME(ends.at(0), SERIALPORTS::Outcome::Lost);
    QCOMPARE(ends.at(0).text, QStringLiteral("Связь с ЦАТС потеряна"));
    QByteArray block = QByteArray::fromHex("01000000 00 01 01 43 0001 00 00");
    for (int i = 0; i <= RequestQueue::MaxResends; ++i)
        link.slot_insertInBuf(answer(IdentA, 0x44, block), IdentA, 104);
    QVERIFY(link.readConfigParamNames().isEmpty());
    QCOMPARE(marker.count(), 0);
    QVERIFY(link.queue().isEmpty());
}

// A two-parameter write: the first parameter is resent and answered once; its other copy is
// answered long after its linger, right after the second parameter went out, and that answer is
// taken for the second. The second's own answer comes next: within the guard after the write's
// last answer, where it pairs with nothing. The write ends red, never done.
void tst_queue::lateCopyInAWriteEndsItRed_data()
{
    QTest::addColumn<int>("lateMs");        // the copy's answer, after the second parameter went out
    QTest::newRow("20 s") << 20000;
    QTest::newRow("30 s") << 30000;
    QTest::newRow("40 s") << 40000;
}

void tst_queue::lateCopyInAWriteEndsItRed()
{
    QFETCH(int, lateMs);
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    endsfixture::Ends &ends = rig.ends;
    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    const QByteArray ok = answer(IdentA, 0x41, QByteArray(1, '\1'));
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
    link.writeByTimer();
    tick(link);                                         // the first parameter resent
    link.advanceClock(100);
    link.slot_insertInBuf(ok, IdentA, 104);             // taken for the first; its copy lingers
    for (int waited = 0; waited < lateMs && ends.all.isEmpty(); waited += 250) {
        link.advanceClock(250);
        link.writeByTimer();                            // the second goes out after the linger
    }
    for (int i = 0; i < 1 + RequestQueue::MaxResends + 1 && ends.all.isEmpty(); ++i) {
        link.slot_insertInBuf(ok, IdentA, 104);         // the late copy, then the second's answers
        link.advanceClock(50);
    }
    endsfixture::passGuard(link, IdentA, 0x41);
    QCOMPARE(ends.of(endsfixture::Kind::ConfigWrite).size(), 1);
    QVERIFY(ends.of(endsfixture::Kind::ConfigWrite).at(0).outcome != endsfixture::Outcome::Done);
    QCOMPARE(done.count(), 0);
}

// The station ignores the first parameter's first copy and answers its resend at once; the
// second parameter goes out (its wait counted from the end of the first's other copy, which
// lapsed: that copy's whole allowance, 45.35 s) and is resent (at 55.35 s and 65.35 s); then the
// station writes the first copy's answer,
// which is taken for the second parameter, and then answers the second's copy. A copy's answer
// that cannot be the station's honest answer to that request too (a refusal after a success, a
// refusal as busy after the write was done) answers one request two ways: the write cannot be
// trusted and ends red. One that differs only in what the write's answer does not say (the
// status byte, bytes after it) is a copy: the write is done.
void tst_queue::copyContradictingTheAnswerTaken_data()
{
    QTest::addColumn<int>("lateMs");        // the first copy's answer, after its send
    QTest::addColumn<int>("copyMs");        // the copy's answer, after that
    QTest::addColumn<QByteArray>("copy");   // its function and payload
    QTest::addColumn<bool>("doubt");
    const QByteArray refused = QByteArray::fromHex("c105");
    QTest::newRow("60 s late, refused 200 ms behind") << 60000 << 200 << refused << true;
    QTest::newRow("70 s late, refused 2 s behind") << 70000 << 2000 << refused << true;
    QTest::newRow("a success with bytes it does not carry") << 60000 << 200 << QByteArray::fromHex("410107") << false;
    QTest::newRow("the status byte changed") << 60000 << 200 << QByteArray::fromHex("4102") << false;
    QTest::newRow("refused as busy") << 60000 << 200 << QByteArray::fromHex("c104") << true;
}

void tst_queue::copyContradictingTheAnswerTaken()
{
    QFETCH(int, lateMs);
    QFETCH(int, copyMs);
    QFETCH(QByteArray, copy);
    QFETCH(bool, doubt);
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    endsfixture::Ends &ends = rig.ends;
    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    const QByteArray ok = answer(IdentA, 0x41, QByteArray(1, '\1'));
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
    link.writeByTimer();
    tick(link);                                         // the first parameter resent
    link.advanceClock(100);
    link.slot_insertInBuf(ok, IdentA, 104);
    for (int t = 5100; t < lateMs; t += 250) {          // the second goes out and is resent
        link.advanceClock(250);
        link.writeByTimer();
    }
    QVERIFY(ends.all.isEmpty());
    link.slot_insertInBuf(ok, IdentA, 104);             // the first copy's answer
    link.advanceClock(copyMs);
    link.slot_insertInBuf(answer(IdentA, quint8(copy.at(0)), copy.mid(1)), IdentA, 104);
    endsfixture::runUntilAnEnd(link, ends, 1000);
    QCOMPARE(ends.of(endsfixture::Kind::ConfigWrite).size(), 1);
    const SERIALPORTS::OperationEnd end = ends.of(endsfixture::Kind::ConfigWrite).at(0);
    QCOMPARE(end.outcome, doubt ? endsfixture::Outcome::Failed : endsfixture::Outcome::Done);
    QCOMPARE(end.doubt, doubt);
    QCOMPARE(done.count(), doubt ? 0 : 1);
}

// A command of one request, resent and answered: it is done with that answer. Its copy's answer
// that says otherwise (another work mode, a refusal) is told as an error, never as a harmless
// duplicate; one that can be the same answer is dropped as one.
void tst_queue::commandCopyContradicting_data()
{
    QTest::addColumn<QByteArray>("copy");   // its function and payload
    QTest::addColumn<bool>("contradicts");
    QTest::newRow("the same mode") << QByteArray::fromHex("4803") << false;
    QTest::newRow("another mode") << QByteArray::fromHex("4802") << true;
    QTest::newRow("refused as busy") << QByteArray::fromHex("c804") << true;
}

void tst_queue::commandCopyContradicting()
{
    QFETCH(QByteArray, copy);
    QFETCH(bool, contradicts);
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    link.sendReqChangeWorkMode(1, IdentA, 3);
    link.writeByTimer();
    tick(link);                                         // resent
    link.advanceClock(100);
    link.slot_insertInBuf(answer(IdentA, 0x48, QByteArray::fromHex("03")), IdentA, 104);
    QCOMPARE(rig.ends.of(endsfixture::Kind::WorkMode).size(), 1);
    QCOMPARE(rig.ends.of(endsfixture::Kind::WorkMode).at(0).outcome, endsfixture::Outcome::Done);
    console.clear();
    link.advanceClock(200);
    link.slot_insertInBuf(answer(IdentA, quint8(copy.at(0)), copy.mid(1)), IdentA, 104);
    const QString contradiction = QStringLiteral("Повторный ответ ЦАТС расходится с ответом, принятым на тот же запрос");
    const QString dropped = QStringLiteral("Повторный ответ ЦАТС на уже отвеченный запрос отброшен");
    const QStringList errors = consoleLines(console, loglevel::Error);
    const QStringList all = consoleLines(console);
    QCOMPARE(errors.filter(contradiction).size(), contradicts ? 1 : 0);
    QCOMPARE(all.filter(dropped).size(), contradicts ? 0 : 1);
    QCOMPARE(rig.ends.all.size(), 1);                   // the command itself has ended already
}

// A write's last parameter is answered after a resend; its first copy's answer comes within the
// guard, which then runs on from it. An answer that pairs with nothing before the guard's end,
// though later than the guard time after the write's own answer, ends the write red.
void tst_queue::guardMovesWithTheFunctionsLastAnswer()
{
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    endsfixture::Ends &ends = rig.ends;
    const QByteArray ok = answer(IdentA, 0x41, QByteArray(1, '\1'));
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    link.writeByTimer();
    tick(link);
    link.advanceClock(100);
    link.slot_insertInBuf(ok, IdentA, 104);             // all answered: the guard begins
    const qint64 guardMs = link.queue().guardTime(IdentA, 0x41);
    link.advanceClock(guardMs / 2);
    link.slot_insertInBuf(ok, IdentA, 104);             // the first copy's answer: a duplicate
    link.advanceClock(guardMs / 2 + 500);
    link.writeByTimer();
    QVERIFY(ends.all.isEmpty());
    link.slot_insertInBuf(ok, IdentA, 104);             // answers nothing
    QCOMPARE(ends.of(endsfixture::Kind::ConfigWrite).size(), 1);
    ENDS_COMPARE_OUTCOME(ends.of(endsfixture::Kind::ConfigWrite).at(0), endsfixture::Outcome::Failed);
}

// A write's first parameter is answered at once (its answer time learned: a short guard), its
// second only after a resend. The resend may still be answered well after the guard: the write is
// not done while it may, and a refusal of it then ends the write red; unanswered, the write is
// done once its time has passed.
void tst_queue::ownCopyHoldsTheEnd_data()
{
    QTest::addColumn<QByteArray>("copy");   // the resend's answer: function and payload; empty: none
    QTest::newRow("refused after the guard") << QByteArray::fromHex("c105");
    QTest::newRow("never answered") << QByteArray();
}

void tst_queue::ownCopyHoldsTheEnd()
{
    QFETCH(QByteArray, copy);
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    endsfixture::Ends &ends = rig.ends;
    const QByteArray ok = answer(IdentA, 0x41, QByteArray(1, '\1'));
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
    link.writeByTimer();
    link.advanceClock(100);
    link.slot_insertInBuf(ok, IdentA, 104);             // the first, clean; the second goes out
    tick(link);                                         // and is resent
    link.advanceClock(900);
    link.slot_insertInBuf(ok, IdentA, 104);             // taken: the guard begins
    link.advanceClock(link.queue().guardTime(IdentA, 0x41) + 1000);
    link.writeByTimer();
    QVERIFY(ends.all.isEmpty());
    if (!copy.isEmpty())
        link.slot_insertInBuf(answer(IdentA, quint8(copy.at(0)), copy.mid(1)), IdentA, 104);
    endsfixture::runUntilAnEnd(link, ends, 500);
    QCOMPARE(ends.of(endsfixture::Kind::ConfigWrite).size(), 1);
    const SERIALPORTS::OperationEnd end = ends.of(endsfixture::Kind::ConfigWrite).at(0);
    QCOMPARE(end.outcome, copy.isEmpty() ? endsfixture::Outcome::Done : endsfixture::Outcome::Failed);
    QCOMPARE(end.doubt, !copy.isEmpty());
}

// A write answered after its resend, whose other copy never comes, while the window polls the
// station's status every second: the status answers do not move the write's end on, so it is
// done one guard after its answer (as long as the answer took, and the margin), not a minute on.
void tst_queue::statusPollsDoNotHoldTheEnd()
{
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    link.writeByTimer();
    tick(link);                                         // resent at 5 s
    link.advanceClock(1000);
    link.slot_insertInBuf(answer(IdentA, 0x41, QByteArray(1, '\1')), IdentA, 104);
    const qint64 guardMs = 6000 + RequestQueue::LingerMarginMs;
    int ms = 0;
    for (; ms < 2 * RequestQueue::MaxWaitMs && rig.ends.of(endsfixture::Kind::ConfigWrite).isEmpty(); ms += 1000) {
        link.sendReqReadStatus(1, IdentA, 0, false, false);
        link.writeByTimer();
        link.advanceClock(50);
        link.slot_insertInBuf(statusfixture::statusFrame(1, 1, 0), IdentA, 104);
        link.advanceClock(950);
        link.writeByTimer();
    }
    QCOMPARE(rig.ends.of(endsfixture::Kind::ConfigWrite).size(), 1);
    QCOMPARE(rig.ends.of(endsfixture::Kind::ConfigWrite).at(0).outcome, endsfixture::Outcome::Done);
    QVERIFY2(ms >= guardMs && ms <= guardMs + 1000, QByteArray::number(ms));
}

// A read ends done; later the station is lost (a status poll unanswered) and a stray log answer
// comes: nothing takes the read back, and nothing more ends.
void tst_queue::strayLogAnswerAfterALossTakesNothingBack()
{
    Unconnected rig(QStringLiteral("5000"));
    SERIALPORTS &link = rig.link;
    endsfixture::Ends &ends = rig.ends;
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    link.sendReqReadLog(1, IdentA, QStringLiteral("APP"), QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 6);
    link.writeByTimer();
    link.slot_insertInBuf(answer(IdentA, 0x46, QByteArray::fromHex("01000100") + QByteArray::fromHex("1f8b08")),
                          IdentA, 104);
    link.endLogRead(IdentA, true);
    link.writeByTimer();
    endsfixture::passGuard(link, IdentA, 0x46);
    QCOMPARE(ends.all.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.all.at(0), endsfixture::Outcome::Done);
    link.addMsgInQueue(request(0x47), IdentA);
    for (int i = 0; i <= RequestQueue::MaxResends + 1; ++i)
        tick(link);
    QCOMPARE(ends.all.size(), 2);
    ENDS_COMPARE_OUTCOME(ends.all.at(1), endsfixture::Outcome::Lost);
    console.clear();
    link.slot_insertInBuf(answer(IdentA, 0x46, QByteArray::fromHex("01000100") + QByteArray::fromHex("1f8b08")),
                          IdentA, 104);
    QCOMPARE(ends.all.size(), 2);
    QVERIFY(consoleLines(console, 3).filter(SERIALPORTS::answerInDoubtText()).isEmpty());
}

// A station whose connection is not up: its tries go out nowhere, count for nothing and hold
// nobody; it is never given up for them, and its request goes out once it can be written.
void tst_queue::unreachableStationIsNotGivenUp()
{
    ProgramFolder folder(QStringLiteral("100000"));
    SERIALPORTS link;
    link.holdClock();
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);
    link.addMsgInQueue(request(0x47), IdentA);
    for (int i = 0; i < 3 * (RequestQueue::MaxResends + 1); ++i)
        tick(link);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(link.queue().awaitedSends(IdentA), 0);
    QVERIFY(!link.queue().inFlightTo(IdentA));
    link.setWriteWithoutConnection(true);       // the connection is up again
    tick(link);
    QVERIFY(link.queue().inFlightTo(IdentA));
    QCOMPARE(link.queue().awaitedSends(IdentA), 1);
}

// The operator cancels an operation while its station's connection is down: after the
// connection is back nothing of it is written, its request tried but never written included.
void tst_queue::cancelWhileUnreachableSendsNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("configuration write") << int(SERIALPORTS::OperationKind::ConfigWrite);
    QTest::newRow("configuration read") << int(SERIALPORTS::OperationKind::ConfigRead);
    QTest::newRow("log read") << int(SERIALPORTS::OperationKind::LogRead);
}

void tst_queue::cancelWhileUnreachableSendsNothing()
{
    QFETCH(int, kind);
    using Kind = SERIALPORTS::OperationKind;
    ProgramFolder folder(QStringLiteral("100000"));
    SERIALPORTS link;
    link.holdClock();
    const QByteArray day = QByteArray::fromHex("180301000000");
    switch (Kind(kind)) {
    case Kind::ConfigWrite:
        link.sendReqSetParam(1, IdentA, QStringLiteral("SYS"), QStringLiteral("NAME"), "a", 0);
        link.sendReqSetParam(1, IdentA, QStringLiteral("SYS"), QStringLiteral("PLACE"), "b", 0);
        break;
    case Kind::ConfigRead:
        link.sendReqReadAllConfig(1, IdentA);
        break;
    default:
        link.beginLogRead(IdentA);
        link.sendReqReadLog(1, IdentA, QStringLiteral("APP"), day, day, 0, 0xFF, 6);
        break;
    }
    tick(link);                                 // tried: no connection
    QVERIFY(link.operationRunning(IdentA, Kind(kind)));
    if (Kind(kind) == Kind::LogRead)
        link.endLogRead(IdentA, false);
    else
        link.endOperation(IdentA, Kind(kind));
    QVERIFY(link.queue().isEmpty());
    link.setWriteWithoutConnection(true);       // the connection is up again
    for (int i = 0; i < 3; ++i)
        tick(link);
    QCOMPARE(link.queue().awaitedSends(IdentA), 0);
    QVERIFY(!link.queue().inFlightTo(IdentA));
}

void tst_queue::strayAnswerFailsRunningRead_data()
{
    QTest::addColumn<bool>("configRead");      // else a log read
    QTest::newRow("log read") << false;
    QTest::newRow("configuration read") << true;
}

// A read has had one answer and asked nothing more yet when its station sends another answer of
// the read's function: it answers nothing, so the read's answers may have shifted by one. The
// read ends as failed with the reason, and a configuration read keeps no parameter.
void tst_queue::strayAnswerFailsRunningRead()
{
    QFETCH(bool, configRead);
    Unconnected rig(QStringLiteral("100000"));
    SERIALPORTS &link = rig.link;
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QList<SERIALPORTS::OperationEnd> ends;
    connect(&link, &SERIALPORTS::operationEnded, this, [&ends](const SERIALPORTS::OperationEnd &e) { ends << e; });
    const SERIALPORTS::OperationKind kind =
        configRead ? SERIALPORTS::OperationKind::ConfigRead : SERIALPORTS::OperationKind::LogRead;
    // A first part (so marked) that asks for more: one component of one parameter, or a log part
    // of no record.
    const QByteArray part = configRead
                                ? answer(IdentA, 0x44, QByteArray::fromHex("01 01 0000 00 01 01 41 0001 01 42 02 13c4"))
                                : answer(IdentA, 0x46, QByteArray::fromHex("01 00 00 00"));
    if (configRead)
        link.sendReqReadAllConfig(1, IdentA);
    else
        link.sendReqReadLog(1, IdentA, QStringLiteral("APP"), QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 0);
    tick(link);
    link.slot_insertInBuf(part, IdentA, 104);
    QVERIFY(link.operationRunning(IdentA, kind));
    QVERIFY(!link.queue().inFlightTo(IdentA));
    if (configRead)
        QCOMPARE(link.readConfigParamNames(), QStringList{"B"});
    QVERIFY(ends.isEmpty());

    link.slot_insertInBuf(part, IdentA, 104);
    const QString text = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ends.at(0).kind, kind);
    ENDS_COMPARE_OUTCOME(ends.at(0), SERIALPORTS::Outcome::Failed);
    QCOMPARE(ends.at(0).text, text);
    QVERIFY(!link.operationRunning(IdentA, kind));
    QVERIFY(consoleLines(console, 3).contains(text));
    QVERIFY(link.readConfigParamNames().isEmpty() && link.readConfigParamValues().isEmpty());
}

void tst_queue::cancelledRequestIsToldOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("copyAnswer");     // the station's answer to each copy
    QTest::addColumn<int>("level");                 // of the one line that tells the late answer
    QTest::addColumn<QString>("line");
    const QString late = QStringLiteral("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен");
    const int write = int(endsfixture::Kind::ConfigWrite);
    QTest::newRow("parameter write") << write << answer(IdentA, 0x41, QByteArray::fromHex("01"))
                                     << int(loglevel::Error) << late;
    QTest::newRow("parameter write, every copy refused")
        << write << answer(IdentA, 0xC1, QByteArray::fromHex("04")) << int(loglevel::Error) << late;
    QTest::newRow("log read") << int(endsfixture::Kind::LogRead)
                              << answer(IdentA, 0x46, QByteArray::fromHex("01000000")) << int(loglevel::Error)
                              << QStringLiteral("Ответ на чтение журнала без запроса отброшен");
    QTest::newRow("WAN statistics the operator cancelled")
        << int(endsfixture::Kind::Statistic) << answer(IdentA, 0x4B, QByteArray::fromHex("01000001"))
        << int(loglevel::Warning) << late;
}

// A request written three times (resent twice) whose operation is cancelled: the station answers
// every copy. The first answer is the event, told once at its level; the other copies' answers
// are repeats of it, each at Info. Nothing is compared and nothing reopened.
void tst_queue::cancelledRequestIsToldOnce()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, copyAnswer);
    QFETCH(int, level);
    QFETCH(QString, line);
    const auto k = endsfixture::Kind(kind);
    Unconnected rig;
    SERIALPORTS &link = rig.link;
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy reopened(&link, &SERIALPORTS::reopenedWithoutConnection);
    switch (k) {
    case endsfixture::Kind::ConfigWrite:
        link.sendReqSetParam(1, IdentA, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
        break;
    case endsfixture::Kind::LogRead:
        link.beginLogRead(IdentA);
        link.sendReqReadLogPart(1, IdentA, 1, QStringLiteral("APP"), 0, 0xFF);
        break;
    default:
        link.sendReqStatisticSSPD(1, IdentA, 0);
        break;
    }
    link.writeByTimer();
    for (int i = 0; i < 2; ++i)
        tick(link);
    QCOMPARE(link.queue().awaitedSends(IdentA), 3);
    if (k == endsfixture::Kind::LogRead)
        link.endLogRead(IdentA, false);
    else
        link.endOperation(IdentA, k);
    for (int i = 0; i < 3; ++i) {
        link.advanceClock(10);
        link.slot_insertInBuf(copyAnswer, IdentA, 104);
    }

    QCOMPARE(link.queue().awaitedSends(IdentA), 0);
    QStringList told;
    for (int l : {int(loglevel::Error), int(loglevel::Warning)})
        for (const QString &text : consoleLines(console, l))
            if (text.startsWith(line))
                told << QStringLiteral("%1 %2").arg(l).arg(text);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QString::number(level) + QLatin1Char(' ')), qPrintable(told.first()));
    QCOMPARE(consoleLines(console, loglevel::Info)
                 .filter(QStringLiteral("Повторный ответ ЦАТС на уже отвеченный запрос отброшен"))
                 .size(),
             2);
    QCOMPARE(reopened.count(), 0);
}

QTEST_GUILESS_MAIN(tst_queue)
#include "tst_queue.moc"
