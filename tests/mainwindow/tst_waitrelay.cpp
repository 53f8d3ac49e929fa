// The one wait window shared by every long operation: each opening is tagged, and notices of
// another operation (an operation that ended, or an end text the open one did not list) leave
// the window alone. Then the transfer percentage of ready-made frames through the main window.

#include "mw_fixture.h"

#include "frame/datsmsg.h"
#include "link/encoders.h"
#include "mainwindow/progressbar.h"
#include "mainwindow/waitrelay.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

QString line1(ProgressBar &bar) { return bar.findChild<QLabel *>("label")->text(); }
bool finished(ProgressBar &bar) { return bar.findChild<QPushButton *>("pushButton_2")->isEnabled(); }
int barValue(ProgressBar &bar) { return bar.findChild<QProgressBar *>("progressBar")->value(); }
void click(ProgressBar &bar, const char *button) { bar.findChild<QPushButton *>(button)->click(); }

const QString cancelText = QStringLiteral("Оператор прервал операцию");

// What an operation saw of its window.
struct Seen {
    QStringList cancels;
    QList<bool> closes;
    platform::WaitWindow::Operation operation(const QString &title, const QStringList &ends = {})
    {
        platform::WaitWindow::Operation op;
        op.firstLine = title;
        op.cancel = [this](const QString &m) { cancels << m; };
        op.closed = [this](bool accepted) { closes << accepted; };
        op.endNotices = ends;
        return op;
    }
};

} // namespace

class tst_waitrelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lateEndOfCancelledOperation();
    void noCancelAfterFinish();
    void newOperationTakesTheWindowOver();
    void redEndSaysWhyUnderItsLine_data();
    void redEndSaysWhyUnderItsLine();
    void checkingSaysSo_data();
    void checkingSaysSo();
    void checkingCountsDown();
    void heldSaysWhatItWaitsFor();
    void heldOverWhenToldSo();
    void linkEndNoticeOfAnotherCommand();

private:
    QTemporaryDir dir;
};

void tst_waitrelay::initTestCase()
{
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
    SettingsService::resetCacheForTests();
}

void tst_waitrelay::lateEndOfCancelledOperation()
{
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    const QString transferDone = QStringLiteral("Отправка служебной информации в ЦАТС завершена");

    // A service information transfer, cancelled by the operator: its requests still go out.
    Seen transfer;
    const auto a = relay.open(transfer.operation("Передача", {transferDone}));
    seam.answerDialog([&](QDialog &) {
        click(bar, "pushButton");
        return bar.result();
    });
    QVERIFY(!relay.exec(a));
    QCOMPARE(transfer.cancels, QStringList{cancelText});
    QCOMPARE(transfer.closes, QList<bool>{false});
    QCOMPARE(relay.current(), 0u);

    // Later a WAN statistics window; the transfer's end arrives while it is open.
    Seen wan;
    const auto b = relay.open(wan.operation("Чтение статистики по порту WAN ЦАТС 101"));
    QVERIFY(b != a);
    seam.answerDialog([&](QDialog &) {
        relay.finishNotice(transferDone);       // the link's untagged end of the transfer
        relay.finish(a, QStringLiteral("поздно"));
        relay.setProgress(a, 100);
        relay.setLine(a, 1, QStringLiteral("чужая строка"));
        emit bar.cancelSending(cancelText);     // reaches the open operation only
        [&] {
            QCOMPARE(line1(bar), QString("Чтение статистики по порту WAN ЦАТС 101"));
            QVERIFY(!finished(bar));
        }();
        relay.finish(b, QStringLiteral("Готово: 3 записи"));
        click(bar, "pushButton_2");
        return bar.result();
    });
    QVERIFY(relay.exec(b));
    QCOMPARE(transfer.cancels.size(), 1);       // the old operation heard nothing more
    QCOMPARE(wan.cancels, QStringList{cancelText});
    QCOMPARE(wan.closes, QList<bool>{true});
    QVERIFY(seam.errors.isEmpty());
}

void tst_waitrelay::noCancelAfterFinish()
{
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen read;
    const auto op = relay.open(read.operation("Чтение", {"Чтение конфигурации завершено"}));
    seam.answerDialog([&](QDialog &) {
        relay.finishNotice(QStringLiteral("Чтение конфигурации завершено"));
        emit bar.cancelSending(cancelText);
        return int(QDialog::Accepted);
    });
    QVERIFY(relay.exec(op));
    QVERIFY(finished(bar));
    QCOMPARE(line1(bar), QString("Чтение конфигурации завершено"));
    QVERIFY(read.cancels.isEmpty());
    QCOMPARE(read.closes, QList<bool>{true});
}

void tst_waitrelay::newOperationTakesTheWindowOver()
{
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen first, second;
    const auto a = relay.open(first.operation("A"));
    const auto b = relay.open(second.operation("B"));
    QCOMPARE(first.closes, QList<bool>{false});
    QVERIFY(!relay.exec(a));                    // no longer open: not shown
    relay.finish(a, QStringLiteral("A done"));
    QCOMPARE(line1(bar), QString("B"));
    QCOMPARE(relay.current(), b);
    QVERIFY(seam.dialogs.isEmpty());
}

// A red end puts its reason right under its red line, how far it came and what to do below the
// bar (what to do right under it when the operation has nothing there), keeps the lines it has
// nothing for, and leaves the bar where it stopped, also when a later end comes. Its "Готово"
// records an interrupted operation.
void tst_waitrelay::redEndSaysWhyUnderItsLine_data()
{
    QTest::addColumn<QString>("line4");     // the operation's own line under the bar
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("shown");  // lines 5, 4, 3, 2 at the end
    QTest::newRow("the operation's own line under the bar")
        << "Имя журнала" << QString() << QStringList{"Связь с ЦАТС потеряна", "Имя журнала", "Повторите", "Принято 7"};
    QTest::newRow("nothing under the bar")
        << QString() << QString() << QStringList{"Связь с ЦАТС потеряна", "Повторите", "Формируется", "Принято 7"};
    QTest::newRow("how far it came")
        << QString() << "Ответила на 2 из 5" << QStringList{"Связь с ЦАТС потеряна", "Ответила на 2 из 5", "Повторите", "Принято 7"};
}

void tst_waitrelay::redEndSaysWhyUnderItsLine()
{
    QFETCH(QString, line4);
    QFETCH(QString, detail);
    QFETCH(QStringList, shown);
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen read;
    relay.open(read.operation("Чтение журнала ЦАТС 100"));
    relay.setLine(relay.current(), 4, QStringLiteral("от операции до"));    // not this operation's
    const auto op = relay.open(read.operation("Чтение журнала ЦАТС 101"));
    relay.setLine(op, 5, QStringLiteral("с 01.03.2024 по 02.03.2024"));
    relay.setLine(op, 4, line4);
    relay.setLine(op, 3, QStringLiteral("Формируется"));
    relay.setLine(op, 2, QStringLiteral("Принято 7"));
    auto line = [&bar](const char *name) { return bar.findChild<QLabel *>(name)->text(); };
    const int rowsBefore = formsfixture::operatorLogRows(dir.path()).size();
    seam.answerDialog([&](QDialog &) {
        relay.finishInterrupted(op, QStringLiteral("прервано"),
                                {QStringLiteral("Связь с ЦАТС потеряна"), detail, QStringLiteral("Повторите")});
        relay.finish(op, QStringLiteral("прервано, позже"));
        [&] {
            QCOMPARE(line("label"), QString("прервано, позже"));
            QCOMPARE((QStringList{line("label_5"), line("label_4"), line("label_3"), line("label_2")}), shown);
            QVERIFY(finished(bar));
            QVERIFY(barValue(bar) < 1);
        }();
        emit bar.cancelSending(cancelText);         // nothing left to cancel
        click(bar, "pushButton_2");
        return bar.result();
    });
    QVERIFY(relay.exec(op));
    QVERIFY(read.cancels.isEmpty());
    const QStringList rows = formsfixture::operatorLogRows(dir.path());
    QCOMPARE(rows.size(), rowsBefore + 1);
    QVERIFY2(rows.last().contains("Операция прервана"), qPrintable(rows.last()));
}

// While an operation waits out its guard, the window says that the station's answers are being
// checked and for how long at most: under the bar, or below the operation's own line there. The
// operation's own line comes back at its end; "Отмена" still reaches it meanwhile; a later check,
// or one of another operation, changes nothing after the end.
void tst_waitrelay::checkingSaysSo_data()
{
    QTest::addColumn<QString>("line4");         // the operation's own line under the bar
    QTest::addColumn<QString>("end");           // "done", "red" or "cancel"
    QTest::addColumn<QString>("checkingLabel");
    QTest::addColumn<QStringList>("shown");     // lines 4 and 3 after the end
    QTest::newRow("nothing under the bar, done") << QString() << "done" << "label_4"
                                                 << QStringList{"Новая", "Формируется"};
    QTest::newRow("its own line under the bar, done") << "Имя журнала" << "done" << "label_3"
                                                      << QStringList{"Имя журнала", "Новая"};
    QTest::newRow("nothing under the bar, red") << QString() << "red" << "label_4"
                                                << QStringList{"Новая", "Повторите"};
    QTest::newRow("its own line under the bar, cancelled") << "Имя журнала" << "cancel" << "label_3"
                                                           << QStringList();
}

void tst_waitrelay::checkingSaysSo()
{
    QFETCH(QString, line4);
    QFETCH(QString, end);
    QFETCH(QString, checkingLabel);
    QFETCH(QStringList, shown);
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen read;
    const auto op = relay.open(read.operation("Чтение журнала ЦАТС 101"));
    relay.setLine(op, 4, line4);
    relay.setLine(op, 3, QStringLiteral("Формируется"));
    auto line = [&bar](const QString &name) { return bar.findChild<QLabel *>(name)->text(); };
    QStringList seen;
    seam.answerDialog([&](QDialog &) {
        relay.checking(op, 2300);
        relay.checking(op + 1, 9000);           // not this operation's
        seen << line(checkingLabel);
        relay.setLine(op, checkingLabel == "label_3" ? 3 : 4, QStringLiteral("Новая"));     // shown at the end
        seen << line(checkingLabel);
        relay.checking(op, 400);
        seen << line(checkingLabel);
        if (end == "cancel") {
            click(bar, "pushButton");
            return bar.result();
        }
        if (end == "done")
            relay.finish(op, QStringLiteral("завершено"));
        else
            relay.finishInterrupted(op, QStringLiteral("прервано"), {QStringLiteral("Связь"), QString(),
                                                                     QStringLiteral("Повторите")});
        relay.checking(op, 5000);
        seen << line("label_4") << line("label_3");
        click(bar, "pushButton_2");
        return bar.result();
    });
    relay.exec(op);

    const QString checking = QStringLiteral("Ответы ЦАТС проверяются: не более %1 с");
    QCOMPARE(seen.mid(0, 3), (QStringList{checking.arg(3), checking.arg(3), checking.arg(1)}));
    QCOMPARE(seen.mid(3), shown);
    QCOMPARE(read.cancels, end == "cancel" ? QStringList{cancelText} : QStringList());
}

// The time the check lasts at most counts down by the second, and starts again from what the
// link tells when the guard's end has moved; it stops at the last second, and with the end.
void tst_waitrelay::checkingCountsDown()
{
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen read;
    const auto op = relay.open(read.operation("Чтение журнала ЦАТС 101"));
    const auto shown = [&bar] { return bar.findChild<QLabel *>("label_4")->text(); };
    const QString checking = QStringLiteral("Ответы ЦАТС проверяются: не более %1 с");
    QStringList seen;
    bool downToOne = false;
    seam.answerDialog([&](QDialog &) {
        relay.checking(op, 2500);
        seen << shown();
        // Generous deadlines: a loaded machine may be late, never early.
        (void)QTest::qWaitFor([&] { return shown() == checking.arg(2); }, 10000);
        seen << shown();
        relay.checking(op, 6000);                   // the guard's end moved on
        seen << shown();
        relay.checking(op, 1500);
        downToOne = QTest::qWaitFor([&] { return shown() == checking.arg(1); }, 10000);
        QTest::qWait(1200);
        seen << shown();
        relay.finish(op, QStringLiteral("завершено"));
        click(bar, "pushButton_2");
        return bar.result();
    });
    relay.exec(op);
    QCOMPARE(seen, (QStringList{checking.arg(3), checking.arg(2), checking.arg(6), checking.arg(1)}));
    QVERIFY(downToOne);
    QCOMPARE(shown(), QString());
}

// A request that went out while the station is still finishing an interrupted operation's work:
// the window says what it waits for and how long at most, under the bar, counting down. The
// operation's own line comes back when that time is over, when a request is answered (its
// progress), or when its answers are being checked; a hold of another operation, or after the
// check began, changes nothing.
void tst_waitrelay::heldSaysWhatItWaitsFor()
{
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen write;
    const auto op = relay.open(write.operation("Запись конфигурации в ЦАТС 101"));
    relay.setLine(op, 4, QStringLiteral("Своя строка"));
    const auto shown = [&bar](const char *name) { return bar.findChild<QLabel *>(name)->text(); };
    const QString held = QStringLiteral("Ожидание завершения прерванной операции ЦАТС: около %1 с");
    QStringList seen;
    bool over = false;
    seam.answerDialog([&](QDialog &) {
        relay.held(op, 8200);
        relay.held(op + 1, 3000);                   // not this operation's
        seen << shown("label_3") << shown("label_4");
        relay.setProgress(op, 20);                  // an answer came
        seen << shown("label_3");
        relay.held(op, 300);
        seen << shown("label_3");
        // An estimate: past its time it stays at its last second until the link tells more.
        QTest::qWait(600);
        seen << shown("label_3");
        relay.held(op, 0);
        over = shown("label_3").isEmpty();
        relay.held(op, 5000);
        relay.checking(op, 2000);                   // every answer came: the check replaces it
        relay.held(op, 5000);
        seen << shown("label_3");
        relay.finish(op, QStringLiteral("Запись конфигурации в ЦАТС завершена"));
        seen << shown("label_3") << shown("label_4");
        click(bar, "pushButton_2");
        return bar.result();
    });
    relay.exec(op);
    QVERIFY(over);
    QCOMPARE(seen, (QStringList{held.arg(9), "Своя строка", QString(), held.arg(1), held.arg(1),
                                QStringLiteral("Ответы ЦАТС проверяются: не более 2 с"), QString(),
                                "Своя строка"}));
}

// The request held went out, or the station can start on it, before the time told (the request
// ahead of it answered sooner): told 0, the window's own line comes back at once; another
// operation's 0 changes nothing, and a later hold is told again.
void tst_waitrelay::heldOverWhenToldSo()
{
    platform::ScriptedSeam seam;
    ProgressBar bar;
    WaitRelay relay(bar);
    Seen read;
    const auto op = relay.open(read.operation("Чтение журнала ЦАТС 101 за текущие сутки"));
    relay.setLine(op, 4, QStringLiteral("Имя журнала: \"Журнал APP\""));
    const auto shown = [&bar]() { return bar.findChild<QLabel *>("label_3")->text(); };
    const QString held = QStringLiteral("Ожидание завершения прерванной операции ЦАТС: около %1 с");
    QStringList seen;
    seam.answerDialog([&](QDialog &) {
        relay.held(op, 20000);
        seen << shown();
        relay.held(op + 1, 0);                      // not this operation's
        seen << shown();
        relay.held(op, 0);
        seen << shown();
        relay.held(op, 12500);
        seen << shown();
        relay.finish(op, QStringLiteral("Чтение журнала ЦАТС 101 завершено"));
        click(bar, "pushButton_2");
        return bar.result();
    });
    relay.exec(op);
    QCOMPARE(seen, (QStringList{held.arg(20), held.arg(20), QString(), held.arg(13)}));
}

// Through the main window: the link's end of a service transfer (takeAll) while the WAN
// statistics window is open leaves that window busy.
void tst_waitrelay::linkEndNoticeOfAnotherCommand()
{
    MwFixture f;
    f.addStation("101", "127.0.0.1", 1080, 103);
    MAINWINDOW &w = f.build();
    ProgressBar &bar = *MainWindowPeer::progressBar(w);
    f.seam.answerDialog([&](QDialog &) {
        emit MainWindowPeer::serialPorts(w).takeAll(SERIALPORTS::serviceInfoDoneText());
        [&] {
            QCOMPARE(line1(bar), QString("Чтение статистики по порту WAN ЦАТС 101"));
            QVERIFY(!finished(bar));
        }();
        click(bar, "pushButton");
        return bar.result();
    });
    // Through the window's own slot, which forwards to the commands controller.
    QVERIFY(QMetaObject::invokeMethod(&w, "openProgressBar_Slot_readSSPDStatistic"));
    QCOMPARE(f.seam.dialogs.size(), 1);
    QVERIFY(f.stationLogText("101").contains(cancelText));
    QCOMPARE(MainWindowPeer::waitRelay(w).current(), 0u);
}

QTEST_MAIN(tst_waitrelay)
#include "tst_waitrelay.moc"
