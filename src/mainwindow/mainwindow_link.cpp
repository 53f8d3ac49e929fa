// Link supervision and station state slots; connect, log in and disconnect; status polling.

#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include "commands/commandscontroller.h"
#include "mainwindow/authoriz.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/seam.h"
#include "stations/atc.h"

#include <QDateTime>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventNoAnswer = 224;     // "ЦАТС %1 не отвечает"
constexpr int EventConnect = 134;      // "Подключение к ЦАТС %1 по адресу %2"
constexpr int EventNoAddress = 124;    // "IP адрес не выбран"
constexpr int EventDisconnect = 226;   // "Отключение от ЦАТС"

MainLog *mainLog() { return Singleton<MainLog>::instance(); }

// Ages of the last reply, in seconds, after which a link counts as temporarily down / lost.
const int defaultTemporarilyOutOfConnect = 30;
const int defaultConnectionLostTime = 60;

// "Режим не определен": what a connection knows of the work mode before its first status answer.
constexpr int UnknownWorkMode = 0;

} // namespace

// ---- log in ----

void MAINWINDOW::authorization_slot(QByteArray svertka)
{
    if (currentATCIndex < 0 || currentATCIndex >= atcList.size())
        return;
    serialPorts.setDigest(atcList.at(currentATCIndex)->getATCIDent(), svertka);
}

// ---- status polling ----

void MAINWINDOW::slotCheckStatusAllDATS()
{
    // A copy: a slot reached while sending must not disturb the walk.
    const QList<ATC *> stations = atcList;
    for (ATC *station : stations) {
        if (station->isConnected())
            sendReqStatus(station->getATCIDent(), 0, false, false);
    }
}

void MAINWINDOW::sendReqStatus(QByteArray ATCIDent, int partNumber, bool readCRC, bool readStartTime)
{
    commands->sendReqStatus(ATCIDent, partNumber, readCRC, readStartTime);
}

void MAINWINDOW::TakeStatusMarker(quint8 lastMsg, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "TakeStatusMarker");
    if (i < 0)
        return;
    ATC *station = atcList.at(i);
    if (lastMsg == 1) {
        station->setStatusMsgCounter(0);
        return;
    }
    sendReqStatus(ATCID, station->nextStatusMsgCounter(), false, false);
}

// ---- link supervision and station state ----

void MAINWINDOW::slotCheckConnectStatusAllDATS()
{
    // A limit of 0 would mark every station as down at each check.
    SettingsService *settings = Singleton<SettingsService>::instance();
    const quint32 temporarilyOut = quint32(settings->getPositiveSetting(
        QStringLiteral("TemporarilyOutOfConnect"), defaultTemporarilyOutOfConnect));
    const quint32 lost =
        quint32(settings->getPositiveSetting(QStringLiteral("ConnectionLostTime"), defaultConnectionLostTime));
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    for (int i = 0; i < atcList.size(); ++i) {
        ATC *station = atcList.at(i);
        if (station->getLastTime().isEmpty() || !station->isConnected())
            continue;
        // A reply from before the current connection says nothing about it: a station just
        // connected is given its full allowance.
        const qint64 since = qMax(qint64(station->getLastTime().toULongLong()), station->linkUpTime);
        // Unsigned on purpose: a last reply "in the future" (clock set back) counts as old.
        const quint32 age = quint32(now - since);
        const int state = station->getLinkState();
        if (state == ATC::LinkTemporarilyLost) {
            if (age > lost) {
                station->setLinkState(ATC::LinkLost);
                writeMsgInATSLog(loglevel::Warning, tr("Связь потеряна"), i);
                printCurrentATCInfo();
                updateATCRow(i);
            }
        } else if (state != ATC::LinkLost && state != ATC::NotConnected) {
            if (age > temporarilyOut) {
                station->setLinkState(ATC::LinkTemporarilyLost);
                writeMsgInATSLog(loglevel::Warning, tr("Временно нет связи"), i);
                printCurrentATCInfo();
                updateATCRow(i);
            }
        }
    }
}

void MAINWINDOW::changeDATCLastTime(QDateTime lastDateTime, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "changeDATCLastTime");
    if (i < 0)
        return;
    atcList.at(i)->setLastTime(QString::number(lastDateTime.toSecsSinceEpoch()));
    printCurrentATCInfo();
    // Its row shows the new last contact and link state at once, not at its next refresh.
    updateATCRow(i);
}

void MAINWINDOW::changeDATCStatus(quint8 newDATCStat, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "changeDATCStatus");
    if (i < 0)
        return;
    ATC *station = atcList.at(i);
    stationCounts.add(station, -1);
    station->setStat(newDATCStat);
    stationCounts.add(station, 1);
    printCurrentATCInfo();
    updateATCRow(i);
}

void MAINWINDOW::WriteCurrentWorkMode(quint8 workMode, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "WriteCurrentWorkMode");
    if (i < 0)
        return;
    atcList.at(i)->setWorkMode(workMode);
    printCurrentATCInfo();
    updateATCRow(i);
}

void MAINWINDOW::setLastTimeInDATSForForm(QString datetime, QByteArray ATCID, bool hintFlag, bool NTPResetFlag,
                                          uint rezTime)
{
    const int i = replyATCIndex(ATCID, "setLastTimeInDATSForForm");
    if (i < 0)
        return;
    ATC *station = atcList.at(i);
    station->setDATSTime(datetime);
    // The set-time command warns from these.
    station->NTPResetFlag = NTPResetFlag;
    station->rezTime = rezTime;
    ui->label_LastTime_inDATS->setToolTip(hintFlag ? tr("Время в ЦАТС не установлено!") : QString());
    printCurrentATCInfo();
    updateATCRow(i);
}

void MAINWINDOW::DATCTemp(QString temp, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "DATCTemp");
    if (i >= 0)
        atcList.at(i)->setTemperature(temp);
}

void MAINWINDOW::WriteDATSSN_slot(QString currSN, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "WriteDATSSN_slot");
    if (i >= 0)
        atcList.at(i)->setSerialNumber(currSN);
}

void MAINWINDOW::WriteDATSRevision_slot(QString currRevision, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "WriteDATSRevision_slot");
    if (i >= 0)
        atcList.at(i)->setRevision(currRevision);
}

void MAINWINDOW::WriteCurError_slot(QString msg, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "WriteCurError_slot");
    if (i >= 0)
        atcList.at(i)->setCurError(msg);
}

void MAINWINDOW::WriteLogNotice_slot(QStringList needReadLogList, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "WriteLogNotice_slot");
    if (i >= 0)
        atcList.at(i)->setNeedReadLogList(needReadLogList);
}

void MAINWINDOW::slot_setDATSTimeZone(QByteArray ATCID, quint8 DATSTimeZone)
{
    const int i = replyATCIndex(ATCID, "slot_setDATSTimeZone");
    if (i >= 0)
        atcList.at(i)->setTimeZone(DATSTimeZone);
}

void MAINWINDOW::relayState_slot(QString msg, QByteArray ATCID, int relayNumb)
{
    const int i = replyATCIndex(ATCID, "relayState_slot");
    if (i < 0)
        return;
    ATC *station = atcList.at(i);
    if (relayNumb == 1) {
        station->setInWorkRelayText(msg);
        if (i == currentATCIndex)
            ui->labelRelay1->setText(msg);
    } else if (relayNumb == 3) {
        station->setFailureRelayText(msg);
        if (i == currentATCIndex)
            ui->labelRelay3->setText(msg);
    }
}

void MAINWINDOW::lostConnection_slot(QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "lostConnection_slot");
    if (i < 0)
        return;
    // Only a station that stopped answering comes here: a closed connection has its own notices.
    ATC *station = atcList.at(i);
    mainLog()->logWrite(EventNoAnswer, loglevel::Error, QStringLiteral("lostConnection_slot"),
                        tr("ЦАТС %1 не отвечает").arg(station->getId()), true);
    station->setLinkState(ATC::LinkLost);
    writeMsgInATSLog(loglevel::Warning, tr("Связь потеряна"), i);
    printCurrentATCInfo();
    updateATCRow(i);
}

void MAINWINDOW::checkCATSType_slot(int cats_type, QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "checkCATSType_slot");
    if (i < 0)
        return;
    ATC *station = atcList.at(i);
    if (cats_type == station->getType())
        return;
    serialPorts.disconnectFromDATS(station->getIP(), station->getPort(), station->getATCIDent());
    platform::showMessage(this, QMessageBox::Warning, tr("Тип ЦАТС"),
                          tr("Внимание!\nПринятый тип ЦАТС %1 %2 \nне совпадает с установленным типом %3")
                              .arg(station->getId(), station->typeDesignations.value(cats_type),
                                   station->typeDesignations.value(station->getType())));
}

// ---- connect, log in, disconnect ----

void MAINWINDOW::on_pushButton_ConnectToIPPort_clicked()
{
    if (currentATCIndex < 0 || currentATCIndex >= atcList.size())
        return;
    ATC *station = atcList.at(currentATCIndex);
    const QString address = ui->lineEdit_IPPortName->text();

    if (ui->pushButton_ConnectToIPPort->text() == tr("Подключиться")) {
        mainLog()->logWrite(EventConnect, loglevel::Info, QStringLiteral("Push button connect to DATS"),
                            tr("Подключение к ЦАТС %1 по адресу %2").arg(station->getId(), address), true);
        AUTHORIZ dialog(this, tr("Авторизация"));
        connect(&dialog, &AUTHORIZ::authorization_signal, this, &MAINWINDOW::authorization_slot);
        const int result = platform::seam().execDialog(dialog);
        disconnect(&dialog, &AUTHORIZ::authorization_signal, this, &MAINWINDOW::authorization_slot);
        // The station may have left the list while the dialog was open.
        if (result != QDialog::Accepted || !atcList.contains(station))
            return;
        if (address.isEmpty()) {
            mainLog()->logWrite(EventNoAddress, loglevel::Error, QStringLiteral("IP address not Selected"), tr("IP адрес не выбран"), true);
            return;
        }
        serialPorts.connectToDATS(station->getIP(), station->getPort(), station->getATCIDent(), station->getType());
        station->setLinkState(ATC::Connecting);
        printCurrentATCInfo();
        updateATCRow(atcList.indexOf(station));
        return;
    }

    mainLog()->logWrite(EventDisconnect, loglevel::Info, QStringLiteral("Disconnect from DATS"), tr("Отключение от ЦАТС"), true);
    if (!questionYesNo(tr("СУ"), tr("Отключиться?")) || !atcList.contains(station))
        return;
    serialPorts.disconnectFromDATS(station->getIP(), station->getPort(), station->getATCIDent());
}

void MAINWINDOW::slot_openTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID)
{
    Q_UNUSED(curIPAddress)
    Q_UNUSED(curIPPort)
    const int i = indexOfATC(ATCID);
    if (i >= 0) {
        // A new connection: a station byte nobody listens to on it is told once more.
        const QByteArray connection = ATCID.left(ATCID.size() - 1);
        for (auto it = unlistedBytesLogged.begin(); it != unlistedBytesLogged.end();) {
            if (it->startsWith(connection))
                it = unlistedBytesLogged.erase(it);
            else
                ++it;
        }
        atcList.at(i)->linkUpTime = QDateTime::currentSecsSinceEpoch();
        // The mode of an earlier connection says nothing of this one: what the commands and the
        // configuration window may do waits for this connection's first status answer.
        atcList.at(i)->setWorkMode(UnknownWorkMode);
    }
    if (setConnectionState(ATCID, true, ATC::Connected, "slot_openTCPIP") < 0)
        return;
    // Its status now, not at the next status tick: the commands that depend on the work mode
    // wait for it (the link sends it once the connection's own notice has returned).
    sendReqStatus(ATCID, 0, false, false);
}

void MAINWINDOW::slot_disconnectTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID)
{
    Q_UNUSED(curIPAddress)
    Q_UNUSED(curIPPort)
    setConnectionState(ATCID, false, ATC::NotConnected, "slot_disconnectTCPIP");
}

void MAINWINDOW::slot_errTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID, int errCode)
{
    Q_UNUSED(errCode)
    const int i = setConnectionState(ATCID, false, ATC::LinkLost, "slot_errTCPIP");
    serialPorts.disconnectFromDATS(curIPAddress, curIPPort, ATCID);
    if (i < 0)
        return;
    showConnectionBroken(atcList.at(i)->getId());
}

void MAINWINDOW::showConnectionBroken(const QString &stationId)
{
    platform::showMessage(this, QMessageBox::Warning, tr("Подключение"),
                          tr("Соединение с ЦАТС %1 было прервано").arg(stationId));
}

void MAINWINDOW::slot_disconnectDATS(QByteArray ATCID)
{
    const int i = replyATCIndex(ATCID, "slot_disconnectDATS");
    if (i < 0)
        return;
    const ATC *station = atcList.at(i);
    serialPorts.disconnectFromDATS(station->getIP(), station->getPort(), station->getATCIDent());
}

int MAINWINDOW::setConnectionState(const QByteArray &ATCID, bool connected, int linkState, const char *slotName)
{
    const int i = replyATCIndex(ATCID, slotName);
    if (i < 0)
        return i;
    ATC *station = atcList.at(i);
    stationCounts.add(station, -1);
    station->setConnected(connected);
    stationCounts.add(station, 1);
    if (i == currentATCIndex)
        ui->pushButton_ConnectToIPPort->setText(connected ? tr("Отключиться") : tr("Подключиться"));
    station->setLinkState(linkState);
    printCurrentATCInfo();
    updateATCRow(i);
    return i;
}
