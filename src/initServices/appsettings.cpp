#include "initServices/appsettings.h"

#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"

#include <limits>

namespace appsettings {

namespace {

SettingsService *settings() { return Singleton<SettingsService>::instance(); }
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

int stationLogLevelLimit()
{
    return settings()->getPositiveSetting(QStringLiteral("msgLevelAccess_ATClog"), 7);
}

QString stationLogMaxSize()
{
    return settings()->getSettings(QStringLiteral("maxATCLogSize"), QStringLiteral("20000000"));
}

QString logPath()
{
    return settings()->getSettings(QStringLiteral("logPath"), platform::programFolder() + QStringLiteral("/log/velmar/"));
}

QString operatorLogPath()
{
    return settings()->getSettings(QStringLiteral("OperatorLogPath"), QStringLiteral("./log/user"));
}

} // namespace appsettings
