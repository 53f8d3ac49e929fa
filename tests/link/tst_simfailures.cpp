// The simulator's failures per function code: the nth request of a code fails with an
// exception, goes unanswered, closes the connection, is answered twice or has its answer held;
// the requests around it and other codes are answered. The delivery modes (late, split, doubled,
// held) keep a connection's answers in the order of its requests, and a frame nobody asked for
// can be sent. Lost requests (dropped, while busy, ignored repeats) get nothing and are counted,
// a station with an answer time works through a backlog one request at a time (a function code
// may have a time of its own, changed during a run), and an answer can
// come behind a spoiled copy of itself in one write. An answer can be repeated out of turn, and
// the connection closed right behind an answer. A busy station works one request at a time and
// goes on after its connection closed. A configuration block or WAN statistics part asked twice
// is answered twice alike, unless the station serves the next one to every request.

#include "frame/crc16.h"
#include "frame/datsmsg.h"
#include "link/encoders.h"
#include "rawclient.h"
#include "station-sim/stationsim.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

namespace {

QByteArray digest() { return StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin")); }

// Writes the requests and returns the frames that came back, up to and with the first one of
// function `lastCode` (the answer to the last request), or what came within waitMs. The simulator
// answers in order, so a request answered before the last one had its answer come before it.
QList<QByteArray> askInOrder(QTcpSocket &socket, const QList<QByteArray> &requests, quint8 lastCode,
                             int waitMs = 30000)
{
    for (const QByteArray &request : requests)
        socket.write(DATSMsg::withCRC(request));
    socket.flush();
    // The simulator runs in this thread: wait with the event loop running.
    QList<QByteArray> frames;
    QByteArray pending;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs) {
        QSignalSpy more(&socket, &QTcpSocket::readyRead);
        if (socket.bytesAvailable() == 0)
            more.wait(50);
        pending += socket.readAll();
        for (int size = DATSMsg::expectedFrameLength(pending); size > 0 && pending.size() >= size;
             size = DATSMsg::expectedFrameLength(pending)) {
            frames << pending.left(size);
            pending.remove(0, size);
            if (DATSMsg::functionCode(frames.last()) == lastCode)
                return frames;
        }
    }
    return frames;
}

// Writes one request and returns its answer frame (empty when none came in waitMs).
QByteArray ask(QTcpSocket &socket, const QByteArray &request, int waitMs = 30000)
{
    return askInOrder(socket, {request}, DATSMsg::functionCode(request), waitMs).value(0);
}

// The work mode each work-mode answer carries, in the order they came; 0 for a spoiled frame.
QList<int> modes(const rawclient::RawClient &client)
{
    QList<int> out;
    for (const QByteArray &f : client.framesWithCode(0x48))
        out << (CRC16::checkCRC16(f) ? quint8(f.at(4)) : 0);
    return out;
}

QByteArray modeRequest(int mode) { return encoders::changeWorkMode(1, digest(), mode); }
QByteArray statusRequest() { return encoders::readStatus(1, digest(), 0, false, false); }

// Work-mode requests by number; a negative one is mode -n with a wrong login.
QList<QByteArray> requestsFor(const QList<int> &numbers)
{
    const QByteArray wrong = StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("wrong"));
    QList<QByteArray> out;
    for (int n : numbers)
        out << (n > 0 ? modeRequest(n) : encoders::changeWorkMode(1, wrong, -n));
    return out;
}

// Each frame the client got: "mode N", "exception E" or "spoiled" (a bad CRC).
QStringList labels(const rawclient::RawClient &client)
{
    QStringList out;
    for (const QByteArray &f : client.frames) {
        if (!CRC16::checkCRC16(f))
            out << QStringLiteral("spoiled");
        else if (DATSMsg::functionCode(f) & DATSMsg::ExceptionBit)
            out << QStringLiteral("exception %1").arg(quint8(f.at(4)));
        else
            out << QStringLiteral("mode %1").arg(quint8(f.at(4)));
    }
    return out;
}

// What a row switches on before its requests go out.
struct Misbehaviour
{
    int dropNth = 0;
    int dropEvery = 0;
    int busyMs = 0;
    bool ignoreRepeats = false;
    int answerTime = 0;
    StationSim::Failure failure = StationSim::Failure::None;
    int failureValue = 0;
    int failureCount = -1;

    void applyTo(StationSim &sim) const
    {
        sim.setFailure(failure, failureValue, failureCount);
        if (dropNth > 0)
            sim.dropRequest(dropNth);
        sim.dropEvery(dropEvery);
        if (busyMs > 0)
            sim.busyFor(busyMs);
        sim.setIgnoreRepeats(ignoreRepeats);
        sim.setAnswerTime(answerTime);
    }
};

QString outcome(const QByteArray &answer)
{
    if (answer.isEmpty())
        return QStringLiteral("silent");
    const quint8 code = DATSMsg::functionCode(answer);
    if (code & DATSMsg::ExceptionBit)
        return QStringLiteral("exception %1").arg(quint8(answer.at(4)));
    return QStringLiteral("answer");
}

} // namespace

Q_DECLARE_METATYPE(Misbehaviour)

class tst_simfailures : public QObject
{
    Q_OBJECT

private slots:
    void nthRequestOfCode_data();
    void nthRequestOfCode();
    void parse_data();
    void parse();
    void nthRequestClosesConnection();
    void nthRequestTwiceOrHeld_data();
    void nthRequestTwiceOrHeld();
    void answersInOrder_data();
    void answersInOrder();
    void heldUntilReleased();
    void unaskedFrame();
    void lostRequests_data();
    void lostRequests();
    void busyEnds();
    void repeatsPerConnection();
    void answerTime_data();
    void answerTime();
    void answerTimePerCode();
    void badCrcJoinedInOneWrite();
    void answerRepeatedOutOfTurn();
    void closedRightBehindAnswer();
    void busyOneAtATime_data();
    void busyOneAtATime();
    void busyWriteAppliedAfterClose();
    void copiesAnsweredAsAsked_data();
    void copiesAnsweredAsAsked();
};

void tst_simfailures::nthRequestOfCode_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("outcomes");     // of five work-mode requests
    QTest::newRow("third fails, busy") << "0x48:3:exception:4"
                                       << QStringList{"answer", "answer", "exception 4", "answer", "answer"};
    QTest::newRow("second and third silent") << "72:2:silent:2"
                                             << QStringList{"answer", "silent", "silent", "answer", "answer"};
    QTest::newRow("all from the fourth") << "0x48:4:exception:5:-1"
                                         << QStringList{"answer", "answer", "answer", "exception 5", "exception 5"};
    QTest::newRow("another code") << "0x41:1:exception:4"
                                  << QStringList{"answer", "answer", "answer", "answer", "answer"};
}

void tst_simfailures::nthRequestOfCode()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, outcomes);
    StationSim sim;
    QVERIFY(sim.listen());
    QVERIFY(sim.failOnRequest(rule));
    QTcpSocket socket;
    socket.connectToHost(sim.host(), sim.port());
    QSignalSpy up(&socket, &QTcpSocket::connected);
    QVERIFY(up.wait(3000));

    QStringList seen;
    for (int i = 0; i < outcomes.size(); ++i) {
        // A status request behind each: not counted and always answered, it tells a silence
        // without a wait that a slow machine could outlast.
        const QList<QByteArray> answers = askInOrder(socket, {modeRequest(3), statusRequest()}, 0x47);
        QVERIFY(!answers.isEmpty() && answers.size() <= 2);
        QCOMPARE(int(DATSMsg::functionCode(answers.last())), 0x47);
        seen << outcome(answers.size() == 2 ? answers.first() : QByteArray());
    }
    QCOMPARE(seen, outcomes);
    QCOMPARE(sim.receivedWithCode(0x48).size(), outcomes.size());
}

// The second work-mode request closes the connection instead of being answered.
void tst_simfailures::nthRequestClosesConnection()
{
    StationSim sim;
    QVERIFY(sim.listen());
    QVERIFY(sim.failOnRequest(QStringLiteral("0x48:2:close")));
    QTcpSocket socket;
    socket.connectToHost(sim.host(), sim.port());
    QSignalSpy up(&socket, &QTcpSocket::connected);
    QVERIFY(up.wait(3000));
    QSignalSpy down(&socket, &QTcpSocket::disconnected);
    QCOMPARE(outcome(ask(socket, encoders::changeWorkMode(1, digest(), 3))), QString("answer"));
    socket.write(DATSMsg::withCRC(encoders::changeWorkMode(1, digest(), 2)));
    socket.flush();
    QVERIFY(down.wait(3000));
    QCOMPARE(sim.receivedWithCode(0x48).size(), 2);
    QTRY_COMPARE(sim.connectionCount(), 0);
}

void tst_simfailures::parse_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("ok");
    QTest::newRow("hex code") << "0x58:2:silent" << true;
    QTest::newRow("decimal code, times") << "65:1:exception:4:3" << true;
    QTest::newRow("every one from the nth") << "65:1:silent:-1" << true;
    QTest::newRow("no error code") << "0x41:1:exception" << false;
    QTest::newRow("close") << "0x41:2:close" << true;
    QTest::newRow("unknown kind") << "0x41:1:reset" << false;
    QTest::newRow("nth 0") << "0x41:0:silent" << false;
    QTest::newRow("code over a byte") << "0x141:1:silent" << false;
    QTest::newRow("times 0") << "0x41:1:silent:0" << false;
    QTest::newRow("too many parts") << "0x41:1:exception:4:1:9" << false;
    QTest::newRow("twice") << "0x48:2:twice" << true;
    QTest::newRow("twice, every one") << "0x48:2:twice:-1" << true;
    QTest::newRow("hold") << "0x46:1:hold" << true;
    QTest::newRow("hold with an error code") << "0x46:1:hold:4:2" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_simfailures::parse()
{
    QFETCH(QString, rule);
    QFETCH(bool, ok);
    StationSim sim;
    QCOMPARE(sim.failOnRequest(rule), ok);
}

void tst_simfailures::nthRequestTwiceOrHeld_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("held");              // answers held after work-mode requests 1, 2, 3 and a status request
    QTest::addColumn<QList<int>>("before");     // work-mode answers before the release
    QTest::addColumn<QList<int>>("after");      // and in all
    QTest::newRow("second answered twice") << "0x48:2:twice" << 0 << QList<int>{} << QList<int>{1, 2, 2, 3};
    QTest::newRow("every one from the second twice")
        << "0x48:2:twice:-1" << 0 << QList<int>{} << QList<int>{1, 2, 2, 3, 3};
    QTest::newRow("second held, and all after it") << "0x48:2:hold" << 3 << QList<int>{1} << QList<int>{1, 2, 3};
    QTest::newRow("another code held") << "0x41:1:hold" << 0 << QList<int>{} << QList<int>{1, 2, 3};
}

void tst_simfailures::nthRequestTwiceOrHeld()
{
    QFETCH(QString, rule);
    QFETCH(int, held);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    StationSim sim;
    QVERIFY(sim.listen());
    QVERIFY(sim.failOnRequest(rule));
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));

    client.sendAll({modeRequest(1), modeRequest(2), modeRequest(3), statusRequest()});
    if (held > 0) {
        QTRY_COMPARE_WITH_TIMEOUT(sim.heldCount(), held, 10000);
        // The answers before the held one are written; the client reads them from its loop.
        QTRY_COMPARE_WITH_TIMEOUT(modes(client), before, 10000);
        sim.releaseHeld();
    }
    // The status answer comes last: every work-mode answer is there by then.
    QVERIFY(client.waitForCode(0x47));
    QCOMPARE(modes(client), after);
    QCOMPARE(sim.heldCount(), 0);
}

// Work-mode requests 1, 2, 2 (a resend) and 3 in one write: each request is answered, the
// answers in order, none sooner than the mode makes it.
void tst_simfailures::answersInOrder_data()
{
    QTest::addColumn<StationSim::Failure>("failure");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("count");             // requests the mode applies to
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("firstMs");           // at the earliest, after the requests went out
    QTest::addColumn<int>("secondMs");

    using F = StationSim::Failure;
    const QList<int> once{1, 2, 2, 3};
    const QList<int> doubled{1, 1, 2, 2, 2, 2, 3, 3};
    QTest::newRow("sound") << F::None << 0 << -1 << once << 0 << 0;
    QTest::newRow("late") << F::Delay << 150 << -1 << once << 150 << 150;
    QTest::newRow("only the first late: no answer overtakes it") << F::Delay << 150 << 1 << once << 150 << 150;
    QTest::newRow("split") << F::Split << 3 << -1 << once << 0 << 0;
    QTest::newRow("joined") << F::Joined << 0 << -1 << doubled << 0 << 0;
    QTest::newRow("twice, one write after the other") << F::Twice << 0 << -1 << doubled << 0 << 0;
    QTest::newRow("twice, the copy later") << F::Twice << 150 << -1 << doubled << 0 << 150;
    QTest::newRow("held for a while") << F::Hold << 150 << -1 << once << 150 << 150;
    QTest::newRow("first held: the rest waits behind it") << F::Hold << 150 << 1 << once << 150 << 150;
}

void tst_simfailures::answersInOrder()
{
    QFETCH(StationSim::Failure, failure);
    QFETCH(int, value);
    QFETCH(int, count);
    QFETCH(QList<int>, answers);
    QFETCH(int, firstMs);
    QFETCH(int, secondMs);
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setFailure(failure, value, count);
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));

    client.sendAll({modeRequest(1), modeRequest(2), modeRequest(2), modeRequest(3), statusRequest()});
    QVERIFY(client.waitForCode(0x47));
    QCOMPARE(modes(client), answers);
    QVERIFY(client.arrivedAt.at(0) - client.sentAt >= firstMs);
    QVERIFY(client.arrivedAt.at(1) - client.sentAt >= secondMs);
    QCOMPARE(sim.receivedWithCode(0x48).size(), 4);
}

// Held answers wait until released, each for the connection its request came on; those of a
// connection that closes meanwhile are dropped.
void tst_simfailures::heldUntilReleased()
{
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setFailure(StationSim::Failure::Hold);
    rawclient::RawClient a;
    rawclient::RawClient b;
    QVERIFY(a.connectTo(sim));
    QVERIFY(b.connectTo(sim));

    a.sendAll({modeRequest(1), modeRequest(2)});
    b.send(modeRequest(3));
    QTRY_COMPARE_WITH_TIMEOUT(sim.heldCount(), 3, 10000);
    QCOMPARE(a.frames.size() + b.frames.size(), 0);
    sim.releaseHeld();
    QCOMPARE(sim.heldCount(), 0);
    QVERIFY(a.waitFrames(2));
    QVERIFY(b.waitFrames(1));
    QCOMPARE(modes(a), (QList<int>{1, 2}));
    QCOMPARE(modes(b), QList<int>{3});

    a.send(modeRequest(4));
    QTRY_COMPARE_WITH_TIMEOUT(sim.heldCount(), 1, 10000);
    a.socket.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 1, 10000);
    QCOMPARE(sim.heldCount(), 0);
    sim.setFailure(StationSim::Failure::None);
    sim.releaseHeld();
    b.send(statusRequest());
    QVERIFY(b.waitForCode(0x47));
    QCOMPARE(modes(b), QList<int>{3});
}

// A well-formed frame that answers nothing reaches every connection at once, ahead of the
// answers held there.
void tst_simfailures::unaskedFrame()
{
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient a;
    rawclient::RawClient b;
    QVERIFY(a.connectTo(sim));
    QVERIFY(b.connectTo(sim));
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 2, 10000);
    sim.setFailure(StationSim::Failure::Hold);
    a.send(modeRequest(2));
    QTRY_COMPARE_WITH_TIMEOUT(sim.heldCount(), 1, 10000);

    sim.sendUnasked(7, 0x47, QByteArray::fromHex("0100010100"));
    const QByteArray expected = DATSMsg::withCRC(QByteArray::fromHex("07470005") + QByteArray::fromHex("0100010100"));
    QVERIFY(a.waitFrames(1));
    QVERIFY(b.waitFrames(1));
    QCOMPARE(a.frames, QList<QByteArray>{expected});
    QCOMPARE(b.frames, QList<QByteArray>{expected});
    QVERIFY(CRC16::checkCRC16(expected));
    sim.releaseHeld();
    QVERIFY(a.waitFrames(2));
    QCOMPARE(modes(a), QList<int>{2});
}

// Requests in one write: which are answered, in what order, and what the station counted.
void tst_simfailures::lostRequests_data()
{
    QTest::addColumn<Misbehaviour>("how");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("dropped");

    using F = StationSim::Failure;
    Misbehaviour m;
    QTest::newRow("sound: repeats answered") << m << QList<int>{1, 1, 2, 1}
                                             << QStringList{"mode 1", "mode 1", "mode 2", "mode 1"} << 0;
    m = {};
    m.dropNth = 2;
    QTest::newRow("second lost") << m << QList<int>{1, 2, 3, 4} << QStringList{"mode 1", "mode 3", "mode 4"} << 1;
    m = {};
    m.dropEvery = 2;
    QTest::newRow("every second lost") << m << QList<int>{1, 2, 3, 4, 5} << QStringList{"mode 1", "mode 3", "mode 5"}
                                       << 2;
    m = {};
    m.dropNth = 1;
    m.dropEvery = 3;
    QTest::newRow("first and every third lost") << m << QList<int>{1, 2, 3, 4, 5, 1}
                                                << QStringList{"mode 2", "mode 4", "mode 5"} << 3;
    m = {};
    m.dropNth = 3;
    m.dropEvery = 3;
    QTest::newRow("lost twice over, counted once") << m << QList<int>{1, 2, 3, 4}
                                                   << QStringList{"mode 1", "mode 2", "mode 4"} << 1;
    m = {};
    m.dropNth = 2;
    QTest::newRow("a refused login is not counted") << m << QList<int>{1, -2, 3, 4}
                                                    << QStringList{"mode 1", "exception 6", "mode 4"} << 1;
    m = {};
    m.dropNth = 1;
    m.failure = F::Exception;
    m.failureValue = 4;
    m.failureCount = 1;
    QTest::newRow("a lost request does not use up the failure") << m << QList<int>{1, 2, 3}
                                                                << QStringList{"exception 4", "mode 3"} << 1;
    m = {};
    m.busyMs = 60000;
    QTest::newRow("busy") << m << QList<int>{1, 2, 3} << QStringList{} << 3;
    m = {};
    m.ignoreRepeats = true;
    QTest::newRow("repeats ignored") << m << QList<int>{1, 1, 1, 2, 1, 1} << QStringList{"mode 1", "mode 2", "mode 1"}
                                     << 3;
    m = {};
    m.failure = F::BadCrcJoined;
    QTest::newRow("bad CRC joined") << m << QList<int>{1, 2}
                                    << QStringList{"spoiled", "mode 1", "spoiled", "mode 2"} << 0;
    m.failureCount = 1;
    QTest::newRow("bad CRC joined, the first answer only") << m << QList<int>{1, 2}
                                                           << QStringList{"spoiled", "mode 1", "mode 2"} << 0;
    m.dropNth = 1;
    QTest::newRow("bad CRC joined after a lost request") << m << QList<int>{1, 2, 3}
                                                         << QStringList{"spoiled", "mode 2", "mode 3"} << 1;
}

void tst_simfailures::lostRequests()
{
    QFETCH(Misbehaviour, how);
    QFETCH(QList<int>, requests);
    QFETCH(QStringList, frames);
    QFETCH(int, dropped);
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    how.applyTo(sim);

    client.sendAll(requestsFor(requests));
    // The station answers a request as it cuts it: once all are in, every answer is queued.
    QTRY_COMPARE_WITH_TIMEOUT(sim.received().size(), requests.size(), 10000);
    QCOMPARE(sim.droppedCount(), dropped);
    QCOMPARE(sim.answeredCount(), frames.size() - frames.count(QStringLiteral("spoiled")));
    QVERIFY(client.waitFrames(frames.size()));
    QCOMPARE(labels(client), frames);
}

// A busy station loses what comes meanwhile and answers as soon as the time is over.
void tst_simfailures::busyEnds()
{
    constexpr int BusyMs = 500;
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    sim.busyFor(BusyMs);
    QElapsedTimer since;        // started after the busy time: when it shows BusyMs, that is over
    since.start();

    client.send(modeRequest(1));
    QTRY_COMPARE_WITH_TIMEOUT(sim.droppedCount(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() > BusyMs, 10000);
    client.send(modeRequest(2));
    QVERIFY(client.waitFrames(1));
    QCOMPARE(labels(client), QStringList{"mode 2"});
    QCOMPARE(sim.droppedCount(), 1);
    QCOMPARE(sim.answeredCount(), 1);
}

// A repeat is one on the same connection: the same request on another one is answered.
void tst_simfailures::repeatsPerConnection()
{
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setIgnoreRepeats(true);
    rawclient::RawClient a;
    rawclient::RawClient b;
    QVERIFY(a.connectTo(sim));
    QVERIFY(b.connectTo(sim));

    a.send(modeRequest(1));
    QVERIFY(a.waitFrames(1));
    b.send(modeRequest(1));
    QVERIFY(b.waitFrames(1));
    a.sendAll({modeRequest(1), modeRequest(2)});
    QVERIFY(a.waitFrames(2));
    QCOMPARE(labels(a), (QStringList{"mode 1", "mode 2"}));
    QCOMPARE(labels(b), QStringList{"mode 1"});
    QCOMPARE(sim.droppedCount(), 1);
}

// Requests in one write to a station that takes answerMs on each: every answer comes no sooner
// than the work queued ahead of it allows. A request after the backlog is worked on from its
// arrival.
void tst_simfailures::answerTime_data()
{
    QTest::addColumn<Misbehaviour>("how");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QList<int>>("earliest");      // each frame's, in answer times after the send

    constexpr int AnswerMs = 200;
    Misbehaviour m;
    m.answerTime = AnswerMs;
    QTest::newRow("backlog") << m << QList<int>{1, 2, 3} << QStringList{"mode 1", "mode 2", "mode 3"}
                             << QList<int>{1, 2, 3};
    m.ignoreRepeats = true;
    QTest::newRow("a repeat ignored while the first is worked on")
        << m << QList<int>{1, 1, 2} << QStringList{"mode 1", "mode 2"} << QList<int>{1, 2};
    m.ignoreRepeats = false;
    m.dropNth = 2;
    QTest::newRow("a lost request in the backlog") << m << QList<int>{1, 2, 3} << QStringList{"mode 1", "mode 3"}
                                                   << QList<int>{1, 2};
    m.dropNth = 0;
    m.failure = StationSim::Failure::Delay;
    m.failureValue = AnswerMs;
    QTest::newRow("late on top of the work") << m << QList<int>{1, 2} << QStringList{"mode 1", "mode 2"}
                                             << QList<int>{2, 3};
    m.failure = StationSim::Failure::Exception;
    m.failureValue = 4;
    QTest::newRow("an exception takes time too") << m << QList<int>{1, 2} << QStringList{"exception 4", "exception 4"}
                                                 << QList<int>{1, 2};
}

void tst_simfailures::answerTime()
{
    QFETCH(Misbehaviour, how);
    QFETCH(QList<int>, requests);
    QFETCH(QStringList, frames);
    QFETCH(QList<int>, earliest);
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    how.applyTo(sim);

    client.sendAll(requestsFor(requests));
    QVERIFY(client.waitFrames(frames.size()));
    QCOMPARE(labels(client), frames);
    for (int i = 0; i < frames.size(); ++i)
        QVERIFY2(client.arrivedAt.at(i) - client.sentAt >= earliest.at(i) * how.answerTime,
                 qPrintable(QStringLiteral("frame %1 after %2 ms").arg(i).arg(client.arrivedAt.at(i) - client.sentAt)));

    sim.setFailure(StationSim::Failure::None);
    client.send(modeRequest(5));
    QVERIFY(client.waitFrames(frames.size() + 1));
    QCOMPARE(labels(client).constLast(), QStringLiteral("mode 5"));
    QVERIFY(client.arrivedAt.constLast() - client.sentAt >= how.answerTime);
}

// A code's own answer time holds its answers only, changes while the station runs, and the
// common time set afterwards replaces it.
void tst_simfailures::answerTimePerCode()
{
    constexpr int ModeMs = 300;
    constexpr int NeverMs = 60000;     // far past waitFrames' patience
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));

    sim.setAnswerTime(ModeMs, 0x48);
    client.send(modeRequest(1));
    QVERIFY(client.waitFrames(1));
    QVERIFY(client.arrivedAt.at(0) - client.sentAt >= ModeMs);

    sim.setAnswerTime(2 * ModeMs, 0x48);
    sim.setAnswerTime(NeverMs, 0x47);
    client.send(modeRequest(2));
    QVERIFY(client.waitFrames(2));
    QVERIFY(client.arrivedAt.at(1) - client.sentAt >= 2 * ModeMs);

    sim.setAnswerTime(0);
    client.send(statusRequest());
    QVERIFY(client.waitFrames(3));
    QCOMPARE(DATSMsg::functionCode(client.frames.at(2)), quint8(0x47));
    QCOMPARE(labels(client).mid(0, 2), (QStringList{"mode 1", "mode 2"}));
}

// The spoiled copy and the answer come in one write: the first read holds both.
void tst_simfailures::badCrcJoinedInOneWrite()
{
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setFailure(StationSim::Failure::BadCrcJoined);
    QTcpSocket socket;
    QSignalSpy up(&socket, &QTcpSocket::connected);
    socket.connectToHost(sim.host(), sim.port());
    QVERIFY(up.wait(3000));

    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    socket.write(DATSMsg::withCRC(modeRequest(2)));
    socket.flush();
    QVERIFY(ready.wait(5000));
    const QByteArray bytes = socket.readAll();
    const QByteArray good = DATSMsg::withCRC(QByteArray::fromHex("0148000102"));
    QCOMPARE(bytes.size(), 2 * good.size());
    QCOMPARE(bytes.mid(good.size()), good);
    const QByteArray spoiled = bytes.left(good.size());
    QCOMPARE(spoiled.left(good.size() - 2), good.left(good.size() - 2));
    QVERIFY(!CRC16::checkCRC16(spoiled));
    QCOMPARE(sim.answeredCount(), 1);
}

// An answer repeated on the station's own goes out of turn: the answers behind it do not wait
// for the copy, which comes after them.
void tst_simfailures::answerRepeatedOutOfTurn()
{
    constexpr int RepeatMs = 200;
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    sim.repeatNextAnswer(0x48, RepeatMs);
    client.sendAll({modeRequest(1), modeRequest(2), statusRequest()});
    QVERIFY(client.waitFrames(4));
    QCOMPARE(labels(client).mid(0, 2), (QStringList{"mode 1", "mode 2"}));
    QCOMPARE(DATSMsg::functionCode(client.frames.at(2)), quint8(0x47));
    QCOMPARE(labels(client).at(3), QString("mode 1"));
    QVERIFY(client.arrivedAt.at(3) - client.sentAt >= RepeatMs);
    QCOMPARE(sim.answeredCount(), 3);
}

// The answer goes out, and the connection closes right behind it: a request after it is not
// answered.
void tst_simfailures::closedRightBehindAnswer()
{
    StationSim sim;
    QVERIFY(sim.listen());
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    sim.closeAfterNextAnswer(0x48);
    QSignalSpy down(&client.socket, &QTcpSocket::disconnected);
    client.sendAll({statusRequest(), modeRequest(1), modeRequest(2)});
    QVERIFY(down.wait(5000));
    QCOMPARE(DATSMsg::functionCode(client.frames.value(0)), quint8(0x47));
    QCOMPARE(modes(client), QList<int>{1});
}

// A busy station's requests in one write, and with reopen the connection closed behind them and
// requests on a new one: each answer comes no sooner than the work queued ahead of it allows,
// and answers of a closed connection reach no other.
void tst_simfailures::busyOneAtATime_data()
{
    QTest::addColumn<QString>("rule");              // a --fail-code rule, if any
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<QList<int>>("afterReopen");
    QTest::addColumn<QStringList>("frames");        // on the connection open at the end
    QTest::addColumn<QList<int>>("earliest");       // each frame's, in work times after the first send

    QTest::newRow("two together: one after the other")
        << QString() << QList<int>{1, 2} << false << QList<int>{} << QStringList{"mode 1", "mode 2"}
        << QList<int>{1, 2};
    QTest::newRow("reopened: behind the closed connection's work")
        << QString() << QList<int>{1, 2} << true << QList<int>{3} << QStringList{"mode 3"} << QList<int>{3};
    QTest::newRow("a refusal when its work ends")
        << "0x48:2:exception:4" << QList<int>{1, 2, 3} << false << QList<int>{}
        << QStringList{"mode 1", "exception 4", "mode 3"} << QList<int>{1, 2, 3};
}

void tst_simfailures::busyOneAtATime()
{
    QFETCH(QString, rule);
    QFETCH(QList<int>, requests);
    QFETCH(bool, reopen);
    QFETCH(QList<int>, afterReopen);
    QFETCH(QStringList, frames);
    QFETCH(QList<int>, earliest);
    constexpr int WorkMs = 300;
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setFailure(StationSim::Failure::Busy, WorkMs);
    if (!rule.isEmpty())
        QVERIFY(sim.failOnRequest(rule));
    rawclient::RawClient first;
    rawclient::RawClient second;
    QVERIFY(first.connectTo(sim));

    QElapsedTimer since;        // started before the first send: its times are never short
    since.start();
    first.sendAll(requestsFor(requests));
    rawclient::RawClient *open = &first;
    if (reopen) {
        QTRY_COMPARE_WITH_TIMEOUT(sim.received().size(), requests.size(), 10000);
        first.socket.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 0, 10000);
        QVERIFY(second.connectTo(sim));
        second.sendAll(requestsFor(afterReopen));
        open = &second;
    }
    const qint64 sentSince = since.elapsed();
    QVERIFY(open->waitFrames(frames.size()));
    QTRY_COMPARE_WITH_TIMEOUT(sim.workQueued(), 0, 10000);
    QCOMPARE(labels(*open), frames);
    for (int i = 0; i < frames.size(); ++i) {
        const qint64 at = open->arrivedAt.at(i) - open->sentAt + sentSince;
        QVERIFY2(at >= earliest.at(i) * WorkMs, qPrintable(QStringLiteral("frame %1 after %2 ms").arg(i).arg(at)));
    }
    // Every request took effect, in the order received.
    QCOMPARE(int(sim.ordinary.workMode), (reopen ? afterReopen : requests).constLast());
}

// A configuration write received before the connection closed is applied when its work ends,
// behind the request before it.
void tst_simfailures::busyWriteAppliedAfterClose()
{
    constexpr int WorkMs = 300;
    StationSim sim;
    QVERIFY(sim.listen());
    sim.fillDemo();
    sim.setFailure(StationSim::Failure::Busy, WorkMs);
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    const auto controlTime = [&sim] {
        for (const SimConfigParam &p : qAsConst(sim.ordinary.config))
            if (p.component == QLatin1String("SipServer") && p.name == QLatin1String("controlTime"))
                return p.value;
        return QByteArray();
    };
    QCOMPARE(controlTime(), QByteArray("3600"));

    QElapsedTimer since;
    since.start();
    client.sendAll({modeRequest(1), encoders::setParam(1, digest(), QStringLiteral("SipServer"),
                                                       QStringLiteral("controlTime"), "1800", 1)});
    QTRY_COMPARE_WITH_TIMEOUT(sim.receivedWithCode(0x41).size(), 1, 10000);
    client.socket.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(controlTime(), QByteArray("1800"), 10000);
    QVERIFY2(since.elapsed() >= 2 * WorkMs, qPrintable(QStringLiteral("applied after %1 ms").arg(since.elapsed())));
    QCOMPARE(int(sim.ordinary.workMode), 1);
    QCOMPARE(sim.workQueued(), 0);
}

// What a configuration read or WAN statistics answer holds, by the first thing in it: the first
// parameter's name, or the first record's remote station; "-" when it holds none.
QString firstOfAnswer(const QByteArray &frame)
{
    const QByteArray payload = frame.mid(DATSMsg::HeaderSize, frame.size() - DATSMsg::HeaderSize - 2);
    if (DATSMsg::functionCode(frame) == 0x4B) {
        if (payload.size() < 6)
            return QStringLiteral("-");
        return QString::number(quint8(payload.at(4)) * 256 + quint8(payload.at(5)));
    }
    // Status, first sign, two zeros, last sign, component count; a component's name, its
    // parameter count in two bytes, then its first parameter's name.
    if (payload.size() < 7 || payload.at(5) == 0)
        return QStringLiteral("-");
    const int name = 6 + 1 + quint8(payload.at(6)) + 2;
    if (name >= payload.size())
        return QStringLiteral("?");
    return QString::fromLatin1(payload.mid(name + 1, quint8(payload.at(name))));
}

void tst_simfailures::copiesAnsweredAsAsked_data()
{
    QTest::addColumn<bool>("wan");              // else a configuration read
    QTest::addColumn<bool>("servesNextPart");
    QTest::addColumn<QStringList>("answers");   // to the first request, the next, its copy, the next, its copy
    QTest::newRow("configuration block") << false << false << QStringList{"p0", "p2", "p2", "p4", "p4"};
    QTest::newRow("configuration, next block served") << false << true << QStringList{"p0", "p2", "p4", "-", "-"};
    QTest::newRow("WAN part") << true << false << QStringList{"201", "202", "202", "203", "203"};
    QTest::newRow("WAN, next part served") << true << true << QStringList{"201", "202", "203", "-", "-"};
}

// A request sent again (its answer was slow to come) is the same request: its copy gets the same
// block or part, as a station that reads the request's sequence byte or part counter gives it. A
// faulty station serves the next one to each.
void tst_simfailures::copiesAnsweredAsAsked()
{
    QFETCH(bool, wan);
    QFETCH(bool, servesNextPart);
    QFETCH(QStringList, answers);
    StationSim sim;
    QVERIFY(sim.listen());
    sim.ordinary.configBlockSize = 2;
    for (int i = 0; i < 6; ++i)
        sim.ordinary.config << SimConfigParam{"ATC", QStringLiteral("p%1").arg(i), QByteArray::number(i)};
    sim.ordinary.wanRecordsPerAnswer = 1;
    for (int remote : {201, 202, 203}) {
        QByteArray record(42, '\0');
        record[0] = char(remote >> 8);
        record[1] = char(remote);
        sim.ordinary.wanRecords << record;
    }
    sim.ordinary.servesNextPart = servesNextPart;
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));

    const QList<QByteArray> requests =
        wan ? QList<QByteArray>{encoders::statisticSSPD(1, digest(), 0), encoders::statisticSSPD(1, digest(), 1),
                                encoders::statisticSSPD(1, digest(), 1), encoders::statisticSSPD(1, digest(), 2),
                                encoders::statisticSSPD(1, digest(), 2)}
            : QList<QByteArray>{encoders::readAllConfig(1, digest()), encoders::readConfigNext(1, digest(), 1, 0, 0),
                                encoders::readConfigNext(1, digest(), 1, 0, 0),
                                encoders::readConfigNext(1, digest(), 2, 0, 0),
                                encoders::readConfigNext(1, digest(), 2, 0, 0)};
    client.sendAll(requests);
    QVERIFY(client.waitFrames(requests.size()));
    QStringList got;
    for (const QByteArray &frame : client.frames)
        got << firstOfAnswer(frame);
    QCOMPARE(got, answers);
}

QTEST_GUILESS_MAIN(tst_simfailures)
#include "tst_simfailures.moc"
