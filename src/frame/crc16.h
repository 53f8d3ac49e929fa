#pragma once

#include <QByteArray>
#include <QtGlobal>

// Modbus CRC-16 (reflected polynomial 0xA001, initial 0xFFFF, no final XOR), table-driven.
// Stateless: callers may keep an instance as a member or call the functions statically.
// The two CRC bytes are always written HIGH byte first (the reverse of Modbus RTU order),
// which is what the stations, the log line checksums and the configuration files expect.
class CRC16
{
public:
    // CRC of all bytes of data as two bytes, high byte first. Empty input gives FF FF.
    static QByteArray getCRC16(const QByteArray &data);

    // True when the last two bytes of frame equal getCRC16 of everything before them.
    // Fewer than two bytes: false.
    static bool checkCRC16(const QByteArray &frame);

    // The raw 16-bit value; crc lets a caller continue over several pieces.
    static quint16 compute(const char *data, qsizetype size, quint16 crc = InitialValue);
    static quint16 compute(const QByteArray &data) { return compute(data.constData(), data.size()); }

    static constexpr quint16 InitialValue = 0xFFFF;
    static constexpr quint16 Polynomial = 0xA001;
};
