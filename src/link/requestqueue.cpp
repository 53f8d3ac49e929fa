#include "link/requestqueue.h"

#include "frame/datsmsg.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

quint8 functionOf(const QByteArray &frame)
{
    return DATSMsg::functionCode(frame);
}

} // namespace

bool RequestQueue::add(const QByteArray &frame, const QByteArray &ATCIDent, int owner, int minWaitMs)
{
    Request request{frame, ATCIDent, owner, 0, minWaitMs};
    if (functionOf(frame) != code(DATSFunction::ServiceInfo) && queuedCount.contains(request))
        return false;
    request.id = ++lastId;
    requests.append(request);
    ++queuedCount[request];
    ++queuedPerStation[ATCIDent];
    return true;
}

int RequestQueue::waitOf(const Station &s, int minWaitMs) const
{
    double base = intervalMs;
    if (s.estimate.hasSample)
        base = std::max(base, s.estimate.srtt + 4 * s.estimate.rttvar);
    const double backedOff = std::min(base * s.backoff, double(std::max(MaxWaitMs, intervalMs)));
    return std::max(int(std::ceil(backedOff)), minWaitMs);
}

int RequestQueue::waitMs(const QByteArray &ATCIDent, int minWaitMs) const
{
    const auto it = stations.constFind(ATCIDent);
    return it == stations.constEnd() ? std::max(intervalMs, minWaitMs) : waitOf(it.value(), minWaitMs);
}

int RequestQueue::dueAfter(const Station &s) const
{
    // A try that went out nowhere (no connection) is tried again at the next interval.
    return s.copies == 0 ? intervalMs : waitOf(s, s.flying.minWaitMs);
}

int RequestQueue::holdFor(const Station &s) const
{
    // Before its own sample, a station is taken to answer as the stations answer on the whole:
    // the hold decides only when the others may go, never which request an answer answers.
    const Estimate &e = s.estimate.hasSample ? s.estimate : fleet;
    if (s.copies == 0 || !e.hasSample)
        return dueAfter(s);
    return std::min(dueAfter(s), int(std::ceil(e.srtt + 4 * e.rttvar)) + LingerMarginMs);
}

qint64 RequestQueue::lingerEnd(const Station &s, const Send &copy) const
{
    const qint64 from = std::max(copy.at, s.lastAnswer);
    if (!s.estimate.hasSample)
        return from + waitOf(s, 0);
    return from + qint64(std::ceil(s.estimate.srtt + 4 * s.estimate.rttvar)) + LingerMarginMs;
}

bool RequestQueue::lingering(Station &s, quint8 function, qint64 now, qint64 &until)
{
    bool held = false;
    for (int i = s.sends.size() - 1; i >= 0; --i) {
        const Send &c = s.sends.at(i);
        if (!c.answered)
            continue;
        const qint64 end = lingerEnd(s, c);
        if (end <= now) {
            s.sends.removeAt(i);        // presumed dropped by the station
        } else if (c.function == function) {
            until = held ? std::max(until, end) : end;
            held = true;
        }
    }
    return held;
}

RequestQueue::Decision RequestQueue::next(qint64 now)
{
    Decision d;
    // A resend or a loss that is due comes first, whatever else waits.
    for (const QByteArray &ident : qAsConst(flying)) {
        Station &s = stations[ident];
        if (now - s.lastAttempt < dueAfter(s))
            continue;
        d.request = s.flying;
        if (s.attempts > MaxResends) {
            d.step = Step::Lost;
            const QByteArray lost = ident;      // `flying` changes below
            dropStation(lost);
            forgetSends(lost);
            return d;
        }
        d.step = Step::Resend;
        ++s.attempts;
        s.lastAttempt = now;
        if (fresh == s.flying.id)
            fresh = 0;      // no longer holds the other stations back
        return d;
    }
    lingerWake = -1;
    if (fresh != 0) {
        // A fresh request held past its station's usual answer time is taken as lost on the way:
        // it waits for its resend on its own, and the other stations go on.
        const auto f = stations.constFind(freshStation);
        if (f == stations.constEnd() || now - f.value().lastAttempt < holdFor(f.value()))
            return d;
        fresh = 0;
    }
    // The first request of a station with nothing in flight and no copy lingering for it.
    QSet<QByteArray> held;
    for (const Request &r : qAsConst(requests)) {
        if (held.contains(r.ATCIDent))
            continue;
        const auto it = stations.find(r.ATCIDent);
        if (it != stations.end()) {
            qint64 until = 0;
            if (it.value().flying.id != 0) {
                held.insert(r.ATCIDent);
                continue;
            }
            if (lingering(it.value(), functionOf(r.frame), now, until)) {
                held.insert(r.ATCIDent);
                lingerWake = lingerWake < 0 ? until : std::min(lingerWake, until);
                continue;
            }
        }
        Station &s = stations[r.ATCIDent];
        s.flying = r;
        s.attempts = 1;
        s.copies = 0;
        s.lastAttempt = now;
        flying.append(r.ATCIDent);
        fresh = r.id;
        freshStation = r.ATCIDent;
        d.step = Step::Send;
        d.request = r;
        return d;
    }
    return d;
}

qint64 RequestQueue::wakeAt() const
{
    qint64 at = lingerWake;
    if (fresh != 0) {
        const auto f = stations.constFind(freshStation);
        if (f != stations.constEnd())
            at = f.value().lastAttempt + holdFor(f.value());
    }
    for (const QByteArray &ident : flying) {
        const Station &s = stations.value(ident);
        const qint64 due = s.lastAttempt + dueAfter(s);
        at = at < 0 ? due : std::min(at, due);
    }
    return at;
}

void RequestQueue::sent(const Request &request, qint64 now)
{
    Station &s = stations[request.ATCIDent];
    if (s.flying.id == request.id)
        ++s.copies;
    s.sends.append(Send{functionOf(request.frame), now, false, request});
}

void RequestQueue::Estimate::add(qint64 rtt)
{
    // RFC 6298, 2.2 and 2.3.
    const double r = double(rtt);
    if (!hasSample) {
        srtt = r;
        rttvar = r / 2;
        hasSample = true;
    } else {
        rttvar = 0.75 * rttvar + 0.25 * std::fabs(srtt - r);
        srtt = 0.875 * srtt + 0.125 * r;
    }
}

void RequestQueue::sample(Station &s, qint64 rtt)
{
    s.estimate.add(rtt);
    fleet.add(rtt);
    s.backoff = 1;
}

void RequestQueue::land(Station &s, const QByteArray &ATCIDent)
{
    if (fresh == s.flying.id)
        fresh = 0;
    s.flying = Request();
    s.attempts = 0;
    s.copies = 0;
    flying.removeOne(ATCIDent);
}

RequestQueue::Answer RequestQueue::answer(const QByteArray &ATCIDent, quint8 function, qint64 now)
{
    Answer a;
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return a;
    Station &s = it.value();
    const quint8 asked = DATSMsg::isRoutedException(function) ? quint8(function & 0x7F) : function;
    qint64 until = 0;
    lingering(s, asked, now, until);      // copies past their linger were dropped by the station
    int k = 0;
    while (k < s.sends.size() && s.sends.at(k).function != asked)
        ++k;
    if (k == s.sends.size())
        return a;
    const Send send = s.sends.at(k);
    // Sends of that function before it were skipped by the station: their answers will not come.
    for (int i = k; i >= 0; --i)
        if (s.sends.at(i).function == asked)
            s.sends.removeAt(i);
    a.request = send.request;
    s.lastAnswer = now;
    if (send.answered) {
        a.pairing = Pairing::Duplicate;
    } else if (send.request.id == s.flying.id) {
        a.pairing = Pairing::Taken;
        if (s.copies == 1)
            sample(s, now - send.at);
        else
            s.backoff = std::min(s.backoff * 2, MaxBackoff);
        for (Send &c : s.sends)
            if (c.request.id == send.request.id)
                c.answered = true;
        land(s, ATCIDent);
        removeId(send.request.id);
    } else {
        a.pairing = Pairing::Late;
    }
    return a;
}

void RequestQueue::forgetSends(const QByteArray &ATCIDent)
{
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return;
    it.value().sends.clear();
    it.value().lastAnswer = -1;
}

void RequestQueue::dropStation(const QByteArray &ATCIDent)
{
    const auto it = stations.find(ATCIDent);
    if (it != stations.end() && it.value().flying.id != 0)
        land(it.value(), ATCIDent);
    for (int i = requests.size() - 1; i >= 0 && contains(ATCIDent); --i)
        if (requests.at(i).ATCIDent == ATCIDent)
            removeAt(i);
}

void RequestQueue::dropOwned(const QByteArray &ATCIDent, int owner)
{
    dropUnless(ATCIDent, [owner](int o) { return o != owner; });
}

quint64 RequestQueue::inFlightId(const QByteArray &ATCIDent) const
{
    const auto it = stations.constFind(ATCIDent);
    return it == stations.constEnd() ? 0 : it.value().flying.id;
}

bool RequestQueue::inFlightTo(const QByteArray &ATCIDent, Request *request) const
{
    const auto it = stations.constFind(ATCIDent);
    if (it == stations.constEnd() || it.value().flying.id == 0 || it.value().copies == 0)
        return false;
    if (request)
        *request = it.value().flying;
    return true;
}

int RequestQueue::awaitedSends(const QByteArray &ATCIDent) const
{
    return stations.value(ATCIDent).sends.size();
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
}

void RequestQueue::removeId(quint64 id)
{
    // The request answered is nearly always among the first.
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).id == id) {
            removeAt(i);
            return;
        }
    }
}
