#pragma once

// Test fixture of the link: a temporary program folder with a short send timer in its
// settings file, and the steps that put a SERIALPORTS in touch with a StationSim.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "initServices/settingsservice.h"
#include "link/serialports.h"
#include "platform/programinfo.h"
#include "station-sim/stationsim.h"

namespace simfixture {

constexpr int SendTimerMs = 150;

// Owns a temporary folder that is the working folder and the program folder for its lifetime.
// The settings file (cfg/<program name>.cfg) holds SendMessageTimer and any extra lines.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString &sendTimer = QString::number(SendTimerMs),
                           const QStringList &extra = QStringList())
        : oldCwd(QDir::currentPath())
    {
        platform::overrideProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("cfg"));
        QFile cfg(SettingsService::configFilePath());
        if (cfg.open(QIODevice::WriteOnly)) {
            QByteArray text = "[General]\nSendMessageTimer=" + sendTimer.toUtf8() + "\n";
            for (const QString &line : extra)
                text += line.toUtf8() + "\n";
            cfg.write(text);
        }
        QDir::setCurrent(dir.path());
        SettingsService::resetCacheForTests();
    }
    ~ProgramFolder()
    {
        QDir::setCurrent(oldCwd);
        platform::overrideProgramFolder(QString());
        SettingsService::resetCacheForTests();
    }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QString oldCwd;
};

inline QByteArray adminDigest()
{
    return StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin"));
}

// Files the station's digest the way the main window does at log-in.
inline void storeDigest(SERIALPORTS &link, const QByteArray &ident, const QByteArray &digest = adminDigest())
{
    link.setDigest(ident, digest);
}

// Logs in and connects to the simulator; true once the link reports the connection up.
inline bool connectTo(SERIALPORTS &link, StationSim &sim, const QByteArray &digest = adminDigest())
{
    storeDigest(link, sim.atcIdent(), digest);
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    link.connectToDATS(sim.host(), QString::number(sim.port()), sim.atcIdent(), sim.stationType());
    return up.count() > 0 || up.wait(5000);
}

// Starts the simulator and connects the link to it, as connectTo.
inline bool listenAndConnect(SERIALPORTS &link, StationSim &sim, const QByteArray &digest = adminDigest())
{
    return sim.listen() && connectTo(link, sim, digest);
}

// Message texts kept by a handler installed with qInstallMessageHandler.
inline QStringList &traces()
{
    static QStringList lines;
    return lines;
}

// Keeps every message, whatever its type.
inline void captureAllMessages(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    traces() << msg;
}

// Keeps the qDebug traces only.
inline void captureDebugTraces(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg)
        traces() << msg;
}

// The console lines of one level recorded by a spy on WriteInConsole.
inline QStringList consoleLines(const QSignalSpy &spy, int level = -1)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        if (level < 0 || args.at(0).toInt() == level)
            out << args.at(1).toString();
    return out;
}

} // namespace simfixture
