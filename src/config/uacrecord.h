#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// UacRecord: the 77-byte account record of one station port. A configuration carries one per
// port, 605 in the fixed order of uacPortNames(): 32 FXS ports, 56 IP phones, 4 FXO lines,
// the E1 trunk and 512 remote stations over the data network (WAN entries).
namespace uacrecord {

enum Kind { Fxs = 0, Fxo = 1, IpPhone = 2, E1 = 3, Wan = 4 };

constexpr int RecordSize = 77;
constexpr int FxsCount = 32;
constexpr int IpPhoneCount = 56;
constexpr int FxoCount = 4;
constexpr int WanCount = 512;
constexpr int RecordCount = FxsCount + IpPhoneCount + FxoCount + 1 + WanCount;   // 605
constexpr int FirstIpPhone = FxsCount;                                            // 32
constexpr int FirstFxo = FirstIpPhone + IpPhoneCount;                             // 88
constexpr int E1Position = FirstFxo + FxoCount;                                   // 92
constexpr int FirstWan = E1Position + 1;                                          // 93
constexpr int DefaultSipPort = 5060;
constexpr int MaxSipPort = 65535;

// "FXS1".."FXS32", "IP1".."IP56", "FXO1".."FXO4", "E1", "СПД 1".."СПД 512".
QStringList uacPortNames();

// Kind and port number of record position 0..604.
struct Port
{
    Kind kind;
    int number;
};
Port portAt(int position);

// What one record is built from: the cells of the port's table row (empty for FXO and E1).
struct Source
{
    Kind kind = Fxs;
    int number = 1;
    QString login;
    QString password;           // "defaultValue" stands for the program setting of that name
    int codecIndex = 0;         // codec combo index; FXS, FXO and E1 always 0
    QString address;            // WAN: the address cell, "ip" or "ip:port"
    QString mac;                // WAN: the MAC cell, hex digits
    int peerType = 0;           // WAN: type combo index
    bool blocked = false;       // type 103 only; the caller decides
};

constexpr const char *DefaultPasswordMarker = "defaultValue";

// The 77 bytes of one record. defaultPassword replaces a password cell that reads exactly
// "defaultValue".
QByteArray buildRecord(const Source &source, const QString &defaultPassword);

// WAN address cell split at ':': the address part (the whole cell when it has no port), read
// by configformats::readAddress; false when it is not an address. wanAddress gives 0 for no
// address and for text that is none. The SIP port: 0 without login; the port part when there
// is one, an empty or unreadable one 0; else 5060.
QString wanAddressPart(const QString &cell);
bool readWanAddress(const QString &cell, quint32 *address);
quint32 wanAddress(const QString &cell);
int wanSipPort(const QString &cell, const QString &login);
// A cell without a colon names no port (5060 is sent); with one, what follows it must be a
// decimal number from 1 to 65535, blanks around it allowed.
bool wanPortValid(const QString &cell);

// A record read back from its lower-case hex text, field by field by character position.
// Characters past the end of the text read as empty pieces: 0 or empty text.
struct Fields
{
    int kind = 0;
    int number = 0;
    int codec = 0;
    QString login;
    QString password;
    QString address;            // dotted text, "0.0.0.0" for 0
    QString mac;                // 12 upper-case hex digits
    int blocking = 0;
    int peerType = 0;
    int sipPort = 0;
};
Fields parseRecordHex(const QString &hex);

} // namespace uacrecord
