// Command slots: each forwards to the commands controller. And the wait window every long
// operation shares.

#include "mainwindow/mainwindow.h"

#include "commands/commandscontroller.h"
#include "mainwindow/waitrelay.h"

// Wired to action_3, which setActionsByWorkMode enables in work modes 0 to 5 through the status
// flag. The controller does the work; this slot only relays the click.
void MAINWINDOW::pushButton_2_clicked()
{
    commands->pushButton_2_clicked();
}

// Wired to action_19; setActionsByWorkMode enables it only in modes 2, 3 and 5 (the logs flag).
void MAINWINDOW::pushButton_readCRCfromDATS_clicked()
{
    commands->pushButton_readCRCfromDATS_clicked();
}

// Wired to action_29, which setActionsByWorkMode enables only in mode 3.
void MAINWINDOW::pushButton_readDATSStartTime_clicked()
{
    commands->pushButton_readDATSStartTime_clicked();
}

// Wired to action_4, enabled by setActionsByWorkMode only in modes 2 and 3.
void MAINWINDOW::pushButton_3_clicked()
{
    commands->pushButton_3_clicked();
}

// Wired to action_5, with the same modes 2 and 3 as action_4.
void MAINWINDOW::pushButton_5_clicked()
{
    commands->pushButton_5_clicked();
}

// Wired to action_27, enabled by setActionsByWorkMode only in modes 2 and 5.
void MAINWINDOW::pushButton_rebootDATS()
{
    commands->pushButton_rebootDATS();
}

// Wired to action_15, enabled by setActionsByWorkMode only in mode 2.
void MAINWINDOW::pushButton_sendserviceinform()
{
    commands->pushButton_sendserviceinform();
}

// Wired to action_7, enabled only in mode 3 and shown only when the current station has type 103.
void MAINWINDOW::pushButton_readSSPDStatistic()
{
    commands->pushButton_readSSPDStatistic();
}

// Wired to action_17, enabled by setActionsByWorkMode only in modes 2 and 3.
void MAINWINDOW::pushButton_readRegistredAbonents_clicked()
{
    commands->pushButton_readRegistredAbonents_clicked();
}

void MAINWINDOW::sendMessageChangeDATSWorkMode(int newMode)
{
    commands->sendMessageChangeDATSWorkMode(newMode);
}

void MAINWINDOW::sendReqStatisticSSPD(int msgCount)
{
    commands->sendReqStatisticSSPD(msgCount);
}

void MAINWINDOW::sendReqRegistrAbonents(int abonentsType, QByteArray abonentsMask)
{
    commands->sendReqRegistrAbonents(abonentsType, abonentsMask);
}

void MAINWINDOW::sendFile_slot(QByteArray fileContent, int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode)
{
    commands->sendFile_slot(fileContent, firstMsgSign, msgsCountMarker, lastMsgSign, serviceInfoCode);
}

void MAINWINDOW::openProgressBar_sendFile_slot()
{
    commands->openProgressBar_sendFile_slot();
}

void MAINWINDOW::openProgressBar_Slot_readSSPDStatistic()
{
    commands->openProgressBar_Slot_readSSPDStatistic();
}

void MAINWINDOW::openProgressBar_Slot_readRegistrAbonents()
{
    commands->openProgressBar_Slot_readRegistrAbonents();
}

void MAINWINDOW::cancelSendingFile(QString msg)
{
    commands->cancelSendingFile(msg);
}

void MAINWINDOW::cancelReadingSSPDStatistic(QString msg)
{
    commands->cancelReadingSSPDStatistic(msg);
}

void MAINWINDOW::cancelReadingRegAbonents(QString msg)
{
    commands->cancelReadingRegAbonents(msg);
}

void MAINWINDOW::showATSCRC(QByteArray CRC, QByteArray ATCID)
{
    commands->showATSCRC(CRC, ATCID);
}

void MAINWINDOW::showDATSStartTime(QDateTime datetime, QByteArray ATCID)
{
    commands->showDATSStartTime(datetime, ATCID);
}

void MAINWINDOW::slot_takeStatisticSSPD(QByteArray msg)
{
    commands->slot_takeStatisticSSPD(msg);
}

void MAINWINDOW::slot_takeInfoRegistrAbonents(QByteArray msg)
{
    commands->slot_takeInfoRegistrAbonents(msg);
}

// ---- the shared wait window ----

// The link's end notices (takeAll) name no operation: only the open operation that listed
// the text as its end is finished by it.
void MAINWINDOW::progBarFinish(QString msg)
{
    // The notice text reaches the relay exactly as it came, with no operation named.
    waitRelay->finishNotice(msg);
}

void MAINWINDOW::progBarWasClosed()
{
    // The closing of the shared window is reported to the relay, not to any single operation.
    waitRelay->windowClosing();
}
