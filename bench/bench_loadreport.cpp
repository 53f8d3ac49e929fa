// Traffic-load report over generated connection logs of 20 and 200 MB: the generator's
// throughput beside `grep -c` of one event code over the same file (the floor of reading
// it), and the growth of its time from 20 to 200 MB. A third log, every line an event of a
// known code, is the worst case of line recognition.
#include "logs/loadreport/loadreport.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>

namespace {

// Decimal megabytes: a 20 MB log aims at 20,000,000 bytes.
const int64_t MB = 1000 * 1000;
// One call in about 25 KB of log: 8000 calls in 200 MB, within the 8192-call limit.
const int64_t BYTES_PER_CALL = 25 * 1000;
const time_t LOG_START = 1773273600;   // 12.03.2026 00:00:00 UTC

// An empty path means the log is not made yet, or mkstemp failed; bytes is the sum of fprintf's
// returns, not a stat of the file.
struct LogFile {
    std::string path;
    int64_t bytes = 0;
};

// Keyed by megabytes * 2 + eventsOnly (200 MB of event lines only is key 401), so BM_LoadReport
// and BM_GrepCount read the same file; main unlinks them all at the end.
std::map<int, LogFile> logs;
// Mean seconds per iteration under names such as "report200" or "grepEvents200", which main reads
// to print its ratios.
std::map<std::string, double> secondsPerRun;

// 24 names, indexed by next(24); the count and that modulus must change together.
const char *const SUBSCRIBERS[] = {"FXS001", "FXS002", "FXS003", "FXS004", "FXS005", "FXS006",
                                   "FXS007", "FXS008", "FXS009", "FXS010", "FXS011", "FXS012",
                                   "FXS013", "FXS014", "FXS015", "FXS016", "LIP001", "LIP002",
                                   "LIP003", "LIP004", "LIP005", "LIP006", "LIP007", "LIP008"};
// 11 names, indexed by next(11).
const char *const TRUNKS[] = {"FXO001", "FXO002", "FXO003", "FXO004", "PRI001", "PRI002",
                              "PRI003", "PRI010", "PRI020", "PRI030", "SPD0"};

struct Writer {
    FILE *f;
    int64_t bytes = 0;
    unsigned number = 0;
    void line(time_t t, int code, const char *text)
    {
        struct tm tm;
        gmtime_r(&t, &tm);
        // The number wraps at a million: the millionth line prints 000000. The code is printed
        // %08d, so 22004 appears as 00022004, the string BM_GrepCount searches for.
        int n = fprintf(f, "%06u | %02d.%02d.%04d %02d:%02d:%02d | 005 | %08d | %s\n", ++number % 1000000,
                        tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                        code, text);
        bytes += n;
    }
};

// A day of traffic: calls of every outcome among the event lines the station writes about
// each call (dialling, routing, tones, codecs), which the report reads past; with eventsOnly
// those lines are "завершен" events instead, which the report must recognise and look up.
LogFile makeLog(int megabytes, bool eventsOnly)
{
    LogFile log;
    // mkstemp writes the real name over the XXXXXX in place, so path is the file's name from here
    // on.
    char path[] = "/tmp/bench_loadreport_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return log;
    Writer w{fdopen(fd, "w")};
    setvbuf(w.f, nullptr, _IOFBF, 1 << 20);
    const int64_t target = megabytes * MB;
    const int64_t calls = target / BYTES_PER_CALL;
    // Calls are spread evenly over 86000 s: 20 MB gives 800 calls, one every 107.5 s.
    const double step = 86000.0 / (double)calls;
    unsigned x = 12345;
    // A fixed-seed linear congruential generator, so every run writes the same log as long as the
    // draws keep their order; the low 8 bits are dropped.
    auto next = [&x](unsigned n) { x = x * 1103515245u + 12345u; return (x >> 8) % n; };
    char text[512], pair[128];
    for (int64_t c = 0; c < calls; ++c) {
        time_t t = LOG_START + (time_t)(c * step);
        const char *a = SUBSCRIBERS[next(24)];
        const char *b = next(3) ? SUBSCRIBERS[next(24)] : TRUNKS[next(11)];
        // A pair drawn with the same name at both ends takes FXS016 as its second end.
        if (!strcmp(a, b))
            b = "FXS016";
        snprintf(pair, sizeof pair, "&lt;%s&gt; и &lt;%s&gt;", a, b);
        snprintf(text, sizeof text, "Попытка установления связи между %s, номер &lt;%u&gt;", pair, 200 + next(800));
        w.line(t, 22004, text);
        // the other lines of this call until the next one
        const int64_t until = (c + 1) * target / calls;
        // 0 to 6 is a connected call, 7 a busy one, 8 and 9 unanswered: 70/10/20 percent.
        const unsigned outcome = next(10);
        // About 400 bytes are kept for the call's closing lines. The loop stops once the budget
        // reaches zero or less, so the last filler line may overshoot it.
        int64_t budget = until - w.bytes - 400;
        while (budget > 0) {
            static const int other[] = {22008, 22009, 22010, 22011, 22012, 22013, 22014, 22015,
                                        22021, 22022, 22023, 22024, 22025, 22026, 22027, 22028};
            int code = other[next(16)];
            if (eventsOnly) {
                // Every filler line becomes a "завершен" event, the worst case for recognising
                // lines.
                code = 22006;
                snprintf(text, sizeof text, "Вызов &lt;%s&gt; - &lt;%s&gt; завершен, номер &lt;%u&gt;",
                         SUBSCRIBERS[next(24)], TRUNKS[next(11)], next(100000));
            } else {
                snprintf(text, sizeof text, "Канал &lt;%s&gt;: событие сигнализации %u, кодек &lt;G.711A&gt;, "
                                            "задержка &lt;%u&gt; мс, тон &lt;%u&gt;",
                         a, next(100000), next(300), next(10));
            }
            int64_t before = w.bytes;
            w.line(t + (time_t)next(5), code, text);
            budget -= w.bytes - before;
        }
        snprintf(text, sizeof text, "Вызов %s", pair);
        if (outcome < 7) {
            snprintf(text, sizeof text, "Установлена связь между %s", pair);
            w.line(t + 8, 22005, text);
            snprintf(text, sizeof text, "Вызов %s завершен абонентом", pair);
            w.line(t + 8 + 30 + (time_t)next(300), 22020, text);
            snprintf(text, sizeof text, "Вызов %s завершен, длительность &lt;%u.%u&gt;", pair, next(300), next(10));
            w.line(t + 8 + 30 + (time_t)next(300), 22007, text);
        } else if (outcome == 7) {
            snprintf(text, sizeof text, "Вызываемый канал занят: %s", pair);
            w.line(t + 2, 22019, text);
        } else {
            snprintf(text, sizeof text, "Вызов %s завершен без ответа", pair);
            w.line(t + 40, 22001, text);
        }
    }
    fclose(w.f);
    log.path = path;
    log.bytes = w.bytes;
    return log;
}

const LogFile &logOf(int megabytes, bool eventsOnly)
{
    // Makes the log on first use and keeps it for every later benchmark case.
    LogFile &log = logs[megabytes * 2 + eventsOnly];
    if (log.path.empty())
        log = makeLog(megabytes, eventsOnly);
    return log;
}

void record(benchmark::State &state, const std::string &name, int64_t bytes, double seconds)
{
    // Throughput counts the log's size once per iteration.
    state.SetBytesProcessed(state.iterations() * bytes);
    secondsPerRun[name] = seconds / (double)state.iterations();
}

double now()
{
    // This is a timer separate from the benchmark's own, so that only the timed calls add up in
    // each total.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

void BM_LoadReport(benchmark::State &state)
{
    // Local time is set to UTC, the zone of the Writer's gmtime_r timestamps.
    setenv("TZ", "UTC", 1);
    tzset();
    const int megabytes = (int)state.range(0);
    const bool eventsOnly = state.range(1) != 0;
    const LogFile &log = logOf(megabytes, eventsOnly);
    if (log.path.empty()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    // The report's echo output is sent to /dev/null, so the terminal takes no part in the timing.
    FILE *echo = fopen("/dev/null", "w");
    loadReportSetEchoStream(echo);
    const std::string out = log.path + ".html";
    // The span is one day from LOG_START, which holds every call start; the generator spreads them
    // over 86000 s.
    LoadReportRequest request{log.path.c_str(), out.c_str(), (int64_t)LOG_START,
                              (int64_t)LOG_START + 86400, (int64_t)LOG_START, 105};
    double total = 0;
    for (auto _ : state) {
        double t0 = now();
        // Only this call adds to total; the setup and cleanup around the loop are not counted.
        int32_t rc = buildLoadReport(request);
        total += now() - t0;
        if (rc != 0) {
            char text[LOAD_REPORT_TEXT_SIZE];
            state.SkipWithError(loadReportErrorText(text));
            break;
        }
    }
    loadReportSetEchoStream(nullptr);
    fclose(echo);
    // The page is not kept; only the time is recorded.
    unlink(out.c_str());
    record(state, (eventsOnly ? "events" : "report") + std::to_string(megabytes), log.bytes, total);
}

void BM_GrepCount(benchmark::State &state)
{
    const int megabytes = (int)state.range(0);
    const bool eventsOnly = state.range(1) != 0;
    const LogFile &log = logOf(megabytes, eventsOnly);
    // the C locale gives grep its fastest byte search
    const std::string command = "LC_ALL=C grep -c 00022004 " + log.path;
    double total = 0;
    for (auto _ : state) {
        double t0 = now();
        // The time includes starting the shell and grep, as well as the search.
        FILE *p = popen(command.c_str(), "r");
        char count[64] = {};
        if (!p || !fgets(count, sizeof count, p)) {
            state.SkipWithError("grep failed");
            break;
        }
        pclose(p);
        total += now() - t0;
        benchmark::DoNotOptimize(count);
    }
    record(state, (eventsOnly ? "grepEvents" : "grep") + std::to_string(megabytes), log.bytes, total);
}

// The arguments are {megabytes, eventsOnly}.
BENCHMARK(BM_LoadReport)->Args({20, 0})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GrepCount)->Args({20, 0})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto seconds = [](const std::string &name) {
        auto it = secondsPerRun.find(name);
        return it == secondsPerRun.end() ? 0.0 : it->second;
    };
    // Both runs cover the same bytes, so the speed ratio is grep's time over the report's: grep at
    // 0.3 s and the report at 1.0 s gives 0.30.
    if (seconds("report200") > 0 && seconds("grep200") > 0)
        printf("report speed / grep -c speed on 200 MB: %.2f (goal at least 0.30)\n",
               seconds("grep200") / seconds("report200"));
    if (seconds("events200") > 0 && seconds("grepEvents200") > 0)
        printf("report speed / grep -c speed on 200 MB of event lines only: %.2f\n",
               seconds("grepEvents200") / seconds("events200"));
    // The log is ten times larger, so a report that scales linearly gives about 10x.
    if (seconds("report20") > 0 && seconds("report200") > 0)
        printf("report time 200 MB / 20 MB: %.2fx (goal at most 11x)\n",
               seconds("report200") / seconds("report20"));
    // The temporary logs go only after every benchmark has run, because the cases share them.
    for (auto &entry : logs)
        if (!entry.second.path.empty())
            unlink(entry.second.path.c_str());
    return 0;
}
