#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

// The link's one request queue as a value: requests in order with their station, and the rule
// that drives it. Pure: SERIALPORTS turns its decisions into writes and signals.
//
// - add: a request equal to one already queued for the same station is dropped, except
//   service information fragments, which may repeat byte for byte and are all needed.
// - next (each send tick): the head is sent when its station has answered since its last
//   send; else it is resent, up to MaxResends times; after that its station counts as lost and
//   all its requests leave the queue.
// - answer: any answer marks its station as answering; it takes the head off only when it
//   comes from the head's station (same address and port), since answers are matched to
//   requests by order. A station that answers with another station byte on the same
//   connection is still the one that was asked: a rule on all 7 bytes would leave its
//   requests unanswered and report it lost.
// - in flight: the request last sent to each station (all 7 bytes) is what that station's
//   next answer answers, whichever request is at the head by then. A request carries the
//   operation it belongs to (owner, 0 for none), so that a late answer of an ended operation
//   is told apart from the next one's.
// A new head always gets the full allowance, even when its station's last request went
// unanswered.
class RequestQueue
{
public:
    static constexpr int MaxResends = 3;
    static constexpr int PeerSize = 6;      // address and port part of a station identifier

    struct Request {
        QByteArray frame;       // without CRC
        QByteArray ATCIDent;
        int owner = 0;          // the operation that queued it; 0: none
        bool operator==(const Request &o) const
        {
            return frame == o.frame && ATCIDent == o.ATCIDent && owner == o.owner;
        }
    };
    enum class Step { Idle, Send, Resend, Lost };
    struct Decision {
        Step step = Step::Idle;
        Request request;        // Send, Resend: the head; Lost: the lost station's head
    };

    // False when the request was dropped as a duplicate.
    bool add(const QByteArray &frame, const QByteArray &ATCIDent, int owner = 0);
    Decision next();
    // True when the answer came from the head's station (the head then left the queue) or the
    // queue was empty: the caller may go on with the next request.
    // `taken`, when given, gets the request in flight to that station (empty when none).
    bool answer(const QByteArray &ATCIDent, Request *taken = nullptr);
    void dropStation(const QByteArray &ATCIDent);
    // Drops the station's requests of one owner, except the head when it is in flight: the
    // station's next answer is its answer, and nothing else may go out before it.
    void dropOwned(const QByteArray &ATCIDent, int owner);
    // The request in flight to a station, if any (its answer has not come yet).
    bool inFlightTo(const QByteArray &ATCIDent, Request *request = nullptr) const;

    bool isEmpty() const { return requests.isEmpty(); }
    int size() const { return requests.size(); }
    bool contains(const QByteArray &ATCIDent) const;
    QList<QByteArray> frames() const;
    QList<QByteArray> idents() const;
    int resends() const { return resendCount; }

private:
    friend class tst_queueindex;            // the indexes against the list
    void removeAt(int index);
    void newHead();

    QList<Request> requests;
    // Entries of `requests` by (frame, station) and by station, kept in step by add and removeAt:
    // the duplicate check and the station look-ups need no walk over the queue.
    QHash<Request, int> queuedCount;
    QHash<QByteArray, int> queuedPerStation;
    QHash<QByteArray, bool> answered;       // per station; missing: answered
    QHash<QByteArray, Request> inFlight;    // per station: the request last sent, unanswered
    int resendCount = 0;
};

inline uint qHash(const RequestQueue::Request &r, uint seed = 0)
{
    return qHash(r.frame, seed) ^ (qHash(r.ATCIDent, seed) * 31u) ^ (uint(r.owner) * 2654435761u);
}
