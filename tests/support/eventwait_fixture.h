#pragma once

// Waiting for what the link and the simulated stations do in the test's own process.

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace eventwait {

// Runs the event loop until `condition` holds or `ms` have passed; true when it holds. The loop
// takes every event as it comes: QTest::qWait and QTest::qWaitFor sleep between their rounds,
// which holds each request and each answer back by a round, and on a busy machine by far more,
// so that a station in the same process looks slower than the link's send interval.
inline bool until(const std::function<bool()> &condition, int ms)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return condition();
}

} // namespace eventwait
