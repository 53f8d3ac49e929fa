#include "forms_fixture.h"
#include "look_fixture.h"
#include "mainwindow/aboutwindow.h"
#include "mainwindow/authoriz.h"
#include "mainwindow/progressbar.h"
#include "mainwindow/waitrelay.h"
#include "stations/addatcdialog.h"
#include "stations/atc.h"

#include <QAnimationDriver>
#include <QVariantAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

// Renders the login, station and About dialogs and the wait window of a configuration write that
// ended red from the real widgets, in the program's font and style, into the folder named by
// VELMAR_SCREENSHOTS (login.png, addatcdialog.png, about.png, waitwindow-red.png), and the wait
// window of a write held behind an interrupted one's work (waitwindow-held.png); skipped in the
// normal run. The main window's picture comes from tst_monitor_e2e.

class TstScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void login();
    void stationDialog();
    void about();
    void waitWindowRedEnd();
    void waitWindowHeld();

private:
    bool save(QWidget &w, const QString &name);

    QTemporaryDir dir;
    QString target;
};

void TstScreenshots::initTestCase()
{
    if (qEnvironmentVariable("VELMAR_SCREENSHOTS").isEmpty())
        QSKIP("set VELMAR_SCREENSHOTS to the folder to write into");
    // Resolved before the test moves into its own folder.
    target = QDir(qEnvironmentVariable("VELMAR_SCREENSHOTS")).absolutePath();
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
    QVERIFY(lookfixture::applyAppLook());
}

bool TstScreenshots::save(QWidget &w, const QString &name)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    return w.grab().save(target + QLatin1Char('/') + name, "PNG");
}

void TstScreenshots::login()
{
    AUTHORIZ dialog(nullptr, QStringLiteral("Авторизация"));
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_UserName"))->setText(QStringLiteral("оператор"));
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText(QStringLiteral("пароль"));
    QVERIFY(save(dialog, QStringLiteral("login.png")));
}

// Editing a station of the type with fast settings, so that every field shows.
void TstScreenshots::stationDialog()
{
    ATC station;
    station.setId(QStringLiteral("101"));
    station.setIP(QStringLiteral("192.168.100.101"));
    station.setPort(QStringLiteral("1080"));
    station.setType(106);
    station.setSettingTransSpeed(true);
    station.setAdditionInfo(QStringLiteral("Узел связи, стойка 2"));
    ADDATCDIALOG dialog(nullptr, {&station}, &station);
    QVERIFY(save(dialog, QStringLiteral("addatcdialog.png")));
}

void TstScreenshots::about()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("233"));
    AboutWindow window;
    QVERIFY(save(window, QStringLiteral("about.png")));
}

namespace {

// The clock of the widgets' animations, moved on by the test alone: a busy bar then stands where
// the time it ran puts it, however long the machine took to get there.
class SteppedAnimations : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return now; }
    void step(int ms)
    {
        now += ms;
        advance();
    }

private:
    qint64 now = 0;
};

} // namespace

// A configuration write the station stopped answering: why, how far it came and what to do,
// under the busy bar as it stood when the write stopped.
void TstScreenshots::waitWindowRedEnd()
{
    SteppedAnimations clock;
    clock.install();
    // An animation that runs from before the bar shows keeps the clock running, and one step
    // brings the animations' last tick to it: the bar's own animation then counts the steps below
    // and nothing of the time the machine took before.
    QVariantAnimation running;
    running.setDuration(60000);
    running.setStartValue(0);
    running.setEndValue(1);
    running.start();
    QTRY_VERIFY(clock.isRunning());
    clock.step(0);
    ProgressBar bar;
    WaitRelay relay(bar);
    platform::WaitWindow::Operation write;
    write.firstLine = QStringLiteral("Запись конфигурации в ЦАТС 107");
    const auto op = relay.open(write);
    // The busy bar moves 700 ms of its time before the write stops, and stands still where it
    // was then.
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    for (int ms = 0; ms < 700; ms += 20) {
        QCoreApplication::processEvents();
        clock.step(20);
    }
    QCoreApplication::processEvents();
    relay.finishInterrupted(op, QStringLiteral("<font style='color:red'>Отправка конфигурации в ЦАТС 107 прервана</font>"),
                            {QStringLiteral("Связь с ЦАТС потеряна"),
                             QStringLiteral("Отправка конфигурации прервана: ЦАТС ответила на 136 из 1482 параметров"),
                             QStringLiteral("Запишите конфигурацию снова или прочитайте её из ЦАТС")});
    QVERIFY(save(bar, QStringLiteral("waitwindow-red.png")));
    running.stop();
    clock.uninstall();
}

// A configuration write written again right after the operator cancelled one: its first parameter
// went out, and the station is still finishing the cancelled write's work.
void TstScreenshots::waitWindowHeld()
{
    ProgressBar bar;
    WaitRelay relay(bar);
    platform::WaitWindow::Operation write;
    write.firstLine = QStringLiteral("Запись конфигурации в ЦАТС 107");
    const auto op = relay.open(write);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    relay.held(op, 7600);
    QCoreApplication::processEvents();
    QVERIFY(save(bar, QStringLiteral("waitwindow-held.png")));
}

QTEST_MAIN(TstScreenshots)
#include "tst_screenshots.moc"
