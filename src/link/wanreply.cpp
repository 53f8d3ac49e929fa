#include "link/wanreply.h"

#include "frame/bytereader.h"
#include "frame/datsmsg.h"

namespace wanstatistics {

namespace {

constexpr int StatusOffset = 4;         // frame offset of the station status

// The frame as the station built it but for its status byte, which may change between two
// writes of one frame; the CRC goes with it.
QByteArray withoutStatus(const QByteArray &frame)
{
    QByteArray bytes = frame.left(frame.size() - DATSMsg::CrcSize);
    if (bytes.size() > StatusOffset)
        bytes[StatusOffset] = 0;
    return bytes;
}

} // namespace

Reply parseReply(const QByteArray &frame)
{
    Reply r;
    // The payload as far as the frame holds it; the CRC is never part of it.
    const int end = frame::payloadEnd(frame);
    if (end <= LastPartOffset)
        return r;
    r.hasLastFlag = true;
    r.last = frame::byteAt(frame, LastPartOffset) == 1;
    for (int at = RecordsOffset; at + RecordSize <= end; at += RecordSize)
        r.records << frame.mid(at, RecordSize);
    return r;
}

quint16 remoteStation(const QByteArray &record)
{
    return quint16((frame::byteOrZero(record, 0) << 8) | frame::byteOrZero(record, 1));
}

bool repeatsPart(const QByteArray &part, const QList<QByteArray> &earlier)
{
    const QByteArray sent = withoutStatus(part);
    for (const QByteArray &before : earlier)
        if (before.size() == part.size() && withoutStatus(before) == sent)
            return true;
    return false;
}

} // namespace wanstatistics
