#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include "platform/waitwindow.h"

class SERIALPORTS;

// The one way the link's notices of a running operation reach its wait window: that the station's
// answers to it are being checked (operationChecking) and that its first request waits for an
// interrupted operation's work (operationHeld). A controller binds its window to the link's
// operation it runs (its number, as the end will name it, and its station) once both are known,
// and unbinds it when the window no longer speaks for that operation; the notices of any other
// operation, or of one no window is bound to, reach no window.
//
// A window speaks for one operation at a time: binding it again (a reading's next part started
// an operation of its own) replaces what it was bound to.
class OperationWindows : public QObject
{
    Q_OBJECT

public:
    OperationWindows(SERIALPORTS &link, platform::WaitWindow &wait, QObject *parent = nullptr);

    // From now on the notices of the link's operation `operation` of `station` go to `window`. A
    // window or operation 0 binds nothing (the window is unbound).
    void bind(platform::WaitWindow::OperationId window, int operation, const QByteArray &station);
    void unbind(platform::WaitWindow::OperationId window);

private:
    // The window bound to the operation; 0: none.
    platform::WaitWindow::OperationId windowOf(int operation, const QByteArray &station) const;

    struct Bound {
        int operation = 0;
        QByteArray station;
    };
    platform::WaitWindow &wait;
    QHash<platform::WaitWindow::OperationId, Bound> bound;
};
