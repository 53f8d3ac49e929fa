// The program's start as main runs it: once its event loop runs, Qt's own texts are Russian,
// the program's font and style are in place and the main window is shown. (tst_startup tests
// each step on its own; this one the path that calls them.)
#include "app/startup.h"
#include "platform/programinfo.h"
#include "platform/scriptedseam.h"
#include "privateipc_fixture.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestStartRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startedProgram();

private:
    QTemporaryDir m_ipcDir;
    QTemporaryDir m_dir;     // current folder and program folder: settings and logs land here
    QString m_oldCwd;
};

void TestStartRun::initTestCase()
{
    // The single-instance keys live in files of the temporary folder, and are found in the IPC
    // namespace: private ones keep this start apart from other copies on this machine.
    if (!testsupport::privateIpcAtStart)
        qWarning("the single-instance guard shares this machine's keys");
    QVERIFY(m_ipcDir.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_ipcDir.path()));
    QVERIFY(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    platform::overrideProgramFolder(m_dir.path());
}

void TestStartRun::cleanupTestCase()
{
    QDir::setCurrent(m_oldCwd);
    platform::overrideProgramFolder(QString());
}

void TestStartRun::startedProgram()
{
    // Nothing of it before the start.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    platform::ScriptedSeam seam;
    QString cancel, fileName, style, font;
    bool shown = false;
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, [&] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *w : windows)
            shown = shown || (w->isVisible() && w->windowTitle() == QStringLiteral("ВЕЛМАР"));
        if (!shown)
            return;
        cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        fileName = QCoreApplication::translate("QFileDialog", "File &name:");
        style = qApp->style()->objectName().toLower();
        font = QApplication::font().family();
        look.stop();
        QCoreApplication::exit(7);
    });
    look.start();
    QTimer never;            // a start that never shows its window
    never.setSingleShot(true);
    connect(&never, &QTimer::timeout, [] { QCoreApplication::exit(-7); });
    never.start(60000);
    char program[] = "velmar";
    char *argv[] = {program, nullptr};
    QCOMPARE(runApplication(*qApp, 1, argv), 7);
    QVERIFY(shown);
    QCOMPARE(cancel, QString("Отмена"));
    QCOMPARE(fileName, QString("&Имя файла:"));
    QVERIFY2(style == "plastique" || style == "fusion", qPrintable(style));
    QCOMPARE(font, QString("Tahoma"));
}

QTEST_MAIN(TestStartRun)
#include "tst_startrun.moc"
