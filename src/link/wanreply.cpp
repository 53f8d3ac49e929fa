#include "link/wanreply.h"

#include "frame/bytereader.h"
#include "link/answercopies.h"

namespace wanstatistics {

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
    for (const QByteArray &before : earlier)
        if (answercopies::agree(before, part))
            return true;
    return false;
}

} // namespace wanstatistics
