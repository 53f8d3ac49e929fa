#include "config/configtransfer.h"

#include "config/configdats.h"
#include "initServices/loglevel.h"

#include "frame/datsmsg.h"
#include "initServices/mainlog.h"
#include "link/serialports.h"
#include "platform/seam.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

#include <QDialog>

namespace {

constexpr int EventConfigSent = 323;
constexpr int EventOpenConfigWindow = 140;

} // namespace

ConfigTransfer::ConfigTransfer(SERIALPORTS &linkObject, StationAccess &stationList, platform::WaitWindow &waitWindow,
                               QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , window(parentWindow)
{
    connect(&link, &SERIALPORTS::takeAll, this, &ConfigTransfer::onTakeAll);
    connect(&link, &SERIALPORTS::lostConnection, this, &ConfigTransfer::onLostConnection);
}

void ConfigTransfer::setExchangeAllowed(bool read, bool write)
{
    readAllowed = read;
    writeAllowed = write;
    // The open window follows the rule it was opened by. Its station is the current one while
    // it runs; the check keeps another station's mode away from it all the same.
    if (configWindow && configWindow->station == stations.currentStation())
        configWindow->enableExchange(write, read);
}

// ---- wait window ----

platform::WaitWindow::OperationId ConfigTransfer::runWait(const QString &title, Cancel cancel,
                                                          const QString &endNotice)
{
    operationCancelled = false;
    const ATC *station = stations.currentStation();
    if (!station)
        return 0;
    platform::WaitWindow::Operation op;
    op.firstLine = title.arg(station->getId());
    op.cancel = [this, cancel](const QString &msg) { (this->*cancel)(msg); };
    op.endNotices = QStringList{endNotice};
    return wait.open(op);
}

void ConfigTransfer::openProgressBar_Slot()
{
    const ATC *station = stations.currentStation();
    readStation = station ? station->getATCIDent() : QByteArray();
    readOperation = runWait(tr("Чтение конфигурации ЦАТС %1"), &ConfigTransfer::cancelReadFromWaitWindow,
                            SERIALPORTS::configReadDoneText());
    wait.exec(readOperation);
}

void ConfigTransfer::openProgressBar_Slot_sendConfigDATS()
{
    const ATC *station = stations.currentStation();
    writeStation = station ? station->getATCIDent() : QByteArray();
    writeEnd = int(CONFIGDATS::WriteEnd::None);
    writeOperation = runWait(tr("Запись конфигурации в ЦАТС %1"), &ConfigTransfer::operatorCancelledWrite,
                             SERIALPORTS::configWriteDoneText());
    wait.exec(writeOperation);
    // The window learns how its write ended before this returns to it.
    if (configWindow)
        configWindow->setWriteEnd(CONFIGDATS::WriteEnd(writeEnd));
    writeStation.clear();
}

void ConfigTransfer::endWrite(int end)
{
    if (!writeStation.isEmpty() && writeEnd == int(CONFIGDATS::WriteEnd::None))
        writeEnd = end;
}

void ConfigTransfer::operatorCancelledWrite(const QString &msg)
{
    endWrite(int(CONFIGDATS::WriteEnd::Cancelled));
    cancelSendingCfg(msg);
}

void ConfigTransfer::onTakeAll(const QString &msg)
{
    if (msg == SERIALPORTS::configWriteDoneText() && wait.current() == writeOperation)
        endWrite(int(CONFIGDATS::WriteEnd::Completed));
}

// A station that stops answering ends its transfer: the link has dropped its requests, so no
// end notice would come.
void ConfigTransfer::onLostConnection(const QByteArray &ATCIDent)
{
    const QString reason = tr("Связь с ЦАТС потеряна");
    if (ATCIDent == writeStation && writeOperation && wait.current() == writeOperation) {
        endWrite(int(CONFIGDATS::WriteEnd::StationLost));
        cancelSendingCfg(reason);
    }
    if (ATCIDent == readStation && readOperation && wait.current() == readOperation)
        cancelReadingSettings(reason);
}

void ConfigTransfer::cancelTransfer(platform::WaitWindow::OperationId op, const QString &redLine,
                                    const QString &msg, int level)
{
    ATC *station = stations.currentStation();
    if (!station)
        return;
    // Only the window of this transfer, if it is still open, shows the cancel.
    wait.finish(op, QStringLiteral("<font style='color:red'>%1</font>").arg(redLine.arg(station->getId())));
    operationCancelled = true;
    link.clearATCQueue(station->getATCIDent());
    station->writeConsole(level, msg);
}

void ConfigTransfer::cancelReadingSettings(const QString &msg)
{
    if (ATC *station = stations.currentStation()) {
        // A late answer must not ask for a further block.
        station->setReadSettingsCancelled(true);
        station->setSendSettingsSeq(0);
    }
    cancelTransfer(readOperation, tr("Чтение конфигурации из ЦАТС %1 прервано"), msg, loglevel::Warning);
}

void ConfigTransfer::cancelReadFromWaitWindow(const QString &msg)
{
    if (configWindow)
        configWindow->cancelReadFromDATS();
    cancelReadingSettings(msg);
}

void ConfigTransfer::cancelSendingCfg(const QString &msg)
{
    // Reached directly from the link's exception answer; the other ends were recorded first.
    endWrite(int(CONFIGDATS::WriteEnd::Exception));
    cancelTransfer(writeOperation, tr("Отправка конфигурации в ЦАТС %1 прервана"), msg, loglevel::Info);
}

// ---- ready-made frames ----

void ConfigTransfer::sendMessage(const QByteArray &msg, const QByteArray &ATCIDent)
{
    ATC *station = stations.stationByIdent(ATCIDent);
    if (!station)
        return;
    station->setReadSettingsCancelled(false);
    pendingFrames[ATCIDent].append(msg);
    link.addMsgInQueue(msg, ATCIDent);
}

void ConfigTransfer::MsgWasSend_slot(const QByteArray &msg, const QByteArray &ATCID)
{
    ATC *station = stations.stationByIdent(ATCID);
    if (!station || !pendingFrames.contains(ATCID))
        return;
    QList<QByteArray> &pending = pendingFrames[ATCID];
    const quint8 function = DATSMsg::functionCode(msg);
    // A configuration read request only leaves the list.
    if (function == code(DATSFunction::ReadAllConfig)) {
        pending.removeOne(msg);
        return;
    }
    if (!pending.contains(msg))
        return;     // a resend of a frame already reported, or a frame never handed over
    const int n = pending.size();
    if (pendingMsgTotal < n) {
        wait.setProgress(writeOperation, 0);
        pendingMsgTotal = n;
    }
    // The frame being reported still counts: the first of a series shows 0.
    wait.setProgress(writeOperation, int((-100.0 / pendingMsgTotal) * n + 100.0));
    pending.removeOne(msg);
    if (function != code(DATSFunction::SetParam) || !pending.isEmpty())
        return;
    emit statusLineCleared();
    const QString done = tr("Отправка конфигурации в ЦАТС %1 завершена").arg(station->getId());
    MainLog::writeAction(EventConfigSent, QStringLiteral("MsgWasSend_slotmsg"), done);
    wait.finish(writeOperation, done);
}

// ---- the configuration window and its relays ----

// Opens the configuration window for the current station, runs it modally and discards it. A run
// that ends other than accepted (a write that restarts the station) leaves the station
// disconnected.
void ConfigTransfer::pushButton_clicked()
{
    ATC *station = stations.currentStation();
    if (!station || configWindow)
        return;
    MainLog::writeAction(EventOpenConfigWindow, QStringLiteral("Push button 'Config DATS'"),
                         tr("Открытие окна 'Настройка ЦАТС %1'").arg(station->getId()));
    const QByteArray ident = station->getATCIDent();
    CONFIGDATS dialog(window, writeAllowed, readAllowed, station);
    configWindow = &dialog;
    connectWindow(&dialog);
    const int result = platform::seam().execDialog(dialog);
    disconnectWindow(&dialog);
    configWindow = nullptr;
    if (result == QDialog::Accepted)
        return;
    // Asked again: the station may have left the list while the window ran.
    if (ATC *still = stations.stationByIdent(ident))
        link.disconnectFromDATS(still->getIP(), still->getPort(), ident);
}

void ConfigTransfer::connectWindow(CONFIGDATS *dialog)
{
    connect(dialog, &CONFIGDATS::sendParamByteArray, this, &ConfigTransfer::sendParamByteArray);
    connect(dialog, &CONFIGDATS::sendParamByteArrayFast, this, &ConfigTransfer::sendParamByteArrayFast);
    connect(dialog, &CONFIGDATS::insertAllSettingsInfo_inMainWindow, this, &ConfigTransfer::insertAllSetInfo);
    connect(dialog, &CONFIGDATS::sendReqConfigDATS, this, &ConfigTransfer::sendReqqConfigDATS);
    connect(dialog, &CONFIGDATS::openProgressBar, this, &ConfigTransfer::openProgressBar_Slot);
    connect(dialog, &CONFIGDATS::openProgressBar_sendCfg, this, &ConfigTransfer::openProgressBar_Slot_sendConfigDATS);
    connect(dialog, &CONFIGDATS::getConfigReadedFromDATS, this, &ConfigTransfer::getConfigReadedFromDATS_slot);
}

void ConfigTransfer::disconnectWindow(CONFIGDATS *dialog)
{
    disconnect(dialog, &CONFIGDATS::sendParamByteArray, nullptr, nullptr);
    disconnect(dialog, &CONFIGDATS::sendParamByteArrayFast, nullptr, nullptr);
    disconnect(dialog, &CONFIGDATS::insertAllSettingsInfo_inMainWindow, nullptr, nullptr);
    disconnect(dialog, &CONFIGDATS::sendReqConfigDATS, nullptr, nullptr);
    disconnect(dialog, &CONFIGDATS::openProgressBar, nullptr, nullptr);
    disconnect(dialog, &CONFIGDATS::getConfigReadedFromDATS, nullptr, nullptr);
    disconnect(dialog, &CONFIGDATS::openProgressBar_sendCfg, nullptr, nullptr);
}

void ConfigTransfer::sendReqqConfigDATS()
{
    ATC *station = stations.currentStation();
    if (!station)
        return;
    link.clearReadConfigLists();
    station->setReadSettingsCancelled(false);
    link.sendReqReadAllConfig(station->getSlaveAdr(), station->getATCIDent());
}

void ConfigTransfer::getConfigReadedFromDATS_slot()
{
    if (operationCancelled) {
        operationCancelled = false;
        link.clearReadConfigLists();
        return;
    }
    if (configWindow) {
        configWindow->receivedComponents = link.readConfigComponentNames();
        configWindow->receivedNames = link.readConfigParamNames();
        configWindow->receivedValues = link.readConfigParamValues();
    }
    link.clearReadConfigLists();
}

void ConfigTransfer::insertAllSetInfo(int configIndex, int signCurConfig)
{
    if (const ATC *station = stations.currentStation())
        readInfo[station->getATCIDent()] = ReadInfo{configIndex, signCurConfig};
}

void ConfigTransfer::insertSetInfo(int configIndex, int signCurConfig, const QString &)
{
    insertAllSetInfo(configIndex, signCurConfig);
}

void ConfigTransfer::TakeAllSettStatusMarker(quint8 signFirstReq)
{
    ATC *station = stations.currentStation();
    if (!station)
        return;
    if (signFirstReq == 1)
        station->setSettingsReqSeq(0);
    if (station->isReadSettingsCancelled())
        return;
    const ReadInfo info = readInfo.value(station->getATCIDent());
    link.sendReqReadConfigNext(station->getSlaveAdr(), station->getATCIDent(), station->nextSettingsReqSeq(),
                               info.configIndex, info.signCurConfig);
}

void ConfigTransfer::sendParamByteArray(const QString &curComponentName, const QString &curParamName,
                                        const QByteArray &curParamValue, int serviceBlock)
{
    if (const ATC *station = stations.currentStation())
        link.sendReqSetParam(station->getSlaveAdr(), station->getATCIDent(), curComponentName, curParamName,
                             curParamValue, serviceBlock);
}

void ConfigTransfer::sendParamByteArrayFast(int firstMsgSign, const QByteArray &curParamValue)
{
    if (const ATC *station = stations.currentStation())
        link.sendReqSetParamFast(station->getSlaveAdr(), station->getATCIDent(), firstMsgSign, curParamValue);
}
