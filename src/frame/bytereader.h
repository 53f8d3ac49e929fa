#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "frame/datsmsg.h"

// Reading station bytes safely: every read checks that the byte is really there, so a count
// or length from outside that points past the end stops the reader instead of reading on.
namespace frame {

// The byte at index as an unsigned value (QByteArray::at is signed); index must be valid.
inline quint8 byteAt(const QByteArray &bytes, int index)
{
    return static_cast<quint8>(bytes.at(index));
}

// The byte at index, or 0 when index lies outside: for readers that take missing bytes as zero.
inline quint8 byteOrZero(const QByteArray &bytes, int index)
{
    return index >= 0 && index < bytes.size() ? byteAt(bytes, index) : 0;
}

// Where a received frame's payload really ends: the length field says where, unless the
// frame (which still carries its two CRC bytes) is shorter than that.
inline int payloadEnd(const QByteArray &frame)
{
    const int announced = DATSMsg::HeaderSize + DATSMsg::payloadLength(frame);
    return qMax(0, qMin(announced, frame.size() - DATSMsg::CrcSize));
}

// Bounds-checked reading from pos up to end. Each call returns false, and reads nothing,
// when the bytes asked for are not all there.
class ByteReader
{
public:
    ByteReader(const QByteArray &bytes, int pos, int end) : data(bytes), at(pos), stop(qMin(end, int(bytes.size()))) {}
    // A received frame, read from pos to its payload end.
    static ByteReader payloadOf(const QByteArray &frame, int pos) { return ByteReader(frame, pos, payloadEnd(frame)); }

    bool byte(quint8 &out)
    {
        if (at < 0 || at >= stop)
            return false;
        out = byteAt(data, at++);
        return true;
    }
    // Two bytes, high byte first.
    bool word(int &out)
    {
        if (at < 0 || stop - at < 2)
            return false;
        out = (byteAt(data, at) << 8) | byteAt(data, at + 1);
        at += 2;
        return true;
    }
    bool bytes(int n, QByteArray &out)
    {
        if (n < 0 || at < 0 || stop - at < n)
            return false;
        out = data.mid(at, n);
        at += n;
        return true;
    }
    bool skip(int n)
    {
        if (n < 0 || at < 0 || stop - at < n)
            return false;
        at += n;
        return true;
    }
    // A count byte followed by that many bytes.
    bool counted(QByteArray &out)
    {
        quint8 n = 0;
        const int start = at;
        if (byte(n) && bytes(n, out))
            return true;
        at = start;
        return false;
    }
    int pos() const { return at; }
    int remaining() const { return qMax(0, stop - at); }

private:
    const QByteArray &data;
    int at;
    int stop;
};

} // namespace frame
