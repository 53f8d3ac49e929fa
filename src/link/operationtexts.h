#pragma once

#include "link/serialports.h"

#include <QString>

// What the operator is told of a link operation that did not complete: why it stopped, in the
// words the station's log, the main log and the operator log get, and what to do. One mapping
// for every window that runs an operation (configuration, logs, commands). Pure.
namespace operationtexts {

struct RedEnd {
    QString reason;     // why, as the logs and the wait window's line under the red line say it
    QString advice;     // what the operator can do; empty where there is nothing to do
};

// The reason and advice of an end other than Done. A refusal names the station's error once,
// never the link's own line before it; a doubt is told by end.doubt.
RedEnd redEnd(const SERIALPORTS::OperationEnd &end);

// The line the main log and the operator log get: the operation's red line and why.
QString loggedLine(const QString &redLine, const QString &reason);

} // namespace operationtexts
