#pragma once

// A model check of the link on its own clock: SERIALPORTS without a connection
// (setWriteWithoutConnection, holdClock) against a station that works one request at a time, in
// arrival order, driven as the program drives it: the station's status asked at connect and
// polled, and one operation at a time (a configuration write or read, a log read, WAN
// statistics, SIP subscribers), cancelled at any moment and tried again. Every choice (answer
// times, refusals, dropped copies, honest changes between the answers to two copies, silence)
// comes from one source of numbers: a seeded generator for the tests, the fuzz input for the
// fuzz target. Header only: it is shared by tests/link and tests/fuzz.
//
// What the model knows and the link does not: which written frame each answer answers, whether
// the station refused it, and when every answer will come. A frame written before the station's
// connection was opened anew is still worked on (the station may be busy with it) but its
// answer never arrives.
//
// Invariants (each violation is one line of `faults`):
//  1. Not given up (Lost, lostConnection) while the station answers within its allowance: it has
//     dropped no frame, has not gone silent, and has taken for each frame it worked on at most
//     AllowanceMs = (MaxResends + 1) x SendMessageTimer - Margin from when it began on it (after
//     every frame that came before, on any connection). That is the least the link waits for any
//     request from its start: four waits, each at least the send interval.
//  2. Not Done over a refusal: no request of a done operation was refused without a copy of it
//     answered with success (a log read's closing request aside: its refusal is its answer; and a
//     shift that a dropped frame took back, the link's stated limit); and an operation of many requests is not Done while a copy of one of
//     its requests is still to be answered within the least the link awaits it (lingerBound),
//     unless a copy of its function was answered after a newer request went out (the link's stated
//     limit: that answer is taken by the newer request).
//  3. Not red (Failed, doubt or not) when the station refused nothing of the operation, every
//     answer to its copies was honest, no answer of its functions came for a frame of another
//     operation meanwhile, and every copy's answer came before a newer request of its function
//     was written and within the least the link awaits it (lingerBound; later, the link may take
//     it for the newer request or pair it with nothing: its stated limit).
//  4. A station silent for good is given up: the time from its silence to the loss is measured
//     (silentGiveUpMs) and must stay within SilentBoundMs.
//  5. Every operation ends exactly once (none twice, none left running once all is over).
//  6. An operation all of whose copies are answered or dropped ends within EndBoundMs of the
//     later of its last answer and its last write.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "frame/datsmsg.h"
#include "initServices/settingsservice.h"
#include "link/client.h"
#include "link/serialports.h"
#include "station-sim/sim_ordinary.h"
#include "station-sim/sim_status.h"

namespace linkmodel {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

constexpr int StationType = 102;
constexpr quint8 StationByte = 1;
constexpr int MarginMs = 300;
constexpr qint64 SilentBoundMs = 10 * 60 * 1000;
constexpr int StepMs = 50;                   // the longest the clock moves without a send step
// The station's present moment when its logs are filled: a run does not depend on the time of day.
const QDateTime StationNow(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);

// Where every choice comes from: a number below n.
using Pick = std::function<quint32(quint32 n)>;

inline Pick seeded(quint32 seed)
{
    auto gen = std::make_shared<std::mt19937>(seed);
    return [gen](quint32 n) { return n == 0 ? 0u : quint32((*gen)() % n); };
}

// The scenario's fixed knobs; the rest is chosen as the run goes.
struct Scenario {
    int intervalMs = 1000;          // SendMessageTimer
    int pollMs = 1000;              // the main window's status poll
    int operations = 4;             // operations started one after the other
    // Per mille: how often a frame is refused, dropped, answered slowly (past the interval), and
    // how often a copy's answer changes honestly; cancels of an operation, retries right after.
    int refusePm = 0, dropPm = 0, slowPm = 100, changePm = 300, cancelPm = 300, retryPm = 700;
    int fastMaxMs = 60;             // a fast answer takes 2 .. this
    int silentAfterOp = -1;         // the station falls silent as this operation starts (-1: never)
    QList<Kind> kinds;              // when set: the operations in this order
    QList<quint8> errors = {1, 2, 3, 4, 5, 6, 7};
};

inline Scenario randomScenario(const Pick &pick)
{
    Scenario s;
    static const int intervals[] = {1000, 2000, 5000};
    s.intervalMs = intervals[pick(3)];
    s.pollMs = pick(2) ? 15000 : 1000;
    s.operations = 2 + int(pick(5));
    s.refusePm = pick(3) == 0 ? int(pick(80)) : 0;
    s.dropPm = pick(3) == 0 ? int(pick(150)) : 0;
    s.slowPm = int(pick(400));
    s.changePm = int(pick(1000));
    s.cancelPm = int(pick(700));
    s.retryPm = int(pick(1000));
    s.fastMaxMs = 2 + int(pick(800));
    s.silentAfterOp = pick(5) == 0 ? int(pick(quint32(s.operations))) : -1;
    return s;
}

// The settings the link reads, in the settings' cache alone: each run its own, whatever ran
// before. A settings file rewritten for each run would not do: QSettings takes a file of the same
// size rewritten within the file system's timestamp granularity for the one it read before.
inline void useInterval(int ms)
{
    SettingsService::resetCacheForTests();
    SettingsService settings;
    settings.setCacheOnly(QStringLiteral("SendMessageTimer"), ms);
    settings.setCacheOnly(QStringLiteral("statusTimer"), 1);
    settings.setCacheOnly(QStringLiteral("MSK_timeZone"), 3);
    settings.setCacheOnly(QStringLiteral("timingError"), 60);
    settings.setCacheOnly(QStringLiteral("ConfigReadMaxParams"), 20000);
}

inline QString kindName(Kind k)
{
    switch (k) {
    case Kind::LogRead: return QStringLiteral("log read");
    case Kind::ConfigRead: return QStringLiteral("config read");
    case Kind::ConfigWrite: return QStringLiteral("config write");
    case Kind::Statistic: return QStringLiteral("WAN statistics");
    case Kind::Abonents: return QStringLiteral("SIP subscribers");
    case Kind::Status: return QStringLiteral("status");
    default: return QStringLiteral("other");
    }
}

inline QString outcomeName(Outcome o)
{
    static const char *const names[] = {"done", "refused", "failed", "lost", "closed"};
    return QString::fromLatin1(names[int(o)]);
}

class Model
{
public:
    Model(const Scenario &scenario, Pick pick) : sc(scenario), pick(std::move(pick))
    {
        // The link walks hashes (its operations as a station is given up): the same order each run.
        qSetGlobalQHashSeed(0);
        useInterval(sc.intervalMs);
        allowanceMs = qint64(RequestQueue::MaxResends + 1) * sc.intervalMs - MarginMs;
        endBoundMs = 2 * qint64(RequestQueue::MaxResends + 1) * sc.intervalMs + 1000;
        ident = Client::senderIdent(0x7F000001, 50101, StationByte);
        ordinary.stationType = StationType;
        ordinary.config = simDefaultConfig(StationType);
        ordinary.configBlockSize = 4;
        ordinary.wanRecords = {QByteArray(42, '\1'), QByteArray(42, '\2')};
        for (int slot : {0, 3, 9}) {
            SimSipAbonent a;
            a.registered = QByteArray::fromHex("1a0c0e0a0000");
            a.name = "abonent" + QByteArray::number(slot);
            ordinary.sipAbonents.insert(slot, a);
        }
        simFillDemoLogs(status, StationNow);
        status.clockBytes = simClockBytes(StationNow);
        status.stationType = StationType;
        status.recordsPerPart = 5;
        link = std::make_unique<SERIALPORTS>();
        link->setWriteWithoutConnection(true);
        link->holdClock();
        hook();
    }

    // Runs the scenario to its end and lets everything settle; `faults` says what broke.
    void run()
    {
        while (started < sc.operations || current != 0 || cancelAt >= 0) {
            step();
            if (now > 30 * 60 * 1000)
                break;
        }
        // All asked: no more polls; whatever runs ends, by its answers or by the loss.
        // A silent station is still polled until it is given up, as the main window does.
        if (silentAt < 0)
            nextPoll = -1;
        const qint64 until = now + SilentBoundMs + 60000;
        while (now < until && (!running.isEmpty() || !link->queue().isEmpty() || pendingAnswers()
                               || (silentAt >= 0 && !givenUpAfterSilence)))
            step();
        nextPoll = -1;
        while (now < until && (!running.isEmpty() || !link->queue().isEmpty()))
            step();
        checkDone();
        for (auto it = running.cbegin(); it != running.cend(); ++it)
            fault(QStringLiteral("5: %1 #%2 never ended").arg(kindName(it.value().kind)).arg(it.key()));
        if (silentAt >= 0 && silentGiveUpMs < 0 && !givenUpAfterSilence)
            fault(QStringLiteral("4: the silent station was never given up"));
    }

    QStringList faults;
    QStringList timeline;
    qint64 silentGiveUpMs = -1;         // from the silence to the loss
    int cancels = 0;

    QString report(int lines = 120) const
    {
        QStringList out = faults;
        out << QStringLiteral("scenario: interval %1 ms, poll %2 ms, %3 operations, refuse %4, drop %5, slow %6, "
                              "change %7, cancel %8, retry %9")
                   .arg(sc.intervalMs).arg(sc.pollMs).arg(sc.operations).arg(sc.refusePm).arg(sc.dropPm)
                   .arg(sc.slowPm).arg(sc.changePm).arg(sc.cancelPm).arg(sc.retryPm);
        // The run up to its first fault and a little after, else its end.
        int end = timeline.size();
        for (int i = 0; i < timeline.size(); ++i)
            if (timeline.at(i).contains(QLatin1String(" FAULT "))) {
                end = std::min(int(timeline.size()), i + 10);
                break;
            }
        out << timeline.mid(std::max(0, end - lines), std::min(end, lines));
        return out.join(QLatin1Char('\n'));
    }

    // ---- driving, for a test that scripts its own run ----
    SERIALPORTS &serialPorts() { return *link; }
    qint64 clock() const { return now; }
    void startOperation(Kind kind) { start(kind); }
    void cancelOperation() { cancel(); }
    void fallSilent() { goSilent(); }
    void advanceTo(qint64 t) { while (now < t) step(t); }
    bool idle() const { return current == 0; }
    int lastOperation() const { return lastStarted; }

private:
    struct Written {
        qint64 at = 0;
        int epoch = 0;
        quint64 request = 0;
        int owner = 0;
        quint8 function = 0;
        bool dropped = false;
        bool refused = false;
        bool changed = false;           // an honest change from the answer to an earlier copy
        bool delivered = false;         // its time has come
        bool arrived = false;           // and the answer reached the link
        qint64 answerAt = -1;
        QByteArray answer;              // with CRC
    };
    struct Op {
        Kind kind = Kind::Other;
        qint64 startedAt = 0;
        bool unprovable = false;        // invariant 3's premise broken
        bool shifted = false;           // a copy of its function answered after a newer request went out
        bool lostFrame = false;         // a frame of its function dropped while it ran
        qint64 settledAt = -1;          // all its copies answered or dropped
    };

    void fault(const QString &what)
    {
        const QString line = QStringLiteral("t=%1 FAULT %2").arg(now).arg(what);
        if (!faults.contains(line))
            faults << line;
        timeline << line;
    }
    void note(const QString &what) { timeline << QStringLiteral("t=%1 %2").arg(now).arg(what); }
    bool chance(int perMille) { return perMille > 0 && int(pick(1000)) < perMille; }

    void hook()
    {
        QObject::connect(link.get(), &SERIALPORTS::writtenWithoutConnection, [this](const QByteArray &f, const QByteArray &) {
            written(f);
        });
        QObject::connect(link.get(), &SERIALPORTS::reopenedWithoutConnection, [this](const QByteArray &) {
            ++epoch;
            note(QStringLiteral("connection opened anew (epoch %1)").arg(epoch));
        });
        QObject::connect(link.get(), &SERIALPORTS::lostConnection, [this](const QByteArray &) {
            note(QStringLiteral("station given up"));
            if (silentAt >= 0) {
                if (!givenUpAfterSilence) {
                    givenUpAfterSilence = true;
                    silentGiveUpMs = now - silentAt;
                    if (silentGiveUpMs > SilentBoundMs)
                        fault(QStringLiteral("4: silent station given up only after %1 ms").arg(silentGiveUpMs));
                }
            } else if (withinAllowance) {
                fault(QStringLiteral("1: given up while the station answers within its allowance"));
            }
        });
        QObject::connect(link.get(), &SERIALPORTS::WriteInConsole, [this](int level, const QString &line, const QByteArray &) {
            if (level <= 3)
                note(QStringLiteral("  link (%1): %2").arg(level).arg(line.left(160)));
        });
        QObject::connect(link.get(), &SERIALPORTS::operationEnded, [this](const SERIALPORTS::OperationEnd &e) {
            ended(e);
        });
        // As the configuration window asks: the read-settings sequence counts from the first block.
        QObject::connect(link.get(), &SERIALPORTS::takeAllSettStatusMarker, [this](quint8 firstPartSign) {
            if (firstPartSign == 1)
                configSequence = 0;
            if (link->operationRunning(ident, Kind::ConfigRead) && current == link->operationId(ident, Kind::ConfigRead))
                link->sendReqReadConfigNext(StationByte, ident, ++configSequence, 0, 0);
        });
        QObject::connect(link.get(), &SERIALPORTS::takeLogStatusMarker, [this](int lastMsg) {
            if (currentKind != Kind::LogRead || current == 0 || closingAsked)
                return;
            if (lastMsg == 1) {
                closingAsked = true;
                link->sendReqReadLogNext(StationByte, ident, QStringLiteral("APP"), ++logPart, 0xFF);
                // Its refusal is its answer: the read goes on.
                const QList<RequestQueue::Request> queued = link->queue().queued();
                if (!queued.isEmpty())
                    closingRequests.insert(queued.last().id);
                link->endLogRead(ident, true);
            } else {
                link->sendReqReadLogPart(StationByte, ident, ++logPart, QStringLiteral("APP"), 0, 0xFF);
            }
        });
    }

    // A frame the link wrote: the station takes it at once and answers when its turn has come.
    void written(const QByteArray &frame)
    {
        Written w;
        w.at = now;
        w.epoch = epoch;
        w.function = DATSMsg::functionCode(frame);
        for (const RequestQueue::Request &r : link->queue().queued())
            if (r.ATCIDent == ident && r.frame == frame) {
                w.request = r.id;
                w.owner = r.owner;
                break;
            }
        int copy = 0;
        bool answeredBefore = false;
        for (const Written &o : qAsConst(sends))
            if (o.request == w.request && w.request != 0) {
                ++copy;
                answeredBefore = answeredBefore || o.answerAt >= 0;
            }
        QString what;
        if (silentAt >= 0) {
            w.dropped = true;
            what = QStringLiteral("silent");
        } else if (chance(sc.dropPm)) {
            w.dropped = true;
            withinAllowance = false;
            for (auto it = ops.begin(); it != ops.end(); ++it)
                if (running.contains(it.key()) && (it.key() == w.owner || functionsOf(it.key()).contains(w.function)))
                    it.value().lostFrame = true;
            what = QStringLiteral("dropped");
        } else {
            const qint64 begin = std::max(now, busyUntil);
            qint64 work = 2 + pick(quint32(std::max(1, sc.fastMaxMs - 1)));
            if (chance(sc.slowPm))
                work = sc.intervalMs / 2 + pick(quint32(allowanceMs - sc.intervalMs / 2));
            work = std::min(work, allowanceMs);
            w.answerAt = begin + work;
            busyUntil = w.answerAt;
            w.answer = answerTo(frame, w, copy > 0 && answeredBefore);
            what = QStringLiteral("answer at %1 (work %2 ms%3%4)")
                       .arg(w.answerAt).arg(work)
                       .arg(w.refused ? QStringLiteral(", refused") : QString())
                       .arg(w.changed ? QStringLiteral(", changed") : QString());
        }
        note(QStringLiteral("write %1 req %2 copy %3 of #%4 epoch %5: %6")
                 .arg(w.function, 2, 16, QLatin1Char('0')).arg(w.request).arg(copy + 1).arg(w.owner).arg(epoch).arg(what));
        sends << w;
    }

    QByteArray answerTo(const QByteArray &frame, Written &w, bool copyOfAnswered)
    {
        const bool ofOperation = w.function != code(DATSFunction::ReadStatus);
        if (ofOperation && chance(sc.refusePm)) {
            w.refused = true;
            QByteArray a;
            a.append(char(StationByte)).append(char(w.function | DATSMsg::ExceptionBit)).append(char(0)).append(char(1));
            a.append(char(sc.errors.at(int(pick(quint32(sc.errors.size()))))));
            return DATSMsg::withCRC(a);
        }
        // A copy of a request is answered as the request was (the station serves what the
        // request asks for), but for what may honestly change between two answers: the status
        // byte, a SIP subscriber's state, a last log part grown by a record.
        QByteArray a = firstAnswers.value(w.request);
        if (a.isEmpty() || w.request == 0) {
            QList<QByteArray> answers;
            bool closeAfter = false;
            if (!simAnswerOrdinary(ordinary, frame, answers, closeAfter))
                simAnswerStatus(status, frame, answers, ordinary.logDays);
            if (answers.isEmpty())
                answers << simAnswerFrame(StationByte, w.function, QByteArray(1, char(1)));
            a = answers.first();
            firstAnswers.insert(w.request, a);
        }
        if (copyOfAnswered && a.size() > 4 && chance(sc.changePm)) {
            w.changed = true;
            if (w.function == code(DATSFunction::ReadLog)) {
                a = grown(a);
            } else {
                a[4] = char(quint8(a.at(4)) == 1 ? 2 : 1);
                if (w.function == code(DATSFunction::RegistrAbonents))
                    for (int at = 12; at + 7 < a.size(); at += 8 + quint8(a.at(at + 7)))
                        a[at] = char(quint8(a.at(at)) == 3 ? 1 : 3);
            }
        }
        return DATSMsg::withCRC(a);
    }

    // A last log part with one more record at its end (the last one again: written meanwhile).
    static QByteArray grown(const QByteArray &part)
    {
        if (part.size() < 9 || quint8(part.at(6)) != 1 || quint8(part.at(7)) == 0)
            return part;
        int at = 8, last = -1;
        while (at < part.size()) {
            last = at;
            at += 1 + quint8(part.at(at));
        }
        if (at != part.size() || last < 0)
            return part;
        QByteArray out = part + part.mid(last);
        out[7] = char(quint8(part.at(7)) + 1);
        const QByteArray len = DATSMsg::lengthBytes(out.size() - DATSMsg::HeaderSize);
        out[2] = len.at(0);
        out[3] = len.at(1);
        return out;
    }

    void goSilent()
    {
        if (silentAt >= 0)
            return;
        silentAt = now;
        withinAllowance = false;
        note(QStringLiteral("the station falls silent"));
    }

    bool pendingAnswers() const
    {
        for (const Written &w : sends)
            if (!w.delivered && w.answerAt > now && w.epoch == epoch)
                return true;
        return false;
    }

    void deliver(Written &w)
    {
        w.delivered = true;
        if (w.epoch != epoch || silentAt >= 0) {
            note(QStringLiteral("answer to req %1 not delivered (old connection or silent)").arg(w.request));
            return;
        }
        // The premise of invariant 3: a copy answered after a newer request of its function went
        // out may be taken for it; an answer of a function during another operation of it.
        // So may a copy answered past the least the link awaits it: it pairs with nothing.
        bool late = false;
        for (const Written &o : qAsConst(sends))
            if (o.function == w.function && o.request > w.request && o.epoch == w.epoch && o.at < now)
                late = true;
        if (w.answerAt > lingerBound(w))
            late = true;
        for (auto it = ops.begin(); it != ops.end(); ++it) {
            if (!running.contains(it.key()))
                continue;
            const bool mine = it.key() == w.owner;
            const bool ofMine = functionsOf(it.key()).contains(w.function);
            if ((mine && (late || w.refused)) || (!mine && ofMine))
                it.value().unprovable = true;
            if (late && ofMine)
                it.value().shifted = true;
        }
        w.arrived = true;
        note(QStringLiteral("answer to req %1 of #%2 delivered%3").arg(w.request).arg(w.owner)
                 .arg(late ? QStringLiteral(" (after a newer request of its function)") : QString()));
        link->slot_insertInBuf(w.answer, ident, StationType);
    }

    // The least the link awaits a copy of an answered request: as long as the answer took from
    // the first send and the margin, from the copy's send or the station's last answer, within
    // the longest wait. A copy answered later may be taken as dropped (the link's stated limit).
    qint64 lingerBound(const Written &copy) const
    {
        qint64 firstSent = -1, firstAnswer = -1, lastArrival = -1;
        for (const Written &w : sends) {
            if (w.arrived)
                lastArrival = std::max(lastArrival, w.answerAt);
            if (w.request != copy.request)
                continue;
            if (firstSent < 0)
                firstSent = w.at;
            if (w.arrived && (firstAnswer < 0 || w.answerAt < firstAnswer))
                firstAnswer = w.answerAt;
        }
        if (firstAnswer < 0)
            return copy.at + RequestQueue::MaxWaitMs;
        return std::min(std::max(copy.at, lastArrival) + (firstAnswer - firstSent) + RequestQueue::LingerMarginMs,
                        copy.at + std::max<qint64>(RequestQueue::MaxWaitMs, sc.intervalMs));
    }

    QSet<quint8> functionsOf(int owner) const
    {
        QSet<quint8> out;
        for (const Written &w : sends)
            if (w.owner == owner)
                out.insert(w.function);
        return out;
    }

    void ended(const SERIALPORTS::OperationEnd &e)
    {
        note(QStringLiteral("%1 #%2 ends %3%4: %5").arg(kindName(e.kind)).arg(e.id).arg(outcomeName(e.outcome))
                 .arg(e.doubt ? QStringLiteral(" in doubt") : QString()).arg(e.text));
        if (!running.remove(e.id))
            fault(QStringLiteral("5: %1 #%2 ended though not running (twice?)").arg(kindName(e.kind)).arg(e.id));
        if (e.id == current) {
            current = 0;
            startNext = now + pick(3000);
        }
        const Op op = ops.value(e.id);
        if (e.outcome == Outcome::Done) {
            // 2: every request of it answered with success by one of its copies; none still to come.
            QHash<quint64, bool> success;
            QSet<quint64> refused;
            for (const Written &w : qAsConst(sends)) {
                if (w.owner != e.id)
                    continue;
                success[w.request] = success.value(w.request) || (w.arrived && !w.refused);
                if (w.arrived && w.refused && !closingRequests.contains(w.request))
                    refused.insert(w.request);
            }
            // Whether a copy is still to come is known once the link has done what the end is part
            // of: a loss or a reopen right after it means nothing written before can come.
            if (SERIALPORTS::ofManyRequests(e.kind) && !op.shifted && silentAt < 0)
                doneChecks << DoneCheck{e.id, e.kind, now};
            for (auto it = success.cbegin(); it != success.cend(); ++it)
                if (!it.value() && refused.contains(it.key()) && !(op.shifted && op.lostFrame))
                    fault(QStringLiteral("2: %1 #%2 done, but its req %3 was refused and never answered with success")
                              .arg(kindName(e.kind)).arg(e.id).arg(it.key()));
            if (op.settledAt >= 0 && now - op.settledAt > endBoundMs)
                fault(QStringLiteral("6: %1 #%2 done %3 ms after its last answer").arg(kindName(e.kind)).arg(e.id)
                          .arg(now - op.settledAt));
        } else if (e.outcome == Outcome::Failed && SERIALPORTS::ofManyRequests(e.kind) && !op.unprovable
                   && silentAt < 0) {
            fault(QStringLiteral("3: %1 #%2 failed%3 though every answer was its own and honest: %4")
                      .arg(kindName(e.kind)).arg(e.id).arg(e.doubt ? QStringLiteral(" in doubt") : QString()).arg(e.text));
        } else if (e.outcome == Outcome::Lost && silentAt < 0 && withinAllowance) {
            fault(QStringLiteral("1: %1 #%2 lost while the station answers within its allowance").arg(kindName(e.kind)).arg(e.id));
        }
    }

    void track(Kind kind)
    {
        const int id = link->operationId(ident, kind);
        if (id == 0 || running.contains(id) || ops.contains(id))
            return;
        Op op;
        op.kind = kind;
        op.startedAt = now;
        ops.insert(id, op);
        running.insert(id, op);
        if (kind != Kind::Status) {
            current = id;
            currentKind = kind;
            lastStarted = id;
        }
    }

    void start(Kind kind)
    {
        ++started;
        if (sc.silentAfterOp >= 0 && started > sc.silentAfterOp)
            goSilent();
        closingAsked = false;
        logPart = 0;
        note(QStringLiteral("start %1").arg(kindName(kind)));
        switch (kind) {
        case Kind::ConfigWrite: {
            const int n = 1 + int(pick(4));
            for (int i = 0; i < n; ++i)
                link->sendReqSetParam(StationByte, ident, QStringLiteral("SipServer"), QStringLiteral("P%1").arg(i),
                                      QByteArray::number(started * 10 + i), 1);
            break;
        }
        case Kind::ConfigRead:
            link->sendReqReadAllConfig(StationByte, ident);
            break;
        case Kind::LogRead: {
            const QDate today = StationNow.date();
            const QByteArray day = QByteArray() + char(today.year() - 2000) + char(today.month()) + char(today.day())
                                   + QByteArray(3, '\0');
            link->beginLogRead(ident);
            link->sendReqReadLog(StationByte, ident, QStringLiteral("APP"), day, day, 0, 0xFF, 0);
            break;
        }
        case Kind::Statistic:
            link->sendReqStatisticSSPD(StationByte, ident, 1);
            link->askedAll(ident, kind, QStringLiteral("WAN done"));
            break;
        case Kind::Abonents:
            link->sendReqRegistrAbonents(StationByte, ident, 0, QByteArray::fromHex("90400000000000"));
            link->askedAll(ident, kind, QStringLiteral("SIP done"));
            break;
        default:
            break;
        }
        track(kind);
        if (current != 0 && chance(sc.cancelPm))
            cancelAt = now + 1 + pick(quint32(4 * RequestQueue::MaxResends * sc.intervalMs));
    }

    void cancel()
    {
        cancelAt = -1;
        if (current == 0)
            return;
        ++cancels;
        note(QStringLiteral("cancel %1 #%2").arg(kindName(currentKind)).arg(current));
        running.remove(current);
        if (currentKind == Kind::LogRead)
            link->endLogRead(ident, false);
        else
            link->endOperation(ident, currentKind);
        current = 0;
        // Tried again at once, or something else after a while.
        if (chance(sc.retryPm))
            retry = currentKind;
        startNext = now + (retry != Kind::Other ? pick(500) : pick(3000));
    }

    Kind nextKind()
    {
        if (retry != Kind::Other) {
            const Kind k = retry;
            retry = Kind::Other;
            return k;
        }
        if (!sc.kinds.isEmpty())
            return sc.kinds.at((started) % sc.kinds.size());
        static const Kind kinds[] = {Kind::ConfigWrite, Kind::ConfigRead, Kind::LogRead, Kind::Statistic, Kind::Abonents};
        return kinds[pick(5)];
    }

    // Everything due at `now`, then the clock moves on to the next thing due (at most StepMs, and
    // not past `limit`).
    void step(qint64 limit = -1)
    {
        checkDone();
        // Answers due now, in the order the station gives them.
        for (;;) {
            int first = -1;
            for (int i = 0; i < sends.size(); ++i)
                if (!sends.at(i).delivered && sends.at(i).answerAt >= 0 && sends.at(i).answerAt <= now
                    && (first < 0 || sends.at(i).answerAt < sends.at(first).answerAt))
                    first = i;
            if (first < 0)
                break;
            deliver(sends[first]);
        }
        settleOps();
        if (nextPoll >= 0 && nextPoll <= now) {
            link->sendReqReadStatus(StationByte, ident, 0, false, false);
            track(Kind::Status);
            nextPoll = now + sc.pollMs;
        }
        if (cancelAt >= 0 && cancelAt <= now)
            cancel();
        if (limit < 0 && current == 0 && started < sc.operations && startNext >= 0 && startNext <= now)
            start(nextKind());
        link->writeByTimer();
        qint64 next = now + StepMs;
        auto soon = [&](qint64 t) { if (t > now) next = std::min(next, t); };
        for (const Written &w : qAsConst(sends))
            if (!w.delivered && w.answerAt >= 0)
                soon(w.answerAt);
        soon(nextPoll);
        soon(cancelAt);
        soon(startNext);
        soon(link->queue().wakeAt());
        if (limit >= 0)
            next = std::min(next, limit);
        link->advanceClock(next - now);
        now = next;
    }

    // An operation whose copies are all answered or dropped (invariant 6 counts from then).
    struct DoneCheck { int id; Kind kind; qint64 at; };
    QList<DoneCheck> doneChecks;
    void checkDone()
    {
        for (const DoneCheck &d : qAsConst(doneChecks))
            for (const Written &w : qAsConst(sends))
                if (w.owner == d.id && !w.dropped && w.epoch == epoch && w.answerAt > d.at && w.answerAt <= lingerBound(w))
                    fault(QStringLiteral("2: %1 #%2 done at %3 while its req %4 is still to be answered (at %5)")
                              .arg(kindName(d.kind)).arg(d.id).arg(d.at).arg(w.request).arg(w.answerAt));
        doneChecks.clear();
    }

    void settleOps()
    {
        for (auto it = ops.begin(); it != ops.end(); ++it) {
            if (!running.contains(it.key()) || it.value().settledAt >= 0 || it.value().kind == Kind::Status)
                continue;
            qint64 last = -1;
            bool open = false, any = false;
            for (const Written &w : qAsConst(sends)) {
                if (w.owner != it.key())
                    continue;
                any = true;
                if (!w.dropped && !w.delivered && w.epoch == epoch)
                    open = true;
                last = std::max(last, w.delivered ? w.answerAt : w.at);
            }
            if (any && !open && !link->queue().containsOwned(ident, it.key()))
                it.value().settledAt = last;
        }
    }

    Scenario sc;
    Pick pick;
    std::unique_ptr<SERIALPORTS> link;
    QByteArray ident;
    SimOrdinaryState ordinary;
    SimStatusState status;
    qint64 allowanceMs = 0;
    qint64 endBoundMs = 0;
    qint64 now = 0;
    qint64 busyUntil = 0;
    int epoch = 0;
    QList<Written> sends;
    QHash<quint64, QByteArray> firstAnswers;
    QSet<quint64> closingRequests;              // a log read's closing requests     // by request: the station's answer to its first copy
    QHash<int, Op> ops;
    QHash<int, Op> running;
    int current = 0;
    Kind currentKind = Kind::Other;
    Kind retry = Kind::Other;
    int started = 0;
    int lastStarted = 0;
    qint64 nextPoll = 0;                // asked as soon as the station is connected
    qint64 cancelAt = -1;
    qint64 startNext = 0;
    qint64 silentAt = -1;
    bool givenUpAfterSilence = false;
    bool withinAllowance = true;
    bool closingAsked = false;
    int logPart = 0;
    int configSequence = 0;
};

} // namespace linkmodel
