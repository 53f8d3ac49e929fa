// The real MAINWINDOW with a fleet of simulated stations on loopback, one station per 127.0.x.y
// address, offscreen. A timed program rather than a Google Benchmark loop: each figure needs a
// fresh process (peak RSS only grows) and a fleet that takes seconds to connect.
//
//   bench_fleet                         every case below, each in a child process, one table
//   bench_fleet --against OTHER         the same, each case also run by OTHER (another build of
//                                       this program), side by side in one run
//   bench_fleet round N                 N stations connected; one full status round, timed
//   bench_fleet startup N               the window built from a list of N stations
//   bench_fleet tree N                  one station's state change with N stations listed
//
// A case prints one "RESULT key=value ..." line. The simulated stations live in a thread of
// their own, so the main thread's CPU time is the window's and the link's alone.
//
// Sockets: N stations take 3N descriptors (listener, accepted, client). The soft limit on open
// files is raised to the hard limit at start; a fleet that still does not fit is refused.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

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
    explicit SimFleet(int n)
        : homes(size_t(qBound(1, (n + stationsPerSimThread - 1) / stationsPerSimThread, maxSimThreads)))
        , sims(size_t(n), nullptr)
    {
        for (size_t t = 0; t < homes.size(); ++t) {
            Home &h = homes[t];
            h.thread.start();
            h.object.moveToThread(&h.thread);
            QMetaObject::invokeMethod(&h.object, [this, n, t] {
                for (int i = int(t); i < n; i += int(homes.size())) {
                    auto *sim = new StationSim;
                    sim->setStationType(stationType);
                    sim->status.stationType = stationType;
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
    // ports empty: stations on port 5000 that nobody serves (they are never connected).
    Workstation(int n, const std::function<quint16(int)> &port)
    {
        QDir::setCurrent(dir.path());
        platform::overrideProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("cfg"));
        {
            QSettings settings(SettingsService::configFilePath(), QSettings::IniFormat);
            // Rounds are started by the bench, one at a time; everything else keeps its default.
            settings.setValue(QStringLiteral("statusTimer"), QStringLiteral("86400"));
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

// Stations nobody serves: the list only.
quint16 unservedPort(int) { return 5000; }

int runStartup(int n)
{
    Workstation ws(n, unservedPort);
    const double t0 = monotonicSeconds();
    ws.build();
    const double built = monotonicSeconds() - t0;
    QCoreApplication::processEvents();   // the first layout and paint
    const double shown = monotonicSeconds() - t0;
    result(QStringLiteral("startup n=%1 build_ms=%2 shown_ms=%3 peak_rss_mib=%4")
               .arg(n)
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

// Every case in a child process of `program`; returns its RESULT line.
QString runChild(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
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
    const QList<QStringList> cases = {
        {"round", "100"}, {"round", "500"}, {"round", "2000"}, {"startup", "9000"}, {"tree", "9000"},
    };
    for (const QStringList &c : cases) {
        for (const QString &program : programs) {
            const QString line = runChild(program, QStringList(c) << QStringLiteral("--cap")
                                                                   << QString::number(capSeconds));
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

    int capSeconds = defaultCapSeconds;
    const int capAt = args.indexOf(QStringLiteral("--cap"));
    if (capAt >= 0 && capAt + 1 < args.size()) {
        capSeconds = args.at(capAt + 1).toInt();
        args.erase(args.begin() + capAt, args.begin() + capAt + 2);
    }
    QStringList programs = {QCoreApplication::applicationFilePath()};
    const int againstAt = args.indexOf(QStringLiteral("--against"));
    if (againstAt >= 0 && againstAt + 1 < args.size()) {
        programs << args.at(againstAt + 1);
        args.erase(args.begin() + againstAt, args.begin() + againstAt + 2);
    }

    if (args.isEmpty())
        return runAll(programs, capSeconds);
    const int n = args.value(1).toInt();
    if (n <= 0) {
        std::fprintf(stderr, "bench_fleet: round|startup|tree N [--cap SECONDS] | [--against PROGRAM]\n");
        return 2;
    }
    if (args.at(0) == QLatin1String("round"))
        return runRound(n, capSeconds);
    if (args.at(0) == QLatin1String("startup"))
        return runStartup(n);
    if (args.at(0) == QLatin1String("tree"))
        return runTree(n);
    std::fprintf(stderr, "bench_fleet: unknown case %s\n", qPrintable(args.at(0)));
    return 2;
}
