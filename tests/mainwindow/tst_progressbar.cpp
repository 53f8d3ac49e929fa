/*
 * Tests the wait dialog ProgressBar: its form and layout, how resetAndSetRange, setProgressValue
 * and setStopped move the bar and switch Отмена and Готово, and how closing by button or key emits
 * cancelSending and closingProgBar and adds one operator log row. Each test function builds its
 * own dialog. The test object keeps two things for every test: one temporary folder, entered at
 * start, where operatorLogRows later reads the log; and one ScriptedSeam, whose problems cleanup
 * checks and clears after each function. The helpers find children by object name, and lines()
 * reads the five text labels in their on-screen order.
 */
#include "mainwindow/progressbar.h"
#include "forms_fixture.h"
#include "platform/scriptedseam.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TstProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void form();
    void finishesAtHundred_data();
    void finishesAtHundred();
    void stopsWhereItWas_data();
    void stopsWhereItWas();
    void busyBarStandsStill();
    void closing_data();
    void closing();
    void otherKeysKeepItOpen_data();
    void otherKeysKeepItOpen();

private:
    QPushButton *cancelButton(ProgressBar &d) { return d.findChild<QPushButton *>("pushButton"); }
    QPushButton *readyButton(ProgressBar &d) { return d.findChild<QPushButton *>("pushButton_2"); }
    QProgressBar *bar(ProgressBar &d) { return d.findChild<QProgressBar *>("progressBar"); }
    // The labels are read in on-screen order (1, 5, 4, 3, 2), so after fillLines the list reads
    // "1","5","4","3","2", not in setter order.
    QStringList lines(ProgressBar &d)
    {
        QStringList out;
        for (const char *name : {"label", "label_5", "label_4", "label_3", "label_2"})
            out << d.findChild<QLabel *>(name)->text();
        return out;
    }
    // Each setter writes its own number, so a lines() comparison shows both that every label was
    // filled and that none was swapped.
    void fillLines(ProgressBar &d)
    {
        d.setLabel1Text("1");
        d.setLabel2Text("2");
        d.setLabel3Text("3");
        d.setLabel4Text("4");
        d.setLabel5Text("5");
    }

    QTemporaryDir dir;
    platform::ScriptedSeam seam;
};

void TstProgressBar::initTestCase()
{
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
}

// The seam lives as long as the test object: each test function is checked on its own.
void TstProgressBar::cleanup()
{
    // Problems are read before the lists are cleared, because a failing QVERIFY2 returns at once;
    // this way the next test starts with an empty seam even after a failure.
    const QStringList problems = seam.problems();
    seam.unscripted.clear();
    seam.errors.clear();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TstProgressBar::form()
{
    ProgressBar d;
    QCOMPARE(d.objectName(), QString("ProgressBar"));
    QCOMPARE(d.windowTitle(), QString("Подождите..."));
    // The window has a title but no close box, so it can be closed only through the buttons and
    // keys tested below.
    QVERIFY(d.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(d.windowFlags() & Qt::WindowTitleHint);
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(d.minimumSize(), QSize(600, 192));
    QCOMPARE(d.maximumSize(), QSize(650, 192));
    QCOMPARE(cancelButton(d)->text(), QString("Отмена"));
    QCOMPARE(readyButton(d)->text(), QString("Готово"));
    QCOMPARE(readyButton(d)->geometry(), QRect(450, 160, 75, 23));
    QCOMPARE(cancelButton(d)->geometry(), QRect(540, 160, 75, 23));
    QCOMPARE(bar(d)->geometry(), QRect(10, 60, 611, 23));
    // Top to bottom: line 1, line 5, the bar, lines 4, 3, 2.
    const int ys[] = {20, 40, 90, 110, 130};
    const char *names[] = {"label", "label_5", "label_4", "label_3", "label_2"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(d.findChild<QLabel *>(names[i])->geometry(), QRect(10, ys[i], 611, 16));
    QVERIFY(cancelButton(d)->isEnabled());
    QVERIFY(readyButton(d)->isEnabled());
    QCOMPARE(lines(d), QStringList({"", "", "", "", ""}));

    fillLines(d);
    QCOMPARE(lines(d), QStringList({"1", "5", "4", "3", "2"}));
    // A reset empties all five lines and disables Готово while leaving Отмена enabled: a new
    // operation starts unfinished.
    d.resetAndSetRange(0, 10);
    QCOMPARE(lines(d), QStringList({"", "", "", "", ""}));
    QVERIFY(cancelButton(d)->isEnabled());
    QVERIFY(!readyButton(d)->isEnabled());
    QCOMPARE(bar(d)->maximum(), 10);
}

void TstProgressBar::finishesAtHundred_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("finished");
    // Worked cases: a busy bar (maximum 0) and a range of 0..100 both finish at 100, but 99 does
    // not. In a range of 0..50, the value 100 lies outside the range and does not finish the bar.
    QTest::newRow("busy indicator, 100") << 0 << 100 << true;
    QTest::newRow("range 0..100, 100") << 100 << 100 << true;
    QTest::newRow("range 0..100, 99") << 100 << 99 << false;
    QTest::newRow("range 0..50, 100 ignored") << 50 << 100 << false;
}

void TstProgressBar::finishesAtHundred()
{
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(bool, finished);
    ProgressBar d;
    d.resetAndSetRange(0, max);
    d.setProgressValue(value);
    QCOMPARE(readyButton(d)->isEnabled(), finished);
    QCOMPARE(cancelButton(d)->isEnabled(), !finished);
    // A finished bar is set to 0..1 at 1, shown full whatever its range was, the busy bar's 0..0
    // included; an unfinished bar keeps its maximum.
    if (finished) {
        QCOMPARE(bar(d)->minimum(), 0);
        QCOMPARE(bar(d)->maximum(), 1);
        QCOMPARE(bar(d)->value(), 1);
    } else {
        QCOMPARE(bar(d)->maximum(), max);
    }
}

// An operation that stops before its end leaves the bar where it stopped: a bar that counts
// keeps its count. The next operation's bar shows its percentage again.
void TstProgressBar::stopsWhereItWas_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::newRow("at 40 of 100") << 100 << 40;
    QTest::newRow("at 0 of 10") << 10 << 0;
}

void TstProgressBar::stopsWhereItWas()
{
    QFETCH(int, max);
    QFETCH(int, value);
    ProgressBar d;
    d.resetAndSetRange(0, max);
    d.setProgressValue(value);
    // Stopping switches the buttons as finishing does, but keeps the range and value: 40 of 100
    // stays 40 of 100 instead of jumping to full 0..1.
    d.setStopped();
    QVERIFY(readyButton(d)->isEnabled());
    QVERIFY(!cancelButton(d)->isEnabled());
    QCOMPARE(bar(d)->maximum(), max);
    QCOMPARE(bar(d)->value(), value);
    QVERIFY(bar(d)->isTextVisible());
    d.resetAndSetRange(0, 100);
    QVERIFY(bar(d)->isTextVisible());
    QVERIFY(cancelButton(d)->isEnabled());
}

// A busy bar that stops stands still as it was: neither emptied nor filled, and no longer
// moving while a running busy bar moves on. The next operation's bar is a bar again.
void TstProgressBar::busyBarStandsStill()
{
    ProgressBar d;
    d.resetAndSetRange(0, 0);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QRect place = bar(d)->geometry();
    // The snapshot is taken while the busy bar still runs, just before it stops.
    const QImage asItWas = bar(d)->grab().toImage();
    d.setStopped();
    QVERIFY(readyButton(d)->isEnabled());
    QVERIFY(!cancelButton(d)->isEnabled());
    QWidget *shown = d.childAt(place.center());
    QVERIFY(shown);
    auto look = [&] { return shown->grab().toImage(); };
    QCOMPARE(look(), asItWas);

    ProgressBar running;
    running.resetAndSetRange(0, 0);
    running.show();
    QVERIFY(QTest::qWaitForWindowExposed(&running));
    const QImage first = bar(running)->grab().toImage();
    // The wait ends once the running busy bar has visibly moved, which shows enough time passed
    // for a moving bar to change; the stopped look is then compared again.
    QTRY_VERIFY(bar(running)->grab().toImage() != first);
    QCOMPARE(look(), asItWas);

    // A stopped busy bar must look neither like an empty bar (0 of 1) nor like a full one (1 of
    // 1).
    for (int value : {0, 1}) {
        ProgressBar other;
        other.resetAndSetRange(0, 1);
        other.setProgressValue(value);
        QVERIFY(bar(other)->grab().toImage() != asItWas);
    }

    d.resetAndSetRange(0, 100);
    QCOMPARE(d.childAt(place.center()), static_cast<QWidget *>(bar(d)));
}

void TstProgressBar::closing_data()
{
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("interrupted");   // finished as an operation that did not complete
    QTest::addColumn<QString>("logged");
    QTest::newRow("Отмена while running") << false << "cancel" << true << false << "Оператор прервал операцию";
    QTest::newRow("Escape while running") << false << "escape" << true << false << "Оператор прервал операцию";
    // "escape-button" sends Escape to the focused Отмена button instead of to the dialog; it must
    // still cancel.
    QTest::newRow("Escape on the focused button") << false << "escape-button" << true << false << "Оператор прервал операцию";
    QTest::newRow("Готово when finished") << true << "ready" << false << false << "Операция завершена";
    // A finished operation is not reported as cancelled: Escape acts as Ready.
    QTest::newRow("Escape when finished") << true << "escape" << false << false << "Операция завершена";
    // An operation that ended interrupted is never logged as completed when it is closed.
    QTest::newRow("Готово when interrupted") << true << "ready" << false << true << "Операция прервана";
    QTest::newRow("Escape when interrupted") << true << "escape" << false << true << "Операция прервана";
}

void TstProgressBar::closing()
{
    QFETCH(bool, finished);
    QFETCH(QString, how);
    QFETCH(bool, cancelled);
    QFETCH(bool, interrupted);
    QFETCH(QString, logged);

    ProgressBar d;
    // A flag left from an earlier operation does not outlive the next reset.
    d.setInterrupted(true);
    // The reset must clear the interrupted flag set just before, so rows with interrupted false
    // close as completed.
    d.resetAndSetRange(0, 0);
    if (finished)
        d.setProgressValue(100);
    // The flag is set after the value reaches 100, so an interrupted operation is also a finished
    // one.
    d.setInterrupted(interrupted);
    fillLines(d);
    QSignalSpy cancelSpy(&d, &ProgressBar::cancelSending);
    QSignalSpy closeSpy(&d, &ProgressBar::closingProgBar);
    QStringList linesAtClose;
    int cancelsAtClose = -1;
    // The slot records the lines and the number of cancel signals at the moment closingProgBar
    // fires. This checks that the lines are already empty then and that cancelSending came first.
    connect(&d, &ProgressBar::closingProgBar, this, [&] {
        linesAtClose = lines(d);
        cancelsAtClose = cancelSpy.count();
    });
    // Rows are counted before closing, so the check below proves the close adds exactly one row.
    const int rowsBefore = formsfixture::operatorLogRows(dir.path()).size();

    d.open();
    QVERIFY(d.isVisible());
    // Any how other than cancel, ready or escape sends Escape to the Отмена button, which is the
    // "escape-button" row.
    if (how == "cancel")
        QTest::mouseClick(cancelButton(d), Qt::LeftButton);
    else if (how == "ready")
        QTest::mouseClick(readyButton(d), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(&d, Qt::Key_Escape);
    else
        QTest::keyClick(cancelButton(d), Qt::Key_Escape);

    QVERIFY(!d.isVisible());
    // Only cancelling a running operation rejects the dialog; Готово and Escape on a finished one
    // accept it.
    QCOMPARE(d.result(), int(cancelled ? QDialog::Rejected : QDialog::Accepted));
    QCOMPARE(cancelSpy.count(), cancelled ? 1 : 0);
    if (cancelled)
        QCOMPARE(cancelSpy.at(0).at(0).toString(), QString("Оператор прервал операцию"));
    QCOMPARE(closeSpy.count(), 1);
    QCOMPARE(cancelsAtClose, cancelSpy.count());   // cancelSending comes before closingProgBar
    QCOMPARE(linesAtClose, QStringList({"", "", "", "", ""}));

    const QStringList rows = formsfixture::operatorLogRows(dir.path());
    QCOMPARE(rows.size(), rowsBefore + 1);
    QVERIFY2(rows.last().contains(logged), qPrintable(rows.last()));
}

void TstProgressBar::otherKeysKeepItOpen_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onButton");
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Return on the focused Отмена") << int(Qt::Key_Return) << true;
    QTest::newRow("letter") << int(Qt::Key_A) << false;
}

void TstProgressBar::otherKeysKeepItOpen()
{
    QFETCH(int, key);
    QFETCH(bool, onButton);
    ProgressBar d;
    d.resetAndSetRange(0, 0);
    fillLines(d);
    QSignalSpy cancelSpy(&d, &ProgressBar::cancelSending);
    QSignalSpy closeSpy(&d, &ProgressBar::closingProgBar);
    d.open();
    // Keys go either to the dialog or to the focused Отмена. Neither Enter nor Return on the
    // dialog, Return on that button, nor a letter may close it.
    QTest::keyClick(onButton ? static_cast<QWidget *>(cancelButton(d)) : &d, Qt::Key(key));
    QVERIFY(d.isVisible());
    QCOMPARE(cancelSpy.count(), 0);
    QCOMPARE(closeSpy.count(), 0);
    // The lines survive, so nothing was reset by the key.
    QCOMPARE(lines(d), QStringList({"1", "5", "4", "3", "2"}));
    d.hide();
}

QTEST_MAIN(TstProgressBar)
#include "tst_progressbar.moc"
