#include "mainwindow/mainwindow.h"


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

} // namespace

void MAINWINDOW::writeMsgInATSLog(int msgLevel, const QString &msg, int atcIndex)
{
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

void MAINWINDOW::openErrWindow(QByteArray ATCID, QString errFunct, QString forErrMsg, quint8 errorCode)
{
    const int index = replyATCIndex(ATCID, "openErrWindow");
    if (index < 0)
        return;
    ATC *station = atcList.at(index);
    const QString title = trUtf8String("Ошибка ЦАТС %1").arg(station->getId());

    if (errorCode == loginRefusedCode) {
        const QString ip = station->getIP();
        const QString port = station->getPort();
        const QByteArray ident = station->getATCIDent();
        slot_errTCPIP(ip, port, ident, errorCode);
        serialPorts.disconnectFromDATS(ip, port, ident);
        platform::showMessage(this, QMessageBox::Warning, title,
                              trUtf8String("Неверное имя пользователя или пароль!"));
        return;
    }
    platform::showMessage(this, QMessageBox::Warning, title, errFunct + QLatin1Char('\n') + forErrMsg);
}

void MAINWINDOW::openInfoWindow(QByteArray ATCID, QString windowTitle, QString msgforShow)
{
    const int index = replyATCIndex(ATCID, "openInfoWindow");
    if (index < 0)
        return;
    platform::showMessage(this, QMessageBox::Information, windowTitle + atcList.at(index)->getId(), msgforShow);
}

bool MAINWINDOW::questionYesNo(const QString &title, const QString &text)
{
    return platform::askYesNo(this, title, text,
                              {eventConfirm, QStringLiteral("Are you sure - yes"), eventConfirm,
                               QStringLiteral("Are you sure - no"), MainLog::actionWriter()});
}
