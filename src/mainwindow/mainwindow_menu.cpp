/*
 * Wires the menu actions to this window's slots and decides which of them the operator may use in
 * each station work mode. connectMenuActions makes the connections. setActionsByWorkMode looks the
 * mode up in workModeRule, passes the two configuration flags to the configuration transfer and
 * enables each command action from one flag; the WAN statistics action is shown only for station
 * type 103. workModeText and statusText turn mode and status codes into quoted display texts.
 * slot_About logs the request before opening the about window.
 */
#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include "mainwindow/aboutwindow.h"

#include "config/configtransfer.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"
#include "stations/atc.h"

#include <QAction>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventAbout = 118;   // "Открытие окна 'О программе'"

// The station type that has a WAN port to show statistics for.
constexpr int wanStationType = 103;

// Enabled state of the command actions and the configuration flags for one work mode.
struct WorkModeRule {
    bool logs;          // log reads, log deletion, checksum
    bool wanStartTime;  // WAN statistics, start time
    bool status;
    bool settings;      // date and time, work mode, SIP subscribers
    bool serviceInfo;
    bool reboot;
    // Unlike the other fields, readConfig and writeConfig enable no action: they are passed to
    // setExchangeAllowed.
    bool readConfig;
    bool writeConfig;
};

// Modes 0, 1 and 4 allow only the status request. Mode 2 allows all but WAN statistics and start
// time. Mode 3 allows those but no service info, reboot or configuration write. Mode 5 allows
// logs, status, reboot and configuration read.
WorkModeRule workModeRule(uint workMode)
{
    switch (workMode) {
    case 0:
    case 1:
    case 4:
        return {false, false, true, false, false, false, false, false};
    case 2:
        return {true, false, true, true, true, true, true, true};
    case 3:
        return {true, true, true, true, false, false, true, false};
    case 5:
        return {true, false, true, false, false, true, true, false};
    default: // 666 (not connected) and every unknown mode
        return {false, false, false, false, false, false, false, false};
    }
}

} // namespace

// Every call adds another connection for each action, so a second call would make every action run
// its slot twice.
void MAINWINDOW::connectMenuActions()
{
    connect(ui->action_10, &QAction::triggered, this, &MAINWINDOW::slot_About);
    connect(ui->action_AddATC, &QAction::triggered, this, &MAINWINDOW::slot_AddATC);
    connect(ui->action_DelATC, &QAction::triggered, this, &MAINWINDOW::slot_DelATC);
    // Closing from the menu goes straight to QWidget::close.
    connect(ui->action_Close, &QAction::triggered, this, &MAINWINDOW::close);
    connect(ui->action, &QAction::triggered, this, &MAINWINDOW::pushButton_4_clicked);
    connect(ui->action_18, &QAction::triggered, this, &MAINWINDOW::pushButton_read24hours_clicked);
    connect(ui->action_30, &QAction::triggered, this, &MAINWINDOW::pushButton_readCur24hours_clicked);
    connect(ui->action_6, &QAction::triggered, this, &MAINWINDOW::pushButton_readFirstsRecs);
    connect(ui->action_32, &QAction::triggered, this, &MAINWINDOW::pushButton_delLogs);
    connect(ui->action_2, &QAction::triggered, this, &MAINWINDOW::pushButton_clicked);
    connect(ui->action_3, &QAction::triggered, this, &MAINWINDOW::pushButton_2_clicked);
    connect(ui->action_19, &QAction::triggered, this, &MAINWINDOW::pushButton_readCRCfromDATS_clicked);
    connect(ui->action_29, &QAction::triggered, this, &MAINWINDOW::pushButton_readDATSStartTime_clicked);
    connect(ui->action_7, &QAction::triggered, this, &MAINWINDOW::pushButton_readSSPDStatistic);
    connect(ui->action_4, &QAction::triggered, this, &MAINWINDOW::pushButton_3_clicked);
    connect(ui->action_5, &QAction::triggered, this, &MAINWINDOW::pushButton_5_clicked);
    connect(ui->action_12, &QAction::triggered, this, &MAINWINDOW::pushButton_editDATCList_clicked);
    connect(ui->action_17, &QAction::triggered, this, &MAINWINDOW::pushButton_readRegistredAbonents_clicked);
    connect(ui->action_21, &QAction::triggered, this, &MAINWINDOW::pushButton_openOperatorLog);
    connect(ui->action_23, &QAction::triggered, this, &MAINWINDOW::pushButton_openLogTechStatus);
    connect(ui->action_24, &QAction::triggered, this, &MAINWINDOW::pushButton_openLogConnect);
    connect(ui->action_25, &QAction::triggered, this, &MAINWINDOW::pushButton_openLogBSSSY);
    connect(ui->action_27, &QAction::triggered, this, &MAINWINDOW::pushButton_rebootDATS);
    connect(ui->action_15, &QAction::triggered, this, &MAINWINDOW::pushButton_sendserviceinform);
}

// Example: in mode 3 the log, checksum, start time, status and settings actions are enabled;
// service info and reboot are disabled; configuration may be read but not written.
void MAINWINDOW::setActionsByWorkMode(uint workMode)
{
    const WorkModeRule rule = workModeRule(workMode);
    configTransfer->setExchangeAllowed(rule.readConfig, rule.writeConfig);

    // The configuration dialog always opens; the two flags decide what it may exchange.
    ui->action_2->setEnabled(true);
    ui->action->setEnabled(rule.logs);
    ui->action_18->setEnabled(rule.logs);
    ui->action_30->setEnabled(rule.logs);
    ui->action_6->setEnabled(rule.logs);
    ui->action_32->setEnabled(rule.logs);
    // Enabling and showing are independent: in mode 3 with a station that is not type 103,
    // action_7 is enabled but hidden.
    ui->action_7->setEnabled(rule.wanStartTime);
    ui->action_19->setEnabled(rule.logs);
    ui->action_29->setEnabled(rule.wanStartTime);
    ui->action_3->setEnabled(rule.status);
    ui->action_4->setEnabled(rule.settings);
    ui->action_5->setEnabled(rule.settings);
    ui->action_17->setEnabled(rule.settings);
    ui->action_15->setEnabled(rule.serviceInfo);
    ui->action_27->setEnabled(rule.reboot);

    // With no valid current station, this is false and the WAN action is hidden.
    const bool wanStation = currentATCIndex >= 0 && currentATCIndex < atcList.size()
                            && atcList.at(currentATCIndex)->getType() == wanStationType;
    ui->action_7->setVisible(wanStation);
}

void MAINWINDOW::enableEditATC(bool connected)
{
    // Editing the station list is allowed only while not connected.
    ui->action_12->setEnabled(!connected);
}

// Codes outside 0 to 5 fall to the default text.
QString MAINWINDOW::workModeText(uint workMode)
{
    switch (workMode) {
    case 0:
        return trUtf8String("'Режим не определен'");
    case 1:
        return trUtf8String("'Режим инициализации и самодиагностики'");
    case 2:
        return trUtf8String("'Режим настройки и диагностики'");
    case 3:
        return trUtf8String("'Режим основной работы'");
    case 4:
        return trUtf8String("'Режим завершения работы'");
    case 5:
        return trUtf8String("'Режим аварийной остановки работы'");
    default:
        return trUtf8String("'Режим не опредлен'");
    }
}

QString MAINWINDOW::statusText(quint8 status)
{
    // Only 1, 2 and 3 have their own quoted text; every other value, including 0, shows the
    // unquoted default.
    switch (status) {
    case 1:
        return trUtf8String("'В работе'");
    case 2:
        return trUtf8String("'Предупреждение'");
    case 3:
        return trUtf8String("'Ошибка'");
    default:
        return trUtf8String("не определен");
    }
}

void MAINWINDOW::slot_About()
{
    Singleton<MainLog>::instance()->logWrite(EventAbout, loglevel::Info, "Push button 'About'",
                                             trUtf8String("Открытие окна 'О программе'"), true);
    // Logged before the dialog opens. The window lives on the stack, so it is destroyed when the
    // slot returns.
    AboutWindow about(this);
    platform::seam().execDialog(about);
}
