#pragma once

#include "initServices/logfiles.h"

#include <QString>

// What the main log and a station's own log share: a file "<path><name>.log" rotated by size
// into .lo1 ... .lo9, a level threshold, checksummed lines, and notes about a rotation written
// into the log itself before the line that caused it.
class RotatingLog
{
public:
    static constexpr int DefaultMaxFileSize = logfiles::DefaultMaxFileSize;
    static constexpr int DefaultMsgLevelAccess = logfiles::DefaultMsgLevelAccess;

    QString logPath() const { return m_logPath; }
    QString fileName() const { return m_fileName; }
    QString currentFile() const { return m_logPath + m_fileName + QStringLiteral(".log"); }
    QString rotatedFile(int digit) const;   // ".lo1" ... ".lo9"
    int msgLevelAccess() const { return m_msgLevelAccess; }
    int maxFileSize() const { return m_maxFileSize; }

    void setLogPath(const QString &path);                 // joined to the file name as is: end with "/"
    // Texts the settings rule has already checked (appsettings); anything else -> default.
    void setMaxFileSizeText(const QString &bytes);        // a positive number
    void setMsgLevelAccessText(const QString &level);     // 0..16

    static QString timeStamp();                            // "yyyy/MM/dd hh:mm:ss GMT+03"

    // One checksummed line (prefix before it), after a rotation when the file is full.
    void writeLine(const QString &line);

protected:
    // linePrefix starts an ordinary line; filling is the first rotation note ("... '%1' is filling").
    RotatingLog(const QString &linePrefix, const QString &filling);
    ~RotatingLog() = default;

    // The notes of a rotation about to happen, each behind noteHead, then the line.
    void writeWithNotes(const QString &noteHead, const QString &line);

    QString m_logPath;
    QString m_fileName;
    int m_msgLevelAccess = 0;
    int m_maxFileSize = 0;

private:
    QString m_linePrefix;
    QString m_filling;
};
