// The link's notices of a running operation (its answers being checked, its first request held
// behind an interrupted operation's work) reach the wait window bound to that operation of that
// station, and no other: not another operation's window, not a window unbound or bound anew since,
// not the window of the same number at another station. Then the same through the main window's
// own wait window: the held line is shown for the bound operation only.

#include "controller_fixture.h"
#include "forms_fixture.h"

#include "link/operationwindows.h"
#include "link/serialports.h"
#include "mainwindow/progressbar.h"
#include "mainwindow/waitrelay.h"
#include "platform/scriptedseam.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");
const QByteArray OtherIdent = QByteArray::fromHex("7f000002c39501");
constexpr int Operation = 7;

using Window = platform::WaitWindow::OperationId;

} // namespace

class tst_operationwindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boundOperationOnly_data();
    void boundOperationOnly();
    void twoWindowsEachItsOwn();
    void heldLineInTheMainWindowsWait();

private:
    QTemporaryDir dir;
};

void tst_operationwindows::initTestCase()
{
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
    SettingsService::resetCacheForTests();
}

void tst_operationwindows::boundOperationOnly_data()
{
    QTest::addColumn<int>("boundTo");       // the operation the window is bound to (0: bound to none)
    QTest::addColumn<int>("rebindTo");      // bound anew to this one (0: not)
    QTest::addColumn<bool>("unbound");
    QTest::addColumn<int>("toldId");
    QTest::addColumn<QByteArray>("toldStation");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("its own operation") << Operation << 0 << false << Operation << Ident << true;
    QTest::newRow("another operation") << Operation << 0 << false << Operation + 1 << Ident << false;
    QTest::newRow("its number at another station") << Operation << 0 << false << Operation << OtherIdent << false;
    QTest::newRow("unbound") << Operation << 0 << true << Operation << Ident << false;
    QTest::newRow("bound to no operation") << 0 << 0 << false << 0 << Ident << false;
    // A reading's next part is an operation of its own: the window speaks for it from then on.
    QTest::newRow("bound anew: the one before") << Operation << Operation + 1 << false << Operation << Ident << false;
    QTest::newRow("bound anew: the new one") << Operation << Operation + 1 << false << Operation + 1 << Ident
                                             << true;
}

void tst_operationwindows::boundOperationOnly()
{
    QFETCH(int, boundTo);
    QFETCH(int, rebindTo);
    QFETCH(bool, unbound);
    QFETCH(int, toldId);
    QFETCH(QByteArray, toldStation);
    QFETCH(bool, delivered);

    SERIALPORTS link;
    controllertest::RecordingWait wait;
    OperationWindows windows(link, wait);
    const Window window = wait.open(platform::WaitWindow::Operation());
    windows.bind(window, boundTo, Ident);
    if (rebindTo != 0)
        windows.bind(window, rebindTo, Ident);
    if (unbound)
        windows.unbind(window);

    emit link.operationHeld(toldId, toldStation, 4200);
    emit link.operationHeld(toldId, toldStation, 0);
    emit link.operationChecking(toldId, toldStation, 1500);
    QCOMPARE(wait.helds.value(window), delivered ? QList<int>({4200, 0}) : QList<int>());
    QCOMPARE(wait.checks.value(window), delivered ? QList<int>{1500} : QList<int>());
    // No other window heard of it.
    QCOMPARE(wait.helds.size() + wait.checks.size(), delivered ? 2 : 0);
}

// A configuration read's window and a write's, bound at once (a controller keeps both).
void tst_operationwindows::twoWindowsEachItsOwn()
{
    SERIALPORTS link;
    controllertest::RecordingWait wait;
    OperationWindows windows(link, wait);
    const Window read = wait.open(platform::WaitWindow::Operation());
    const Window write = wait.open(platform::WaitWindow::Operation());
    windows.bind(read, Operation, Ident);
    windows.bind(write, Operation + 1, Ident);

    emit link.operationHeld(Operation + 1, Ident, 3000);
    emit link.operationChecking(Operation, Ident, 800);
    emit link.operationHeld(Operation, Ident, 2000);
    windows.unbind(read);
    emit link.operationChecking(Operation, Ident, 400);
    emit link.operationChecking(Operation + 1, Ident, 600);

    QCOMPARE(wait.helds.value(read), QList<int>{2000});
    QCOMPARE(wait.checks.value(read), QList<int>{800});
    QCOMPARE(wait.helds.value(write), QList<int>{3000});
    QCOMPARE(wait.checks.value(write), QList<int>{600});
}

// Through the main window's wait window: the held line of the operation bound, and nothing of an
// operation no window is bound to.
void tst_operationwindows::heldLineInTheMainWindowsWait()
{
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    ProgressBar bar;
    WaitRelay relay(bar);
    OperationWindows windows(link, relay);
    platform::WaitWindow::Operation read;
    read.firstLine = QStringLiteral("Чтение журнала ЦАТС 101");
    read.cancel = [](const QString &) {};
    const Window op = relay.open(read);
    windows.bind(op, Operation, Ident);
    // Under the bar: the read has no line of its own there.
    const auto line4 = [&bar] { return bar.findChild<QLabel *>("label_4")->text(); };
    QStringList seen;
    seam.answerDialog([&](QDialog &) {
        emit link.operationHeld(Operation + 1, Ident, 6000);
        seen << line4();
        emit link.operationHeld(Operation, Ident, 6000);
        seen << line4();
        emit link.operationHeld(Operation, Ident, 0);
        seen << line4();
        bar.findChild<QPushButton *>("pushButton")->click();       // "Отмена"
        bar.findChild<QPushButton *>("pushButton_2")->click();     // "Готово"
        return bar.result();
    });
    relay.exec(op);
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    QCOMPARE(seen, (QStringList{QString(), QStringLiteral("Ожидание завершения прерванной операции ЦАТС: около 6 с"),
                                QString()}));
}

QTEST_MAIN(tst_operationwindows)
#include "tst_operationwindows.moc"
