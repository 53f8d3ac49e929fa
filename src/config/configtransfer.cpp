#include "config/configtransfer.h"

#include "config/configdats.h"
#include "initServices/loglevel.h"

#include "initServices/mainlog.h"
#include "initServices/singleton.h"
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
    writeId = 0;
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
    interruptWrite(int(CONFIGDATS::WriteEnd::Cancelled), msg);
}

// A read or write ends with its operation on the link. A transfer that has ended already (a
// write after which the station restarts, a read complete, refused or cancelled) keeps its end.
void ConfigTransfer::onOperationEnded(const SERIALPORTS::OperationEnd &end)
{
    using Outcome = SERIALPORTS::Outcome;
    const bool gone = end.outcome == Outcome::Lost || end.outcome == Outcome::Closed;
    const QString reason = end.outcome == Outcome::Lost     ? tr("Связь с ЦАТС потеряна")
                           : end.outcome == Outcome::Closed ? tr("Соединение с ЦАТС закрыто")
                                                            : end.text;
    if (end.kind == SERIALPORTS::OperationKind::ConfigRead && end.id == readId && end.station == readStation) {
        if (end.outcome == Outcome::Done) {
            // Its lists are handed over now: nothing that comes later can change them.
            received = Received{link.readConfigComponentNames(), link.readConfigParamNames(),
                                link.readConfigParamValues()};
            link.clearReadConfigLists();
            if (wait.current() == readOperation)
                readEnded = true;
        } else if (!gone || (readOperation && wait.current() == readOperation)) {
            interruptRead(reason);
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
    // How far it came, as a write that ended with parameters unanswered says it.
    const QString counted = tr("ЦАТС ответила на %1 из %2 параметров").arg(end.answered).arg(end.queued);
    if (end.outcome == Outcome::Refused)
        interruptWrite(int(CONFIGDATS::WriteEnd::Exception), end.text,
                       tr("ЦАТС ответила ошибкой '%1'; %2").arg(end.stationError, counted));
    else if (gone)
        interruptWrite(int(CONFIGDATS::WriteEnd::StationLost), reason, reason + QStringLiteral("; ") + counted);
    else if (end.text.contains(counted))
        interruptWrite(int(CONFIGDATS::WriteEnd::Exception), end.text);
    else    // answers that could not be trusted: how far it came, by the answers it took
        interruptWrite(int(CONFIGDATS::WriteEnd::Exception), end.text, end.text + QStringLiteral("; ") + counted);
}

void ConfigTransfer::cancelTransfer(platform::WaitWindow::OperationId op, const QByteArray &ATCIDent,
                                    SERIALPORTS::OperationKind kind, const QString &redLine, const QString &msg,
                                    int level, int event, bool toOperatorLog)
{
    ATC *station = stations.stationByIdent(ATCIDent);
    if (!station)
        return;
    const QString line = redLine.arg(station->getId());
    // Only the window of this transfer, if it is still open, shows the cancel.
    wait.finishInterrupted(op, QStringLiteral("<font style='color:red'>%1</font>").arg(line),
                           platform::WaitWindow::Stop());
    operationCancelled = true;
    // Its requests leave; one already sent is still answered before the station's next request.
    link.endOperation(ATCIDent, kind);
    station->writeConsole(level, msg);
    // The operator's log tells an interrupted transfer and why, as the station's log does.
    if (toOperatorLog)
        logInterrupted(event, line, msg);
}

void ConfigTransfer::logInterrupted(int event, const QString &line, const QString &why)
{
    Singleton<MainLog>::instance()->logWrite(event, loglevel::Error, QStringLiteral("Config transfer interrupted"),
                                             line + QStringLiteral(": ") + why, true);
}

void ConfigTransfer::interruptRead(const QString &msg)
{
    // One end per read: a read complete, refused or cancelled is not ended again.
    if (readStation.isEmpty() || readEnded)
        return;
    readEnded = true;
    if (ATC *station = stations.stationByIdent(readStation)) {
        // A late answer must not ask for a further block.
        station->setReadSettingsCancelled(true);
        station->setSendSettingsSeq(0);
    }
    cancelTransfer(readOperation, readStation, SERIALPORTS::OperationKind::ConfigRead,
                   tr("Чтение конфигурации из ЦАТС %1 прервано"), msg, loglevel::Warning, EventReadFromStation, true);
}

void ConfigTransfer::cancelReadFromWaitWindow(const QString &msg)
{
    if (configWindow)
        configWindow->cancelReadFromDATS();
    interruptRead(msg);
}

void ConfigTransfer::interruptWrite(int end, const QString &msg, const QString &why)
{
    // One end per write: the first counts.
    if (writeStation.isEmpty() || writeEnd != int(CONFIGDATS::WriteEnd::None))
        return;
    endWrite(end);
    const QString line = tr("Отправка конфигурации в ЦАТС %1 прервана");
    cancelTransfer(writeOperation, writeStation, SERIALPORTS::OperationKind::ConfigWrite, line, msg, loglevel::Info,
                   EventWriteToStation, why.isEmpty());
    if (!why.isEmpty()) {
        const ATC *station = stations.stationByIdent(writeStation);
        logInterrupted(EventWriteToStation, line.arg(station ? station->getId() : QString()), why);
    }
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
