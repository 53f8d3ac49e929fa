#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the configuration window shows by default, kept free of widgets: port names, table
// headers, the codec and remote-type choices with the codes a station uses, the default
// subscriber logins, the port wiring of type 103 and the management user's digest.
namespace configtables {

// Port order of every per-port list: FXS 1-32, IP 1-8, FXO 1-4, E1, SPD 1-512.
constexpr int FxsPortCount = 32;
constexpr int IpPortCount = 8;
constexpr int FxoPortCount = 4;
constexpr int SpdPortCount = 512;
constexpr int PortCount = FxsPortCount + IpPortCount + FxoPortCount + 1 + SpdPortCount;   // 557
// Index of the first remote-station (SPD) port in the port lists: its rows are tableWidget_5's.
constexpr int FirstSpdPortIndex = FxsPortCount + IpPortCount + FxoPortCount + 1;          // 45

constexpr int UacColumnCount = 12;          // FXS subscriber and WAN tables
constexpr int IpPhoneColumnCount = 13;      // the twelve plus "Подключение"
constexpr int IpPhoneRowCount = 56;
constexpr int NoCodecIndex = 9;             // "----"
constexpr int MaxManagementUsers = 10;

// Subscriber table columns the fillers and collectors address by number.
enum UacColumn {
    ColLogin = 0, ColPassword = 1, ColIp = 2, ColMac = 3, ColType = 4, ColInnerCodec = 5,
    ColOuterCodec = 6, ColPriority = 7, ColSubscriberNumber = 8, ColPriorityService = 9,
    ColDirectNumber = 10, ColDirectTimeout = 11, ColConnection = 12
};

QStringList portNames();                    // 557 names in port order
QStringList uacHeaders();                   // the twelve column headers, trailing blanks included
QStringList codecItems();                   // the ten codec choices; index = codec index
QStringList remoteTypeItems();              // "----", "SIP прокси", "VoIP шлюз"

// Codec index <-> the payload code sent to the station; unknown codes and indexes mean "----".
int codecPayloadType(int index);
int codecIndexOfPayloadType(int code);

QString fxsRowLabel(int row);               // "FXS 1" ...
QString remoteStationLabel(int row);        // "Уд. АТС 1" ...

// The 32 default FXS logins. Type 103 follows its port wiring (FXS k on port 2k-1, FXS 16+k on
// port 2k); every other type counts 1001..1032 down the rows.
QStringList defaultSubscriberLogins(int stationType);
constexpr const char *DefaultSubscriberPassword = "864";

// Types 104-106 have layouts of their own; every other type takes the default layout.
bool hasOwnLayout(int stationType);
QString defaultSipServerName(int stationType);

// The SLIC type rule: the largest SLIC count and the channel count it allows.
struct SlicRule {
    int maxSlicCount = 32;
    int channelCount = 1;
    bool channelCountEditable = true;
};
SlicRule slicRule(const QString &slicType);

// Type 103 port wiring for the port remapping window: 32 channel names ("FXS1", "FXS17", ...)
// for type 103 and none for the others; pins "1, 2" ... "7, 8" by row.
QStringList remapChannels(int stationType);
QString remapPins(int row);
constexpr int PortsPerConnector = 4;

// A management user's password as the station stores it: the MD5 of its Windows-1251 bytes,
// 32 lower-case hex digits.
QString userDigest(const QString &password);

// The management user every new configuration starts with, from the settings
// (defaultCfgUserName / defaultCfgUserPassword), so that a site can change it.
QString defaultManagementUserName();
QString defaultManagementUserPassword();
constexpr const char *DefaultManagementUserKey = "defaultCfgUserName";
constexpr const char *DefaultManagementPasswordKey = "defaultCfgUserPassword";
constexpr const char *DefaultManagementUser = "quarn";

} // namespace configtables
