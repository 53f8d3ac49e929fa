/*
 * Forwards the link's checking and held notices to the wait window bound to their operation and
 * station: the constructor's two connections look the window up in the hash that bind and unbind
 * keep, and drop any notice no window is bound to.
 */
#include "link/operationwindows.h"

#include "link/serialports.h"

OperationWindows::OperationWindows(SERIALPORTS &link, platform::WaitWindow &waitWindow, QObject *parent)
    : QObject(parent)
    , wait(waitWindow)
{
    connect(&link, &SERIALPORTS::operationChecking, this, [this](int id, const QByteArray &station, int msLeft) {
        // windowOf returns 0 for an unbound operation, which the if reads as false.
        if (const platform::WaitWindow::OperationId window = windowOf(id, station))
            wait.checking(window, msLeft);
    });
    connect(&link, &SERIALPORTS::operationHeld, this, [this](int id, const QByteArray &station, int msLeft) {
        if (const platform::WaitWindow::OperationId window = windowOf(id, station))
            wait.held(window, msLeft);
    });
}

void OperationWindows::bind(platform::WaitWindow::OperationId window, int operation, const QByteArray &station)
{
    if (window == 0)
        return;
    if (operation == 0)
        bound.remove(window);
    else
        bound.insert(window, Bound{operation, station});
}

void OperationWindows::unbind(platform::WaitWindow::OperationId window)
{
    bound.remove(window);
}

platform::WaitWindow::OperationId OperationWindows::windowOf(int operation, const QByteArray &station) const
{
    // A linear scan of every binding; the first match in hash order wins.
    for (auto it = bound.constBegin(); it != bound.constEnd(); ++it)
        if (it.value().operation == operation && it.value().station == station)
            return it.key();
    return 0;
}
