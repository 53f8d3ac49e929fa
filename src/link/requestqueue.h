#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

#include <deque>
#include <map>
#include <set>
#include <utility>

// The link's one request queue as a value: requests in order with their station, and the rule
// that drives it. Pure: SERIALPORTS turns its decisions into writes and signals, and tells it the
// time (milliseconds of a monotonic clock) and the send interval. The frames carry no request
// number, so an answer is paired with its request by order and time, per station (all 7 bytes of
// its identifier) and function. docs/link.md states the whole rule with its reasons and limits;
// the code keeps these invariants:
//
// - Pairing: an answer answers the oldest awaited send of its function to its station. The sends
//   of one function awaited on a connection are always copies of one request: a request goes out
//   only once no copy of its function lingers, and on a connection opened anew (Reopen) when one
//   lapsed (awaited past its linger) or belongs to an ended operation.
// - Only a send that went out on a connection is awaited; a try that reached none counts nothing.
// - Owed work: every copy written and not answered is owed, across a reopen of the link's own,
//   and a station works them in order. Where each copy stands is computed in one walk (walkOwed).
//   A request's wait and resends count from when the station can have worked off what it owed
//   before it as the answers allowed; its loss from when it can have worked it off at the latest,
//   an overdue copy (answered, but still owed past what that answer allowed) at a request's whole
//   allowance, and no sooner than an answer that was not its own. An answer the link rejects
//   settles nothing (rejected). What a request waits for is counted at most
//   MaxOwedMs, so a silent station is given up within four waits and MaxOwedMs.
// - Samples: only an answer to a request sent once, that did not wait behind what the station
//   usually still had to do, teaches the answer time. One taken past its wait behind owed work
//   guards its function as long as it took (it may be an earlier copy's answer).
// - Guard: an operation of many requests is done only after its functions' quiet for the guard
//   time and once none of its copies may still be answered.
// - Queries (const) change nothing; what time does to the state (lapses, overdue copies, copies
//   and guards whose time has passed) is made part of it by the steps and by catchUp.
//
// Cost: every step, answer and wake is a look-up in ordered indexes (stations ready to send,
// stations' due times), so it does not grow with the number of stations or requests.
class RequestQueue
{
public:
    static constexpr int MaxResends = 3;
    static constexpr int MaxBackoff = 4;
    static constexpr int MaxWaitMs = 60000;
    static constexpr int LingerMarginMs = 250;
    // The most work a station is thought to owe before a request: a station still busy with the
    // link's own copies gets them first, and one that is really gone is given up at most this
    // much later than the four waits, whatever was cancelled before.
    static constexpr int MaxOwedMs = MaxWaitMs;

    struct Request {
        QByteArray frame;       // without CRC
        QByteArray ATCIDent;
        int owner = 0;          // the operation that queued it
        quint64 id = 0;         // unique per queue, given by add
        int minWaitMs = 0;      // awaited at least this long (a slow write's long wait)
        // Equal as requests: the same frame for the same station and operation.
        bool operator==(const Request &o) const
        {
            return frame == o.frame && ATCIDent == o.ATCIDent && owner == o.owner;
        }
    };
    enum class Step { Idle, Send, Resend, Lost, Reopen };
    struct Decision {
        Step step = Step::Idle;
        // Send, Resend: the request; Lost: the lost station's request in flight; Reopen: the
        // request that waits for the station's new connection.
        Request request;
        // Reopen: a cancelled request went unanswered past its whole allowance (else one may
        // still be answered).
        bool unanswered = false;
        // Reopen: no cancel; a copy of the request's function was awaited past its linger and
        // may still be answered on the old connection.
        bool lapsed = false;
        int copy = 0;           // Send, Resend: which copy of the request it writes (1: the first)
    };
    enum class Pairing { Taken, Duplicate, Late, Unasked };
    struct Answer {
        Pairing pairing = Pairing::Unasked;
        Request request;        // the request answered (its frame, owner); empty when Unasked
        QByteArray taken;       // Duplicate: the answer taken for that request (as given to answer)
        // Late: another copy of the same request was answered before, and that answer was told.
        bool again = false;
    };

    void setInterval(int ms) { intervalMs = ms > 0 ? ms : 1; }
    int interval() const { return intervalMs; }

    // The request's id; 0 when it was dropped as a duplicate.
    quint64 add(const QByteArray &frame, const QByteArray &ATCIDent, int owner = 0, int minWaitMs = 0);
    // One step: a resend or loss that is due, else a new send, else Idle. Call it until Idle.
    // A Send or Resend not confirmed by sent() before the next call went out nowhere.
    Decision next(qint64 now = 0);
    // When next() may have something to do without an answer or a new request; -1: never.
    qint64 wakeAt() const;
    // The stations whose resend, loss or linger's end is due at `now`: what they have already
    // answered is read before next() decides for them.
    QList<QByteArray> dueStations(qint64 now) const;
    // The request of a Send or Resend decision was written to a connected station.
    void sent(const Request &request, qint64 now = 0);
    // An answer of `function` (an exception answer: the function it refuses) from the station;
    // `frame`, the answer itself, is kept while copies of its request are awaited, so that a
    // copy's answer can be compared with it.
    Answer answer(const QByteArray &ATCIDent, quint8 function, qint64 now = 0, const QByteArray &frame = QByteArray());
    // The answer last given to answer() for the station was not taken as its send's (its content
    // does not fit, or it contradicts the answer taken): it is not the station's word that it
    // finished what came before it, and what it settled of the owed work is owed again.
    void rejected(const QByteArray &ATCIDent);
    // Every request of the station leaves, the one in flight too (lost, or disconnected).
    void dropStation(const QByteArray &ATCIDent);
    // The station's requests of one owner leave, the one in flight too: nothing of them is
    // written again. Copies already written are still awaited (their answers are Late), so that
    // no newer request of the function takes their answers.
    void dropOwned(const QByteArray &ATCIDent, int owner, qint64 now = 0);
    // An answer of `function` just taken could also have been a copy of an earlier answer (it
    // carries nothing that tells), or an operation's last answer was taken: nothing of the
    // function is asked of the station for its usual answer time, four variations and the margin,
    // and an answer of it meanwhile is Unasked. Returns when the guard ends.
    qint64 guard(const QByteArray &ATCIDent, quint8 function, qint64 now = 0);
    // When the station's guards of `function` end as things stand at `now`: the guard time after
    // the later of the guard's start and the station's last answer of that function. -1: no
    // guard of it is left (passed, or taken by an answer).
    qint64 guardEnd(const QByteArray &ATCIDent, quint8 function, qint64 now) const;
    // How long a guard of `function` begun now would run without later answers.
    int guardTime(const QByteArray &ATCIDent, quint8 function) const;
    // The station's connection is up (again): a try that reached none is repeated now.
    void reachable(const QByteArray &ATCIDent, qint64 now = 0);
    // The station's connection closed or was replaced: nothing sent on it will be answered.
    // keepGuards: the station's guards run on (nothing is asked of their functions meanwhile).
    void forgetSends(const QByteArray &ATCIDent, bool keepGuards = false);
    // The station is taken to be working on nothing it was sent (its connection closed): what it
    // owed no longer delays its next request. A reopen of the link's own, or a loss, keeps it,
    // since the station may still be busy with what came on the old connection.
    void forgetOwed(const QByteArray &ATCIDent);
    // When the last copy of the owner's requests still awaited can at the latest be answered
    // (-1: none is awaited): an operation is not done while one of its own copies may answer.
    qint64 awaitedUntil(const QByteArray &ATCIDent, int owner, qint64 now) const;
    // What time has done to the station's copies by `now` made part of the state: copies past
    // their linger lapse, guards whose quiet has passed leave, owed copies past their answer's
    // time turn overdue and those whose time has passed are dropped. The queries below change
    // nothing: they read the state as it stands at their time, and the caller's step makes it so.
    void catchUp(const QByteArray &ATCIDent, qint64 now);
    // The station's request in flight: written and not yet answered.
    bool inFlightTo(const QByteArray &ATCIDent, Request *request = nullptr) const;
    // Sends to the station still awaited (their answers not come yet), lingering copies included.
    int awaitedSends(const QByteArray &ATCIDent) const;
    // How long the station's next request of `function` is awaited before it is resent
    // (function 0: by the station's answer time over all functions).
    int waitMs(const QByteArray &ATCIDent, quint8 function = 0, int minWaitMs = 0) const;
    // The station may still be working on a copy of the owner's requests (Owed work), though
    // they have left the queue (its operation ended, or the station was given up).
    bool owes(const QByteArray &ATCIDent, int owner, qint64 now) const;
    // The station has work before its request in flight (or, with none, before a request sent
    // now): what it owed when that went out, as long as that may last.
    bool busyBefore(const QByteArray &ATCIDent, qint64 now) const;
    // Until when, as the station's own answer times tell, the owner's first request queued for
    // the station waits for the work before it: an estimate, not a bound. Written, until the
    // station can start on it (what it owed before it as usual); queued, until it goes out: once
    // the request in flight is answered as its function usually is (never past its loss), each
    // request before it has taken its function's usual time, and no copy of its function holds
    // it back. What has not come by its usual time is expected at most an interval from now, so
    // the estimate runs out only with the wait. -1: none of the owner's requests is queued.
    qint64 waitsUntil(const QByteArray &ATCIDent, int owner, qint64 now) const;

    bool isEmpty() const { return requests.empty(); }
    int size() const { return int(requests.size()); }
    bool contains(const QByteArray &ATCIDent) const;
    bool containsOwned(const QByteArray &ATCIDent, int owner) const;
    QList<Request> queued() const;
    QList<QByteArray> frames() const;
    QList<QByteArray> idents() const;

private:
    friend class tst_queueindex;            // the indexes against the list
    struct Send {
        quint8 function = 0;
        qint64 at = 0;
        bool answered = false;              // its request was answered, or its operation ended
        bool ended = false;                 // its operation ended before an answer
        bool lateAnswered = false;          // ended, and another copy of its request was answered since
        bool guard = false;                 // no send: an answer of its function is in doubt
        // Answered by another copy and awaited past its linger: still awaited on this connection
        // (its answer is a Duplicate), and its function's next request goes out on a new one.
        bool lapsed = false;
        qint64 lingerMs = 0;                // once answered: how long it is still awaited
        Request request;
        qint64 until = 0;                   // ended: awaited until then
        QByteArray taken;                   // answered: the answer its request took
        quint64 copy = 0;                   // its place among the station's owed copies
    };
    // A copy written to the station and not answered yet: a station that works one request at a
    // time answers it after every copy written before it, each taking at most workMs.
    struct Owed {
        quint64 copy = 0;
        quint64 request = 0;
        int owner = 0;
        qint64 at = 0;
        quint8 function = 0;
        int minWaitMs = 0;
        bool answered = false;              // a copy of its request was answered
        // Overdue: answered, and still owed when the time that answer allowed it had passed. The
        // station is slower at it than that answer told, and it is owed a request's whole allowance.
        bool overdue = false;
    };
    // What an answer settled: the owed copies it took off and the times it moved.
    struct Settled {
        bool valid = false;
        std::deque<Owed> copies;
        qint64 owedFrom = -1;
        qint64 lastAnswer = -1;
    };
    struct Estimate {                       // smoothed answer time and its variation, in ms
        bool hasSample = false;
        double srtt = 0;
        double rttvar = 0;
        void add(qint64 rtt);
        double allowance() const { return srtt + 4 * rttvar; }
    };
    // How long the station takes for a function, as the function's own clean answers tell: the
    // one source of the work a copy owes, a copy's linger and the guard. Another function's
    // speed says nothing of it (a station that answers its status in milliseconds may take
    // seconds for a write).
    struct AnswerTime {
        bool known = false;         // from clean answers of the function
        double allowance = 0;       // known: smoothed time and four variations
        double variation = 0;
        qint64 recentMax = 0;       // known: the longest of its latest clean answers
        qint64 lastTaken = -1;      // how long its last answer took from the first send; -1: none
    };
    static constexpr int RecentSamples = 4;
    struct FunctionTime {
        Estimate estimate;
        int backoff = 1;
        qint64 recent[RecentSamples] = {};  // its latest clean samples, for the guard
        int samples = 0;
        qint64 recentMax() const;
    };
    struct Station {
        std::deque<quint64> queue;          // its requests, in order
        QList<Send> sends;                  // awaited, oldest first
        Request flying;                     // the request in flight; id 0: none
        int copies = 0;                     // its sends written
        qint64 firstSent = 0;               // when its first copy was written
        quint64 firstCopy = 0;              // and its place among the owed copies
        qint64 dueAt = 0;                   // its resend (or loss) is due
        qint64 retryAt = -1;                // a try went out nowhere: tried again from then
        QHash<quint8, FunctionTime> times;  // per function
        Estimate estimate;                  // over all functions
        qint64 lastAnswer = -1;
        QHash<quint8, qint64> lastAnswerOf; // per function
        QHash<quint8, qint64> lastTakenMs;  // per function: how long its last answer took from the first send
        // What the station still owes, oldest first, across a reopen of its connection (it may
        // still be working on what came on the old one), and when it was free of everything before.
        std::deque<Owed> owed;
        qint64 owedFrom = -1;
        Settled settled;                    // what the last answer settled, until the next
        quint64 lastCopy = 0;
        // The request in flight: its resends count from when the station can have worked off what
        // it owed before it as the answers allowed (start), its loss from when it can have worked
        // it off at the latest (lossStart); waited: its start was later than its first send, or
        // the station answered something else meanwhile (its answer is no sample).
        qint64 start = 0;
        qint64 lossStart = 0;
        bool waited = false;
        // Where it stands in the indexes: ready to send its first request, or waiting for a time.
        quint64 readyKey = 0;
        qint64 timerKey = -1;
    };
    using Timer = std::pair<qint64, QByteArray>;

    void removeId(quint64 id);
    void land(Station &s);                                  // its request in flight is over
    void endFlying(Station &s);                             // the same, its operation ended
    // The wait and the hold may also follow the station's time over all functions (a longer
    // wait, or the others held back a moment): neither decides what an answer answers.
    const Estimate &estimateOf(const Station &s, quint8 function) const;
    AnswerTime answerTime(const Station &s, quint8 function) const;
    // As long as the station may take for a request at all: its wait and its three resends.
    qint64 wholeAllowance(const Station &s, quint8 function, int minWaitMs) const;
    int waitOf(const Station &s, quint8 function, int minWaitMs) const;
    int holdFor(const Station &s, quint8 function) const;   // how long it holds the other stations back
    qint64 lingerEnd(const Station &s, const Send &copy) const;
    qint64 guardMs(const Station &s, quint8 function) const;
    // Nothing of `function` is asked of the station for ms after `now` (or its last answer of it),
    // and an answer of it meanwhile is Unasked.
    static void addGuard(Station &s, quint8 function, qint64 now, qint64 ms);
    bool mustReopen(Station &s, qint64 now);                // its head waits for a new connection
    // Bound: an overdue copy at a request's whole allowance (what the station may still be at);
    // Answered: every answered copy as its request's answer allowed (when resends are due);
    // Expected: every copy as its function usually takes, one late expected soon (what the
    // operator is told to expect).
    enum class Count { Bound, Answered, Expected };
    // How long a copy may keep a station that works one request at a time busy: before its request
    // is answered, a request's whole allowance; after, as long as that answer took; once overdue,
    // the whole allowance again.
    qint64 workOf(const Station &s, const Owed &copy, bool overdue) const;
    // What the function usually takes at the station, for what the operator is told to expect:
    // its smoothed answer time (before a sample of it, the station's over all functions; before
    // any answer, its plain wait).
    qint64 usualMs(const Station &s, quint8 function) const;
    // Where one owed copy stands at a time: when the station can start on it at the earliest,
    // when it has answered it at the latest, and whether it is overdue by then.
    struct OwedSpan {
        qint64 from = 0;
        qint64 end = 0;
        bool overdue = false;
    };
    // The one walk over what the station owes, oldest first, as it stands at `now`: a copy past
    // what its request's answer allowed counts as overdue whether a step has marked it yet or not.
    // visit(copy, span) returns false to stop. Changes nothing.
    template <typename Visit>
    void walkOwed(const Station &s, qint64 now, Visit &&visit, Count count = Count::Bound) const;
    // What time has done to the station's owed copies by `now`, made part of the state: the
    // overdue ones marked, the ones whose time has passed dropped. Only steps call it.
    void catchUpOwed(Station &s, qint64 now);
    // The request in flight is given up no sooner than its waits after what the station owed
    // before its first copy, as that stands at `now` (a copy before it turned overdue): lossStart
    // moves on to that end, if it is later. Called before owed copies leave.
    void keepLossStart(Station &s, qint64 now);
    // The station answered something other than the request in flight at `now`: it was busy
    // until then, and that request's loss counts from then at the earliest.
    void busyUntil(Station &s, qint64 now);
    // When the station can at the latest have answered every copy it owes (-1: it owes none).
    // owedEnd: the same for the copies of one request (-1: none is owed).
    qint64 owedUntil(const Station &s, qint64 now, Count count = Count::Bound) const;
    // When a request sent now can start to be worked on: after what the station owes, at most
    // MaxOwedMs from now.
    qint64 freeAt(const Station &s, qint64 now, Count count = Count::Bound) const;
    qint64 owedEnd(const Station &s, quint64 request) const;
    // The station answered `copy` at `now`: that copy and every one before it are no longer owed.
    void answeredOwed(Station &s, quint64 copy, qint64 now);
    // A cancelled request's copy went unanswered past its allowance: its answer may still come on
    // this connection, so nothing more goes out on it.
    bool stale(const Station &s, qint64 now) const;
    Decision reopen(const QByteArray &ATCIDent, Station &s, qint64 now);
    // Whether a copy of `function` is still awaited at `now` (until: when the last such ends);
    // byEnded: one of them is a copy of a request whose operation ended. lingering first makes
    // what time has done to the copies part of the state (catchUpSends); lingers changes nothing.
    bool lingering(Station &s, quint8 function, qint64 now, qint64 *until = nullptr, bool *byEnded = nullptr);
    bool lingers(const Station &s, quint8 function, qint64 now, qint64 *until = nullptr, bool *byEnded = nullptr) const;
    // Copies past their linger lapse; guards whose quiet has passed (and that wait for no copy's
    // answer) leave.
    void catchUpSends(Station &s, qint64 now);
    // A copy of `function` whose request was answered may still be answered itself.
    bool copyLingers(const Station &s, quint8 function, qint64 now) const;
    // A copy of `function` awaited past its linger is still on the station's connection.
    static bool lapsedCopy(const Station &s, quint8 function);
    // A send of `function` (not a guard) may still be answered on the connection. Never so when a
    // request sent once is answered (see answer()): kept so that such an answer times nothing.
    static bool otherCopyAwaited(const Station &s, quint8 function);
    // A copy of an ended request was answered: its other copies' answers are told as repeats.
    static Pairing lateAnswer(Station &s, const Send &send, Answer &a);
    void sample(Station &s, quint8 function, qint64 rtt);
    // The station's place in the indexes, after anything about it changed.
    void reschedule(const QByteArray &ATCIDent, Station &s, qint64 now);
    void unschedule(const QByteArray &ATCIDent, Station &s);
    void wentNowhere(qint64 now);                           // the last decision was not written

    std::map<quint64, Request> requests;    // queue order: ids grow
    // Entries of `requests` by (frame, station, owner), by station and by owner, kept in step by
    // add and removeId: the duplicate check and the look-ups need no walk over the queue.
    QHash<Request, int> queuedCount;
    QHash<QByteArray, int> queuedPerStation;
    QHash<QPair<QByteArray, int>, int> queuedPerOwner;
    QHash<QByteArray, Station> stations;
    std::set<std::pair<quint64, QByteArray>> ready;    // stations whose first request may go, by its id
    std::set<Timer> timers;                 // stations waiting for a time: resend, retry, linger's end
    Estimate fleet;                         // the answer time of all stations together
    quint64 fresh = 0;                      // the request that holds the others back; 0: none
    qint64 freshUntil = 0;
    Decision pending;                       // the last Send or Resend, until sent() confirms it
    quint64 lastId = 0;
    qint64 clockNow = 0;                    // the latest time told, for the changes told without one
    int intervalMs = 5000;
};

inline uint qHash(const RequestQueue::Request &r, uint seed = 0)
{
    return qHash(r.frame, seed) ^ (qHash(r.ATCIDent, seed) * 31u) ^ (uint(r.owner) * 2654435761u);
}
