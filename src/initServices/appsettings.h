#pragma once

#include <QString>

#include <limits>

// One accessor per setting that more than one place reads: its key, default and rule live
// here once. Values that break their rule (not a number, out of range) give the default,
// through SettingsService::getIntSetting.
namespace appsettings {

// Station clocks run in this zone, hours east of UTC: MSK_timeZone, -12..14, default 3.
int mskTimeZone();
constexpr int MskTimeZoneDefault = 3;
constexpr int MskTimeZoneMin = -12;
constexpr int MskTimeZoneMax = 14;

// Seconds a station clock may be off before the panel warns: timingError, >= 0, default 60.
int timingError();

// Send timer of the link in ms: SendMessageTimer, positive, default 5000.
int sendMessageTimer();

// Periods in seconds that run as timers of milliseconds take 1..MaxTimerSeconds: more would not
// fit the int the timer counts in.
constexpr int MaxTimerSeconds = std::numeric_limits<int>::max() / 1000;
// Status poll period in seconds: statusTimer, default 15.
int statusTimer();
// Period of the stations' link check in seconds: statusConnectTimer, default 15.
int statusConnectTimer();
// Seconds the log converter may run before it is stopped: TrelinTimeoutSec, default 120.
int converterTimeout();

// Highest level that reaches the main log: msgLevelAccess, 0..16, default 7.
int mainLogLevelLimit();
// Size in bytes at which the main log rotates: maxFileSize, positive, default 20000000.
int mainLogMaxSize();

// Highest level a station's console lines reach its log: msgLevelAccess_ATClog, 0..16, default 7.
int stationLogLevelLimit();
// Size in bytes at which a station's log rotates: maxATCLogSize, positive, default 20000000.
int stationLogMaxSize();

// Folder of the program's logs and the station logs: logPath, default "<program folder>/log/velmar/".
QString logPath();

// Root of the operator action logs: OperatorLogPath, default "./log/user".
QString operatorLogPath();

} // namespace appsettings
