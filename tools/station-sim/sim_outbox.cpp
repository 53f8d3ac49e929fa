/*
 * Queues the bytes a simulated station connection must write and writes them in queue order from
 * pump(), each when its time comes. Every add call builds an Entry timed on the shared
 * QElapsedTimer, then runs pump(), which writes the head entry when it is due, or arms the
 * single-shot timer for when it will be. Holds stop the queue at their first held entry until
 * release() or the end of the hold. Repeated copies are written by their own one-shot timers
 * outside the queue.
 */
#include "station-sim/sim_outbox.h"

#include <QTcpSocket>

namespace {

// Times are kept in nanoseconds, so that a write is never due even a part of a millisecond
// before its time.
constexpr qint64 NsPerMs = 1000000;

} // namespace

SimOutbox::SimOutbox(QTcpSocket *s)
    : QObject(s)
    , socket(s)
{
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &SimOutbox::pump);
}

SimOutbox::Entry SimOutbox::entryAt(const QByteArray &bytes, int delayMs, qint64 now) const
{
    Entry e;
    e.bytes = bytes;
    // A negative delay counts as none.
    e.notBefore = now + qMax(0, delayMs) * NsPerMs;
    return e;
}

void SimOutbox::enqueue(const Entry &e)
{
    queue.enqueue(e);
    // An entry that is due now is written before this call returns.
    pump();
}

void SimOutbox::add(const QByteArray &bytes, int delayMs, int gapMs)
{
    Entry e = entryAt(bytes, delayMs, clock.nsecsElapsed());
    e.gap = qMax(0, gapMs) * NsPerMs;
    enqueue(e);
}

void SimOutbox::addHeld(const QByteArray &bytes, int holdMs, int delayMs)
{
    const qint64 now = clock.nsecsElapsed();
    Entry e = entryAt(bytes, delayMs, now);
    e.held = true;
    const Entry *open = openHold(now);
    // A held entry joins a hold that is still open and takes its end. For example, a hold opened
    // at 0 ms with holdMs 500 ends at 500 ms, and an entry held at 200 ms ends then too, not at
    // 700 ms. With no hold open, holdMs 0 gives -1, which waits for release().
    e.holdEnd = open ? open->holdEnd : holdMs > 0 ? now + holdMs * NsPerMs : -1;
    enqueue(e);
}

void SimOutbox::addRepeated(const QByteArray &bytes, int repeatMs, int delayMs)
{
    Entry e = entryAt(bytes, delayMs, clock.nsecsElapsed());
    e.repeatAfter = qMax(0, repeatMs) * NsPerMs;
    enqueue(e);
}

void SimOutbox::repeatLater(const QByteArray &bytes, qint64 afterNs)
{
    // The delay is rounded up to whole milliseconds, so 1.2 ms waits 2 ms and the copy is never
    // early. The socket is the context object, so the copy is dropped with the socket. It is
    // skipped if the link has closed by then.
    QTimer::singleShot(int((afterNs + NsPerMs - 1) / NsPerMs), Qt::PreciseTimer, socket, [s = socket, bytes] {
        if (s->state() != QAbstractSocket::ConnectedState)
            return;
        s->write(bytes);
        s->flush();
    });
}

void SimOutbox::closeAfterLast()
{
    // With nothing queued, the connection closes at once. Otherwise the last entry closes it once
    // written.
    if (queue.isEmpty())
        socket->disconnectFromHost();
    else
        queue.last().closeAfter = true;
}

void SimOutbox::release()
{
    for (Entry &e : queue)
        e.held = false;
    pump();
}

int SimOutbox::heldCount() const
{
    const qint64 now = clock.nsecsElapsed();
    // Counts from the first entry still held to the end of the queue, because nothing behind a
    // held entry can go out.
    for (int i = 0; i < queue.size(); ++i)
        if (isHeld(queue.at(i), now))
            return queue.size() - i;
    return 0;
}

bool SimOutbox::isHeld(const Entry &e, qint64 now) const
{
    return e.held && (e.holdEnd < 0 || now < e.holdEnd);
}

const SimOutbox::Entry *SimOutbox::openHold(qint64 now) const
{
    // Only the newest held entry decides. If its hold has ended, the next held entry opens a new
    // hold.
    for (int i = queue.size() - 1; i >= 0; --i)
        if (queue.at(i).held)
            return isHeld(queue.at(i), now) ? &queue.at(i) : nullptr;
    return nullptr;
}

void SimOutbox::pump()
{
    timer.stop();
    while (!queue.isEmpty()) {
        // Once the link is down, everything queued is dropped.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            queue.clear();
            return;
        }
        const Entry &e = queue.head();
        const qint64 now = clock.nsecsElapsed();
        if (isHeld(e, now)) {
            // A hold that waits for release() arms no timer.
            if (e.holdEnd >= 0)
                wakeAt(e.holdEnd, now);
            return;
        }
        // The gap counts from the previous actual write. The first write has no gap to keep.
        const qint64 at = lastWrite < 0 ? e.notBefore : qMax(e.notBefore, lastWrite + e.gap);
        if (at > now) {
            wakeAt(at, now);
            return;
        }
        const Entry out = queue.dequeue();
        socket->write(out.bytes);
        socket->flush();
        lastWrite = clock.nsecsElapsed();
        if (out.repeatAfter >= 0)
            repeatLater(out.bytes, out.repeatAfter);
        if (out.closeAfter) {
            // Entries queued after the closing one are dropped unwritten.
            queue.clear();
            socket->disconnectFromHost();
            return;
        }
    }
}

void SimOutbox::wakeAt(qint64 at, qint64 now)
{
    // Rounded up, as in repeatLater, so the wake is never early.
    timer.start(int((at - now + NsPerMs - 1) / NsPerMs));
}
