// SERIALPORTS: construction, the request queue, the send timer with its resend and loss rule,
// the send step and the login digests.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

#include "link/client.h"
#include "link/linktrace.h"
#include "frame/datsmsg.h"
#include "initServices/appsettings.h"

SERIALPORTS::SERIALPORTS()
    : sendTimer(new QTimer(this))
    , wakeTimer(new QTimer(this))
{
    qRegisterMetaType<SERIALPORTS::OperationEnd>();
    connect(sendTimer, &QTimer::timeout, this, &SERIALPORTS::writeByTimer);
    wakeTimer->setSingleShot(true);
    connect(wakeTimer, &QTimer::timeout, this, &SERIALPORTS::writeByTimer);
    sendTimer->start(sendInterval());
    requests.setInterval(sendInterval());
    clock.start();
}

SERIALPORTS::~SERIALPORTS()
{
    sendTimer->stop();
    wakeTimer->stop();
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
    queueSingle(msg, QString(), ATCIDent);     // a duplicate of a queued request is dropped
    return true;
}

// ---- operations ----

SERIALPORTS::OperationKind SERIALPORTS::operationKindOf(quint8 function)
{
    switch (static_cast<DATSFunction>(function)) {
    case DATSFunction::SetParam:
    case DATSFunction::SetParamFast: return OperationKind::ConfigWrite;
    case DATSFunction::ReadAllConfig: return OperationKind::ConfigRead;
    case DATSFunction::ReadLog: return OperationKind::LogRead;
    case DATSFunction::ReadStatus: return OperationKind::Status;
    case DATSFunction::ChangeWorkMode: return OperationKind::WorkMode;
    case DATSFunction::SetDateTime: return OperationKind::Clock;
    case DATSFunction::StatisticSSPD: return OperationKind::Statistic;
    case DATSFunction::RegistrAbonents: return OperationKind::Abonents;
    case DATSFunction::DeleteLog: return OperationKind::DeleteLog;
    case DATSFunction::ServiceInfo: return OperationKind::ServiceInfo;
    case DATSFunction::RebootDATS: return OperationKind::Reboot;
    default: return OperationKind::Other;
    }
}

int SERIALPORTS::ownerOf(const QByteArray &ATCIDent, OperationKind kind) const
{
    // Operations of one request may run side by side (a command's next request is queued by its
    // answer, before that answer ends its own operation): the newest is the one just started.
    const auto at = operationsByStation.constFind(ATCIDent);
    if (at == operationsByStation.constEnd())
        return 0;
    const QList<int> &owners = at.value();
    for (int i = owners.size() - 1; i >= 0; --i)
        if (operations.value(owners.at(i)).kind == kind)
            return owners.at(i);
    return 0;
}

int SERIALPORTS::operationOf(const QByteArray &ATCIDent, const QByteArray &frame) const
{
    const int owner = singles.value(ATCIDent + frame);
    return ownerRunning(owner) ? owner : 0;
}

int SERIALPORTS::beginOperation(const QByteArray &ATCIDent, OperationKind kind)
{
    Operation op;
    op.kind = kind;
    op.station = ATCIDent;
    operations.insert(++lastOwner, op);
    operationsByStation[ATCIDent].append(lastOwner);
    if (kind == OperationKind::ConfigWrite || kind == OperationKind::ServiceInfo)
        draining.insert(lastOwner);     // a single request of the kind is taken out again below
    return lastOwner;
}

int SERIALPORTS::operationFor(const QByteArray &ATCIDent, OperationKind kind)
{
    // One in its guard has asked all it needs: a request of its kind starts a new one.
    const int owner = ownerOf(ATCIDent, kind);
    return owner != 0 && !settling.contains(owner) ? owner : beginOperation(ATCIDent, kind);
}

void SERIALPORTS::dropOperation(int owner, bool keepQueued)
{
    const auto it = operations.constFind(owner);
    if (it == operations.constEnd())
        return;
    const QByteArray station = it.value().station;
    // Every end passes here, done or not: what the station still owes of it is noted while its
    // request in flight is still in view.
    noteInterrupted(station, owner);
    if (singles.value(it.value().single) == owner)
        singles.remove(it.value().single);
    // A configuration read hands its lists over as it ends.
    if (owner == listedRead) {
        handedOver = it.value().config;
        listedRead = 0;
    }
    // What a cancelled reading's copies still bring is late, not a doubt of it.
    if (it.value().cancelled)
        cancelledReadings.insert(owner, station);
    operations.erase(it);
    draining.remove(owner);
    settling.remove(owner);
    auto byStation = operationsByStation.find(station);
    if (byStation != operationsByStation.end()) {
        byStation.value().removeOne(owner);
        if (byStation.value().isEmpty())
            operationsByStation.erase(byStation);
    }
    if (!keepQueued)
        requests.dropOwned(station, owner, now());
}

void SERIALPORTS::endOperation(const QByteArray &ATCIDent, OperationKind kind)
{
    const int owner = ownerOf(ATCIDent, kind);
    if (owner != 0 && (kind == OperationKind::Statistic || kind == OperationKind::Abonents))
        operations[owner].cancelled = true;
    dropOperation(owner);
}

void SERIALPORTS::noteInterrupted(const QByteArray &station, int owner)
{
    requests.catchUp(station, now());
    // Written and not answered, or a copy of it still awaited or owed (a station given up may
    // still be working on what it was sent, one done may still work a copy that lapsed): the
    // station may be at it. Nothing of an operation whose copies were all answered.
    RequestQueue::Request flying;
    if ((requests.inFlightTo(station, &flying) && flying.owner == owner)
        || requests.awaitedUntil(station, owner, now()) >= 0 || requests.owes(station, owner, now()))
        interruptedWork.insert(station);
}

qint64 SERIALPORTS::tellHeld()
{
    if (interruptedWork.isEmpty())
        return -1;
    const qint64 at = now();
    qint64 check = -1;                  // when a time told comes near its end
    QList<QPair<int, int>> told;        // owner, ms left
    QList<QByteArray> stations = interruptedWork.values();
    std::sort(stations.begin(), stations.end());
    for (const QByteArray &station : qAsConst(stations)) {
        requests.catchUp(station, at);
        bool held = false;
        QList<int> owners = operationsByStation.value(station);
        std::sort(owners.begin(), owners.end());
        for (int owner : qAsConst(owners)) {
            const auto found = operations.find(owner);
            if (found == operations.end())
                continue;
            Operation &op = found.value();
            // The operations with a wait window, until the station has answered one of their
            // requests: it has worked off what came before by then.
            qint64 until = -1;
            if (ofManyRequests(op.kind) && op.single.isEmpty() && op.answered == 0 && !settling.contains(owner))
                until = requests.waitsUntil(station, owner, at);
            if (until > at) {
                // An estimate: told again when it has moved by a second or more, and before the
                // time told runs out while the wait goes on.
                held = true;
                const bool moved = op.toldHeldEnd < 0 || std::abs(until - op.toldHeldEnd) >= HeldMovesMs;
                const bool runsOut = op.toldHeldEnd - at <= HeldMovesMs / 2 && until > op.toldHeldEnd;
                if (moved || runsOut) {
                    told.append({owner, int(until - at)});
                    op.toldHeldEnd = until;
                }
                // Looked at again half a second before the time told ends, or, within that, just
                // after it (once per notice, not at every step).
                const qint64 before = op.toldHeldEnd - HeldMovesMs / 2;
                const qint64 near = before > at ? before : op.toldHeldEnd + 1;
                if (near > at)
                    check = check < 0 ? near : std::min(check, near);
            } else {
                if (op.toldHeldEnd > at)
                    told.append({owner, 0});
                op.toldHeldEnd = -1;
            }
        }
        // The interrupted work is behind every request of the station now.
        if (!held && !requests.busyBefore(station, at))
            interruptedWork.remove(station);
    }
    for (const auto &t : qAsConst(told)) {
        const auto op = operations.constFind(t.first);
        if (op != operations.constEnd())        // not ended by a listener of the one told before
            emit operationHeld(t.first, op.value().station, t.second);
    }
    return check;
}

bool SERIALPORTS::cancelledByOperator(int owner) const
{
    const auto op = operations.constFind(owner);
    return op != operations.constEnd() ? op.value().cancelled : cancelledReadings.contains(owner);
}

void SERIALPORTS::endOperation(int owner, Outcome outcome, const QString &text, const QString &stationError,
                               bool keepQueued, bool doubt)
{
    const auto it = operations.constFind(owner);
    if (it == operations.constEnd())
        return;
    const Operation op = it.value();
    // Nothing a failed read received can be trusted: it hands over empty lists.
    if (outcome == Outcome::Failed)
        operations[owner].config.clear();
    dropOperation(owner, keepQueued);
    OperationEnd end;
    end.id = owner;
    end.station = op.station;
    end.kind = op.kind;
    end.outcome = outcome;
    end.text = text;
    end.stationError = stationError;
    end.answered = op.weightAnswered;
    end.queued = op.weightQueued;
    end.doubt = doubt && outcome == Outcome::Failed;
    // The notices of an operation of many requests done (a ready-made frame of its function is
    // an operation of its own).
    const bool notice = op.single.isEmpty() && outcome == Outcome::Done;
    if (notice && op.kind == OperationKind::LogRead)
        emit WriteInConsole(loglevel::Info, QStringLiteral("<b>%1 Чтение журнала завершено.</b>")
                                                .arg(QDateTime::currentDateTime()
                                                         .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))),
                            op.station);
    emit operationEnded(end);
    if (notice && (op.kind == OperationKind::ConfigRead || op.kind == OperationKind::ConfigWrite
                   || op.kind == OperationKind::ServiceInfo))
        emit takeAll(text);
}

bool SERIALPORTS::queueOperationFrame(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent,
                                      int owner, int minWaitMs, int weight)
{
    Operation &op = operations[owner];
    if (frame.isEmpty()) {
        emit WriteInConsole(loglevel::Error, fault, ATCIDent);
        op.frameRefused = true;
        return false;
    }
    const quint64 id = requests.add(frame, ATCIDent, owner, minWaitMs);
    if (id == 0)
        return false;
    // On an idle link it goes out at once, not at the next send tick.
    wakeSoon();
    ++op.queued;
    op.weightQueued += weight;
    op.functions.insert(DATSMsg::functionCode(frame));
    if (weight != 1)
        op.weights.insert(id, weight);
    return true;
}

bool SERIALPORTS::queueSingle(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent)
{
    if (frame.isEmpty()) {
        emit WriteInConsole(loglevel::Error, fault, ATCIDent);
        return false;
    }
    // The same request of the station queued already and not answered yet is not asked twice;
    // service fragments may repeat byte for byte and are all needed.
    const quint8 function = DATSMsg::functionCode(frame);
    const QByteArray key = ATCIDent + frame;
    const bool once = function != code(DATSFunction::ServiceInfo);
    const int prior = singles.value(key);
    if (once && prior != 0 && requests.containsOwned(ATCIDent, prior))
        return true;
    const int owner = beginOperation(ATCIDent, operationKindOf(function));
    operations[owner].single = key;
    draining.remove(owner);
    if (once)
        singles.insert(key, owner);
    queueOperationFrame(frame, fault, ATCIDent, owner);
    return true;
}

int SERIALPORTS::sendTimerInterval() const
{
    return sendTimer->interval();
}

void SERIALPORTS::restartTimer(int interval)
{
    // The queue waits by the same send interval the tick runs on.
    const int tick = interval > 0 ? interval : sendInterval();
    if (interval <= 0)
        requests.setInterval(tick);
    sendTimer->start(tick);
}

void SERIALPORTS::clearATCQueue(const QByteArray &ATCIDent)
{
    // A purged operation did not complete: it ends without the success notice.
    resetStation(ATCIDent, Outcome::Closed, tr("Соединение с ЦАТС закрыто"), false);
}

bool SERIALPORTS::writeMsg(const QByteArray &msg, const QByteArray &ATCIDent)
{
    return writeFrame(msg, ATCIDent, false);
}

bool SERIALPORTS::writeFrame(const QByteArray &msg, const QByteArray &ATCIDent, bool longWait)
{
    bool written = writeWithoutConnection && !clientsByIdent.contains(ATCIDent);
    if (written)
        emit writtenWithoutConnection(msg, ATCIDent);
    const QList<Client *> snapshot = clientsByIdent.value(ATCIDent);
    for (Client *c : snapshot) {
        if (!c->writeMsg(msg))
            continue;
        written = true;
        restartTimer(0);
        if (longWait)
            emit WriteInConsole(loglevel::Info,
                                tr("<b>Таймер ожидания ответа увеличен. Отправлено сообщение: </b>")
                                    + Client::maskedHex(msg),
                                ATCIDent);
        emit MsgWasSend(msg, ATCIDent);
        emit WriteInConsole(loglevel::Info, tr("<b> Отправлено сообщение: </b>") + Client::maskedHex(msg), ATCIDent);
    }
    return written;
}

void SERIALPORTS::settle(int owner, const QString &text)
{
    Operation &op = operations[owner];
    draining.remove(owner);
    const qint64 at = now();
    for (quint8 function : qAsConst(op.functions)) {
        const qint64 end = requests.guard(op.station, function, at);
        qCDebug(lcLink) << "guard of operation" << owner << "function" << function << "from" << at << "to" << end;
    }
    // Its own copies still awaited hold it as long as its guards.
    const qint64 until = std::max(at, guardUntil(owner));
    op.doneText = text;
    op.toldGuardEnd = until;
    settling.insert(owner);
    emit operationChecking(owner, op.station, int(until - at));
}

qint64 SERIALPORTS::guardUntil(int owner)
{
    // The queue's own guards decide: each moves on with the station's later answers of its
    // function, and one taken by an answer that answers nothing has ended the operation red. A
    // copy of one of its requests that may still be answered holds it too: its answer may
    // contradict the one taken.
    const Operation op = operations.value(owner);
    const qint64 at = now();
    requests.catchUp(op.station, at);
    qint64 until = requests.awaitedUntil(op.station, owner, at);
    for (quint8 function : qAsConst(op.functions))
        until = std::max(until, requests.guardEnd(op.station, function, at));
    return until;
}

void SERIALPORTS::finishOperations()
{
    // A cancelled reading is forgotten once its station awaits nothing: no copy of it can answer.
    for (auto it = cancelledReadings.begin(); it != cancelledReadings.end();) {
        if (requests.awaitedSends(it.value()) == 0)
            it = cancelledReadings.erase(it);
        else
            ++it;
    }
    // Done once the guard after the last answer has passed without a doubt.
    QList<int> settled;
    for (int owner : qAsConst(settling))
        if (guardUntil(owner) <= now())
            settled.append(owner);
    std::sort(settled.begin(), settled.end());
    for (int owner : qAsConst(settled)) {
        const Operation op = operations.value(owner);     // a copy: the end erases it
        if (op.shortText.isEmpty()) {
            endOperation(owner, Outcome::Done, op.doneText);
        } else {
            // Why it failed goes to the station's log as it fails, as for every failed end.
            emit WriteInConsole(loglevel::Error, op.shortText, op.station);
            endOperation(owner, Outcome::Failed, op.shortText);
        }
    }
    // An operation of many requests ends when its own requests have left the queue: a status poll
    // of the station queued meanwhile must not hold the notice back (a station that restarts never
    // answers it). It completed only when every request it queued was answered.
    QList<int> drained;
    for (int owner : qAsConst(draining))
        if (!requests.containsOwned(operations.value(owner).station, owner))
            drained.append(owner);
    std::sort(drained.begin(), drained.end());
    for (int owner : qAsConst(drained)) {
        const Operation op = operations.value(owner);
        // Complete by its requests: a message that carries no parameter is awaited all the same.
        const bool complete = !op.frameRefused && op.answered == op.queued;
        if (op.kind == OperationKind::ServiceInfo) {
            if (!op.stationError.isEmpty())
                endOperation(owner, Outcome::Failed,
                             tr("Передача служебной информации в ЦАТС не выполнена: %1").arg(op.stationError),
                             op.stationError);
            else if (complete)
                settle(owner, serviceInfoDoneText());
            else    // a refused fragment frame has said so already
                endOperation(owner, Outcome::Failed, tr("Передача служебной информации в ЦАТС не выполнена"));
        } else if (op.kind == OperationKind::Statistic || op.kind == OperationKind::Abonents) {
            if (complete)
                settle(owner, op.doneText);
            else    // a refused request frame has said so already
                endOperation(owner, Outcome::Failed, tr("Чтение прервано: запрос не отправлен"));
        } else if (op.kind == OperationKind::LogRead) {
            if (complete)
                settle(owner, QString());
            else    // a refused request frame has said so already
                endOperation(owner, Outcome::Failed, tr("Чтение журнала прервано: запрос не отправлен"));
        } else if (complete) {
            settle(owner, configWriteDoneText());
        } else {
            const QString text = tr("Отправка конфигурации прервана: ЦАТС ответила на %1 из %2 параметров")
                                     .arg(op.weightAnswered).arg(op.weightQueued);
            // A parameter no frame could carry is the event, at Error already; its count follows.
            emit WriteInConsole(op.frameRefused ? loglevel::Warning : loglevel::Error, text, op.station);
            endOperation(owner, Outcome::Failed, text);
        }
    }
}

void SERIALPORTS::writeByTimer()
{
    sendStep();
}

void SERIALPORTS::wakeSoon()
{
    wakeTimer->start(0);
}

void SERIALPORTS::readDueAnswers()
{
    // The stations whose resend, loss or linger's end is due, and those of operations in their
    // guard: an answer waiting on the socket may still change what is decided for them. Nothing
    // is decided before they are read (a copy's linger is not looked at here).
    QList<QByteArray> due = requests.dueStations(now());
    for (int owner : qAsConst(settling)) {
        const QByteArray station = operations.value(owner).station;
        if (!due.contains(station))
            due.append(station);
    }
    for (const QByteArray &ident : qAsConst(due)) {
        const QList<Client *> snapshot = clientsByIdent.value(ident);
        if (snapshot.isEmpty() && readWaiting) {
            const qint64 at = now();
            for (const ReadFrame &f : readWaiting(ident))
                parseMsg(f.frame, ident, f.ATCType, at, false);
        }
        for (Client *c : snapshot)
            c->readWaiting();
    }
}

void SERIALPORTS::sendStep()
{
    readDueAnswers();
    finishOperations();
    for (;;) {
        const RequestQueue::Decision d = requests.next(now());
        if (d.step == RequestQueue::Step::Idle)
            break;
        if (d.step == RequestQueue::Step::Lost) {
            qCDebug(lcLink) << "station given up" << d.request.ATCIDent.toHex() << "request" << d.request.id;
            // The queue dropped the station's requests; its running operations end with them.
            loseStation(d.request.ATCIDent);
            continue;
        }
        if (d.step == RequestQueue::Step::Reopen) {
            qCDebug(lcLink) << "reopen before request" << d.request.id << "of" << d.request.ATCIDent.toHex()
                            << (d.lapsed ? "a resent request's copy may still answer"
                                         : d.unanswered ? "a cancelled copy went unanswered"
                                                        : "a cancelled copy may still answer");
            reopenStation(d.request.ATCIDent,
                          d.lapsed ? tr("Ответ ЦАТС на повторно отправленный запрос ещё может прийти: "
                                        "соединение открывается заново")
                          : d.unanswered
                              ? tr("ЦАТС не ответила на прерванную операцию: соединение открывается заново")
                              : tr("Ответ ЦАТС на прерванную операцию ещё может прийти: соединение открывается заново"));
            continue;
        }
        // Only a frame that went out is awaited: a station without a connection answers nothing.
        const bool longWait = d.request.minWaitMs > requests.interval();
        if (writeFrame(d.request.frame, d.request.ATCIDent, longWait)) {
            requests.sent(d.request, now());
            qCDebug(lcLink) << "sent request" << d.request.id << "owner" << d.request.owner << "function"
                            << DATSMsg::functionCode(d.request.frame) << "copy" << d.copy << "to"
                            << d.request.ATCIDent.toHex() << "at" << now();
        }
    }
    qint64 wake = requests.wakeAt();
    QList<int> moved;
    for (int owner : qAsConst(settling)) {
        const qint64 until = guardUntil(owner);
        if (until >= 0)
            wake = wake < 0 ? until : std::min(wake, until);
        if (until >= 0 && until != operations.value(owner).toldGuardEnd)
            moved.append(owner);
    }
    // A wait window says how long the check lasts at most: told again when that has moved.
    std::sort(moved.begin(), moved.end());
    for (int owner : qAsConst(moved)) {
        if (!settling.contains(owner))     // ended by a listener of the one told before
            continue;
        const qint64 until = guardUntil(owner);
        Operation &op = operations[owner];
        op.toldGuardEnd = until;
        emit operationChecking(owner, op.station, int(std::max<qint64>(0, until - now())));
    }
    if (wake < 0)
        wakeTimer->stop();
    else
        wakeTimer->start(int(qBound<qint64>(0, wake - now(), std::numeric_limits<int>::max())));
    // And how long an operation's request still waits for an interrupted operation's work, looked
    // at again before the time told runs out (sooner than the wake above, or one a listener asked).
    const qint64 check = tellHeld();
    const qint64 checkIn = check - now();
    if (check >= 0 && (!wakeTimer->isActive() || checkIn < wakeTimer->remainingTime()))
        wakeTimer->start(int(qBound<qint64>(0, checkIn, std::numeric_limits<int>::max())));
}

bool SERIALPORTS::operationRunning(const QByteArray &ATCIDent) const
{
    return operationsByStation.contains(ATCIDent);
}

void SERIALPORTS::resetStation(const QByteArray &ATCIDent, Outcome outcome, const QString &text, bool connectionGoes,
                               bool doubt)
{
    // A write in its guard has had all its answers: once its connection goes, nothing can come
    // that would doubt it, and it is done (a station may restart after a write). Anything else
    // has not been checked to its end, and a doubt is a doubt.
    QList<int> owners = operationsByStation.value(ATCIDent);
    std::sort(owners.begin(), owners.end());
    for (int owner : qAsConst(owners)) {
        if (settling.contains(owner) && connectionGoes && outcome != Outcome::Failed
            && operations.value(owner).kind == OperationKind::ConfigWrite)
            endOperation(owner, Outcome::Done, operations.value(owner).doneText);
        else
            endOperation(owner, outcome, text, QString(), false, doubt);
    }
    requests.dropStation(ATCIDent);
    if (connectionGoes)
        requests.forgetSends(ATCIDent);
    // Closed, the station is taken to work on nothing more; given up or put back in step, it may
    // still be busy with what it was sent, and its next request waits for that.
    if (outcome == Outcome::Closed)
        requests.forgetOwed(ATCIDent);
}

void SERIALPORTS::loseStation(const QByteArray &ATCIDent)
{
    // Its operations are over (later answers are not taken); their owners learn it first.
    resetStation(ATCIDent, Outcome::Lost, tr("Связь с ЦАТС потеряна"), true);
    emit lostConnection(ATCIDent);
    reopenStation(ATCIDent, tr("ЦАТС не отвечает: соединение открывается заново"));
}

void SERIALPORTS::reopenStation(const QByteArray &ATCIDent, const QString &line)
{
    // Answers the station still owes would come on the old connection: a new one ends the doubt.
    const QList<Client *> snapshot = clientsByIdent.value(ATCIDent);
    if (snapshot.isEmpty()) {
        if (writeWithoutConnection)
            emit reopenedWithoutConnection(ATCIDent);
        return;
    }
    emit WriteInConsole(loglevel::Warning, line, ATCIDent);
    qCDebug(lcLink) << "reopen" << ATCIDent.toHex() << line;
    if (!reopening.contains(ATCIDent))
        reopening.append(ATCIDent);
    // A place that cannot be reached again within the resend allowance is a broken connection.
    const int allowance = (RequestQueue::MaxResends + 1) * requests.interval();
    for (Client *c : snapshot)
        c->reopen(allowance);
}
