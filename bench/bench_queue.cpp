// The request queue alone, on a clock of its own: what a send step, an answer and a wake cost
// in fleets of 1,000, 10,000 and 50,000 stations of which 5 % never answer (their requests are
// resent and the station lost, over and over), and with one station that stops answering with
// 1,000 requests queued. The cost per step should not grow with the fleet.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "frame/datsmsg.h"
#include "link/requestqueue.h"

namespace {

QByteArray identOf(int i)
{
    QByteArray id(7, '\0');
    id[0] = char(10);
    id[1] = char(i >> 16);
    id[2] = char(i >> 8);
    id[3] = char(i);
    id[5] = char(0x88);
    id[6] = char(1);
    return id;
}

QByteArray status(int tag)
{
    return QByteArray::fromHex("0147000200") + char(tag & 0x7F);
}

// Every station keeps one status request queued; a silent one (every 20th) never answers.
// One iteration is one decision of the queue, with the answer a speaking station gives at once
// and the request queued again after it.
void fleet(benchmark::State &state, int backlogOfOne)
{
    const int n = int(state.range(0));
    RequestQueue q;
    q.setInterval(5000);
    QList<QByteArray> idents;
    for (int i = 0; i < n; ++i) {
        idents << identOf(i);
        q.add(status(0), idents.last());
    }
    const QByteArray stuck = identOf(n);
    for (int k = 0; k < backlogOfOne; ++k)
        q.add(status(k) + char(k >> 7), stuck);
    QHash<QByteArray, int> index;
    for (int i = 0; i < n; ++i)
        index.insert(idents.at(i), i);
    qint64 now = 0;
    int tag = 0;
    qint64 decisions = 0;
    for (auto _ : state) {
        const RequestQueue::Decision d = q.next(now);
        switch (d.step) {
        case RequestQueue::Step::Idle: {
            const qint64 wake = q.wakeAt();
            now = wake > now ? wake : now + 1;
            break;
        }
        case RequestQueue::Step::Reopen:       // nothing is cancelled here
            break;
        case RequestQueue::Step::Lost:
            if (d.request.ATCIDent != stuck)
                q.add(status(++tag), d.request.ATCIDent);
            else
                for (int k = 0; k < backlogOfOne; ++k)
                    q.add(status(k) + char(k >> 7), stuck);
            break;
        case RequestQueue::Step::Send:
        case RequestQueue::Step::Resend: {
            q.sent(d.request, now);
            const auto at = index.constFind(d.request.ATCIDent);
            if (at != index.constEnd() && at.value() % 20 != 0) {
                now += 1;
                q.answer(d.request.ATCIDent, DATSMsg::functionCode(d.request.frame), now);
                q.add(status(++tag), d.request.ATCIDent);
            }
            break;
        }
        }
        ++decisions;
    }
    state.counters["decisions"] = double(decisions);
}

void BM_QueueFleet(benchmark::State &state)
{
    fleet(state, 0);
}

void BM_QueueFleetWithStuckBacklog(benchmark::State &state)
{
    fleet(state, 1000);
}

BENCHMARK(BM_QueueFleet)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(BM_QueueFleetWithStuckBacklog)->Arg(1000)->Arg(10000)->Arg(50000);

} // namespace

BENCHMARK_MAIN();
