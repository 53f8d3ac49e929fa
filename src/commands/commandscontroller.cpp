#include "commands/commandscontroller.h"

#include "commands/changeworkmodedats.h"
#include "commands/commandtexts.h"
#include "commands/readregistredabonents.h"
#include "commands/readsspdstatistic.h"
#include "commands/sendserviceinform.h"
#include "commands/settimeindats.h"
#include "initServices/appsettings.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "frame/datsmsg.h"
#include "link/encoders.h"
#include "link/operationtexts.h"
#include "link/serialports.h"
#include "platform/seam.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventReadStatus = 133;       // "Чтение статуса ЦАТС %1", main log only
constexpr int EventConfirm = 101;          // the operator's answer to the reboot question
constexpr int EventReadStatusMenu = 149;   // "Чтение статуса ЦАТС %1"
constexpr int EventReadChecksums = 146;    // "Запрос контрольной суммы ЦАТС %1"
constexpr int EventReadStartTime = 227;    // "Запрос даты и времени начала работы ЦАТС %1"
constexpr int EventChecksumLine = 324;     // each line of the checksum window
constexpr int EventStartTime = 236;        // "Дата и время начала работы ЦАТС %1: %2"
constexpr int EventOpenWorkMode = 139;     // "Открытие окна 'Установка режима работы ЦАТС %1'"
constexpr int EventReboot = 353;           // "Перезагрузка ЦАТС %1"
constexpr int EventOpenClock = 143;        // "Открытие окна' Установка даты и времени ЦАТС %1 '"
constexpr int EventOpenStatistic = 250;    // "Открытие окна 'Просмотр статистики по порту WAN'"
constexpr int EventOpenAbonents = 317;     // "Открытие окна 'Просмотр SIP-абонентов ...'"

} // namespace

CommandsController::CommandsController(SERIALPORTS &linkObject, StationAccess &stationList,
                                       platform::WaitWindow &waitWindow, QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , windows(linkObject, waitWindow)
    , window(parentWindow)
{
    // The long commands learn here how their station's requests ended.
    connect(&link, &SERIALPORTS::operationEnded, this, &CommandsController::onOperationEnded);
}

ATC *CommandsController::connectedStation() const
{
    ATC *station = stations.currentStation();
    return station && station->isConnected() ? station : nullptr;
}

SERIALPORTS::OperationKind CommandsController::linkKindOf(LongKind kind)
{
    switch (kind) {
    case LongKind::ServiceInfo: return SERIALPORTS::OperationKind::ServiceInfo;
    case LongKind::Statistic: return SERIALPORTS::OperationKind::Statistic;
    case LongKind::Abonents: return SERIALPORTS::OperationKind::Abonents;
    default: return SERIALPORTS::OperationKind::Other;
    }
}

void CommandsController::runWait(LongKind kind, const QString &title, Cancel cancel)
{
    const ATC *station = stations.currentStation();
    if (!station)
        return;
    platform::WaitWindow::Operation op;
    op.firstLine = title.arg(station->getId());
    op.cancel = [this, cancel](const QString &msg) { (this->*cancel)(msg); };
    windows.unbind(running.id);
    running = LongCommand();
    running.kind = kind;
    running.station = station->getATCIDent();
    running.stopLine = operationtexts::redLine(linkKindOf(kind), station->getId());
    if (started.kind == kind && started.station == running.station)
        running.operation = started.operation;
    started = LongCommand();
    running.id = wait.open(op);
    windows.bind(running.id, running.operation, running.station);
    wait.exec(running.id);
}

void CommandsController::keepOperation(LongKind kind, const QByteArray &ATCIDent, SERIALPORTS::OperationKind linkKind)
{
    LongCommand &command = running.kind == kind && running.station == ATCIDent ? running : started;
    if (&command == &started && (started.kind != kind || started.station != ATCIDent)) {
        started = LongCommand();
        started.kind = kind;
        started.station = ATCIDent;
    }
    // A transfer's fragments all join the operation its first one started; a reading's next
    // request is an operation of its own, and the command's from now on.
    command.operation = link.operationId(ATCIDent, linkKind);
    if (&command == &running)
        windows.bind(running.id, running.operation, running.station);
}

void CommandsController::runningOver()
{
    running.kind = LongKind::None;
    windows.unbind(running.id);
}

void CommandsController::logCancel(const QString &msg)
{
    if (ATC *station = stations.currentStation())
        station->writeConsole(loglevel::Warning, msg);
}

void CommandsController::askedAll(SERIALPORTS::OperationKind linkKind, const QString &text)
{
    // A reading has all its parts: it is done once the station's answers are checked (its window
    // learns it, unless the operator closed it meanwhile).
    link.askedAll(readingStation, linkKind, text);
}

void CommandsController::finishRunning(LongKind kind, const QString &text)
{
    if (running.kind != kind)
        return;
    runningOver();
    wait.finish(running.id, text);
}

void CommandsController::onOperationEnded(const SERIALPORTS::OperationEnd &end)
{
    using Outcome = SERIALPORTS::Outcome;
    const auto data = dataRequests.constFind(end.id);
    if (data != dataRequests.constEnd()) {
        const DataRequest request = data.value();
        dataRequests.erase(data);
        // Done shows its box as the answer comes; refused, the station's error box; lost or
        // closed, the station's link state. An answer that did not fit shows nothing else.
        if (end.outcome == Outcome::Failed)
            dataNotReceived(request, end.text);
        return;
    }
    // A reading in doubt may have shown a part twice, or another request's answer as its own:
    // nothing of it stays on view as if it were whole, its wait window cancelled or not.
    if (end.doubt && end.station == readingStation) {
        const QString notShown = tr("Ответы ЦАТС сбились с порядка: принятые данные этого чтения не показаны");
        if (end.kind == SERIALPORTS::OperationKind::Statistic && sspdStatDialogOpen && sspdStatDialog)
            sspdStatDialog->dropReading(notShown);
        else if (end.kind == SERIALPORTS::OperationKind::Abonents && regAbonentsDialogOpen && regAbonentsDialog)
            regAbonentsDialog->dropReading(notShown);
    }
    // Only the command's own operation ends it: not a refused status poll, nor another operation
    // of its kind (an earlier request's, another transfer's).
    if (running.kind == LongKind::None || end.id != running.operation || end.station != running.station)
        return;
    if (end.outcome == Outcome::Done) {
        // Every request answered, and nothing came after the last answer that could doubt them.
        if (running.kind == LongKind::Abonents && regAbonentsDialogOpen && regAbonentsDialog)
            regAbonentsDialog->readingDone();
        finishRunning(running.kind, end.text);
        return;
    }
    ATC *station = stations.stationByIdent(running.station);
    operationtexts::tell(operationtexts::told(end, station ? station->getId() : QString()), wait, running.id,
                         [station](int level, const QString &line) {
                             if (station)
                                 station->writeConsole(level, line);
                         });
    runningOver();
}

void CommandsController::keepDataRequest(const QByteArray &ATCIDent, bool checksums)
{
    // The request itself tells which operation it is: a status poll queued meanwhile is not it.
    const ATC *station = stations.stationByIdent(ATCIDent);
    if (!station)
        return;
    const QByteArray frame = encoders::readStatus(station->getSlaveAdr(), link.getSvertka(ATCIDent), 0, checksums,
                                                  !checksums);
    const int owner = link.operationOf(ATCIDent, frame);
    if (owner != 0)
        dataRequests.insert(owner, DataRequest{ATCIDent, checksums});
}

void CommandsController::dataNotReceived(const DataRequest &request, const QString &reason)
{
    const ATC *station = stations.stationByIdent(request.station);
    if (!station)
        return;
    const QString id = station->getId();
    const QString title = request.checksums ? tr("Контрольная сумма ЦАТС %1").arg(id)
                                            : tr("Дата и время начала работы ЦАТС %1").arg(id);
    const QString text = request.checksums
                             ? tr("Контрольная сумма ЦАТС %1 не получена.\n%2\nЗапросите её снова.").arg(id, reason)
                             : tr("Дата и время начала работы ЦАТС %1 не получены.\n%2\nЗапросите их снова.")
                                   .arg(id, reason);
    // The end comes from inside the link's answer handling: the box waits for the event loop.
    QPointer<QWidget> parent(window);
    QMetaObject::invokeMethod(
        this, [parent, title, text] { platform::showMessage(parent, QMessageBox::Warning, title, text); },
        Qt::QueuedConnection);
}

// ---- status, checksums, start time ----

void CommandsController::sendReqStatus(const QByteArray &ATCIDent, int partNumber, bool readCRC, bool readStartTime)
{
    ATC *station = stations.stationByIdent(ATCIDent);
    if (!station)
        return;
    Singleton<MainLog>::instance()->logWrite(EventReadStatus, loglevel::Info, QStringLiteral("readStatus"),
                                             tr("Чтение статуса ЦАТС %1").arg(station->getId()), false);
    if (!station->isConnected())
        return;
    link.sendReqReadStatus(station->getSlaveAdr(), ATCIDent, partNumber, readCRC, readStartTime);
    station->writeConsole(loglevel::Info, tr("<b> Отправлен запрос статуса ЦАТС.</b>"));
}

void CommandsController::pushButton_2_clicked()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    const QString id = station->getId();
    const QByteArray ident = station->getATCIDent();
    MainLog::writeAction(EventReadStatusMenu, QStringLiteral("Push button 'Read status'"), tr("Чтение статуса ЦАТС %1").arg(id));
    platform::showMessage(window, QMessageBox::Information, tr("Чтение статуса ЦАТС %1").arg(id),
                          tr("Отправлен запрос на чтение статуса ЦАТС %1").arg(id));
    sendReqStatus(ident, 0, false, false);
}

void CommandsController::pushButton_readCRCfromDATS_clicked()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    const QString id = station->getId();
    sendReqStatus(station->getATCIDent(), 0, true, false);
    keepDataRequest(station->getATCIDent(), true);
    MainLog::writeAction(EventReadChecksums, QStringLiteral("Push button 'Read DATS CRC'"), tr("Запрос контрольной суммы ЦАТС %1").arg(id));
}

void CommandsController::pushButton_readDATSStartTime_clicked()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    MainLog::writeAction(EventReadStartTime, QStringLiteral("Push button 'Read DATS starttime'"),
                         tr("Запрос даты и времени начала работы ЦАТС %1").arg(station->getId()));
    sendReqStatus(station->getATCIDent(), 0, false, true);
    keepDataRequest(station->getATCIDent(), false);
}

void CommandsController::showATSCRC(const QByteArray &CRC, const QByteArray &ATCID)
{
    ATC *station = stations.stationByIdent(ATCID);
    if (!station)
        return;
    const QString id = station->getId();
    const commandtexts::ChecksumReport report = commandtexts::checksumReport(CRC, station->getType(), id);
    if (!report.missing.isEmpty())
        station->writeConsole(loglevel::Error, commandtexts::missingChecksumsText(report.missing));
    if (report.showWindow)
        platform::showMessage(window, QMessageBox::Information, tr("Контрольная сумма ЦАТС %1").arg(id),
                              report.windowText);
    for (const QString &line : report.logLines)
        MainLog::writeAction(EventChecksumLine, QStringLiteral("CurDATSCRC"), line);
}

void CommandsController::showDATSStartTime(const QDateTime &datetime, const QByteArray &ATCID)
{
    ATC *station = stations.stationByIdent(ATCID);
    if (!station)
        return;
    const QString id = station->getId();
    // A start time the station sent garbled (already named in its log) is shown as unknown.
    const QString when = datetime.isValid()
                             ? commandtexts::startTimeText(datetime, commandtexts::zoneHours(station->getTimeZone()), appsettings::mskTimeZone())
                             : tr("не определено");
    const QString text = tr("Дата и время начала работы ЦАТС %1: %2").arg(id, when);
    platform::showMessage(window, QMessageBox::Information, tr("Дата и время начала работы ЦАТС %1").arg(id), text);
    MainLog::writeAction(EventStartTime, QStringLiteral("Curent DateTime in DATS"), text);
}

// ---- work mode, reboot, clock ----

void CommandsController::pushButton_5_clicked()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    MainLog::writeAction(EventOpenWorkMode, QStringLiteral("Push button 'Set DATS mode'"),
                         tr("Открытие окна 'Установка режима работы ЦАТС %1'").arg(station->getId()));
    ChangeWorkModeDATS dialog(window, station->getWorkMode(), station->getId());
    const QMetaObject::Connection c = connect(&dialog, &ChangeWorkModeDATS::sendMessage, this,
                                              &CommandsController::sendMessageChangeDATSWorkMode);
    platform::seam().execDialog(dialog);
    disconnect(c);
    if (auto *tabs = window ? window->findChild<QTabWidget *>(QStringLiteral("tabWidget")) : nullptr)
        tabs->setCurrentIndex(0);
}

void CommandsController::sendMessageChangeDATSWorkMode(int newMode)
{
    if (const ATC *station = connectedStation())
        link.sendReqChangeWorkMode(station->getSlaveAdr(), station->getATCIDent(), newMode);
}

void CommandsController::pushButton_rebootDATS()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    const QString id = station->getId();
    const QByteArray ident = station->getATCIDent();
    const quint8 slave = station->getSlaveAdr();
    const QString title = tr("Перезагрузка ЦАТС");
    if (!platform::askYesNo(window, title, tr("Перезагрузить ЦАТС %1?").arg(id),
                            {EventConfirm, QStringLiteral("Are you sure - yes"), EventConfirm,
                             QStringLiteral("Are you sure - no"), MainLog::actionWriter()}))
        return;
    MainLog::writeAction(EventReboot, QStringLiteral("Push button 'Reboot DATS'"), tr("Перезагрузка ЦАТС %1").arg(id));
    platform::showMessage(window, QMessageBox::Information, title, tr("Отправлена команда на перезагрузку ЦАТС %1").arg(id));
    // The station the operator confirmed, while it is still listed and connected.
    const ATC *confirmed = stations.stationByIdent(ident);
    if (confirmed && confirmed->isConnected())
        link.sendReqRebootDATS(slave, ident);
}

void CommandsController::pushButton_3_clicked()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    const QString id = station->getId();
    const QByteArray ident = station->getATCIDent();
    MainLog::writeAction(EventOpenClock, QStringLiteral("Push button 'Set date/time'"), tr("Открытие окна' Установка даты и времени ЦАТС %1 '").arg(id));
    SETTIMEINDATS dialog(window, id, commandtexts::zoneHours(station->getTimeZone()), station->NTPResetFlag,
                         station->rezTime);
    if (platform::seam().execDialog(dialog) != QDialog::Accepted)
        return;
    ATC *confirmed = stations.stationByIdent(ident);
    if (!confirmed || !confirmed->isConnected())
        return;
    link.sendReqSetDateTime(confirmed->getSlaveAdr(), ident);
    confirmed->writeConsole(loglevel::Info, tr("<b> Отправлен запрос на установку даты и времени.</b>"));
}

// ---- service information ----

void CommandsController::pushButton_sendserviceinform()
{
    if (!connectedStation())
        return;
    SENDSERVICEINFORM dialog(window, tr("Передача в ЦАТС служебной информации"));
    connect(&dialog, &SENDSERVICEINFORM::sendFile, this, &CommandsController::sendFile_slot);
    connect(&dialog, &SENDSERVICEINFORM::openProgressBar_sendFile, this,
            &CommandsController::openProgressBar_sendFile_slot);
    platform::seam().execDialog(dialog);
    dialog.disconnect(this);
}

void CommandsController::sendFile_slot(const QByteArray &fileContent, int firstMsgSign, int msgsCountMarker,
                                       int lastMsgSign, int serviceInfoCode)
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    link.sendReqServiceInfo(station->getSlaveAdr(), station->getATCIDent(), fileContent, firstMsgSign,
                            msgsCountMarker, lastMsgSign, serviceInfoCode);
    keepOperation(LongKind::ServiceInfo, station->getATCIDent(), SERIALPORTS::OperationKind::ServiceInfo);
}

void CommandsController::openProgressBar_sendFile_slot()
{
    runWait(LongKind::ServiceInfo, tr("Передача в ЦАТС %1 служебной информации "),
            &CommandsController::cancelSendingFile);
}

void CommandsController::cancelSendingFile(const QString &msg)
{
    logCancel(msg);
}

// ---- WAN statistics ----

void CommandsController::pushButton_readSSPDStatistic()
{
    if (!connectedStation())
        return;
    MainLog::writeAction(EventOpenStatistic, QStringLiteral("Push button 'Read SSPD Statistic'"), tr("Открытие окна 'Просмотр статистики по порту WAN'"));
    auto *dialog = new readsspdstatistic(window);
    sspdStatDialog = dialog;
    sspdStatDialogOpen = true;
    connect(dialog, &readsspdstatistic::sendReqquest, this, &CommandsController::sendReqStatisticSSPD);
    connect(dialog, &readsspdstatistic::openProgressBar, this,
            &CommandsController::openProgressBar_Slot_readSSPDStatistic);
    connect(dialog, &readsspdstatistic::allReading, this,
            [this](const QString &msg) { askedAll(SERIALPORTS::OperationKind::Statistic, msg); });
    platform::seam().execDialog(*dialog);
    dialog->disconnect(this);
    sspdStatDialogOpen = false;
    sspdStatDialog = nullptr;
    delete dialog;
    endReading(SERIALPORTS::OperationKind::Statistic);
}

void CommandsController::sendReqStatisticSSPD(int msgCount)
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    // "Выполнить" starts a reading of its own: one cancelled before it ends here, and what it
    // still brings is late, never the new reading's part.
    if (msgCount == 0)
        link.endOperation(station->getATCIDent(), SERIALPORTS::OperationKind::Statistic);
    readingStation = station->getATCIDent();
    link.sendReqStatisticSSPD(station->getSlaveAdr(), station->getATCIDent(), msgCount);
    keepOperation(LongKind::Statistic, station->getATCIDent(), SERIALPORTS::OperationKind::Statistic);
}

void CommandsController::openProgressBar_Slot_readSSPDStatistic()
{
    runWait(LongKind::Statistic, tr("Чтение статистики по порту WAN ЦАТС %1"),
            &CommandsController::cancelReadingSSPDStatistic);
}

void CommandsController::cancelReadingSSPDStatistic(const QString &msg)
{
    // The dialog still takes the parts on their way, and the link's reading goes on with them
    // until it has all or the dialog closes; the command itself is over, and nothing its copies
    // bring afterwards can put a reading the operator ended in doubt.
    logCancel(msg);
    if (running.kind == LongKind::Statistic)
        link.cancelReading(running.station, SERIALPORTS::OperationKind::Statistic);
    if (sspdStatDialog)
        sspdStatDialog->cancelReading();
    runningOver();
}

void CommandsController::endReading(SERIALPORTS::OperationKind linkKind)
{
    // A reading its closed dialog no longer takes would never ask for its next part nor say it
    // has all: it ends with the dialog, quietly (its window has ended, or was cancelled).
    link.endOperation(readingStation, linkKind);
}

void CommandsController::slot_takeStatisticSSPD(const QByteArray &msg)
{
    if (sspdStatDialogOpen && sspdStatDialog)
        sspdStatDialog->takeStatisticSSPD(msg);
}

// ---- SIP subscribers ----

void CommandsController::pushButton_readRegistredAbonents_clicked()
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    MainLog::writeAction(EventOpenAbonents, QStringLiteral("Push button 'Read Register Abonents'"),
                         tr("Открытие окна 'Просмотр SIP-абонентов зарегистрированных на ЦАТС %1'").arg(station->getId()));
    auto *dialog = new readRegistredAbonents(window, station->getId());
    regAbonentsDialog = dialog;
    regAbonentsDialogOpen = true;
    connect(dialog, &readRegistredAbonents::sendReqquest, this, &CommandsController::sendReqRegistrAbonents);
    connect(dialog, &readRegistredAbonents::openProgressBar, this,
            &CommandsController::openProgressBar_Slot_readRegistrAbonents);
    connect(dialog, &readRegistredAbonents::allReading, this,
            [this](const QString &msg) { askedAll(SERIALPORTS::OperationKind::Abonents, msg); });
    connect(dialog, &readRegistredAbonents::readingFailed, this, [this](const QString &why) {
        // Red with why once the answers are checked; in doubt when an answer left over shows
        // that they shifted (a part answered twice).
        link.askedAll(readingStation, SERIALPORTS::OperationKind::Abonents, QString(), why);
    });
    platform::seam().execDialog(*dialog);
    dialog->disconnect(this);
    regAbonentsDialogOpen = false;
    regAbonentsDialog = nullptr;
    delete dialog;
    endReading(SERIALPORTS::OperationKind::Abonents);
}

void CommandsController::sendReqRegistrAbonents(int abonentsType, const QByteArray &abonentsMask)
{
    const ATC *station = connectedStation();
    if (!station)
        return;
    readingStation = station->getATCIDent();
    link.sendReqRegistrAbonents(station->getSlaveAdr(), station->getATCIDent(), abonentsType, abonentsMask);
    keepOperation(LongKind::Abonents, station->getATCIDent(), SERIALPORTS::OperationKind::Abonents);
}

void CommandsController::openProgressBar_Slot_readRegistrAbonents()
{
    runWait(LongKind::Abonents, tr("Чтение SIP-абонентов зарегистрированных на ЦАТС %1"),
            &CommandsController::cancelReadingRegAbonents);
}

void CommandsController::cancelReadingRegAbonents(const QString &msg)
{
    logCancel(msg);
    link.endOperation(running.station, SERIALPORTS::OperationKind::Abonents);
    if (regAbonentsDialog)
        regAbonentsDialog->cancelReading();
    // Over: the next reading's request is the next window's, not this one's.
    runningOver();
}

void CommandsController::slot_takeInfoRegistrAbonents(const QByteArray &msg)
{
    if (regAbonentsDialogOpen && regAbonentsDialog)
        regAbonentsDialog->takeInfoRegistrAbonents(msg);
}
