// SERIALPORTS: construction, the request queue, the send timer with its resend and loss rule,
// the send step and the login digests.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include <QTimer>

#include <algorithm>
#include <utility>

#include "link/client.h"
#include "frame/datsmsg.h"
#include "initServices/appsettings.h"

namespace {

constexpr int LongWaitInterval = 20000;     // answers to slow configuration writes

} // namespace

SERIALPORTS::SERIALPORTS()
    : sendTimer(new QTimer(this))
{
    connect(sendTimer, &QTimer::timeout, this, &SERIALPORTS::writeByTimer);
    sendTimer->start(sendInterval());
    requests.setInterval(sendInterval());
    clock.start();
}

SERIALPORTS::~SERIALPORTS()
{
    sendTimer->stop();
    for (Client *c : qAsConst(clients)) {
        c->disconnect(this);
        delete c;
    }
    clients.clear();
    clientsByIdent.clear();
    clientsByPlace.clear();
}

QByteArray SERIALPORTS::shortToByteArray(int value)
{
    return DATSMsg::lengthBytes(value);
}

QString SERIALPORTS::configReadDoneText()
{
    return tr("Чтение конфигурации завершено");
}

QString SERIALPORTS::configWriteDoneText()
{
    return tr("Запись конфигурации в ЦАТС завершена");
}

QString SERIALPORTS::serviceInfoDoneText()
{
    return tr("Отправка служебной информации в ЦАТС завершена");
}

int SERIALPORTS::sendInterval() const
{
    return appsettings::sendMessageTimer();
}

void SERIALPORTS::setDigest(const QByteArray &ATCIDent, const QByteArray &svertka)
{
    digests.insert(ATCIDent, svertka);
}

QByteArray SERIALPORTS::getSvertka(const QByteArray &ATCIDent) const
{
    return digests.value(ATCIDent);
}

bool SERIALPORTS::addMsgInQueue(const QByteArray &msg, const QByteArray &ATCIDent)
{
    // The encoders refuse what would not fit; a ready-made frame from outside must agree with
    // its own length field (which cannot announce more than the largest payload).
    if (msg.size() < DATSMsg::HeaderSize || DATSMsg::payloadLength(msg) != msg.size() - DATSMsg::HeaderSize) {
        emit WriteInConsole(loglevel::Error, tr("Сообщение не отправлено: длина кадра не совпадает с полем длины"),
                            ATCIDent);
        return false;
    }
    requests.add(msg, ATCIDent);     // a duplicate of a queued request is dropped
    return true;
}

bool SERIALPORTS::queueEncoded(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent)
{
    if (frame.isEmpty()) {
        emit WriteInConsole(loglevel::Error, fault, ATCIDent);
        return false;
    }
    addMsgInQueue(frame, ATCIDent);
    return true;
}

// ---- operations ----

int SERIALPORTS::ownerOf(const QByteArray &ATCIDent, OperationKind kind) const
{
    if (kind == OperationKind::LogRead)
        return logReadOpen && logReadATCIDent == ATCIDent ? logReadNumber : 0;
    for (auto it = operations.cbegin(); it != operations.cend(); ++it)
        if (it.value().kind == kind && it.value().station == ATCIDent)
            return it.key();
    return 0;
}

int SERIALPORTS::beginOperation(const QByteArray &ATCIDent, OperationKind kind)
{
    Operation op;
    op.kind = kind;
    op.station = ATCIDent;
    operations.insert(++lastOwner, op);
    return lastOwner;
}

int SERIALPORTS::operationFor(const QByteArray &ATCIDent, OperationKind kind)
{
    const int owner = ownerOf(ATCIDent, kind);
    return owner != 0 ? owner : beginOperation(ATCIDent, kind);
}

bool SERIALPORTS::ownerRunning(int owner) const
{
    return owner != 0 && (operations.contains(owner) || (logReadOpen && owner == logReadNumber));
}

void SERIALPORTS::dropOperation(int owner)
{
    const auto it = operations.constFind(owner);
    if (it == operations.constEnd())
        return;
    const QByteArray station = it.value().station;
    operations.erase(it);
    requests.dropOwned(station, owner);
}

void SERIALPORTS::endOperation(const QByteArray &ATCIDent, OperationKind kind)
{
    if (kind == OperationKind::LogRead)
        endLogRead(ATCIDent, false);
    else
        dropOperation(ownerOf(ATCIDent, kind));
}

void SERIALPORTS::queueOperationFrame(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent,
                                      int owner)
{
    Operation &op = operations[owner];
    if (frame.isEmpty()) {
        emit WriteInConsole(loglevel::Error, fault, ATCIDent);
        op.frameRefused = true;
        return;
    }
    if (requests.add(frame, ATCIDent, owner))
        ++op.queued;
}

int SERIALPORTS::sendTimerInterval() const
{
    return sendTimer->interval();
}

void SERIALPORTS::restartTimer(int interval)
{
    sendTimer->start(interval > 0 ? interval : sendInterval());
}

void SERIALPORTS::clearATCQueue(const QByteArray &ATCIDent)
{
    // A purged operation did not complete: it ends without the success notice.
    for (auto it = operations.begin(); it != operations.end();)
        it = it.value().station == ATCIDent ? operations.erase(it) : std::next(it);
    requests.dropStation(ATCIDent);
}

bool SERIALPORTS::writeMsg(const QByteArray &msg, const QByteArray &ATCIDent)
{
    bool written = writeWithoutConnection && !clientsByIdent.contains(ATCIDent);
    const QList<Client *> snapshot = clientsByIdent.value(ATCIDent);
    for (Client *c : snapshot) {
        if (!c->writeMsg(msg))
            continue;
        written = true;
        const QString hex = Client::maskedHex(msg);
        if (!longWaitMessage.isEmpty() && msg == longWaitMessage) {
            restartTimer(LongWaitInterval);
            emit WriteInConsole(loglevel::Info,
                                tr("<b>Таймер ожидания ответа увеличен. Отправлено сообщение: </b>") + hex,
                                ATCIDent);
            longWaitMessage.clear();
        } else {
            restartTimer(0);
        }
        emit MsgWasSend(msg, ATCIDent);
        emit WriteInConsole(loglevel::Info, tr("<b> Отправлено сообщение: </b>") + hex, ATCIDent);
    }
    return written;
}

void SERIALPORTS::finishOperations()
{
    // A write or transfer ends when its own requests have left the queue: a status poll of the
    // station queued meanwhile must not hold the notice back (a station that restarts never
    // answers it). It completed only when every request it queued was answered.
    QList<int> drained;
    for (auto it = operations.cbegin(); it != operations.cend(); ++it) {
        const Operation &op = it.value();
        if ((op.kind == OperationKind::ConfigWrite || op.kind == OperationKind::ServiceInfo)
            && !requests.containsOwned(op.station, it.key()))
            drained.append(it.key());
    }
    std::sort(drained.begin(), drained.end());
    for (int owner : qAsConst(drained)) {
        const Operation op = operations.take(owner);
        const bool complete = !op.frameRefused && op.answered == op.queued;
        if (op.kind == OperationKind::ServiceInfo) {
            // A refused fragment frame has said so already; the transfer is not reported done.
            if (complete)
                emitNotice(op.station, [this] { emit takeAll(serviceInfoDoneText()); });
        } else if (complete) {
            emitNotice(op.station, [this] { emit takeAll(configWriteDoneText()); });
        } else {
            const QString text = tr("Отправка конфигурации прервана: ЦАТС ответила на %1 из %2 параметров")
                                     .arg(op.answered).arg(op.queued);
            emit WriteInConsole(loglevel::Error, text, op.station);
            emitNotice(op.station, [this, &text] { emit CancelSendConfInDATS(text); });
        }
    }
}

void SERIALPORTS::writeByTimer()
{
    sendStep(RequestQueue::Trigger::Timer);
}

void SERIALPORTS::sendStep(RequestQueue::Trigger trigger)
{
    finishOperations();
    const RequestQueue::Decision d = requests.next(trigger, clock.elapsed());
    switch (d.step) {
    case RequestQueue::Step::Idle:
        break;
    case RequestQueue::Step::Send:
    case RequestQueue::Step::Resend:
        // Only a frame that went out is awaited: a station without a connection answers nothing.
        if (writeMsg(d.request.frame, d.request.ATCIDent))
            requests.sent(d.request, clock.elapsed());
        break;
    case RequestQueue::Step::Lost:
        // The queue dropped the station's requests; its running operation ends with them.
        loseStation(d.request.ATCIDent);
        break;
    }
}

bool SERIALPORTS::operationRunning(const QByteArray &ATCIDent) const
{
    for (const Operation &op : operations)
        if (op.station == ATCIDent)
            return true;
    return logReadOpen && logReadATCIDent == ATCIDent;
}

void SERIALPORTS::loseStation(const QByteArray &ATCIDent)
{
    // Its operations are over (later answers are not taken), its log read too; their owners
    // learn it from lostConnection.
    if (logReadOpen && logReadATCIDent == ATCIDent) {
        logReadOpen = false;
        logContinuation = 0;
    }
    clearATCQueue(ATCIDent);
    emit lostConnection(ATCIDent);
}
