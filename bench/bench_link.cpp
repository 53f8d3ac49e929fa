// Request/answer rate of the link (SERIALPORTS queue, Client framing and CRC, dispatcher)
// against the station simulator on loopback, beside a raw QTcpSocket ping-pong of the same
// frame sizes in the same run. Both ends live in this one thread, as in the tests.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

#include "link/encoders.h"
#include "initServices/settingsservice.h"
#include "platform/programinfo.h"
#include "link/serialports.h"
#include "ownsettings.h"
#include "station-sim/stationsim.h"

namespace {

double linkRate = 0;
double rawRate = 0;

const QByteArray &digest()
{
    static const QByteArray d = StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin"));
    return d;
}

QByteArray request()
{
    return encoders::changeWorkMode(StationSim::DefaultStationByte, digest(), 3);
}

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double perSecond(std::chrono::steady_clock::duration d, benchmark::IterationCount n)
{
    return double(n) / std::chrono::duration<double>(d).count();
}

void BM_LinkRequestAnswer(benchmark::State &state)
{
    StationSim sim;
    sim.listen();
    SERIALPORTS link;
    link.setDigest(sim.atcIdent(), digest());
    bool up = false;
    QObject::connect(&link, &SERIALPORTS::openTCPIP, [&up] { up = true; });
    link.connectToDATS(sim.host(), QString::number(sim.port()), sim.atcIdent(), sim.stationType());
    waitFor([&up] { return up; });
    qint64 answers = 0;
    QObject::connect(&link, &SERIALPORTS::takeDataFromIPPort, [&answers] { ++answers; });

    const QByteArray frame = request();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const qint64 before = answers;
        link.addMsgInQueue(frame, sim.atcIdent());
        link.writeByTimer();
        waitFor([&] { return answers != before; });
    }
    linkRate = perSecond(std::chrono::steady_clock::now() - start, state.iterations());
    state.counters["rate"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same exchange with nothing but sockets: the request's bytes out, the answer's bytes back.
void BM_RawPingPong(benchmark::State &state)
{
    const QByteArray req = StationSim::withCrc(request());
    // The answer size the simulator gives to this request.
    int answerSize = 0;
    {
        StationSim sim;
        sim.listen();
        QTcpSocket probe;
        probe.connectToHost(sim.host(), sim.port());
        probe.waitForConnected();
        probe.write(req);
        waitFor([&probe] { return probe.bytesAvailable() >= 6; });
        answerSize = int(probe.bytesAvailable());
    }
    const QByteArray answer(answerSize, 'a');

    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    waitFor([&server] { return server.hasPendingConnections(); });
    QTcpSocket *peer = server.nextPendingConnection();
    waitFor([&client] { return client.state() == QAbstractSocket::ConnectedState; });
    QByteArray peerBuffer;
    QObject::connect(peer, &QTcpSocket::readyRead, [&] {
        peerBuffer += peer->readAll();
        while (peerBuffer.size() >= req.size()) {
            peerBuffer.remove(0, req.size());
            peer->write(answer);
        }
    });

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        client.write(req);
        waitFor([&] { return client.bytesAvailable() >= answerSize; });
        benchmark::DoNotOptimize(client.read(answerSize));
    }
    rawRate = perSecond(std::chrono::steady_clock::now() - start, state.iterations());
    state.counters["rate"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LinkRequestAnswer)->MinTime(1.0);
BENCHMARK(BM_RawPingPong)->MinTime(1.0);

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The link's debug traces are part of its cost, but not of the terminal's.
    qInstallMessageHandler(quiet);

    // A settings file of our own, with the default send timer: the dispatcher drives the sends.
    QTemporaryDir dir;
    ownsettings::useFolder(dir);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (linkRate > 0 && rawRate > 0)
        std::printf("link %.0f/s, raw sockets %.0f/s, link/raw = %.2f\n", linkRate, rawRate, linkRate / rawRate);
    return 0;
}
