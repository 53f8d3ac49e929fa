// What the operator waits: wall-clock seconds from pressing to "done" (operationEnded, Done),
// with the real SERIALPORTS over TCP on loopback against the simulator at the default settings
// (send tick SendMessageTimer 5000 ms). Each case runs once, on a fresh link and station.
//
//   configWrite      a one-parameter write at a station that answers in answer_ms, after
//                    `earlier` such writes (0: its answer time not learned yet), each started
//                    once the one before is done, as an operator would
//   wanStatistics    the WAN statistics reading of 3 parts, each asked when the part before came,
//                    as the statistics window asks, until it has asked all (askedAll)
//   sipAbonents      the FXS subscribers reading of 2 parts, the same way
//
// The station answers every request answer_ms after it came, a resent copy too. Resends are
// part of the figures: a station's first request is resent after one send interval, so a
// station that answers in 5 s races that resend and either may come first. Counters: done_s,
// pressing to done; checking_s, from the check after the last answer ("Ответы ЦАТС
// проверяются") to done; sent, the requests of the timed operation the station received,
// copies included (more than its parts: a copy went out).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "commands/sipabonents.h"
#include "commands/wanstatistics.h"
#include "frame/datsmsg.h"
#include "initServices/settingsservice.h"
#include "eventwait.h"
#include "link/serialports.h"
#include "ownsettings.h"
#include "platform/programinfo.h"
#include "station-sim/stationsim.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using benchwait::DeadlineMs;
using benchwait::waitFor;
constexpr int WanParts = 3;

// A simulated station and the link connected to it, watching the ends of one operation at a time.
struct Rig {
    StationSim sim;
    SERIALPORTS link;
    QByteArray ident;
    int watched = 0;            // the operation whose end is awaited
    bool ended = false;
    SERIALPORTS::OperationEnd end;
    qint64 checkingAt = -1;     // on `clock`, when its check after the last answer began
    qint64 endAt = -1;          // and when it ended
    QElapsedTimer clock;

    explicit Rig(int answerMs)
    {
        sim.fillDemo();
        sim.setFailure(StationSim::Failure::Delay, answerMs);
        clock.start();
        QObject::connect(&link, &SERIALPORTS::operationEnded, [this](const SERIALPORTS::OperationEnd &e) {
            if (e.id == watched) {
                end = e;
                ended = true;
                endAt = clock.elapsed();
            }
        });
        QObject::connect(&link, &SERIALPORTS::operationChecking, [this](int id, const QByteArray &, int) {
            if (id == watched)
                checkingAt = clock.elapsed();
        });
    }

    bool connect()
    {
        if (!sim.listen())
            return false;
        ident = sim.atcIdent();
        link.setDigest(ident, StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin")));
        bool up = false;
        QObject::connect(&link, &SERIALPORTS::openTCPIP, [&up] { up = true; });
        link.connectToDATS(sim.host(), QString::number(sim.port()), ident, sim.stationType());
        const bool ok = waitFor([&up] { return up; }, 10000);
        QObject::disconnect(&link, &SERIALPORTS::openTCPIP, nullptr, nullptr);
        return ok;
    }

    // Presses: `ask` queues the operation's first request; then waits for its end. Empty: done;
    // else why not.
    QString press(Kind kind, const std::function<void()> &ask)
    {
        ended = false;
        checkingAt = -1;
        ask();
        watched = link.operationId(ident, kind);
        if (watched == 0)
            return QStringLiteral("nothing queued");
        if (!waitFor([this] { return ended; }))
            return QStringLiteral("no end within the deadline");
        if (end.outcome != Outcome::Done)
            return QStringLiteral("ended %1: %2").arg(int(end.outcome)).arg(end.text);
        return QString();
    }
};

void report(benchmark::State &state, const Rig &rig, double doneS, quint8 code, int before)
{
    state.counters["done_s"] = doneS;
    state.counters["checking_s"] = rig.checkingAt < 0 ? 0 : double(rig.endAt - rig.checkingAt) / 1000;
    state.counters["sent"] = rig.sim.receivedWithCode(code).size() - before;
}

double secondsSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void configWrite(benchmark::State &state)
{
    const int answerMs = int(state.range(0));
    const int earlier = int(state.range(1));
    Rig rig(answerMs);
    if (!rig.connect()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    int value = 1800;
    auto write = [&rig, &value] {
        rig.link.sendReqSetParam(rig.sim.stationByte(), rig.ident, QStringLiteral("SipServer"),
                                 QStringLiteral("controlTime"), QByteArray::number(value++), 0);
    };
    for (int i = 0; i < earlier; ++i) {
        const QString why = rig.press(Kind::ConfigWrite, write);
        if (!why.isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("an earlier write: ") + why));
            return;
        }
    }
    const quint8 code = ::code(DATSFunction::SetParam);
    const int before = rig.sim.receivedWithCode(code).size();
    double doneS = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString why = rig.press(Kind::ConfigWrite, write);
        doneS = secondsSince(t);
        if (!why.isEmpty()) {
            state.SkipWithError(qPrintable(why));
            return;
        }
    }
    report(state, rig, doneS, code, before);
}

void wanStatistics(benchmark::State &state)
{
    const int answerMs = int(state.range(0));
    Rig rig(answerMs);
    // Three remote stations, one a part.
    while (rig.sim.ordinary.wanRecords.size() < WanParts) {
        QByteArray r = rig.sim.ordinary.wanRecords.constLast();
        r[1] = char(quint8(r.at(1)) + 1);
        rig.sim.ordinary.wanRecords.append(r);
    }
    rig.sim.ordinary.wanRecordsPerAnswer = 1;
    if (!rig.connect()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    wanstatistics::Reading reading;
    int parts = 0;
    // The statistics window: a part that is not the last asks for the next one.
    QObject::connect(&rig.link, &SERIALPORTS::takeStatisticSSPD, [&](const QByteArray &msg) {
        ++parts;
        const wanstatistics::Reading::Step step = reading.takeReply(msg, QDateTime::currentDateTime());
        if (step.outcome == wanstatistics::Reading::Outcome::Next)
            rig.link.sendReqStatisticSSPD(rig.sim.stationByte(), rig.ident, step.nextCount);
        else
            rig.link.askedAll(rig.ident, Kind::Statistic, QStringLiteral("Чтение статистики по порту WAN завершено"));
    });
    const quint8 code = ::code(DATSFunction::StatisticSSPD);
    double doneS = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString why = rig.press(Kind::Statistic, [&] {
            rig.link.sendReqStatisticSSPD(rig.sim.stationByte(), rig.ident, reading.start());
        });
        doneS = secondsSince(t);
        if (!why.isEmpty()) {
            state.SkipWithError(qPrintable(why));
            return;
        }
    }
    if (parts != WanParts) {
        state.SkipWithError(qPrintable(QStringLiteral("%1 parts taken, not %2").arg(parts).arg(WanParts)));
        return;
    }
    report(state, rig, doneS, code, 0);
}

void sipAbonents(benchmark::State &state)
{
    const int answerMs = int(state.range(0));
    Rig rig(answerMs);
    rig.sim.ordinary.sipSlotsPerAnswer = 16;        // the 32 FXS slots in two parts
    if (!rig.connect()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    sipabonents::Reading reading;
    int parts = 0;
    QString failed;
    // The subscribers window: the slots still outstanding are asked for next.
    QObject::connect(&rig.link, &SERIALPORTS::takeInfoRegistrAbonents, [&](const QByteArray &msg) {
        ++parts;
        const sipabonents::Reading::Step step = reading.takeReply(msg);
        switch (step.outcome) {
        case sipabonents::Reading::Outcome::Next:
            rig.link.sendReqRegistrAbonents(rig.sim.stationByte(), rig.ident, reading.abonentsType(), step.nextMask);
            break;
        case sipabonents::Reading::Outcome::Finished:
            rig.link.askedAll(rig.ident, Kind::Abonents, QStringLiteral("done"));
            break;
        case sipabonents::Reading::Outcome::Incomplete:
            failed = QStringLiteral("the reading stopped incomplete");
            break;
        case sipabonents::Reading::Outcome::Dropped:
            break;
        }
    });
    const quint8 code = ::code(DATSFunction::RegistrAbonents);
    double doneS = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString why = rig.press(Kind::Abonents, [&] {
            const QByteArray mask = reading.start(true);
            rig.link.sendReqRegistrAbonents(rig.sim.stationByte(), rig.ident, reading.abonentsType(), mask);
        });
        doneS = secondsSince(t);
        if (!why.isEmpty() || !failed.isEmpty()) {
            state.SkipWithError(qPrintable(why.isEmpty() ? failed : why));
            return;
        }
    }
    if (parts != 2) {
        state.SkipWithError(qPrintable(QStringLiteral("%1 parts taken, not 2").arg(parts)));
        return;
    }
    report(state, rig, doneS, code, 0);
}

} // namespace

BENCHMARK(configWrite)
    ->ArgNames({"answer_ms", "earlier"})
    ->Args({1000, 0})
    ->Args({1000, 5})
    ->Args({5000, 0})
    ->Args({5000, 5})
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(wanStatistics)
    ->ArgNames({"answer_ms"})
    ->Arg(5000)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(sipAbonents)
    ->ArgNames({"answer_ms"})
    ->Arg(5000)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);      // the link's frame traces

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
