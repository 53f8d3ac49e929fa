// Station tree, current-station panel and the link time-out check, without a station.

#include "monitor_fixture.h"

#include <QTimer>
#include <QtTest>

using namespace monitor;

namespace {

// Every station gets the same port 1080; only the type varies, and revisionColours passes its own
// type to check each one's expected revision.
void addStation101(MwFixture &f, int type = 103)
{
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, type);
}

// 101 (type 103) first, 102 (type 104) second.
void addTwoStations(MwFixture &f)
{
    // The order fixes the indexes that later tests use: index 0 is 101 and index 1 is 102, both in
    // atcList and in the tree's top-level rows.
    addStation101(f);
    f.addStation(QStringLiteral("102"), QStringLiteral("10.0.0.2"), 1080, 104);
}

} // namespace

// Each test builds its own MwFixture and main window, so no settings or stations carry over from
// one test function to the next.
class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void childRowSelectsStation();
    void lastContactSuffix_data();
    void lastContactSuffix();
    void additionInfoCut_data();
    void additionInfoCut();
    void revisionColours_data();
    void revisionColours();
    void lampsOfOtherStationWait();
    void supervision_data();
    void supervision();
    void supervisionAfterReconnect();
};

void TestPanel::childRowSelectsStation()
{
    MwFixture f;
    addTwoStations(f);
    MAINWINDOW &w = f.build();
    // Before any reply, 102's tree text still carries the "(СУ)" suffix after the dashes, while
    // the panel label shows the dashes alone.
    QCOMPARE(treeText(w, 1, 3), QStringLiteral("Послед. связь в ---- (СУ)"));
    QCOMPARE(label(w, "label_LastTime"), QStringLiteral("----"));

    auto *tree = w.findChild<QTreeView *>(QStringLiteral("atsListView"));
    // addressRow is child row 1 under top-level row 1, a line inside station 102's entry. Clicking
    // it must select the station itself: the single selected index is the top-level "ЦАТС 102:"
    // row, not the clicked child.
    const QModelIndex addressRow = tree->model()->index(1, 0, tree->model()->index(1, 0));
    // The slot is called by name through the meta-object, so no mouse event or visible tree is
    // needed.
    QMetaObject::invokeMethod(&w, "on_atsListView_clicked", Q_ARG(QModelIndex, addressRow));

    QCOMPARE(MainWindowPeer::currentATCIndex(w), 1);
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("102"));
    const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), QStringLiteral("ЦАТС 102:"));
}

void TestPanel::lastContactSuffix_data()
{
    QTest::addColumn<QString>("moscowZone");
    QTest::addColumn<QString>("suffix");

    // The tests run at UTC+3.
    QTest::newRow("same zone") << "3" << "(МСК)";
    // Worked example: local time is UTC+3; with MSK_timeZone "1" Moscow is at UTC+1, so local time
    // is Moscow plus 2 and the suffix is "(МСК+2)". With "5" it is Moscow minus 2.
    QTest::newRow("Moscow west of here") << "1" << "(МСК+2)";
    QTest::newRow("Moscow east of here") << "5" << "(МСК-2)";
}

void TestPanel::lastContactSuffix()
{
    QFETCH(QString, moscowZone);
    QFETCH(QString, suffix);

    MwFixture f;
    f.setSetting(QStringLiteral("MSK_timeZone"), moscowZone);
    addStation101(f);
    MAINWINDOW &w = f.build();
    // The last contact is stored as a string of seconds since the epoch, not as a formatted date.
    MainWindowPeer::atcList(w).at(0)->setLastTime(QStringLiteral("1704067200"));   // 2024-01-01 00:00 UTC
    // The panel and the tree are redrawn by hand here, before they are read.
    MainWindowPeer::printCurrentATCInfo(w);
    MainWindowPeer::buildATCTree(w);

    // Only the panel label gets the Moscow suffix; the tree text keeps "(СУ)" whatever
    // MSK_timeZone says.
    QCOMPARE(label(w, "label_LastTime"), QStringLiteral("2024.01.01 03:00:00 ") + suffix);
    QCOMPARE(treeText(w, 0, 3), QStringLiteral("Послед. связь в 2024.01.01 03:00:00 (СУ)"));
}

void TestPanel::additionInfoCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");

    // At the boundary, 46 characters show whole. 47 are cut to the first 45 plus "...", so the
    // label never shows more than 48 characters.
    QTest::newRow("46 characters") << 46 << false;
    QTest::newRow("47 characters") << 47 << true;
}

void TestPanel::additionInfoCut()
{
    QFETCH(int, length);
    QFETCH(bool, cut);

    MwFixture f;
    addStation101(f);
    MAINWINDOW &w = f.build();
    // The text is made of Cyrillic letters, so the limit must count characters: counted in UTF-8
    // bytes, even the 46-character text would be over it.
    const QString info = QString(length - 1, QChar(0x0416)) + QLatin1Char('x');
    MainWindowPeer::atcList(w).at(0)->setAdditionInfo(info);
    MainWindowPeer::printCurrentATCInfo(w);

    auto *shown = w.findChild<QLabel *>(QStringLiteral("label_additionInfo"));
    QCOMPARE(shown->text(), cut ? info.left(45) + QStringLiteral("...") : info);
    // The tooltip carries the full text only when the label is cut; otherwise it is empty.
    QCOMPARE(shown->toolTip(), cut ? info : QString());
}

void TestPanel::revisionColours_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("revision");
    QTest::addColumn<bool>("alarm");

    // Revision "5" is correct for type 103 and "6" for type 105. The same "5" alarms for type 106,
    // and a revision not read yet ("---") never alarms.
    QTest::newRow("103 expected") << 103 << "5" << false;
    QTest::newRow("103 other") << 103 << "6" << true;
    QTest::newRow("103 unknown yet") << 103 << "---" << false;
    QTest::newRow("105 expected") << 105 << "6" << false;
    QTest::newRow("106 other") << 106 << "5" << true;
}

void TestPanel::revisionColours()
{
    QFETCH(int, type);
    QFETCH(QString, revision);
    QFETCH(bool, alarm);

    MwFixture f;
    addStation101(f, type);
    MAINWINDOW &w = f.build();
    MainWindowPeer::atcList(w).at(0)->setRevision(revision);
    MainWindowPeer::printCurrentATCInfo(w);

    const QString style = alarm ? QStringLiteral("color: white; background-color: red")
                                : QStringLiteral("color: black; background-color: transparent");
    // The value and its caption get the same style; the value is also padded with one space on
    // each side.
    QCOMPARE(label(w, "label_rev"), QStringLiteral("<font style='%1'> %2 </font>").arg(style, revision));
    QCOMPARE(label(w, "label_15"), QStringLiteral("<font style='%1'>Ревизия ЦАТС:</font>").arg(style));
}

void TestPanel::lampsOfOtherStationWait()
{
    MwFixture f;
    addTwoStations(f);
    MAINWINDOW &w = f.build();
    // This is station 102, which is not the station on show right after build.
    const QByteArray other = MainWindowPeer::atcList(w).at(1)->getATCIDent();

    // The arguments give lamp 7, back colour orange, front colour red and blink period 1, as the
    // comparisons below read them back.
    QMetaObject::invokeMethod(&w, "slot_setDiodNewValue", Q_ARG(QByteArray, other), Q_ARG(int, 7),
                              Q_ARG(QString, QStringLiteral("orange")), Q_ARG(QString, QStringLiteral("red")),
                              Q_ARG(bool, true), Q_ARG(int, 1));
    // The panel lamp stays gray because the update belongs to a station not on show; it is stored
    // in that station's own lamps instead.
    QCOMPARE(MainWindowPeer::diodList(w)[7].curFrontColor, QStringLiteral("gray"));
    QCOMPARE(MainWindowPeer::atcList(w).at(1)->lamps[7].curFrontColor, QStringLiteral("red"));

    // Selecting the station copies its stored lamp onto the panel: front colour, back colour and
    // blink period together.
    MainWindowPeer::selectATCRow(w, 1);
    QCOMPARE(MainWindowPeer::diodList(w)[7].curFrontColor, QStringLiteral("red"));
    QCOMPARE(MainWindowPeer::diodList(w)[7].curBackColor, QStringLiteral("orange"));
    QCOMPARE(MainWindowPeer::diodList(w)[7].blinkPeriod, 1);
}

void TestPanel::supervision_data()
{
    QTest::addColumn<QString>("temporarilySetting");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("age");            // seconds since the last reply; -1: never replied
    QTest::addColumn<int>("newState");
    QTest::addColumn<QString>("logText");

    // The fixture's limits: "temporarily" above 2 s, "lost" above 4 s.
    QTest::newRow("connected, 3 s") << "2" << 6 << true << 3 << 2 << "Временно нет связи";
    // Worked example with the 2 s limit: 3 s without a reply moves a connected or present station
    // to temporarily lost, while 1 s leaves it as it was. A temporarily lost station goes to lost
    // after 5 s (over 4 s) but not after 3 s.
    QTest::newRow("present, 3 s") << "2" << 1 << true << 3 << 2 << "Временно нет связи";
    QTest::newRow("present, 1 s") << "2" << 1 << true << 1 << 1 << "";
    QTest::newRow("temporarily, 5 s") << "2" << 2 << true << 5 << 3 << "Связь потеряна";
    QTest::newRow("temporarily, 3 s") << "2" << 2 << true << 3 << 2 << "";
    // Lost and not-connected stations stay as they are, even after 1000 s.
    QTest::newRow("lost stays") << "2" << 3 << true << 1000 << 3 << "";
    QTest::newRow("not connected stays") << "2" << 4 << true << 1000 << 4 << "";
    // A station that never replied is never judged by age. A station whose connected flag is off
    // is skipped whatever its age.
    QTest::newRow("never replied") << "2" << 6 << true << -1 << 6 << "";
    QTest::newRow("connected flag off") << "2" << 1 << false << 1000 << 1 << "";
    // A last reply 100 s in the future counts as missed rather than as fresh.
    QTest::newRow("reply in the future") << "2" << 1 << true << -100 << 2 << "Временно нет связи";
    // A limit that is not a positive number keeps its default of 30 s.
    QTest::newRow("limit 0") << "0" << 6 << true << 10 << 6 << "";
    QTest::newRow("limit negative") << "-1" << 6 << true << 10 << 6 << "";
    // With the 30 s default, 10 s stays under the limit, so the "0" and "-1" rows keep their
    // state; 31 s is over it, so the "x" row moves.
    QTest::newRow("limit not a number") << "x" << 6 << true << 31 << 2 << "Временно нет связи";
}

void TestPanel::supervision()
{
    QFETCH(QString, temporarilySetting);
    QFETCH(int, state);
    QFETCH(bool, connected);
    QFETCH(int, age);
    QFETCH(int, newState);
    QFETCH(QString, logText);

    MwFixture f;
    f.setSetting(QStringLiteral("TemporarilyOutOfConnect"), temporarilySetting);
    addStation101(f);
    MAINWINDOW &w = f.build();
    // With the timer stopped, the single slot call below is the only check, and no timer tick can
    // change the state between set-up and comparison.
    MainWindowPeer::statusConnectTimer(w)->stop();   // one check, by hand

    ATC *station = MainWindowPeer::atcList(w).at(0);
    // An age of -1 sets no last time at all, which is the "never replied" case.
    if (age != -1)
        station->setLastTime(QString::number(QDateTime::currentSecsSinceEpoch() - age));
    station->setLinkState(state);
    station->setConnected(connected);
    QMetaObject::invokeMethod(&w, "slotCheckConnectStatusAllDATS");

    QCOMPARE(station->getLinkState(), newState);
    const QString log = f.stationLogText(QStringLiteral("101"));
    // When a message is expected, it must be in the station's log and the tree row must already
    // show the new state's text.
    if (logText.isEmpty()) {
        QVERIFY(!log.contains(QStringLiteral("Временно нет связи")));
        QVERIFY(!log.contains(QStringLiteral("Связь потеряна")));
    } else {
        QVERIFY(log.contains(logText));
        QCOMPARE(treeText(w, 0), ATC::linkStateText(newState));   // a change is shown at once
    }
}

void TestPanel::supervisionAfterReconnect()
{
    MwFixture f;
    f.setSetting(QStringLiteral("TemporarilyOutOfConnect"), QStringLiteral("2"));
    addStation101(f);
    MAINWINDOW &w = f.build();
    MainWindowPeer::statusConnectTimer(w)->stop();

    // The last reply is from an earlier connection; the link came up a second ago.
    ATC *station = MainWindowPeer::atcList(w).at(0);
    // This reply is 100 s old, far past the 2 s limit.
    station->setLastTime(QString::number(QDateTime::currentSecsSinceEpoch() - 100));
    // Opening the link sets the state to Connected. The check right after leaves it Connected,
    // because silence is then counted from the link-up time, not from the old reply.
    QMetaObject::invokeMethod(&w, "slot_openTCPIP", Q_ARG(QString, station->getIP()),
                              Q_ARG(QString, station->getPort()), Q_ARG(QByteArray, station->getATCIDent()));
    QCOMPARE(station->getLinkState(), int(ATC::Connected));
    QMetaObject::invokeMethod(&w, "slotCheckConnectStatusAllDATS");
    QCOMPARE(station->getLinkState(), int(ATC::Connected));

    // Silent since then for longer than the limit: now it is missed.
    station->linkUpTime -= 3;
    // Moving linkUpTime back 3 s puts the link-up past the 2 s limit, so this check finds the
    // station silent too long and marks it temporarily lost.
    QMetaObject::invokeMethod(&w, "slotCheckConnectStatusAllDATS");
    QCOMPARE(station->getLinkState(), int(ATC::LinkTemporarilyLost));
}

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
