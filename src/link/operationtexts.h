#pragma once

#include "link/serialports.h"
#include "platform/waitwindow.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the operator is told of a link operation that did not complete: its red line, why it
// stopped and what to do, in the wait window, the station's log, the main log and the operator
// log. One mapping and one way to tell it for every window that runs an operation
// (configuration, logs, commands). Everything is read from the end alone.
namespace operationtexts {

struct Told {
    QString redLine;                    // the wait window's red line, the station's number in it
    platform::WaitWindow::Stop why;     // under the red line
    // What the station's log gets: one line at level Error with why, then, for a write, how far
    // it came at level Warning. The link says why it failed an operation there as it fails it (a
    // doubt, an answer it could not read, a write's count): a failed end adds no reason of its
    // own, only how far a write came when its reason does not say so.
    struct Line {
        int level = 0;
        QString text;
    };
    QList<Line> stationLines;
    int event = 0;                      // the main log's and the operator log's line, at Error
    QString source;
    QString logged;                     // the red line and why
};

// How the end of an operation of many requests (configuration read or write, log read, service
// information, WAN statistics, SIP subscribers) other than Done is told, for the station stationId.
Told told(const SERIALPORTS::OperationEnd &end, const QString &stationId);

// The red line of an operation of that kind that did not complete.
QString redLine(SERIALPORTS::OperationKind kind, const QString &stationId);

// The red line as the wait window's first line shows it.
QString redHtml(const QString &redLine);

// Tells it: the wait window's operation op ends red with why, the station's lines go to
// stationLog at level Error, and the main log and the operator log get the logged line.
void tell(const Told &told, platform::WaitWindow &wait, platform::WaitWindow::OperationId op,
          const std::function<void(int level, const QString &text)> &stationLog);

// A done end taken back: what it handed over turned out not to be whole after all, so its
// answers are in doubt.
SERIALPORTS::OperationEnd takenBack(SERIALPORTS::OperationEnd done);

// The line the main log and the operator log get: the operation's red line and why.
QString loggedLine(const QString &redLine, const QString &reason);

} // namespace operationtexts
