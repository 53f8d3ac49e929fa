#pragma once

// Shared by the tests of several folders: a private working folder that is also the program
// folder, and the entries of the main log written there.

#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// Makes `dir` the current and the program folder, so settings and logs stay inside it.
inline void enterFolder(const QTemporaryDir &dir)
{
    QDir::setCurrent(dir.path());
    platform::overrideProgramFolder(dir.path());
}

struct LogEntry {
    int code = 0;
    QString level;      // the level's tag, "Error" say
    QString source;
    QString message;
};

// A fresh folder with cfg/, fresh settings and a main log that keeps every level; the previous
// folder comes back when it goes.
class WorkFolder
{
public:
    WorkFolder()
    {
        m_previous = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        enterFolder(m_dir);
        QDir().mkpath(QStringLiteral("cfg"));
        SettingsService::resetCacheForTests();
        MainLog *log = Singleton<MainLog>::instance();
        log->setLogPath(m_dir.path() + QStringLiteral("/log/"));
        log->setMsgLevelAccessText(QStringLiteral("16"));
    }
    ~WorkFolder()
    {
        QDir::setCurrent(m_previous);
        platform::overrideProgramFolder(QString());
        SettingsService::resetCacheForTests();
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The main log's entries in order, without its notes about its own files.
inline QList<LogEntry> logEntries()
{
    QList<LogEntry> entries;
    QFile file(Singleton<MainLog>::instance()->currentFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("| ")))
            continue;
        const QStringList f = line.split(QStringLiteral(" | "));
        if (f.size() < 6 || f.at(4) == QLatin1String("logWrite"))
            continue;
        LogEntry e;
        e.code = f.at(1).toInt();
        e.level = f.at(2).trimmed();
        e.source = f.at(4);
        const QString message = f.mid(5).join(QStringLiteral(" | "));
        e.message = message.left(message.lastIndexOf(QLatin1String(" <CHCKSM=")));
        entries.append(e);
    }
    return entries;
}

inline QList<int> logCodes()
{
    QList<int> codes;
    for (const LogEntry &e : logEntries())
        codes.append(e.code);
    return codes;
}

// Removes the main log so that the next check sees only what follows.
inline void clearLog()
{
    QFile::remove(Singleton<MainLog>::instance()->currentFile());
}

} // namespace testsupport
