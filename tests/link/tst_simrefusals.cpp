// A refusal the simulator makes where no error code is asked for: the workstation's window reads
// it as the request refused ("Отказ выполнения запроса"), never as a busy station, in the library
// and on the command line the demo uses.

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include "frame/datsmsg.h"
#include "link/encoders.h"
#include "rawclient.h"
#include "station-sim/stationsim.h"

namespace {

const QString Refused = QStringLiteral("Отказ выполнения запроса");

QByteArray setParam()
{
    return encoders::setParam(1, rawclient::adminDigest(), QStringLiteral("ATC"), QStringLiteral("SULogMask"), "02", 0);
}

QByteArray readLogOf(const QByteArray &firstTime)
{
    return encoders::readLog(1, rawclient::adminDigest(), QStringLiteral("APP"), firstTime,
                             QByteArray::fromHex("180302000000"), 0, 0xFF, 6);
}

// The answer of a simulator made in this process to one request.
QByteArray libraryAnswer(const std::function<void(StationSim &)> &make, const QByteArray &request)
{
    StationSim sim;
    sim.setStationType(104);
    sim.fillDemo();
    make(sim);
    if (!sim.listen())
        return QByteArray();
    rawclient::RawClient client;
    if (!client.connectTo(sim))
        return QByteArray();
    client.send(request);
    return client.waitFrames(1) ? client.frames.constFirst() : QByteArray();
}

// The answer of the station-sim program, started with args, to one request.
QByteArray programAnswer(const QStringList &args, const QByteArray &request)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VELMAR_STATION_SIM),
                  QStringList{"--listen", "127.0.0.1", "--port", "0", "--type", "104"} + args);
    QByteArray out;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch m;
    const bool up = QTest::qWaitFor([&] {
        out += program.readAllStandardOutput();
        m = listening.match(QString::fromLatin1(out));
        return m.hasMatch() || program.state() == QProcess::NotRunning;
    }, 10000);
    QByteArray answer;
    if (up && m.hasMatch()) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m.captured(1).toUInt()));
        if (socket.waitForConnected(10000)) {
            socket.write(DATSMsg::withCRC(request));
            const bool whole = QTest::qWaitFor([&] {
                socket.waitForReadyRead(50);
                answer += socket.readAll();
                const int size = DATSMsg::expectedFrameLength(answer);
                return size > 0 && answer.size() >= size;
            }, 10000);
            if (!whole)
                answer.clear();
        }
    }
    program.kill();
    program.waitForFinished(10000);
    return answer;
}

} // namespace

class tst_simrefusals : public QObject
{
    Q_OBJECT

private slots:
    void refusalReadsAsRefused_data();
    void refusalReadsAsRefused();
};

void tst_simrefusals::refusalReadsAsRefused_data()
{
    QTest::addColumn<bool>("program");          // the station-sim program; else the library
    QTest::addColumn<QStringList>("args");      // the program's options
    QTest::addColumn<bool>("logDay");           // a log read of a refused day; else a write
    QTest::newRow("a parameter refused") << false << QStringList() << false;
    QTest::newRow("a log day refused") << false << QStringList() << true;
    QTest::newRow("--refuse-param NAME") << true << QStringList{"--refuse-param", "SULogMask"} << false;
    QTest::newRow("--refuse-log-day") << true << QStringList{"--refuse-log-day", "2024-03-01"} << true;
    QTest::newRow("--failure exception") << true << QStringList{"--failure", "exception"} << false;
}

void tst_simrefusals::refusalReadsAsRefused()
{
    QFETCH(bool, program);
    QFETCH(QStringList, args);
    QFETCH(bool, logDay);
    const QDate day(2024, 3, 1);
    const QByteArray request = logDay ? readLogOf(QByteArray::fromHex("180301000000")) : setParam();
    const QByteArray answer = program ? programAnswer(args, request) : libraryAnswer([&](StationSim &s) {
        if (logDay)
            s.status.refuseLogDays = {day};
        else
            s.refuseParam(QStringLiteral("SULogMask"));
    }, request);
    QVERIFY2(answer.size() >= 5, qPrintable(answer.toHex()));
    QCOMPARE(quint8(answer.at(1)), quint8(request.at(1) | 0x80));
    QCOMPARE(DATSMsg::exceptionErrorText(quint8(answer.at(4))), Refused);
}

QTEST_GUILESS_MAIN(tst_simrefusals)
#include "tst_simrefusals.moc"
