// SERIALPORTS: construction, the request queue, the send timer with its resend and loss rule,
// the send step and the login digests.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include <QTimer>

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

bool SERIALPORTS::queueEncoded(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent,
                               bool partOfOperation)
{
    if (frame.isEmpty()) {
        emit WriteInConsole(loglevel::Error, fault, ATCIDent);
        if (partOfOperation)
            operationFrameRefused = true;
        return false;
    }
    addMsgInQueue(frame, ATCIDent);
    return true;
}

int SERIALPORTS::sendTimerInterval() const
{
    return sendTimer->interval();
}

void SERIALPORTS::restartTimer(int interval)
{
    sendTimer->start(interval > 0 ? interval : sendInterval());
}

void SERIALPORTS::dropStationRequests(const QByteArray &ATCIDent)
{
    requests.dropStation(ATCIDent);
    // A purged operation did not complete: it ends without the success notice.
    if (operationATCIDent == ATCIDent) {
        configWriteRunning = false;
        serviceInfoRunning = false;
        operationFrameRefused = false;
    }
}

void SERIALPORTS::clearATCQueue(const QByteArray &ATCIDent)
{
    dropStationRequests(ATCIDent);
}

void SERIALPORTS::writeMsg(const QByteArray &msg, const QByteArray &ATCIDent)
{
    const QList<Client *> snapshot = clientsByIdent.value(ATCIDent);
    for (Client *c : snapshot) {
        if (!c->writeMsg(msg))
            continue;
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
}

bool SERIALPORTS::hasQueuedConfigWrite(const QByteArray &ATCIDent) const
{
    const QList<QByteArray> frames = requests.frames();
    const QList<QByteArray> idents = requests.idents();
    for (int i = 0; i < frames.size(); ++i) {
        const quint8 function = DATSMsg::functionCode(frames.at(i));
        if (idents.at(i) == ATCIDent
            && (function == code(DATSFunction::SetParam) || function == code(DATSFunction::SetParamFast)))
            return true;
    }
    return false;
}

void SERIALPORTS::finishOperations()
{
    // An operation one of whose frames was refused did not complete: no success notice.
    // A write ends when its own requests are answered: a status poll of the station queued
    // meanwhile must not hold the notice back (a station that restarts never answers it).
    if (configWriteRunning && !hasQueuedConfigWrite(operationATCIDent)) {
        configWriteRunning = false;
        if (!std::exchange(operationFrameRefused, false))
            emit takeAll(configWriteDoneText());
    }
    if (serviceInfoRunning && !requests.contains(operationATCIDent)) {
        serviceInfoRunning = false;
        if (!std::exchange(operationFrameRefused, false))
            emit takeAll(serviceInfoDoneText());
    }
}

void SERIALPORTS::writeByTimer()
{
    finishOperations();
    const RequestQueue::Decision d = requests.next();
    switch (d.step) {
    case RequestQueue::Step::Idle:
        break;
    case RequestQueue::Step::Send:
    case RequestQueue::Step::Resend:
        writeMsg(d.request.frame, d.request.ATCIDent);
        break;
    case RequestQueue::Step::Lost:
        // The queue dropped the station's requests; its running operation ends with them.
        loseStation(d.request.ATCIDent);
        break;
    }
}

bool SERIALPORTS::operationRunning(const QByteArray &ATCIDent) const
{
    return (operationATCIDent == ATCIDent && (configWriteRunning || serviceInfoRunning))
           || configReadATCIDent == ATCIDent || (logReadOpen && logReadATCIDent == ATCIDent);
}

void SERIALPORTS::loseStation(const QByteArray &ATCIDent)
{
    emit lostConnection(ATCIDent);
    if (configReadATCIDent == ATCIDent)
        configReadATCIDent.clear();     // the read is over: later answers are not taken
    dropStationRequests(ATCIDent);
}
