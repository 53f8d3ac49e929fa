#include "config/configtransfer.h"

#include "initServices/loglevel.h"

#include "frame/datsmsg.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "link/serialports.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

namespace {

constexpr int EventConfigSent = 323;

} // namespace

ConfigTransfer::ConfigTransfer(SERIALPORTS &linkObject, StationAccess &stationList, platform::WaitWindow &waitWindow,
                               QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , window(parentWindow)
{
}

void ConfigTransfer::setExchangeAllowed(bool read, bool write)
{
    readAllowed = read;
    writeAllowed = write;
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
    readOperation = runWait(tr("Чтение конфигурации ЦАТС %1"), &ConfigTransfer::cancelReadingSettings,
                            SERIALPORTS::configReadDoneText());
    wait.exec(readOperation);
}

void ConfigTransfer::openProgressBar_Slot_sendConfigDATS()
{
    writeOperation = runWait(tr("Запись конфигурации в ЦАТС %1"), &ConfigTransfer::cancelSendingCfg,
                             SERIALPORTS::configWriteDoneText());
    wait.exec(writeOperation);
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

void ConfigTransfer::cancelSendingCfg(const QString &msg)
{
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
    Singleton<MainLog>::instance()->logWrite(EventConfigSent, loglevel::Info, QStringLiteral("MsgWasSend_slotmsg"),
                                             done, true);
    wait.finish(writeOperation, done);
}

// ---- to be filled by the configuration ----

void ConfigTransfer::pushButton_clicked()
{
}

void ConfigTransfer::sendReqqConfigDATS()
{
}

void ConfigTransfer::getConfigReadedFromDATS_slot()
{
}

void ConfigTransfer::insertAllSetInfo(int, int)
{
}

void ConfigTransfer::insertSetInfo(int, int, const QString &)
{
}

void ConfigTransfer::TakeAllSettStatusMarker(quint8)
{
}

void ConfigTransfer::sendParamByteArray(const QString &, const QString &, const QByteArray &, int)
{
}

void ConfigTransfer::sendParamByteArrayFast(int, const QByteArray &)
{
}
