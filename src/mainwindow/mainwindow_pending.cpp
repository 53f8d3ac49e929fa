/*
 * Gives MAINWINDOW its command, log-request, progress-dialog and cancel slots, and every body here
 * is empty. Each call returns at once, changes no member of MAINWINDOW and reads none of its
 * arguments. The parameters are left unnamed, which keeps the signatures while avoiding
 * unused-parameter warnings. No order of calls matters, because no slot here reads or writes state
 * that another one uses.
 */
#include "mainwindow/mainwindow.h"

// The command, log and configuration slots. They are wired to the menu, the link object and
// the dialogs now; each does its work once its subsystem is built, and nothing until then.

void MAINWINDOW::pushButton_clicked()
{
}

void MAINWINDOW::openProgressBar_Slot()
{
}

void MAINWINDOW::sendReqqConfigDATS()
{
}

void MAINWINDOW::openProgressBar_Slot_readSSPDStatistic()
{
}

void MAINWINDOW::openProgressBar_sendFile_slot()
{
}

void MAINWINDOW::openProgressBar_Slot_sendConfigDATS()
{
}

void MAINWINDOW::sendFile_slot(QByteArray, int, int, int, int)
{
}

void MAINWINDOW::openProgressBar_Slot_readRegistrAbonents()
{
}

void MAINWINDOW::getConfigReadedFromDATS_slot()
{
}

void MAINWINDOW::cancelReadingRegAbonents(QString)
{
}

void MAINWINDOW::cancelReadingSSPDStatistic(QString)
{
}

void MAINWINDOW::cancelSendingFile(QString)
{
}

void MAINWINDOW::cancelReadingSettings(QString)
{
}

void MAINWINDOW::cancelSendingCfg(QString)
{
}

void MAINWINDOW::cancelReadingLog(QString)
{
}

void MAINWINDOW::progBarWasClosed()
{
}

void MAINWINDOW::sendMessage(QByteArray, QByteArray)
{
}

void MAINWINDOW::sendParamByteArray(QString, QString, QByteArray, int)
{
}

void MAINWINDOW::sendParamByteArrayFast(int, QByteArray)
{
}

void MAINWINDOW::sendMessageLog(QString, QByteArray, QByteArray, int, int, int)
{
}

void MAINWINDOW::sendReqStatisticSSPD(int)
{
}

void MAINWINDOW::sendReqRegistrAbonents(int, QByteArray)
{
}

void MAINWINDOW::sendMessageChangeDATSWorkMode(int)
{
}

void MAINWINDOW::getLastTimeRequest(QString)
{
}

void MAINWINDOW::gethtmlLogName(QString)
{
}

void MAINWINDOW::selectFoldertoSaveLog(QString, int)
{
}

void MAINWINDOW::delLogFromDATS(QString, QDate)
{
}

void MAINWINDOW::sendDateListForBINGZIP_slot(QList<QDateTime>)
{
}

void MAINWINDOW::insrtLogInf(QString, int, int)
{
}

void MAINWINDOW::pushButton_2_clicked()
{
}

void MAINWINDOW::pushButton_rebootDATS()
{
}

void MAINWINDOW::pushButton_readCRCfromDATS_clicked()
{
}

void MAINWINDOW::pushButton_sendserviceinform()
{
}

void MAINWINDOW::pushButton_readDATSStartTime_clicked()
{
}

void MAINWINDOW::pushButton_readSSPDStatistic()
{
}

void MAINWINDOW::TakeLogStatusMarker(int)
{
}

void MAINWINDOW::MsgWasSend_slot(QByteArray, QByteArray)
{
}

void MAINWINDOW::progBarFinish(QString)
{
}

void MAINWINDOW::WriteInATCLog_slot(QString)
{
}

void MAINWINDOW::writeInATCLogZIP_slot(quint8, QByteArray)
{
}

void MAINWINDOW::pushButton_3_clicked()
{
}

void MAINWINDOW::pushButton_read24hours_clicked()
{
}

void MAINWINDOW::pushButton_readCur24hours_clicked()
{
}

void MAINWINDOW::pushButton_readFirstsRecs()
{
}

void MAINWINDOW::pushButton_4_clicked()
{
}

void MAINWINDOW::pushButton_delLogs()
{
}

void MAINWINDOW::pushButton_5_clicked()
{
}

void MAINWINDOW::pushButton_openOperatorLog()
{
}

void MAINWINDOW::pushButton_openLogTechStatus()
{
}

void MAINWINDOW::pushButton_openLogConnect()
{
}

void MAINWINDOW::pushButton_openLogBSSSY()
{
}

void MAINWINDOW::pushButton_readRegistredAbonents_clicked()
{
}

void MAINWINDOW::insertAllSetInfo(int, int)
{
}

void MAINWINDOW::insertSetInfo(int, int, QString)
{
}

void MAINWINDOW::TakeAllSettStatusMarker(quint8)
{
}

void MAINWINDOW::showATSCRC(QByteArray, QByteArray)
{
}

void MAINWINDOW::showDATSStartTime(QDateTime, QByteArray)
{
}

void MAINWINDOW::slot_takeInfoRegistrAbonents(QByteArray)
{
}

void MAINWINDOW::slot_takeStatisticSSPD(QByteArray)
{
}
