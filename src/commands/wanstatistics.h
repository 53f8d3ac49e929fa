#pragma once

#include "link/wanreply.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The reading of the WAN port statistics part by part (the answer itself: link/wanreply.h).
// Pure: bytes in, texts and the next request out.
namespace wanstatistics {

// The lines of one record, in the order shown: remote station, direction and state (only
// for their known values), then the twelve counters. A record shorter than 42 bytes gives none.
QStringList recordLines(const QByteArray &record);

// One reading: "Выполнить" starts it at part 0; every non-final part asks for the next one.
class Reading
{
public:
    enum class Outcome { Next, Finished, NoData };
    struct Step {
        QStringList lines;          // to append, in order (the closing line not included)
        Outcome outcome = Outcome::Next;
        int nextCount = 0;          // the part to ask for when outcome is Next
    };

    // Starts a reading; returns the part counter of its first request (0).
    int start();
    Step takeReply(const QByteArray &frame, const QDateTime &now);
    int msgCount() const { return count; }

private:
    int count = 0;
};

} // namespace wanstatistics
