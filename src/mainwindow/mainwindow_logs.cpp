// Log slots: each forwards to the log reader.

#include "mainwindow/mainwindow.h"

#include "logs/logreader.h"

// Wired to the menu's action. This and the next four log actions are enabled by
// setActionsByWorkMode only in work modes 2, 3 and 5, through the logs flag.
void MAINWINDOW::pushButton_4_clicked()
{
    logReader->pushButton_4_clicked();
}

// Wired to action_18, under the same logs flag.
void MAINWINDOW::pushButton_read24hours_clicked()
{
    logReader->pushButton_read24hours_clicked();
}

// Wired to action_30, under the same logs flag.
void MAINWINDOW::pushButton_readCur24hours_clicked()
{
    logReader->pushButton_readCur24hours_clicked();
}

// Wired to action_6, under the same logs flag.
void MAINWINDOW::pushButton_readFirstsRecs()
{
    logReader->pushButton_readFirstsRecs();
}

void MAINWINDOW::pushButton_delLogs()
{
    // Wired to action_32; deletion follows the same logs flag as the reads.
    logReader->pushButton_delLogs();
}

// Wired to action_21. Like the three open-log actions below, setActionsByWorkMode never touches
// it, so its enabled state does not follow the work mode.
void MAINWINDOW::pushButton_openOperatorLog()
{
    logReader->pushButton_openOperatorLog();
}

void MAINWINDOW::pushButton_openLogTechStatus()
{
    logReader->pushButton_openLogTechStatus();
}

void MAINWINDOW::pushButton_openLogConnect()
{
    logReader->pushButton_openLogConnect();
}

void MAINWINDOW::pushButton_openLogBSSSY()
{
    logReader->pushButton_openLogBSSSY();
}

// All six arguments reach the log reader unchanged.
void MAINWINDOW::sendMessageLog(QString logName, QByteArray firstTime, QByteArray secondTime, int recNumbr, int logFilter, int bitmask)
{
    logReader->sendMessageLog(logName, firstTime, secondTime, recNumbr, logFilter, bitmask);
}

void MAINWINDOW::getLastTimeRequest(QString timeRequest)
{
    logReader->getLastTimeRequest(timeRequest);
}

void MAINWINDOW::gethtmlLogName(QString fileName)
{
    logReader->gethtmlLogName(fileName);
}

void MAINWINDOW::selectFoldertoSaveLog(QString logKindTitle, int bitMask)
{
    logReader->selectFoldertoSaveLog(logKindTitle, bitMask);
}

void MAINWINDOW::sendDateListForBINGZIP_slot(QList<QDateTime> dateList)
{
    logReader->sendDateListForBINGZIP_slot(dateList);
}

void MAINWINDOW::insrtLogInf(QString logName, int recNumb, int logFilter)
{
    logReader->insrtLogInf(logName, recNumb, logFilter);
}

void MAINWINDOW::writeMsgInMainATSLog(int msgLevel, QString msg, QString ReadingLogName)
{
    logReader->writeMsgInMainATSLog(msgLevel, msg, ReadingLogName);
}

void MAINWINDOW::delLogFromDATS(QString logNameForDel, QDate dateForDel)
{
    logReader->delLogFromDATS(logNameForDel, dateForDel);
}

// The end-of-log marker is passed on as received; the reader decides whether to ask for more.
void MAINWINDOW::TakeLogStatusMarker(int lastMsg)
{
    logReader->TakeLogStatusMarker(lastMsg);
}

void MAINWINDOW::WriteInATCLog_slot(QString msg)
{
    logReader->WriteInATCLog_slot(msg);
}

void MAINWINDOW::writeInATCLogZIP_slot(quint8 fileIndex, QByteArray logRec)
{
    logReader->writeInATCLogZIP_slot(fileIndex, logRec);
}
