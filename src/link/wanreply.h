#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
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

// Whether the reply names a remote station of `received` (those the reading's parts taken before
// named): a reading lists each remote station once, so such a part is an earlier part again.
bool repeatsStation(const Reply &reply, const QSet<quint16> &received);

} // namespace wanstatistics
