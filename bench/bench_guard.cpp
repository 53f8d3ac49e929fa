// What the guard costs: how long a one-answer operation (a one-parameter write, say) waits after
// its answer before it is done, at a station that answers in 1 s and in 5 s, on the queue's own
// clock, where nothing is resent. The guard is the function's allowance (smoothed answer time and
// four variations) or twice its latest answers, whichever is less, and the margin: the first
// operation has one sample (its variation taken as half of it, an allowance of three answers) and
// waits twice its answer; later ones follow the smoothed time. bench_operator times the same over
// TCP, resends included. Counters: guard_s, the wait after the answer, and done_s, from the send
// to "done". The timed loop is one guard decision.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "link/requestqueue.h"

namespace {

const QByteArray Station = QByteArray::fromHex("7f000001138801");
const QByteArray Write = QByteArray::fromHex("01410002") + QByteArray("ab");

// Operations of one request at a station answering in answerMs, one after the other; the guard
// of the last one.
void guardAfter(benchmark::State &state)
{
    const int answerMs = int(state.range(0));
    const int operations = int(state.range(1));
    RequestQueue q;
    q.setInterval(5000);
    qint64 now = 0;
    qint64 guardMs = 0;
    for (int i = 0; i < operations; ++i) {
        q.add(Write, Station, i + 1);
        const RequestQueue::Decision d = q.next(now);
        q.sent(d.request, now);
        now += answerMs;
        q.answer(Station, 0x41, now);
        const qint64 end = q.guard(Station, 0x41, now);
        guardMs = end - now;
        now = end;
        q.guardEnd(Station, 0x41, now);     // passed: it leaves
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(q.guardTime(Station, 0x41));
    state.counters["guard_s"] = double(guardMs) / 1000;
    state.counters["done_s"] = double(guardMs + answerMs) / 1000;
}

} // namespace

BENCHMARK(guardAfter)
    ->ArgNames({"answer_ms", "operations"})
    ->Args({1000, 1})
    ->Args({1000, 20})
    ->Args({5000, 1})
    ->Args({5000, 20})
    ->Args({100, 1})
    ->Args({100, 20});

BENCHMARK_MAIN();
