// The log converter program (Trelin.exe) on a generated connection log of 150 MB of valid
// records: the check (mode 4) and the conversion to a page (mode 1) beside `gzip -1 -c` of the
// same file in the same run (the floor of reading and writing it once), each a child process
// writing beside the log; the converter's peak resident memory from the child's rusage.
// Goals: mode 1 at least half the speed of gzip -1, peak memory under 64 MiB at any log size.
//
//   bench_logconverter [--before=<an older Trelin.exe>] [--log-mb=<size of the log>]
// times an older converter too, on the same file, and compares its page with this one's.
#include "station-sim/sim_status.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

qint64 logMegabytes = 150;
std::string beforeConverter;

struct Figures
{
    double seconds = 0;
    double peakMiB = 0;
};
std::map<std::string, Figures> figures;     // per run of each benchmark
std::vector<std::string> order;

struct Fixture
{
    QTemporaryDir dir;
    std::string log;
    qint64 bytes = 0;
    bool ok = false;

    Fixture()
    {
        log = (dir.path() + QStringLiteral("/0.log")).toStdString();
        QFile f(QString::fromStdString(log));
        if (!f.open(QIODevice::WriteOnly))
            return;
        static const char *const levels[] = {"08", "08", "08", "08", "16", "02", "04", "08", "32", "08"};
        const qint64 target = logMegabytes * 1000 * 1000;
        QByteArray chunk;
        for (qint64 i = 0; bytes < target; ++i) {
            const int s = int(i / 20);
            const QString text = QStringLiteral("12.03.2026 %1:%2:%3|FXS0%4|%5|Попытка установления связи между "
                                                "<FXS0%4> и <PRI0%6>, номер <%7>, кодек <G.711A> & эхо")
                                     .arg(s / 3600 % 24, 2, 10, QChar('0')).arg(s / 60 % 60, 2, 10, QChar('0'))
                                     .arg(s % 60, 2, 10, QChar('0')).arg(1 + i % 16, 2, 10, QChar('0'))
                                     .arg(QLatin1String(levels[i % 10])).arg(1 + i % 30, 2, 10, QChar('0'))
                                     .arg(200 + i % 800);
            chunk += simLogRecord(text);
            if (chunk.size() > (1 << 20)) {
                bytes += f.write(chunk);
                chunk.clear();
            }
        }
        bytes += f.write(chunk);
        ok = f.flush() && bytes > 0;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs argv as a child with its standard output into outPath (or /dev/null); its exit code,
// wall time and peak resident memory.
int runChild(const std::vector<std::string> &argv, const std::string &outPath, Figures &run)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const double t0 = now();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int fd = open(outPath.empty() ? "/dev/null" : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0)
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    run.seconds = now() - t0;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;   // KiB on Linux
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs argv, which writes pagePath or its standard output into outPath.
void timeRuns(benchmark::State &state, const std::string &name, const std::vector<std::string> &argv,
              const std::string &outPath, const std::string &pagePath)
{
    const Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("cannot write the log");
        return;
    }
    Figures total;
    for (auto _ : state) {
        // Each run writes a new file, as the workstation's runs do.
        state.PauseTiming();
        std::remove(outPath.c_str());
        std::remove(pagePath.c_str());
        state.ResumeTiming();
        Figures run;
        const int code = runChild(argv, outPath, run);
        if (code != 0) {
            state.SkipWithError(("exit code " + std::to_string(code)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        total.seconds += run.seconds;
        total.peakMiB = std::max(total.peakMiB, run.peakMiB);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["peak_MiB"] = total.peakMiB;
    total.seconds /= double(state.iterations());
    figures[name] = total;
    order.push_back(name);
}

std::string pageOf(const std::string &name) { return fixture().log + "." + name + ".html"; }

void BM_Gzip1(benchmark::State &state)
{
    const Fixture &f = fixture();
    timeRuns(state, "gzip -1 -c", {"gzip", "-1", "-c", f.log}, f.log + ".gz", std::string());
}

void converterRun(benchmark::State &state, const std::string &program, const std::string &name)
{
    const Fixture &f = fixture();
    const std::string mode = std::to_string(state.range(0));
    timeRuns(state, "mode " + mode + " " + name, {program, f.log, pageOf(name), mode, "2", "12032026", "03"},
             std::string(), pageOf(name));
}

void BM_Converter(benchmark::State &state) { converterRun(state, VELMAR_CONVERTER, "(this)"); }

void BM_ConverterBefore(benchmark::State &state) { converterRun(state, beforeConverter, "(before)"); }

BENCHMARK(BM_Gzip1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Converter)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "--before=", 9))
            beforeConverter = argv[i] + 9;
        else if (!std::strncmp(argv[i], "--log-mb=", 9))
            logMegabytes = std::max(1ll, std::atoll(argv[i] + 9));
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    if (!beforeConverter.empty()) {
        benchmark::RegisterBenchmark("BM_ConverterBefore", BM_ConverterBefore)->Arg(4)->Arg(1)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    }
    const double megabytes = double(fixture().bytes) / 1e6;
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nlog of %.1f MB\n%-20s %10s %10s %12s\n", megabytes, "", "seconds", "MB/s", "peak MiB");
    for (const std::string &name : order) {
        const Figures &r = figures[name];
        std::printf("%-20s %10.2f %10.1f %12.1f\n", name.c_str(), r.seconds, megabytes / r.seconds, r.peakMiB);
    }
    const auto gzip = figures.find("gzip -1 -c");
    const auto convert = figures.find("mode 1 (this)");
    if (gzip != figures.end() && convert != figures.end())
        std::printf("mode 1 speed / gzip -1 speed: %.2f (goal at least 0.50); mode 1 peak %.1f MiB (goal under 64)\n",
                    gzip->second.seconds / convert->second.seconds, convert->second.peakMiB);
    if (figures.count("mode 1 (before)") && convert != figures.end()) {
        const std::string cmp = "cmp -s '" + pageOf("(before)") + "' '" + pageOf("(this)") + "'";
        std::printf("pages of the two converters %s\n", std::system(cmp.c_str()) == 0 ? "identical" : "DIFFER");
    }
    return 0;
}
