// Configuration writes against stations that work one request at a time and take a random time
// for each request, every copy of a resent request a time of its own: a copy may be answered long
// after its first answer, when the link has moved on. How many writes end done with the station
// holding every value, done while it does not (a false green), red in doubt ("Ответ ЦАТС не
// сопоставлен с запросом"), red otherwise, and how long a write takes. A timed program rather than
// a Google Benchmark loop: a case is a few minutes of stations taking their time.
//
//   bench_unevenwrites                  every case below, each in a child process, all at once;
//                                       one table
//   bench_unevenwrites case INTERVAL_MS MIN_MS MAX_MS [--writes N] [--stations K] [--seed S]
//                                       one case: N writes (default 200) of 2-10 parameters, one
//                                       after the other on each of K stations (default 50) at
//                                       once, each station's own SERIALPORTS at a send interval of
//                                       INTERVAL_MS, every request taking MIN_MS..MAX_MS
//
// A case prints one "RESULT key=value ..." line. Each write starts as soon as the one before on its
// station ended, so the station may still be working on that write's copies. The values are read
// back from the simulator's configuration at the moment the write is told done.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "initServices/settingsservice.h"
#include "link/serialports.h"
#include "platform/programinfo.h"
#include "station-sim/stationsim.h"

namespace {

struct Case {
    int intervalMs = 1000;
    int minMs = 500;
    int maxMs = 3000;
};

// Uneven answers at each send interval: 0.5-3 s at every interval, and at 2 s and 5 s answers
// reaching past the interval (at 0.5-3 s such a station is never resent a copy).
const Case defaultCases[] = {{1000, 500, 3000}, {2000, 500, 3000}, {2000, 1000, 6000},
                             {5000, 500, 3000}, {5000, 1000, 8000}};
constexpr int DefaultWrites = 200;
constexpr int DefaultStations = 50;
constexpr int MaxParams = 10;
constexpr int CaseCapMs = 30 * 60 * 1000;

struct Tally {
    int done = 0;               // done, the station holding every value
    int falseGreen = 0;         // done while the station did not
    int doubt = 0;              // red: answers in doubt
    int otherRed = 0;
    QList<qint64> ms;           // per write, from its first request queued to its end
};

// One simulated station, its own link and the writes it runs.
class Station
{
public:
    Station(int index, const Case &c, quint32 seed, Tally &tally)
        : values(seed * 7919u + quint32(index)), tally(tally)
    {
        sim.setStationType(104);
        sim.ordinary.config = simDefaultConfig(104);
        sim.workTimes.setRandom(c.minMs, c.maxMs, seed + quint32(index));
        for (int i = 0; i < MaxParams; ++i)
            names << QStringLiteral("Uneven%1").arg(i);
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link,
                         [this](const SERIALPORTS::OperationEnd &e) { ended(e); });
    }
    bool start()
    {
        if (!sim.listen())
            return false;
        link.setDigest(sim.atcIdent(), StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin")));
        bool up = false;
        QObject::connect(&link, &SERIALPORTS::openTCPIP, &link, [&up] { up = true; });
        link.connectToDATS(sim.host(), QString::number(sim.port()), sim.atcIdent(), sim.stationType());
        QElapsedTimer t;
        t.start();
        while (!up && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return up;
    }
    void run(int count)
    {
        left = count;
        next();
    }
    bool finished() const { return left == 0 && params.isEmpty(); }

private:
    void next()
    {
        if (left == 0)
            return;
        --left;
        params.clear();
        const int n = 2 + int(values.bounded(MaxParams - 1));
        for (int i = 0; i < n; ++i)
            params << qMakePair(names.at(i), QByteArray::number(values.bounded(1000000)));
        clock.start();
        for (const auto &p : qAsConst(params))
            link.sendReqSetParam(sim.stationByte(), sim.atcIdent(), QStringLiteral("ATC"), p.first, p.second, 0);
    }
    bool holdsAll() const
    {
        for (const auto &p : params) {
            QByteArray held;
            for (const SimConfigParam &c : sim.ordinary.config)
                if (c.component == QLatin1String("ATC") && c.name == p.first)
                    held = c.value;
            if (held != p.second)
                return false;
        }
        return true;
    }
    void ended(const SERIALPORTS::OperationEnd &e)
    {
        if (e.kind != SERIALPORTS::OperationKind::ConfigWrite || params.isEmpty())
            return;
        tally.ms << clock.elapsed();
        if (e.outcome == SERIALPORTS::Outcome::Done)
            ++(holdsAll() ? tally.done : tally.falseGreen);
        else if (e.doubt || e.text == SERIALPORTS::answerInDoubtText())
            ++tally.doubt;
        else
            ++tally.otherRed;
        params.clear();
        // The next write once control is back in the event loop, as an operator's next click.
        QTimer::singleShot(0, &link, [this] { next(); });
    }

    StationSim sim;
    SERIALPORTS link;
    QRandomGenerator values;
    QStringList names;
    QList<QPair<QString, QByteArray>> params;   // of the write running; empty: none
    QElapsedTimer clock;
    int left = 0;
    Tally &tally;
};

qint64 percentile(QList<qint64> ms, double p)
{
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(std::min(int(ms.size()) - 1, int(p * ms.size())));
}

int runCase(const Case &c, int writes, int stations, quint32 seed)
{
    QTemporaryDir dir;
    platform::overrideProgramFolder(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("cfg"));
    QFile cfg(SettingsService::configFilePath());
    if (!cfg.open(QIODevice::WriteOnly))
        return 1;
    cfg.write("[General]\nSendMessageTimer=" + QByteArray::number(c.intervalMs) + "\n");
    cfg.close();
    QDir::setCurrent(dir.path());
    SettingsService::resetCacheForTests();

    Tally tally;
    std::vector<std::unique_ptr<Station>> fleet;
    stations = std::max(1, std::min(stations, writes));
    for (int i = 0; i < stations; ++i) {
        fleet.push_back(std::make_unique<Station>(i, c, seed, tally));
        if (!fleet.back()->start()) {
            std::fprintf(stderr, "bench_unevenwrites: station %d did not connect\n", i);
            return 1;
        }
    }
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < stations; ++i)
        fleet.at(size_t(i))->run(writes / stations + (i < writes % stations ? 1 : 0));
    auto allDone = [&] {
        return std::all_of(fleet.cbegin(), fleet.cend(), [](const auto &s) { return s->finished(); });
    };
    while (!allDone() && wall.elapsed() < CaseCapMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    qint64 sum = 0;
    for (qint64 ms : qAsConst(tally.ms))
        sum += ms;
    const int ended = int(tally.ms.size());
    std::printf("RESULT interval_ms=%d work_ms=%d-%d writes=%d ended=%d done=%d false_green=%d doubt=%d "
                "other_red=%d write_ms_mean=%lld write_ms_p50=%lld write_ms_p90=%lld write_ms_max=%lld "
                "wall_s=%lld\n",
                c.intervalMs, c.minMs, c.maxMs, writes, ended, tally.done, tally.falseGreen, tally.doubt,
                tally.otherRed, ended ? sum / ended : 0LL, percentile(tally.ms, 0.5), percentile(tally.ms, 0.9),
                percentile(tally.ms, 1.0), wall.elapsed() / 1000);
    std::fflush(stdout);
    return ended == writes ? 0 : 1;
}

// Every default case in a child process of its own, all at once; their lines in order.
int runAll(const QStringList &extra)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (const Case &c : defaultCases) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("case"), QString::number(c.intervalMs), QString::number(c.minMs),
                             QString::number(c.maxMs)} + extra);
        children.push_back(std::move(p));
    }
    int rc = 0;
    for (const auto &p : children) {
        p->waitForFinished(CaseCapMs + 60000);
        const QByteArray out = p->readAllStandardOutput().trimmed();
        std::printf("%s\n", out.isEmpty() ? "RESULT none (the case failed)" : out.constData());
        rc |= p->exitCode();
    }
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    // The frame traces ("WRITE |", "READ |") and the link's lines would measure the terminal.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "default.debug=false");
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto take = [&args](const char *name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        if (at < 0 || at + 1 >= args.size())
            return fallback;
        const int value = args.at(at + 1).toInt();
        args.erase(args.begin() + at, args.begin() + at + 2);
        return value;
    };
    const int writes = take("--writes", DefaultWrites);
    const int stations = take("--stations", DefaultStations);
    const int seed = take("--seed", 1);
    if (args.value(0) == QLatin1String("case") && args.size() >= 4) {
        const Case c{args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt()};
        if (c.intervalMs <= 0 || c.minMs < 0 || c.maxMs < c.minMs) {
            std::fprintf(stderr, "bench_unevenwrites: bad case\n");
            return 2;
        }
        return runCase(c, writes, stations, quint32(seed));
    }
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_unevenwrites [case INTERVAL_MS MIN_MS MAX_MS] [--writes N] "
                             "[--stations K] [--seed S]\n");
        return 2;
    }
    return runAll({QStringLiteral("--writes"), QString::number(writes), QStringLiteral("--stations"),
                   QString::number(stations), QStringLiteral("--seed"), QString::number(seed)});
}
