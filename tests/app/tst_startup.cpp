#include "platform/programinfo.h"
#include "platform/scriptedseam.h"
#include "app/startup.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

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
    void scriptedDialogsFilesProcesses();
    void openerAnswer_data();
    void openerAnswer();
    void defaultSuffix_data();
    void defaultSuffix();
    void saveDialogAddsSuffix();
    void qtTextsInRussian();        // last: the translation stays installed

private:
    QTemporaryDir m_dir;   // current folder and program folder: settings and logs land here
    QString m_oldCwd;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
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
    QVERIFY2(name == "plastique" || name == "fusion", qPrintable(name));
}

void TestStartup::missingFontWarns()
{
    platform::ScriptedSeam seam;
    seam.answerBox("OK");
    QVERIFY(!installAppFont(":/no-such-font.ttf"));
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(seam.boxes[0].title, QString("ВЕЛМАР"));
    QCOMPARE(seam.boxes[0].text, QString("Не удалось установить шрифт!"));
    QCOMPARE(seam.boxes[0].buttons, QStringList{"OK"});
    QVERIFY(QApplication::windowIcon().isNull());
}

void TestStartup::fontInstalledAtEightPoints()
{
    const QString dir = QStringLiteral(VELMAR_RESOURCES_DIR "/");
    platform::ScriptedSeam seam;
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
    question.setDefaultButton(yes);

    seam.answerBox("Нет");
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), no);
    seam.answerBoxDefault();
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), yes);
    seam.answerBox("Может быть");         // no such button: reported, default used
    platform::seam().execBox(question);
    QCOMPARE(question.clickedButton(), yes);
    QCOMPARE(seam.errors.size(), 1);
    QCOMPARE(seam.problems().size(), 1);
    seam.errors.clear();                  // seen: not a failure of this test

    seam.answerBox("No");
    QCOMPARE(platform::showMessage(nullptr, QMessageBox::Warning, "t", "x", QMessageBox::Yes | QMessageBox::No),
             int(QMessageBox::No));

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
    seam.unscripted.clear();
}

void TestStartup::scriptedDialogsFilesProcesses()
{
    {
        platform::ScriptedSeam seam;
        QDialog dialog;
        dialog.setWindowTitle("Настройка");
        seam.answerDialog([](QDialog &d) { d.accept(); return int(QDialog::Accepted); });
        QCOMPARE(platform::seam().execDialog(dialog), int(QDialog::Accepted));
        QCOMPARE(platform::seam().execDialog(dialog), int(QDialog::Rejected));
        QCOMPARE(seam.dialogs.size(), 2);
        QCOMPARE(seam.dialogs[0].windowTitle, QString("Настройка"));

        seam.answerFile("/tmp/a.cfg");
        QCOMPARE(platform::seam().getOpenFileName(nullptr, "Открыть"), QString("/tmp/a.cfg"));
        seam.answerFile(QString());     // the operator cancels
        QCOMPARE(platform::seam().getSaveFileName(nullptr, "Сохранить"), QString());
        QCOMPARE(seam.files.size(), 2);
        QCOMPARE(seam.files[1].kind, QString("save"));

        seam.answerProcess(3);
        QCOMPARE(platform::seam().runProcess("./conv", {"a", "b"}), 3);
        QCOMPARE(platform::seam().runProcess("./conv", {}), 0);
        QCOMPARE(seam.processes[0].arguments, QStringList({"a", "b"}));
        seam.answerUrl(true);
        seam.answerUrl(false);
        QVERIFY(platform::seam().openUrl(QUrl::fromLocalFile("/tmp/x.html")));
        QVERIFY(!platform::seam().openUrl(QUrl::fromLocalFile("/tmp/y.html")));
        QCOMPARE(seam.urls.size(), 2);
        QVERIFY(seam.problems().isEmpty());
    }
    // The seam is uninstalled with its destruction; the real one runs a real process.
    QCOMPARE(platform::seam().runProcess("/bin/sh", {"-c", "exit 4"}), 4);
    QCOMPARE(platform::seam().runProcess("/no/such/program", {}), -2);
}

// A page counts as opened only when the opener hands it on: xdg-open that finds no program for
// it ends with 3, and the operator must then be told.
void TestStartup::openerAnswer_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("opened");
    QTest::newRow("handed on") << "exit 0" << true;
    QTest::newRow("no program for the page") << "echo 'no method available' >&2; exit 3" << false;
    QTest::newRow("killed") << "kill -9 $$" << false;
    QTest::newRow("not there") << QString() << false;
}

void TestStartup::openerAnswer()
{
    QFETCH(QString, script);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString opener = dir.filePath("opener");
    if (!script.isNull()) {
        QFile file(opener);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QCOMPARE(platform::openWith(opener, QUrl::fromLocalFile(dir.filePath("page.html")), 60000), opened);
}

void TestStartup::defaultSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no suffix") << "/tmp/st101" << "*.cfg" << "/tmp/st101.cfg";
    QTest::newRow("its suffix") << "/tmp/st101.cfg" << "*.cfg" << "/tmp/st101.cfg";
    QTest::newRow("another suffix kept") << "/tmp/st101.xml" << "*.cfg" << "/tmp/st101.xml";
    QTest::newRow("ends with a dot") << "/tmp/st101." << "*.cfg" << "/tmp/st101.cfg";
    QTest::newRow("dot in a folder") << "/tmp/a.b/st101" << "*.cfg" << "/tmp/a.b/st101.cfg";
    QTest::newRow("named filter") << "st101" << "Конфигурация (*.cfg)" << "st101.cfg";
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
    QTimer::singleShot(0, [&typed] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        typed = d->defaultSuffix();
        d->selectFile(QStringLiteral("st101"));
        static_cast<QDialog *>(d)->accept();     // as its "Save" button does
    });
    platform::Seam real;
    const QString path = real.getSaveFileName(nullptr, "Сохранить как", dir.path(), "*.cfg");
    QCOMPARE(typed, QString("cfg"));
    QCOMPARE(QFileInfo(path).fileName(), QString("st101.cfg"));
}

void TestStartup::qtTextsInRussian()
{
    QVERIFY(installQtTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QString("&Имя файла:"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
