/*
 * Table-driven CRC-16. The 256-entry table is built at compile time, and compute folds each byte
 * into the running value with one lookup. getCRC16 and checkCRC16 split the value into two bytes,
 * high byte first, to append a checksum or to check one.
 */
#include "frame/crc16.h"

#include <array>

namespace {

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    // Each entry is byte i shifted through eight reflected steps, lowest bit first, so compute can
    // handle a whole byte with one lookup.
    for (int i = 0; i < 256; ++i) {
        quint16 crc = static_cast<quint16>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ CRC16::Polynomial) : static_cast<quint16>(crc >> 1);
        table[static_cast<size_t>(i)] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> Table = makeTable();

} // namespace

quint16 CRC16::compute(const char *data, qsizetype size, quint16 crc)
{
    const auto *p = reinterpret_cast<const quint8 *>(data);
    for (qsizetype i = 0; i < size; ++i)
        crc = static_cast<quint16>(Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

QByteArray CRC16::getCRC16(const QByteArray &data)
{
    const quint16 crc = compute(data);
    QByteArray out(2, Qt::Uninitialized);
    out[0] = static_cast<char>(crc >> 8);
    out[1] = static_cast<char>(crc & 0xFF);
    return out;
}

bool CRC16::checkCRC16(const QByteArray &frame)
{
    if (frame.size() < 2)
        return false;
    const int body = frame.size() - 2;
    // The CRC runs over all bytes but the last two, which are compared high byte first, the order
    // getCRC16 writes them.
    const quint16 crc = compute(frame.constData(), body);
    return static_cast<quint8>(frame.at(body)) == (crc >> 8)
        && static_cast<quint8>(frame.at(body + 1)) == (crc & 0xFF);
}
