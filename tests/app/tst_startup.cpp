/*
 * Tests the start-up steps one by one (style, font, main window, Qt translations) and the platform
 * seam through which the program shows boxes and dialogs, asks for files, runs processes and opens
 * pages. While a platform::ScriptedSeam object is alive it stands in for the real seam: a test
 * queues answers on it first, then lets code call platform::seam(), then reads back what was
 * recorded and what problems() reports. initTestCase points both the current folder and the
 * program folder at one temporary directory, and cleanupTestCase restores them. QtTest runs the
 * slots in the order they are declared, so the Qt translation test is declared last.
 */
#include "platform/programinfo.h"
#include "platform/scriptedseam.h"
#include "app/startup.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// An executable shell script in the folder, standing in for xdg-open.
QString writeOpener(const QTemporaryDir &dir, const QString &name, const QString &script)
{
    // Writes a shell script into the folder and returns its path; on a failed open the path is
    // returned with no file behind it.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
    file.close();
    // Without ExeOwner the shebang script could not be started as a program, and every opener row
    // would fail for that reason instead.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Each slot that builds a ScriptedSeam does so on the stack, so the seam is removed again when the
// slot returns.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void style();
    void missingFontWarns();
    void fontInstalledAtEightPoints();
    void mainWindowShown();
    void scriptedBoxes();
    void scriptedBoxesByText_data();
    void scriptedBoxesByText();
    void scriptedDialogsFilesProcesses();
    void openerAnswer_data();
    void openerAnswer();
    void openerRunsOnItsOwn();
    void defaultSuffix_data();
    void defaultSuffix();
    void saveDialogAddsSuffix();
    void qtTextsInRussian();        // last: the translation stays installed

private:
    QTemporaryDir m_dir;   // current folder and program folder: settings and logs land here
    // The test runner's folder, restored in cleanupTestCase so later tests in the same process do
    // not write into the removed temporary directory.
    QString m_oldCwd;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    // Must come before any slot that writes settings or logs, since both are placed under the
    // program folder.
    platform::overrideProgramFolder(m_dir.path());
}

void TestStartup::cleanupTestCase()
{
    QDir::setCurrent(m_oldCwd);
    platform::overrideProgramFolder(QString());
}

void TestStartup::style()
{
    applyAppStyle(*qApp);
    const QString name = qApp->style()->objectName().toLower();
    // Either style name is accepted, so the check holds whichever of the two the Qt in use
    // provides.
    QVERIFY2(name == "plastique" || name == "fusion", qPrintable(name));
}

void TestStartup::missingFontWarns()
{
    platform::ScriptedSeam seam;
    // The warning box is scripted in advance; an unanswered one would be counted as unscripted and
    // fail the test when the seam is destroyed.
    seam.answerBox("OK");
    QVERIFY(!installAppFont(":/no-such-font.ttf"));
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(seam.boxes[0].title, QString("ВЕЛМАР"));
    QCOMPARE(seam.boxes[0].text, QString("Не удалось установить шрифт!"));
    QCOMPARE(seam.boxes[0].buttons, QStringList{"OK"});
    // After the failed install the application still has no window icon.
    QVERIFY(QApplication::windowIcon().isNull());
}

void TestStartup::fontInstalledAtEightPoints()
{
    const QString dir = QStringLiteral(VELMAR_RESOURCES_DIR "/");
    platform::ScriptedSeam seam;
    // Regular and bold faces are installed together; with both loaded no box is shown at all.
    QVERIFY(installAppFont(dir + "tahoma.ttf", dir + "tahomabd.ttf"));
    QVERIFY(seam.boxes.isEmpty());
    QCOMPARE(QApplication::font().family(), QString("Tahoma"));
    QCOMPARE(QApplication::font().pointSize(), 8);
    // Bold texts are drawn with the bold face, not the regular one emboldened.
    QVERIFY(QFontDatabase().styles("Tahoma").contains("Bold"));
}

void TestStartup::mainWindowShown()
{
    platform::ScriptedSeam seam;
    // The window comes back owned by the caller and is destroyed at the end of the slot; any box
    // it raises meanwhile goes to the scripted seam.
    std::unique_ptr<QWidget> window = showMainWindow();
    QCOMPARE(window->windowTitle(), QString("ВЕЛМАР"));
    QVERIFY(window->isVisible());
}

void TestStartup::scriptedBoxes()
{
    platform::ScriptedSeam seam;
    QMessageBox question(QMessageBox::Question, "ВЕЛМАР", "Закрыть программу?");
    QPushButton *yes = question.addButton("Да", QMessageBox::YesRole);
    QPushButton *no = question.addButton("Нет", QMessageBox::NoRole);
    // Yes is the default, so both answerBoxDefault and an answer naming a missing button end on
    // it.
    question.setDefaultButton(yes);

    seam.answerBox("Нет");
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), no);
    seam.answerBoxDefault();
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), yes);
    // Answers are used one per box, in the order queued: "Нет", then the default, then this
    // unknown text.
    seam.answerBox("Может быть");         // no such button: reported, default used
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), yes);
    QCOMPARE(seam.errors.size(), 1);
    QCOMPARE(seam.problems().size(), 1);
    // The seam reports its problems when it is destroyed, so the expected error is cleared here to
    // keep it from failing the test.
    seam.errors.clear();                  // seen: not a failure of this test

    seam.answerBox("No");
    // With standard buttons the answer is matched by the button's text, and the standard button's
    // value comes back: "No" gives int(QMessageBox::No).
    QCOMPARE(platform::showMessage(nullptr, QMessageBox::Warning, "t", "x", QMessageBox::Yes | QMessageBox::No),
             int(QMessageBox::No));

    // Every box is recorded, the one with the unknown answer included, so there are four entries
    // and index 3 is the showMessage box.
    QCOMPARE(seam.boxes.size(), 4);
    QCOMPARE(seam.boxes[0].buttons, QStringList({"Да", "Нет"}));
    QCOMPARE(seam.boxes[0].clicked, QString("Нет"));
    QCOMPARE(seam.boxes[1].clicked, QString("Да"));
    QCOMPARE(seam.boxes[3].clicked, QString("No"));
    QCOMPARE(seam.pendingBoxAnswers(), 0);

    // A box nobody scripted is answered by its default, and makes the test fail at cleanup.
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), yes);
    QCOMPARE(seam.unscripted.size(), 1);
    QVERIFY(seam.problems().first().contains(QStringLiteral("Закрыть программу?")));
    // The unscripted box was expected here, so it is cleared before the seam's end.
    seam.unscripted.clear();
}

// Two boxes whose order is not fixed: the one scripted by its text gets its answer whichever comes
// first, the other takes the answer in order.
void TestStartup::scriptedBoxesByText_data()
{
    QTest::addColumn<bool>("questionFirst");
    QTest::newRow("question first") << true;
    QTest::newRow("error first") << false;
}

void TestStartup::scriptedBoxesByText()
{
    QFETCH(bool, questionFirst);
    platform::ScriptedSeam seam;
    QMessageBox question(QMessageBox::Question, "ВЕЛМАР", "Закрыть настройки ЦАТС?");
    question.addButton("Да", QMessageBox::YesRole);
    QPushButton *no = question.addButton("Нет", QMessageBox::NoRole);
    QMessageBox error(QMessageBox::Critical, "Ошибка", "Устройство занято");
    QPushButton *ok = error.addButton("OK", QMessageBox::AcceptRole);
    QMessageBox other(QMessageBox::Information, "ВЕЛМАР", "Операция завершена");
    other.addButton("OK", QMessageBox::AcceptRole);

    // The answer by text waits for the box with that text; the plain answer goes to the next box
    // that no text matches, so both rows end the same way.
    seam.answerBoxByText("Закрыть настройки ЦАТС?", "Нет");
    seam.answerBox("OK");
    // pendingBoxAnswers counts both kinds of queued answers.
    QCOMPARE(seam.pendingBoxAnswers(), 2);
    for (QMessageBox *box : questionFirst ? QList<QMessageBox *>{&question, &error}
                                          : QList<QMessageBox *>{&error, &question})
        platform::seam().execBox(*box);
    QCOMPARE(question.clickedButton(), no);
    QCOMPARE(error.clickedButton(), ok);
    QCOMPARE(seam.pendingBoxAnswers(), 0);
    QVERIFY(seam.problems().isEmpty());

    // Still strict: another box does not take it, and an answer by text never used is reported.
    seam.answerBoxByText("Закрыть настройки ЦАТС?", "Нет");
    // A box with different text does not take the answer by text; with no plain answer left it is
    // answered by default and recorded as unscripted.
    platform::seam().execBox(other);
    QCOMPARE(seam.unscripted.size(), 1);
    QCOMPARE(seam.pendingBoxAnswers(), 1);
    // While the answer by text is still pending, problems(0) names it as never used; once the
    // matching box takes it below, problems(0) is empty.
    QVERIFY(seam.problems(0).contains("box answer for \"Закрыть настройки ЦАТС?\" never used"));
    seam.unscripted.clear();
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), no);
    QVERIFY(seam.problems(0).isEmpty());
}

void TestStartup::scriptedDialogsFilesProcesses()
{
    {
        platform::ScriptedSeam seam;
        QDialog dialog;
        dialog.setWindowTitle("Настройка");
        // The answer closes the dialog itself, as a user's click would, and gives the exec result.
        seam.answerDialog([](QDialog &d) { d.accept(); return int(QDialog::Accepted); });
        QCOMPARE(platform::seam().execDialog(dialog), int(QDialog::Accepted));
        // With no answer queued the dialog comes back Rejected; unlike an unanswered box, this is
        // not counted by problems().
        QCOMPARE(platform::seam().execDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(seam.dialogs.size(), 2);
        QCOMPARE(seam.dialogs[0].windowTitle, QString("Настройка"));

        seam.answerFile("/tmp/a.cfg");
        QCOMPARE(platform::seam().getOpenFileName(nullptr, "Открыть"), QString("/tmp/a.cfg"));
        // An empty answer stands for the operator cancelling, so the save call returns an empty
        // path.
        seam.answerFile(QString());     // the operator cancels
        QCOMPARE(platform::seam().getSaveFileName(nullptr, "Сохранить"), QString());
        QCOMPARE(seam.files.size(), 2);
        QCOMPARE(seam.files[1].kind, QString("save"));

        seam.answerProcess(3);
        QCOMPARE(platform::seam().runProcess("./conv", {"a", "b"}), 3);
        // A process with no queued answer returns 0 and is still recorded, so processes[0] holds
        // the first call's arguments.
        QCOMPARE(platform::seam().runProcess("./conv", {}), 0);
        QCOMPARE(seam.processes[0].arguments, QStringList({"a", "b"}));
        seam.answerUrl(true);
        // Url answers are used in order: the first page opens, the second fails.
        seam.answerUrl(false);
        QObject context;
        QStringList failed;
        platform::seam().openUrl(QUrl::fromLocalFile("/tmp/x.html"), &context, [&failed] { failed << "x"; });
        platform::seam().openUrl(QUrl::fromLocalFile("/tmp/y.html"), &context, [&failed] { failed << "y"; });
        // A failure is reported by a later callback, never during the openUrl call, so QTRY below
        // waits for the event loop to deliver it.
        QVERIFY(failed.isEmpty());                  // told later, as by a real opener
        QTRY_COMPARE(failed, QStringList{"y"});
        QCOMPARE(seam.urls.size(), 2);
        QVERIFY(seam.problems().isEmpty());
    }
    // The seam is uninstalled with its destruction; the real one runs a real process.
    QCOMPARE(platform::seam().runProcess("/bin/sh", {"-c", "exit 4"}), 4);
    // The real seam runs the program itself: exit 4 comes back as 4, and a program that cannot be
    // started gives -2.
    QCOMPARE(platform::seam().runProcess("/no/such/program", {}), -2);
}

// A page counts as opened unless the opener fails: xdg-open that finds no program for it ends
// with 3, and the operator must then be told.
void TestStartup::openerAnswer_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("failed");
    QTest::newRow("handed on") << "exit 0" << false;
    QTest::newRow("no program for the page") << "echo 'no method available' >&2; exit 3" << true;
    // The shell kills itself with SIGKILL, so the opener ends by a crash and not with an exit
    // code.
    QTest::newRow("killed") << "kill -9 $$" << true;
    // A null script means no file is written, so the opener does not exist.
    QTest::newRow("not there") << QString() << true;
}

void TestStartup::openerAnswer()
{
    QFETCH(QString, script);
    QFETCH(bool, failed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // isNull, not isEmpty, picks the row with no opener file.
    const QString opener = script.isNull() ? dir.filePath("opener") : writeOpener(dir, "opener", script);
    QObject context;
    int failures = 0;
    QPointer<QProcess> process = platform::openWith(opener, QUrl::fromLocalFile(dir.filePath("page.html")), &context,
                                                    [&failures] { ++failures; });
    // openWith returns a guarded pointer to its process, which becomes null once the process has
    // ended and been deleted; the timeout leaves room for slow process starts.
    QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), 60000);     // ended, and released
    // Delivers events still posted, so a failure callback queued when the process ended has run
    // before failures is counted.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failures, failed ? 1 : 0);
}

// The opener is not waited for: the window goes on while it runs, a failure is told when it
// ends, whenever that is, and one that keeps running has opened the page.
void TestStartup::openerRunsOnItsOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QUrl page = QUrl::fromLocalFile(dir.filePath("page.html"));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // Ticks every 50 ms while the event loop turns; the late opener sleeps 5 s, so a loop that
    // kept running reaches about 100 ticks, far above the 5 required.
    timer.start(50);
    auto context = std::make_unique<QObject>();
    QStringList failed;
    int ticksAtFailure = -1;
    bool endedFirst = false;
    // exec replaces the shell with sleep, so the opener keeps running for the whole test and never
    // counts as a failure.
    QPointer<QProcess> browser = platform::openWith(writeOpener(dir, "browser", "exec sleep 1000"), page,
                                                    context.get(), [&failed] { failed << "browser"; });
    QPointer<QProcess> late;
    late = platform::openWith(writeOpener(dir, "late", "sleep 5; exit 3"), page, context.get(), [&] {
        failed << "late";
        ticksAtFailure = ticks;
        // Checked inside the callback: the process has already ended (or been released) by the
        // time the failure is told.
        endedFirst = late.isNull() || late->state() == QProcess::NotRunning;
    });
    // Back at once: not even the start was waited for.
    QVERIFY(late && browser);
    // openWith returned before the process had even finished starting.
    QCOMPARE(late->state(), QProcess::Starting);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    QCOMPARE(failed, QStringList{"late"});
    QVERIFY(endedFirst);
    QVERIFY2(ticksAtFailure >= 5, qPrintable(QString::number(ticksAtFailure)));   // the loop ran meanwhile
    QVERIFY(browser && browser->state() == QProcess::Running);

    // Its context gone, the browser's end is told to nobody; the process is released.
    context.reset();
    browser->kill();
    // The killed process is still released, so the guarded pointer goes null.
    QTRY_VERIFY_WITH_TIMEOUT(browser.isNull(), 60000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failed, QStringList{"late"});
}

void TestStartup::defaultSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // A suffix is added only when the path has none and the filter names exactly one extension; a
    // path ending in a dot gets it after that dot, so "/tmp/st101." becomes "/tmp/st101.cfg".
    QTest::newRow("no suffix") << "/tmp/st101" << "*.cfg" << "/tmp/st101.cfg";
    QTest::newRow("its suffix") << "/tmp/st101.cfg" << "*.cfg" << "/tmp/st101.cfg";
    QTest::newRow("another suffix kept") << "/tmp/st101.xml" << "*.cfg" << "/tmp/st101.xml";
    QTest::newRow("ends with a dot") << "/tmp/st101." << "*.cfg" << "/tmp/st101.cfg";
    // Only the file name is checked for a suffix, so the dot in the folder "a.b" does not count.
    QTest::newRow("dot in a folder") << "/tmp/a.b/st101" << "*.cfg" << "/tmp/a.b/st101.cfg";
    QTest::newRow("named filter") << "st101" << "Конфигурация (*.cfg)" << "st101.cfg";
    // Two patterns, or "*", give no single suffix, and the path is left as typed.
    QTest::newRow("two extensions: none") << "st101" << "*.cfg *.txt" << "st101";
    QTest::newRow("any file: none") << "st101" << "*" << "st101";
    QTest::newRow("cancelled stays empty") << "" << "*.cfg" << "";
}

void TestStartup::defaultSuffix()
{
    QFETCH(QString, path);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(platform::withDefaultSuffix(path, filter), expected);
}

// The real save dialog: a name typed without a suffix comes back with the filter's one.
void TestStartup::saveDialogAddsSuffix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString typed;
    // The zero-delay timer fires only once the dialog's modal loop is running, so the dialog is
    // then the active modal widget; if none is found the lambda does nothing.
    QTimer::singleShot(0, [&typed] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The dialog's default suffix, set from the "*.cfg" filter, is kept for the check below.
        typed = d->defaultSuffix();
        d->selectFile(QStringLiteral("st101"));
        static_cast<QDialog *>(d)->accept();     // as its "Save" button does
    });
    // A real seam object of its own is used here, not the one platform::seam() returns, so the
    // real file dialog opens.
    platform::Seam real;
    const QString path = real.getSaveFileName(nullptr, "Сохранить как", dir.path(), "*.cfg");
    QCOMPARE(typed, QString("cfg"));
    QCOMPARE(QFileInfo(path).fileName(), QString("st101.cfg"));
}

void TestStartup::qtTextsInRussian()
{
    // The translation stays installed after this slot, which is why it runs last.
    QVERIFY(installQtTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QString("&Имя файла:"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
