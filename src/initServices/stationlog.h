#pragma once

#include "initServices/logfiles.h"

#include <QString>
#include <QStringList>

// One station's own log file: one checksummed line per message (time, level tag, message),
// filtered by its own level and rotated by size into .lo1 ... .lo9 like the main log.
// Ordinary lines begin with " | ", rotation notes with "| ". A member of the station object.
class StationLog
{
public:
    StationLog();

    // folder is joined to the file name as is (end it with "/"); maxSize and threshold are
    // decimal texts (not a positive number -> default). fileName is reduced to safe
    // characters so that it cannot leave the folder. A further call replaces all four.
    void init(const QString &folder, const QString &maxSize, const QString &threshold, const QString &fileName);

    // The file name for a station number: "ATC_<n>_Mainlog", n kept to letters, digits, '-', '_'.
    static QString fileNameFor(const QString &stationNumber);
    static QString safeFileName(const QString &name);

    void write(int level, const QString &message);
    void writeLine(const QString &line);
    static QString timeStamp();
    static bool renameIfExists(const QString &from, const QString &to);
    static bool removeIfExists(const QString &path);

    void setMsgLevelAccessText(const QString &level);
    void setMaxFileSizeText(const QString &bytes);
    void setMsgLevelAccess(int level);
    void setMaxFileSize(int bytes);
    void setLogPath(const QString &path);
    void setReserved(int value) { m_reserved = value; }
    int reserved() const { return m_reserved; }

    static const QStringList &levelNames();

    QString logPath() const { return m_logPath; }
    QString fileName() const { return m_fileName; }
    QString currentFile() const { return m_logPath + m_fileName + QStringLiteral(".log"); }
    QString rotatedFile(int digit) const;   // ".lo1" ... ".lo9"
    int msgLevelAccess() const { return m_msgLevelAccess; }
    int maxFileSize() const { return m_maxFileSize; }

    static constexpr int DefaultMaxFileSize = logfiles::DefaultMaxFileSize;
    static constexpr int DefaultMsgLevelAccess = 7;

private:

    QString m_logPath;
    int m_reserved = 0;
    QString m_fileName;
    int m_msgLevelAccess = 0;
    int m_maxFileSize = 0;
};
