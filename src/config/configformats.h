#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Byte forms of the configuration parameters that are not plain field texts: flag words,
// level masks, fixed-width fields, numbers and the text form of a value when it is applied.
// Pure functions; the configuration window feeds them from its widgets and lists.
namespace configformats {

// Station types that change the configuration's layout.
constexpr int StationType103 = 103;
constexpr int StationType104 = 104;
constexpr int StationType105 = 105;
constexpr int StationType106 = 106;

constexpr int FxsPortCount = 32;
constexpr int LevelCount = 7;           // levels of a log mask, bit values 1 .. 64
constexpr int EchoValueSize = 6;
constexpr int BlockingValueSize = 4;
constexpr int RecordTextField = 20;     // login and password fields of a port record

// Types 104 to 106 carry component "PAO4K"; the others "BAO".
bool isPao4kType(int stationType);
// The configuration revision a station type speaks, 0 when it has none to check.
int expectedRevision(int stationType);
// The "Revision" value a window of that type writes: one byte 5 or 6, empty for other types.
QByteArray revisionValue(int stationType);
// A received "Revision" value: its hex text read as a decimal number (06 reads 6, 10 reads 10,
// 00 06 reads 6); empty or not decimal reads 0.
int revisionOf(const QByteArray &value);

// EchoCtrlPorts: FF, the type byte (types 104-106: 1 when dynamic echo control is on, else 0;
// other types 0F), then the 32 port flags as one big-endian word, port p at bit p-1.
// A flag counts as set when it is not 0; missing flags count as 0.
QByteArray echoCtrlPortsValue(int stationType, bool dynamicEcho, const QList<int> &echoFlags);
// The 32 flags (0 or 1, port 1 first) from the value's hex text; a missing digit pair reads 0.
QList<int> echoFlagsFromHex(const QString &hex);
// Byte 1 of the value's hex text equals 1.
bool dynamicEchoFromHex(const QString &hex);

// BlockingPorts: the flags of the ports whose name contains "FXS", in list order, as one
// big-endian 32-bit word, the k-th FXS port at bit k. A flag counts when it is not 0.
QByteArray blockingPortsValue(const QStringList &portNames, const QList<int> &blockedFlags);

// Level mask text: bit values 1, 2, 4 ... 64 of the levels that are on, summed, in lower-case
// hex without leading zeros; all seven on is "ff". Entries past the seventh are ignored.
QString levelMaskToHex(const QList<bool> &levels);
// The mask text back as flags, lowest bit first, at least seven entries; text that is not
// hexadecimal reads 0 (seven false).
QList<bool> hexMaskToFlags(const QString &mask);

// NTPPeriod: the period (decimal text, 0 when not a number) in two bytes, high byte first.
QByteArray ntpPeriodValue(const QString &minutesText);

// One byte holding the low 8 bits of a decimal text; 0 when the text is not a number.
QByteArray byteOfDecimal(const QString &text);
QByteArray byteOf(int value);
// A count in two bytes, high byte first.
QByteArray count16(int value);
// Decimal text as a number, 0 when it is not one.
int decimalOrZero(const QString &text);

// All bytes as one unsigned big-endian number (the low 64 bits).
quint64 unsignedBigEndian(const QByteArray &bytes);
// The bytes up to the first zero byte as one unsigned big-endian number.
quint64 unsignedBigEndianToZero(const QByteArray &bytes);

// Hex digits to bytes: characters that are not hex digits are skipped, digits pair from the
// right so that an odd count leaves the first digit a byte of its own.
QByteArray hexToBytes(const QString &hex);
// SPDMAC from the MAC field: its hex digits as bytes; an empty field gives six zero bytes.
QByteArray spdMacValue(const QString &macText);

// A text in a fixed-width field: its UTF-8 bytes, cut at a character boundary when longer,
// then zero bytes to the full width.
QByteArray textField(const QString &text, int width = RecordTextField);
// Two bytes, high byte first (the low 16 bits).
QByteArray intToField2(int value);

// The text form of a value as applying a configuration reads it: hex text for component "RTP"
// and for names containing "TypeTest", "EchoCtrlPorts" or "ULA_" or equal to "SPDMAC" or
// "NTPPeriod"; otherwise the bytes up to the first zero byte, decoded as UTF-8.
bool isAppliedAsHex(const QString &component, const QString &name);
QString appliedValueText(const QString &component, const QString &name, const QByteArray &value);
// Bytes up to the first zero byte, decoded as UTF-8.
QString textToZero(const QByteArray &value);

// Strict dotted IPv4 text (four decimal numbers 0..255) to a number; false when it is not one.
bool parseIPv4(const QString &text, quint32 *address);
QString ipv4Text(quint32 address);

// An address the operator left in a field or cell: blanks around it do not count, and a text
// with nothing else is no address (true, 0). False when it is not a dotted IPv4 address. The
// one reading of an address that the checks and the collectors share.
bool readAddress(const QString &text, quint32 *address);
// The text an address field travels as: the address read back as dotted text, empty for no
// address; a text that is no address is kept as it stands (the checks refuse it first).
QString addressText(const QString &text);

} // namespace configformats
