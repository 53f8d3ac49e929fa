/*
 * Holds one station's state. The constructor fills the panel texts with placeholders, sets the id
 * "0" that the station dialog treats as not yet entered, and lists four type designations by type
 * key. makeATCIDent packs the address, port and slave address into the identifier. The sequence
 * counters hand out one-byte request numbers, and the link-state methods turn a code into plain or
 * coloured text. setupLog opens the station's own log under a name made from the id at call time.
 */
#include "stations/atc.h"

#include "initServices/appsettings.h"
#include "stations/ipv4.h"

#include <QDataStream>

namespace {
constexpr int maxSeq = 255; // request sequence numbers are one byte on the wire
}

ATC::ATC()
    : lamps(stations::diodCount)
{
    // The relay texts start in transparent colour, so nothing shows until they are set; the other
    // readings start as dashes.
    inWorkRelayText = tr("<font style='color: transparent; background-color: transparent'>Изделие в работе</font>");
    failureRelayText = tr("<font style='color: transparent; background-color: transparent'>Сбой в работе</font>");
    datsTime = QStringLiteral("----");
    temperature = QStringLiteral("---");
    serialNumber = QStringLiteral("---");
    revision = QStringLiteral("---");
    id = QStringLiteral("0");
    typeDesignations.insert(103, tr("ЖУВН.300100.002-01"));
    typeDesignations.insert(104, tr("ЖУВН.300100.002-02"));
    typeDesignations.insert(105, tr("ЖУВН.300100.002-03"));
    typeDesignations.insert(106, tr("ЖУВН.300100.003"));
}

ATC::~ATC() = default;

QByteArray ATC::makeATCIDent(const QString &ip, const QString &port, quint8 slaveadr)
{
    quint32 address = 0;
    if (!stations::parseIPv4(ip, &address))
        address = 0;
    // Only the low 16 bits of the port are kept: "70000" gives 4464 (0x1170), and "abc" gives 0.
    const qint16 portValue = qint16(quint16(port.toInt(nullptr, 10) & 0xFFFF));

    QByteArray ident;
    QDataStream out(&ident, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << address << portValue;
    ident.append(char(slaveadr));
    return ident;
}

void ATC::setLastTime(const QString &value)
{
    lasttime = value;
    // prevLinkState keeps the state from before this reply.
    prevLinkState = linkState;
    linkState = LinkPresent;
}

void ATC::setTimeZone(quint8 value)
{
    timeZone = QString::number(value);
    // The result has at least two digits: 5 gives "05" and 12 stays "12".
    if (timeZone.size() == 1)
        timeZone.prepend(QLatin1Char('0'));
}

int ATC::nextStatusMsgCounter()
{
    // This counter counts on without wrapping, unlike the sequence numbers below.
    return statusMsgCounter++;
}

int ATC::nextWrapped(int &counter)
{
    // Counting from 0, the first number is 1 and 255 is followed by 0, so a counter inside 0..255
    // stays there.
    ++counter;
    if (counter > maxSeq)
        counter = 0;
    return counter;
}

int ATC::nextSettingsReqSeq()
{
    return nextWrapped(settingsReqSeq);
}

int ATC::nextSendSettingsSeq()
{
    return nextWrapped(sendSettingsSeq);
}

QString ATC::linkStateText() const
{
    return linkStateText(linkState);
}

QString ATC::linkStateHtml() const
{
    return linkStateHtml(linkState);
}

QString ATC::linkStateText(int state)
{
    // Any other code, including prevLinkState's starting 0, gives the error text.
    switch (state) {
    case LinkPresent: return tr(" (Связь есть)");
    case LinkTemporarilyLost: return tr(" (Временно нет связи)");
    case LinkLost: return tr(" (Связь потеряна)");
    case NotConnected: return tr(" (Не подключено)");
    case Connecting: return tr(" (Подключение...)");
    case Connected: return tr(" (Подключено)");
    default: return tr(" (Ошибка)");
    }
}

QString ATC::linkStateHtml(int state)
{
    switch (state) {
    case LinkPresent: return tr("<font color='green'>связь есть</font>");
    case LinkTemporarilyLost: return tr("<font color='orange'>временно нет связи</font>");
    case LinkLost: return tr("<font color='red'>связь потеряна</font>");
    case NotConnected: return tr("не подключено");
    case Connecting: return tr("<font color='blue'>подключение...</font>");
    case Connected: return tr("<font color='green'>подключено</font>");
    default: return tr("<font color='red'>ошибка</font>");
    }
}

void ATC::setupLog()
{
    log.init(appsettings::logPath(), QString::number(appsettings::stationLogMaxSize()),
             QString::number(appsettings::stationLogLevelLimit()), StationLog::fileNameFor(id));
}

void ATC::writeLog(int level, const QString &message)
{
    log.write(level, message);
}

void ATC::writeConsole(int level, const QString &message)
{
    // A level number above the limit is dropped; writeLog makes no such check here.
    if (level > appsettings::stationLogLevelLimit())
        return;
    // The stamp is year.month.day hours:minutes:seconds followed by a space, set in bold before
    // the message.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss "));
    log.write(level, QStringLiteral("<b>%1</b>").arg(stamp) + message);
}
