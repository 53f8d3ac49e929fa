// SERIALPORTS: construction, the request queue, the send timer with its resend and loss rule,
// the send step and the login digests.

#include "link/serialports.h"

#include <QTimer>

#include <utility>

#include "link/client.h"
#include "frame/datsmsg.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

namespace {

const char SendTimerKey[] = "SendMessageTimer";
constexpr int SendTimerDefault = 5000;
constexpr int LongWaitInterval = 20000;     // answers to slow configuration writes
constexpr int MaxResends = 3;               // then the station counts as lost
constexpr int MaxDigestSize = 0xFF;         // it travels behind a one-byte count
constexpr int ConsoleError = 3;
constexpr int ConsoleOrdinary = 5;

} // namespace

SERIALPORTS::SERIALPORTS()
    : sendTimer(new QTimer(this))
{
    for (int i = 0; i < 16; ++i)
        nibbleTable.append(char(i));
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
    return Singleton<SettingsService>::instance()->getPositiveSetting(QLatin1String(SendTimerKey),
                                                                      SendTimerDefault);
}

QByteArray SERIALPORTS::getSvertka(const QByteArray &ATCIDent) const
{
    const int i = svertkaATCIDents.indexOf(ATCIDent);
    return i >= 0 && i < svertkaList.size() ? svertkaList.at(i) : QByteArray();
}

QString SERIALPORTS::frameFault(const QByteArray &msg, const QByteArray &ATCIDent) const
{
    if (msg.size() < DATSMsg::HeaderSize)
        return tr("Сообщение не отправлено: кадр короче заголовка");
    const int payloadSize = msg.size() - DATSMsg::HeaderSize;
    if (payloadSize > DATSMsg::MaxPayload || DATSMsg::payloadLength(msg) != payloadSize)
        return tr("Сообщение не отправлено: длина данных %1 байт не помещается в поле длины")
            .arg(payloadSize);
    const QByteArray digest = getSvertka(ATCIDent);
    if (digest.size() > MaxDigestSize)
        return tr("Сообщение не отправлено: свертка длиной %1 байт не помещается в поле длины")
            .arg(digest.size());
    // A one-byte length inside the payload that overflowed shifts the digest off its place.
    const QByteArray payload = msg.mid(DATSMsg::HeaderSize);
    const int off = DATSMsg::digestOffset(DATSMsg::functionCode(msg), payload);
    if (off >= 0 && (quint8(payload.at(off)) != digest.size() || payload.mid(off + 1, digest.size()) != digest))
        return tr("Сообщение не отправлено: поле длины в данных переполнено");
    // A service information fragment states its own length behind the digest.
    if (DATSMsg::functionCode(msg) == code(DATSFunction::ServiceInfo) && off >= 0) {
        const int at = off + digest.size() + 4;
        const int fragment = at + 2 <= payload.size()
                                 ? (quint8(payload.at(at)) << 8 | quint8(payload.at(at + 1))) : -1;
        if (fragment != payload.size() - at - 2)
            return tr("Сообщение не отправлено: поле длины в данных переполнено");
    }
    return QString();
}

bool SERIALPORTS::addMsgInQueue(const QByteArray &msg, const QByteArray &ATCIDent)
{
    const QString fault = frameFault(msg, ATCIDent);
    if (!fault.isEmpty()) {
        emit WriteInConsole(ConsoleError, fault, ATCIDent);
        return false;
    }
    // Fragments of a service information file may repeat byte for byte and are all needed.
    if (DATSMsg::functionCode(msg) != code(DATSFunction::ServiceInfo)
        && queuedCount.contains(qMakePair(msg, ATCIDent)))
        return true;
    appendQueueEntry(msg, ATCIDent);
    if (queueMessages.size() == 1)
        newHead();
    return true;
}

void SERIALPORTS::restartTimer(int interval)
{
    sendTimer->start(interval > 0 ? interval : sendInterval());
}

void SERIALPORTS::newHead()
{
    // A new head gets the full allowance: its first send is not counted as a resend, even
    // when its station's previous request went unanswered and was dropped.
    retryCounter = 0;
    if (!queueATCIDents.isEmpty())
        setAnswered(queueATCIDents.first(), true);
}

void SERIALPORTS::appendQueueEntry(const QByteArray &msg, const QByteArray &ATCIDent)
{
    queueMessages.append(msg);
    queueATCIDents.append(ATCIDent);
    ++queuedCount[qMakePair(msg, ATCIDent)];
    ++queuedPerStation[ATCIDent];
}

namespace {

template <typename Key>
void countDown(QHash<Key, int> &counts, const Key &key)
{
    const auto it = counts.find(key);
    if (it != counts.end() && --it.value() <= 0)
        counts.erase(it);
}

} // namespace

void SERIALPORTS::removeQueueEntry(int index)
{
    countDown(queuedCount, qMakePair(queueMessages.at(index), queueATCIDents.at(index)));
    countDown(queuedPerStation, queueATCIDents.at(index));
    queueMessages.removeAt(index);
    queueATCIDents.removeAt(index);
    if (index == 0)
        newHead();
}

void SERIALPORTS::dropStationRequests(const QByteArray &ATCIDent)
{
    for (int i = queueATCIDents.size() - 1; i >= 0 && stationQueued(ATCIDent); --i)
        if (queueATCIDents.at(i) == ATCIDent)
            removeQueueEntry(i);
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

bool SERIALPORTS::answeredFlag(const QByteArray &ATCIDent)
{
    const auto it = answeredFlags.constFind(ATCIDent);
    if (it != answeredFlags.constEnd())
        return it.value();
    answeredFlags.insert(ATCIDent, true);
    return true;
}

void SERIALPORTS::setAnswered(const QByteArray &ATCIDent, bool answered)
{
    answeredFlags.insert(ATCIDent, answered);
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
            emit WriteInConsole(ConsoleOrdinary,
                                tr("<b>Таймер ожидания ответа увеличен. Отправлено сообщение: </b>") + hex,
                                ATCIDent);
            longWaitMessage.clear();
        } else {
            restartTimer(0);
        }
        emit MsgWasSend(msg, ATCIDent);
        emit WriteInConsole(ConsoleOrdinary, tr("<b> Отправлено сообщение: </b>") + hex, ATCIDent);
    }
}

void SERIALPORTS::finishOperations()
{
    // An operation one of whose frames was refused did not complete: no success notice.
    if (configWriteRunning && !stationQueued(operationATCIDent)) {
        configWriteRunning = false;
        if (!std::exchange(operationFrameRefused, false))
            emit takeAll(configWriteDoneText());
    }
    if (serviceInfoRunning && !stationQueued(operationATCIDent)) {
        serviceInfoRunning = false;
        if (!std::exchange(operationFrameRefused, false))
            emit takeAll(serviceInfoDoneText());
    }
}

void SERIALPORTS::writeByTimer()
{
    finishOperations();
    if (queueMessages.isEmpty())
        return;

    const QByteArray head = queueMessages.first();
    const QByteArray h = queueATCIDents.first();
    if (answeredFlag(h)) {
        writeMsg(head, h);
        retryCounter = 0;
        setAnswered(h, false);
    } else if (retryCounter >= MaxResends) {
        emit lostConnection(h);
        dropStationRequests(h);
        retryCounter = 0;
    } else {
        ++retryCounter;
        writeMsg(head, h);
    }
}
