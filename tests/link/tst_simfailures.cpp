// The simulator's failures per function code: the nth request of a code fails with an
// exception, goes unanswered or closes the connection; the requests around it and other codes
// are answered.

#include "frame/crc16.h"
#include "frame/datsmsg.h"
#include "link/encoders.h"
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
    QTest::newRow("empty") << "" << false;
}

void tst_simfailures::parse()
{
    QFETCH(QString, rule);
    QFETCH(bool, ok);
    StationSim sim;
    QCOMPARE(sim.failOnRequest(rule), ok);
}

QTEST_GUILESS_MAIN(tst_simfailures)
#include "tst_simfailures.moc"
