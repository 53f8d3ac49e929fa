#pragma once

// The operation ends a SERIALPORTS tells, collected for a test.

#include <QList>
#include <QObject>
#include <QStringList>

#include "link/serialports.h"

namespace endsfixture {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

struct Ends
{
    QList<SERIALPORTS::OperationEnd> all;
    explicit Ends(SERIALPORTS &link)
    {
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link,
                         [this](const SERIALPORTS::OperationEnd &e) { all << e; });
    }
    QList<SERIALPORTS::OperationEnd> of(Kind kind) const
    {
        QList<SERIALPORTS::OperationEnd> out;
        for (const auto &e : all)
            if (e.kind == kind)
                out << e;
        return out;
    }
    // The texts of the operations of that kind refused or failed, in order.
    QStringList cancelled(Kind kind) const
    {
        QStringList out;
        for (const auto &e : all)
            if (e.kind == kind && (e.outcome == Outcome::Refused || e.outcome == Outcome::Failed))
                out << e.text;
        return out;
    }
};

// An end as a failure message shows it: its kind, outcome, count and text (a red end's reason).
inline QString describe(const SERIALPORTS::OperationEnd &e)
{
    return QStringLiteral("kind %1, outcome %2, %3 of %4 answered: \"%5\"")
        .arg(int(e.kind)).arg(int(e.outcome)).arg(e.answered).arg(e.queued).arg(e.text);
}

// Whether the end has that outcome; a failure message says what the end was.
#define ENDS_COMPARE_OUTCOME(end, expected) \
    QVERIFY2((end).outcome == (expected), qPrintable(endsfixture::describe(end)))

// Lets the guard after an operation's last answer pass (on the link's own clock): an operation
// of many requests is told done then.
inline void passGuard(SERIALPORTS &link, const QByteArray &ident, quint8 function)
{
    link.advanceClock(link.queue().guardTime(ident, function));
    link.writeByTimer();
}

// Moves the link's clock on in steps of stepMs, a send step each, until an operation has ended or
// two of the longest waits have passed.
inline void runUntilAnEnd(SERIALPORTS &link, const Ends &ends, int stepMs)
{
    for (int t = 0; t < 2 * RequestQueue::MaxWaitMs && ends.all.isEmpty(); t += stepMs) {
        link.advanceClock(stepMs);
        link.writeByTimer();
    }
}

} // namespace endsfixture
