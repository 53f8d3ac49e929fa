// What one dropped frame costs a configuration write, and what the reconnect it may cost takes:
// the real SERIALPORTS over TCP on loopback against the simulator at the default settings (send
// tick SendMessageTimer 5000 ms), as bench_operator runs it.
//
//   droppedFrameWrite  a two-parameter write at a station that answers in answer_ms, after
//                      `earlier` one-parameter writes (its answer time learned), whose first
//                      frame the station drops: the first parameter is resent one wait later and
//                      answered, its first copy is awaited past its linger, and the second
//                      parameter goes out. Once. Counters: done_s, pressing to "done"; sent, the
//                      write's frames the station received (3: the dropped one, its resend, the
//                      second parameter); reopens, the connections opened anew on the way; and
//                      for a reopen, the times below.
//   reconnect          the same write `writes` times on one link; its time is the reconnect
//                      alone: from the link's decision to open the station's connection anew to
//                      the second parameter written on the new connection (reconnect_ms; from
//                      the link's trace). Also from that decision: connect_ms, the new connection
//                      reported open; arrive_ms, the request received by the station; and cpu_ms,
//                      the CPU time the program's thread spent on the reconnect (what reconnect_ms
//                      has beyond it is time the thread waited for a CPU: the machine's load). Min,
//                      median and max over the writes. And done_s, each write pressing to
//                      "done" (first_done_s the first; worst_to_first, the slowest over it).
//
// The station runs in a thread of its own, as a station is elsewhere: its accepting the new
// connection and closing the old one are no part of the program's reconnect.
//
// A link that sends the second parameter on the same connection (no reopen) has no reconnect to
// time: `reconnect` then stops with an error that says so.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "frame/datsmsg.h"
#include "initServices/loglevel.h"
#include "eventwait.h"
#include "link/serialports.h"
#include "ownsettings.h"
#include "station-sim/stationsim.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using benchwait::DeadlineMs;
using benchwait::waitFor;
const QString OpenedAnew = QStringLiteral("Соединение с ЦАТС открыто заново");

QElapsedTimer since;                    // every mark below is on this clock, in ns

// What the link's trace (velmar.link) tells of a reopen: when it was decided and when the
// request it was for went out on the new connection. -1: not yet.
struct TraceMarks {
    qint64 decided = -1;
    qint64 written = -1;
    qint64 cpuDecided = -1;
    qint64 cpuWritten = -1;
} trace;

qint64 threadCpuNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void handler(QtMsgType, const QMessageLogContext &context, const QString &msg)
{
    // The link's other traces (frames in and out) are not timed and not printed.
    if (!context.category || qstrcmp(context.category, "velmar.link") != 0)
        return;
    if (msg.startsWith(QLatin1String("reopen before request"))) {
        if (trace.decided < 0) {
            trace.decided = since.nsecsElapsed();
            trace.cpuDecided = threadCpuNs();
        }
    } else if (msg.startsWith(QLatin1String("sent request")) && trace.decided >= 0 && trace.written < 0) {
        trace.written = since.nsecsElapsed();
        trace.cpuWritten = threadCpuNs();
    }
}

// The simulated station in a thread of its own, as a station is elsewhere: its accepting the new
// connection and closing the old one are not the link's time.
class SimThread
{
public:
    SimThread()
    {
        thread.start();
        home.moveToThread(&thread);
        run([this] { sim = new StationSim; });
    }
    ~SimThread()
    {
        run([this] { delete sim; });
        thread.quit();
        thread.wait();
    }
    // Runs fn in the station's thread; returns once it has run.
    void run(const std::function<void()> &fn) { QMetaObject::invokeMethod(&home, fn, Qt::BlockingQueuedConnection); }
    int received(quint8 function)
    {
        int n = 0;
        run([&] { n = sim->receivedWithCode(function).size(); });
        return n;
    }
    StationSim *sim = nullptr;          // touched in its own thread only, through run()

private:
    QThread thread;
    QObject home;
};

// A simulated station and the link connected to it, watching the end of one write at a time and
// the marks of a reopen on its way.
struct Rig {
    SimThread station;
    SERIALPORTS link;
    QByteArray ident;
    quint8 stationByte = 0;
    int watched = 0;
    bool ended = false;
    SERIALPORTS::OperationEnd end;
    int reopens = 0;                // Warning lines of a connection opened anew
    std::atomic<qint64> warned{-1};     // the first one's time
    qint64 connected = -1;          // the new connection reported open
    std::atomic<qint64> arrived{-1};    // the first write frame received on it (station's thread)
    int value = 0;

    explicit Rig(int answerMs)
    {
        station.run([this, answerMs] {
            StationSim *sim = station.sim;
            sim->fillDemo();
            sim->setFailure(StationSim::Failure::Delay, answerMs);
            QObject::connect(sim, &StationSim::frameReceived, sim, [this](const QByteArray &frame) {
                if (warned >= 0 && arrived < 0 && frame.size() > 1
                    && quint8(frame.at(1)) == ::code(DATSFunction::SetParam))
                    arrived = since.nsecsElapsed();
            });
        });
        QObject::connect(&link, &SERIALPORTS::operationEnded, [this](const SERIALPORTS::OperationEnd &e) {
            if (e.id == watched) {
                end = e;
                ended = true;
            }
        });
        QObject::connect(&link, &SERIALPORTS::WriteInConsole, [this](int level, const QString &line, const QByteArray &) {
            if (level == loglevel::Warning && line.endsWith(QStringLiteral("соединение открывается заново"))) {
                if (reopens++ == 0)
                    warned = since.nsecsElapsed();
            } else if (line == OpenedAnew && warned >= 0 && connected < 0) {
                connected = since.nsecsElapsed();
            }
        });
    }

    bool connect()
    {
        bool listening = false;
        QString host;
        quint16 port = 0;
        int type = 0;
        station.run([&] {
            StationSim *sim = station.sim;
            listening = sim->listen();
            ident = sim->atcIdent();
            stationByte = sim->stationByte();
            host = sim->host();
            port = sim->port();
            type = sim->stationType();
        });
        if (!listening)
            return false;
        link.setDigest(ident, StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin")));
        bool up = false;
        QObject::connect(&link, &SERIALPORTS::openTCPIP, [&up] { up = true; });
        link.connectToDATS(host, QString::number(port), ident, type);
        const bool ok = waitFor([&up] { return up; }, 10000);
        QObject::disconnect(&link, &SERIALPORTS::openTCPIP, nullptr, nullptr);
        return ok;
    }

    void setParam(const char *name)
    {
        link.sendReqSetParam(stationByte, ident, QStringLiteral("SipServer"), QString::fromLatin1(name),
                             QByteArray::number(1800 + value++), 0);
    }

    // One write of `parameters` (1 or 2) pressed, then waited for. Empty: done; else why not.
    QString write(int parameters)
    {
        ended = false;
        reopens = 0;
        warned = connected = arrived = -1;
        trace = TraceMarks();
        setParam("controlTime");
        if (parameters > 1)
            setParam("serverport_udp");
        watched = link.operationId(ident, Kind::ConfigWrite);
        if (watched == 0)
            return QStringLiteral("nothing queued");
        if (!waitFor([this] { return ended; }))
            return QStringLiteral("no end within the deadline");
        if (end.outcome != Outcome::Done)
            return QStringLiteral("ended %1: %2").arg(int(end.outcome)).arg(end.text);
        return QString();
    }

    // `earlier` one-parameter writes, so that the station's answer time is learned.
    QString learn(int earlier)
    {
        for (int i = 0; i < earlier; ++i) {
            const QString why = write(1);
            if (!why.isEmpty())
                return QStringLiteral("an earlier write: ") + why;
        }
        return QString();
    }
};

double msBetween(qint64 from, qint64 to)
{
    return from < 0 || to < 0 ? -1 : double(to - from) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void spread(benchmark::State &state, const char *name, std::vector<double> v)
{
    if (v.empty())
        return;
    std::sort(v.begin(), v.end());
    state.counters[std::string(name) + "_min"] = v.front();
    state.counters[std::string(name) + "_med"] = median(v);
    state.counters[std::string(name) + "_max"] = v.back();
}

void droppedFrameWrite(benchmark::State &state)
{
    Rig rig(int(state.range(0)));
    if (!rig.connect()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    const QString why = rig.learn(int(state.range(1)));
    if (!why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    const quint8 code = ::code(DATSFunction::SetParam);
    const int before = rig.station.received(code);
    double doneS = 0;
    for (auto _ : state) {
        rig.station.run([&rig] { rig.station.sim->dropRequest(1); });
        const qint64 start = since.nsecsElapsed();
        const QString failed = rig.write(2);
        doneS = double(since.nsecsElapsed() - start) / 1e9;
        if (!failed.isEmpty()) {
            state.SkipWithError(qPrintable(failed));
            return;
        }
    }
    state.counters["done_s"] = doneS;
    state.counters["sent"] = rig.station.received(code) - before;
    state.counters["reopens"] = rig.reopens;
    if (rig.reopens > 0) {
        state.counters["reconnect_ms"] = msBetween(trace.decided, trace.written);
        state.counters["connect_ms"] = msBetween(trace.decided, rig.connected);
        state.counters["arrive_ms"] = msBetween(trace.decided, rig.arrived);
    }
}

void reconnect(benchmark::State &state)
{
    Rig rig(int(state.range(0)));
    if (!rig.connect()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    const QString why = rig.learn(int(state.range(1)));
    if (!why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    std::vector<double> reconnectMs, connectMs, arriveMs, cpuMs, doneS;
    for (auto _ : state) {
        rig.station.run([&rig] { rig.station.sim->dropRequest(1); });
        const qint64 start = since.nsecsElapsed();
        const QString failed = rig.write(2);
        doneS.push_back(double(since.nsecsElapsed() - start) / 1e9);
        if (!failed.isEmpty()) {
            state.SkipWithError(qPrintable(failed));
            return;
        }
        if (rig.reopens == 0) {
            state.SkipWithError("no reconnect: the second parameter went out on the same connection");
            return;
        }
        if (trace.decided < 0 || trace.written < 0) {
            state.SkipWithError("the link's trace told no reopen and send");
            return;
        }
        reconnectMs.push_back(msBetween(trace.decided, trace.written));
        connectMs.push_back(msBetween(trace.decided, rig.connected));
        arriveMs.push_back(msBetween(trace.decided, rig.arrived));
        cpuMs.push_back(msBetween(trace.cpuDecided, trace.cpuWritten));
        state.SetIterationTime(reconnectMs.back() / 1e3);
    }
    spread(state, "reconnect_ms", reconnectMs);
    spread(state, "connect_ms", connectMs);
    spread(state, "arrive_ms", arriveMs);
    spread(state, "cpu_ms", cpuMs);
    // Each dropped-frame write against the first: a station that drops frames pays each time what
    // it paid the first time.
    if (!doneS.empty()) {
        state.counters["first_done_s"] = doneS.front();
        spread(state, "done_s", doneS);
        state.counters["worst_to_first"] = *std::max_element(doneS.begin(), doneS.end()) / doneS.front();
    }
}

} // namespace

BENCHMARK(droppedFrameWrite)
    ->ArgNames({"answer_ms", "earlier"})
    ->Args({100, 5})
    ->Args({1000, 5})
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(reconnect)
    ->ArgNames({"answer_ms", "earlier"})
    ->Args({100, 5})
    ->Args({1000, 5})
    ->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    since.start();
    qInstallMessageHandler(handler);
    // The link's trace tells the reopen and the send that follows it; off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("velmar.link.debug=true"));

    // A settings file of our own with the default send tick, as a workstation has it.
    QTemporaryDir dir;
    ownsettings::useFolder(dir);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
