// Decoding throughput of the station's self-description: detailed status records (fixed
// fields, clock, ПСС block with 38 lamps, further descriptors) and plain log records turned
// into HTML rows. The decoders are pure, so no connection or event loop is involved.
#include <benchmark/benchmark.h>

#include "frame/crc16.h"
#include "frame/logrecord.h"
#include "link/statusrecord.h"
#include "station-sim/sim_status.h"

#include <QDateTime>
#include <QTextCodec>

namespace {

QByteArray answerFrame(quint8 code, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(1));
    f.append(char(code));
    f.append(char(payload.size() >> 8));
    f.append(char(payload.size()));
    f.append(payload);
    return f + CRC16::getCRC16(f);
}

// A status answer with data code 4 as the simulator sends it: ПСС block plus `blocks` others.
QByteArray detailedFrame(int blocks, const QDateTime &nowUtc)
{
    SimStatusState state;
    state.stationType = 104;
    state.errorCode = "05";
    state.relays = 0x11;
    for (int i = 0; i < 38; ++i)
        state.lamps[i] = char(i * 7);
    for (int i = 0; i < blocks; ++i)
        state.blocks.append(SimBlock{quint8(2 + i % 5), 1, 3, 3, quint8(i % 10)});
    const QByteArray record = simDetailedRecord(state, nowUtc);
    return answerFrame(0x47, QByteArray::fromHex("01000104") + char(record.size()) + record);
}

// A log answer in record mode with `count` records of the usual shape.
QByteArray logFrame(int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += simLogRecord(QStringLiteral("2023-04-12 15:04:%1.000|%2|Абонент %3 занят, линия <X%4>|SIP|вызов")
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 3 == 0 ? "04" : "16")
                                 .arg(100 + i)
                                 .arg(i % 8),
                             i % 10 == 9);
    return answerFrame(0x46, QByteArray::fromHex("010000") + char(count) + body);
}

void BM_DetailedStatusRecord(benchmark::State &st)
{
    statusrecord::ClockSettings clock;
    clock.nowUtc = QDateTime::currentDateTimeUtc();
    const QByteArray frame = detailedFrame(int(st.range(0)), clock.nowUtc);
    size_t outputs = 0;
    for (auto _ : st) {
        const statusrecord::StatusOutputs out = statusrecord::readStatus(frame, clock);
        outputs += size_t(out.size());
        benchmark::DoNotOptimize(out.constData());
    }
    st.SetItemsProcessed(st.iterations());
    st.SetBytesProcessed(int64_t(st.iterations()) * frame.size());
    st.counters["outputs/record"] = double(outputs) / double(st.iterations());
}
BENCHMARK(BM_DetailedStatusRecord)->Arg(0)->Arg(26);

void BM_LampCodes(benchmark::State &st)
{
    QByteArray detail(96, '\0');
    for (int i = 0; i < 96; ++i)
        detail[i] = char(i);
    for (auto _ : st) {
        const QByteArray codes = statusrecord::lampCodesInOrder(detail, 104);
        for (int n = 0; n < statusrecord::lampCount; ++n)
            benchmark::DoNotOptimize(statusrecord::decodeDiodes(quint8(codes.at(n)), n));
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * statusrecord::lampCount);
}
BENCHMARK(BM_LampCodes);

void BM_LogAnswer(benchmark::State &st)
{
    const QByteArray frame = logFrame(int(st.range(0)));
    for (auto _ : st) {
        const logrecord::RecordWalk walk = logrecord::walkRecords(frame);
        benchmark::DoNotOptimize(walk.rows.size());
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * st.range(0));
    st.SetBytesProcessed(int64_t(st.iterations()) * frame.size());
}
BENCHMARK(BM_LogAnswer)->Arg(10)->Arg(200);

// Reference in the same run: only the KOI8-R decoding of the same records, the floor under
// any row building.
void BM_LogAnswerDecodeOnly(benchmark::State &st)
{
    const QByteArray frame = logFrame(int(st.range(0)));
    QTextCodec *koi8 = QTextCodec::codecForName("KOI8-R");
    for (auto _ : st) {
        int pos = 8;
        for (int i = 0; i < st.range(0); ++i) {
            const int length = quint8(frame.at(pos));
            benchmark::DoNotOptimize(koi8->toUnicode(frame.constData() + pos + 1, length - 2));
            pos += length + 1;
        }
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * st.range(0));
    st.SetBytesProcessed(int64_t(st.iterations()) * frame.size());
}
BENCHMARK(BM_LogAnswerDecodeOnly)->Arg(10)->Arg(200);

} // namespace

BENCHMARK_MAIN();
