#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

// The link's one request queue as a value: requests in order with their station, and the rule
// that drives it. Pure: SERIALPORTS turns its decisions into writes and signals, and tells it the
// time (milliseconds of a monotonic clock) and the send interval.
//
// - add: a request equal to one already queued for the same station (and operation) is dropped,
//   except service information fragments, which may repeat byte for byte and are all needed.
// - next (each send tick, and after each answer): the head is sent when its station has answered
//   since its last send; a send tick resends it, up to MaxResends times; after that its station
//   counts as lost and all its requests leave the queue. After an answer the head goes out at
//   once, unless its station still owes answers to the copies of a resent request sent less than
//   one send interval ago: a station answers in the order it received, so those come first.
// - sent: the frame really went out on a connection. Only such a send is awaited: each is kept
//   per station (all 7 bytes), in order, until its answer comes, its connection closes, or it is
//   ForgetAfterIntervals send intervals old.
// - answer: an answer (or an exception answer, for the function it refuses) is the answer to the
//   oldest awaited send to that station of that function; awaited sends before it will never be
//   answered and are forgotten. The first answer to a request takes it off the queue (Taken);
//   one more answer to a request already answered is a Duplicate (a resend's); one to a request
//   given up or dropped meanwhile is Late; one that matches no send is Unasked. Only a taken
//   answer counts as the station's answer.
// A request carries the operation it belongs to (owner, 0 for none), so that an answer is
// delivered to the operation that asked, and an operation's requests can leave on their own.
// A new head always gets the full allowance, even when its station's last request went
// unanswered.
class RequestQueue
{
public:
    static constexpr int MaxResends = 3;
    static constexpr int ForgetAfterIntervals = 12;

    struct Request {
        QByteArray frame;       // without CRC
        QByteArray ATCIDent;
        int owner = 0;          // the operation that queued it; 0: none
        quint64 id = 0;         // unique per queue, given by add
        // Equal as requests: the same frame for the same station and operation.
        bool operator==(const Request &o) const
        {
            return frame == o.frame && ATCIDent == o.ATCIDent && owner == o.owner;
        }
    };
    enum class Step { Idle, Send, Resend, Lost };
    enum class Trigger { Timer, Answer };
    struct Decision {
        Step step = Step::Idle;
        Request request;        // Send, Resend: the head; Lost: the lost station's head
    };
    enum class Pairing { Taken, Duplicate, Late, Unasked };
    struct Answer {
        Pairing pairing = Pairing::Unasked;
        Request request;        // the request answered (its frame, owner); empty when Unasked
    };

    void setInterval(int ms) { intervalMs = ms > 0 ? ms : 1; }

    // False when the request was dropped as a duplicate.
    bool add(const QByteArray &frame, const QByteArray &ATCIDent, int owner = 0);
    Decision next(Trigger trigger = Trigger::Timer, qint64 now = 0);
    // The head of a Send or Resend decision was written to a connected station.
    void sent(const Request &request, qint64 now = 0);
    // An answer of `function` (an exception answer: the function it refuses) from the station.
    Answer answer(const QByteArray &ATCIDent, quint8 function, qint64 now = 0);
    // An answer of the station came that could not be read: it answered its oldest awaited send.
    void unreadableAnswer(const QByteArray &ATCIDent);
    // Every request of the station leaves, the head too (lost, or disconnected by the operator).
    void dropStation(const QByteArray &ATCIDent);
    // The station's requests of one owner leave, except the head when it is in flight: its answer
    // is awaited before the station's next request goes out.
    void dropOwned(const QByteArray &ATCIDent, int owner);
    // The same for the requests whose owner `keep` does not accept.
    template <typename Keep>
    void dropUnless(const QByteArray &ATCIDent, Keep keep)
    {
        const bool headInFlight = inFlight();
        for (int i = requests.size() - 1; i >= (headInFlight ? 1 : 0) && contains(ATCIDent); --i)
            if (requests.at(i).ATCIDent == ATCIDent && !keep(requests.at(i).owner))
                removeAt(i);
    }
    // The station's connection closed or was replaced: nothing sent on it will be answered.
    void forgetSends(const QByteArray &ATCIDent);
    // The request in flight to a station: the head, written and not yet answered.
    bool inFlightTo(const QByteArray &ATCIDent, Request *request = nullptr) const;
    // Sends to the station still awaited (their answers not come yet).
    int awaitedSends(const QByteArray &ATCIDent) const { return awaited.value(ATCIDent).size(); }

    bool isEmpty() const { return requests.isEmpty(); }
    int size() const { return requests.size(); }
    bool contains(const QByteArray &ATCIDent) const;
    bool containsOwned(const QByteArray &ATCIDent, int owner) const;
    QList<QByteArray> frames() const;
    QList<QByteArray> idents() const;
    int resends() const { return resendCount; }

private:
    friend class tst_queueindex;            // the indexes against the list
    struct Send {
        quint64 id = 0;
        quint8 function = 0;
        qint64 at = 0;
        bool answeredBefore = false;        // an earlier copy of the same request was answered
        Request request;
    };
    void removeAt(int index);
    void newHead();
    bool inFlight() const;
    void forgetOld(QList<Send> &sends, qint64 now) const;

    QList<Request> requests;
    // Entries of `requests` by (frame, station, owner) and by station, kept in step by add and
    // removeAt: the duplicate check and the station look-ups need no walk over the queue.
    QHash<Request, int> queuedCount;
    QHash<QByteArray, int> queuedPerStation;
    QHash<QByteArray, bool> answered;       // per station; missing: answered
    QHash<QByteArray, QList<Send>> awaited; // per station: sends not answered yet, oldest first
    quint64 headWritten = 0;                // id of the head when it has been written
    quint64 lastId = 0;
    int resendCount = 0;
    int intervalMs = 5000;
};

inline uint qHash(const RequestQueue::Request &r, uint seed = 0)
{
    return qHash(r.frame, seed) ^ (qHash(r.ATCIDent, seed) * 31u) ^ (uint(r.owner) * 2654435761u);
}
