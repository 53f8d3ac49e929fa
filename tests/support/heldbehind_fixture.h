#pragma once

// An operation queued behind another operation's request while the station may still be working
// off an interrupted write, on the link's own clock (no connection): a configuration write
// cancelled 100 ms after its parameter went out, then a status poll. The poll goes first, behind
// the cancelled parameter, and an operation started then waits for the poll's answer: its window
// says so from the start, for about as long as the poll usually takes.

#include "frame/datsmsg.h"
#include "link/requestqueue.h"
#include "link/serialports.h"

#include <QByteArray>

namespace heldbehind {

constexpr int CancelAfterMs = 100;

// The write of one parameter, cancelled CancelAfterMs after it went out, then the status poll.
// Returns the station's wait for the parameter, or 0 when it did not go out.
inline int cancelWriteThenPoll(SERIALPORTS &link, const QByteArray &ident)
{
    link.holdClock();
    link.setWriteWithoutConnection(true);
    const int wait = link.queue().waitMs(ident, 0x41);
    link.sendReqSetParam(1, ident, QStringLiteral("ATC"), QStringLiteral("A"), "1", 0);
    link.writeByTimer();
    if (!link.queue().inFlightTo(ident))
        return 0;
    link.advanceClock(CancelAfterMs);
    link.endOperation(ident, SERIALPORTS::OperationKind::ConfigWrite);
    link.sendReqReadStatus(1, ident, 0, false, false);
    return wait;
}

// The status poll is the request in flight to the station.
inline bool pollInFlight(const SERIALPORTS &link, const QByteArray &ident)
{
    RequestQueue::Request flying;
    return link.queue().inFlightTo(ident, &flying) && DATSMsg::functionCode(flying.frame) == 0x47;
}

// How long the operation queued behind the poll is told held, from the cancel on: until the poll is
// answered as the station usually answers, after the cancelled parameter as it usually takes
// (before any answer of either, their plain waits), each with the margin.
inline int heldAbout(int wait)
{
    return 2 * (wait + RequestQueue::LingerMarginMs) - CancelAfterMs;
}

} // namespace heldbehind
