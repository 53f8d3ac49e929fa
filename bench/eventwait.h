#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace benchwait {

constexpr int DeadlineMs = 120000;      // a case that takes longer has gone wrong

// Runs the event loop until done() or the deadline; false at the deadline.
inline bool waitFor(const std::function<bool()> &done, int deadlineMs = DeadlineMs)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;        // wakes the loop for the deadline
    tick.start(50);
    while (!done()) {
        if (t.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace benchwait
