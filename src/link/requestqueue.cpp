#include "link/requestqueue.h"

#include "frame/datsmsg.h"

bool RequestQueue::add(const QByteArray &frame, const QByteArray &ATCIDent, int owner)
{
    const Request request{frame, ATCIDent, owner};
    if (DATSMsg::functionCode(frame) != code(DATSFunction::ServiceInfo) && queuedCount.contains(request))
        return false;
    requests.append(request);
    ++queuedCount[request];
    ++queuedPerStation[ATCIDent];
    if (requests.size() == 1)
        newHead();
    return true;
}

RequestQueue::Decision RequestQueue::next()
{
    Decision d;
    if (requests.isEmpty())
        return d;
    d.request = requests.first();
    const QByteArray &station = d.request.ATCIDent;
    if (answered.value(station, true)) {
        d.step = Step::Send;
        resendCount = 0;
        answered.insert(station, false);
        inFlight.insert(station, d.request);
    } else if (resendCount >= MaxResends) {
        d.step = Step::Lost;
        dropStation(station);
        resendCount = 0;
    } else {
        d.step = Step::Resend;
        ++resendCount;
        inFlight.insert(station, d.request);
    }
    return d;
}

bool RequestQueue::answer(const QByteArray &ATCIDent, Request *taken)
{
    answered.insert(ATCIDent, true);
    const Request sent = inFlight.take(ATCIDent);
    if (taken)
        *taken = sent;
    if (requests.isEmpty())
        return true;
    if (requests.first().ATCIDent.left(PeerSize) != ATCIDent.left(PeerSize))
        return false;
    removeAt(0);
    return true;
}

void RequestQueue::dropStation(const QByteArray &ATCIDent)
{
    for (int i = requests.size() - 1; i >= 0 && contains(ATCIDent); --i)
        if (requests.at(i).ATCIDent == ATCIDent)
            removeAt(i);
}

void RequestQueue::dropOwned(const QByteArray &ATCIDent, int owner)
{
    const auto sent = inFlight.constFind(ATCIDent);
    const bool headInFlight = !requests.isEmpty() && sent != inFlight.constEnd() && requests.first() == sent.value();
    for (int i = requests.size() - 1; i >= (headInFlight ? 1 : 0); --i)
        if (requests.at(i).ATCIDent == ATCIDent && requests.at(i).owner == owner)
            removeAt(i);
}

bool RequestQueue::inFlightTo(const QByteArray &ATCIDent, Request *request) const
{
    const auto it = inFlight.constFind(ATCIDent);
    if (it == inFlight.constEnd())
        return false;
    if (request)
        *request = it.value();
    return true;
}

bool RequestQueue::contains(const QByteArray &ATCIDent) const
{
    return queuedPerStation.contains(ATCIDent);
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
    if (!requests.isEmpty())
        answered.insert(requests.first().ATCIDent, true);
}
