#include "link/requestqueue.h"

#include "frame/datsmsg.h"

bool RequestQueue::add(const QByteArray &frame, const QByteArray &ATCIDent, int owner)
{
    Request request{frame, ATCIDent, owner, 0};
    if (DATSMsg::functionCode(frame) != code(DATSFunction::ServiceInfo) && queuedCount.contains(request))
        return false;
    request.id = ++lastId;
    requests.append(request);
    ++queuedCount[request];
    ++queuedPerStation[ATCIDent];
    if (requests.size() == 1)
        newHead();
    return true;
}

RequestQueue::Decision RequestQueue::next(Trigger trigger, qint64 now)
{
    Decision d;
    if (requests.isEmpty())
        return d;
    d.request = requests.first();
    const QByteArray &station = d.request.ATCIDent;
    if (answered.value(station, true)) {
        if (trigger == Trigger::Answer) {
            // The copies of a resent request are answered in turn before anything sent later.
            const auto it = awaited.find(station);
            if (it != awaited.end()) {
                forgetOld(it.value(), now);
                if (!it.value().isEmpty() && now - it.value().last().at < intervalMs)
                    return d;
            }
        }
        d.step = Step::Send;
        resendCount = 0;
        answered.insert(station, false);
    } else if (trigger == Trigger::Answer) {
        return d;       // the answer was another's: only the send timer resends
    } else if (resendCount >= MaxResends) {
        d.step = Step::Lost;
        dropStation(station);
        resendCount = 0;
    } else {
        d.step = Step::Resend;
        ++resendCount;
    }
    return d;
}

void RequestQueue::sent(const Request &request, qint64 now)
{
    if (!requests.isEmpty() && requests.first().id == request.id)
        headWritten = request.id;
    QList<Send> &sends = awaited[request.ATCIDent];
    forgetOld(sends, now);      // a silent station's sends do not pile up
    sends.append(Send{request.id, DATSMsg::functionCode(request.frame), now, false, request});
}

void RequestQueue::forgetOld(QList<Send> &sends, qint64 now) const
{
    const qint64 horizon = qint64(ForgetAfterIntervals) * intervalMs;
    while (!sends.isEmpty() && now - sends.first().at > horizon)
        sends.removeFirst();
}

RequestQueue::Answer RequestQueue::answer(const QByteArray &ATCIDent, quint8 function, qint64 now)
{
    Answer a;
    const auto it = awaited.find(ATCIDent);
    if (it == awaited.end())
        return a;
    QList<Send> &sends = it.value();
    forgetOld(sends, now);
    const quint8 asked = DATSMsg::isRoutedException(function) ? quint8(function & 0x7F) : function;
    int k = 0;
    while (k < sends.size() && sends.at(k).function != asked)
        ++k;
    if (k == sends.size()) {
        if (sends.isEmpty())
            awaited.erase(it);
        return a;
    }
    // Sends before it were skipped by the station: their answers will not come.
    const Send send = sends.at(k);
    sends.erase(sends.begin(), sends.begin() + k + 1);
    a.request = send.request;
    if (!requests.isEmpty() && requests.first().id == send.id) {
        a.pairing = Pairing::Taken;
        for (Send &s : sends)
            if (s.id == send.id)
                s.answeredBefore = true;
        answered.insert(ATCIDent, true);
        removeAt(0);
    } else {
        a.pairing = send.answeredBefore ? Pairing::Duplicate : Pairing::Late;
    }
    if (sends.isEmpty())
        awaited.erase(it);
    return a;
}

void RequestQueue::unreadableAnswer(const QByteArray &ATCIDent)
{
    const auto it = awaited.find(ATCIDent);
    if (it == awaited.end())
        return;
    it.value().removeFirst();
    if (it.value().isEmpty())
        awaited.erase(it);
}

void RequestQueue::forgetSends(const QByteArray &ATCIDent)
{
    awaited.remove(ATCIDent);
    if (!requests.isEmpty() && requests.first().ATCIDent == ATCIDent)
        headWritten = 0;
}

void RequestQueue::dropStation(const QByteArray &ATCIDent)
{
    for (int i = requests.size() - 1; i >= 0 && contains(ATCIDent); --i)
        if (requests.at(i).ATCIDent == ATCIDent)
            removeAt(i);
}

void RequestQueue::dropOwned(const QByteArray &ATCIDent, int owner)
{
    dropUnless(ATCIDent, [owner](int o) { return o != owner; });
}

bool RequestQueue::inFlight() const
{
    return !requests.isEmpty() && headWritten == requests.first().id && !answered.value(requests.first().ATCIDent, true);
}

bool RequestQueue::inFlightTo(const QByteArray &ATCIDent, Request *request) const
{
    if (!inFlight() || requests.first().ATCIDent != ATCIDent)
        return false;
    if (request)
        *request = requests.first();
    return true;
}

bool RequestQueue::contains(const QByteArray &ATCIDent) const
{
    return queuedPerStation.contains(ATCIDent);
}

bool RequestQueue::containsOwned(const QByteArray &ATCIDent, int owner) const
{
    if (!contains(ATCIDent))
        return false;
    for (const Request &r : requests)
        if (r.owner == owner && r.ATCIDent == ATCIDent)
            return true;
    return false;
}

QList<QByteArray> RequestQueue::frames() const
{
    QList<QByteArray> out;
    for (const Request &r : requests)
        out.append(r.frame);
    return out;
}

QList<QByteArray> RequestQueue::idents() const
{
    QList<QByteArray> out;
    for (const Request &r : requests)
        out.append(r.ATCIDent);
    return out;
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

void RequestQueue::removeAt(int index)
{
    countDown(queuedCount, requests.at(index));
    countDown(queuedPerStation, requests.at(index).ATCIDent);
    requests.removeAt(index);
    if (index == 0)
        newHead();
}

void RequestQueue::newHead()
{
    resendCount = 0;
    headWritten = 0;
    if (!requests.isEmpty())
        answered.insert(requests.first().ATCIDent, true);
}
