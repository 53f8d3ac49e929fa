// The configuration window as it opens and closes: layout by station type, the transfer buttons
// and the automatic first read, the read when the work mode comes to allow it, validators, the
// confirmed close paths, the port remapping window.
#include "configwindow_fixture.h"
#include "config/remapingtable.h"
#include "platform/scriptedseam.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace configtest;

// Qt Test runs each private slot as a test function, calling init before it and cleanup after it;
// each slot ending in _data fills the rows that the slot of the same name runs once per row.
class TstConfigWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabsByType_data();
    void tabsByType();
    void type106Extras();
    void startingTabsAndTitle();
    void transferButtonsAndAutoRead_data();
    void transferButtonsAndAutoRead();
    void autoReadStopsWhenCancelled();
    void readAllowedLaterReadsOnlyUntouched_data();
    void readAllowedLaterReadsOnlyUntouched();
    void readAllowedSoonAfterOpeningReadsOnce_data();
    void readAllowedSoonAfterOpeningReadsOnce();
    void repaintsAfterFilling();
    void saysItWaitsForFirstStatus_data();
    void saysItWaitsForFirstStatus();
    void waitLineKeepsFileError();
    void unreadWriteQuestionDefaultsToNo();
    void validators_data();
    void validators();
    void enablingSlots();

    void closeButton_data();
    void closeButton();
    void escapeAsks_data();
    void escapeAsks();
    void closeEventAsks();
    void returnPressesNothing();

    void remapTable103();
    void remapTableOtherTypes();
    void remapShownOnce();

private:
    // Lives for one test function only: init makes a new WorkFolder and cleanup drops it, so each
    // test function starts with its own.
    std::unique_ptr<WorkFolder> folder;
};

void TstConfigWindow::init()
{
    folder = std::make_unique<WorkFolder>();
}

void TstConfigWindow::cleanup()
{
    // Destroys the folder here, before the next test function's init makes a new one.
    folder.reset();
}

void TstConfigWindow::tabsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("visibleFxsRows");
    QTest::addColumn<bool>("macBoxHidden");
    // Types 104 and 105 share the layout without "Порты связи"; 102 and 103 keep that tab; 106
    // drops "Режим секретаря" and adds "Доп. функции" and "Конференция".
    const QStringList own = {"Настройки SIP-сервера", "Список абонентов", "Настройка ЦАТС", "Настройки ПАО",
                             "Эхоподавление", "Режим секретаря", "Пользователи"};
    const QStringList plain = {"Настройки SIP-сервера", "Порты связи", "Список абонентов", "Настройка ЦАТС",
                               "Настройки ПАО", "Эхоподавление", "Режим секретаря", "Пользователи"};
    // Only 104 shows 8 of the 32 FXS rows, and only 102 and 103 hide the MAC switch.
    QTest::newRow("102") << 102 << plain << 32 << true;
    QTest::newRow("103") << 103 << plain << 32 << true;
    QTest::newRow("104") << 104 << own << 8 << false;
    QTest::newRow("105") << 105 << own << 32 << false;
    QTest::newRow("106") << 106
                         << QStringList{"Настройки SIP-сервера", "Список абонентов", "Настройка ЦАТС",
                                        "Настройки ПАО", "Эхоподавление", "Доп. функции", "Конференция",
                                        "Пользователи"}
                         << 32 << false;
}

void TstConfigWindow::tabsByType()
{
    QFETCH(int, type);
    QFETCH(QStringList, tabs);
    QFETCH(int, visibleFxsRows);
    QFETCH(bool, macBoxHidden);
    Window w(type);
    QCOMPARE(tabTexts(w.ui->tabWidget), tabs);
    // Both the FXS table and the echo control table keep all 32 rows for every type; only the
    // number hidden differs, e.g. 24 hidden for 104, leaving 8.
    for (QTableWidget *table : {w.ui->tableWidget_8, w.ui->EchoCtrlPorts_FXS}) {
        QCOMPARE(table->rowCount(), 32);
        int visible = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            visible += table->isRowHidden(r) ? 0 : 1;
        QCOMPARE(visible, visibleFxsRows);
    }
    QCOMPARE(w.ui->checkBox_4->isHidden(), macBoxHidden);
    // A reset rebuilds the tables but keeps the rows the layout hid.
    w->setDefaults();
    int visibleAfterReset = 0;
    // A row counts only when neither table hides it, so a row the reset showed again in just one
    // of the tables would still lower the count below visibleFxsRows.
    for (int r = 0; r < 32; ++r)
        visibleAfterReset += w.ui->tableWidget_8->isRowHidden(r) || w.ui->EchoCtrlPorts_FXS->isRowHidden(r) ? 0 : 1;
    QCOMPARE(visibleAfterReset, visibleFxsRows);
    // Types 104 and up use their own layout: the MIN and 03 station boxes show and the MAX box
    // hides; for 102 and 103 it is the other way round.
    const bool ownLayout = type >= 104;
    QCOMPARE(w.ui->groupBox_ATS_MIN->isHidden(), !ownLayout);
    QCOMPARE(w.ui->groupBox_ATS_03->isHidden(), !ownLayout);
    QCOMPARE(w.ui->groupBox_ATS_MAX->isHidden(), ownLayout);
    QVERIFY(!w.ui->groupBox_SSPD_DNS->isHidden());
    // The local UDP port field is shown for type 106 alone.
    QCOMPARE(w.ui->lineEdit_FSS_localserverport_udp->isHidden(), type != 106);
    QCOMPARE(w.ui->label_19->isHidden(), !ownLayout);
    if (macBoxHidden) {
        // The switch is hidden, so the MAC field stays editable.
        QVERIFY(w.ui->checkBox_4->isChecked());
        QVERIFY(w.ui->lineEdit_SPD_MAC->isEnabled());
    }
}

// Type 105 serves as the counter case: each widget 106 hides or shows is checked on 105 the
// opposite way.
void TstConfigWindow::type106Extras()
{
    Window w(106);
    QVERIFY(w.ui->pushButton_help->isHidden());
    QVERIFY(w.ui->checkBox_Dump_SIP_Packet->isHidden());
    QVERIFY(w.ui->checkBox_DumpSP->isHidden());
    QVERIFY(!w.ui->label_20->isHidden());
    QVERIFY(!w.ui->checkBox_SIPserverOn->isHidden());
    QCOMPARE(w.ui->label_16->text(), QString("Использование внутреннего SIP-сервера"));
    QVERIFY(w.ui->lineEdit_B2B_DISA_UA_LOGIN->isHidden());
    QVERIFY(w.ui->label_39->isHidden());
    QVERIFY(!w.ui->checkBox_3->isHidden());
    // Secretary mode is on for 106 by default, yet the constructor's handler call leaves the
    // (hidden) fields disabled.
    QVERIFY(w.ui->checkBox_3->isChecked());

    Window other(105);
    QVERIFY(!other.ui->pushButton_help->isHidden());
    QVERIFY(other.ui->label_20->isHidden());
    QVERIFY(other.ui->checkBox_SIPserverOn->isHidden());
    // For 105 the DISA login field is checked only for being disabled, not for being hidden.
    QVERIFY(!other.ui->lineEdit_B2B_DISA_UA_LOGIN->isEnabled());
}

void TstConfigWindow::startingTabsAndTitle()
{
    Window w(103);
    // The station number 321 in the title comes from the fixture's station, the same one the close
    // questions and log entries below name.
    QCOMPARE(w->windowTitle(), QString("Настройка ЦАТС 321"));
    QCOMPARE(w.ui->tabWidget->currentIndex(), 0);
    QCOMPARE(w.ui->tabWidget_2->currentIndex(), 0);
    QCOMPARE(w.ui->tabWidget_4->currentIndex(), 0);
    // A title bar without a close button: the tests below close the window through its close
    // button, Escape or close().
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(w->minimumSize(), QSize(823, 600));
    QVERIFY(!w->isSizeGripEnabled());
    // The remap table exists from the start but stays hidden until the help button shows it.
    QVERIFY(!w->remapTable()->isVisible());
}

void TstConfigWindow::transferButtonsAndAutoRead_data()
{
    QTest::addColumn<bool>("toStation");
    QTest::addColumn<bool>("fromStation");
    QTest::newRow("both") << true << true;
    QTest::newRow("write only") << true << false;
    QTest::newRow("read only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TstConfigWindow::transferButtonsAndAutoRead()
{
    QFETCH(bool, toStation);
    QFETCH(bool, fromStation);
    // The two flags are the write and read permissions the window opens with; the enabled state of
    // pushButton_2 (write) and pushButton_5 (read) follows them.
    Window w(104, toStation, fromStation);
    QCOMPARE(w.ui->pushButton_2->isEnabled(), toStation);
    QCOMPARE(w.ui->pushButton_5->isEnabled(), fromStation);
    QSignalSpy request(w.window.get(), &CONFIGDATS::sendReqConfigDATS);
    QSignalSpy progress(w.window.get(), &CONFIGDATS::openProgressBar);
    QSignalSpy info(w.window.get(), &CONFIGDATS::insertAllSettingsInfo_inMainWindow);
    // Only a window allowed to read sends its first read by itself; the wait allows 2 s for the
    // request that the opening timer fires.
    if (fromStation) {
        QVERIFY(request.wait(2000));
        QCOMPARE(info.size(), 1);
        // The main window is told once, with the arguments 0 and 0.
        QCOMPARE(info.at(0), QVariantList({0, 0}));
        QCOMPARE(progress.size(), 1);
    } else {
        // 700 ms is past the opening timer's moment, so a read that should not happen would have
        // been sent by now.
        QTest::qWait(700);
        QCOMPARE(request.size(), 0);
    }
    // A further 100 ms shows that no second request follows the first.
    QTest::qWait(100);
    QCOMPARE(request.size(), fromStation ? 1 : 0);     // single shot
}

// The read-cancel slot stops a read right after its request: the wait window does not open again.
void TstConfigWindow::autoReadStopsWhenCancelled()
{
    Window w(106, true, true);
    // Connected before the spies and in the same thread, so cancelReadFromDATS runs inside the
    // emission of sendReqConfigDATS, while the read that emitted it is still running; the checks
    // below show it then opens no wait window and hands no configuration over.
    connect(w.window.get(), &CONFIGDATS::sendReqConfigDATS, w.window.get(), &CONFIGDATS::cancelReadFromDATS);
    QSignalSpy request(w.window.get(), &CONFIGDATS::sendReqConfigDATS);
    QSignalSpy progress(w.window.get(), &CONFIGDATS::openProgressBar);
    QSignalSpy handOver(w.window.get(), &CONFIGDATS::getConfigReadedFromDATS);
    QVERIFY(request.wait(2000));
    QVERIFY(w->readCancelled);
    QCOMPARE(progress.size(), 0);
    QCOMPARE(handOver.size(), 0);
}

namespace {

// The timer of the window's own first read, 500 ms after opening.
QTimer *openingReadTimer(CONFIGDATS &window)
{
    // An empty name matches any object name, so this returns the first direct QTimer child found;
    // the tests rely on the opening timer being that child.
    return window.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Lets everything posted until now run: the window starts its read from the event loop.
bool postedCallsRun()
{
    bool ran = false;
    // Posted events run in the order they were posted, so once this queued lambda has run,
    // anything the window posted earlier (such as a read it queued from enableExchange) has run
    // too.
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    // False when the event loop did not reach the lambda within 5 s.
    return QTest::qWaitFor([&ran] { return ran; }, 5000);
}

} // namespace

void TstConfigWindow::readAllowedLaterReadsOnlyUntouched_data()
{
    QTest::addColumn<QString>("touch");
    QTest::addColumn<int>("reads");
    // Only the untouched form is read; each kind of touch leaves the read out.
    QTest::newRow("untouched: read") << "" << 1;
    QTest::newRow("field edited") << "field" << 0;
    QTest::newRow("reset to the defaults") << "reset" << 0;
    QTest::newRow("cell editor open") << "cell editor" << 0;
}

// A window opened while reading is not allowed reads when it comes to be allowed, only while its
// form is untouched. A reset form holds the defaults again, but the operator chose them; a cell
// editor holds a value not yet in its cell.
void TstConfigWindow::readAllowedLaterReadsOnlyUntouched()
{
    QFETCH(QString, touch);
    QFETCH(int, reads);
    platform::ScriptedSeam seam;
    // Reading is forbidden at opening, so the opening timer runs out without a read and only
    // enableExchange can start one.
    Window w(104, true, false);
    w->show();
    QTimer *timer = openingReadTimer(*w.window);
    QVERIFY(timer);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    if (touch == "field") {
        w.ui->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 1"));
    } else if (touch == "reset") {
        // The reset asks for confirmation first; "Да" lets it go ahead.
        seam.answerBox(QStringLiteral("Да"));
        w->on_pushButton_6_clicked();
    } else if (touch == "cell editor") {
        QTableWidget *table = w.ui->tableWidget_8;
        table->editItem(table->item(1, 0));
        // indexWidget finds the delegate's open editor for row 1, column 0; keyClicks types into
        // it without committing the text to the item.
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(1, 0)));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("555"));
    }
    QSignalSpy request(w.window.get(), &CONFIGDATS::sendReqConfigDATS);
    w->enableExchange(true, true);
    // The read may be queued rather than sent at once, so the request count is taken only after
    // posted calls have run.
    QVERIFY(postedCallsRun());
    QCOMPARE(request.size(), reads);
    // The window itself also reports the form as touched in each of the three touched cases.
    QCOMPARE(w->formUntouched(), touch.isEmpty());
}

void TstConfigWindow::saysItWaitsForFirstStatus_data()
{
    QTest::addColumn<int>("openedIn");        // the station's link state when the window opens
    QTest::addColumn<bool>("waits");
    QTest::addColumn<QString>("then");        // what comes next
    QTest::addColumn<bool>("stillWaits");
    QTest::addColumn<int>("reads");
    // Opened Connected with no status answer yet, the wait line shows; the follow-up decides
    // whether it stays and whether a read is sent.
    QTest::newRow("status allows reading") << int(ATC::Connected) << true << "read allowed" << false << 1;
    QTest::newRow("status forbids reading") << int(ATC::Connected) << true << "read forbidden" << false << 0;
    QTest::newRow("silent since connecting") << int(ATC::Connected) << true << "silent" << true << 0;
    QTest::newRow("connection closed") << int(ATC::Connected) << true << "closed" << false << 0;
    // LinkPresent means a status is already known, so no wait line appears at opening.
    QTest::newRow("status known, forbids reading") << int(ATC::LinkPresent) << false << "read forbidden" << false << 0;
    QTest::newRow("not connected") << int(ATC::NotConnected) << false << "read forbidden" << false << 0;
    // Opened while still connecting, no wait line shows; once the connection is up and no status
    // has come, it appears.
    QTest::newRow("connection comes up") << int(ATC::Connecting) << false << "connected" << true << 0;
}

// Opened on a connection with no status answer yet, the window shows the defaults with both
// transfer buttons off: its status line says it waits, until the status lets it read or tells
// that it may not.
void TstConfigWindow::saysItWaitsForFirstStatus()
{
    QFETCH(int, openedIn);
    QFETCH(bool, waits);
    QFETCH(QString, then);
    QFETCH(bool, stillWaits);
    QFETCH(int, reads);
    const QString waitText = QStringLiteral("Ожидание статуса ЦАТС…");
    auto station = makeStation(104);
    // isConnected is set true for every link state except NotConnected and Connecting.
    station->setConnected(openedIn != ATC::NotConnected && openedIn != ATC::Connecting);
    station->setLinkState(openedIn);
    // No parent and both transfers off, so only enableExchange can allow a read later.
    CONFIGDATS w(nullptr, false, false, station.get());
    QCOMPARE(w.form()->label_46->text(), waits ? waitText : QString());
    QSignalSpy request(&w, &CONFIGDATS::sendReqConfigDATS);

    if (then == "read allowed" || then == "read forbidden") {
        station->setLastTime(QStringLiteral("1700000000"));     // an answer: the link is present
        w.enableExchange(then == "read allowed", then == "read allowed");
    } else if (then == "silent") {
        // Link lost for a while and still no status: the wait line stays and nothing is read.
        station->setLinkState(ATC::LinkTemporarilyLost);
        w.enableExchange(false, false);
    } else if (then == "closed") {
        station->setConnected(false);
        station->setLinkState(ATC::NotConnected);
        w.enableExchange(false, false);
    } else if (then == "connected") {
        station->setConnected(true);
        station->setLinkState(ATC::Connected);
        w.enableExchange(false, false);
    }
    QVERIFY(postedCallsRun());
    QCOMPARE(w.form()->label_46->text(), stillWaits ? waitText : QString());
    QCOMPARE(request.size(), reads);
}

// The status line also tells a file's checksum error: the status's arrival leaves it.
void TstConfigWindow::waitLineKeepsFileError()
{
    auto station = makeStation(104);
    station->setConnected(true);
    station->setLinkState(ATC::Connected);
    CONFIGDATS w(nullptr, false, false, station.get());
    const QString error = QStringLiteral("<font color = 'red'>Ошибка контрольной суммы файла с конфигурациями</font>");
    w.form()->label_46->setText(error);
    // The same status arrival that clears the waiting text in saysItWaitsForFirstStatus ("status
    // forbids reading") must leave this error text standing.
    station->setLastTime(QStringLiteral("1700000000"));
    w.enableExchange(false, false);
    QCOMPARE(w.form()->label_46->text(), error);
}

// Writing a form nobody read: Enter at the extra question keeps the station's configuration.
void TstConfigWindow::unreadWriteQuestionDefaultsToNo()
{
    platform::ScriptedSeam seam;
    // Write allowed, read forbidden: the form holds defaults nobody read from the station, which
    // adds the third question.
    Window w(104, true, false);
    QSignalSpy sent(w.window.get(), &CONFIGDATS::sendParamByteArray);
    QSignalSpy bar(w.window.get(), &CONFIGDATS::openProgressBar_sendCfg);
    clearLog();
    // The first box takes only OK; the second and third are answered with their default button, as
    // Enter would.
    seam.answerBox(QStringLiteral("OK"));
    seam.answerBoxDefault();
    seam.answerBoxDefault();
    w->on_pushButton_2_clicked();
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    QCOMPARE(seam.boxes.size(), 3);
    QCOMPARE(seam.boxes.last().text, QString("Настройки не считаны из ЦАТС 321.\nВсё равно отправить их в ЦАТС?"));
    QCOMPARE(seam.boxes.last().buttons, QStringList({"Да", "Нет"}));
    QCOMPARE(seam.boxes.last().clicked, QString("Нет"));
    // Neither a parameter nor the send wait window goes out, so the station's configuration stays
    // as it was.
    QCOMPARE(sent.size(), 0);
    QCOMPARE(bar.size(), 0);
    // 169 is the code the close tests log for a "Нет" answer; here it records the refused write.
    QCOMPARE(logCodes().last(), 169);
    // The usual question before it keeps "Да" as Enter's answer.
    QCOMPARE(seam.boxes.at(1).clicked, QString("Да"));
}

void TstConfigWindow::readAllowedSoonAfterOpeningReadsOnce_data()
{
    QTest::addColumn<bool>("stillReading");
    QTest::newRow("read over before the opening read's moment") << false;
    QTest::newRow("read still running at that moment") << true;
}

// Reading allowed within the first 500 ms, by one status answer and the next: the read it starts
// is the window's first read, and the opening timer starts no second one, whether the first read
// is over by then or still waiting for the station.
void TstConfigWindow::readAllowedSoonAfterOpeningReadsOnce()
{
    QFETCH(bool, stillReading);
    // Reading forbidden at opening, so the opening timer is still waiting when enableExchange
    // allows the read.
    Window w(104, true, false);
    QTimer *timer = openingReadTimer(*w.window);
    QVERIFY(timer && timer->isActive());
    QSignalSpy request(w.window.get(), &CONFIGDATS::sendReqConfigDATS);
    QSignalSpy progress(w.window.get(), &CONFIGDATS::openProgressBar);
    bool timerFiredDuringRead = false;
    if (stillReading) {
        // The wait window runs its own event loop until the opening timer has fired.
        connect(w.window.get(), &CONFIGDATS::openProgressBar, w.window.get(), [&] {
            // qWaitFor spins the event loop inside the openProgressBar handler, so the read is
            // still running when the opening timer fires.
            timerFiredDuringRead = QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000);
        });
    }
    // Two calls in a row stand for one status answer and the next; the second must not start
    // another read.
    w->enableExchange(true, true);
    w->enableExchange(true, true);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    QVERIFY(postedCallsRun());
    QCOMPARE(timerFiredDuringRead, stillReading);
    // One request and one wait window in both rows, whether the timer fired during the read or
    // after it.
    QCOMPARE(request.size(), 1);
    QCOMPARE(progress.size(), 1);
}

// Filling holds repaints; afterwards every widget paints again, after opening and after a reset.
void TstConfigWindow::repaintsAfterFilling()
{
    Window w(106);
    const auto check = [&w] {
        QStringList frozen;
        // The attribute catches a widget whose updates were turned off on the widget itself, which
        // a parent turning updates back on does not undo.
        for (QWidget *widget : w->findChildren<QWidget *>())
            if (!widget->updatesEnabled() || widget->testAttribute(Qt::WA_ForceUpdatesDisabled))
                frozen << widget->objectName();
        return frozen;
    };
    QCOMPARE(check(), QStringList());
    w->show();
    // The reset is checked on a shown window, after the constructor's filling was checked above.
    w->setDefaults();
    QCOMPARE(check(), QStringList());
    QVERIFY(w->updatesEnabled());
}

void TstConfigWindow::validators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    const int ok = QValidator::Acceptable, mid = QValidator::Intermediate, bad = QValidator::Invalid;
    QTest::newRow("mask /16") << "lineEdit_SSPD_mask" << "255.255.0.0" << ok;
    // A mask octet written with leading zeros is still acceptable.
    QTest::newRow("mask 000") << "lineEdit_SSPD_mask" << "255.255.255.000" << ok;
    // As the rows show, "255.255.1" can still be completed (1 can grow into 128), while no mask
    // octet begins with 3, so "255.255.3" is refused outright.
    QTest::newRow("mask partial") << "lineEdit_SSPD_mask" << "255.255.1" << mid;
    QTest::newRow("mask 3") << "lineEdit_SSPD_mask" << "255.255.3" << bad;
    // Twelve hex digits in mixed case, no separators: a colon is refused at once, and a thirteenth
    // digit too.
    QTest::newRow("mac 12 digits") << "lineEdit_SPD_MAC" << "0a1B2c3D4e5F" << ok;
    QTest::newRow("mac colon") << "lineEdit_SPD_MAC" << "0a:" << bad;
    QTest::newRow("mac 13 digits") << "lineEdit_SPD_MAC" << "0a1B2c3D4e5F0" << bad;
    // The SNMP name takes at most 64 characters.
    QTest::newRow("snmp 64") << "lineEdit_SNMP_Name" << QString(64, 'a') << ok;
    QTest::newRow("snmp 65") << "lineEdit_SNMP_Name" << QString(65, 'a') << bad;
    // Quotes and a comma leave the location only Intermediate, while the letter Ё is refused.
    QTest::newRow("snmp short") << "lineEdit_SNMP_Location" << "Узел \"Север\", этаж 2" << mid;
    QTest::newRow("snmp yo") << "lineEdit_SNMP_Location" << "Ёж" << bad;
    QTest::newRow("spd ip") << "lineEdit" << "192.168.1.8" << ok;
    QTest::newRow("spd ip 256") << "lineEdit" << "192.168.1.256" << bad;
    QTest::newRow("gateway") << "lineEdit_SSPD_gateway" << "10.0.0.1" << ok;
    QTest::newRow("pao sip ip") << "lineEdit_17" << "10.0.0" << mid;
}

void TstConfigWindow::validators()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, state);
    Window w(105);
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->validator());
    // validate takes its text and position by reference and may change them, so it gets a copy
    // with the cursor at the end.
    QString copy = text;
    int pos = copy.size();
    QCOMPARE(int(edit->validator()->validate(copy, pos)), state);
}

void TstConfigWindow::enablingSlots()
{
    Window w(105);
    // Reboot switch: period and hour follow, the hook interval does not.
    QVERIFY(!w.ui->spinBox_ATCRegRestart->isEnabled());
    // Clicked near the left edge, on the check mark, so the click toggles the box and its slot
    // runs.
    QTest::mouseClick(w.ui->checkBox, Qt::LeftButton, {}, QPoint(5, w.ui->checkBox->height() / 2));
    QVERIFY(w.ui->checkBox->isChecked());
    QVERIFY(w.ui->spinBox_ATCRegRestart->isEnabled());
    QVERIFY(w.ui->label_45->isEnabled());
    QVERIFY(w.ui->spinBox_ATCTimeWaitHook->isEnabled());
    // Called with false, the slot disables the restart hour while the hook interval stays enabled.
    w->on_checkBox_clicked(false);
    QVERIFY(!w.ui->spinBox_ATCRestartHour->isEnabled());
    QVERIFY(w.ui->spinBox_ATCTimeWaitHook->isEnabled());

    // The slot follows its argument, not the box: the DNS period fields turn on though the box
    // stays unchecked.
    w->on_checkBox_SSPD_DNS_check_state_clicked(true);
    QVERIFY(w.ui->spinBox_SSPD_DNS_period->isEnabled() && w.ui->label_85->isEnabled());
    QVERIFY(!w.ui->checkBox_SSPD_DNS_check_state->isChecked());

    w->on_checkBox_SIPserverOn_clicked(true);
    // Turning the SIP server on enables all four of its address and port fields.
    for (QWidget *f : {w.ui->lineEdit_19, w.ui->lineEdit_17, w.ui->lineEdit_68, w.ui->lineEdit_UA_IP_ADDR})
        QVERIFY(f->isEnabled());

    // Secretary mode leaves the four server fields disabled.
    w->on_checkBox_3_clicked(true);
    QVERIFY(w.ui->lineEdit_B2B_DISA_UA_PORT->isEnabled());
    QVERIFY(w.ui->label->isEnabled());
    QVERIFY(!w.ui->lineEdit_B2B_SIP_SERVER_IP->isEnabled());
    QVERIFY(!w.ui->lineEdit_B2B_DISA_UA_IP->isEnabled());

    // Unticking the MAC switch empties and disables the field.
    w->on_checkBox_4_clicked(true);
    // Text is set first so the check below shows unticking empties a field that held a MAC.
    w.ui->lineEdit_SPD_MAC->setText("001122334455");
    w->on_checkBox_4_clicked(false);
    QVERIFY(!w.ui->checkBox_4->isChecked());
    QVERIFY(!w.ui->lineEdit_SPD_MAC->isEnabled() && !w.ui->label_82->isEnabled());
    QVERIFY(w.ui->lineEdit_SPD_MAC->text().isEmpty());
}

void TstConfigWindow::closeButton_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("closed");
    // The close button logs 167 first, with the "Закрытие окна" message, then 168 for "Да" or 169
    // for "Нет".
    QTest::newRow("no") << "Нет" << QList<int>{167, 169} << false;
    QTest::newRow("yes") << "Да" << QList<int>{167, 168} << true;
}

void TstConfigWindow::closeButton()
{
    QFETCH(QString, answer);
    QFETCH(QList<int>, codes);
    QFETCH(bool, closed);
    Window w(103);
    w->show();
    // The log is cleared after show, so only the close's entries are compared.
    clearLog();
    platform::ScriptedSeam seam;
    seam.answerBox(answer);
    QTest::mouseClick(w.ui->pushButton, Qt::LeftButton);
    QCOMPARE(seam.boxes.size(), 1);
    // The question's title keeps a trailing space after the station number.
    QCOMPARE(seam.boxes[0].title, QString("Настройка ЦАТС 321 "));
    QCOMPARE(seam.boxes[0].text, QString("Закрыть настройки ЦАТС?"));
    QCOMPARE(seam.boxes[0].buttons, QStringList({"Да", "Нет"}));
    QCOMPARE(logCodes(), codes);
    QCOMPARE(logEntries().first().message, QString("Закрытие окна с настройками ЦАТС 321"));
    QCOMPARE(w->isVisible(), !closed);
    if (closed)
        QCOMPARE(w->result(), int(QDialog::Accepted));
}

void TstConfigWindow::escapeAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("closed");
    // Escape logs only the answer's code, without the 167 entry the close button writes first.
    QTest::newRow("no") << "Нет" << 169 << false;
    QTest::newRow("yes") << "Да" << 168 << true;
}

void TstConfigWindow::escapeAsks()
{
    QFETCH(QString, answer);
    QFETCH(int, code);
    QFETCH(bool, closed);
    Window w(106);
    w->show();
    clearLog();
    platform::ScriptedSeam seam;
    seam.answerBox(answer);
    // Escape pressed in a line edit reaches the dialog, which asks the same question as the close
    // button.
    QTest::keyClick(w.ui->lineEdit_2, Qt::Key_Escape);
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].text, QString("Закрыть настройки ЦАТС?"));
    QCOMPARE(logCodes(), QList<int>{code});
    QCOMPARE(w->isVisible(), !closed);
    if (closed)
        QCOMPARE(w->result(), int(QDialog::Accepted));
}

void TstConfigWindow::closeEventAsks()
{
    Window w(104);
    w->show();
    platform::ScriptedSeam seam;
    seam.answerBox("Нет");
    // close() returns false when the close event was ignored, as it is after "Нет".
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    seam.answerBox("Да");
    w->close();
    QVERIFY(!w->isVisible());
    // Two questions asked in all, one for each close() call.
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(seam.boxes.size(), 2);
}

// Return and Enter, in a field or on a focused button, neither close the window nor press a button.
void TstConfigWindow::returnPressesNothing()
{
    Window w(103);
    w->show();
    platform::ScriptedSeam seam;
    QSignalSpy reset(w.ui->pushButton_6, &QPushButton::clicked);
    // Two line edits, the reset button and the window itself each get Return and Enter.
    for (QWidget *target : {static_cast<QWidget *>(w.ui->lineEdit_2), static_cast<QWidget *>(w.ui->lineEdit_UserName),
                            static_cast<QWidget *>(w.ui->pushButton_6), static_cast<QWidget *>(w.window.get())}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    QVERIFY(w->isVisible());
    QCOMPARE(reset.size(), 0);
    QCOMPARE(seam.boxes.size(), 0);
    // A QDialog presses its default button on Enter, and its push buttons are autoDefault unless
    // turned off, so every button here must have both off.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));
}

void TstConfigWindow::remapTable103()
{
    Window w(103);
    auto *table = w->remapTable()->findChild<QTableWidget *>("tableWidget");
    QVERIFY(table);
    QCOMPARE(w->remapTable()->windowTitle(), QString("Таблица соответствия портов ТА"));
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->rowCount(), 32);
    // Odd rows 1 and 31 map to FXS17 and FXS32, even row 30 to FXS16.
    QCOMPARE(table->item(1, 0)->text(), QString("Порт 2"));
    QCOMPARE(table->item(1, 1)->text(), QString("FXS17"));
    QCOMPARE(table->item(1, 3)->text(), QString("3, 4"));
    QCOMPARE(table->item(31, 1)->text(), QString("FXS32"));
    QCOMPARE(table->item(30, 1)->text(), QString("FXS16"));
    for (int g = 0; g < 8; ++g) {
        // Each group of four rows shares one connector cell, e.g. g = 2 spans rows 8 to 11 and
        // shows 'X3'.
        QCOMPARE(table->rowSpan(4 * g, 2), 4);
        QCOMPARE(table->item(4 * g, 2)->text(), QString("'X%1'").arg(g + 1));
    }
    // No item flags: the cells can be neither selected nor edited.
    QCOMPARE(table->item(0, 0)->flags(), Qt::ItemFlags());
    QCOMPARE(table->verticalHeaderItem(5)->text(), QString());
    // Width is fixed at 325 and height capped at 800.
    QCOMPARE(w->remapTable()->minimumWidth(), 325);
    QCOMPARE(w->remapTable()->maximumWidth(), 325);
    QCOMPARE(w->remapTable()->maximumHeight(), 800);
    QVERIFY(!w->remapTable()->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
}

void TstConfigWindow::remapTableOtherTypes()
{
    for (int type : {102, 104, 105, 106}) {
        Window w(type);
        auto *table = w->remapTable()->findChild<QTableWidget *>("tableWidget");
        // Other types get an empty table that still has all four columns and their headers.
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("Выводы разъема"));
    }
}

void TstConfigWindow::remapShownOnce()
{
    Window w(103);
    w->show();
    QTest::mouseClick(w.ui->pushButton_help, Qt::LeftButton);
    REMAPINGTABLE *remap = w->remapTable();
    QVERIFY(remap->isVisible());
    QTest::mouseClick(w.ui->pushButton_help, Qt::LeftButton);
    // A second click shows the same table again instead of making another child.
    QCOMPARE(w->findChildren<REMAPINGTABLE *>().size(), 1);
    remap->close();
    QVERIFY(!remap->isVisible());
    QTest::mouseClick(w.ui->pushButton_help, Qt::LeftButton);
    // After the table is closed, the next click shows the same object again, its 32 rows intact.
    QVERIFY(remap->isVisible());
    QCOMPARE(w->remapTable(), remap);
    QCOMPARE(remap->findChild<QTableWidget *>("tableWidget")->rowCount(), 32);
}

QTEST_MAIN(TstConfigWindow)
#include "tst_configwindow.moc"
