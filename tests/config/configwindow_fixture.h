#pragma once

// Shared by the configuration window tests: a private working and program folder, a station of a
// given type, a window built for it, and the main log's entries.

#include "config/configdats.h"
#include "config/configdatsform.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"
#include "stations/atc.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace configtest {

struct LogEntry {
    int code = 0;
    QString source;
    QString message;
};

class WorkFolder
{
public:
    WorkFolder()
    {
        m_previous = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        platform::overrideProgramFolder(m_dir.path());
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

inline std::unique_ptr<ATC> makeStation(int type, const QString &id = QStringLiteral("321"))
{
    auto station = std::make_unique<ATC>();
    station->setId(id);
    station->setIP(QStringLiteral("10.1.2.3"));
    station->setPort(QStringLiteral("1080"));
    station->setType(type);
    return station;
}

// A window and its station; reading from the station is off unless asked for, so that no read
// starts 500 ms after opening.
struct Window {
    explicit Window(int type, bool toStation = true, bool fromStation = false)
        : station(makeStation(type))
        , window(std::make_unique<CONFIGDATS>(nullptr, toStation, fromStation, station.get()))
        , ui(window->form())
    {
    }
    CONFIGDATS *operator->() const { return window.get(); }
    std::unique_ptr<ATC> station;
    std::unique_ptr<CONFIGDATS> window;
    Ui::CONFIGDATS *ui;
};

inline QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

inline QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, column) ? table->item(r, column)->text() : QStringLiteral("<none>"));
    return texts;
}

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

inline void clearLog()
{
    QFile::remove(Singleton<MainLog>::instance()->currentFile());
}

} // namespace configtest
