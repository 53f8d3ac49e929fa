// The configuration window's cost to the operator: opening a type-106 window (form, defaults and
// every table: about 5,000 items and 1,080 cell combo boxes), a reset to defaults of an open,
// shown window, and collecting a full type-106 configuration into the parameter table (about
// 1,500 entries, the 605 port records twice) and applying it back to the window after a reset,
// as reading from a station or a file does. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include "config/configdats.h"
#include "config/configdatsform.h"
#include "config/configparamtable.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"
#include "stations/atc.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

ATC *station106()
{
    static ATC station;
    station.setId(QStringLiteral("106"));
    station.setIP(QStringLiteral("10.0.0.6"));
    station.setType(106);
    return &station;
}

void BM_OpenType106(benchmark::State &state)
{
    for (auto _ : state) {
        CONFIGDATS window(nullptr, true, true, station106());
        benchmark::DoNotOptimize(window.portBlockedFlags.size());
    }
}
BENCHMARK(BM_OpenType106)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ResetType106(benchmark::State &state)
{
    CONFIGDATS window(nullptr, true, false, station106());
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.setDefaults();
        QApplication::processEvents();        // the repaint the reset causes
    }
}
BENCHMARK(BM_ResetType106)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Reference: the same reset when every cell combo box has to be made anew (as a fill that clears
// its tables first would do), to show what keeping them saves.
void BM_ResetType106FreshCombos(benchmark::State &state)
{
    CONFIGDATS window(nullptr, true, false, station106());
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.form()->tableWidget_9->setRowCount(0);
        window.form()->tableWidget_15->setRowCount(0);
        window.setDefaults();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ResetType106FreshCombos)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CollectType106(benchmark::State &state)
{
    CONFIGDATS window(nullptr, true, false, station106());
    for (auto _ : state) {
        window.collectAllParams();
        benchmark::DoNotOptimize(ConfigParamTable::instance()->count());
    }
    state.counters["entries"] = ConfigParamTable::instance()->count();
}
BENCHMARK(BM_CollectType106)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ApplyType106(benchmark::State &state)
{
    CONFIGDATS source(nullptr, true, false, station106());
    source.collectAllParams();
    CONFIGDATS window(nullptr, true, false, station106());
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        if (!window.applyParamsToForm(true))
            state.SkipWithError("refused");
        QApplication::processEvents();        // the repaint the application causes
    }
}
BENCHMARK(BM_ApplyType106)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    platform::overrideProgramFolder(dir.path());
    QDir().mkpath(QStringLiteral("cfg"));
    Singleton<MainLog>::instance()->setLogPath(dir.path() + QStringLiteral("/log/"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
