// The link end to end: SERIALPORTS against simulated stations over loopback TCP, with a short
// send timer from the test's settings file.

#include <QTcpServer>
#include <QtTest>

#include "frame/crc16.h"
#include "ends_fixture.h"
#include "requests_fixture.h"
#include "sim_fixture.h"

using namespace simfixture;

class tst_link_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void requestAndAnswer();
    void longWaitFrame();
    void silentStationIsLost();
    void resendsComeAWaitApart();
    void answerDelivery_data();
    void answerDelivery();
    void refusedConnection();
    void closedConnection();
    void closedConnectionEndsOperations_data();
    void closedConnectionEndsOperations();
    void connectingTwiceReusesTheConnection();
    void operatorDisconnect();
    void exceptionAnswer_data();
    void exceptionAnswer();
    void digestNeverInClear();
    void largestRequestGoesOutWhole();
};

void tst_link_e2e::initTestCase()
{
    qInstallMessageHandler(captureAllMessages);
}

void tst_link_e2e::cleanupTestCase()
{
    qInstallMessageHandler(nullptr);
}

void tst_link_e2e::init()
{
    traces().clear();
}

void tst_link_e2e::requestAndAnswer()
{
    // One frame and its answer: the wait before a resend is a long interval, so that a loaded
    // machine's late answer is not resent.
    ProgramFolder folder(QStringLiteral("30000"));
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);

    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    link.writeByTimer();
    QVERIFY(stamp.wait(30000));
    QCOMPARE(stamp.at(0).at(1).toByteArray(), sim.atcIdent());
    QCOMPARE(sent.count(), 1);
    const QByteArray frame = sent.at(0).at(0).toByteArray();
    QCOMPARE(sim.received(), QList<QByteArray>{frame + CRC16::getCRC16(frame)});
    QCOMPARE(sim.badDigestCount(), 0);
    QVERIFY(link.queue().frames().isEmpty());
    const QStringList lines = consoleLines(console, 5);
    QVERIFY(lines.value(0).startsWith("<b> Отправлено сообщение: </b>0148"));
    QVERIFY(lines.value(1).startsWith("<b> Принято сообщение: </b> 0148"));
}

void tst_link_e2e::longWaitFrame()
{
    ProgramFolder folder;
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);

    link.sendReqSetParam(sim.stationByte(), sim.atcIdent(), "RTP", "PORT", "5060", 0);
    QVERIFY(sent.wait(5000));
    RequestQueue::Request flying;
    QVERIFY(link.queue().inFlightTo(sim.atcIdent(), &flying) || link.queue().frames().isEmpty());
    if (!link.queue().frames().isEmpty())
        QCOMPARE(flying.minWaitMs, 20000);
    const QStringList lines = consoleLines(console, 5);
    QVERIFY(lines.value(0).startsWith("<b>Таймер ожидания ответа увеличен. Отправлено сообщение: </b>0141"));
    QVERIFY(lines.value(1).startsWith("<b> Отправлено сообщение: </b>0141"));

    QTRY_VERIFY(link.queue().frames().isEmpty());
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    link.writeByTimer();
    QCOMPARE(sent.count(), 2);
    QCOMPARE(link.sendTimerInterval(), SendTimerMs);
}

void tst_link_e2e::silentStationIsLost()
{
    ProgramFolder folder;
    StationSim sim;
    sim.setFailure(StationSim::Failure::Silent);
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);

    link.sendReqReadStatus(sim.stationByte(), sim.atcIdent(), 0, false, false);
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 2);
    QVERIFY(lost.wait(10000));
    QCOMPARE(lost.at(0).at(0).toByteArray(), sim.atcIdent());
    QVERIFY(link.queue().frames().isEmpty());

    QCOMPARE(sent.count(), 4);
    QTRY_COMPARE(sim.received().size(), 4);
    const QList<QByteArray> got = sim.received();
    QVERIFY(got.count(got.at(0)) == 4);
    QCOMPARE(int(quint8(got.at(0).at(1))), 0x47);
}

void tst_link_e2e::resendsComeAWaitApart()
{
    // The link's clock is moved by hand, and the send interval (the wait of a station that has
    // never answered) is too long for any timer of the link to fire meanwhile.
    const int interval = 60000;
    ProgramFolder folder(QString::number(interval));
    StationSim sim;
    sim.setFailure(StationSim::Failure::Silent);
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);

    link.sendReqReadStatus(sim.stationByte(), sim.atcIdent(), 0, false, false);
    link.writeByTimer();
    QCOMPARE(sent.count(), 1);
    for (int copies = 1; copies <= 4; ++copies) {
        link.advanceClock(interval / 2);
        link.writeByTimer();
        QCOMPARE(sent.count(), copies);
        QCOMPARE(lost.count(), 0);
        link.advanceClock(interval / 2);
        link.writeByTimer();
        QCOMPARE(sent.count(), qMin(copies + 1, 4));
    }
    QCOMPARE(lost.count(), 1);
    QTRY_COMPARE(sim.received().size(), 4);
    QCOMPARE(sim.received().count(sim.received().at(0)), 4);
}

void tst_link_e2e::answerDelivery_data()
{
    QTest::addColumn<StationSim::Failure>("failure");
    QTest::addColumn<int>("answers");       // dispatched answers
    QTest::addColumn<bool>("resent");       // the request went out again, as its answer was spoilt
    QTest::newRow("split over three writes") << StationSim::Failure::Split << 1 << false;
    // The second copy answers nothing: it is dropped, not decoded.
    QTest::newRow("two frames in one write") << StationSim::Failure::Joined << 1 << false;
    QTest::newRow("bad CRC, then the resend's answer") << StationSim::Failure::BadCrc << 1 << true;
}

void tst_link_e2e::answerDelivery()
{
    QFETCH(StationSim::Failure, failure);
    QFETCH(int, answers);
    QFETCH(bool, resent);
    // Long enough that a split answer is complete well before a resend would be due.
    ProgramFolder folder(QStringLiteral("500"));
    StationSim sim;
    sim.setFailure(failure, failure == StationSim::Failure::Split ? 3 : 0, 1);
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);

    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    QTRY_COMPARE(stamp.count(), answers);
    QTRY_VERIFY(link.queue().frames().isEmpty());
    // Only the spoilt answer's request is sure to go out twice; any other copy is a slow machine's.
    QCOMPARE(requests::distinct(sim, 0x48).size(), 1);
    if (resent)
        QVERIFY(sim.received().size() >= 2);
    // A following request and its answer go through as usual.
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 2);
    QTRY_COMPARE(stamp.count(), answers + 1);
    QCOMPARE(requests::distinct(sim, 0x48).size(), 2);
}

void tst_link_e2e::refusedConnection()
{
    ProgramFolder folder;
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    SERIALPORTS link;
    QSignalSpy failed(&link, &SERIALPORTS::errTCPIP);
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    const QByteArray ident = QByteArray::fromHex("7f000001000001");
    link.connectToDATS("127.0.0.1", port, ident, 102);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(3).toInt(), 0);
    QCOMPARE(failed.at(0).at(2).toByteArray(), ident);
    QVERIFY(link.clients.isEmpty());
    QCOMPARE(up.count(), 0);
    // A new attempt makes a new connection.
    link.connectToDATS("127.0.0.1", port, ident, 102);
    QCOMPARE(link.clients.size(), 1);
    QVERIFY(failed.wait(5000));
}

void tst_link_e2e::closedConnection()
{
    ProgramFolder folder;
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QStringList events;
    connect(&link, &SERIALPORTS::errTCPIP, this,
            [&events](QString, QString, QByteArray, int code) { events << QStringLiteral("error %1").arg(code); });
    connect(&link, &SERIALPORTS::disconnectTCPIP, this, [&events] { events << QStringLiteral("down"); });
    sim.closeConnections();
    QTRY_COMPARE(events, (QStringList{"error 1", "down"}));
    QVERIFY(link.clients.isEmpty());
}

// The link itself ends what a closed connection still waited for, on the error path (a remote
// close) and on the disconnect notice alike, once; an idle station's close ends nothing.
void tst_link_e2e::closedConnectionEndsOperations_data()
{
    QTest::addColumn<bool>("errorPath");
    QTest::addColumn<bool>("busy");
    QTest::newRow("remote close, write waiting") << true << true;
    QTest::newRow("disconnect notice, write waiting") << false << true;
    QTest::newRow("remote close, idle") << true << false;
    QTest::newRow("disconnect notice, idle") << false << false;
}

void tst_link_e2e::closedConnectionEndsOperations()
{
    QFETCH(bool, errorPath);
    QFETCH(bool, busy);
    ProgramFolder folder;
    StationSim sim;
    sim.setFailure(StationSim::Failure::Silent);
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy silent(&link, &SERIALPORTS::lostConnection);       // a close is no silence
    QList<SERIALPORTS::Outcome> ends;
    connect(&link, &SERIALPORTS::operationEnded, this,
            [&](const SERIALPORTS::OperationEnd &end) { ends << end.outcome; });
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    if (busy) {
        link.sendReqSetParam(sim.stationByte(), sim.atcIdent(), "SipServer", "SSPDIP", "10.0.0.1", 1);
        // Out, and resent to the silent station every wait: a slow round may see a copy already.
        QTRY_VERIFY_WITH_TIMEOUT(!sim.received().isEmpty(), 30000);
    }
    if (errorPath)
        sim.closeConnections();
    else
        link.slot_disconnect(sim.host(), QString::number(sim.port()), sim.atcIdent());
    QTRY_VERIFY(link.clients.isEmpty());
    QTest::qWait(3 * SendTimerMs);
    const int closedLines = consoleLines(console, 4).count("Соединение с ЦАТС закрыто: ожидаемые ответы не придут");
    QCOMPARE(silent.count(), 0);
    if (busy) {
        QCOMPARE(ends, QList<SERIALPORTS::Outcome>{SERIALPORTS::Outcome::Closed});
        QCOMPARE(closedLines, 1);
        QVERIFY(!link.operationRunning(sim.atcIdent(), SERIALPORTS::OperationKind::ConfigWrite));
        QVERIFY(link.queue().isEmpty());
    } else {
        QVERIFY(ends.isEmpty());
        QCOMPARE(closedLines, 0);
    }
    QCOMPARE(done.count(), 0);
}

void tst_link_e2e::connectingTwiceReusesTheConnection()
{
    // The request is written on its send tick by hand; a long interval keeps its copies away.
    ProgramFolder folder(QStringLiteral("30000"));
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    link.connectToDATS(sim.host(), QString::number(sim.port()), sim.atcIdent(), sim.stationType());
    QCOMPARE(link.clients.size(), 1);
    // Another station type on the same address is another connection.
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    link.connectToDATS(sim.host(), QString::number(sim.port()), sim.atcIdent(), 105);
    QCOMPARE(link.clients.size(), 2);
    QVERIFY(up.wait(5000));
    QTRY_COMPARE(sim.connectionCount(), 2);

    // Both connections of the identifier carry the request.
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    link.writeByTimer();
    QCOMPARE(sent.count(), 2);
    QTRY_COMPARE(sim.received().size(), 2);

    // A disconnect of that address closes both and is reported once.
    QSignalSpy down(&link, &SERIALPORTS::disconnectTCPIP);
    link.slot_disconnect(sim.host(), QString::number(sim.port()), sim.atcIdent());
    QCOMPARE(down.count(), 1);
    QVERIFY(link.clients.isEmpty());
    QTRY_COMPARE(sim.connectionCount(), 0);
}

void tst_link_e2e::operatorDisconnect()
{
    ProgramFolder folder;
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    sim.setFailure(StationSim::Failure::Silent);
    link.sendReqReadStatus(sim.stationByte(), sim.atcIdent(), 0, false, false);
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 2);
    link.sendReqRebootDATS(sim.stationByte(), sim.atcIdent());
    QSignalSpy down(&link, &SERIALPORTS::disconnectTCPIP);
    link.disconnectFromDATS(sim.host(), QString::number(sim.port()), sim.atcIdent());
    QCOMPARE(down.count(), 1);      // within the call
    QVERIFY(link.clients.isEmpty());
    QVERIFY(link.queue().frames().isEmpty());
    QTRY_COMPARE(sim.connectionCount(), 0);

    // A disconnect while still connecting leaves nothing listed; connecting again works.
    link.connectToDATS(sim.host(), QString::number(sim.port()), sim.atcIdent(), sim.stationType());
    link.disconnectFromDATS(sim.host(), QString::number(sim.port()), sim.atcIdent());
    QVERIFY(link.clients.isEmpty());
    QVERIFY(connectTo(link, sim));
    QCOMPARE(link.clients.size(), 1);
}

void tst_link_e2e::exceptionAnswer_data()
{
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("error");
    QTest::newRow("station busy") << false << "Устройство занято" << 4;
    QTest::newRow("wrong password") << true << "Нет доступа" << 6;
}

void tst_link_e2e::exceptionAnswer()
{
    QFETCH(bool, wrongPassword);
    QFETCH(QString, errorText);
    QFETCH(int, error);
    ProgramFolder folder;
    StationSim sim;
    if (!wrongPassword)
        sim.setFailure(StationSim::Failure::Exception, error);
    SERIALPORTS link;
    const QByteArray digest = wrongPassword ? StationSim::loginDigest("admin", "nimda") : adminDigest();
    QVERIFY(listenAndConnect(link, sim, digest));
    QSignalSpy window(&link, &SERIALPORTS::openErrorWindow);
    endsfixture::Ends ends(link);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);

    link.sendReqReadLog(sim.stationByte(), sim.atcIdent(), "LogTech", QByteArray(6, '\1'),
                        QByteArray(6, '\2'), 0, 0xFF, 0);
    link.sendReqReadStatus(sim.stationByte(), sim.atcIdent(), 0, false, false);
    QVERIFY(window.wait(5000));
    QCOMPARE(window.at(0).at(1).toString(), QStringLiteral("Функция:'Чтение журнала'"));
    QCOMPARE(window.at(0).at(2).toString(), errorText);
    QCOMPARE(int(window.at(0).at(3).value<quint8>()), error);
    QCOMPARE(ends.cancelled(endsfixture::Kind::LogRead), QStringList{QStringLiteral("Чтение журнала прервано")});
    // The read's end tells the error at Error with its window: the bare error is below it.
    QVERIFY(consoleLines(console, 4).contains(errorText));
    // The status request is another operation: it is not purged with the read, and is refused
    // on its own.
    QTRY_COMPARE(window.count(), 2);
    QCOMPARE(window.at(1).at(1).toString(), QStringLiteral("Функция:'Чтение статуса ЦАТС'"));
    QVERIFY(link.queue().frames().isEmpty());
    QCOMPARE(requests::distinct(sim, 0x46).size(), 1);
    QCOMPARE(requests::distinct(sim, 0x47).size(), 1);
    QCOMPARE(ends.cancelled(endsfixture::Kind::LogRead).size(), 1);
    QCOMPARE(sim.badDigestCount(), wrongPassword ? sim.received().size() : 0);
}

void tst_link_e2e::digestNeverInClear()
{
    ProgramFolder folder;
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    link.sendReqRebootDATS(sim.stationByte(), sim.atcIdent());
    QTRY_COMPARE_WITH_TIMEOUT(stamp.count(), 2, 30000);

    const QString secret = QString::fromLatin1(adminDigest().toHex());
    const QString md5Part = QString::fromLatin1(adminDigest().mid(5, 6).toHex());
    const QStringList texts = traces() + consoleLines(console);
    QVERIFY(!texts.isEmpty());
    int masked = 0;
    for (const QString &t : texts) {
        QVERIFY2(!t.contains(secret) && !t.contains(md5Part), qPrintable(t));
        masked += t.contains(QString(2 * adminDigest().size(), QLatin1Char('*'))) ? 1 : 0;
    }
    // A WRITE trace and a sent line of each write: two, and any copy a slow answer brought.
    QVERIFY(sent.count() >= 2);
    QCOMPARE(masked, 2 * sent.count());
}

void tst_link_e2e::largestRequestGoesOutWhole()
{
    // A frame is sent once, however long the station takes to take in 64 KB: no resend here.
    ProgramFolder folder(QStringLiteral("30000"));
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(listenAndConnect(link, sim));
    QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    // A service fragment filling the length field: signs, [n][D], code, zeros, length, bytes.
    const int largest = 0xFFFF - adminDigest().size() - 9;

    link.sendReqServiceInfo(sim.stationByte(), sim.atcIdent(), QByteArray(largest, 'f'), 1, 0, 0, 1);
    link.writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(stamp.count(), 1, 10000);
    QCOMPARE(sim.received().size(), 1);
    QCOMPARE(sim.received().first().size(), 0xFFFF + 6);
    QVERIFY(CRC16::checkCRC16(sim.received().first()));

    // One byte more never leaves: the next request is the next the station gets.
    link.sendReqServiceInfo(sim.stationByte(), sim.atcIdent(), QByteArray(largest + 1, 'f'), 0, 1, 0, 1);
    QCOMPARE(consoleLines(console, 3),
             QStringList{"Сообщение не отправлено: длина данных 65536 байт не помещается в поле длины"});
    link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), 3);
    link.writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(stamp.count(), 2, 10000);
    QCOMPARE(sim.received().size(), 2);
    QCOMPARE(quint8(sim.received().at(1).at(1)), quint8(0x48));
}

QTEST_GUILESS_MAIN(tst_link_e2e)
#include "tst_link_e2e.moc"
