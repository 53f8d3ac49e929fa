/*
 * Each accessor reads one setting through the shared SettingsService, passing its key, default and
 * allowed range. A value that is not a whole number in range gives the default. A key missing from
 * the file is written with its default on first read. Nothing is kept here, so each call asks the
 * service again.
 */
#include "initServices/appsettings.h"

#include "initServices/logfiles.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"

#include <limits>

namespace appsettings {

namespace {

SettingsService *settings() { return Singleton<SettingsService>::instance(); }
// Upper bound for settings with no limit of their own: timingError then accepts any non-negative
// int.
constexpr int Unbounded = std::numeric_limits<int>::max();

} // namespace

int mskTimeZone()
{
    return settings()->getIntSetting(QStringLiteral("MSK_timeZone"), MskTimeZoneDefault, MskTimeZoneMin,
                                     MskTimeZoneMax);
}

int timingError()
{
    return settings()->getIntSetting(QStringLiteral("timingError"), 60, 0, Unbounded);
}

int sendMessageTimer()
{
    return settings()->getPositiveSetting(QStringLiteral("SendMessageTimer"), 5000);
}

int statusTimer()
{
    // Capped at MaxTimerSeconds so that the seconds times 1000 still fit an int; for example, 15
    // becomes a 15000 ms period.
    return settings()->getIntSetting(QStringLiteral("statusTimer"), 15, 1, MaxTimerSeconds);
}

int statusConnectTimer()
{
    return settings()->getIntSetting(QStringLiteral("statusConnectTimer"), 15, 1, MaxTimerSeconds);
}

int converterTimeout()
{
    return settings()->getIntSetting(QStringLiteral("TrelinTimeoutSec"), 120, 1, MaxTimerSeconds);
}

int mainLogLevelLimit()
{
    return settings()->getIntSetting(QStringLiteral("msgLevelAccess"), logfiles::DefaultMsgLevelAccess, 0,
                                     logfiles::MaxLevel);
}

int mainLogMaxSize()
{
    return settings()->getPositiveSetting(QStringLiteral("maxFileSize"), logfiles::DefaultMaxFileSize);
}

int stationLogLevelLimit()
{
    return settings()->getIntSetting(QStringLiteral("msgLevelAccess_ATClog"), logfiles::DefaultMsgLevelAccess, 0,
                                     logfiles::MaxLevel);
}

int stationLogMaxSize()
{
    return settings()->getPositiveSetting(QStringLiteral("maxATCLogSize"), logfiles::DefaultMaxFileSize);
}

QString logPath()
{
    return settings()->getSettings(QStringLiteral("logPath"), platform::programFolder() + QStringLiteral("/log/velmar/"));
}

QString operatorLogPath()
{
    // A relative default, so it resolves against the process's working directory, not the program
    // folder.
    return settings()->getSettings(QStringLiteral("OperatorLogPath"), QStringLiteral("./log/user"));
}

} // namespace appsettings
