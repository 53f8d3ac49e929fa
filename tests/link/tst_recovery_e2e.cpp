// The link getting back in step with a station that loses requests, answers slowly, spoils frames
// or shares its place with another: SERIALPORTS against StationSim over loopback TCP
// (recovery_fixture.h).

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "frame/datsmsg.h"
#include "recovery_fixture.h"

using namespace recovery;

namespace {

QByteArray identAt(const QHostAddress &address, quint16 port, quint8 stationByte)
{
    const quint32 ip = address.toIPv4Address();
    QByteArray id;
    id.append(char(ip >> 24)).append(char(ip >> 16)).append(char(ip >> 8)).append(char(ip));
    id.append(char(port >> 8)).append(char(port)).append(char(stationByte));
    return id;
}

// Several stations behind one address and port, as behind a gateway: each request frame goes
// to the simulator of its station byte, every answer comes back whole on the connection the
// request came on. A simulator answers as its own station byte only, and listens on a port of
// its own, so the place is shared here.
class Gateway : public QObject
{
public:
    explicit Gateway(const QList<StationSim *> &stations)
    {
        for (StationSim *s : stations)
            byStation.insert(s->stationByte(), s);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *down = server.nextPendingConnection())
                open(down);
        });
    }
    bool listen() { return server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return server.serverPort(); }
    QByteArray identOf(const StationSim &s) const { return identAt(QHostAddress::LocalHost, port(), s.stationByte()); }

private:
    // Cuts whole frames off the front of buf.
    static QList<QByteArray> cut(QByteArray &buf)
    {
        QList<QByteArray> out;
        for (int size = DATSMsg::expectedFrameLength(buf); size > 0 && buf.size() >= size;
             size = DATSMsg::expectedFrameLength(buf)) {
            out << buf.left(size);
            buf.remove(0, size);
        }
        return out;
    }

    void open(QTcpSocket *down)
    {
        auto *fromLink = new QByteArray;
        connect(down, &QObject::destroyed, this, [fromLink] { delete fromLink; });
        connect(down, &QTcpSocket::disconnected, down, &QObject::deleteLater);
        connect(down, &QTcpSocket::readyRead, down, [this, down, fromLink] {
            *fromLink += down->readAll();
            for (const QByteArray &frame : cut(*fromLink)) {
                StationSim *station = byStation.value(quint8(frame.at(0)));
                if (station)
                    upTo(down, station)->write(frame);
            }
        });
    }

    // The connection to a station for one link connection, opened on its first request; writes
    // before it is up are kept by the socket.
    QTcpSocket *upTo(QTcpSocket *down, StationSim *station)
    {
        const QString name = QStringLiteral("up%1").arg(station->stationByte());
        if (auto *up = down->findChild<QTcpSocket *>(name, Qt::FindDirectChildrenOnly))
            return up;
        auto *up = new QTcpSocket(down);
        up->setObjectName(name);
        auto *fromStation = new QByteArray;
        connect(up, &QObject::destroyed, this, [fromStation] { delete fromStation; });
        connect(up, &QTcpSocket::readyRead, up, [up, down, fromStation] {
            *fromStation += up->readAll();
            for (const QByteArray &frame : cut(*fromStation))
                down->write(frame);
        });
        up->connectToHost(station->host(), station->port());
        return up;
    }

    QTcpServer server;
    QHash<quint8, StationSim *> byStation;
};

} // namespace

class tst_recovery_e2e : public QObject
{
    Q_OBJECT

private slots:
    void backInStepAfterOneLostFrame_data();
    void backInStepAfterOneLostFrame();
    void everyFifthLostNeverGivenUp();
    void lossReopensQuietly();
    void doubtForgetsWhatWasSent();
    void retryAfterCancelOnTheNewConnection();
    void slowStationNeverGivenUp_data();
    void slowStationNeverGivenUp();
    void spoiledCopyBeforeEachAnswer();
    void twoStationsAtOnePlace();
    void unsentFrameNotAwaited_data();
    void unsentFrameNotAwaited();
};

// The station has answered a few requests, so its answer time is known; then one request is
// lost and its resend answered. The copy of the lost request is awaited no longer than the
// station's answer time allows, and every request after it goes out once.
void tst_recovery_e2e::backInStepAfterOneLostFrame_data()
{
    QTest::addColumn<bool>("write");        // a parameter write, else work-mode requests
    QTest::addColumn<int>("lostNth");       // which request after the first answers is lost
    QTest::newRow("work modes, the first lost") << false << 1;
    QTest::newRow("work modes, the fourth lost, three queued behind it") << false << 4;
    QTest::newRow("parameter write, the sixth lost") << true << 6;
}

void tst_recovery_e2e::backInStepAfterOneLostFrame()
{
    QFETCH(bool, write);
    QFETCH(int, lostNth);
    Rig r(SureMs);
    QVERIFY(listenAndConnect(r.link, r.sim));
    const QList<int> first{1, 2, 3};
    r.sendModes(first);
    if (QTest::currentTestFailed())
        return;
    const int framesBefore = r.sim.received().size();
    QCOMPARE(framesBefore, first.size());

    r.sim.dropRequest(lostNth);
    if (write) {
        constexpr int Params = 20;
        const End end = r.writeParams(Params);
        ENDS_COMPARE_OUTCOME(end, Outcome::Done);
        QCOMPARE(end.answered, Params);
        QCOMPARE(end.queued, Params);
        QCOMPARE(r.frames(SetParamCode), Params + 1);
        QCOMPARE(r.sim.received().size() - framesBefore, Params + 1);
        QCOMPARE(r.stamp.count(), first.size() + Params);
    } else {
        const QList<int> then{4, 5, 1, 2, 3, 5, 4, 3, 2, 1};
        r.sendModes(then);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(r.sim.received().size() - framesBefore, then.size() + 1);
        QCOMPARE(r.modeLines(), modeTexts(first + then));
        QCOMPARE(r.count(Kind::WorkMode, Outcome::Done), first.size() + then.size());
        QCOMPARE(r.stamp.count(), first.size() + then.size());
    }
    QCOMPARE(r.sim.droppedCount(), 1);
    QCOMPARE(droppedAnswers(r.console), QStringList());
    QCOMPARE(r.lost.count(), 0);
}

// Every fifth frame lost, resends included: each loss costs one resend, none a second one,
// and no answer is taken by the request after the one it answers.
void tst_recovery_e2e::everyFifthLostNeverGivenUp()
{
    Rig r(SureMs);
    QVERIFY(listenAndConnect(r.link, r.sim));
    r.sim.dropEvery(5);
    QList<int> modes;
    for (int i = 0; i < 30; ++i)
        modes << 1 + (i * 2) % 5;      // 1 3 5 2 4 ...: runs of five
    r.sendModes(modes);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.lost.count(), 0);
    QCOMPARE(r.count(Kind::WorkMode, Outcome::Done), modes.size());
    QCOMPARE(r.modeLines(), modeTexts(modes));
    QCOMPARE(r.stamp.count(), modes.size());
    QVERIFY(r.sim.droppedCount() >= modes.size() / 5);
    QCOMPARE(r.frames(WorkModeCode), modes.size() + r.sim.droppedCount());
    QCOMPARE(droppedAnswers(r.console), QStringList());
}

// A station given up has its connection opened anew, quietly: the operator's view of the link
// does not change (no connection notice, up or down), only the station's log tells it. The send
// tick is far off; the waits run on the link's own clock.
void tst_recovery_e2e::lossReopensQuietly()
{
    ProgramFolder folder(QStringLiteral("100000"));
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    QSignalSpy down(&link, &SERIALPORTS::disconnectTCPIP);
    QSignalSpy failed(&link, &SERIALPORTS::errTCPIP);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy reconnected(&sim, &StationSim::clientConnected);

    sim.setFailure(StationSim::Failure::Silent);
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    link.writeByTimer();
    for (int i = 0; i <= RequestQueue::MaxResends; ++i) {
        link.advanceClock(link.sendTimerInterval());
        link.writeByTimer();
    }
    QCOMPARE(lost.count(), 1);
    QCOMPARE(consoleLines(console).count(LostLine), 1);
    // Up again: told in the station's log, or (wrongly) as a new connection.
    const QString reopened = QStringLiteral("Соединение с ЦАТС открыто заново");
    QTRY_VERIFY_WITH_TIMEOUT(consoleLines(console).count(reopened) + up.count() > 0, WaitMs);
    QCOMPARE(up.count(), 0);
    QCOMPARE(consoleLines(console).count(reopened), 1);
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 1, WaitMs);
    QCOMPARE(reconnected.count(), 1);

    // The new connection carries the next request and its answer.
    sim.setFailure(StationSim::Failure::None);
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 2);
    link.writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(stamp.count(), 1, WaitMs);
    QCOMPARE(consoleLines(console, 5).filter(ModeLine), modeTexts({2}));
    QCOMPARE(up.count(), 0);
    QCOMPARE(down.count(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(consoleLines(console).count(reopened), 1);
}

// A write's parameter is out and unanswered when the station sends an answer of the write's other
// function that answers nothing: the write ends in doubt and the connection is opened anew,
// quietly. Nothing sent on the old connection is awaited any more, so the next write goes out on
// the new one without a second reopen, and is done.
void tst_recovery_e2e::doubtForgetsWhatWasSent()
{
    Rig r(800);
    QVERIFY(listenAndConnect(r.link, r.sim));
    QSignalSpy reconnected(&r.sim, &StationSim::clientConnected);
    r.sim.failOnRequest(SetParamCode, 1, StationSim::CodeFailure::Silent, 0, -1);
    r.link.sendReqSetParam(r.sim.stationByte(), r.sim.atcIdent(), QStringLiteral("ATC"), QStringLiteral("old"), "1", 0);
    QTRY_VERIFY_WITH_TIMEOUT(r.frames(SetParamCode) > 0, WaitMs);
    r.sim.sendUnasked(r.sim.stationByte(), 0x42, QByteArray(1, char(1)));
    QTRY_COMPARE_WITH_TIMEOUT(r.endsOf(Kind::ConfigWrite).size(), 1, WaitMs);
    ENDS_COMPARE_OUTCOME(r.endsOf(Kind::ConfigWrite).at(0), Outcome::Failed);
    QVERIFY(r.endsOf(Kind::ConfigWrite).at(0).doubt);
    QTRY_COMPARE_WITH_TIMEOUT(consoleLines(r.console).count(ReopenedLine), 1, WaitMs);

    r.sim.clearCodeFailures();
    const End end = r.writeParams(2);
    ENDS_COMPARE_OUTCOME(end, Outcome::Done);
    QCOMPARE(end.answered, 2);
    QCOMPARE(consoleLines(r.console, 4).filter(ReopeningLine).size(), 1);
    QCOMPARE(reconnected.count(), 1);
    QCOMPARE(r.lost.count(), 0);
}

// A write is cancelled while the station holds its parameter's answer, and a write of the same
// function follows at once. The cancelled answer may still come on the old connection, so the new
// request goes out only on a connection opened anew (the link's and the station's side agree), and
// as soon as that is up: the send tick, a long interval away, is not waited for.
void tst_recovery_e2e::retryAfterCancelOnTheNewConnection()
{
    constexpr int Interval = 20000;
    Rig r(Interval);
    QVERIFY(listenAndConnect(r.link, r.sim));
    QSignalSpy reconnected(&r.sim, &StationSim::clientConnected);
    QList<QByteArray> onNew;        // the frames the station received on the connection opened anew
    QStringList told;               // the link's reopen notice and its writes, in order
    int writes = 0;
    QObject scope;
    connect(&r.sim, &StationSim::frameReceived, &scope, [&](const QByteArray &frame) {
        if (reconnected.count() > 0)
            onNew << frame;
    });
    connect(&r.link, &SERIALPORTS::WriteInConsole, &scope, [&](int, const QString &line, const QByteArray &) {
        if (line == ReopenedLine)
            told << line;
    });
    connect(&r.link, &SERIALPORTS::MsgWasSend, &scope, [&] {
        told << QStringLiteral("write");
        ++writes;
    });
    r.sim.failOnRequest(SetParamCode, 1, StationSim::CodeFailure::Hold);
    r.link.sendReqSetParam(r.sim.stationByte(), r.sim.atcIdent(), QStringLiteral("ATC"), QStringLiteral("p0"), "old", 0);
    r.link.writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(r.sim.heldCount(), 1, WaitMs);
    r.link.endOperation(r.sim.atcIdent(), Kind::ConfigWrite);
    told.clear();
    writes = 0;

    QElapsedTimer retry;
    retry.start();
    r.link.sendReqSetParam(r.sim.stationByte(), r.sim.atcIdent(), QStringLiteral("ATC"), QStringLiteral("p0"), "new", 0);
    r.link.writeByTimer();
    QTRY_VERIFY_WITH_TIMEOUT(writes > 0, Interval * 3 / 2);
    QCOMPARE(told.value(0), ReopenedLine);
    QTRY_VERIFY_WITH_TIMEOUT(!r.endsOf(Kind::ConfigWrite).isEmpty(), Interval * 3 / 2);
    QVERIFY2(retry.elapsed() < Interval / 2, qPrintable(QStringLiteral("done %1 ms after the retry").arg(retry.elapsed())));
    ENDS_COMPARE_OUTCOME(r.endsOf(Kind::ConfigWrite).constLast(), Outcome::Done);
    QVERIFY(!onNew.isEmpty());
    QCOMPARE(onNew, r.sim.receivedWithCode(SetParamCode).mid(1));
    QCOMPARE(reconnected.count(), 1);
}

// A station slower than the send interval, one request at a time: its first request may be
// resent before the answer time is known; after it every request goes out with a wait longer than
// that time, so once, nothing is given up, and the answers are taken in order. A loaded machine
// may still read an answer after its wait has run out: one such resend is allowed, never one
// sooner than its wait. A station that ignores an identical repeat never answers the resend: its
// copy is given up, not the station.
void tst_recovery_e2e::slowStationNeverGivenUp_data()
{
    QTest::addColumn<int>("answerTenths");      // answer time in tenths of the send interval
    QTest::addColumn<bool>("ignoreRepeats");
    QTest::newRow("answer time 1.2 intervals") << 12 << false;
    QTest::newRow("1.1 intervals late, repeats ignored") << 11 << true;
}

void tst_recovery_e2e::slowStationNeverGivenUp()
{
    QFETCH(int, answerTenths);
    QFETCH(bool, ignoreRepeats);
    constexpr int Interval = SureMs;
    const int answerMs = Interval * answerTenths / 10;
    Rig r(Interval);
    QVERIFY(listenAndConnect(r.link, r.sim));
    r.sim.setAnswerTime(answerMs);
    r.sim.setIgnoreRepeats(ignoreRepeats);
    // Every frame the link writes, with the wait it is given, when it goes out and whether an
    // answer had been taken before (else it is the first request, its answer time not known).
    struct Write {
        QByteArray frame;
        int waitMs;
        qint64 at;
        bool known;
    };
    QList<Write> writes;
    QElapsedTimer clock;
    clock.start();
    QObject scope;
    connect(&r.link, &SERIALPORTS::MsgWasSend, &scope, [&](const QByteArray &frame) {
        writes << Write{frame, r.link.queue().waitMs(r.sim.atcIdent(), WorkModeCode), clock.elapsed(),
                        r.stamp.count() > 0};
    });

    const QList<int> modes{2, 3, 4, 5, 1, 3, 2, 1, 5, 4};
    r.sendModes(modes);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.lost.count(), 0);
    QCOMPARE(r.modeLines(), modeTexts(modes));
    QCOMPARE(r.count(Kind::WorkMode, Outcome::Done), modes.size());
    QCOMPARE(r.stamp.count(), modes.size());
    int loadRepeats = 0;
    for (int i = 1; i < writes.size(); ++i) {
        const QString at = QStringLiteral("frame %1").arg(i);
        const bool firstResent = i == 1 && writes.at(1).frame == writes.at(0).frame;
        if (writes.at(i).known)
            QVERIFY2(writes.at(i).waitMs >= answerMs, qPrintable(at + QStringLiteral(": wait %1 ms").arg(writes.at(i).waitMs)));
        if (firstResent || writes.at(i).frame != writes.at(i - 1).frame)
            continue;
        ++loadRepeats;
        QVERIFY2(writes.at(i).at - writes.at(i - 1).at >= writes.at(i - 1).waitMs - 2, qPrintable(at + " resent early"));
    }
    QVERIFY2(loadRepeats <= 1, qPrintable(QStringLiteral("%1 frames resent").arg(loadRepeats)));
    // An answer to a repeat is the only one that may be thrown away.
    QVERIFY(droppedAnswers(r.console).size() <= writes.size() - modes.size());
}

// Each answer comes behind a spoiled copy of itself in one write: the copy is dropped with its
// line, the answer taken at once, nothing resent.
void tst_recovery_e2e::spoiledCopyBeforeEachAnswer()
{
    Rig r(SureMs);
    QVERIFY(listenAndConnect(r.link, r.sim));
    r.sim.setFailure(StationSim::Failure::BadCrcJoined);
    const QList<int> modes{3, 1, 4, 5, 2};
    r.sendModes(modes);
    if (QTest::currentTestFailed())
        return;
    constexpr int Params = 4;
    const End write = r.writeParams(Params);
    ENDS_COMPARE_OUTCOME(write, Outcome::Done);
    QCOMPARE(write.answered, Params);

    const int requests = modes.size() + Params;
    QCOMPARE(r.sim.received().size(), requests);
    QCOMPARE(r.stamp.count(), requests);
    QCOMPARE(r.modeLines(), modeTexts(modes));
    QCOMPARE(consoleLines(r.console, 3).count(SpoiledLine), requests);
    QCOMPARE(consoleLines(r.console).count(SpoiledLine), requests);
    QCOMPARE(droppedAnswers(r.console), QStringList());
    QCOMPARE(r.lost.count(), 0);
}

// Two stations at one address and port, told apart by the station byte, each reading its
// configuration in several blocks at the same time: both reads complete, each from its own
// station's answers.
void tst_recovery_e2e::twoStationsAtOnePlace()
{
    constexpr int Type = 104;
    ProgramFolder folder(QString::number(SureMs));
    StationSim a;
    StationSim b;
    b.setStationByte(2);
    for (StationSim *s : {&a, &b}) {
        s->setStationType(Type);
        s->ordinary.stationType = Type;
        s->ordinary.configBlockSize = 4;
        QVERIFY(s->listen());
    }
    for (int i = 0; i < 10; ++i) {
        a.ordinary.config << SimConfigParam{"ATC", QString("a%1").arg(i), QByteArray::number(i)};
        b.ordinary.config << SimConfigParam{"RTP", QString("b%1").arg(i), QByteArray::number(100 + i)};
    }
    Gateway gateway({&a, &b});
    QVERIFY(gateway.listen());
    const QByteArray identA = gateway.identOf(a);
    const QByteArray identB = gateway.identOf(b);

    SERIALPORTS link;
    QList<End> ends;
    connect(&link, &SERIALPORTS::operationEnded, this, [&](const End &end) { ends << end; });
    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    for (const QByteArray &ident : {identA, identB}) {
        storeDigest(link, ident);
        link.connectToDATS(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), ident, Type);
    }
    QTRY_VERIFY_WITH_TIMEOUT(up.count() >= 1, WaitMs);

    // The main window's side: a block's marker asks for the next block of the station whose
    // answer it was, the reading station with no request left in the queue.
    QHash<QByteArray, int> sequence;
    QStringList markerFaults;
    connect(&link, &SERIALPORTS::takeAllSettStatusMarker, this, [&](quint8 signFirstReq) {
        QList<QByteArray> answered;
        for (const QByteArray &ident : {identA, identB})
            if (link.operationRunning(ident, Kind::ConfigRead) && !link.queue().contains(ident))
                answered << ident;
        if (answered.size() != 1) {
            markerFaults << QStringLiteral("marker for %1 stations").arg(answered.size());
            return;
        }
        int &seq = sequence[answered.first()];
        seq = signFirstReq == 1 ? 1 : (seq + 1) & 0xFF;
        link.sendReqReadConfigNext(quint8(answered.first().at(6)), answered.first(), seq, 0, 0);
    });
    link.sendReqReadAllConfig(a.stationByte(), identA);
    link.sendReqReadAllConfig(b.stationByte(), identB);
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 2, WaitMs);
    QCOMPARE(markerFaults, QStringList());
    QList<QByteArray> stations;
    for (const End &e : ends) {
        QCOMPARE(e.kind, Kind::ConfigRead);
        ENDS_COMPARE_OUTCOME(e, Outcome::Done);
        stations << e.station;
    }
    QVERIFY(stations.contains(identA) && stations.contains(identB));
    QCOMPARE(done.count(), 2);
    QCOMPARE(a.ordinary.configReadSequences, (QList<int>{0, 1, 2}));
    QCOMPARE(b.ordinary.configReadSequences, (QList<int>{0, 1, 2}));
    QCOMPARE(a.received().size(), 3);
    QCOMPARE(b.received().size(), 3);
    QCOMPARE(lost.count(), 0);
}

// A frame written while the station has no connection that is up did not go out, so nothing
// answers it: when the station, once connected, sends an answer of that function, it is not
// taken. The request is a parameter write with a long wait, so it is not tried again here.
void tst_recovery_e2e::unsentFrameNotAwaited_data()
{
    QTest::addColumn<bool>("listening");        // the station listens, the connection not yet up
    QTest::newRow("before the connection is up") << true;
    QTest::newRow("nobody listening yet") << false;
}

void tst_recovery_e2e::unsentFrameNotAwaited()
{
    QFETCH(bool, listening);
    ProgramFolder folder;
    StationSim sim;
    quint16 port = 0;
    if (listening) {
        QVERIFY(sim.listen());
        port = sim.port();
    } else {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QByteArray ident = identAt(QHostAddress::LocalHost, port, sim.stationByte());
    SERIALPORTS link;
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    QSignalSpy failed(&link, &SERIALPORTS::errTCPIP);
    QList<End> ends;
    connect(&link, &SERIALPORTS::operationEnded, this, [&](const End &end) { ends << end; });
    storeDigest(link, ident);
    link.connectToDATS(QStringLiteral("127.0.0.1"), QString::number(port), ident, sim.stationType());

    link.sendReqSetParam(sim.stationByte(), ident, QStringLiteral("RTP"), QStringLiteral("PORT"), "5060", 0);
    link.writeByTimer();
    QCOMPARE(up.count(), 0);
    QCOMPARE(link.queue().awaitedSends(ident), 0);

    if (!listening) {
        QVERIFY(failed.wait(WaitMs));
        QCOMPARE(link.queue().awaitedSends(ident), 0);
        QVERIFY(sim.listen(port));
        link.connectToDATS(QStringLiteral("127.0.0.1"), QString::number(port), ident, sim.stationType());
    }
    QVERIFY(up.count() > 0 || up.wait(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 1, WaitMs);
    QCOMPARE(link.queue().awaitedSends(ident), 0);
    QCOMPARE(sim.receivedWithCode(SetParamCode).size(), 0);

    sim.sendUnasked(sim.stationByte(), SetParamCode, QByteArray(1, char(1)));
    QTRY_COMPARE_WITH_TIMEOUT(consoleLines(console, 5).filter(ReceivedLine).size(), 1, WaitMs);
    QCOMPARE(stamp.count(), 0);
    QCOMPARE(droppedAnswers(console).size(), 1);
    for (const End &e : ends)
        QVERIFY(e.outcome != Outcome::Done);
    // The write tried without a connection still waits for an answer of its own.
    if (listening)
        QVERIFY(link.operationRunning(ident, Kind::ConfigWrite));
    QCOMPARE(link.queue().awaitedSends(ident), 0);
}

QTEST_GUILESS_MAIN(tst_recovery_e2e)
#include "tst_recovery_e2e.moc"
