// CRC-16 (Modbus, high byte first) over frame-sized and large buffers: the table-driven
// implementation used by the program beside a bit-by-bit reference.
#include "frame/crc16.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// Reference CRC. It starts from 0xFFFF, XORs each byte into the low bits, then shifts right eight
// times, XORing in 0xA001 whenever the bit shifted out is 1.
quint16 bitByBit(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

// Fills the buffer from a linear congruential generator with a fixed seed, taking bits 16 to 23 of
// its state as each byte, so every run hashes the same bytes.
QByteArray buffer(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<char>(x >> 16);
    }
    return data;
}

void BM_Crc16Table(benchmark::State &state)
{
    const QByteArray data = buffer(static_cast<int>(state.range(0)));
    // Checked once, before timing, that the table-driven result matches the reference for this
    // buffer.
    if (CRC16::compute(data) != bitByBit(data))
        state.SkipWithError("table and reference differ");
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC16::getCRC16(data));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Crc16BitByBit(benchmark::State &state)
{
    const QByteArray data = buffer(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bitByBit(data));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CheckFrame(benchmark::State &state)
{
    const QByteArray body = buffer(static_cast<int>(state.range(0)));
    // The frame is the body followed by the bytes getCRC16 returns, so checkCRC16 is always timed
    // on a frame whose CRC matches.
    const QByteArray frame = body + CRC16::getCRC16(body);
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC16::checkCRC16(frame));
    state.SetBytesProcessed(state.iterations() * frame.size());
}

} // namespace

// Sizes run from a 10-byte frame up to 1 << 20 = 1,048,576 bytes.
BENCHMARK(BM_Crc16Table)->Arg(10)->Arg(256)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc16BitByBit)->Arg(10)->Arg(256)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CheckFrame)->Arg(10)->Arg(4096);

BENCHMARK_MAIN();
