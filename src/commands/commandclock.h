#pragma once

#include <QDateTime>

#include <functional>

// "Now" for the command dialogs, so that tests can set the workstation's clock (the clock
// dialog refuses a clock before 2015).
namespace commandclock {

// The current UTC time: the clock set by setClock, else the system's.
QDateTime nowUtc();
// Installs a clock returning UTC times; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

} // namespace commandclock
