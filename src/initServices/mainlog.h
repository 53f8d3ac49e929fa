#pragma once

#include "initServices/logfiles.h"

#include <QString>
#include <QStringList>

// The program's one event log: one checksummed line per event, filtered by level, rotated by
// size into .lo1 ... .lo9 with notes about the rotation written into the log itself. An event
// can also go to the operator action log (one HTML file per day). Reach it through
// Singleton<MainLog>::instance(); InitServices sets it up at start.
//
// Line: "| <time> | <code+codeBase> | <tag> | <user> | <source> | <message> <CHCKSM=xxxx>|"
// where xxxx is the CRC-16 (lower-case hex) of the UTF-8 text from <time> to <message>.
class MainLog
{
public:
    MainLog();

    // The one logging call. level 0..16; the file shows code + codeBase. Levels above the
    // threshold are dropped from the main log but still reach the operator action log.
    void logWrite(int code, int level, const QString &source, const QString &message, bool toOperatorLog);

    // Appends one row to today's operator action log. message may hold markup: texts from
    // outside (operator input, station texts) must be escaped by the caller with htmlEscaped.
    void writeOperatorLog(const QString &message);

    // Start of a run: user name, log file name, the first entry (main and operator logs).
    void start(int argc, char **argv, const QString &appKey);
    void setVersion(int codeBase);

    void setLogPath(const QString &path);                 // joined to the file name as is: end with "/"
    void setMaxFileSizeText(const QString &bytes);        // not a positive number -> default
    void setMsgLevelAccessText(const QString &level);     // not a positive number -> default
    void setMsgLevelAccess(int level);                    // 1..16, logged and stored in the settings
    void setMaxFileSize(int bytes);                       // stored in the settings

    static QString timeStamp();                            // "yyyy/MM/dd hh:mm:ss GMT+03"
    void writeLine(const QString &line);
    static bool renameIfExists(const QString &from, const QString &to);
    static bool removeIfExists(const QString &path);

    // The 17 five-character level tags; an out-of-range level uses the nearest one.
    static const QStringList &levelNames();
    static QString levelName(int level);

    // Text for insertion into the HTML operator log.
    static QString htmlEscaped(const QString &text);

    // The operator action log's folder and today's file.
    static QString operatorLogFolder();
    static QString operatorLogFile();
    // First non-loopback IPv4 address of the machine, "Н/О" when there is none.
    static QString localAddress();

    QString logPath() const { return m_logPath; }
    QString fileName() const { return m_fileName; }
    QString currentFile() const { return m_logPath + m_fileName + QStringLiteral(".log"); }
    QString rotatedFile(int digit) const;   // ".lo1" ... ".lo9"
    QString appVersion() const { return m_appVersion; }
    int codeBase() const { return m_codeBase; }
    int msgLevelAccess() const { return m_msgLevelAccess; }
    int maxFileSize() const { return m_maxFileSize; }
    QString userName() const { return m_userName; }

    static constexpr int DefaultMaxFileSize = logfiles::DefaultMaxFileSize;
    static constexpr int DefaultMsgLevelAccess = 7;

private:

    QString m_appVersion;
    QString m_logPath;
    int m_codeBase = 0;
    QString m_fileName;
    int m_msgLevelAccess = 0;
    int m_maxFileSize = 0;
    QString m_userName;
};
