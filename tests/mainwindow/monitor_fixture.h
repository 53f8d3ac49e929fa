#pragma once

// Helpers of the monitoring tests: simulated stations wired into the station list, logging in
// through the real login dialog, and reading what the tree and panel show.

#include "eventwait_fixture.h"
#include "mw_fixture.h"

#include "station-sim/stationsim.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace monitor {

// A simulator of the given type listening on loopback, entered into the station list as `id`.
inline void addSimStation(MwFixture &f, StationSim &sim, const QString &id, int type)
{
    sim.setStationType(type);
    sim.status.stationType = type;
    if (!sim.listen())
        qFatal("station simulator cannot listen");
    f.addStation(id, sim.host(), sim.port(), type);
}

// Queues the answers of one login: the dialog filled in and confirmed with "Да".
inline void scriptLogin(MwFixture &f, const QString &user, const QString &password)
{
    f.seam.answerDialog([user, password](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_UserName"))->setText(user);
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText(password);
        d.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return d.result();
    });
    f.seam.answerBox(QStringLiteral("Да"));   // "Подключиться?"
}

// The add dialog filled in with a new station 205 at 10.0.0.5:1090 and confirmed.
inline void scriptAddStation(MwFixture &f)
{
    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATCId"))->setText(QStringLiteral("205"));
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATC_IP"))->setText(QStringLiteral("10.0.0.5:1090"));
        auto *type = d.findChild<QComboBox *>(QStringLiteral("comboBox_ATS_type"));
        type->setCurrentIndex(type->findText(QStringLiteral("ЖУВН.300100.002-02")));
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f.seam.answerBox(QStringLiteral("Да"));
}

inline QPushButton *connectButton(MAINWINDOW &w)
{
    return w.findChild<QPushButton *>(QStringLiteral("pushButton_ConnectToIPPort"));
}

// Makes station `index` current and presses "Подключиться" with the given login.
inline void connectStation(MwFixture &f, MAINWINDOW &w, int index, const QString &user = QStringLiteral("admin"),
                           const QString &password = QStringLiteral("admin"))
{
    MainWindowPeer::selectATCRow(w, index);
    scriptLogin(f, user, password);
    connectButton(w)->click();
}

// Waits (up to ms) until `up` holds with the window's status poll and link check ticking every
// 50 ms, so that a station just connected is polled and shown up at once, not on their next
// second-long ticks; then until the polls this brought are answered. The timers keep their own
// intervals afterwards. True when `up` held and nothing was left awaited.
inline bool fastUntil(MAINWINDOW &w, const std::function<bool()> &up, int ms)
{
    QTimer *timers[] = {MainWindowPeer::statusTimer(w), MainWindowPeer::statusConnectTimer(w)};
    int intervals[2];
    for (int i = 0; i < 2; ++i) {
        intervals[i] = timers[i]->interval();
        timers[i]->start(50);
    }
    const bool held = eventwait::until(up, ms);
    for (int i = 0; i < 2; ++i)
        timers[i]->start(intervals[i]);
    const SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    return eventwait::until(
               [&] {
                   if (!link.queue().isEmpty())
                       return false;
                   for (const ATC *station : MainWindowPeer::atcList(w))
                       if (link.queue().awaitedSends(station->getATCIDent()) > 0)
                           return false;
                   return true;
               },
               ms)
           && held;
}

inline QString label(MAINWINDOW &w, const char *name)
{
    return w.findChild<QLabel *>(QLatin1String(name))->text();
}

// Text of child row `child` of station row `row` in the tree (child 0: the link state).
inline QString treeText(MAINWINDOW &w, int row, int child = 0)
{
    const QAbstractItemModel *model = w.findChild<QTreeView *>(QStringLiteral("atsListView"))->model();
    if (!model || row >= model->rowCount())
        return QString();
    const QModelIndex station = model->index(row, 0);
    if (child < 0)
        return station.data().toString();
    return model->index(child, 0, station).data().toString();
}

inline int treeRows(MAINWINDOW &w)
{
    const QAbstractItemModel *model = w.findChild<QTreeView *>(QStringLiteral("atsListView"))->model();
    return model ? model->rowCount() : 0;
}

} // namespace monitor
