// The real MAINWINDOW with a fleet of simulated stations on loopback, one station per 127.0.x.y
// address, offscreen. A timed program rather than a Google Benchmark loop: each figure needs a
// fresh process (peak RSS only grows) and a fleet that takes seconds to connect.
//
//   bench_fleet                         every case below, each in a child process, one table
//   bench_fleet --against OTHER         the same, each case also run by OTHER (another build of
//                                       this program), side by side in one run
//   bench_fleet round N                 N stations connected; one full status round, timed
//   bench_fleet startup N [--xvfb]      the window built from a list of N stations (--xvfb: under
//                                       an X server of its own, Xvfb, instead of offscreen)
//   bench_fleet tree N                  one station's state change with N stations listed
//   bench_fleet poll N [--delay MS] [--period S] [--periods K] [--drop-share PCT] [--drop-every K]
//                      [--slow-share PCT] [--slow-ms MS]
//                                       N stations answering MS ms late, polled by the window's
//                                       own status timer; were all asked in every period?
//                                       --drop-share: PCT % of them (default 5) lose one request
//                                       in K (default 50); --slow-share: PCT % of them (default
//                                       5) answer --slow-ms MS (default 3000) late instead, and
//                                       the others' figures are printed apart; with --against,
//                                       run by both builds
//   bench_fleet capacity [--delay MS] [--period S] [--periods K]
//                                       per answer delay (0, 5, 20, 50 ms, or the one given) the
//                                       largest fleet asked in every period, searched by poll runs
//
// A case prints one "RESULT key=value ..." line. The simulated stations live in a thread of
// their own, so the main thread's CPU time is the window's and the link's alone.
//
// poll and capacity run the status timer at its real period (15 s) unless --period says
// otherwise; then every link time keeps its proportion to that period (send interval a third,
// "temporarily no link" after two periods, "link lost" after four), so that a capacity found
// with a short period scales to the real one.
//
// Sockets: N stations take 3N descriptors (listener, accepted, client). The soft limit on open
// files is raised to the hard limit at start; a fleet that still does not fit is refused.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "fleetperiods.h"
#include "frame/datsmsg.h"

#include "initServices/initservices.h"
#include "initServices/settingsservice.h"
#include "mainwindow/mainwindow.h"
#include "platform/programinfo.h"
#include "platform/scriptedseam.h"
#include "stations/atc.h"
#if __has_include("station-sim/stationsim.h")
#include "station-sim/stationsim.h"
#else
#include "stationsim.h"   // builds of the tree before the simulator was included by folder
#endif

// The window's private members, reached as the tests reach them (a friend of MAINWINDOW).
struct MainWindowPeer {
    static QList<ATC *> &atcList(MAINWINDOW &w) { return w.atcList; }
    static SERIALPORTS &serialPorts(MAINWINDOW &w) { return w.serialPorts; }
    static void pollAll(MAINWINDOW &w) { w.slotCheckStatusAllDATS(); }
    // The status poll left to the caller: it runs `poll`, which must call pollAll.
    static void takeOverStatusTimer(MAINWINDOW &w, const std::function<void()> &poll)
    {
        QObject::disconnect(w.statusTimer, &QTimer::timeout, &w, &MAINWINDOW::slotCheckStatusAllDATS);
        QObject::connect(w.statusTimer, &QTimer::timeout, &w, poll);
    }
    static QTimer *statusTimer(MAINWINDOW &w) { return w.statusTimer; }
    static QTimer *statusConnectTimer(MAINWINDOW &w) { return w.statusConnectTimer; }
    static void buildTree(MAINWINDOW &w) { w.buildATCTree(); }
    static void workMode(MAINWINDOW &w, quint8 mode, const QByteArray &id) { w.WriteCurrentWorkMode(mode, id); }
    // What "Подключиться" does once the login dialog is confirmed, without the dialog.
    static void connectStation(MAINWINDOW &w, int index, const QByteArray &digest)
    {
        ATC *station = w.atcList.at(index);
        w.currentATCIndex = index;
        w.authorization_slot(digest);
        w.serialPorts.connectToDATS(station->getIP(), station->getPort(), station->getATCIDent(), station->getType());
        station->setLinkState(ATC::Connecting);
    }
};

namespace {

constexpr int stationType = 102;
constexpr int stationsPerSubnet = 250;
constexpr int stationsPerSimThread = 250;
constexpr int maxSimThreads = 8;
constexpr qint64 rssCapMiB = 4096;          // a run above this is stopped, not the machine
constexpr int defaultCapSeconds = 120;      // per phase
constexpr int realPeriodSeconds = 15;       // the status timer's default period
constexpr int defaultSteadyPeriods = 3;
constexpr int largestFleet = 9000;          // the capacity search goes no further
constexpr double defaultDropShare = 5.0;    // per cent of the fleet, with --drop-share
constexpr int defaultDropEvery = 50;
constexpr double defaultSlowShare = 5.0;    // per cent of the fleet, with --slow-share
constexpr int defaultSlowMs = 3000;

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A line of /proc/self/status in MiB ("VmHWM", "VmRSS").
double procMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

QString stationAddress(int i)
{
    return QStringLiteral("127.0.%1.%2").arg(1 + i / stationsPerSubnet).arg(1 + i % stationsPerSubnet);
}

// The 1-minute load average: other work on the machine weighs on every timed figure.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll().split(' ').value(0));
}

void result(const QString &line)
{
    std::printf("RESULT %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

[[noreturn]] void giveUp(const QString &what, const QString &why)
{
    result(QStringLiteral("%1 aborted=%2 peak_rss_mib=%3").arg(what, why).arg(procMiB("VmHWM"), 0, 'f', 0));
    std::_Exit(3);
}

// Open-files soft limit up to the hard limit; false when `needed` still does not fit.
bool raiseFileLimit(rlim_t needed)
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return false;
    if (lim.rlim_cur < needed && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
        getrlimit(RLIMIT_NOFILE, &lim);
    }
    return lim.rlim_cur >= needed;
}

// Runs the event loop until done() holds; false after capSeconds. Gives up above the RSS cap.
bool waitFor(const QString &what, int capSeconds, const std::function<bool()> &done)
{
    const double deadline = monotonicSeconds() + capSeconds;
    // Wakes the blocking wait below now and then, so that the caps are checked.
    QTimer tick;
    tick.start(200);
    int turns = 0;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (monotonicSeconds() > deadline)
            return false;
        if (++turns % 256 == 0 && procMiB("VmRSS") > rssCapMiB)
            giveUp(what, QStringLiteral("rss"));
    }
    return true;
}

// The simulated stations, created, served and destroyed in threads of their own (one per
// stationsPerSimThread stations, so that no one event loop polls thousands of sockets).
class SimFleet
{
public:
    // delayMs: per station, how many milliseconds late it writes each answer (empty: all at
    // once). dropPhase (empty: none drops): per station 0, or q in 1..dropEvery: it loses its
    // requests q, q + dropEvery, q + 2 dropEvery, ...
    explicit SimFleet(int n, const std::vector<int> &delayMs = {}, int dropEvery = 0,
                      const std::vector<int> &dropPhase = {})
        : homes(size_t(qBound(1, (n + stationsPerSimThread - 1) / stationsPerSimThread, maxSimThreads)))
        , sims(size_t(n), nullptr)
    {
        for (size_t t = 0; t < homes.size(); ++t) {
            Home &h = homes[t];
            h.thread.start();
            h.object.moveToThread(&h.thread);
            QMetaObject::invokeMethod(&h.object, [this, n, t, &delayMs, dropEvery, &dropPhase] {
                for (int i = int(t); i < n; i += int(homes.size())) {
                    auto *sim = new StationSim;
                    sim->setStationType(stationType);
                    sim->status.stationType = stationType;
                    const int delay = delayMs.empty() ? 0 : delayMs[size_t(i)];
                    if (delay > 0)
                        sim->setFailure(StationSim::Failure::Delay, delay);
                    const int phase = dropPhase.empty() ? 0 : dropPhase[size_t(i)];
                    if (dropEvery > 0 && phase > 0) {
                        // dropEvery counts from its call: it is armed as request phase + 1
                        // arrives (frameReceived comes before the station counts it), so that
                        // every station is at its own point of the cycle from the start.
                        sim->dropRequest(phase);
                        QObject::connect(sim, &StationSim::frameReceived, sim,
                                         [sim, phase, dropEvery, seen = 0](const QByteArray &) mutable {
                                             if (++seen == phase + 1)
                                                 sim->dropEvery(dropEvery);
                                         });
                    }
                    if (!sim->listen(0, QHostAddress(stationAddress(i))))
                        qFatal("bench_fleet: cannot listen on %s", qPrintable(stationAddress(i)));
                    sims[size_t(i)] = sim;
                }
            }, Qt::BlockingQueuedConnection);
        }
    }
    ~SimFleet()
    {
        for (size_t t = 0; t < homes.size(); ++t) {
            Home &h = homes[t];
            QMetaObject::invokeMethod(&h.object, [this, t] {
                for (size_t i = t; i < sims.size(); i += homes.size())
                    delete sims[i];
            }, Qt::BlockingQueuedConnection);
            h.thread.quit();
            h.thread.wait();
        }
    }
    quint16 port(int i) const { return sims.at(size_t(i))->port(); }
    // Requests the stations lost on purpose, so far.
    int dropped()
    {
        int total = 0;
        for (size_t t = 0; t < homes.size(); ++t)
            QMetaObject::invokeMethod(&homes[t].object, [this, t, &total] {
                for (size_t i = t; i < sims.size(); i += homes.size())
                    total += sims[i]->droppedCount();
            }, Qt::BlockingQueuedConnection);
        return total;
    }

private:
    struct Home {
        QThread thread;
        QObject object;
    };
    std::vector<Home> homes;
    std::vector<StationSim *> sims;
};

// The program folder with its settings and station list, the services, the seam, the window.
class Workstation
{
public:
    // port: each station's port (unservedPort: stations nobody serves). statusPeriod 0: the
    // bench starts the rounds; else the status timer's period in seconds, the link times in
    // proportion (see the top of the file; at 15 s they keep the program's defaults).
    Workstation(int n, const std::function<quint16(int)> &port, int statusPeriod = 0)
    {
        QDir::setCurrent(dir.path());
        platform::overrideProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("cfg"));
        {
            QSettings settings(SettingsService::configFilePath(), QSettings::IniFormat);
            if (statusPeriod == 0) {
                // Rounds are started by the bench, one at a time; everything else keeps its default.
                settings.setValue(QStringLiteral("statusTimer"), QStringLiteral("86400"));
            } else if (statusPeriod != realPeriodSeconds) {
                settings.setValue(QStringLiteral("statusTimer"), statusPeriod);
                settings.setValue(QStringLiteral("statusConnectTimer"), statusPeriod);
                settings.setValue(QStringLiteral("TemporarilyOutOfConnect"), 2 * statusPeriod);
                settings.setValue(QStringLiteral("ConnectionLostTime"), 4 * statusPeriod);
                settings.setValue(QStringLiteral("SendMessageTimer"), statusPeriod * 1000 / 3);
            }
            // BENCH_LOGLEVEL=1 keeps the station and main logs nearly silent: the window's own
            // cost without the log files' (they are written line by line, opened each time).
            if (qEnvironmentVariableIsSet("BENCH_LOGLEVEL")) {
                const QString level = qEnvironmentVariable("BENCH_LOGLEVEL");
                settings.setValue(QStringLiteral("msgLevelAccess_ATClog"), level);
                settings.setValue(QStringLiteral("msgLvlAccessToMainLog"), level);
            }
            settings.sync();
        }
        QFile list(dir.filePath(QStringLiteral("cfg/atcConfig.txt")));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("bench_fleet: cannot write the station list");
        QTextStream out(&list);
        out.setCodec("UTF-8");
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n";
        for (int i = 0; i < n; ++i)
            out << QStringLiteral(" <atc id=\"%1\" ip=\"%2:%3\" slaveadr=\"1\" type=\"%4\" lasttime=\"\" stat=\"4\" "
                                  "settingtransspeed=\"1\" maxmsglength=\"16000\" additionInfo=\"\"/>\n")
                       .arg(10000 + i)
                       .arg(stationAddress(i))
                       .arg(port(i))
                       .arg(stationType);
        out << "</data>\n";
    }
    ~Workstation()
    {
        window.reset();
        QDir::setCurrent(QDir::tempPath());
        platform::overrideProgramFolder(QString());
    }

    MAINWINDOW &build()
    {
        SettingsService::resetCacheForTests();
        InitServices().init(0, nullptr, QStringLiteral("velmar"), 1000);
        window.reset(new MAINWINDOW(nullptr));
        window->show();
        return *window;
    }

    QTemporaryDir dir;
    platform::ScriptedSeam seam;
    std::unique_ptr<MAINWINDOW> window;
};

const QByteArray &digest()
{
    static const QByteArray d = StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin"));
    return d;
}

int runRound(int n, int capSeconds)
{
    if (!raiseFileLimit(rlim_t(3 * n + 256))) {
        result(QStringLiteral("round n=%1 aborted=open-files-limit").arg(n));
        return 2;
    }
    SimFleet fleet(n);
    Workstation ws(n, [&fleet](int i) { return fleet.port(i); });
    MAINWINDOW &w = ws.build();
    QList<ATC *> &stations = MainWindowPeer::atcList(w);
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);

    // Connect all, as the operator's "Подключиться" does, one after another in one go.
    const double connectStart = monotonicSeconds();
    for (int i = 0; i < n; ++i)
        MainWindowPeer::connectStation(w, i, digest());
    // Connecting is slow where every connection rebuilt the whole tree: it gets three times the cap.
    if (!waitFor(QStringLiteral("round n=%1").arg(n), 3 * capSeconds, [&stations] {
            for (const ATC *s : stations)
                if (!s->isConnected())
                    return false;
            return true;
        }))
        giveUp(QStringLiteral("round n=%1").arg(n), QStringLiteral("connect-timeout"));
    const double connectSeconds = monotonicSeconds() - connectStart;

    // A round: the requests are queued at once; the first leaves at the send timer's next tick
    // (the queue was empty), every answer sends the next. The round's time runs from the poll
    // to the last answer; the time per station from the first request sent to the last answer.
    int finished = 0;
    double firstSent = 0;
    double firstSentCpu = 0;
    QObject::connect(&link, &SERIALPORTS::MsgWasSend, [&firstSent, &firstSentCpu](QByteArray, QByteArray) {
        if (firstSent == 0) {
            firstSent = monotonicSeconds();
            firstSentCpu = threadCpuSeconds();
        }
    });
    QObject::connect(&link, &SERIALPORTS::takeStatusMarker, [&finished](quint8 lastMsg, QByteArray) {
        if (lastMsg == 1)
            ++finished;
    });
    // The first round brings every station's link to "present"; the second is the steady one.
    // A round cut by the cap is reported from the stations answered so far, the full round's
    // time estimated from them ("~").
    struct Round {
        double seconds = 0;     // poll to last answer
        double answering = 0;   // first request sent to last answer
        double cpu = 0;         // main thread CPU over `answering`
        int answered = 0;
    } rounds[2];
    int measured = 0;
    for (int r = 0; r < 2; ++r) {
        finished = 0;
        firstSent = 0;
        const double t0 = monotonicSeconds();
        MainWindowPeer::pollAll(w);
        const bool whole = waitFor(QStringLiteral("round n=%1").arg(n), capSeconds,
                                   [&finished, n] { return finished >= n; });
        const double t1 = monotonicSeconds();
        rounds[r].seconds = t1 - t0;
        rounds[r].answering = firstSent > 0 ? t1 - firstSent : 0;
        rounds[r].cpu = firstSent > 0 ? threadCpuSeconds() - firstSentCpu : 0;
        rounds[r].answered = finished;
        measured = r;
        if (!whole || finished == 0)
            break;
    }
    const Round &m = rounds[measured];
    const int k = qMax(1, m.answered);
    const bool cut = k < n;
    const double perStation = m.answering / k;
    const double waitForTimer = m.seconds - m.answering;
    result(QStringLiteral("round n=%1 connect_s=%2 round_s=%3%4 gui_ms_per_station=%5 wall_ms_per_station=%6 "
                          "peak_rss_mib=%7%8")
               .arg(n)
               .arg(connectSeconds, 0, 'f', 2)
               .arg(cut ? QStringLiteral("~") : QString())
               .arg(waitForTimer + perStation * n, 0, 'f', 3)
               .arg(m.cpu * 1000.0 / k, 0, 'f', 3)
               .arg(perStation * 1000.0, 0, 'f', 3)
               .arg(procMiB("VmHWM"), 0, 'f', 0)
               .arg(cut ? QStringLiteral(" cut_after=%1/%2_answered_in_round%3").arg(k).arg(n).arg(measured + 1)
                        : QString()));
    return 0;
}

struct PollOptions {
    int delayMs = 0;                        // every answer written this late
    int period = realPeriodSeconds;         // status timer, seconds
    int periods = defaultSteadyPeriods;     // steady periods looked at
    double dropShare = 0;                   // per cent of the stations that lose requests
    int dropEvery = 0;                      // each of them loses one request in this many
    double slowShare = 0;                   // per cent of the stations that answer slowly
    int slowMs = 0;                         // how late they answer, in place of delayMs
};

// The arguments of a poll run in a child process.
QStringList pollArgs(int n, const PollOptions &o, int capSeconds)
{
    QStringList a = {QStringLiteral("poll"), QString::number(n),
                     QStringLiteral("--delay"), QString::number(o.delayMs),
                     QStringLiteral("--period"), QString::number(o.period),
                     QStringLiteral("--periods"), QString::number(o.periods),
                     QStringLiteral("--cap"), QString::number(capSeconds)};
    if (o.dropShare > 0)
        a << QStringLiteral("--drop-share") << QString::number(o.dropShare)
          << QStringLiteral("--drop-every") << QString::number(o.dropEvery);
    if (o.slowShare > 0)
        a << QStringLiteral("--slow-share") << QString::number(o.slowShare)
          << QStringLiteral("--slow-ms") << QString::number(o.slowMs);
    return a;
}

// Per station, 0 or its phase in the drop cycle (see SimFleet): round(n * share) stations, spread
// evenly over the list; their phases spread evenly over the cycle, so that about as many
// requests are lost in every period as in a fleet that has been dropping for long. (All in one
// phase would lose nothing for dropEvery periods, then one request of each in the same period.)
std::vector<int> dropPhases(int n, const PollOptions &o, int *dropping)
{
    *dropping = 0;
    if (o.dropShare <= 0 || o.dropEvery <= 0)
        return {};
    const qint64 d = qBound<qint64>(0, std::llround(n * o.dropShare / 100.0), n);
    std::vector<int> phase(size_t(n), 0);
    for (qint64 i = 0; i < n; ++i) {
        if ((i + 1) * d / n == i * d / n)
            continue;
        const qint64 j = i * d / n;     // the jth dropping station
        phase[size_t(i)] = 1 + int(d >= o.dropEvery ? j % o.dropEvery : j * o.dropEvery / d);
        ++*dropping;
    }
    return phase;
}

// Per station, whether it answers slowly: round(n * share) stations, spread evenly over the
// list, each in the middle of its stretch, so that they are not the stations that lose requests
// (those end their stretches) when both shares are alike.
std::vector<char> slowStations(int n, const PollOptions &o, int *slow)
{
    *slow = 0;
    std::vector<char> is(size_t(n), 0);
    if (o.slowShare <= 0)
        return is;
    const qint64 d = qBound<qint64>(0, std::llround(n * o.slowShare / 100.0), n);
    for (qint64 i = 0; i < n; ++i) {
        if ((2 * (i + 1) * d + n) / (2 * n) == (2 * i * d + n) / (2 * n))
            continue;
        is[size_t(i)] = 1;
        ++*slow;
    }
    return is;
}

// Per period [b[k], b[k + 1]), how many of `times` fall in it, comma separated.
QString perPeriod(const fleetperiods::Times &b, const std::function<int(double, double)> &count)
{
    QStringList out;
    for (size_t k = 0; k + 1 < b.size(); ++k)
        out << QString::number(count(b[k], b[k + 1]));
    return out.join(QLatin1Char(','));
}

int countIn(const fleetperiods::Times &t, double from, double to)
{
    return int(std::lower_bound(t.begin(), t.end(), to) - std::lower_bound(t.begin(), t.end(), from));
}

QString yesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

// The status timer running at its period, stations answering late. Steady means: from the
// second poll after every station is connected (the first one brings every link to "present"),
// for `periods` periods. The fleet is served (ok=yes) when in each of them every station's
// status request was sent, no station was shown as "temporarily no link" or lost, and each
// round would still have ended within its period had its first request waited the whole send
// interval: a poll's requests wait for the send timer's next tick, and since every request sent
// restarts that timer, where its tick falls in the period moves from round to round; a fleet
// that runs long enough meets the longest wait.
int runPoll(int n, const PollOptions &o, int capSeconds)
{
    int dropping = 0;
    const std::vector<int> phases = dropPhases(n, o, &dropping);
    QString what = QStringLiteral("poll n=%1 delay_ms=%2").arg(n).arg(o.delayMs);
    if (o.dropShare > 0)
        what += QStringLiteral(" drop_share=%1 drop_every=%2 dropping=%3")
                    .arg(o.dropShare)
                    .arg(o.dropEvery)
                    .arg(dropping);
    int slowCount = 0;
    const std::vector<char> slow = slowStations(n, o, &slowCount);
    if (o.slowShare > 0)
        what += QStringLiteral(" slow_share=%1 slow_ms=%2 slow=%3").arg(o.slowShare).arg(o.slowMs).arg(slowCount);
    if (!raiseFileLimit(rlim_t(3 * n + 256))) {
        result(what + QStringLiteral(" aborted=open-files-limit"));
        return 2;
    }
    std::vector<int> delays(size_t(n), o.delayMs);
    for (int i = 0; i < n; ++i)
        if (slow[size_t(i)])
            delays[size_t(i)] = o.slowMs;
    SimFleet fleet(n, delays, o.dropEvery, phases);
    Workstation ws(n, [&fleet](int i) { return fleet.port(i); }, o.period);
    MAINWINDOW &w = ws.build();
    QList<ATC *> &stations = MainWindowPeer::atcList(w);
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    const double period = MainWindowPeer::statusTimer(w)->interval() / 1000.0;
    const double sendInterval = link.sendTimerInterval() / 1000.0;

    QHash<QByteArray, int> indexOf;
    for (int i = 0; i < n; ++i)
        indexOf.insert(stations.at(i)->getATCIDent(), i);
    std::vector<fleetperiods::Times> sends(static_cast<size_t>(n));
    std::vector<fleetperiods::Times> answers(static_cast<size_t>(n));
    fleetperiods::Times ticks;
    int backlogMax = 0;     // requests still queued when a poll came, in the steady periods
    int steadyFrom = -1;    // index in ticks of the first steady poll
    MainWindowPeer::takeOverStatusTimer(w, [&] {
        ticks.push_back(monotonicSeconds());
        if (steadyFrom >= 0 && int(ticks.size()) > steadyFrom)
            backlogMax = qMax(backlogMax, link.queue().size());
        MainWindowPeer::pollAll(w);
    });
    // A status request sent to a station whose previous one has not been answered is a resend;
    // the time since that first send is how long the request was awaited.
    std::vector<double> unansweredSince(size_t(n), -1);
    fleetperiods::Times resends;
    fleetperiods::Times fastResends;    // to the stations that answer at their usual time
    double resendWaitMax = 0;
    fleetperiods::Times anySend;    // every frame sent, for the stalls between them
    QObject::connect(&link, &SERIALPORTS::MsgWasSend, [&](QByteArray msg, QByteArray ident) {
        const double t = monotonicSeconds();
        anySend.push_back(t);
        const int i = indexOf.value(ident, -1);
        if (i < 0 || DATSMsg::functionCode(msg) != code(DATSFunction::ReadStatus))
            return;
        sends[size_t(i)].push_back(t);
        double &since = unansweredSince[size_t(i)];
        if (since >= 0) {
            resends.push_back(t);
            if (!slow[size_t(i)])
                fastResends.push_back(t);
            resendWaitMax = std::max(resendWaitMax, t - since);
        } else {
            since = t;
        }
    });
    QObject::connect(&link, &SERIALPORTS::takeStatusMarker, [&](quint8 lastMsg, QByteArray ident) {
        const int i = indexOf.value(ident, -1);
        if (i >= 0 && lastMsg == 1) {
            answers[size_t(i)].push_back(monotonicSeconds());
            unansweredSince[size_t(i)] = -1;
        }
    });
    int lost = 0;
    fleetperiods::Times lostAt;
    fleetperiods::Times fastLostAt;
    QObject::connect(&link, &SERIALPORTS::lostConnection, [&](QByteArray ident) {
        ++lost;
        lostAt.push_back(monotonicSeconds());
        const int i = indexOf.value(ident, -1);
        if (i >= 0) {
            unansweredSince[size_t(i)] = -1;    // its connection is opened anew
            if (!slow[size_t(i)])
                fastLostAt.push_back(lostAt.back());
        }
    });
    // Stations ever shown as "temporarily no link" or "link lost", looked at after every check.
    std::vector<char> temporarilyOut(size_t(n), 0);
    std::vector<char> linkLost(size_t(n), 0);
    // Per check, its time and the stations shown either way then, for the figures per period.
    fleetperiods::Times checkedAt;
    std::vector<int> shownAt;
    std::vector<int> fastShownAt;
    bool watching = false;
    auto lookAtLinks = [&] {
        if (!watching)
            return;
        int shown = 0;
        int fastShown = 0;
        for (int i = 0; i < n; ++i) {
            const int state = stations.at(i)->getLinkState();
            temporarilyOut[size_t(i)] |= state == ATC::LinkTemporarilyLost;
            linkLost[size_t(i)] |= state == ATC::LinkLost;
            const bool out = state == ATC::LinkTemporarilyLost || state == ATC::LinkLost;
            shown += out;
            fastShown += out && !slow[size_t(i)];
        }
        checkedAt.push_back(monotonicSeconds());
        shownAt.push_back(shown);
        fastShownAt.push_back(fastShown);
    };
    QObject::connect(MainWindowPeer::statusConnectTimer(w), &QTimer::timeout, &w, lookAtLinks);

    const double connectStart = monotonicSeconds();
    for (int i = 0; i < n; ++i)
        MainWindowPeer::connectStation(w, i, digest());
    if (!waitFor(what, 3 * capSeconds, [&stations] {
            for (const ATC *s : stations)
                if (!s->isConnected())
                    return false;
            return true;
        }))
        giveUp(what, QStringLiteral("connect-timeout"));
    const double connectSeconds = monotonicSeconds() - connectStart;
    watching = true;
    steadyFrom = int(ticks.size()) + 1;
    const size_t ticksNeeded = size_t(steadyFrom + o.periods + 1);
    if (!waitFor(what, int((o.periods + 3) * period) + capSeconds, [&] { return ticks.size() >= ticksNeeded; }))
        giveUp(what, QStringLiteral("status-timer-stopped"));
    lookAtLinks();

    const fleetperiods::Times boundaries(ticks.begin() + steadyFrom, ticks.begin() + long(ticksNeeded));
    const fleetperiods::Check check = fleetperiods::check(boundaries, sends);
    double waitMax = 0;
    double spanMax = 0;
    std::vector<double> perStation;
    for (size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const fleetperiods::Round r = fleetperiods::round(boundaries, k, sends, answers);
        waitMax = std::max(waitMax, r.wait);
        spanMax = std::max(spanMax, r.span);
        if (r.asked > 0 && std::isfinite(r.span))
            perStation.push_back(r.perStation());
    }
    std::sort(perStation.begin(), perStation.end());
    const double msPerStation = perStation.empty() ? 0 : 1000.0 * perStation[perStation.size() / 2];
    const int shownOut = int(std::count(temporarilyOut.begin(), temporarilyOut.end(), 1));
    const int shownLost = int(std::count(linkLost.begin(), linkLost.end(), 1));
    const bool everyPeriod = check.completePeriods == check.periods;
    const bool fits = spanMax + sendInterval <= period;
    const bool ok = everyPeriod && fits && shownOut == 0 && shownLost == 0 && lost == 0;

    // The longest time no frame went out with no poll tick inside it: a round held up (a
    // round that ended early waits for the next tick, which is not counted).
    double stallMax = 0;
    for (size_t s = 1; s < anySend.size(); ++s) {
        if (anySend[s] <= boundaries.front() || anySend[s - 1] >= boundaries.back())
            continue;
        if (countIn(ticks, anySend[s - 1], anySend[s]) == 0)
            stallMax = std::max(stallMax, anySend[s] - anySend[s - 1]);
    }
    // Stations asked per period; fast: 1 only the fast ones, 0 only the slow ones, -1 all.
    auto askedIn = [&](int fast) {
        return perPeriod(boundaries, [&](double from, double to) {
            int k = 0;
            for (int i = 0; i < n; ++i)
                if (fast < 0 || fast == !slow[size_t(i)])
                    k += countIn(sends[size_t(i)], from, to) > 0;
            return k;
        });
    };
    // Per period, the most stations shown either way at one check.
    auto mostShown = [&](const std::vector<int> &shown) {
        return perPeriod(boundaries, [&](double from, double to) {
            int most = 0;
            for (size_t c = 0; c < checkedAt.size(); ++c)
                if (checkedAt[c] >= from && checkedAt[c] < to)
                    most = std::max(most, shown[c]);
            return most;
        });
    };
    const QString asked = askedIn(-1);
    const QString shownPerPeriod = mostShown(shownAt);
    QStringList spans;
    for (size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const double span = fleetperiods::round(boundaries, k, sends, answers).span;
        spans << (std::isfinite(span) ? QString::number(span, 'f', 2) : QStringLiteral("unanswered"));
    }
    // Printed without losses too: a request left unanswered shows as a resend and a stall.
    const QString details =
        QStringLiteral(" dropped=%1 resends=%2 resends_steady=%3 resend_wait_s_max=%4 stall_s_max=%5 "
                       "asked_per_period=%6 shown_out_or_lost_per_period=%7 lost_per_period=%8 resends_per_period=%9")
            .arg(fleet.dropped())
            .arg(resends.size())
            .arg(countIn(resends, boundaries.front(), boundaries.back()))
            .arg(resendWaitMax, 0, 'f', 2)
            .arg(stallMax, 0, 'f', 2)
            .arg(asked, shownPerPeriod,
                 perPeriod(boundaries, [&](double f, double t) { return countIn(lostAt, f, t); }),
                 perPeriod(boundaries, [&](double f, double t) { return countIn(resends, f, t); }))
        + QStringLiteral(" span_s_per_period=") + spans.join(QLatin1Char(','));
    // The stations that answer at their usual time, apart: what the slow ones cost them.
    const QString fastDetails = slowCount == 0
        ? QString()
        : QStringLiteral(" fast=%1 fast_asked_per_period=%2 slow_asked_per_period=%3 "
                         "fast_shown_out_or_lost_per_period=%4 fast_lost_per_period=%5 fast_resends_per_period=%6")
              .arg(n - slowCount)
              .arg(askedIn(1), askedIn(0), mostShown(fastShownAt),
                   perPeriod(boundaries, [&](double f, double t) { return countIn(fastLostAt, f, t); }),
                   perPeriod(boundaries, [&](double f, double t) { return countIn(fastResends, f, t); }));
    result(what + QStringLiteral(" period_s=%1 send_interval_s=%2 ok=%3 asked_every_period=%4/%5 missed=%6 "
                                 "backlog_max=%7 wait_s_max=%8 span_s_max=%9 fits_full_send_wait=%10 "
                                 "ms_per_station=%11 longest_gap_s=%12 temporarily_no_link=%13 link_lost=%14 "
                                 "connect_s=%15 peak_rss_mib=%16 load1=%17")
                      .arg(period, 0, 'f', 0)
                      .arg(sendInterval, 0, 'f', 1)
                      .arg(yesNo(ok))
                      .arg(check.completePeriods)
                      .arg(check.periods)
                      .arg(check.missed)
                      .arg(backlogMax)
                      .arg(waitMax, 0, 'f', 2)
                      .arg(std::isfinite(spanMax) ? QString::number(spanMax, 'f', 2) : QStringLiteral("unanswered"))
                      .arg(yesNo(fits))
                      .arg(msPerStation, 0, 'f', 2)
                      .arg(check.longestGap, 0, 'f', 1)
                      .arg(shownOut)
                      .arg(qMax(shownLost, lost))
                      .arg(connectSeconds, 0, 'f', 1)
                      .arg(procMiB("VmHWM"), 0, 'f', 0)
                      .arg(loadAverage())
               + details + fastDetails);
    return 0;
}

// Stations nobody serves: the list only.
quint16 unservedPort(int) { return 5000; }

int runStartup(int n)
{
    Workstation ws(n, unservedPort);
    const double t0 = monotonicSeconds();
    MAINWINDOW &w = ws.build();
    const double built = monotonicSeconds() - t0;
    // Under X the window is shown once the server has mapped it; offscreen at once.
    if (!waitFor(QStringLiteral("startup n=%1").arg(n), defaultCapSeconds,
                 [&w] { return w.windowHandle() && w.windowHandle()->isExposed(); }))
        giveUp(QStringLiteral("startup n=%1").arg(n), QStringLiteral("never-exposed"));
    QCoreApplication::processEvents();   // the first layout and paint
    const double shown = monotonicSeconds() - t0;
    result(QStringLiteral("startup n=%1 platform=%2 build_ms=%3 shown_ms=%4 peak_rss_mib=%5")
               .arg(n)
               .arg(QGuiApplication::platformName())
               .arg(built * 1000.0, 0, 'f', 1)
               .arg(shown * 1000.0, 0, 'f', 1)
               .arg(procMiB("VmHWM"), 0, 'f', 0));
    return 0;
}

// One station's work mode changes (a status answer's update of the tree and panel), with the
// event loop turn that lays out and paints it; the station in the middle of the list.
int runTree(int n)
{
    Workstation ws(n, unservedPort);
    MAINWINDOW &w = ws.build();
    QCoreApplication::processEvents();
    const QByteArray id = MainWindowPeer::atcList(w).at(n / 2)->getATCIDent();
    // One update first: the first change after start-up also lays out the panel's labels.
    MainWindowPeer::workMode(w, 4, id);
    QCoreApplication::processEvents();
    constexpr int updates = 21;
    std::vector<double> times;
    for (int k = 0; k < updates; ++k) {
        const double t0 = monotonicSeconds();
        MainWindowPeer::workMode(w, quint8(k % 2 ? 4 : 3), id);
        QCoreApplication::processEvents();
        times.push_back(monotonicSeconds() - t0);
    }
    double total = 0;
    for (double t : times)
        total += t;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double worst = times.back();
    const double t0 = monotonicSeconds();
    MainWindowPeer::buildTree(w);
    QCoreApplication::processEvents();
    const double rebuild = monotonicSeconds() - t0;
    result(QStringLiteral("tree n=%1 update_ms=%2 median_update_ms=%3 worst_update_ms=%4 rebuild_ms=%5 "
                          "peak_rss_mib=%6")
               .arg(n)
               .arg(total * 1000.0 / updates, 0, 'f', 3)
               .arg(median * 1000.0, 0, 'f', 3)
               .arg(worst * 1000.0, 0, 'f', 3)
               .arg(rebuild * 1000.0, 0, 'f', 1)
               .arg(procMiB("VmHWM"), 0, 'f', 0));
    return 0;
}

// An X server of the bench's own, Xvfb on a free display, for the cases run under X.
class XServer
{
public:
    XServer()
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (exe.isEmpty()) {
            problem = QStringLiteral("Xvfb-not-installed(scripts/deps-installs-it)");
            return;
        }
        // -displayfd: Xvfb takes a free display and writes its number once it accepts clients.
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
        QElapsedTimer waited;
        waited.start();
        while (!server.canReadLine() && server.state() != QProcess::NotRunning && waited.elapsed() < 20000)
            server.waitForReadyRead(1000);
        if (!server.canReadLine()) {
            problem = QStringLiteral("Xvfb-did-not-start");
            return;
        }
        display = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());
    }
    ~XServer()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    // Empty when the server is not there; then problem says why.
    QProcessEnvironment environment() const
    {
        if (display.isEmpty())
            return QProcessEnvironment();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }
    QString problem;

private:
    QProcess server;
    QString display;
};

// Every case in a child process of `program`; returns its RESULT line. env empty: this
// process's own environment.
QString runChild(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(-1))
        return QStringLiteral("failed to run");
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("RESULT "))
            return QString::fromUtf8(line.mid(7));
    return QStringLiteral("no result (exit %1)").arg(p.exitCode());
}

int runAll(const QStringList &programs, int capSeconds)
{
    struct Case {
        QStringList args;
        bool underX;
    };
    const QList<Case> cases = {
        {{"round", "100"}, false}, {{"round", "500"}, false}, {{"round", "2000"}, false},
        {{"startup", "9000"}, false}, {{"startup", "9000"}, true}, {{"tree", "9000"}, false},
    };
    std::unique_ptr<XServer> x;
    for (const Case &c : cases) {
        if (c.underX && !x)
            x.reset(new XServer);
        for (const QString &program : programs) {
            const QString line = c.underX && !x->problem.isEmpty()
                ? QStringLiteral("%1 n=%2 platform=xcb skipped=%3").arg(c.args.at(0), c.args.at(1), x->problem)
                : runChild(program, QStringList(c.args) << QStringLiteral("--cap") << QString::number(capSeconds),
                           c.underX ? x->environment() : QProcessEnvironment());
            std::printf("%-8s %s\n", programs.size() > 1 ? qPrintable(program == programs.first()
                                                                           ? QStringLiteral("this")
                                                                           : QStringLiteral("other"))
                                                         : "",
                        qPrintable(line));
            std::fflush(stdout);
        }
    }
    return 0;
}

// key=value fields of a RESULT line.
QHash<QString, QString> fields(const QString &line)
{
    QHash<QString, QString> f;
    for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = word.indexOf(QLatin1Char('='));
        if (eq > 0)
            f.insert(word.left(eq), word.mid(eq + 1));
    }
    return f;
}

// Per answer delay, the largest fleet asked in every period: poll runs, each in a child
// process. The first size is guessed from the period (a third of it is the send interval) and
// a per-station cost of 3 ms; each run measures the time per station, from which the next size
// is predicted until a served and an unserved size are known; then halving, until they are
// within 3% of each other.
int runCapacity(const QString &program, const QList<int> &delays, const PollOptions &base, int capSeconds)
{
    constexpr double resolution = 0.03;
    constexpr int maxRuns = 7;
    constexpr double guessedCostMs = 3.0;
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    const int maxFleet = int(qMin<rlim_t>(largestFleet, (lim.rlim_max - 256) / 3));
    const double usableMs = 1000.0 * base.period * 2 / 3;   // the period less the send interval

    std::printf("# status period %d s; steady: from the second poll after every station is connected, %d periods.\n"
                "# ok=yes: in each steady period every station's status request was sent, none was shown as\n"
                "# \"temporarily no link\" or lost, and each round would still fit had its first request waited the\n"
                "# whole send interval (every request sent restarts the send timer, so where its tick falls in\n"
                "# the period moves from round to round).\n"
                "# largest fleet searched up to %d stations; load average %s at start\n",
                base.period, base.periods, maxFleet, qPrintable(loadAverage()));
    std::fflush(stdout);
    struct Row {
        int delay = 0;
        int largest = 0;            // served; 0: none found
        int smallestFailing = 0;    // not served; 0: none found
        double msPerStation = 0;    // of the largest served run
        int runs = 0;
        double minutes = 0;
    };
    QList<Row> rows;
    for (const int delay : delays) {
        Row row;
        row.delay = delay;
        const double started = monotonicSeconds();
        int lo = 0;
        int hi = maxFleet + 1;
        double ms = delay + guessedCostMs;
        int n = qBound(2, int(usableMs / ms), maxFleet);
        for (;;) {
            PollOptions o = base;
            o.delayMs = delay;
            const QString line = runChild(program, pollArgs(n, o, capSeconds));
            std::printf("  %s\n", qPrintable(line));
            std::fflush(stdout);
            const QHash<QString, QString> f = fields(line);
            const double measured = f.value(QStringLiteral("ms_per_station")).toDouble();
            if (measured > 0)
                ms = measured;
            if (f.value(QStringLiteral("ok")) == QLatin1String("yes")) {
                lo = n;
                row.msPerStation = measured;
            } else {
                hi = qMin(hi, n);
            }
            if (++row.runs >= maxRuns || lo >= maxFleet || hi <= 2
                || (lo > 0 && hi - lo <= qMax(1, int(lo * resolution))))
                break;
            const int predicted = int(usableMs / ms);
            if (lo == 0)
                n = predicted < hi ? int(predicted * (1 - resolution / 2)) : int(hi * 0.9);
            else if (hi > maxFleet)
                n = predicted > lo ? int(predicted * (1 + resolution / 2)) : int(lo * 1.1);
            else
                n = (lo + hi) / 2;
            n = qBound(lo + 1, n, qMin(hi - 1, maxFleet));
        }
        row.largest = lo;
        row.smallestFailing = hi > maxFleet ? 0 : hi;
        row.minutes = (monotonicSeconds() - started) / 60.0;
        rows.append(row);
    }
    std::printf("\n%-9s %-27s %-17s %-15s %-8s %-5s %s\n", "delay_ms", "largest_asked_every_period",
                "smallest_failing", "ms_per_station", "cost_ms", "runs", "minutes");
    for (const Row &r : rows) {
        const QString largest = r.largest == 0 ? QStringLiteral("none")
                                : r.largest >= maxFleet ? QStringLiteral(">=%1").arg(r.largest)
                                                        : QString::number(r.largest);
        std::printf("%-9d %-27s %-17s %-15s %-8s %-5d %.1f\n", r.delay, qPrintable(largest),
                    r.smallestFailing ? qPrintable(QString::number(r.smallestFailing)) : "-",
                    r.msPerStation > 0 ? qPrintable(QString::number(r.msPerStation, 'f', 2)) : "-",
                    r.msPerStation > 0 ? qPrintable(QString::number(r.msPerStation - r.delay, 'f', 2)) : "-",
                    r.runs, r.minutes);
    }
    std::printf("# load average %s at end\n", qPrintable(loadAverage()));
    return 0;
}

// Whether another build's bench_fleet knows an option (--drop-share, --slow-share): its usage
// line names it. One without it would run the fleet without it and say nothing.
bool knowsOption(const QString &program, const char *option)
{
    QProcess p;
    p.start(program, {QStringLiteral("poll"), QStringLiteral("0")});
    if (!p.waitForFinished(30000))
        return false;
    return p.readAllStandardError().contains(option);
}

// One poll run by each program, one after the other, side by side.
int runPollBoth(const QStringList &programs, int n, const PollOptions &o, int capSeconds)
{
    for (const QString &program : programs) {
        const bool other = program != programs.first();
        QString missing;
        if (other && o.dropShare > 0 && !knowsOption(program, "--drop-share"))
            missing = QStringLiteral("drop-share");
        else if (other && o.slowShare > 0 && !knowsOption(program, "--slow-share"))
            missing = QStringLiteral("slow-share");
        const QString line = !missing.isEmpty()
            ? QStringLiteral("poll n=%1 delay_ms=%2 skipped=no-%3-in-this-build").arg(n).arg(o.delayMs).arg(missing)
            : runChild(program, pollArgs(n, o, capSeconds));
        std::printf("%-8s %s\n", other ? "other" : "this", qPrintable(line));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The frame traces ("WRITE |", "READ |") would measure the terminal; main log lines stay.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    // "--name value" taken out of args; null when absent.
    auto take = [&args](const char *name) {
        const int at = args.indexOf(QLatin1String(name));
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.erase(args.begin() + at, args.begin() + at + 2);
        return value;
    };
    const QString cap = take("--cap");
    const int capSeconds = cap.isNull() ? defaultCapSeconds : cap.toInt();
    QStringList programs = {QCoreApplication::applicationFilePath()};
    const QString against = take("--against");
    if (!against.isNull())
        programs << against;
    PollOptions poll;
    const QString delay = take("--delay");
    poll.delayMs = delay.toInt();
    const QString period = take("--period");
    if (!period.isNull())
        poll.period = period.toInt();
    const QString periods = take("--periods");
    if (!periods.isNull())
        poll.periods = periods.toInt();
    // --drop-share may come without its value; either drop option brings the other's default.
    const int shareAt = args.indexOf(QStringLiteral("--drop-share"));
    bool dropsGiven = shareAt >= 0;
    if (dropsGiven) {
        bool number = false;
        const double share = args.value(shareAt + 1).toDouble(&number);
        poll.dropShare = number ? share : defaultDropShare;
        args.erase(args.begin() + shareAt, args.begin() + shareAt + (number ? 2 : 1));
    }
    const QString dropEvery = take("--drop-every");
    if (!dropEvery.isNull()) {
        dropsGiven = true;
        poll.dropEvery = dropEvery.toInt();
        if (shareAt < 0)
            poll.dropShare = defaultDropShare;
    } else if (dropsGiven) {
        poll.dropEvery = defaultDropEvery;
    }
    // The same for the slow stations: either option brings the other's default.
    const QString slowShare = take("--slow-share");
    const QString slowMs = take("--slow-ms");
    const bool slowGiven = !slowShare.isNull() || !slowMs.isNull();
    if (slowGiven) {
        poll.slowShare = slowShare.isNull() ? defaultSlowShare : slowShare.toDouble();
        poll.slowMs = slowMs.isNull() ? defaultSlowMs : slowMs.toInt();
    }
    const bool underX = args.removeAll(QStringLiteral("--xvfb")) > 0;
    if (poll.delayMs < 0 || poll.period < 3 || poll.periods < 1
        || (dropsGiven && (poll.dropShare <= 0 || poll.dropShare > 100 || poll.dropEvery < 1))
        || (slowGiven && (poll.slowShare <= 0 || poll.slowShare > 100 || poll.slowMs < 0))) {
        std::fprintf(stderr, "bench_fleet: --delay 0 or more, --period 3 or more, --periods 1 or more, "
                             "--drop-share above 0 up to 100, --drop-every 1 or more, "
                             "--slow-share above 0 up to 100, --slow-ms 0 or more\n");
        return 2;
    }

    if (args.isEmpty())
        return runAll(programs, capSeconds);
    if (args.at(0) == QLatin1String("capacity"))
        return runCapacity(programs.first(), delay.isNull() ? QList<int>{0, 5, 20, 50} : QList<int>{poll.delayMs},
                           poll, capSeconds);
    const int n = args.value(1).toInt();
    if (n <= 0) {
        std::fprintf(stderr, "bench_fleet: round|startup|tree|poll N | capacity [--delay MS] [--period S] "
                             "[--periods K] [--drop-share PCT] [--drop-every K] [--slow-share PCT] [--slow-ms MS] "
                             "[--xvfb] [--cap SECONDS] | [--against PROGRAM]\n");
        return 2;
    }
    if (args.at(0) == QLatin1String("round"))
        return runRound(n, capSeconds);
    if (args.at(0) == QLatin1String("startup") && underX) {
        const XServer x;
        const QString line = x.problem.isEmpty()
            ? runChild(programs.first(), {QStringLiteral("startup"), QString::number(n)}, x.environment())
            : QStringLiteral("startup n=%1 platform=xcb skipped=%2").arg(n).arg(x.problem);
        result(line);
        return 0;
    }
    if (args.at(0) == QLatin1String("startup"))
        return runStartup(n);
    if (args.at(0) == QLatin1String("poll"))
        return programs.size() > 1 ? runPollBoth(programs, n, poll, capSeconds) : runPoll(n, poll, capSeconds);
    if (args.at(0) == QLatin1String("tree"))
        return runTree(n);
    std::fprintf(stderr, "bench_fleet: unknown case %s\n", qPrintable(args.at(0)));
    return 2;
}
