#pragma once

#include "initServices/logfiles.h"
#include "initServices/rotatinglog.h"

#include <QString>
#include <QStringList>

#include <functional>

// The program's one event log: one checksummed line per event, filtered by level, rotated by
// size into .lo1 ... .lo9 with notes about the rotation written into the log itself. An event
// can also go to the operator action log (one HTML file per day). Reach it through
// Singleton<MainLog>::instance(); InitServices sets it up at start.
//
// Line: "| <time> | <code+codeBase> | <tag> | <user> | <source> | <message> <CHCKSM=xxxx>|"
// where xxxx is the CRC-16 (lower-case hex) of the UTF-8 text from <time> to <message>.
class MainLog : public RotatingLog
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

    void setMsgLevelAccess(int level);                    // 1..16, logged and stored in the settings
    void setMaxFileSize(int bytes);                       // stored in the settings

    // The five-character tag of a level; an out-of-range level uses the nearest one.
    static QString levelName(int level);

    // An operator action: level Info, also to the operator action log.
    static void writeAction(int code, const QString &source, const QString &text);
    // The same as a function, for code below the services that must not log itself
    // (platform::askYesNo).
    static std::function<void(int code, const QString &source, const QString &text)> actionWriter();

    // Text for insertion into the HTML operator log.
    static QString htmlEscaped(const QString &text);

    // The operator action log's folder and today's file.
    static QString operatorLogFolder();
    static QString operatorLogFile();
    // First non-loopback IPv4 address of the machine, "Н/О" when there is none.
    static QString localAddress();

    // After start: the file has its name, and lines go to it.
    bool started() const { return !m_fileName.isEmpty(); }

    QString appVersion() const { return m_appVersion; }
    int codeBase() const { return m_codeBase; }
    QString userName() const { return m_userName; }

private:

    QString m_appVersion;
    int m_codeBase = 0;
    QString m_userName;
};
