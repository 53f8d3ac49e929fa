/*
 * Builds the configuration window's defaults as plain strings and numbers, kept free of widgets. A
 * codec choice and the payload code sent to the station are paired only by their position:
 * codecItems() and payloadTypes must keep the same length and order. The management user's
 * defaults are read from the settings service each time they are asked for.
 */
#include "config/configtables.h"

#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QCryptographicHash>
#include <QTextCodec>

namespace configtables {

namespace {

constexpr int FirstDefaultLogin = 1001;
constexpr int FirstSpdPortNumber = 1;
constexpr int PinPairs = 4;
// Entry i is the payload code of codecItems()[i]. The last entry goes with "----" at NoCodecIndex.
const int payloadTypes[] = {8, 4, 18, 121, 122, 123, 124, 125, 126, 127};
constexpr int CodecCount = int(sizeof payloadTypes / sizeof payloadTypes[0]);

} // namespace

QStringList portNames()
{
    QStringList names;
    names.reserve(PortCount);
    for (int i = 1; i <= FxsPortCount; ++i)
        names << QStringLiteral("FXS %1").arg(i);
    for (int i = 1; i <= IpPortCount; ++i)
        names << QStringLiteral("IP%1").arg(i);
    for (int i = 1; i <= FxoPortCount; ++i)
        names << QStringLiteral("FXO%1").arg(i);
    names << QStringLiteral("E1");
    for (int i = FirstSpdPortNumber; i <= SpdPortCount; ++i)
        names << QStringLiteral("СПД %1").arg(i);
    return names;
}

QStringList uacHeaders()
{
    return {QStringLiteral("UAC login"), QStringLiteral("Пароль"),
            QStringLiteral("IP                "), QStringLiteral("MAC адрес          "),
            QStringLiteral("Тип        "), QStringLiteral("Внут. кодек"), QStringLiteral("Внешн. кодек"),
            QStringLiteral("Приоритет"), QStringLiteral("Номер абонента"),
            QStringLiteral("Обслуживание по приоритетам"), QStringLiteral("Номер прямого вызова"),
            QStringLiteral("Время до прямого вызова")};
}

QStringList codecItems()
{
    return {QStringLiteral("G.711"), QStringLiteral("G.723"), QStringLiteral("G.729"),
            QStringLiteral("G.711, G.723, G.729"), QStringLiteral("G.711, G.729, G.723"),
            QStringLiteral("G.729, G.723, G.711"), QStringLiteral("G.729, G.711, G.723"),
            QStringLiteral("G.723, G.711, G.729"), QStringLiteral("G.723, G.729, G.711"),
            QStringLiteral("----")};
}

QStringList remoteTypeItems()
{
    return {QStringLiteral("----"), QStringLiteral("SIP прокси"), QStringLiteral("VoIP шлюз")};
}

int codecPayloadType(int index)
{
    // Any index outside 0..9, such as -1 or 10, gives the code of "----", which is
    // payloadTypes[9].
    return index >= 0 && index < CodecCount ? payloadTypes[index] : payloadTypes[NoCodecIndex];
}

int codecIndexOfPayloadType(int code)
{
    // The search stops before "----", but an unlisted code still falls through to NoCodecIndex, so
    // it comes back as "----" just as that entry's own code does.
    for (int i = 0; i < NoCodecIndex; ++i)
        if (payloadTypes[i] == code)
            return i;
    return NoCodecIndex;
}

QString fxsRowLabel(int row)
{
    return QStringLiteral("FXS %1").arg(row + 1);
}

QString remoteStationLabel(int row)
{
    return QStringLiteral("Уд. АТС %1").arg(row + 1);
}

QStringList defaultSubscriberLogins(int stationType)
{
    QStringList logins;
    logins.reserve(FxsPortCount);
    // With 32 ports, half is 16. Rows 0..15 get the odd logins 1001, 1003 ... 1031, and rows
    // 16..31 get the even ones 1002 ... 1032, so row 16 (FXS 17) gets 1002.
    const int half = FxsPortCount / 2;
    for (int r = 0; r < FxsPortCount; ++r) {
        // Type 103: the login is 1000 plus the telephone-set port that carries the channel.
        const int login = stationType == 103
                              ? (r < half ? FirstDefaultLogin + 2 * r : FirstDefaultLogin + 1 + 2 * (r - half))
                              : FirstDefaultLogin + r;
        logins << QString::number(login);
    }
    return logins;
}

bool hasOwnLayout(int stationType)
{
    // The range is inclusive, so types 103 and 107 take the default layout.
    return stationType >= 104 && stationType <= 106;
}

QString defaultSipServerName(int stationType)
{
    return stationType == 106 ? QStringLiteral("mini-sip") : QStringLiteral("dats-sip");
}

SlicRule slicRule(const QString &slicType)
{
    // Both named types fix the channel count. Any other text, an empty one included, keeps the
    // editable default of 32 SLICs and one channel.
    if (slicType == QLatin1String("LE9632"))
        return {16, 2, false};
    if (slicType == QLatin1String("LE9653"))
        return {32, 1, false};
    return {32, 1, true};
}

QStringList remapChannels(int stationType)
{
    QStringList channels;
    if (stationType != 103)
        return channels;
    for (int port = 1; port <= FxsPortCount; ++port)
        channels << QStringLiteral("FXS%1").arg(port % 2 ? (port + 1) / 2 : FxsPortCount / 2 + port / 2);
    return channels;
}

QString remapPins(int row)
{
    // The pins repeat every four rows: row 5 is pair 1 and gives "3, 4".
    const int pair = row % PinPairs;
    return QStringLiteral("%1, %2").arg(2 * pair + 1).arg(2 * pair + 2);
}

QString userDigest(const QString &password)
{
    QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    // Without a Windows-1251 codec, the password's local 8-bit bytes are hashed instead, and for
    // non-ASCII text these can differ.
    const QByteArray bytes = codec ? codec->fromUnicode(password) : password.toLocal8Bit();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString defaultManagementUserName()
{
    return Singleton<SettingsService>::instance()->getSettings(QLatin1String(DefaultManagementUserKey),
                                                                QLatin1String(DefaultManagementUser));
}

QString defaultManagementUserPassword()
{
    // When no setting is stored, the password falls back to DefaultManagementUser, the same text
    // the user name falls back to.
    return Singleton<SettingsService>::instance()->getSettings(QLatin1String(DefaultManagementPasswordKey),
                                                                QLatin1String(DefaultManagementUser));
}

} // namespace configtables
