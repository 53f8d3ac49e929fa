// Opening and closing the configuration window from the main window: the menu command, its log
// entry, the window's confirmed close paths, the wait window's cancel reaching the window during a
// read, the station disconnected after a run that ends other than accepted, and the open window's
// exchange buttons following the work mode of the station's current connection.
#include "monitor_fixture.h"

#include "config/configdats.h"
#include "mainwindow/progressbar.h"

#include "look_fixture.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace monitor;

namespace {

constexpr int waitMs = 5000;

QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class tst_configopen : public QObject
{
    Q_OBJECT

private slots:
    void openAndCloseByButton();
    void escapeAndReturn();
    void readCancelReachesWindow();
    void endOtherThanAcceptedDisconnects_data();
    void endOtherThanAcceptedDisconnects();
    void followsWorkModeWhileOpen();
    void reconnectedStationHasNoModeBeforeItsStatus_data();
    void reconnectedStationHasNoModeBeforeItsStatus();
};

void tst_configopen::openAndCloseByButton()
{
    MwFixture f;
    f.addStation("101", "127.0.0.1", 1080, 103);
    MAINWINDOW &w = f.build();
    MainWindowPeer::selectATCRow(w, 0);
    QAction *menu = MainWindowPeer::action(w, "action_2");
    QVERIFY(menu->isEnabled());
    ConfigTransfer &transfer = MainWindowPeer::configTransfer(w);

    bool checked = false;
    f.seam.answerDialog([&](QDialog &d) {
        auto *window = qobject_cast<CONFIGDATS *>(&d);
        if (!window)
            return int(QDialog::Rejected);
        checked = transfer.configDialog() == window && window->windowTitle() == "Настройка ЦАТС 101"
                  && window->parentWidget() == &w && window->stationType == 103
                  && !button(d, "pushButton_2")->isEnabled() && !button(d, "pushButton_5")->isEnabled();
        f.seam.answerBox("Нет");
        button(d, "pushButton")->click();
        if (d.result() == QDialog::Accepted)
            return int(QDialog::Rejected);
        f.seam.answerBox("Да");
        button(d, "pushButton")->click();
        return d.result();
    });
    menu->trigger();
    QVERIFY(checked);
    QCOMPARE(f.seam.dialogs.size(), 1);
    QCOMPARE(f.seam.dialogs[0].objectName, QString("CONFIGDATS"));
    QCOMPARE(f.seam.dialogs[0].result, int(QDialog::Accepted));
    QCOMPARE(f.seam.boxes.size(), 2);
    QCOMPARE(f.seam.boxes[0].text, QString("Закрыть настройки ЦАТС?"));
    QCOMPARE(transfer.configDialog(), nullptr);
    const QString log = f.mainLogText();
    QVERIFY(log.contains("| 1140 | Info1 |"));
    QVERIFY(log.contains("Открытие окна 'Настройка ЦАТС 101'"));
    QCOMPARE(log.count("| 1167 |"), 2);
    QVERIFY(f.operatorLogRows().filter("Открытие окна 'Настройка ЦАТС 101'").size() == 1);
}

void tst_configopen::escapeAndReturn()
{
    MwFixture f;
    f.addStation("102", "127.0.0.1", 1080, 106);
    MAINWINDOW &w = f.build();
    MainWindowPeer::selectATCRow(w, 0);
    int boxesBeforeEscape = -1;
    f.seam.answerDialog([&](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(d.findChild<QLineEdit *>("lineEdit_2"), Qt::Key_Enter);
        boxesBeforeEscape = f.seam.boxes.size();
        f.seam.answerBox("Нет");
        QTest::keyClick(&d, Qt::Key_Escape);
        if (d.result() == QDialog::Accepted)
            return int(QDialog::Rejected);
        f.seam.answerBox("Да");
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    MainWindowPeer::action(w, "action_2")->trigger();
    QCOMPARE(boxesBeforeEscape, 0);
    QCOMPARE(f.seam.boxes.size(), 2);
    QCOMPARE(f.seam.dialogs.at(0).result, int(QDialog::Accepted));
    const QString log = f.mainLogText();
    QCOMPARE(log.count("| 1169 |"), 1);
    QCOMPARE(log.count("| 1168 |"), 1);
}

// The operator's "Отмена" in the wait window of a read reaches the window's read-cancel slot; the
// next read opens its wait window again.
void tst_configopen::readCancelReachesWindow()
{
    MwFixture f;
    f.addStation("103", "127.0.0.1", 1080, 104);
    MAINWINDOW &w = f.build();
    MainWindowPeer::selectATCRow(w, 0);
    ConfigTransfer &transfer = MainWindowPeer::configTransfer(w);
    transfer.setExchangeAllowed(true, true);
    ProgressBar *bar = MainWindowPeer::progressBar(w);

    bool cancelledSeen = false;
    bool secondReadWaited = false;
    f.seam.answerDialog([&](QDialog &d) {
        auto *window = qobject_cast<CONFIGDATS *>(&d);
        if (!window)
            return int(QDialog::Rejected);
        // The first read starts by itself 500 ms after opening; its wait window is cancelled.
        if (!QTest::qWaitFor([&] { return f.seam.dialogs.size() == 1; }, waitMs))
            return int(QDialog::Rejected);
        cancelledSeen = window->readCancelled;
        const int before = f.seam.dialogs.size();
        button(d, "pushButton_5")->click();
        secondReadWaited = f.seam.dialogs.size() == before + 1;
        f.seam.answerBox("Да");
        button(d, "pushButton")->click();
        return d.result();
    });
    for (int i = 0; i < 2; ++i) {
        f.seam.answerDialog([bar](QDialog &d) {
            if (&d != static_cast<QDialog *>(bar))
                return int(QDialog::Accepted);
            bar->findChild<QPushButton *>("pushButton")->click();
            return d.result();
        });
    }
    MainWindowPeer::action(w, "action_2")->trigger();
    QVERIFY(cancelledSeen);
    QVERIFY(secondReadWaited);
    QCOMPARE(f.seam.dialogs.size(), 3);
    QCOMPARE(f.seam.dialogs.at(0).objectName, QString("ProgressBar"));
    // The hand-over after a cancelled read takes the mark away and hands nothing over.
    QVERIFY(!transfer.isOperationCancelled());
    QCOMPARE(f.seam.pendingDialogAnswers(), 0);
}

void tst_configopen::endOtherThanAcceptedDisconnects_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("linkAfter");
    QTest::newRow("accepted") << int(QDialog::Accepted) << " (Связь есть)";
    QTest::newRow("rejected") << int(QDialog::Rejected) << " (Не подключено)";
}

void tst_configopen::endOtherThanAcceptedDisconnects()
{
    QFETCH(int, result);
    QFETCH(QString, linkAfter);
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("104"), 105);
    MAINWINDOW &w = f.build();
    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);
    f.seam.answerDialog([result](QDialog &d) {
        if (result == QDialog::Rejected)
            d.reject();          // as a write that restarts the station ends the window
        else
            d.accept();
        return d.result();
    });
    MainWindowPeer::action(w, "action_2")->trigger();
    QCOMPARE(f.seam.dialogs.last().objectName, QString("CONFIGDATS"));
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), linkAfter, waitMs);
    QTest::qWait(300);
    QCOMPARE(treeText(w, 0), linkAfter);
}

// Opened before the station's first status answer, the window cannot know the work mode and
// offers no exchange; once the status tells it, the buttons follow the work-mode rule, and
// again whenever the mode changes while the window is open. The form, untouched until reading
// is allowed, is then read once, as on opening; a form read stays as read.
void tst_configopen::followsWorkModeWhileOpen()
{
    MwFixture f;
    f.setSetting(QStringLiteral("statusTimer"), QStringLiteral("3600"));     // polled when the test says
    // The station is asked its status as it connects; its answer waits until the test lets it
    // go, well inside the link's allowance at this send interval.
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2000"));
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 104);
    sim.status.currentMode = 2;
    sim.ordinary.config = simDefaultConfig(104);
    sim.failOnRequest(0x47, 1, StationSim::CodeFailure::Hold);
    MAINWINDOW &w = f.build();
    connectStation(f, w, 0);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::atcList(w).at(0)->isConnected(), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim.heldCount(), 1, waitMs);
    const QString shots = qEnvironmentVariable("CONFIG_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(lookfixture::applyAppLook());

    // (to, from) after each step: "В ЦАТС", "Из ЦАТС".
    QList<QPair<bool, bool>> seen;
    f.seam.answerDialog([&](QDialog &d) {
        QPushButton *to = button(d, "pushButton_2");
        QPushButton *from = button(d, "pushButton_5");
        const auto state = [&] { return qMakePair(to->isEnabled(), from->isEnabled()); };
        const auto shot = [&](const char *name) {
            if (!shots.isEmpty())
                d.grab().save(QStringLiteral("%1/configopen-%2.png").arg(shots, QLatin1String(name)));
        };
        // The automatic first read has had its moment and found "Из ЦАТС" disabled.
        QTimer *autoRead = d.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (!autoRead || !QTest::qWaitFor([autoRead] { return !autoRead->isActive(); }, waitMs))
            return int(QDialog::Rejected);
        seen << state();
        shot("before-status");
        sim.releaseHeld();
        // The read that mode 2 brings: its wait window closes when it has ended.
        f.seam.answerDialog([](QDialog &bar) {
            QPushButton *ready = button(bar, "pushButton_2");
            (void)QTest::qWaitFor([ready] { return ready->isEnabled(); }, waitMs);
            ready->click();
            return bar.result();
        });
        MainWindowPeer::statusTimer(w)->start(100);
        const auto waitFor = [&](bool toStation, bool fromStation) {
            // A state that never comes shows in the comparison below.
            (void)QTest::qWaitFor([&] { return state() == qMakePair(toStation, fromStation); }, waitMs);
            seen << state();
        };
        waitFor(true, true);            // mode 2: read and write
        shot("mode-2");
        sim.status.currentMode = 4;     // shutting down: neither
        waitFor(false, false);
        sim.status.currentMode = 3;     // main work: read only
        waitFor(false, true);
        f.seam.answerBox(QStringLiteral("Да"));
        button(d, "pushButton")->click();
        return d.result();
    });
    MainWindowPeer::action(w, "action_2")->trigger();
    QCOMPARE(f.seam.dialogs.last().objectName, QString("CONFIGDATS"));
    QCOMPARE(f.seam.dialogs.last().result, int(QDialog::Accepted));
    const QList<QPair<bool, bool>> expected = {{false, false}, {true, true}, {false, false}, {false, true}};
    QCOMPARE(seen, expected);
    // One read, started when mode 2 allowed it; mode 3 allows reading again, but the form
    // already holds the station's configuration.
    QCOMPARE(sim.ordinary.configReadSequences.count(0), 1);
    int waits = 0;
    for (const auto &dialog : f.seam.dialogs)
        waits += dialog.objectName == QLatin1String("ProgressBar") ? 1 : 0;
    QCOMPARE(waits, 1);
}

void tst_configopen::reconnectedStationHasNoModeBeforeItsStatus_data()
{
    QTest::addColumn<bool>("closedByStation");
    QTest::newRow("disconnected by the operator") << false;
    QTest::newRow("closed by the station") << true;
}

// The work mode belongs to a connection: connected again, the station has no known mode until
// the new connection's first status answer. A window opened before it reads nothing, with the
// mode the station had before; it reads once that answer allows it.
void tst_configopen::reconnectedStationHasNoModeBeforeItsStatus()
{
    QFETCH(bool, closedByStation);
    MwFixture f;
    f.setSetting(QStringLiteral("statusTimer"), QStringLiteral("3600"));     // polled when the test says
    // The new connection's first status answer waits until the test lets it go, well inside the
    // link's allowance at this send interval.
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2000"));
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 104);
    sim.status.currentMode = 2;
    sim.ordinary.config = simDefaultConfig(104);
    MAINWINDOW &w = f.build();
    const ATC *station = MainWindowPeer::atcList(w).at(0);
    QTimer *poll = MainWindowPeer::statusTimer(w);
    connectStation(f, w, 0);
    QTRY_VERIFY_WITH_TIMEOUT(station->isConnected(), waitMs);
    poll->start(100);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::configTransfer(w).canReadConfig(), waitMs);
    poll->stop();
    QCOMPARE(station->getWorkMode(), 2);

    if (closedByStation) {
        const QString broken = QStringLiteral("Соединение с ЦАТС 101 было прервано");
        f.seam.answerBox(QStringLiteral("OK"));
        sim.closeConnections();
        QTRY_VERIFY_WITH_TIMEOUT(!f.seam.boxes.isEmpty() && f.seam.boxes.last().text == broken, waitMs);
    } else {
        f.seam.answerBox(QStringLiteral("Да"));      // "Отключиться?"
        connectButton(w)->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!station->isConnected(), waitMs);
    sim.failOnRequest(0x47, 1, StationSim::CodeFailure::Hold);
    connectStation(f, w, 0);
    QTRY_VERIFY_WITH_TIMEOUT(station->isConnected(), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim.heldCount(), 1, waitMs);      // asked at once, not answered yet
    QCOMPARE(label(w, "label_workMode"), MAINWINDOW::workModeText(0));
    QVERIFY(!MainWindowPeer::configTransfer(w).canReadConfig());

    bool readBeforeStatus = true, noStatusYet = false, readAfterStatus = false;
    f.seam.answerDialog([&](QDialog &d) {
        QPushButton *from = button(d, "pushButton_5");
        QTimer *autoRead = d.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (!autoRead || !QTest::qWaitFor([autoRead] { return !autoRead->isActive(); }, waitMs))
            return int(QDialog::Rejected);
        noStatusYet = sim.heldCount() > 0 && station->getWorkMode() == 0;
        readBeforeStatus = from->isEnabled() || !sim.ordinary.configReadSequences.isEmpty();
        // The first status answer of this connection: mode 2, and the untouched form is read.
        f.seam.answerDialog([](QDialog &bar) {
            QPushButton *ready = button(bar, "pushButton_2");
            (void)QTest::qWaitFor([ready] { return ready->isEnabled(); }, waitMs);
            ready->click();
            return bar.result();
        });
        sim.releaseHeld();
        readAfterStatus = QTest::qWaitFor([&] { return !sim.ordinary.configReadSequences.isEmpty(); }, waitMs);
        f.seam.answerBox(QStringLiteral("Да"));
        button(d, "pushButton")->click();
        return d.result();
    });
    MainWindowPeer::action(w, "action_2")->trigger();
    QCOMPARE(f.seam.dialogs.last().objectName, QString("CONFIGDATS"));
    QVERIFY(noStatusYet);
    QVERIFY(!readBeforeStatus);
    QVERIFY(readAfterStatus);
    QCOMPARE(sim.ordinary.configReadSequences.count(0), 1);
    QVERIFY2(f.seam.errors.isEmpty(), qPrintable(f.seam.errors.join('|')));
}

QTEST_MAIN(tst_configopen)
#include "tst_configopen.moc"
