/*
 * Converts configuration parameter values between the forms the window holds (flag lists, level
 * lists, decimal and address texts) and the byte or text forms stored in the parameter table.
 * Every function is stateless and depends only on its arguments. The two-byte and one-byte
 * encoders (intToField2, byteOf), decimalOrZero and the private flagWord are the shared building
 * blocks. The other functions compose them. The hex readers treat a missing or malformed digit
 * pair as zero rather than failing.
 */
#include "config/configformats.h"

namespace configformats {

namespace {

constexpr char EchoLeadByte = char(0xFF);
constexpr char EchoTypeByteOther = 0x0F;
constexpr int AllLevelsMask = 0xFF;     // all seven levels are sent as FF, not 7F
constexpr int SixLevelsMask = 0x3F;
constexpr int MacSize = 6;
constexpr int Revision103 = 5;
constexpr int Revision104To106 = 6;

// The 32-bit big-endian word of a flag list, flag i at bit i; a flag is set when not 0.
QByteArray flagWord(const QList<int> &flags)
{
    // Flags past the 32nd are ignored and a shorter list leaves the remaining bits 0. For example,
    // {1, 0, 2} gives word 5 and bytes 00 00 00 05.
    quint32 word = 0;
    for (int i = 0; i < FxsPortCount && i < flags.size(); ++i) {
        if (flags.at(i) != 0)
            word |= quint32(1) << i;
    }
    QByteArray out;
    // Shifts 24, 16, 8 and 0 emit the high byte first, so the result is always four bytes.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((word >> shift) & 0xFF));
    return out;
}

} // namespace

bool isPao4kType(int stationType)
{
    return stationType == StationType104 || stationType == StationType105 || stationType == StationType106;
}

int expectedRevision(int stationType)
{
    if (stationType == StationType103)
        return Revision103;
    return isPao4kType(stationType) ? Revision104To106 : 0;
}

QByteArray revisionValue(int stationType)
{
    const int revision = expectedRevision(stationType);
    // An empty but non-null array, so the value reads as present and empty rather than as never
    // given.
    return revision ? byteOf(revision) : QByteArray("");
}

int revisionOf(const QByteArray &value)
{
    // Example: byte 0x10 gives text "10" and reads as 10. Byte 0x0A gives "0a", which is not
    // decimal and reads 0.
    return decimalOrZero(QString::fromLatin1(value.toHex()));
}

QByteArray echoCtrlPortsValue(int stationType, bool dynamicEcho, const QList<int> &echoFlags)
{
    QByteArray out;
    // Lead byte, type byte and four-byte flag word give EchoValueSize (6) bytes.
    out.append(EchoLeadByte);
    out.append(isPao4kType(stationType) ? char(dynamicEcho ? 1 : 0) : EchoTypeByteOther);
    out.append(flagWord(echoFlags));
    return out;
}

// An index past the text yields an empty pair, which fails to parse and reads 0.
static int hexByteAt(const QString &hex, int byteIndex)
{
    bool ok = false;
    const int v = hex.mid(byteIndex * 2, 2).toInt(&ok, 16);
    return ok ? v : 0;
}

QList<int> echoFlagsFromHex(const QString &hex)
{
    QList<int> flags;
    // Byte 5 holds ports 1-8, byte 4 ports 9-16, byte 3 ports 17-24, byte 2 ports 25-32.
    for (int byteIndex = 5; byteIndex >= 2; --byteIndex) {
        // Bit 0 is taken first within each byte, so the list ends with exactly 32 entries, port 1
        // first.
        const int b = hexByteAt(hex, byteIndex);
        for (int bit = 0; bit < 8; ++bit)
            flags.append((b >> bit) & 1);
    }
    return flags;
}

bool dynamicEchoFromHex(const QString &hex)
{
    // Byte 1 is the type byte. For types other than 104-106 it is 0F, so this is false.
    return hexByteAt(hex, 1) == 1;
}

QByteArray blockingPortsValue(const QStringList &portNames, const QList<int> &blockedFlags)
{
    QList<int> fxs;
    for (int i = 0; i < portNames.size(); ++i) {
        if (portNames.at(i).contains(QLatin1String("FXS")))
            fxs.append(blockedFlags.value(i, 0));
    }
    return flagWord(fxs);
}

QString levelMaskToHex(const QList<bool> &levels)
{
    int sum = 0;
    // Only the first six levels are summed here. The seventh is decided below.
    for (int i = 0; i < LevelCount - 1 && i < levels.size(); ++i) {
        if (levels.at(i))
            sum += 1 << i;
    }
    if (levels.size() >= LevelCount && levels.at(LevelCount - 1))
        sum = sum == SixLevelsMask ? AllLevelsMask : sum + (1 << (LevelCount - 1));
    return QString::number(sum, 16);
}

QList<bool> hexMaskToFlags(const QString &mask)
{
    bool ok = false;
    quint64 value = mask.toULongLong(&ok, 16);
    if (!ok)
        value = 0;
    QList<bool> flags;
    // Runs until every set bit is read and at least seven entries exist, so "ff" yields eight true
    // entries.
    while (value != 0 || flags.size() < LevelCount) {
        flags.append(value & 1);
        value >>= 1;
    }
    return flags;
}

QByteArray ntpPeriodValue(const QString &minutesText)
{
    // The period keeps only its low 16 bits, for example 70000 minutes is stored as 4464.
    return intToField2(decimalOrZero(minutesText));
}

int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QByteArray byteOf(int value)
{
    // Only the low 8 bits survive, for example 300 becomes 0x2C.
    return QByteArray(1, char(value & 0xFF));
}

QByteArray byteOfDecimal(const QString &text)
{
    return byteOf(decimalOrZero(text));
}

QByteArray count16(int value)
{
    return intToField2(value);
}

quint64 unsignedBigEndian(const QByteArray &bytes)
{
    quint64 v = 0;
    // With more than eight bytes the earliest ones shift out, keeping the low 64 bits.
    for (char c : bytes)
        v = (v << 8) | quint8(c);
    return v;
}

quint64 unsignedBigEndianToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return unsignedBigEndian(zero < 0 ? bytes : bytes.left(zero));
}

QByteArray hexToBytes(const QString &hex)
{
    // QByteArray::fromHex skips non-hex characters and pairs the digits from the right.
    QByteArray out = QByteArray::fromHex(hex.toLatin1());
    // A null result is replaced by an empty non-null array so callers see a present, empty value.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

QByteArray spdMacValue(const QString &macText)
{
    // A non-empty field is neither padded nor cut to six bytes.
    return macText.isEmpty() ? QByteArray(MacSize, '\0') : hexToBytes(macText);
}

QByteArray textField(const QString &text, int width)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > width) {
        int n = width;
        // Back off to the lead byte of a character that the cut would split.
        while (n > 0 && (quint8(bytes.at(n)) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    // Both branches leave at most width bytes, so the result is always exactly width long for
    // non-negative widths.
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

QByteArray intToField2(int value)
{
    QByteArray out;
    // Only the low 16 bits are kept, so -1 gives FF FF.
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
    return out;
}

bool isAppliedAsHex(const QString &component, const QString &name)
{
    return component == QLatin1String("RTP") || name.contains(QLatin1String("TypeTest"))
           || name.contains(QLatin1String("EchoCtrlPorts")) || name.contains(QLatin1String("ULA_"))
           || name == QLatin1String("SPDMAC") || name == QLatin1String("NTPPeriod");
}

QString textToZero(const QByteArray &value)
{
    // Without a zero byte the whole array is decoded.
    const int zero = value.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? value : value.left(zero));
}

QString appliedValueText(const QString &component, const QString &name, const QByteArray &value)
{
    if (isAppliedAsHex(component, name))
        return QString::fromLatin1(value.toHex());
    return textToZero(value);
}

bool parseIPv4(const QString &text, quint32 *address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 a = 0;
    for (const QString &p : parts) {
        // One to three digits only, so a sign, a blank or "1234" fails. A part like "010" passes
        // and reads as 10.
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        const int v = p.toInt();
        // The digit check already excludes negatives, so only the upper bound is tested.
        if (v > 255)
            return false;
        a = (a << 8) | quint32(v);
    }
    *address = a;
    return true;
}

bool readAddress(const QString &text, quint32 *address)
{
    const QString trimmed = text.trimmed();
    // A blank field counts as a valid "no address" reading with 0.
    if (trimmed.isEmpty()) {
        *address = 0;
        return true;
    }
    return parseIPv4(trimmed, address);
}

QString addressText(const QString &text)
{
    quint32 address = 0;
    if (!readAddress(text, &address))
        return text;
    if (!text.trimmed().isEmpty())
        return ipv4Text(address);
    // An empty field stays an empty value, not a missing one.
    return text.isNull() ? QString() : QString(QLatin1String(""));
}

QString ipv4Text(quint32 address)
{
    // Octets come from the high byte down, the same order parseIPv4 builds them in.
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace configformats
