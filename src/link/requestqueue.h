#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

// The link's one request queue as a value: requests in order with their station, and the rule
// that drives it. Pure: SERIALPORTS turns its decisions into writes and signals, and tells it the
// time (milliseconds of a monotonic clock) and the send interval.
//
// The frames carry no request number, so which request an answer answers is decided from order
// and time, per station (all 7 bytes of its identifier):
//
// - add: a request equal to one already queued for the same station (and operation) is dropped,
//   except service information fragments, which may repeat byte for byte and are all needed.
// - next: one request at a time is fresh in flight for the whole queue; the next one (in queue
//   order, of a station that has nothing in flight) goes out when it has been answered, or once
//   it has gone unanswered for its station's usual answer time (learned, below, with four
//   variations and LingerMarginMs; before the station's first sample, that of all stations
//   together; before any, its whole wait): a lost frame then holds the fleet back for a moment,
//   not for a send interval. A station keeps its own order: its next
//   request waits for the one in flight. A request unanswered within its wait is resent, up to
//   MaxResends times, each after a full wait. After the last wait its station counts as lost:
//   all its requests leave, and nothing sent to it is awaited any more (the link opens the
//   station's connection anew, so no answer sent before can come).
// - The wait is the station's own answer time, learned as TCP learns its retransmission time
//   (RFC 6298): smoothed answer time plus four times its variation, never less than the send
//   interval, at most MaxWaitMs, and never less than a request's own long wait. Only an answer
//   to a request sent once is a sample (Karn); an answer after a resend doubles the wait of the
//   station's next requests (up to MaxBackoff times) until a clean sample comes.
// - sent: the frame really went out on a connection. Only such a send is awaited.
// - answer: an answer (or an exception answer, for the function it refuses) is the answer to the
//   oldest awaited send to that station of that function; sends of that function before it will
//   never be answered and are forgotten. The first answer to a request takes it off the queue
//   (Taken); the other copies of an answered request linger: an answer to one of them is a
//   Duplicate. An answer that matches no send is Unasked. Only a taken answer is the station's.
// - A lingering copy is awaited for the station's answer time plus four times its variation and
//   a margin (LingerMarginMs), counted from its send or from the station's last answer, whichever is
//   later (a station answers in order, one request after the other); before a sample, for one
//   wait. Until then no new request of that function goes to the station, so its answer cannot
//   be taken for the new one. After it the copy is taken as dropped, and the station is back in
//   step: one dropped frame costs one wait and, once, that linger.
// Limits: a station that answers a copy later than its linger (later than its learned answer
// time by more than four variations and the margin, or than one backed-off wait before any
// sample), after a newer request of the same function went out, has that answer taken by the
// newer request. A station that answers in order and in about its usual time never does; one
// that answers later than its wait allowance is lost, and its connection is opened anew.
// A request carries the operation it belongs to (owner), so that an answer is delivered to the
// operation that asked, and an operation's requests can leave on their own.
class RequestQueue
{
public:
    static constexpr int MaxResends = 3;
    static constexpr int MaxBackoff = 4;
    static constexpr int MaxWaitMs = 60000;
    static constexpr int LingerMarginMs = 250;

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
    enum class Step { Idle, Send, Resend, Lost };
    struct Decision {
        Step step = Step::Idle;
        Request request;        // Send, Resend: the request; Lost: the lost station's request in flight
    };
    enum class Pairing { Taken, Duplicate, Late, Unasked };
    struct Answer {
        Pairing pairing = Pairing::Unasked;
        Request request;        // the request answered (its frame, owner); empty when Unasked
    };

    void setInterval(int ms) { intervalMs = ms > 0 ? ms : 1; }
    int interval() const { return intervalMs; }

    // False when the request was dropped as a duplicate.
    bool add(const QByteArray &frame, const QByteArray &ATCIDent, int owner = 0, int minWaitMs = 0);
    // One step: a resend or loss that is due, else a new send, else Idle. Call it until Idle.
    Decision next(qint64 now = 0);
    // When next() may have something to do without an answer or a new request; -1: never.
    qint64 wakeAt() const;
    // The request of a Send or Resend decision was written to a connected station.
    void sent(const Request &request, qint64 now = 0);
    // An answer of `function` (an exception answer: the function it refuses) from the station.
    Answer answer(const QByteArray &ATCIDent, quint8 function, qint64 now = 0);
    // Every request of the station leaves, the one in flight too (lost, or disconnected).
    void dropStation(const QByteArray &ATCIDent);
    // The station's requests of one owner leave, except one in flight: its answer is awaited
    // before the station's next request goes out.
    void dropOwned(const QByteArray &ATCIDent, int owner);
    // The same for the requests whose owner `keep` does not accept.
    template <typename Keep>
    void dropUnless(const QByteArray &ATCIDent, Keep keep)
    {
        const quint64 flying = inFlightId(ATCIDent);
        for (int i = requests.size() - 1; i >= 0 && contains(ATCIDent); --i) {
            const Request &r = requests.at(i);
            if (r.ATCIDent == ATCIDent && r.id != flying && !keep(r.owner))
                removeAt(i);
        }
    }
    // The station's connection closed or was replaced: nothing sent on it will be answered.
    void forgetSends(const QByteArray &ATCIDent);
    // The station's request in flight: tried and not yet answered.
    bool inFlightTo(const QByteArray &ATCIDent, Request *request = nullptr) const;
    // Sends to the station still awaited (their answers not come yet), lingering copies included.
    int awaitedSends(const QByteArray &ATCIDent) const;
    // How long the station's next request is awaited before it is resent.
    int waitMs(const QByteArray &ATCIDent, int minWaitMs = 0) const;

    bool isEmpty() const { return requests.isEmpty(); }
    int size() const { return requests.size(); }
    bool contains(const QByteArray &ATCIDent) const;
    bool containsOwned(const QByteArray &ATCIDent, int owner) const;
    const QList<Request> &queued() const { return requests; }
    QList<QByteArray> frames() const;
    QList<QByteArray> idents() const;

private:
    friend class tst_queueindex;            // the indexes against the list
    struct Send {
        quint8 function = 0;
        qint64 at = 0;
        bool answered = false;              // its request was answered: a lingering copy
        Request request;
    };
    struct Estimate {                       // smoothed answer time and its variation, in ms
        bool hasSample = false;
        double srtt = 0;
        double rttvar = 0;
        void add(qint64 rtt);
    };
    struct Station {
        QList<Send> sends;                  // awaited, oldest first
        Request flying;                     // the request in flight; id 0: none
        int attempts = 0;                   // its tries, written or not
        int copies = 0;                     // its sends written
        qint64 lastAttempt = 0;
        Estimate estimate;
        int backoff = 1;
        qint64 lastAnswer = -1;
    };
    void removeAt(int index);
    void removeId(quint64 id);
    quint64 inFlightId(const QByteArray &ATCIDent) const;
    int waitOf(const Station &s, int minWaitMs) const;
    int dueAfter(const Station &s) const;       // how long its request in flight is awaited
    int holdFor(const Station &s) const;        // how long it holds the other stations back
    qint64 lingerEnd(const Station &s, const Send &copy) const;
    // A lingering copy of `function` still awaited at `now`; when true, `until` is when it ends.
    // Copies past their linger are dropped on the way.
    bool lingering(Station &s, quint8 function, qint64 now, qint64 &until);
    void land(Station &s, const QByteArray &ATCIDent);      // its request in flight is over
    void sample(Station &s, qint64 rtt);

    QList<Request> requests;
    // Entries of `requests` by (frame, station, owner) and by station, kept in step by add and
    // removeAt: the duplicate check and the station look-ups need no walk over the queue.
    QHash<Request, int> queuedCount;
    QHash<QByteArray, int> queuedPerStation;
    QHash<QByteArray, Station> stations;
    QList<QByteArray> flying;               // stations with a request in flight
    Estimate fleet;                         // the answer time of all stations together
    quint64 fresh = 0;                      // the request that holds the others back; 0: none
    QByteArray freshStation;
    qint64 lingerWake = -1;                 // when the earliest linger that held a request ends
    quint64 lastId = 0;
    int intervalMs = 5000;
};

inline uint qHash(const RequestQueue::Request &r, uint seed = 0)
{
    return qHash(r.frame, seed) ^ (qHash(r.ATCIDent, seed) * 31u) ^ (uint(r.owner) * 2654435761u);
}
