#pragma once

// A benchmark's own program folder and settings file, with the default send tick, as a
// workstation has it; the folder is the working directory while it lives.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "initServices/settingsservice.h"
#include "platform/programinfo.h"

namespace ownsettings {

inline void useFolder(const QTemporaryDir &dir)
{
    platform::overrideProgramFolder(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("cfg"));
    QFile cfg(SettingsService::configFilePath());
    if (cfg.open(QIODevice::WriteOnly))
        cfg.write("[General]\nSendMessageTimer=5000\n");
    cfg.close();
    QDir::setCurrent(dir.path());
}

} // namespace ownsettings
