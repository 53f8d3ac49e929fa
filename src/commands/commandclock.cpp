/*
 * Keeps an optional clock in a function-local static: nowUtc converts its time to UTC when set,
 * else takes the system's UTC time.
 */
#include "commands/commandclock.h"

namespace commandclock {

namespace {

std::function<QDateTime()> &installed()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QDateTime nowUtc()
{
    const auto &clock = installed();
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

void setClock(std::function<QDateTime()> clock)
{
    installed() = std::move(clock);
}

} // namespace commandclock
