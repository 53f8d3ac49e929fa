/*
 * Routes replies, errors and questions between the station links, the stations and the operator.
 * Each slot first maps the 7-byte identifier to an index in atcList through replyATCIndex and
 * drops the reply when that index is negative. Console text goes to the named station's own
 * console through writeMsgInATSLog. A frame from a connected station's address and port, whose
 * station byte matches no listed station, is logged once per identifier. Error and information
 * windows go through platform::showMessage, and a refused login also takes the station offline.
 */
#include "mainwindow/mainwindow.h"


#include "frame/datsmsg.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/seam.h"
#include "stations/atc.h"

#include <QDateTime>
#include <QMessageBox>

namespace {

// The station refused the login.
constexpr quint8 loginRefusedCode = 6;
// The operator's answer to a confirmation.
constexpr int eventConfirm = 101;
// "Ответ отброшен: ...": a frame no listed station takes.
constexpr int eventReplyDropped = 123;
// The station identifier: IPv4 address (4 bytes), port (2 bytes), station byte.
constexpr int identAddressPortSize = 6;
// Identifiers of any other length are never reported as an unlisted station byte.
constexpr int identSize = 7;

} // namespace

void MAINWINDOW::writeMsgInATSLog(int msgLevel, const QString &msg, int atcIndex)
{
    // Out-of-range indices, including the negative result of a failed lookup, write nothing.
    if (atcIndex >= 0 && atcIndex < atcList.size())
        atcList.at(atcIndex)->writeConsole(msgLevel, msg);
}

void MAINWINDOW::WriteInConsole_slot(int msgLevel, QString msg, QByteArray ATCID)
{
    const int index = replyATCIndex(ATCID, "WriteInConsole_slot");
    if (index < 0)
        return;
    writeMsgInATSLog(msgLevel, msg, index);
}

bool MAINWINDOW::fromUnlistedStationByte(const QByteArray &ATCID) const
{
    // Neither a wrong-length identifier nor one of a deleted station is reported as unlisted.
    if (ATCID.size() != identSize || deletedATCIDents.contains(ATCID))
        return false;
    // Only address and port are compared, so any connected station on the same connection matches,
    // whatever its station byte.
    const QByteArray connection = ATCID.left(identAddressPortSize);
    for (const ATC *station : atcList)
        if (station->isConnected() && station->getATCIDent().left(identAddressPortSize) == connection)
            return true;
    return false;
}

void MAINWINDOW::noteUnlistedStationByte(const QByteArray &ATCID, quint8 function)
{
    // An identifier is reported once: unlistedBytesLogged holds those already logged, and
    // slot_openTCPIP clears the entries of a reopened connection so they can be logged again.
    if (indexOfATC(ATCID) >= 0 || !fromUnlistedStationByte(ATCID) || unlistedBytesLogged.contains(ATCID))
        return;
    unlistedBytesLogged.insert(ATCID);
    const QString name = DATSMsg::functionName(function);
    // Two lowercase hex digits, e.g. function 10 gives "0x0a".
    const QString code = QStringLiteral("0x%1").arg(int(function), 2, 16, QLatin1Char('0'));
    // The cast through quint8 makes bytes above 127 print as 128 to 255 instead of as negative
    // numbers.
    const auto byteAt = [&ATCID](int i) { return uint(quint8(ATCID.at(i))); };
    const QString address = QStringLiteral("%1.%2.%3.%4").arg(byteAt(0)).arg(byteAt(1)).arg(byteAt(2)).arg(byteAt(3));
    // Bytes 4 and 5 form the port high byte first, e.g. 0x1F and 0x90 give 8080. The function
    // shows as its name with the code in brackets, or as the bare code when it has no name.
    const QString text =
        trUtf8String("Ответ отброшен: на соединении %1:%2 ЦАТС с адресом %3 нет в списке, функция %4")
            .arg(address)
            .arg(byteAt(4) << 8 | byteAt(5))
            .arg(byteAt(6))
            .arg(name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(name, code));
    Singleton<MainLog>::instance()->logWrite(eventReplyDropped, loglevel::Error,
                                             QStringLiteral("noteUnlistedStationByte"), text, false);
}

void MAINWINDOW::openErrWindow(QByteArray ATCID, QString errFunct, QString forErrMsg, quint8 errorCode)
{
    const int index = replyATCIndex(ATCID, "openErrWindow");
    if (index < 0)
        return;
    ATC *station = atcList.at(index);
    const QString title = trUtf8String("Ошибка ЦАТС %1").arg(station->getId());

    // Code 6 is the only error that ends the connection; any other code just shows the function
    // name and the text.
    if (errorCode == loginRefusedCode) {
        const QString ip = station->getIP();
        const QString port = station->getPort();
        const QByteArray ident = station->getATCIDent();
        const QString id = station->getId();
        // Disconnected at once; the reason is told before the broken connection that follows
        // from it.
        setConnectionState(ident, false, ATC::LinkLost, "openErrWindow");
        serialPorts.disconnectFromDATS(ip, port, ident);
        platform::showMessage(this, QMessageBox::Warning, title,
                              trUtf8String("Неверное имя пользователя или пароль!"));
        showConnectionBroken(id);
        return;
    }
    platform::showMessage(this, QMessageBox::Warning, title, errFunct + QLatin1Char('\n') + forErrMsg);
}

void MAINWINDOW::openInfoWindow(QByteArray ATCID, QString windowTitle, QString msgforShow)
{
    const int index = replyATCIndex(ATCID, "openInfoWindow");
    if (index < 0)
        return;
    // The station id is appended to the caller's title with no separator between them.
    platform::showMessage(this, QMessageBox::Information, windowTitle + atcList.at(index)->getId(), msgforShow);
}

bool MAINWINDOW::questionYesNo(const QString &title, const QString &text)
{
    // Returns true for yes. Both answers carry event 101 with their own text, and these are passed
    // to askYesNo together with the action-log writer.
    return platform::askYesNo(this, title, text,
                              {eventConfirm, QStringLiteral("Are you sure - yes"), eventConfirm,
                               QStringLiteral("Are you sure - no"), MainLog::actionWriter()});
}
