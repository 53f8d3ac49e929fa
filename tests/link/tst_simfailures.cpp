// The simulator's failures per function code: the nth request of a code fails with an
// exception, goes unanswered, closes the connection, is answered twice or has its answer held;
// the requests around it and other codes are answered. The delivery modes (late, split, doubled,
// held) keep a connection's answers in the order of its requests, and a frame nobody asked for
// can be sent.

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

// Writes one request and returns the answer frame, or an empty array after a silence.
QByteArray ask(QTcpSocket &socket, const QByteArray &request, int waitMs = 400)
{
    socket.write(DATSMsg::withCRC(request));
    socket.flush();
    // The simulator runs in this thread: wait with the event loop running.
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs) {
        QSignalSpy more(&socket, &QTcpSocket::readyRead);
        if (socket.bytesAvailable() == 0)
            more.wait(50);
        answer += socket.readAll();
        const int size = DATSMsg::expectedFrameLength(answer);
        if (size > 0 && answer.size() >= size)
            return answer.left(size);
    }
    return answer;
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
        seen << outcome(ask(socket, encoders::changeWorkMode(1, digest(), 3)));
        // Status requests in between are not counted and always answered.
        QCOMPARE(outcome(ask(socket, encoders::readStatus(1, digest(), 0, false, false))), QString("answer"));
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

QTEST_GUILESS_MAIN(tst_simfailures)
#include "tst_simfailures.moc"
