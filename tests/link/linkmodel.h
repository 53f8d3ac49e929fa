#pragma once

// A model check of the link on its own clock: SERIALPORTS without a connection
// (setWriteWithoutConnection, holdClock) against a station that works one request at a time, in
// arrival order, driven as the program drives it: the station's status asked at connect and
// polled (and its further parts asked as the marker asks for them, as the main window does), and
// operations (a configuration write or read, a log read, WAN statistics, SIP subscribers), at
// times a second one queued behind the first, cancelled at any moment and tried again. Every
// choice (answer times, refusals, dropped copies, honest changes between the answers to two
// copies, answers sent twice, silence, the station closing the connection, the program's stalls)
// comes from one source of numbers: a seeded generator for the tests, the fuzz input for the fuzz
// target. Header only: it is shared by tests/link and tests/fuzz.
//
// What the model knows and the link does not: which written frame each answer answers, whether
// the station refused it, and when every answer will come. A frame written before the station's
// connection was opened anew is still worked on (the station may be busy with it) but its
// answer never arrives. A station that closes the connection works on nothing it was sent.
//
// The station works a copy of a request it has worked before as the scenario draws it,
// independently of the first time: as long, shorter, a little longer (0.3 .. 1 s more), much
// longer, or past the link's allowance; or now and then (varyPm) anew, as any frame. It may refuse
// an operation's last request (a write's last parameter), every copy of it, and now and then
// (twicePm) it sends an answer a second time, up to two send intervals later: the one thing here
// the link cannot tell from its order (a stated limit). A frame is "in time" when the
// station took no longer for it than the link allows for it (RequestQueue: owed work): the least
// allowance (AllowanceMs = (MaxResends + 1) x SendMessageTimer - Margin, the least the link waits
// for any request: four waits, each at least the send interval), a copy of a request already
// answered too (owed as long as that answer took, it lapses when still owed past that, and is
// owed the whole allowance again).
//
// The program stalls now and then (100 .. 800 ms): its timers and reads are held, the station
// works on, and what it answers meanwhile waits on the socket. On resume the link's timers run
// first; the answers are read after them, but for what the link reads itself before a step a
// timer made due (SERIALPORTS::setReadWaiting: every answer sent by then, in order, taken as a
// socket's read is, without a step of its own).
//
// Invariants (each violation is one line of `faults`):
//  1. Not given up (Lost, lostConnection) for a request the station answered in time: a copy of it
//     answered within AllowanceMs of when the station could begin on it, and every frame the
//     station worked on from the link's last answer before the request up to that answer in time.
//  2. Not Done before the station carried out every request of the operation: each answered with
//     success by the station by then (a log read's closing request answered either way: its
//     refusal is its answer), so that a write is never green while the station still works on,
//     or refused, a parameter of it (a false green, counted). An answer sent twice may shift the
//     answers past what the link can see (its stated limit), but a refusal of the request that
//     reached the link before the end may never pass for the success taken. Nor Done over a refusal: no request
//     of a done operation was refused without a copy of it answered with success; and an
//     operation of many requests is not Done while a copy of one of its requests is still to be
//     answered within the least the link awaits it (lingerBound).
//  3. Not red (Failed, doubt or not) when the station refused nothing of the operation, every
//     answer to its copies was honest and came before a newer request of its function was written
//     and within the least the link awaits it, and no answer of its functions came for a frame of
//     another operation meanwhile. One in doubt with another operation of the station whose
//     premise broke is not judged: the station put back in step ends all its operations red.
//  4. A station silent for good is given up within the link's own bound: the request given up
//     at most a minute of owed work and its four waits after its first send (each wait its
//     function's: the send interval or the learned answer time with four variations, whichever
//     is longer, doubled up to four times after an answer that came only after a resend, at most
//     a minute; bounded here from the answers the station gave), and the station within
//     silentBound() of its silence; each bound later by what the program's stalls held its
//     copies back (the link times a wait from its copy's real send).
//  5. Every operation ends exactly once (none twice, none left running once all is over).
//  6. An operation of many requests ends done neither before the least guard after the last
//     answer of each of its functions (the margin and the least the station worked on a request
//     of it, as the link can see it; a connection closed in a write's guard ends it done at once,
//     the link's rule), nor later than its copies may still be awaited (lingerMost: as long as
//     the answer took from the first send, four variations and the margin, from the copy's send
//     or the last answer of its own function, a minute after the send at most) and its guards
//     allow (twice the longest clean answer of the function, or the longest answer of it from its
//     first send, and the margin, after the function's last answer), a stall's end for a moment
//     within it.
//  7. Nothing is written while the link reads what waits for it before a timed step: what it
//     reads there is taken as a socket's read is, without a step of its own.
//
// Counted for the sweeps (summary): false greens (over an honest station, and apart those where
// an answer came twice), operations ended red in doubt (and of them those where no answer was
// taken by a newer request and none came twice), answers of the link's own copies taken by a
// newer request, losses while the station still works off what it was sent before the request
// given up (or while its answer waits unread), stalls, answers sent twice, and what owed work a
// silent station's loss shows at least.
//
// Limits. Where an invariant would fail but the run shows one of the link's stated limits at
// work (Limit: more than a minute of owed work, a copy worked past its whole allowance,
// a copy answered past its linger or more than a minute after its send, an answer sent twice),
// the run tells that limit (`limits`, `limitsMet`) instead of a fault. A copy's answer taken by a
// newer request of its function, a shift the guard does not see (but one an answer sent twice
// started), and a station given up that owes nothing are limits no more (stated()): the link
// keeps a copy awaited on its connection and opens a new one before the function's next request,
// and a station given up still owes what it was sent.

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
#include <set>
#include <utility>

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
constexpr int StepMs = 50;                   // the longest the clock moves without a send step
constexpr quint8 BusyError = 4;              // "Устройство занято"
// The station's present moment when its logs are filled and its clock read: a run does not
// depend on the time of day.
const QDateTime StationNow(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
// Invariant 7's fault.
constexpr char WrittenWithinRead[] = "7: a frame written while the link read before a timed step";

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
    // Per mille: a copy of a request worked anew, as any frame, instead of as long as the first
    // time; an operation started while another runs; the station closing the connection during
    // an operation.
    int varyPm = 0, secondPm = 0, closePm = 0;
    int statusParts = 1;            // parts of the status answer, each after the first asked for
    QList<Kind> kinds;              // when set: the operations in this order
    QList<quint8> errors = {1, 2, 3, 4, 5, 6, 7};
    // Per mille, for a copy of a request the station has worked before (and not anew, varyPm): the
    // station works it shorter than the first time, a little longer (0.3 .. 1 s more), much longer
    // (more than a second more, up to the allowance), or past the link's allowance; the rest as
    // long as the first time. The draws are made in this order, each from what the ones before
    // left.
    int shorterPm = 0, longerPm = 0, muchLongerPm = 0, beyondPm = 0;
    // Per mille: an operation's last request (a write's last parameter, a WAN or SIP request) is
    // refused by the station, every copy of it (a copy after the first as busy, now and then).
    int lastRefusePm = 0;
    // The program stalls about every stallEveryMs (0: never) for stallMinMs .. stallMaxMs: its
    // timers and reads are held while the station works on.
    int stallEveryMs = 0, stallMinMs = 100, stallMaxMs = 800;
    // Per mille: the station sends an answer a second time, up to two send intervals later (the
    // link's stated limit: a shift that only the content checks and the guard can see).
    int twicePm = 0;
};

// The stall lengths a seeded scenario draws from, one range per run.
constexpr int StallRanges[][2] = {{100, 200}, {200, 400}, {400, 600}, {600, 800}};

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
    s.varyPm = pick(3) == 0 ? int(pick(300)) : 0;
    s.secondPm = pick(3) == 0 ? int(pick(1000)) : 0;
    s.closePm = pick(5) == 0 ? int(pick(300)) : 0;
    s.statusParts = 1 + int(pick(3));
    // Drawn after the knobs above, so that those stay what they were for each seed.
    if (pick(3) != 0) {
        s.shorterPm = int(pick(300));
        s.longerPm = int(pick(400));
        s.muchLongerPm = int(pick(250));
        s.beyondPm = pick(3) == 0 ? int(pick(100)) : 0;
    }
    s.lastRefusePm = pick(3) == 0 ? int(pick(600)) : 0;
    if (pick(3) != 0) {
        const int range = int(pick(4));
        s.stallMinMs = StallRanges[range][0];
        s.stallMaxMs = StallRanges[range][1];
        s.stallEveryMs = 1000 + int(pick(10000));
    }
    s.twicePm = pick(4) == 0 ? int(pick(40)) : 0;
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

// The link's limits: where the model meets a stated one at work, an invariant that would have
// failed is told as that limit (`limits`, with the words of docs/link.md), never passed over.
enum class Limit {
    ShiftTaken,             // a copy answered late, after a newer request of its function went out
    LingerPassed,           // a copy answered past the time its other copies are awaited
    ShiftNotSeen,           // a shift not seen by the guard
    OwedMinute,             // more than a minute of owed work before a request
    GivenUpOwesNothing,     // a station given up still working on what it was sent (no more: it owes it)
    CopyTakesAsLong,        // a copy of an answered request worked past its whole allowance
    LingerCap,              // a copy answered more than a minute after its send
    AnsweredTwice,          // the station sent one answer twice: a shift only content and guard can see
};

// Limits the link states no more. A copy is never presumed dropped on a connection that goes on:
// no answer of the link's own copies is taken by a newer request, and no shift of the kind is
// left for the guard (a shift an answer sent twice starts is AnsweredTwice). A station given up
// still owes what it was sent. A run that shows one of these has found a fault.
inline bool stated(Limit l)
{
    return l != Limit::ShiftTaken && l != Limit::ShiftNotSeen && l != Limit::GivenUpOwesNothing;
}

inline uint qHash(Limit l, uint seed = 0)
{
    return ::qHash(int(l), seed);
}

inline QString limitName(Limit l)
{
    static const char *const names[] = {"shift taken", "linger passed", "shift not seen",
                                        "owed past a minute", "given up owes nothing", "copy takes as long", "linger cap",
                                        "answered twice"};
    return QString::fromLatin1(names[int(l)]);
}

// Each limit in the words of docs/link.md.
inline QString limitWords(Limit l)
{
    switch (l) {
    case Limit::ShiftTaken:
        return QStringLiteral("(none any more) A copy is never presumed dropped on a connection that goes on, so no "
                              "answer of the link's own copies can be taken by a newer request.");
    case Limit::LingerPassed:
        return QStringLiteral("An operation ends done once its copies' lingers and its guard have passed; a copy that "
                              "lapsed does not hold it.");
    case Limit::ShiftNotSeen:
        return QStringLiteral("A shift whose answer left over comes later than the guard (the station's answer time "
                              "jumping past four variations right at the operation's last request) is not seen, and "
                              "neither is a shift that a frame lost on the way takes back before the end.");
    case Limit::OwedMinute:
        return QStringLiteral("What a request waits for is counted at most a minute");
    case Limit::GivenUpOwesNothing:
        return QStringLiteral("a station whose connection closed owes nothing");
    case Limit::CopyTakesAsLong:
        return QStringLiteral("The owed work of an answered request's other copies is an estimate until it lapses: a "
                              "copy the station works on longer than its whole allowance may get a later request given "
                              "up behind it.");
    case Limit::LingerCap:
        return QStringLiteral("and at most a minute after the copy's send");
    case Limit::AnsweredTwice:
        return QStringLiteral("What the link cannot tell apart is a station that answers one frame twice, or answers "
                              "out of order: it starts a shift that only the content checks and the guard can see.");
    }
    return QString();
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
        longestWaitMs = std::max<qint64>(RequestQueue::MaxWaitMs, sc.intervalMs);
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
        status.stationType = StationType;
        status.recordsPerPart = 5;
        status.clockBytes = simClockBytes(StationNow);
        status.statusDataCodes.clear();
        for (int part = 1; part < sc.statusParts; ++part)
            status.statusDataCodes << 1;
        status.statusDataCodes << 4;
        link = std::make_unique<SERIALPORTS>();
        link->setWriteWithoutConnection(true);
        link->holdClock();
        // What the station has sent by the time the link reads its socket before a step a timer
        // made due: after a stall, the answers that wait there, handed over as one read.
        link->setReadWaiting([this](const QByteArray &) {
            QList<SERIALPORTS::ReadFrame> read;
            // A read inside another (a step the link took within that one) leaves it running.
            QList<SERIALPORTS::ReadFrame> *const outer = std::exchange(reading, &read);
            deliverDue();
            reading = outer;
            return read;
        });
        hook();
    }

    // Runs the scenario to its end and lets everything settle; `faults` says what broke.
    void run()
    {
        while (started < sc.operations || !active.isEmpty() || closedUntil >= 0) {
            step();
            if (now > 30 * 60 * 1000)
                break;
        }
        // All asked: no more polls; whatever runs ends, by its answers or by the loss.
        // A silent station is still polled until it is given up, as the main window does.
        if (silentAt < 0)
            nextPoll = -1;
        const qint64 until = now + silentBound() + 60000;
        while (now < until && (!running.isEmpty() || !link->queue().isEmpty() || pendingAnswers()
                               || (silentAt >= 0 && !givenUpAfterSilence)))
            step();
        nextPoll = -1;
        // No more polls: what is queued ends within the link's bound for a request sent now (a
        // station given up still owes what it was sent, and polls may have run up to `until`).
        const qint64 settled = now + silentBound() + 60000;
        while (now < settled && (!running.isEmpty() || !link->queue().isEmpty()))
            step();
        checkDone();
        for (auto it = running.cbegin(); it != running.cend(); ++it)
            fault(QStringLiteral("5: %1 #%2 never ended").arg(kindName(it.value().kind)).arg(it.key()));
        if (silentAt >= 0 && silentGiveUpMs < 0 && !givenUpAfterSilence)
            fault(QStringLiteral("4: the silent station was never given up"));
    }

    // The seam as it must not be, for a test that invariant 7 is kept: each answer read before a
    // timed step handed over on its own, with a step of its own inside that read.
    bool stepWithinRead = false;

    QStringList faults;
    QStringList limits;                 // what would have been a fault but for a stated limit
    QSet<Limit> limitsMet;
    QStringList timeline;
    qint64 silentGiveUpMs = -1;         // from the silence to the loss
    qint64 silentOwedMs = -1;           // of it, what the longest four waits leave: owed work at least
    int cancels = 0;
    // Counted for the sweeps: operations done before the station carried out all they asked,
    // ended red in doubt (and of them, those with no answer taken by a newer request), answers of
    // a copy that came after a newer request of its function went out, losses while the station
    // still worked on what it was sent, and the program's stalls.
    int falseGreens = 0;
    int redsInDoubt = 0;
    int redsInDoubtNoShift = 0;
    int shiftsTaken = 0;
    int twinAnswers = 0;
    int twinFalseGreens = 0;            // false greens where an answer came twice (not counted above)
    int workingLosses = 0;
    QStringList workingLossNotes;
    int stallCount = 0;

    // One line of counts for a sweep.
    QString summary() const
    {
        return QStringLiteral("faults %1 falseGreens %2 redsInDoubt %3 noShift %4 shifts %5 workingLost %6 stalls %7 "
                              "stallRange %8-%9 limits %10 silentGivenUp %11 twins %12 twinFalseGreens %13 "
                              "silentOwed %14")
            .arg(faults.size()).arg(falseGreens).arg(redsInDoubt).arg(redsInDoubtNoShift).arg(shiftsTaken)
            .arg(workingLosses).arg(stallCount).arg(sc.stallEveryMs > 0 ? sc.stallMinMs : 0)
            .arg(sc.stallEveryMs > 0 ? sc.stallMaxMs : 0).arg(limits.size()).arg(silentGiveUpMs)
            .arg(twinAnswers).arg(twinFalseGreens).arg(silentOwedMs);
    }

    // The longest from a silence to the loss, as the link counts: the next request goes out
    // within a poll and the longest a copy of its function lingers; it is given up at most a
    // minute of owed work and four waits after its first send, each wait at most a minute.
    qint64 silentBound() const
    {
        return sc.pollMs + longestWaitMs + RequestQueue::MaxOwedMs + (RequestQueue::MaxResends + 1) * longestWaitMs
               + StepMs;
    }

    QString report(int lines = 120) const
    {
        QStringList out = faults;
        out << QStringLiteral("scenario: interval %1 ms, poll %2 ms, %3 operations, refuse %4, drop %5, slow %6, "
                              "change %7, cancel %8, retry %9, vary %10, second %11, close %12, status parts %13")
                   .arg(sc.intervalMs).arg(sc.pollMs).arg(sc.operations).arg(sc.refusePm).arg(sc.dropPm)
                   .arg(sc.slowPm).arg(sc.changePm).arg(sc.cancelPm).arg(sc.retryPm).arg(sc.varyPm)
                   .arg(sc.secondPm).arg(sc.closePm).arg(sc.statusParts);
        out << QStringLiteral("copies: shorter %1, longer %2, much longer %3, beyond %4; last refused %5; stalls every "
                              "%6 ms, %7-%8 ms")
                   .arg(sc.shorterPm).arg(sc.longerPm).arg(sc.muchLongerPm).arg(sc.beyondPm).arg(sc.lastRefusePm)
                   .arg(sc.stallEveryMs).arg(sc.stallMinMs).arg(sc.stallMaxMs);
        if (sc.twicePm > 0)
            out.last() += QStringLiteral("; answered twice %1").arg(sc.twicePm);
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
    void cancelOperation() { if (!active.isEmpty()) cancel(active.last().id); }
    void fallSilent() { goSilent(); }
    void closeConnection() { close(); }
    void advanceTo(qint64 t) { while (now < t) step(t); }
    bool idle() const { return active.isEmpty(); }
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
        int lateWhy = -1;               // a Limit: it arrived after a newer request of its function, or past its linger
        bool inTime = true;             // worked within what the link allows for it
        bool worked = true;             // the station closed the connection before it: never done
        bool twin = false;              // the same answer sent a second time (twins)
        qint64 begin = 0;               // when the station began on it (dropped: would have)
        qint64 work = 0;
        qint64 answerAt = -1;           // when the station sends its answer
        qint64 arrivedAt = -1;          // when the link read it (later than answerAt after a stall)
        QByteArray answer;              // with CRC
    };
    struct Op {
        Kind kind = Kind::Other;
        qint64 startedAt = 0;
        bool unprovable = false;        // invariant 3's premise broken: a refusal, or an answer of its function for another
        bool shifted = false;           // a copy of its function answered late (after a newer request, past its linger)
        bool shiftTaken = false;        // one answered after a newer request of its function went out
        bool twin = false;              // an answer of its function came twice while it ran
        int lateWhy = -1;               // the Limit of the first such answer
        bool lostFrame = false;         // a frame of its function dropped while it ran
        qint64 settledAt = -1;          // all its copies answered or dropped
        QList<quint64> requests;        // what it asked as it started
    };
    // An operation the model drives (not a status request).
    struct Active {
        int id = 0;
        Kind kind = Kind::Other;
        qint64 cancelAt = -1;
    };
    // What the station's answers have told of a function, for the link's own bounds.
    struct Told {
        qint64 longestClean = -1;       // the longest answer to a request written once, from its write
        qint64 longestTaken = -1;       // the longest first answer to a request, from its first write
        bool afterResend = false;       // a first answer came only after a resend
        // The least the station worked on a request it answered first, as the link can see it: an
        // answer read right behind another after a stall looks as if it took no time.
        qint64 leastWork = -1;
        int lateWhy = -1;               // a Limit: an answer of it may have been taken by a newer request
        bool shiftTaken = false;        // one was: the link learned times the station never took
    };

    void fault(const QString &what)
    {
        const QString line = QStringLiteral("t=%1 FAULT %2").arg(now).arg(what);
        if (!faults.contains(line))
            faults << line;
        timeline << line;
    }
    void note(const QString &what) { timeline << QStringLiteral("t=%1 %2").arg(now).arg(what); }
    void limit(Limit l, const QString &what)
    {
        if (!stated(l)) {
            fault(what + QStringLiteral(" (%1: no limit of the link any more)").arg(limitName(l)));
            return;
        }
        const QString line = QStringLiteral("t=%1 LIMIT %2: %3").arg(now).arg(limitName(l), what);
        limits << line;
        limitsMet.insert(l);
        timeline << line;
    }
    bool chance(int perMille) { return perMille > 0 && int(pick(1000)) < perMille; }
    bool connected() const { return closedUntil < 0; }

    int activeIndex(Kind kind) const
    {
        for (int i = 0; i < active.size(); ++i)
            if (active.at(i).kind == kind && active.at(i).id == link->operationId(ident, kind))
                return i;
        return -1;
    }

    void hook()
    {
        QObject::connect(link.get(), &SERIALPORTS::writtenWithoutConnection, [this](const QByteArray &f, const QByteArray &) {
            if (reading)
                fault(QLatin1String(WrittenWithinRead));
            written(f);
        });
        QObject::connect(link.get(), &SERIALPORTS::reopenedWithoutConnection, [this](const QByteArray &) {
            ++epoch;
            note(QStringLiteral("connection opened anew (epoch %1)").arg(epoch));
        });
        QObject::connect(link.get(), &SERIALPORTS::lostConnection, [this](const QByteArray &) {
            note(QStringLiteral("station given up"));
            givenUp();
        });
        QObject::connect(link.get(), &SERIALPORTS::WriteInConsole, [this](int level, const QString &line, const QByteArray &) {
            if (level <= 3)
                note(QStringLiteral("  link (%1): %2").arg(level).arg(line.left(160)));
        });
        QObject::connect(link.get(), &SERIALPORTS::operationEnded, [this](const SERIALPORTS::OperationEnd &e) {
            ended(e);
        });
        // The model's clock stops at each guard's end, so that an end is seen when it comes.
        QObject::connect(link.get(), &SERIALPORTS::operationChecking, [this](int, const QByteArray &, int msLeft) {
            guardEnds.insert(now + msLeft);
        });
        // As the main window asks: a status answer not marked last asks for the next part, the
        // station's part counter starting at 0 and set back by the last part.
        QObject::connect(link.get(), &SERIALPORTS::takeStatusMarker, [this](quint8 lastMsg, const QByteArray &) {
            if (lastMsg == 1) {
                statusCounter = 0;
                return;
            }
            if (!connected())
                return;
            note(QStringLiteral("status part %1 asked").arg(statusCounter));
            link->sendReqReadStatus(StationByte, ident, statusCounter++, false, false);
            track(Kind::Status);
        });
        // As the configuration window asks: the read-settings sequence counts from the first block.
        QObject::connect(link.get(), &SERIALPORTS::takeAllSettStatusMarker, [this](quint8 firstPartSign) {
            if (firstPartSign == 1)
                configSequence = 0;
            if (activeIndex(Kind::ConfigRead) >= 0)
                link->sendReqReadConfigNext(StationByte, ident, ++configSequence, 0, 0);
        });
        QObject::connect(link.get(), &SERIALPORTS::takeLogStatusMarker, [this](int lastMsg) {
            if (activeIndex(Kind::LogRead) < 0 || closingAsked)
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
        const Written *first = nullptr;         // the copy of the request the station worked first
        for (const Written &o : qAsConst(sends))
            if (o.request == w.request && w.request != 0) {
                ++copy;
                answeredBefore = answeredBefore || o.answerAt >= 0;
                if (!first && o.answerAt >= 0)
                    first = &o;
            }
        w.begin = std::max(now, busyUntil);
        QString what;
        if (silentAt >= 0) {
            w.dropped = true;
            what = QStringLiteral("silent");
        } else if (chance(sc.dropPm)) {
            w.dropped = true;
            for (auto it = ops.begin(); it != ops.end(); ++it)
                if (running.contains(it.key()) && (it.key() == w.owner || functionsOf(it.key()).contains(w.function)))
                    it.value().lostFrame = true;
            what = QStringLiteral("dropped");
        } else {
            qint64 work = 0;
            bool beyond = false;
            if (first && !chance(sc.varyPm)) {
                work = copyWork(first->work, &beyond);  // the same request again
            } else {
                work = 2 + pick(quint32(std::max(1, sc.fastMaxMs - 1)));
                if (chance(sc.slowPm))
                    work = sc.intervalMs / 2 + pick(quint32(allowanceMs - sc.intervalMs / 2));
            }
            w.work = beyond ? work : std::min(work, allowanceMs);
            // A copy of a request the station has answered is owed as long as that answer took and
            // the margin; one still owed past that lapses and is owed the whole allowance again.
            w.inTime = w.work <= allowanceMs;
            w.answerAt = w.begin + w.work;
            busyUntil = w.answerAt;
            w.answer = answerTo(frame, w, copy > 0 && answeredBefore);
            if (chance(sc.twicePm)) {
                Written t = w;
                t.twin = true;
                t.answerAt = w.answerAt + 1 + pick(quint32(2 * sc.intervalMs));
                twins << t;
                what = QStringLiteral("twice, ");
            }
            what += QStringLiteral("answer at %1 (work %2 ms%3%4%5)")
                       .arg(w.answerAt).arg(w.work)
                       .arg(w.refused ? QStringLiteral(", refused") : QString())
                       .arg(w.changed ? QStringLiteral(", changed") : QString())
                       .arg(w.inTime ? QString() : QStringLiteral(", past what the link allows"));
        }
        note(QStringLiteral("write %1 req %2 copy %3 of #%4 epoch %5: %6")
                 .arg(w.function, 2, 16, QLatin1Char('0')).arg(w.request).arg(copy + 1).arg(w.owner).arg(epoch).arg(what));
        sends << w;
    }

    // How long the station works a copy of a request it worked before in `first` ms: independent
    // of that, as the scenario draws it. beyond: past the link's allowance.
    qint64 copyWork(qint64 first, bool *beyond)
    {
        if (sc.shorterPm + sc.longerPm + sc.muchLongerPm + sc.beyondPm <= 0)
            return first;
        int draw = int(pick(1000));
        if ((draw -= sc.shorterPm) < 0)
            return 2 + pick(quint32(std::max<qint64>(1, first - 2)));
        if ((draw -= sc.longerPm) < 0)
            return first + 300 + pick(701);
        if ((draw -= sc.muchLongerPm) < 0)
            return first + 1000 + pick(quint32(std::max<qint64>(1, allowanceMs - first - 1000)));
        if ((draw -= sc.beyondPm) < 0) {
            *beyond = true;
            return allowanceMs + 1 + pick(quint32(2 * sc.intervalMs));
        }
        return first;
    }

    QByteArray refusal(quint8 function, quint8 error) const
    {
        QByteArray a;
        a.append(char(StationByte)).append(char(function | DATSMsg::ExceptionBit)).append(char(0)).append(char(1));
        a.append(char(error));
        return DATSMsg::withCRC(a);
    }

    QByteArray answerTo(const QByteArray &frame, Written &w, bool copyOfAnswered)
    {
        const bool ofOperation = w.function != code(DATSFunction::ReadStatus);
        // A request the station refuses: every copy of it, a later one now and then as busy.
        const auto refusedRequest = refusedRequests.constFind(w.request);
        if (w.request != 0 && refusedRequest != refusedRequests.constEnd()) {
            w.refused = true;
            return refusal(w.function, copyOfAnswered && pick(2) == 0 ? BusyError : refusedRequest.value());
        }
        if (ofOperation && chance(sc.refusePm)) {
            w.refused = true;
            return refusal(w.function, sc.errors.at(int(pick(quint32(sc.errors.size())))));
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
        note(QStringLiteral("the station falls silent"));
    }

    // The station closes the connection: nothing sent on it is answered, and it works on none of
    // it. The link is told as the main window's disconnect tells it: without a client, a closed
    // connection and a disconnect take the one path (the station's operations end closed, nothing
    // it was sent is awaited or owed). The operator connects again a moment later.
    void close()
    {
        closeAt = -1;
        if (!connected())
            return;
        ++epoch;
        busyUntil = now;
        closedAt = now;
        for (Written &w : sends)
            if (!w.dropped && w.answerAt > now)
                w.worked = false;
        for (Written &w : twins)
            if (w.answerAt > now)
                w.worked = false;
        closedUntil = now + 200 + pick(3000);
        note(QStringLiteral("the station closes the connection (epoch %1)").arg(epoch));
        link->disconnectFromDATS(QStringLiteral("127.0.0.1"), QStringLiteral("50101"), ident);
    }

    bool pendingAnswers() const
    {
        for (const Written &w : sends)
            if (!w.delivered && w.answerAt > now && w.epoch == epoch)
                return true;
        for (const Written &w : twins)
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
        int copies = 0;
        bool answered = false;
        for (const Written &o : qAsConst(sends)) {
            if (o.function == w.function && o.request > w.request && o.epoch == w.epoch && o.at < now) {
                w.lateWhy = int(twinEpochOf.value(w.function, -1) == epoch ? Limit::AnsweredTwice : Limit::ShiftTaken);
                // A shift an answer sent twice started goes on: this answer, left over by it, may
                // be taken for the newer request, which the station has not answered.
                if (w.lateWhy == int(Limit::AnsweredTwice))
                    twinShifted.insert(o.request);
            }
            if (o.request == w.request && o.at <= now) {
                ++copies;
                answered = answered || o.arrived;
            }
        }
        // Past its linger: the station worked it past its whole allowance, or longer than its
        // linger (it lapsed), or it came behind answers of other functions (which do not move the
        // linger), or past the cap.
        if (w.lateWhy < 0 && answered && now > lingerBound(w))
            w.lateWhy = int(!w.inTime ? Limit::CopyTakesAsLong
                                      : now > lingerBound(w, false) ? Limit::LingerPassed : Limit::LingerCap);
        const bool late = w.lateWhy >= 0;
        const bool shift = w.lateWhy == int(Limit::ShiftTaken) || w.lateWhy == int(Limit::AnsweredTwice);
        if (w.lateWhy == int(Limit::ShiftTaken))
            ++shiftsTaken;
        if (late && told[w.function].lateWhy < 0)
            told[w.function].lateWhy = w.lateWhy;
        if (shift)
            told[w.function].shiftTaken = true;
        for (auto it = ops.begin(); it != ops.end(); ++it) {
            if (!running.contains(it.key()))
                continue;
            const bool mine = it.key() == w.owner;
            const bool ofMine = functionsOf(it.key()).contains(w.function);
            if ((mine && w.refused) || (!mine && ofMine))
                it.value().unprovable = true;
            if (late && ofMine) {
                it.value().shifted = true;
                if (shift)
                    it.value().shiftTaken = true;
                if (w.lateWhy == int(Limit::AnsweredTwice))
                    it.value().twin = true;
                if (it.value().lateWhy < 0)
                    it.value().lateWhy = w.lateWhy;
            }
        }
        // What the answer tells of its function's time, for the link's bounds.
        if (!answered && w.request != 0) {
            Told &t = told[w.function];
            qint64 firstAt = w.at;
            for (const Written &o : qAsConst(sends))
                if (o.request == w.request) {
                    firstAt = o.at;
                    break;
                }
            t.longestTaken = std::max(t.longestTaken, now - firstAt);
            const qint64 seen = std::min(w.work, now - std::max(w.at, lastArrival));
            t.leastWork = t.leastWork < 0 ? seen : std::min(t.leastWork, seen);
            if (copies == 1)
                t.longestClean = std::max(t.longestClean, now - w.at);
            else
                t.afterResend = true;
        }
        w.arrived = true;
        w.arrivedAt = now;
        lastArrival = now;
        lastArrivalOf[w.function] = now;
        note(QStringLiteral("answer to req %1 of #%2 delivered%3").arg(w.request).arg(w.owner)
                 .arg(late ? QStringLiteral(" (late: %1)").arg(limitName(Limit(w.lateWhy))) : QString()));
        handOver(w.answer);
    }

    // An answer reaches the link: within the link's read before a timed step, with that read;
    // else on its own, and the link steps after it.
    void handOver(const QByteArray &answer)
    {
        if (reading && !stepWithinRead)
            reading->append(SERIALPORTS::ReadFrame{answer, StationType});
        else
            link->slot_insertInBuf(answer, ident, StationType);
    }

    // When the link took an answer for the request: the first of its copies' answers to arrive
    // (-1: none yet).
    qint64 takenAt(quint64 request) const
    {
        qint64 at = -1;
        for (const Written &w : sends)
            if (w.request == request && w.arrived && (at < 0 || w.arrivedAt < at))
                at = w.arrivedAt;
        return at;
    }

    int copiesOf(quint64 request) const
    {
        int n = 0;
        for (const Written &w : sends)
            n += w.request == request ? 1 : 0;
        return n;
    }

    // The latest the link awaits a copy of an answered request: as long as the answer took from
    // the first send, four variations of the function's answer time (or that time with them, if
    // longer) and the margin, from the copy's send or the last answer of its function (never of
    // another), within the longest wait. The variation is at most the function's longest clean
    // answer, the time with four of them at most five times it.
    qint64 lingerMost(const Written &copy) const
    {
        qint64 firstSent = copy.at;
        for (const Written &w : sends)
            if (w.request == copy.request) {
                firstSent = w.at;
                break;
            }
        const qint64 took = takenAt(copy.request) - firstSent;
        const qint64 longest = told.value(copy.function).longestClean;
        const qint64 linger = (longest >= 0 ? std::max(took + 4 * longest, 5 * longest) : took)
                              + RequestQueue::LingerMarginMs + 1;
        const qint64 from = std::max(copy.at, lastArrivalOf.value(copy.function, -1));
        return std::min(from + linger, copy.at + longestWaitMs);
    }

    // A moment the program was stalled at is, for the program, the stall's end.
    qint64 afterStalls(qint64 t) const
    {
        for (const auto &s : stalls)
            if (t >= s.first && t < s.second)
                return s.second;
        return t;
    }

    // How long the program's stalls held back the copies of a request written on this connection
    // (from the second on, or all): a copy written as a stall ended may have been due as it began.
    // The link times each wait from its copy's real send, so that much is added to its give-up.
    qint64 stalledCopies(quint64 request, bool first) const
    {
        qint64 held = 0;
        bool seen = false;
        for (const Written &w : sends) {
            if (w.request != request || w.epoch != epoch)
                continue;
            if (seen || first)
                for (const auto &s : stalls)
                    if (w.at == s.second)
                        held += s.second - s.first;
            seen = true;
        }
        return held;
    }

    // The least the link awaits a copy of an answered request: as long as the answer took from
    // the first send and the margin, from the copy's send or the station's last answer of that
    // function, within the longest wait. A copy answered later may be taken as dropped (the
    // link's stated limit).
    qint64 lingerBound(const Written &copy, bool capped = true) const
    {
        qint64 firstSent = -1, firstAnswer = -1, lastArrival = -1;
        for (const Written &w : sends) {
            if (w.arrived && w.function == copy.function)
                lastArrival = std::max(lastArrival, w.arrivedAt);
            if (w.request != copy.request)
                continue;
            if (firstSent < 0)
                firstSent = w.at;
            if (w.arrived && (firstAnswer < 0 || w.arrivedAt < firstAnswer))
                firstAnswer = w.arrivedAt;
        }
        if (firstAnswer < 0)
            return copy.at + RequestQueue::MaxWaitMs;
        const qint64 end = std::max(copy.at, lastArrival) + (firstAnswer - firstSent) + RequestQueue::LingerMarginMs;
        return capped ? std::min(end, copy.at + longestWaitMs) : end;
    }

    // The longest the link waits for a request of the function before a resend, as its answers so
    // far allow: the send interval or the learned answer time with four variations (at most five
    // times the longest clean answer), doubled up to four times once an answer came only after a
    // resend, at most a minute.
    qint64 waitBound(quint8 function) const
    {
        qint64 longest = -1;
        for (auto it = told.cbegin(); it != told.cend(); ++it)
            longest = std::max(longest, it.value().longestClean);
        const qint64 base = std::max<qint64>(sc.intervalMs, 5 * longest);
        return std::min(base * (told.value(function).afterResend ? RequestQueue::MaxBackoff : 1), longestWaitMs);
    }

    // The longest guard of the function: twice its longest clean answer, or before a clean one as
    // long as its longest answer took from the first send, and the margin.
    qint64 guardBound(quint8 function) const
    {
        const Told t = told.value(function);
        if (t.longestTaken < 0)
            return longestWaitMs + RequestQueue::LingerMarginMs;
        return std::max(2 * t.longestClean, t.longestTaken) + RequestQueue::LingerMarginMs;
    }

    QSet<quint8> functionsOf(int owner) const
    {
        QSet<quint8> out;
        for (const Written &w : sends)
            if (w.owner == owner)
                out.insert(w.function);
        return out;
    }

    // Counted: a station shown lost while it still works off what it was sent before the request
    // given up (that request would have been answered within its allowance from when the station
    // could begin on it), or while the answer to it waits unread after a stall.
    void countWorkingLoss(quint64 request, qint64 firstAt, qint64 firstBegin, qint64 answerAt)
    {
        QString line;
        if (answerAt <= now) {
            line = QStringLiteral("given up for req %1 whose answer (at %2) waits unread").arg(request).arg(answerAt);
        } else if (firstBegin > firstAt && answerAt <= firstBegin + allowanceMs) {
            line = QStringLiteral("given up for req %1 (first sent at %2, answered at %3) while the station works off")
                       .arg(request).arg(firstAt).arg(answerAt);
            for (const Written &w : qAsConst(sends))
                if (!w.dropped && w.worked && w.answerAt > firstAt && w.begin < firstBegin)
                    line += QStringLiteral(" [req %1 of #%2 fn %3 written %4 epoch %5 worked %6-%7]")
                                .arg(w.request).arg(w.owner).arg(w.function, 2, 16, QLatin1Char('0')).arg(w.at)
                                .arg(w.epoch).arg(w.begin).arg(w.answerAt);
        } else {
            return;
        }
        ++workingLosses;
        workingLossNotes << QStringLiteral("t=%1 %2").arg(now).arg(line);
        note(line);
    }

    // Invariants 1 and 4 at a loss: what the link gave up on, and whether it had the right to.
    void givenUp()
    {
        if (lossAt == now)
            return;
        const int notes = workingLossNotes.size(), limitsBefore = limits.size(), faultsBefore = faults.size();
        judgeLoss();
        // A working station shown lost: what the judgement of the loss said.
        if (workingLossNotes.size() > notes) {
            QString said = QStringLiteral(" => no limit, no fault");
            if (faults.size() > faultsBefore)
                said = QStringLiteral(" => FAULT ") + faults.at(faultsBefore).section(QStringLiteral("FAULT "), 1);
            else if (limits.size() > limitsBefore)
                said = QStringLiteral(" => LIMIT ") + limits.at(limitsBefore).section(QStringLiteral("LIMIT "), 1);
            workingLossNotes.last() += said;
        }
    }

    void judgeLoss()
    {
        lastLossAt = lossAt;
        lossAt = now;
        lossInTime = false;
        // The request given up is the one in flight: the last written.
        int last = -1;
        for (int i = sends.size() - 1; i >= 0 && last < 0; --i)
            if (sends.at(i).epoch == epoch)
                last = i;
        if (last < 0)
            return;
        const quint64 request = sends.at(last).request;
        const quint8 function = sends.at(last).function;
        qint64 firstAt = -1, firstBegin = -1, answerAt = -1;
        for (const Written &w : qAsConst(sends)) {
            if (w.request != request || w.epoch != epoch)
                continue;
            if (firstAt < 0) {
                firstAt = w.at;
                firstBegin = w.begin;
            }
            if (!w.dropped && w.answerAt >= 0 && (answerAt < 0 || w.answerAt < answerAt))
                answerAt = w.answerAt;
        }
        if (silentAt < 0 && answerAt >= 0)
            countWorkingLoss(request, firstAt, firstBegin, answerAt);
        if (silentAt >= 0) {
            if (givenUpAfterSilence)
                return;
            givenUpAfterSilence = true;
            silentGiveUpMs = now - silentAt;
            const qint64 waits = (RequestQueue::MaxResends + 1) * waitBound(function);
            silentOwedMs = now - firstAt - waits;
            const qint64 held = stalledCopies(request, false);
            if (now > afterStalls(firstAt + RequestQueue::MaxOwedMs + waits + held) + StepMs)
                fault(QStringLiteral("4: silent station given up %1 ms after its req %2 was first sent, past a minute "
                                     "of owed work and four waits of at most %3 ms (its copies held %4 ms by stalls)")
                          .arg(now - firstAt).arg(request).arg(waitBound(function)).arg(held));
            if (now > afterStalls(silentAt + silentBound() + stalledCopies(request, true)))
                fault(QStringLiteral("4: silent station given up only after %1 ms").arg(silentGiveUpMs));
            return;
        }
        if (answerAt < 0)
            return;                     // every copy dropped: nothing answered
        const QString what = QStringLiteral("1: given up for req %1, which the station answers at %2").arg(request)
                                 .arg(answerAt);
        if (answerAt > firstBegin + allowanceMs)
            return;                     // answered past its allowance: given up as it should be
        if (firstBegin - firstAt > RequestQueue::MaxOwedMs - MarginMs) {
            limit(Limit::OwedMinute, what + QStringLiteral(" after %1 ms of owed work").arg(firstBegin - firstAt));
            return;
        }
        // Everything the station worked on from the link's last answer before the request up to
        // its answer: in time, none of it taken for a newer request or past its linger, and
        // nothing written before an earlier loss still worked on.
        qint64 from = -1;
        for (const Written &w : qAsConst(sends))
            if (w.arrived && w.arrivedAt <= firstAt)
                from = std::max(from, w.answerAt);
        // (The link's last answer itself counts only if it was taken for a newer request.)
        for (const Written &w : qAsConst(sends)) {
            if (w.dropped || w.answerAt < from || w.answerAt > answerAt)
                continue;
            const QString frame = QStringLiteral(" (req %1 answered at %2)").arg(w.request).arg(w.answerAt);
            if (twinShifted.contains(w.request)) {
                limit(Limit::AnsweredTwice, what + frame);
                return;
            }
            // An answer sent twice while the station worked on it settled the link's owed work for
            // it (and all before it) too early, across a reopen too: the shift's own doing.
            for (const Written &t : qAsConst(twins))
                if (t.arrived && w.at <= t.arrivedAt && t.arrivedAt < w.answerAt) {
                    limit(Limit::AnsweredTwice, what + frame + QStringLiteral(" (an answer sent twice came at %1)")
                                                                   .arg(t.arrivedAt));
                    return;
                }
            // A copy answered past its linger lapsed: it was owed its whole allowance, and excuses
            // no loss behind it.
            if (w.lateWhy >= 0 && w.lateWhy != int(Limit::LingerPassed) && w.lateWhy != int(Limit::LingerCap)) {
                limit(Limit(w.lateWhy), what + frame);
                return;
            }
            if (w.answerAt == from)
                continue;
            if (!w.inTime) {
                limit(Limit::CopyTakesAsLong, what + frame);
                return;
            }
            if (w.at < lastLossAt && w.answerAt > lastLossAt) {
                limit(Limit::GivenUpOwesNothing, what + frame);
                return;
            }
        }
        // An answer sent twice on this connection may have been taken for any later request.
        if (std::find(twinEpochOf.cbegin(), twinEpochOf.cend(), epoch) != twinEpochOf.cend()) {
            limit(Limit::AnsweredTwice, what);
            return;
        }
        lossInTime = true;
        fault(what + QStringLiteral(", in time"));
    }

    void ended(const SERIALPORTS::OperationEnd &e)
    {
        note(QStringLiteral("%1 #%2 ends %3%4: %5").arg(kindName(e.kind)).arg(e.id).arg(outcomeName(e.outcome))
                 .arg(e.doubt ? QStringLiteral(" in doubt") : QString()).arg(e.text));
        if (!running.remove(e.id))
            fault(QStringLiteral("5: %1 #%2 ended though not running (twice?)").arg(kindName(e.kind)).arg(e.id));
        for (int i = 0; i < active.size(); ++i)
            if (active.at(i).id == e.id) {
                active.removeAt(i);
                if (startNext < 0)
                    startNext = now + pick(3000);
                break;
            }
        const Op op = ops.value(e.id);
        if (e.outcome == Outcome::Failed && e.doubt && e.kind != Kind::Status) {
            ++redsInDoubt;
            if (!op.shiftTaken && !op.twin)
                ++redsInDoubtNoShift;
        }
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
            if (SERIALPORTS::ofManyRequests(e.kind) && silentAt < 0)
                doneChecks << DoneCheck{e.id, e.kind, now, op.shifted, op.twin};
            for (auto it = success.cbegin(); it != success.cend(); ++it) {
                if (it.value() || !refused.contains(it.key()))
                    continue;
                const QString what = QStringLiteral("2: %1 #%2 done, but its req %3 was refused and never answered "
                                                    "with success").arg(kindName(e.kind)).arg(e.id).arg(it.key());
                if (op.twin)
                    limit(Limit::AnsweredTwice, what);
                else if (op.shifted && op.lostFrame)
                    limit(Limit::ShiftNotSeen, what);
                else
                    fault(what);
            }
            // 2: not done before the station carried out every request of it: each answered with
            // success by the station by now (a log read's closing request answered either way). A
            // green write is one whose every parameter the station has applied.
            if (e.kind != Kind::Status) {
                std::set<quint64> asked(op.requests.cbegin(), op.requests.cend());
                for (const Written &w : qAsConst(sends))
                    if (w.owner == e.id && w.request != 0)
                        asked.insert(w.request);
                for (quint64 r : asked) {
                    QString state = QStringLiteral("never written");
                    bool applied = false;
                    for (const Written &w : qAsConst(sends)) {
                        if (w.request != r || w.dropped || !w.worked || w.answerAt < 0)
                            continue;
                        if (w.answerAt > now) {
                            state = QStringLiteral("still worked on until %1").arg(w.answerAt);
                        } else if (w.refused && !closingRequests.contains(r)) {
                            state = QStringLiteral("refused");
                        } else {
                            applied = true;
                            break;
                        }
                    }
                    if (applied)
                        continue;
                    ++(op.twin ? twinFalseGreens : falseGreens);
                    const QString what = QStringLiteral("2: %1 #%2 done before the station carried out its req %3 "
                                                        "(%4)").arg(kindName(e.kind)).arg(e.id).arg(r).arg(state);
                    // An answer sent twice may shift the answers past what the link can see, but
                    // not past a refusal of the request itself that reached it before the end.
                    bool refusalRead = false;
                    for (const QList<Written> *list : {&sends, &twins})
                        for (const Written &w : *list)
                            refusalRead = refusalRead || (w.request == r && w.arrived && w.refused);
                    if (refusalRead)
                        fault(what + QStringLiteral(", its refusal read before the end"));
                    else if (op.twin)
                        limit(Limit::AnsweredTwice, what);
                    else if (op.shiftTaken)
                        limit(Limit::ShiftTaken, what);
                    else
                        fault(what);
                    break;
                }
            }
            // 6: not before the least guard after the last answer of each of its functions: the
            // margin and the least the station worked on a request of it (the learned time, the
            // latest answers and the time an answer took are none of them less).
            // A shift's answers teach the link times the station never took (its stated limit);
            // a connection that closes during a write's guard ends the write done (its stated rule).
            if (SERIALPORTS::ofManyRequests(e.kind) && silentAt < 0 && closedAt != now)
                for (quint8 f : functionsOf(e.id)) {
                    const qint64 last = lastArrivalOf.value(f, -1);
                    const qint64 least = RequestQueue::LingerMarginMs + std::max<qint64>(0, told.value(f).leastWork);
                    if (last < 0 || now >= last + least)
                        continue;
                    const QString what = QStringLiteral("6: %1 #%2 done %3 ms after the last answer of function %4, "
                                                        "before its least guard of %5 ms")
                                             .arg(kindName(e.kind)).arg(e.id).arg(now - last)
                                             .arg(f, 2, 16, QLatin1Char('0')).arg(least);
                    const int why = op.lateWhy >= 0 ? op.lateWhy : told.value(f).lateWhy;
                    if (why >= 0)
                        limit(Limit(why), what);
                    else
                        fault(what);
                }
            // 6: no later than its copies may be awaited and its functions' guards run: each
            // copy of a request answered as long as its linger (counted from the copy's send or the
            // last answer of its function), each guard after the last answer of its function.
            // An answer taken by a newer request taught the link times the station never took.
            bool learnedRight = !op.shifted;
            for (quint8 f : functionsOf(e.id))
                learnedRight = learnedRight && !told.value(f).shiftTaken;
            if (SERIALPORTS::ofManyRequests(e.kind) && learnedRight) {
                qint64 lastTaken = -1;
                qint64 bound = -1;
                for (const Written &w : qAsConst(sends)) {
                    if (w.owner != e.id)
                        continue;
                    const qint64 taken = takenAt(w.request);
                    lastTaken = std::max(lastTaken, taken);
                    if (taken >= 0 && copiesOf(w.request) > 1)
                        bound = std::max(bound, lingerMost(w));
                }
                if (lastTaken >= 0) {
                    for (quint8 f : functionsOf(e.id))
                        bound = std::max(bound, std::max(lastTaken, lastArrivalOf.value(f, -1)) + guardBound(f));
                    bound = afterStalls(bound);
                    if (now > bound + StepMs)
                        fault(QStringLiteral("6: %1 #%2 done %3 ms after its last request was answered, %4 ms past "
                                             "its guard and its copies' lingers")
                                  .arg(kindName(e.kind)).arg(e.id).arg(now - lastTaken).arg(now - bound));
                }
            }
        } else if (e.outcome == Outcome::Failed && SERIALPORTS::ofManyRequests(e.kind) && silentAt < 0) {
            // A station put back in step ends all its operations in doubt: one whose own premise
            // holds is judged with the others that ended so (checkDone).
            failedChecks << FailedCheck{e.id, e.kind, now, e.doubt, op.unprovable, op.lateWhy, e.text};
        } else if (e.outcome == Outcome::Lost) {
            givenUp();
            if (lossInTime)
                fault(QStringLiteral("1: %1 #%2 lost while the station answers in time").arg(kindName(e.kind)).arg(e.id));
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
            Active a;
            a.id = id;
            a.kind = kind;
            if (chance(sc.cancelPm))
                a.cancelAt = now + 1 + pick(quint32(4 * RequestQueue::MaxResends * sc.intervalMs));
            active << a;
            lastStarted = id;
        }
    }

    void start(Kind kind)
    {
        ++started;
        startNext = -1;
        if (sc.silentAfterOp >= 0 && started > sc.silentAfterOp)
            goSilent();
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
            closingAsked = false;
            logPart = 0;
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
        // What it asked at once; its last request refused by the station now and then (a reading
        // asks its further parts as answers come: its last is not known here).
        const int id = link->operationId(ident, kind);
        if (ops.contains(id)) {
            for (const RequestQueue::Request &r : link->queue().queued())
                if (r.ATCIDent == ident && r.owner == id)
                    ops[id].requests << r.id;
            if ((kind == Kind::ConfigWrite || kind == Kind::Statistic || kind == Kind::Abonents)
                && !ops[id].requests.isEmpty() && chance(sc.lastRefusePm)) {
                // Busy as often as all other errors together: a copy refused busy after a taken
                // success must not pass for that success.
                const quint8 error = pick(2) == 0 ? BusyError : sc.errors.at(int(pick(quint32(sc.errors.size()))));
                refusedRequests.insert(ops[id].requests.last(), error);
                note(QStringLiteral("the station will refuse req %1 (error %2)").arg(ops[id].requests.last()).arg(error));
            }
        }
        // Another operation behind this one, before it ends; the station closing the connection.
        if (!active.isEmpty() && active.size() < 2 && started < sc.operations && chance(sc.secondPm))
            startNext = now + pick(quint32(2 * sc.intervalMs));
        if (!active.isEmpty() && closeAt < 0 && chance(sc.closePm))
            closeAt = now + 1 + pick(quint32(4 * RequestQueue::MaxResends * sc.intervalMs));
        if (active.isEmpty() && startNext < 0)
            startNext = now + pick(3000);
    }

    void cancel(int id)
    {
        int i = 0;
        while (i < active.size() && active.at(i).id != id)
            ++i;
        if (i == active.size())
            return;
        const Active a = active.takeAt(i);
        ++cancels;
        note(QStringLiteral("cancel %1 #%2").arg(kindName(a.kind)).arg(a.id));
        running.remove(a.id);
        if (a.kind == Kind::LogRead)
            link->endLogRead(ident, false);
        else
            link->endOperation(ident, a.kind);
        // Tried again at once, or something else after a while.
        if (chance(sc.retryPm))
            retry = a.kind;
        if (startNext < 0 || retry != Kind::Other)
            startNext = now + (retry != Kind::Other ? pick(500) : pick(3000));
    }

    Kind nextKind()
    {
        auto busy = [this](Kind k) {
            for (const Active &a : qAsConst(active))
                if (a.kind == k)
                    return true;
            return false;
        };
        if (retry != Kind::Other) {
            const Kind k = retry;
            retry = Kind::Other;
            if (!busy(k))
                return k;
        }
        if (!sc.kinds.isEmpty()) {
            const Kind k = sc.kinds.at(started % sc.kinds.size());
            return busy(k) ? Kind::Other : k;
        }
        static const Kind kinds[] = {Kind::ConfigWrite, Kind::ConfigRead, Kind::LogRead, Kind::Statistic, Kind::Abonents};
        Kind k = kinds[pick(5)];
        for (int i = 0; i < 5 && busy(k); ++i)
            k = kinds[(int(std::find(std::begin(kinds), std::end(kinds), k) - std::begin(kinds)) + 1) % 5];
        return k;
    }

    // Everything due at `now`, then the clock moves on to the next thing due (at most StepMs, and
    // not past `limit`).
    void step(qint64 limit = -1)
    {
        checkDone();
        if (sc.stallEveryMs > 0 && nextStallAt < 0)
            nextStallAt = now + 1 + pick(quint32(2 * sc.stallEveryMs));
        if (nextStallAt >= 0 && nextStallAt <= now)
            stall();
        deliverDue();
        settleOps();
        if (closedUntil >= 0 && closedUntil <= now) {
            closedUntil = -1;
            note(QStringLiteral("connected again"));
            if (nextPoll >= 0)
                nextPoll = now;             // asked at connect
        }
        if (connected() && nextPoll >= 0 && nextPoll <= now) {
            link->sendReqReadStatus(StationByte, ident, 0, false, false);
            track(Kind::Status);
            nextPoll = now + sc.pollMs;
        }
        if (closeAt >= 0 && closeAt <= now)
            close();
        for (int i = active.size() - 1; i >= 0; --i)
            if (i < active.size() && active.at(i).cancelAt >= 0 && active.at(i).cancelAt <= now)
                cancel(active.at(i).id);
        if (limit < 0 && connected() && active.size() < 2 && started < sc.operations && startNext >= 0
            && startNext <= now) {
            const Kind k = nextKind();
            if (k != Kind::Other)
                start(k);
            else
                startNext = active.isEmpty() ? now + pick(3000) : -1;
        }
        link->writeByTimer();
        qint64 next = now + StepMs;
        auto soon = [&](qint64 t) { if (t > now) next = std::min(next, t); };
        for (const Written &w : qAsConst(sends))
            if (!w.delivered && w.answerAt >= 0)
                soon(w.answerAt);
        for (const Written &w : qAsConst(twins))
            if (!w.delivered)
                soon(w.answerAt);
        soon(nextPoll);
        for (const Active &a : qAsConst(active))
            soon(a.cancelAt);
        soon(startNext);
        soon(closeAt);
        soon(closedUntil);
        soon(nextStallAt);
        soon(link->queue().wakeAt());
        while (!guardEnds.empty() && *guardEnds.begin() <= now)
            guardEnds.erase(guardEnds.begin());
        if (!guardEnds.empty())
            soon(*guardEnds.begin());
        if (limit >= 0)
            next = std::min(next, limit);
        link->advanceClock(next - now);
        now = next;
    }

    // The answers the station has sent by now, in the order it sent them: read by the link.
    void deliverDue()
    {
        for (;;) {
            int first = -1, twin = -1;
            for (int i = 0; i < sends.size(); ++i)
                if (!sends.at(i).delivered && sends.at(i).answerAt >= 0 && sends.at(i).answerAt <= now
                    && (first < 0 || sends.at(i).answerAt < sends.at(first).answerAt))
                    first = i;
            for (int i = 0; i < twins.size(); ++i)
                if (!twins.at(i).delivered && twins.at(i).answerAt <= now
                    && (twin < 0 || twins.at(i).answerAt < twins.at(twin).answerAt))
                    twin = i;
            if (twin >= 0 && (first < 0 || twins.at(twin).answerAt < sends.at(first).answerAt))
                deliverTwin(twins[twin]);
            else if (first >= 0)
                deliver(sends[first]);
            else
                break;
        }
    }

    // The station's answer sent a second time: the link may take it for a newer request of its
    // function, or for a copy of its own request, whose own answer is then left over (a shift).
    void deliverTwin(Written &t)
    {
        t.delivered = true;
        if (t.epoch != epoch || silentAt >= 0 || !t.worked)
            return;
        twinEpochOf[t.function] = epoch;
        bool taken = false;         // by a newer request of its function
        for (const Written &o : qAsConst(sends))
            if (o.function == t.function && o.request > t.request && o.epoch == t.epoch && o.at < now) {
                taken = true;
                twinShifted.insert(o.request);  // the link may take it as answered, the station not
            }
        ++twinAnswers;
        told[t.function].shiftTaken = true;
        if (told[t.function].lateWhy < 0)
            told[t.function].lateWhy = int(Limit::AnsweredTwice);
        for (auto it = ops.begin(); it != ops.end(); ++it) {
            if (!running.contains(it.key()) || !functionsOf(it.key()).contains(t.function))
                continue;
            Op &op = it.value();
            op.unprovable = op.shifted = op.twin = true;
            op.shiftTaken = op.shiftTaken || taken;
            if (op.lateWhy < 0)
                op.lateWhy = int(Limit::AnsweredTwice);
        }
        t.arrived = true;
        t.arrivedAt = now;
        lastArrival = now;
        lastArrivalOf[t.function] = now;
        note(QStringLiteral("answer to req %1 of #%2 delivered again%3").arg(t.request).arg(t.owner)
                 .arg(taken ? QStringLiteral(" (after a newer request)") : QString()));
        handOver(t.answer);
    }

    // The program stalls: its timers and reads are held while the station works on, and what the
    // station answers meanwhile waits on the socket. On resume the link's timers run first; the
    // answers are read after them (but for what the link reads before a step a timer made due).
    void stall()
    {
        const qint64 length = sc.stallMinMs + qint64(pick(quint32(sc.stallMaxMs - sc.stallMinMs + 1)));
        note(QStringLiteral("the program stalls for %1 ms").arg(length));
        ++stallCount;
        stalls << qMakePair(now, now + length);
        link->advanceClock(length);
        now += length;
        nextStallAt = now + 1 + pick(quint32(2 * sc.stallEveryMs));
        link->writeByTimer();
    }

    // An operation whose copies are all answered or dropped (invariant 6 counts from then).
    struct DoneCheck { int id; Kind kind; qint64 at; bool shifted; bool twin; };
    QList<DoneCheck> doneChecks;
    struct FailedCheck { int id; Kind kind; qint64 at; bool doubt; bool unprovable; int lateWhy; QString text; };
    QList<FailedCheck> failedChecks;
    void checkDone()
    {
        for (const DoneCheck &d : qAsConst(doneChecks))
            for (const Written &w : qAsConst(sends))
                if (w.owner == d.id && !w.dropped && w.epoch == epoch && w.answerAt > d.at && w.answerAt <= lingerBound(w)) {
                    const QString what = QStringLiteral("2: %1 #%2 done at %3 while its req %4 is still to be answered "
                                                        "(at %5)").arg(kindName(d.kind)).arg(d.id).arg(d.at)
                                             .arg(w.request).arg(w.answerAt);
                    if (d.shifted)
                        limit(d.twin ? Limit::AnsweredTwice : Limit::ShiftNotSeen, what);
                    else
                        fault(what);
                }
        doneChecks.clear();
        // 3: red though its answers were its own and honest; in doubt, unless another operation
        // of the station that ended in doubt with it had an answer that may not be its own (the
        // link's stated rule: a station put back in step ends all its operations in red).
        QSet<qint64> doubtExplained;
        for (const FailedCheck &f : qAsConst(failedChecks))
            if (f.doubt && (f.unprovable || f.lateWhy >= 0))
                doubtExplained.insert(f.at);
        for (const FailedCheck &f : qAsConst(failedChecks)) {
            if (f.unprovable)
                continue;
            const QString what = QStringLiteral("3: %1 #%2 failed%3: %4").arg(kindName(f.kind)).arg(f.id)
                                     .arg(f.doubt ? QStringLiteral(" in doubt") : QString()).arg(f.text);
            if (f.lateWhy >= 0)
                limit(Limit(f.lateWhy), what);
            else if (!(f.doubt && doubtExplained.contains(f.at)))
                fault(what + QStringLiteral(", though every answer was its own and honest"));
        }
        failedChecks.clear();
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
                last = std::max(last, w.arrived ? w.arrivedAt : w.delivered ? w.answerAt : w.at);
            }
            if (any && !open && !link->queue().containsOwned(ident, it.key()))
                it.value().settledAt = last;
        }
    }

    Scenario sc;
    Pick pick;
    std::unique_ptr<SERIALPORTS> link;
    QList<SERIALPORTS::ReadFrame> *reading = nullptr;  // the link's read before a timed step, while it runs
    QByteArray ident;
    SimOrdinaryState ordinary;
    SimStatusState status;
    qint64 allowanceMs = 0;
    qint64 longestWaitMs = 0;                   // a wait's and a linger's cap: a minute, or the interval
    qint64 now = 0;
    qint64 busyUntil = 0;
    int epoch = 0;
    QList<Written> sends;
    QList<Written> twins;                       // answers the station sends a second time
    QHash<quint8, int> twinEpochOf;             // the connection on which an answer of it came twice
    QSet<quint64> twinShifted;                  // requests an answer sent twice may have been taken for
    QHash<quint64, QByteArray> firstAnswers;    // by request: the station's answer to its first copy
    QSet<quint64> closingRequests;              // a log read's closing requests
    QHash<quint64, quint8> refusedRequests;     // requests the station refuses, with its error
    QHash<quint8, Told> told;
    QHash<quint8, qint64> lastArrivalOf;
    qint64 lastArrival = -1;                    // of any function
    std::set<qint64> guardEnds;
    QHash<int, Op> ops;
    QHash<int, Op> running;
    QList<QPair<qint64, qint64>> stalls;        // the program's stalls: from, to
    qint64 nextStallAt = -1;
    QList<Active> active;
    Kind retry = Kind::Other;
    int started = 0;
    int lastStarted = 0;
    qint64 nextPoll = 0;                // asked as soon as the station is connected
    qint64 startNext = 0;
    qint64 closeAt = -1;
    qint64 closedUntil = -1;
    qint64 closedAt = -1;
    qint64 silentAt = -1;
    qint64 lossAt = -1;                 // the latest loss
    qint64 lastLossAt = -1;             // the one before it
    bool lossInTime = false;
    bool givenUpAfterSilence = false;
    bool closingAsked = false;
    int logPart = 0;
    int configSequence = 0;
    int statusCounter = 0;
};

} // namespace linkmodel
