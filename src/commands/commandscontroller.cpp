#include "commands/commandscontroller.h"

#include "initServices/loglevel.h"

#include "link/serialports.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

CommandsController::CommandsController(SERIALPORTS &linkObject, StationAccess &stationList,
                                       platform::WaitWindow &waitWindow, QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , window(parentWindow)
{
}

void CommandsController::runWait(const QString &title, Cancel cancel, const QStringList &endNotices)
{
    const ATC *station = stations.currentStation();
    if (!station)
        return;
    platform::WaitWindow::Operation op;
    op.firstLine = title.arg(station->getId());
    op.cancel = [this, cancel](const QString &msg) { (this->*cancel)(msg); };
    op.endNotices = endNotices;
    waitOperation = wait.open(op);
    wait.exec(waitOperation);
}

void CommandsController::logCancel(const QString &msg)
{
    if (ATC *station = stations.currentStation())
        station->writeConsole(loglevel::Warning, msg);
}

// ---- long commands in the wait window ----

void CommandsController::openProgressBar_sendFile_slot()
{
    runWait(tr("Передача в ЦАТС %1 служебной информации "), &CommandsController::cancelSendingFile,
            {SERIALPORTS::serviceInfoDoneText()});
}

void CommandsController::openProgressBar_Slot_readSSPDStatistic()
{
    runWait(tr("Чтение статистики по порту WAN ЦАТС %1"), &CommandsController::cancelReadingSSPDStatistic);
}

void CommandsController::openProgressBar_Slot_readRegistrAbonents()
{
    runWait(tr("Чтение SIP-абонентов зарегистрированных на ЦАТС %1"), &CommandsController::cancelReadingRegAbonents);
}

void CommandsController::cancelSendingFile(const QString &msg)
{
    logCancel(msg);
}

void CommandsController::cancelReadingSSPDStatistic(const QString &msg)
{
    logCancel(msg);
}

void CommandsController::cancelReadingRegAbonents(const QString &msg)
{
    logCancel(msg);
    // Once the subscriber dialog exists, it is told here to stop asking for more.
}

// ---- to be filled by the commands ----

void CommandsController::pushButton_2_clicked()
{
}

void CommandsController::pushButton_readCRCfromDATS_clicked()
{
}

void CommandsController::pushButton_readDATSStartTime_clicked()
{
}

void CommandsController::pushButton_3_clicked()
{
}

void CommandsController::pushButton_5_clicked()
{
}

void CommandsController::pushButton_rebootDATS()
{
}

void CommandsController::pushButton_sendserviceinform()
{
}

void CommandsController::pushButton_readSSPDStatistic()
{
}

void CommandsController::pushButton_readRegistredAbonents_clicked()
{
}

void CommandsController::sendMessageChangeDATSWorkMode(int)
{
}

void CommandsController::sendReqStatisticSSPD(int)
{
}

void CommandsController::sendReqRegistrAbonents(int, const QByteArray &)
{
}

void CommandsController::sendFile_slot(const QByteArray &, int, int, int, int)
{
}

void CommandsController::showATSCRC(const QByteArray &, const QByteArray &)
{
}

void CommandsController::showDATSStartTime(const QDateTime &, const QByteArray &)
{
}

void CommandsController::slot_takeStatisticSSPD(const QByteArray &)
{
}

void CommandsController::slot_takeInfoRegistrAbonents(const QByteArray &)
{
}
