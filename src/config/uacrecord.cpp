/*
 * Turns one port's table cells into its account record and reads such a record back from its hex
 * text. It also maps record positions to port names and kinds, and takes a WAN address cell apart.
 * buildRecord appends the fields in record order and takes the WAN address and SIP port from the
 * cell through wanAddress and wanSipPort. parseRecordHex finds the same fields at fixed hex-digit
 * positions, two digits a byte. The two sides share no state and agree only through the layout, so
 * a field moved in one must move in the other.
 */
#include "config/uacrecord.h"

#include "config/configformats.h"
#include "config/configtables.h"

#include <QCoreApplication>

namespace uacrecord {

namespace {

// These zero bytes follow the kind byte and the two number bytes, so the codec lands at byte 1 + 2
// + 12 = 15, which is hex digit 30 (CodecAt).
constexpr int ReservedAfterNumber = 12;
constexpr int ReservedTail = 5;
constexpr int MacSize = 6;

void appendWord(QByteArray &out, int value) { out.append(configformats::intToField2(value)); }

// Writes high byte first: 0x0A000001 goes out as 0A 00 00 01. parseRecordHex undoes this by
// reading the eight digits at AddressAt as one hex number.
void appendDword(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Hex digit positions of the record's fields in its text form (two characters a byte).
constexpr int KindAt = 0, NumberAt = 2, CodecAt = 30, LoginAt = 34, PasswordAt = 74;
constexpr int AddressAt = 114, MacAt = 122, BlockingAt = 134, PeerTypeAt = 138, SipPortAt = 140;

// Digits past the end of the text, or digits that are not hex, give 0, so a short or damaged text
// reads as zero fields instead of failing.
int hexPiece(const QString &hex, int at, int length)
{
    bool ok = false;
    const uint v = hex.mid(at, length).toUInt(&ok, 16);
    return ok ? int(v) : 0;
}

int decimalPiece(const QString &hex, int at, int length)
{
    return configformats::decimalOrZero(hex.mid(at, length));
}

QString textPiece(const QString &hex, int at)
{
    return configformats::textToZero(QByteArray::fromHex(hex.mid(at, 2 * configformats::RecordTextField).toLatin1()));
}

} // namespace

QStringList uacPortNames()
{
    QStringList names;
    // The order of these loops fixes the positions that portAt and the First* constants assume, so
    // they must change together.
    for (int i = 1; i <= FxsCount; ++i)
        names << QStringLiteral("FXS%1").arg(i);
    for (int i = 1; i <= IpPhoneCount; ++i)
        names << QStringLiteral("IP%1").arg(i);
    for (int i = 1; i <= FxoCount; ++i)
        names << QStringLiteral("FXO%1").arg(i);
    names << QStringLiteral("E1");
    const QString wan = QCoreApplication::translate("uacrecord", "СПД %1");
    for (int i = 1; i <= WanCount; ++i)
        names << wan.arg(i);
    return names;
}

// Example: position 90 is below E1Position (92), so it is Fxo number 90 - 88 + 1 = 3. Position 93
// gives Wan 1 and 604 gives Wan 512. Positions outside 0..604 are not rejected: -1 yields Fxs 0
// and 605 yields Wan 513.
Port portAt(int position)
{
    if (position < FirstIpPhone)
        return {Fxs, position + 1};
    if (position < FirstFxo)
        return {IpPhone, position - FirstIpPhone + 1};
    if (position < E1Position)
        return {Fxo, position - FirstFxo + 1};
    if (position == E1Position)
        return {E1, 1};
    return {Wan, position - FirstWan + 1};
}

QString wanAddressPart(const QString &cell)
{
    // split always returns at least one piece, so first() is the whole cell when it has no colon,
    // and empty text for an empty cell.
    return cell.split(QLatin1Char(':')).first();
}

bool readWanAddress(const QString &cell, quint32 *address)
{
    return configformats::readAddress(wanAddressPart(cell), address);
}

quint32 wanAddress(const QString &cell)
{
    quint32 address = 0;
    return readWanAddress(cell, &address) ? address : 0;
}

int wanSipPort(const QString &cell, const QString &login)
{
    if (login.isEmpty())
        return 0;
    const QStringList pieces = cell.split(QLatin1Char(':'));
    if (pieces.size() >= 2)
        return configformats::decimalOrZero(pieces.at(1).trimmed());
    return DefaultSipPort;
}

bool wanPortValid(const QString &cell)
{
    const int colon = cell.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    const QString port = cell.mid(colon + 1).trimmed();
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int value = port.toInt(&ok, 10);
    return ok && value >= 1 && value <= MaxSipPort;
}

QByteArray buildRecord(const Source &source, const QString &defaultPassword)
{
    const bool wan = source.kind == Wan;
    // FXO and E1 rows carry no cells, so their login and password go out empty whatever the source
    // holds, and the default-password swap never applies to them. FXS gets codec index 0 as well.
    const bool hasCells = source.kind == Fxs || source.kind == IpPhone || wan;
    const bool hasCodec = source.kind == IpPhone || wan;
    const QString login = hasCells ? source.login : QString();
    QString password = hasCells ? source.password : QString();
    if (password == QLatin1String(DefaultPasswordMarker))
        password = defaultPassword;

    QByteArray r;
    r.reserve(RecordSize);
    r.append(char(source.kind));
    appendWord(r, source.number);
    r.append(QByteArray(ReservedAfterNumber, '\0'));
    r.append(char(configtables::codecPayloadType(hasCodec ? source.codecIndex : 0)));
    r.append('\0');
    r.append(configformats::textField(login));
    r.append(configformats::textField(password));
    appendDword(r, wan ? wanAddress(source.address) : 0);
    // Bytes beyond six are cut, and a short or empty MAC is padded with zeros at its end, so the
    // record keeps its size.
    QByteArray mac = wan ? configformats::hexToBytes(source.mac).left(MacSize) : QByteArray();
    mac.append(QByteArray(MacSize - mac.size(), '\0'));
    r.append(mac);
    r.append(char(source.blocked ? 1 : 0));
    r.append('\0');
    // Only the low byte of the combo index fits the one-byte field.
    r.append(char(wan ? source.peerType & 0xFF : 0));
    appendWord(r, wan ? wanSipPort(source.address, login) : 0);
    r.append(QByteArray(ReservedTail, '\0'));
    return r;
}

Fields parseRecordHex(const QString &hex)
{
    Fields f;
    f.kind = decimalPiece(hex, KindAt, 2);
    f.number = hexPiece(hex, NumberAt, 4);
    f.codec = hexPiece(hex, CodecAt, 2);
    f.login = textPiece(hex, LoginAt);
    f.password = textPiece(hex, PasswordAt);
    // The conversion is unchecked: unreadable digits give 0, which shows as the zero address.
    f.address = configformats::ipv4Text(quint32(hex.mid(AddressAt, 8).toUInt(nullptr, 16)));
    // The digits are taken as they stand, without any check that they are hex.
    f.mac = hex.mid(MacAt, 2 * MacSize).toUpper();
    f.blocking = decimalPiece(hex, BlockingAt, 2);
    f.peerType = hexPiece(hex, PeerTypeAt, 2);
    f.sipPort = hexPiece(hex, SipPortAt, 4);
    return f;
}

} // namespace uacrecord
