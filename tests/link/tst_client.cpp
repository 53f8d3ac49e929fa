// The TCP transport: framing of the received stream, CRC check, sender identifier, traces
// with the digest masked, and the link events, against the simulator on loopback.

#include <QTcpServer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/client.h"
#include "frame/crc16.h"
#include "link/encoders.h"
#include "sim_fixture.h"
#include "station-sim/sim_status.h"

using namespace simfixture;

namespace {

// Filters the traces gathered by captureDebugTraces to those that begin with the given tag, in the
// order they were logged; the tests count and search these, so a tag must match the start of the
// trace exactly.
QStringList tracesStartingWith(const QString &tag)
{
    QStringList out;
    for (const QString &t : traces())
        if (t.startsWith(tag))
            out << t;
    return out;
}

} // namespace

// Each case builds its own simulator and Client, so no connection carries over between cases; only
// the captured traces are shared, and init clears them.
class tst_client : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void maskedHex_data();
    void maskedHex();
    void portNumber_data();
    void portNumber();

    void receivedFrames_data();
    void receivedFrames();
    void senderIdentCarriesTheAnswersStationByte();
    void bigFramesAreTracedByTheirHead();
    void writeTraceMasksTheDigest();

    void refusedConnection();
    void closedByStation_data();
    void closedByStation();
    void closingWhileConnecting();
    void reopenGivesUpOnAPlaceThatDropsAttempts();

private:
    bool open(Client &client, StationSim &sim);
    bool listenAndOpen(Client &client, StationSim &sim);
};

void tst_client::initTestCase()
{
    // Routes debug output into traces(), so cases can check what Client logs for reads, writes and
    // CRC errors.
    qInstallMessageHandler(captureDebugTraces);
}

void tst_client::init()
{
    // Cleared before each case, so the trace counts below cover only the current case.
    traces().clear();
}

void tst_client::cleanupTestCase()
{
    // Puts back the default handler, so later output is printed again.
    qInstallMessageHandler(nullptr);
}

bool tst_client::open(Client &client, StationSim &sim)
{
    QSignalSpy up(&client, &Client::connectSignal);
    // The fourth argument comes back as the third argument of every newDataInBufTCP (checked in
    // receivedFrames).
    client.openConnection(sim.host(), QString::number(sim.port()), sim.atcIdent(), 104);
    // Returns false if connectSignal has not come within 5 s, so a case fails at its QVERIFY
    // instead of hanging.
    return up.wait(5000);
}

bool tst_client::listenAndOpen(Client &client, StationSim &sim)
{
    // The simulator must be listening before the client connects; if listen fails, no connection
    // is tried.
    return sim.listen() && open(client, sim);
}

void tst_client::maskedHex_data()
{
    QTest::addColumn<QByteArray>("frame");
    const QByteArray d = adminDigest();
    const QDateTime t(QDate(2026, 12, 9), QTime(10, 0));
    QTest::newRow("0x41") << encoders::setParam(1, d, "RTP", "PORT", "5060", 0);
    QTest::newRow("0x42") << encoders::setParamFast(1, d, 1, 0, QByteArray::fromHex("0102030405"));
    QTest::newRow("0x44 first") << encoders::readAllConfig(1, d);
    QTest::newRow("0x44 next") << encoders::readConfigNext(1, d, 3, 2, 1);
    QTest::newRow("0x46 first") << encoders::readLog(1, d, "LogTech", QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 6);
    QTest::newRow("0x46 part") << encoders::readLogPart(1, d, 2, "LogTech", 0xFF);
    QTest::newRow("0x46 closing") << encoders::readLogNext(1, d, "LogTech", 3, 0xFF);
    QTest::newRow("0x47") << encoders::readStatus(1, d, 0, true, false);
    QTest::newRow("0x48") << encoders::changeWorkMode(1, d, 3);
    QTest::newRow("0x49") << encoders::setDateTime(1, d, t);
    QTest::newRow("0x4B") << encoders::statisticSSPD(1, d, 0);
    QTest::newRow("0x54") << encoders::registrAbonents(1, d, 5, QByteArray(7, char(0xFF)));
    QTest::newRow("0x56") << encoders::deleteLog(1, d, "LogTech", QDate(2026, 12, 9));
    QTest::newRow("0x58") << encoders::serviceInfo(1, d, QByteArray(40, 'z'), 1, 0, 1, 2);
    QTest::newRow("0x59") << encoders::rebootDATS(1, d);
}

// The digest of every request is found where that request carries it, and only it is masked.
void tst_client::maskedHex()
{
    QFETCH(QByteArray, frame);
    const QByteArray d = adminDigest();
    const int at = frame.indexOf(d);
    // The digest sits after a length byte, past at least the first five bytes of the frame; a
    // digest at the very start would not pass.
    QVERIFY(at > 4);
    // The byte before the digest holds its length, which is how the request carries it.
    QCOMPARE(int(quint8(frame.at(at - 1))), d.size());
    QString expected = QString::fromLatin1(frame.toHex());
    // Each byte is two hex digits, so a digest at byte 6 that is 16 bytes long would turn hex
    // characters 12 to 43 into '*'.
    expected.replace(2 * at, 2 * d.size(), QString(2 * d.size(), QLatin1Char('*')));

    QCOMPARE(Client::maskedHex(frame), expected);
    const QByteArray withCrc = frame + CRC16::getCRC16(frame);
    // A CRC appended after the frame stays readable in the hex; only the digest is hidden.
    QCOMPARE(Client::maskedHex(withCrc), expected + QString::fromLatin1(CRC16::getCRC16(frame).toHex()));
}

void tst_client::portNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("plain") << "5000" << 5000;
    // 70000 is more than 16 bits can hold: 70000 - 65536 = 4464.
    QTest::newRow("truncated to 16 bits") << "70000" << 4464;
    // Text that is not entirely a number gives port 0.
    QTest::newRow("not a number") << "50x" << 0;
}

void tst_client::portNumber()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(int(Client::portNumber(text)), port);
}

void tst_client::receivedFrames_data()
{
    QTest::addColumn<StationSim::Failure>("failure");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("crcErrors");
    QTest::newRow("one frame") << StationSim::Failure::None << 1 << 0;
    QTest::newRow("split over three writes") << StationSim::Failure::Split << 1 << 0;
    QTest::newRow("two frames in one write") << StationSim::Failure::Joined << 2 << 0;
    QTest::newRow("bad CRC") << StationSim::Failure::BadCrc << 0 << 1;
    QTest::newRow("delayed") << StationSim::Failure::Delay << 1 << 0;
}

void tst_client::receivedFrames()
{
    QFETCH(StationSim::Failure, failure);
    QFETCH(int, frames);
    QFETCH(int, crcErrors);
    ProgramFolder folder;
    StationSim sim;
    // The second argument is 3 with Split and 50 with Delay, and 0 for the others.
    sim.setFailure(failure, failure == StationSim::Failure::Split ? 3 : failure == StationSim::Failure::Delay ? 50 : 0);
    Client client;
    QVERIFY(listenAndOpen(client, sim));
    QSignalSpy got(&client, &Client::newDataInBufTCP);

    const QByteArray request = encoders::changeWorkMode(1, adminDigest(), 3);
    QVERIFY(client.writeMsg(request));
    QTRY_COMPARE(sim.received().size(), 1);
    // The client appends the CRC to what it is given, and the simulator receives exactly that.
    QCOMPARE(sim.received().at(0), request + CRC16::getCRC16(request));

    // A default answer follows the frame, so that a lost or late piece would show.
    QTRY_COMPARE(got.size() + tracesStartingWith("READ CRC ERROR").size(), frames + crcErrors);
    // The second request gets a plain answer, which comes after any piece of the first answer that
    // arrived late or was lost.
    sim.setFailure(StationSim::Failure::None);
    QVERIFY(client.writeMsg(request));
    // For "bad CRC" frames is 0, so only the second answer is counted; for "two frames in one
    // write" there are three.
    QTRY_COMPARE(got.size(), frames + 1);
    for (const QList<QVariant> &args : got) {
        QVERIFY(CRC16::checkCRC16(args.at(0).toByteArray()));
        // The second byte of each answer is 0x48, the code of the changeWorkMode request it
        // answers.
        QCOMPARE(args.at(0).toByteArray().mid(1, 1), QByteArray(1, 0x48));
        QCOMPARE(args.at(1).toByteArray(), sim.atcIdent());
        QCOMPARE(args.at(2).toInt(), 104);
    }
    QCOMPARE(tracesStartingWith("READ CRC ERROR").size(), crcErrors);
    // A frame rejected for its CRC is never traced as a READ, so the two counts stay separate.
    QCOMPARE(tracesStartingWith("READ |").size(), frames + 1);
}

void tst_client::senderIdentCarriesTheAnswersStationByte()
{
    ProgramFolder folder;
    StationSim sim;
    sim.setFailure(StationSim::Failure::WrongStation);
    Client client;
    QVERIFY(listenAndOpen(client, sim));
    QSignalSpy got(&client, &Client::newDataInBufTCP);
    QVERIFY(client.writeMsg(encoders::changeWorkMode(1, adminDigest(), 3)));
    QVERIFY(got.wait(5000));
    const QByteArray ident = got.at(0).at(1).toByteArray();
    // The identifier is built from the answer itself: its first six bytes come from the station's
    // identifier and its seventh is the station byte of the answer, which WrongStation sets one
    // above the simulator's own.
    QCOMPARE(ident.left(6), sim.atcIdent().left(6));
    QCOMPARE(int(quint8(ident.at(6))), sim.stationByte() + 1);
}

void tst_client::bigFramesAreTracedByTheirHead()
{
    ProgramFolder folder;
    StationSim sim;
    Client client;
    QVERIFY(listenAndOpen(client, sim));
    QSignalSpy got(&client, &Client::newDataInBufTCP);

    // 244 bytes of payload make a frame big enough to be traced only by its head when it fails the
    // CRC.
    const QByteArray good = StationSim::withCrc(simAnswerFrame(1, 0x4B, QByteArray(244, 'g')));   // 250 bytes
    QByteArray bad = good;
    // Byte 10 lies inside the payload, so only the CRC check can catch it.
    bad[10] = 'x';
    sim.sendRaw(good);
    QVERIFY(got.wait(5000));
    sim.sendRaw(bad);
    QTRY_COMPARE(tracesStartingWith("READ CRC ERROR").size(), 1);
    QCOMPARE(got.size(), 1);

    const QString read = tracesStartingWith("READ |").value(0);
    // A good frame is traced in full, big or not.
    QVERIFY2(read.contains(QString::fromLatin1(good.toHex())), qPrintable(read));
    const QString crcError = tracesStartingWith("READ CRC ERROR").value(0);
    QVERIFY(crcError.contains(":VERY BIG:"));
    // Only the first 100 hex characters of the bad frame (50 bytes) are quoted, and no more.
    QVERIFY(crcError.contains('"' + QString::fromLatin1(bad.toHex().left(100)) + '"'));
    QVERIFY(!crcError.contains(QString::fromLatin1(bad.toHex().left(101))));

    // After a spoiled frame the stream starts afresh: the next good frame comes through.
    sim.sendRaw(good);
    // got goes from 1 to 2 only if the corrupted frame left nothing behind to spoil how the next
    // one is read.
    QTRY_COMPARE(got.size(), 2);
}

void tst_client::writeTraceMasksTheDigest()
{
    ProgramFolder folder;
    StationSim sim;
    Client client;
    QVERIFY(listenAndOpen(client, sim));
    const QByteArray small = encoders::changeWorkMode(1, adminDigest(), 2);
    const QByteArray big = encoders::serviceInfo(1, adminDigest(), QByteArray(300, 'z'), 1, 0, 1, 2);
    QVERIFY(client.writeMsg(small));
    QVERIFY(client.writeMsg(big));
    const QStringList writes = tracesStartingWith("WRITE |");
    QCOMPARE(writes.size(), 2);
    QVERIFY(writes.at(0).contains(QString(2 * adminDigest().size(), QLatin1Char('*'))));
    // The big request is traced only by its head, yet it must still not show any part of the
    // digest.
    QVERIFY(writes.at(1).contains(":VERY BIG:"));
    // Eight hex characters taken from inside the digest; finding them in any trace would mean the
    // mask missed it.
    const QString secret = QString::fromLatin1(adminDigest().mid(5).toHex().left(8));
    for (const QString &w : writes)
        QVERIFY2(!w.contains(secret), qPrintable(w));
    QTRY_COMPARE(sim.received().size(), 2);
    // The mask applies only to the trace: the bytes sent keep the real digest, and the simulator
    // accepts both.
    QCOMPARE(sim.badDigestCount(), 0);
}

void tst_client::refusedConnection()
{
    // Listening on port 0 and then closing leaves a port that nothing listens on, so connecting to
    // it is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 freePort = probe.serverPort();
    probe.close();

    Client client;
    QSignalSpy failed(&client, &Client::errorNotOpen);
    QSignalSpy up(&client, &Client::connectSignal);
    client.openConnection("127.0.0.1", QString::number(freePort), QByteArray(7, '\1'), 102);
    QVERIFY(failed.wait(5000));
    // The fourth argument of errorNotOpen is the socket error code and the second is the port as
    // it was given.
    QCOMPARE(failed.at(0).at(3).toInt(), int(QAbstractSocket::ConnectionRefusedError));
    QCOMPARE(failed.at(0).at(1).toString(), QString::number(freePort));
    QCOMPARE(up.count(), 0);
    // Once the connection has failed, nothing can be written.
    QVERIFY(!client.writeMsg("x"));
    client.closeConnection();   // already released: nothing happens
}

void tst_client::closedByStation_data()
{
    QTest::addColumn<bool>("onRequest");
    QTest::newRow("station closes") << false;
    QTest::newRow("station closes instead of answering") << true;
}

void tst_client::closedByStation()
{
    QFETCH(bool, onRequest);
    ProgramFolder folder;
    StationSim sim;
    Client client;
    QVERIFY(listenAndOpen(client, sim));
    QStringList events;
    connect(&client, &Client::errorNotOpen, this,
            [&events](QString, QString, QByteArray, int code) { events << QStringLiteral("error %1").arg(code); });
    connect(&client, &Client::disconnectSignal, this, [&events] { events << QStringLiteral("down"); });
    if (onRequest) {
        sim.setFailure(StationSim::Failure::Close);
        QVERIFY(client.writeMsg(encoders::changeWorkMode(1, adminDigest(), 3)));
    } else {
        sim.closeConnections();
    }
    // The error must come before disconnectSignal, whether the station closes while idle or closes
    // instead of answering.
    QTRY_COMPARE(events, (QStringList{"error 1", "down"}));
    QVERIFY(!client.isConnected());
    QVERIFY(!client.writeMsg("x"));
}

void tst_client::closingWhileConnecting()
{
    ProgramFolder folder;
    StationSim sim;
    QVERIFY(sim.listen());
    Client client;
    QSignalSpy up(&client, &Client::connectSignal);
    QSignalSpy down(&client, &Client::disconnectSignal);
    client.openConnection(sim.host(), QString::number(sim.port()), sim.atcIdent(), 102);
    // Closed before the connection finishes; calling it twice must be harmless.
    client.closeConnection();
    client.closeConnection();
    // A second connection made afterwards comes up; by then the first would have reported.
    Client other;
    // Gives the event loop time for the first client to report; it must report neither up nor
    // down.
    QVERIFY(open(other, sim));
    QCOMPARE(up.count(), 0);
    QCOMPARE(down.count(), 0);
}

namespace {

// A listening socket on loopback whose queue of connections not yet taken is full: the system
// drops every further attempt unanswered and would go on trying for minutes. Backlog 0 holds one.
class FullListener
{
public:
    FullListener()
    {
        // If any of these calls fails, full stays false and the case fails at QVERIFY(place.full).
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(fd, 0) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        // This connection is never accepted, so it takes the only place in the queue.
        filler.connectToHost(QHostAddress::LocalHost, port);
        full = filler.waitForConnected(5000);
    }
    ~FullListener()
    {
        // Aborts the filler before the listening socket is closed.
        filler.abort();
        if (fd >= 0)
            ::close(fd);
    }
    bool full = false;
    quint16 port = 0;

private:
    int fd = -1;
    QTcpSocket filler;
};

} // namespace

// A reopened connection that is not up within its time is reported broken then, not when the
// system gives up on the attempt.
void tst_client::reopenGivesUpOnAPlaceThatDropsAttempts()
{
    FullListener place;
    QVERIFY(place.full);
    Client client;
    QSignalSpy failed(&client, &Client::errorNotOpen);
    QSignalSpy up(&client, &Client::connectSignal);
    client.openConnection("127.0.0.1", QString::number(place.port), QByteArray(7, '\1'), 102);
    // Asks for a reopen limited to 200, far below the 5 s the spy waits, so the report must come
    // from the client's own limit.
    client.reopen(200);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.size(), 1);
    // A timeout, not a refusal: the full queue never answers the attempt.
    QCOMPARE(failed.at(0).at(3).toInt(), int(QAbstractSocket::SocketTimeoutError));
    QCOMPARE(up.count(), 0);
    QVERIFY(!client.isConnected());
}

QTEST_GUILESS_MAIN(tst_client)
#include "tst_client.moc"
