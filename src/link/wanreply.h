#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The WAN port statistics answer (function 0x4B) as the program reads it: whether more parts
// follow, and the records. Pure.
namespace wanstatistics {

constexpr int RecordSize = 42;
constexpr int RecordsOffset = 8;        // frame offset of the first record
constexpr int LastPartOffset = 7;       // frame offset of the last-part flag

struct Reply {
    bool hasLastFlag = false;       // the payload reaches the last-part flag
    bool last = false;
    QList<QByteArray> records;      // whole records inside the payload (never the CRC)
};
// frame: the whole answer as received, CRC included.
Reply parseReply(const QByteArray &frame);

// The remote station a whole record is of; the rest of it is the call's state and counters.
quint16 remoteStation(const QByteArray &record);

// Whether `part` (a whole answer frame) is one of `earlier` (the parts the reading took before)
// written again: the same bytes but the station status. A station that sends one frame twice
// sends it so; the answer to a copy of a part's request is never taken for a later part (the
// next request of the function waits out the copy's linger, or goes on a connection opened
// anew). Records carry a call each: one remote station may stand in several parts of an honest
// reading, in the same places, with calls of its own in each.
bool repeatsPart(const QByteArray &part, const QList<QByteArray> &earlier);

} // namespace wanstatistics
