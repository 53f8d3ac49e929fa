#pragma once

// Shared set-up of the MAINWINDOW tests: a private folder that is both the working and the
// program folder, a settings file with short timers, a station list, the services started as
// main starts them, the test seam for boxes and dialogs, and the window itself.
//
//   MwFixture f;
//   f.addStation("101", "127.0.0.1", 1080, 103);
//   MAINWINDOW &w = f.build();
//   ... f.seam.answerBox("Да"); ... MainWindowPeer::atcList(w) ...

#include "mainwindow/mainwindow.h"

#include "commands/commandscontroller.h"
#include "config/configtransfer.h"
#include "logs/logreader.h"
#include "mainwindow/waitrelay.h"

#include "forms_fixture.h"

#include "initServices/initservices.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"
#include "platform/scriptedseam.h"
#include "stations/atc.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The test's way into MAINWINDOW's private routines and members (a friend of the class).
// Add accessors here as tests need them.
struct MainWindowPeer {
    static QList<ATC *> &atcList(MAINWINDOW &w) { return w.atcList; }
    static int &currentATCIndex(MAINWINDOW &w) { return w.currentATCIndex; }
    static SERIALPORTS &serialPorts(MAINWINDOW &w) { return w.serialPorts; }
    static QVector<DiodRecord> &diodList(MAINWINDOW &w) { return w.diodList; }
    static ProgressBar *progressBar(MAINWINDOW &w) { return w.progressBar; }
    static QTimer *statusTimer(MAINWINDOW &w) { return w.statusTimer; }
    static QTimer *statusConnectTimer(MAINWINDOW &w) { return w.statusConnectTimer; }
    static QString userName(MAINWINDOW &w) { return w.userName; }
    static QString readingLogName(MAINWINDOW &w) { return w.logReader->readingLogName(); }
    static bool canReadConfig(MAINWINDOW &w) { return w.configTransfer->canReadConfig(); }
    static bool canWriteConfig(MAINWINDOW &w) { return w.configTransfer->canWriteConfig(); }
    static CommandsController &commands(MAINWINDOW &w) { return *w.commands; }
    static ConfigTransfer &configTransfer(MAINWINDOW &w) { return *w.configTransfer; }
    static WaitRelay &waitRelay(MAINWINDOW &w) { return *w.waitRelay; }
    static LogReader &logReader(MAINWINDOW &w) { return *w.logReader; }

    static int indexOfATC(MAINWINDOW &w, const QByteArray &id) { return w.indexOfATC(id); }
    static void setActionsByWorkMode(MAINWINDOW &w, uint mode) { w.setActionsByWorkMode(mode); }
    static void enableEditATC(MAINWINDOW &w, bool connected) { w.enableEditATC(connected); }
    static void writeMsgInATSLog(MAINWINDOW &w, int level, const QString &msg, int index)
    {
        w.writeMsgInATSLog(level, msg, index);
    }
    static void printCurrentATCInfo(MAINWINDOW &w) { w.printCurrentATCInfo(); }
    static void buildATCTree(MAINWINDOW &w) { w.buildATCTree(); }

    static QDateTime &lastLogCleanup(MAINWINDOW &w) { return w.lastLogCleanup; }
    static void selectATCRow(MAINWINDOW &w, int index) { w.selectATCRow(index); }

    static QAction *action(MAINWINDOW &w, const char *name)
    {
        return w.findChild<QAction *>(QLatin1String(name));
    }
};

class MwFixture
{
public:
    // Short timers: status polling and supervision every second, a 200 ms send timer.
    MwFixture()
    {
        QDir::setCurrent(dir.path());
        platform::overrideProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("cfg"));
        setSetting(QStringLiteral("statusTimer"), QStringLiteral("1"));
        setSetting(QStringLiteral("statusConnectTimer"), QStringLiteral("1"));
        setSetting(QStringLiteral("TemporarilyOutOfConnect"), QStringLiteral("2"));
        setSetting(QStringLiteral("ConnectionLostTime"), QStringLiteral("4"));
        setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("200"));
    }

    ~MwFixture()
    {
        // The boxes a test scripted may still be on their way (queued behind the answer that
        // ended an operation): the window must live until they have come.
        seam.waitForAnswersUsed();
        window.reset();
        QDir::setCurrent(QDir::tempPath());
        platform::overrideProgramFolder(QString());
        SettingsService::resetCacheForTests();
    }

    MwFixture(const MwFixture &) = delete;
    MwFixture &operator=(const MwFixture &) = delete;

    QString path(const QString &relative) const { return dir.filePath(relative); }
    // "cfg/<program name>.cfg": the test program's own name here.
    QString settingsFile() const { return SettingsService::configFilePath(); }
    QString stationListFile() const { return path(QStringLiteral("cfg/atcConfig.txt")); }

    // Written to the settings file; call before build().
    void setSetting(const QString &key, const QString &value)
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        file.setValue(key, value);
        file.sync();
    }

    // One station line of the station list file; call before build().
    void addStation(const QString &id, const QString &ip, int port, int type, int slaveadr = 1)
    {
        stationLines << QStringLiteral(" <atc id=\"%1\" ip=\"%2:%3\" slaveadr=\"%4\" type=\"%5\" lasttime=\"\" "
                                       "stat=\"4\" settingtransspeed=\"1\" maxmsglength=\"16000\" additionInfo=\"\"/>")
                            .arg(id, ip)
                            .arg(port)
                            .arg(slaveadr)
                            .arg(type);
    }

    // Starts the services as main does and builds the window.
    MAINWINDOW &build()
    {
        if (!stationLines.isEmpty()) {
            QFile file(stationListFile());
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n")
                                    + stationLines.join(QLatin1Char('\n')) + QStringLiteral("\n</data>\n");
                file.write(xml.toUtf8());
            }
        }
        SettingsService::resetCacheForTests();
        InitServices().init(0, nullptr, QStringLiteral("velmar"), 1000);
        window.reset(new MAINWINDOW(nullptr));
        return *window;
    }

    // Every row of the operator action logs under the folder.
    QStringList operatorLogRows() const { return formsfixture::operatorLogRows(dir.path()); }

    // The whole text of a station's own log ("" when it was never written).
    QString stationLogText(const QString &id) const
    {
        return logText(QStringLiteral("ATC_%1_Mainlog.log").arg(id));
    }

    // The whole text of the main log.
    QString mainLogText() const { return logText(QStringLiteral("velmar.log")); }

    // The whole text of a log file found anywhere under the folder ("" when there is none).
    QString logText(const QString &fileName) const
    {
        QDirIterator it(dir.path(), QStringList() << fileName, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return QString();
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
    platform::ScriptedSeam seam;
    std::unique_ptr<MAINWINDOW> window;

private:
    QStringList stationLines;
};
