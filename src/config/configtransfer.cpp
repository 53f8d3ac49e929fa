#include "config/configtransfer.h"

#include "config/configdats.h"
#include "initServices/loglevel.h"

#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "link/operationtexts.h"
#include "link/serialports.h"
#include "platform/seam.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

#include <QDialog>

#include <utility>

namespace {

constexpr int EventOpenConfigWindow = 140;
constexpr int EventWriteToStation = 165;
constexpr int EventReadFromStation = 166;

} // namespace

ConfigTransfer::ConfigTransfer(SERIALPORTS &linkObject, StationAccess &stationList, platform::WaitWindow &waitWindow,
                               QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , windows(linkObject, waitWindow)
    , window(parentWindow)
{
    connect(&link, &SERIALPORTS::operationEnded, this, &ConfigTransfer::onOperationEnded);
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
    readEnded = false;
    readOperation = runWait(tr("Чтение конфигурации ЦАТС %1"), &ConfigTransfer::cancelReadFromWaitWindow,
                            SERIALPORTS::configReadDoneText());
    windows.bind(readOperation, readId, readStation);
    wait.exec(readOperation);
}

void ConfigTransfer::openProgressBar_Slot_sendConfigDATS()
{
    const ATC *station = stations.currentStation();
    writeStation = station ? station->getATCIDent() : QByteArray();
    writeEnd = int(CONFIGDATS::WriteEnd::None);
    writeOperation = runWait(tr("Запись конфигурации в ЦАТС %1"), &ConfigTransfer::operatorCancelledWrite,
                             SERIALPORTS::configWriteDoneText());
    windows.bind(writeOperation, writeId, writeStation);
    wait.exec(writeOperation);
    // The window learns how its write ended before this returns to it.
    if (configWindow)
        configWindow->setWriteEnd(CONFIGDATS::WriteEnd(writeEnd));
    writeStation.clear();
    writeId = 0;
    windows.unbind(writeOperation);
}

void ConfigTransfer::endWrite(int end)
{
    if (writeStation.isEmpty() || writeEnd != int(CONFIGDATS::WriteEnd::None))
        return;
    writeEnd = end;
    // The window logs a completed write as it completes, before the operator closes the wait.
    if (configWindow)
        configWindow->setWriteEnd(CONFIGDATS::WriteEnd(end));
}

void ConfigTransfer::operatorCancelledWrite(const QString &msg)
{
    if (stopWrite(int(CONFIGDATS::WriteEnd::Cancelled)))
        tellCancel(writeOperation, writeStation, SERIALPORTS::OperationKind::ConfigWrite, EventWriteToStation, msg,
                   loglevel::Info);
}

// A read or write ends with its operation on the link. A transfer that has ended already (a
// write after which the station restarts, a read complete, refused or cancelled) keeps its end.
// One that did not complete ends in red with its reason, at level Error in the station's log.
void ConfigTransfer::onOperationEnded(const SERIALPORTS::OperationEnd &end)
{
    using Outcome = SERIALPORTS::Outcome;
    const bool gone = end.outcome == Outcome::Lost || end.outcome == Outcome::Closed;
    if (end.kind == SERIALPORTS::OperationKind::ConfigRead && end.id == readId && end.station == readStation) {
        if (end.outcome == Outcome::Done) {
            // Its lists are handed over now: nothing that comes later can change them.
            received = Received{link.readConfigComponentNames(), link.readConfigParamNames(),
                                link.readConfigParamValues()};
            link.clearReadConfigLists();
            if (wait.current() == readOperation)
                readEnded = true;
        } else if ((!gone || (readOperation && wait.current() == readOperation)) && stopRead()) {
            tellRedEnd(readOperation, end);
        }
        return;
    }
    if (end.kind != SERIALPORTS::OperationKind::ConfigWrite || end.id != writeId || end.station != writeStation)
        return;
    if (end.outcome == Outcome::Done) {
        if (wait.current() == writeOperation)
            endWrite(int(CONFIGDATS::WriteEnd::Completed));
        return;
    }
    if (gone && !(writeOperation && wait.current() == writeOperation))
        return;
    if (stopWrite(int(gone ? CONFIGDATS::WriteEnd::StationLost : CONFIGDATS::WriteEnd::Exception)))
        tellRedEnd(writeOperation, end);
}

void ConfigTransfer::tellRedEnd(platform::WaitWindow::OperationId op, const SERIALPORTS::OperationEnd &end)
{
    ATC *station = stations.stationByIdent(end.station);
    if (!station)
        return;
    dropTransfer(end.station, end.kind);
    operationtexts::tell(operationtexts::told(end, station->getId()), wait, op,
                         [station](int level, const QString &line) { station->writeConsole(level, line); });
}

void ConfigTransfer::tellCancel(platform::WaitWindow::OperationId op, const QByteArray &ATCIDent,
                                SERIALPORTS::OperationKind kind, int event, const QString &msg, int level)
{
    ATC *station = stations.stationByIdent(ATCIDent);
    if (!station)
        return;
    dropTransfer(ATCIDent, kind);
    const QString line = operationtexts::redLine(kind, station->getId());
    // Only the window of this transfer, if it is still open, shows the end.
    wait.finishInterrupted(op, operationtexts::redHtml(line), {msg, QString(), QString()});
    station->writeConsole(level, msg);
    // The operator's log tells an interrupted transfer and why, as the station's log does.
    Singleton<MainLog>::instance()->logWrite(event, loglevel::Error, QStringLiteral("Config transfer interrupted"),
                                             operationtexts::loggedLine(line, msg), true);
}

void ConfigTransfer::dropTransfer(const QByteArray &ATCIDent, SERIALPORTS::OperationKind kind)
{
    operationCancelled = true;
    // Its requests leave; one already sent is still answered before the station's next request.
    link.endOperation(ATCIDent, kind);
}

bool ConfigTransfer::stopRead()
{
    // One end per read: a read complete, refused or cancelled is not ended again.
    if (readStation.isEmpty() || readEnded)
        return false;
    readEnded = true;
    if (ATC *station = stations.stationByIdent(readStation)) {
        // A late answer must not ask for a further block.
        station->setReadSettingsCancelled(true);
        station->setSendSettingsSeq(0);
    }
    return true;
}

void ConfigTransfer::cancelReadFromWaitWindow(const QString &msg)
{
    if (configWindow)
        configWindow->cancelReadFromDATS();
    if (stopRead())
        tellCancel(readOperation, readStation, SERIALPORTS::OperationKind::ConfigRead, EventReadFromStation, msg,
                   loglevel::Warning);
}

bool ConfigTransfer::stopWrite(int end)
{
    // One end per write: the first counts.
    if (writeStation.isEmpty() || writeEnd != int(CONFIGDATS::WriteEnd::None))
        return false;
    endWrite(end);
    return true;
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
    received = Received();
    station->setReadSettingsCancelled(false);
    link.sendReqReadAllConfig(station->getSlaveAdr(), station->getATCIDent());
    readId = link.operationId(station->getATCIDent(), SERIALPORTS::OperationKind::ConfigRead);
}

void ConfigTransfer::getConfigReadedFromDATS_slot()
{
    // Only what the read handed over as it completed; a read that did not complete gave nothing.
    const Received taken = std::exchange(received, Received());
    readId = 0;
    windows.unbind(readOperation);
    if (operationCancelled) {
        operationCancelled = false;
        return;
    }
    if (configWindow) {
        configWindow->receivedComponents = taken.components;
        configWindow->receivedNames = taken.names;
        configWindow->receivedValues = taken.values;
    }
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
    const ATC *station = stations.currentStation();
    if (!station)
        return;
    link.sendReqSetParam(station->getSlaveAdr(), station->getATCIDent(), curComponentName, curParamName,
                         curParamValue, serviceBlock);
    keepWriteId(station->getATCIDent());
}

void ConfigTransfer::keepWriteId(const QByteArray &ATCIDent)
{
    // The write is the operation its first request started; its later requests join it.
    if (writeId == 0)
        writeId = link.operationId(ATCIDent, SERIALPORTS::OperationKind::ConfigWrite);
}

void ConfigTransfer::sendParamByteArrayFast(int firstMsgSign, const QByteArray &curParamValue)
{
    const ATC *station = stations.currentStation();
    if (!station)
        return;
    link.sendReqSetParamFast(station->getSlaveAdr(), station->getATCIDent(), firstMsgSign, curParamValue);
    keepWriteId(station->getATCIDent());
}
