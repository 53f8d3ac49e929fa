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
// again: it says what one of them said, as the answer to a copy of that part's request would
// (answercopies::agree: the same remote stations in the same order, the same last-part flag; the
// calls' state and counters may have moved on). Records carry a call each: one remote station
// may stand in several parts of an honest reading, with calls of its own in each.
bool repeatsPart(const QByteArray &part, const QList<QByteArray> &earlier);

} // namespace wanstatistics
