#include "logs/logreader.h"

#include "link/serialports.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

LogReader::LogReader(SERIALPORTS &linkObject, StationAccess &stationList, platform::WaitWindow &waitWindow,
                     QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , window(parentWindow)
{
}

void LogReader::writeMsgInMainATSLog(int msgLevel, const QString &msg, const QString &ReadingLogName)
{
    m_readingLogName = ReadingLogName;
    if (ATC *station = stations.currentStation())
        station->writeConsole(msgLevel, msg);
}

// ---- to be filled by the log reading ----

void LogReader::pushButton_4_clicked()
{
}

void LogReader::pushButton_read24hours_clicked()
{
}

void LogReader::pushButton_readCur24hours_clicked()
{
}

void LogReader::pushButton_readFirstsRecs()
{
}

void LogReader::pushButton_delLogs()
{
}

void LogReader::pushButton_openOperatorLog()
{
}

void LogReader::pushButton_openLogTechStatus()
{
}

void LogReader::pushButton_openLogConnect()
{
}

void LogReader::pushButton_openLogBSSSY()
{
}

void LogReader::sendMessageLog(const QString &, const QByteArray &, const QByteArray &, int, int, int)
{
}

void LogReader::getLastTimeRequest(const QString &)
{
}

void LogReader::gethtmlLogName(const QString &)
{
}

void LogReader::selectFoldertoSaveLog(const QString &, int)
{
}

void LogReader::sendDateListForBINGZIP_slot(const QList<QDateTime> &)
{
}

void LogReader::insrtLogInf(const QString &, int, int)
{
}

void LogReader::delLogFromDATS(const QString &, const QDate &)
{
}

void LogReader::TakeLogStatusMarker(int)
{
}

void LogReader::WriteInATCLog_slot(const QString &)
{
}

void LogReader::writeInATCLogZIP_slot(quint8, const QByteArray &)
{
}

void LogReader::cancelReadingLog(const QString &)
{
}
