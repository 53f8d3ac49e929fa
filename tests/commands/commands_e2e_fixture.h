#pragma once

// End-to-end set-up of the command tests: the real MAINWINDOW with one simulated station of
// the list, logged in and answering, and the steps that drive menu commands, their dialogs
// and the wait window through the test seam.

#include "endtext_fixture.h"
#include "../mainwindow/monitor_fixture.h"

#include "eventwait_fixture.h"
#include "requests_fixture.h"
#include "mainwindow/progressbar.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace commandse2e {

const int waitMs = 10000;   // upper bound for link events; they normally take well under a second

// The window with station "101" of `type` played by `sim`, connected and answering.
inline MAINWINDOW &connectedWindow(MwFixture &f, StationSim &sim, int type)
{
    monitor::addSimStation(f, sim, QStringLiteral("101"), type);
    MAINWINDOW &w = f.build();
    monitor::connectStation(f, w, 0);
    if (!eventwait::until([&] { return monitor::treeText(w, 0) == QStringLiteral(" (Связь есть)"); }, waitMs))
        qFatal("the simulated station did not answer");
    // What the test looks at starts here: the login's own dialog and box are done.
    f.seam.boxes.clear();
    f.seam.dialogs.clear();
    return w;
}

// Waits until the station has received a status poll queued after this moment: whatever was
// queued before it has reached the station by then (one queue, first in first out).
inline bool flushed(StationSim &sim)
{
    const int polls = sim.receivedWithCode(0x47).size();
    return eventwait::until([&] { return sim.receivedWithCode(0x47).size() > polls + 1; }, waitMs);
}

inline void trigger(MAINWINDOW &w, const char *action)
{
    QAction *a = MainWindowPeer::action(w, action);
    if (!a)
        qFatal("no action %s", action);
    a->trigger();
}

inline QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

// The wait window's first line.
inline QString firstLine(QDialog &wait)
{
    return wait.findChild<QLabel *>(QStringLiteral("label"))->text();
}

// True once the wait window is finished ("Готово" enabled).
inline bool finished(QDialog &wait)
{
    return button(wait, "pushButton_2")->isEnabled();
}

// Answers the next wait window: waits until it is finished (at most withinMs), keeps its first
// line (and the line under it, where a red end says why) and closes it with "Готово". Without
// `reason`, a red end's why follows its line, one a line: a test that expected another end shows
// it when it fails.
inline void answerWaitWindow(MwFixture &f, QString *line, QString *reason = nullptr, int withinMs = waitMs)
{
    f.seam.answerDialog([line, reason, withinMs](QDialog &d) {
        if (!eventwait::until([&] { return finished(d); }, withinMs))
            return 0;
        *line = firstLine(d);
        const QString why = d.findChild<QLabel *>(QStringLiteral("label_5"))->text();
        if (reason)
            *reason = why;
        else if (line->contains(QLatin1String("color:red")) && !why.isEmpty())
            *line += QLatin1Char('\n') + why;
        button(d, "pushButton_2")->click();
        return 1;
    });
}

} // namespace commandse2e
