#include "link/requestqueue.h"

#include "frame/datsmsg.h"
#include "link/linktrace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

quint8 functionOf(const QByteArray &frame)
{
    return DATSMsg::functionCode(frame);
}

} // namespace

quint64 RequestQueue::add(const QByteArray &frame, const QByteArray &ATCIDent, int owner, int minWaitMs)
{
    Request request{frame, ATCIDent, owner, 0, minWaitMs};
    if (functionOf(frame) != code(DATSFunction::ServiceInfo) && queuedCount.contains(request))
        return 0;
    request.id = ++lastId;
    requests.emplace(request.id, request);
    ++queuedCount[request];
    ++queuedPerStation[ATCIDent];
    ++queuedPerOwner[qMakePair(ATCIDent, owner)];
    Station &s = stations[ATCIDent];
    s.queue.push_back(request.id);
    if (s.queue.size() == 1)
        reschedule(ATCIDent, s, clockNow);
    return request.id;
}

// ---- times ----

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

const RequestQueue::Estimate &RequestQueue::estimateOf(const Station &s, quint8 function) const
{
    const auto ft = s.times.constFind(function);
    return ft != s.times.constEnd() && ft.value().estimate.hasSample ? ft.value().estimate : s.estimate;
}

RequestQueue::AnswerTime RequestQueue::answerTime(const Station &s, quint8 function) const
{
    AnswerTime t;
    const auto ft = s.times.constFind(function);
    if (ft != s.times.constEnd() && ft.value().estimate.hasSample) {
        t.known = true;
        t.allowance = ft.value().estimate.allowance();
        t.variation = ft.value().estimate.rttvar;
        t.recentMax = ft.value().recentMax();
    }
    t.lastTaken = s.lastTakenMs.value(function, -1);
    return t;
}

qint64 RequestQueue::wholeAllowance(const Station &s, quint8 function, int minWaitMs) const
{
    return qint64(MaxResends + 1) * waitOf(s, function, minWaitMs);
}

int RequestQueue::waitOf(const Station &s, quint8 function, int minWaitMs) const
{
    double base = intervalMs;
    const Estimate &e = estimateOf(s, function);
    if (e.hasSample)
        base = std::max(base, e.allowance());
    const auto ft = s.times.constFind(function);
    const int backoff = ft == s.times.constEnd() ? 1 : ft.value().backoff;
    const double backedOff = std::min(base * backoff, double(std::max(MaxWaitMs, intervalMs)));
    return std::max(int(std::ceil(backedOff)), minWaitMs);
}

int RequestQueue::waitMs(const QByteArray &ATCIDent, quint8 function, int minWaitMs) const
{
    const auto it = stations.constFind(ATCIDent);
    return it == stations.constEnd() ? std::max(intervalMs, minWaitMs) : waitOf(it.value(), function, minWaitMs);
}

int RequestQueue::holdFor(const Station &s, quint8 function) const
{
    // Before its own sample, a station is taken to answer as the stations answer on the whole:
    // the hold decides only when the others may go, never which request an answer answers.
    const Estimate &own = estimateOf(s, function);
    const Estimate &e = own.hasSample ? own : fleet;
    const int due = waitOf(s, function, s.flying.minWaitMs);
    if (!e.hasSample)
        return due;
    return std::min(due, int(std::ceil(e.allowance())) + LingerMarginMs);
}

qint64 RequestQueue::FunctionTime::recentMax() const
{
    qint64 most = 0;
    for (int i = 0; i < std::min(samples, RecentSamples); ++i)
        most = std::max(most, recent[i]);
    return most;
}

void RequestQueue::sample(Station &s, quint8 function, qint64 rtt)
{
    FunctionTime &ft = s.times[function];
    ft.estimate.add(rtt);
    ft.recent[ft.samples++ % RecentSamples] = rtt;
    ft.backoff = 1;
    s.estimate.add(rtt);
    fleet.add(rtt);
}

qint64 RequestQueue::usualMs(const Station &s, quint8 function) const
{
    // The variations on top of it are the allowance that resends and the loss wait for: counted
    // here they told two to three times the real wait at a station known from a few answers.
    const Estimate &e = estimateOf(s, function);
    return e.hasSample ? qint64(std::ceil(e.srtt)) : waitOf(s, function, 0);
}

qint64 RequestQueue::workOf(const Station &s, const Owed &copy, bool overdue) const
{
    // A copy of a request not answered yet may take as long as the station may take for the
    // request at all: a station that has just slowed down works at a pace no answer has told
    // yet, and one fast at its status may take seconds for a write. Once one copy of the request
    // was answered, each other copy takes about as long as that answer took, or the function's
    // usual answer time where that is longer; both are the function's own. One still owed past
    // that is slower than the answer told: it may take as long as any request again.
    if (!copy.answered || overdue)
        return wholeAllowance(s, copy.function, copy.minWaitMs) + LingerMarginMs;
    const AnswerTime t = answerTime(s, copy.function);
    const double work = std::max(t.known ? t.allowance : 0.0, double(t.lastTaken));
    return std::max<qint64>(qint64(std::ceil(work)), copy.minWaitMs) + LingerMarginMs;
}

template <typename Visit>
void RequestQueue::walkOwed(const Station &s, qint64 now, Visit &&visit, Count count) const
{
    qint64 end = s.owedFrom;
    for (const Owed &o : s.owed) {
        OwedSpan span;
        span.from = std::max(end, o.at);
        span.overdue = count == Count::Bound && o.overdue;
        if (count == Count::Expected) {
            // As long as usual from the end of the one before it; one not come by then is
            // expected at most an interval from now, and the copies after it as usual from then.
            const qint64 usual = usualMs(s, o.function);
            span.end = span.from + usual + LingerMarginMs;
            if (span.end <= now)
                span.end = now + std::min<qint64>(std::max<qint64>(usual, 1), intervalMs);
        } else {
            span.end = span.from + workOf(s, o, span.overdue);
        }
        if (count == Count::Bound && !span.overdue && o.answered && span.end <= now) {
            span.overdue = true;
            span.end = span.from + workOf(s, o, true);
        }
        end = span.end;
        if (!visit(o, span))
            return;
    }
}

void RequestQueue::catchUpOwed(Station &s, qint64 now)
{
    keepLossStart(s, now);
    std::size_t i = 0;
    std::size_t done = 0;           // the copies whose time has passed: a prefix, as ends grow
    qint64 doneEnd = s.owedFrom;
    walkOwed(s, now, [&](const Owed &o, const OwedSpan &span) {
        if (span.overdue && !o.overdue) {
            s.owed[i].overdue = true;
            qCDebug(lcLink) << "owed copy" << o.copy << "of request" << o.request
                            << "unanswered past its answer's time: overdue, owed until" << span.end;
        }
        if (span.end <= now) {
            done = i + 1;
            doneEnd = span.end;     // had its time: answered on a connection since closed, or dropped
        }
        ++i;
        return true;
    });
    if (done == 0)
        return;
    s.owed.erase(s.owed.begin(), s.owed.begin() + std::ptrdiff_t(done));
    s.owedFrom = doneEnd;
}

qint64 RequestQueue::freeAt(const Station &s, qint64 now, Count count) const
{
    const qint64 owed = owedUntil(s, now, count);
    return owed < 0 ? now : std::clamp(owed, now, now + MaxOwedMs);
}

void RequestQueue::keepLossStart(Station &s, qint64 now)
{
    if (s.flying.id == 0 || s.copies == 0)
        return;
    qint64 end = -1;
    walkOwed(s, now, [&](const Owed &o, const OwedSpan &span) {
        if (o.copy >= s.firstCopy)
            return false;
        end = span.end;
        return true;
    });
    const qint64 start = std::min(end, s.firstSent + MaxOwedMs);
    if (start <= s.lossStart)
        return;
    s.lossStart = start;
    qCDebug(lcLink) << "request" << s.flying.id << "is given up no sooner than its four waits after" << start;
}

qint64 RequestQueue::owedUntil(const Station &s, qint64 now, Count count) const
{
    qint64 end = -1;
    walkOwed(s, now, [&](const Owed &, const OwedSpan &span) {
        end = span.end;
        return true;
    }, count);
    return end > now ? end : -1;
}

qint64 RequestQueue::owedEnd(const Station &s, quint64 request) const
{
    qint64 last = -1;
    walkOwed(s, std::numeric_limits<qint64>::min(), [&](const Owed &o, const OwedSpan &span) {
        if (o.request == request)
            last = span.end;
        return true;
    });
    return last;
}

void RequestQueue::answeredOwed(Station &s, quint64 copy, qint64 now)
{
    // The station answers in order: what came before that copy is answered or was dropped.
    keepLossStart(s, now);
    while (!s.owed.empty() && s.owed.front().copy <= copy)
        s.owed.pop_front();
    s.owedFrom = now;
}

bool RequestQueue::stale(const Station &s, qint64 now) const
{
    for (const Send &c : s.sends)
        if (c.ended && lingerEnd(s, c) <= now)
            return true;
    return false;
}

qint64 RequestQueue::lingerEnd(const Station &s, const Send &copy) const
{
    if (copy.ended)     // as long as the station could answer it at all, behind what it owed
        return std::max(copy.until, std::min(owedEnd(s, copy.request.id), copy.at + MaxOwedMs));
    if (copy.guard)     // the station's quiet on the function, however late its last answer of it
        return std::max(copy.at, s.lastAnswerOf.value(copy.function, -1)) + copy.lingerMs;
    // A station answers a function's copies in order: the copy's answer comes after the answers
    // of its function before it. Answers of other functions (a status poll) do not move it on.
    const qint64 from = std::max(copy.at, s.lastAnswerOf.value(copy.function, -1));
    return std::min(from + copy.lingerMs, copy.at + std::max(MaxWaitMs, intervalMs));
}

bool RequestQueue::copyLingers(const Station &s, quint8 function, qint64 now) const
{
    for (const Send &c : qAsConst(s.sends))
        if (c.answered && !c.ended && !c.guard && !c.lapsed && c.function == function && lingerEnd(s, c) > now)
            return true;
    return false;
}

bool RequestQueue::lapsedCopy(const Station &s, quint8 function)
{
    for (const Send &c : s.sends)
        if (c.lapsed && c.function == function)
            return true;
    return false;
}

bool RequestQueue::otherCopyAwaited(const Station &s, quint8 function)
{
    for (const Send &c : s.sends)
        if (!c.guard && c.function == function)
            return true;
    return false;
}

void RequestQueue::catchUp(const QByteArray &ATCIDent, qint64 now)
{
    clockNow = std::max(clockNow, now);
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return;
    catchUpSends(it.value(), now);
    catchUpOwed(it.value(), now);
}

void RequestQueue::catchUpSends(Station &s, qint64 now)
{
    for (int i = s.sends.size() - 1; i >= 0; --i) {
        const Send &c = s.sends.at(i);
        if (!c.answered || c.lapsed || lingerEnd(s, c) > now)
            continue;
        // A cancelled request unanswered within its whole allowance is lost like any other: its
        // answer may still come on this connection (stale). A guard whose quiet has passed while
        // a copy of its function may still be answered waits for that answer: the quiet then
        // starts again from it. Any other copy is not presumed dropped: the station may answer it
        // late, and only a new connection makes sure that a newer request of its function does
        // not take that answer. It stays awaited (lapsed).
        if (c.guard) {
            if (!copyLingers(s, c.function, now))
                s.sends.removeAt(i);
        } else if (!c.ended) {
            s.sends[i].lapsed = true;
            qCDebug(lcLink) << "copy no longer waited for, its function reopens first: request" << c.request.id
                            << "function" << c.function << "sent at" << c.at << "now" << now;
        }
    }
}

bool RequestQueue::lingers(const Station &s, quint8 function, qint64 now, qint64 *until, bool *byEnded) const
{
    bool held = false;
    if (byEnded)
        *byEnded = false;
    for (const Send &c : s.sends) {
        if (!c.answered || c.lapsed || c.function != function)
            continue;
        const qint64 end = lingerEnd(s, c);
        if (end <= now)
            continue;
        if (until)
            *until = held ? std::max(*until, end) : end;
        if (byEnded && c.ended)
            *byEnded = true;
        held = true;
    }
    return held;
}

bool RequestQueue::lingering(Station &s, quint8 function, qint64 now, qint64 *until, bool *byEnded)
{
    catchUpSends(s, now);
    return lingers(s, function, now, until, byEnded);
}

// ---- the indexes ----

void RequestQueue::unschedule(const QByteArray &ATCIDent, Station &s)
{
    if (s.readyKey != 0) {
        ready.erase({s.readyKey, ATCIDent});
        s.readyKey = 0;
    }
    if (s.timerKey >= 0) {
        timers.erase({s.timerKey, ATCIDent});
        s.timerKey = -1;
    }
}

void RequestQueue::reschedule(const QByteArray &ATCIDent, Station &s, qint64 now)
{
    unschedule(ATCIDent, s);
    if (pending.step != Step::Idle && pending.request.ATCIDent == ATCIDent)
        return;     // until the caller says whether it was written
    auto wait = [&](qint64 at) {
        s.timerKey = at;
        timers.insert({at, ATCIDent});
    };
    if (s.flying.id != 0) {
        wait(s.dueAt);
        return;
    }
    if (s.queue.empty())
        return;
    if (s.retryAt > now) {
        wait(s.retryAt);
        return;
    }
    s.retryAt = -1;
    const quint64 head = s.queue.front();
    qint64 until = 0;
    bool byEnded = false;
    const quint8 function = functionOf(requests.at(head).frame);
    const bool held = lingering(s, function, now, &until, &byEnded);
    if (byEnded || stale(s, now) || lapsedCopy(s, function)) {
        // A copy may still be answered on this connection: next() opens it anew first.
        wait(now);
        return;
    }
    if (held) {
        wait(until);
        return;
    }
    s.readyKey = head;
    ready.insert({head, ATCIDent});
}

// ---- steps ----

void RequestQueue::wentNowhere(qint64 now)
{
    const Decision d = pending;
    pending = Decision();
    const auto it = stations.find(d.request.ATCIDent);
    if (it == stations.end())
        return;
    Station &s = it.value();
    if (s.flying.id == d.request.id) {
        // Not a copy: it holds no one and counts for nothing; tried again next interval.
        if (s.copies == 0) {
            s.flying = Request();
            s.retryAt = now + intervalMs;
        } else {
            s.dueAt = now + intervalMs;
        }
    }
    reschedule(d.request.ATCIDent, s, now);
}

RequestQueue::Decision RequestQueue::next(qint64 now)
{
    clockNow = std::max(clockNow, now);
    if (pending.step != Step::Idle)
        wentNowhere(now);
    // A resend or a loss that is due comes first, whatever else waits; a retry or the end of a
    // linger puts its station back among those ready.
    while (!timers.empty() && timers.begin()->first <= now) {
        const QByteArray ident = timers.begin()->second;
        Station &s = stations[ident];
        if (s.flying.id == 0) {
            if (mustReopen(s, now))
                return reopen(ident, s, now);
            reschedule(ident, s, now);
            continue;
        }
        if (now < s.dueAt) {
            reschedule(ident, s, now);
            continue;
        }
        if (s.copies > MaxResends) {
            // Given up no sooner than its waits after the work before it, a copy the station
            // is slower at than its answer told counted at a request's whole allowance: a
            // station still at that work is not given up for it. The resends before went out
            // at their usual time: a station that drops frames answered the copies it is charged.
            catchUpOwed(s, now);
            const qint64 lossAt = s.lossStart + qint64(s.copies) * waitOf(s, functionOf(s.flying.frame),
                                                                           s.flying.minWaitMs);
            if (now < lossAt) {
                qCDebug(lcLink) << "request" << s.flying.id << "waits for overdue work: given up at" << lossAt;
                s.dueAt = lossAt;
                reschedule(ident, s, now);
                continue;
            }
        }
        unschedule(ident, s);
        Decision d;
        d.request = s.flying;
        if (s.copies > MaxResends) {
            d.step = Step::Lost;
            dropStation(ident);
            forgetSends(ident);
            return d;
        }
        d.step = Step::Resend;
        d.copy = s.copies + 1;
        if (fresh == s.flying.id)
            fresh = 0;      // no longer holds the other stations back
        pending = d;
        return d;
    }
    // A fresh request held past its station's usual answer time is taken as lost on the way:
    // it waits for its resend on its own, and the other stations go on.
    if (fresh != 0 && now < freshUntil)
        return Decision();
    fresh = 0;
    if (ready.empty())
        return Decision();
    const QByteArray ident = ready.begin()->second;
    Station &s = stations[ident];
    unschedule(ident, s);
    if (mustReopen(s, now))     // found out only now that time has passed
        return reopen(ident, s, now);
    s.flying = requests.at(s.queue.front());
    s.copies = 0;
    pending.step = Step::Send;
    pending.request = s.flying;
    pending.copy = 1;
    return pending;
}

qint64 RequestQueue::wakeAt() const
{
    qint64 at = timers.empty() ? -1 : timers.begin()->first;
    if (fresh != 0 && !ready.empty())
        at = at < 0 ? freshUntil : std::min(at, freshUntil);
    return at;
}

QList<QByteArray> RequestQueue::dueStations(qint64 now) const
{
    QList<QByteArray> due;
    for (auto it = timers.begin(); it != timers.end() && it->first <= now; ++it)
        due.append(it->second);
    return due;
}

void RequestQueue::sent(const Request &request, qint64 now)
{
    clockNow = std::max(clockNow, now);
    if (pending.step != Step::Idle && pending.request.id == request.id)
        pending = Decision();
    Station &s = stations[request.ATCIDent];
    const quint8 function = functionOf(request.frame);
    Send send;
    send.function = function;
    send.at = now;
    send.request = request;
    send.copy = ++s.lastCopy;
    // A request's wait, resends and loss count from when the station can have worked off what it
    // owed before it, whatever that was.
    catchUpOwed(s, now);
    const qint64 owedBefore = freeAt(s, now);           // overdue copies at their whole allowance
    const qint64 usualBefore = freeAt(s, now, Count::Answered);
    s.owed.push_back(Owed{send.copy, request.id, request.owner, now, function, request.minWaitMs});
    if (s.flying.id == request.id) {
        if (s.copies == 0) {
            s.firstSent = now;
            s.firstCopy = send.copy;
            // Its resends count from the end of the work before it as the answers allowed; its
            // loss from that work's end with overdue copies at their whole allowance.
            s.start = usualBefore;
            s.lossStart = owedBefore;
            // No sample if the station may usually still be at the work before it; an overdue copy
            // alone does not say so (at a station that drops frames, it is one it answered).
            s.waited = usualBefore > now;
            fresh = request.id;
            freshUntil = now + holdFor(s, function);
        }
        ++s.copies;
        s.dueAt = (s.copies == 1 ? s.start : now) + waitOf(s, function, request.minWaitMs);
    } else {
        // Written for a request that has left meanwhile: only its answer is awaited.
        send.answered = send.ended = true;
        send.until = owedBefore + wholeAllowance(s, function, request.minWaitMs);
    }
    s.sends.append(send);
    reschedule(request.ATCIDent, s, now);
}

void RequestQueue::land(Station &s)
{
    if (fresh == s.flying.id)
        fresh = 0;
    if (pending.step != Step::Idle && pending.request.id == s.flying.id)
        pending = Decision();
    s.flying = Request();
    s.copies = 0;
}

void RequestQueue::endFlying(Station &s)
{
    // Its written copies may still be answered, as long as the station could answer the request
    // at all (its whole resend allowance from its start, or while owed): never written again,
    // awaited.
    const quint8 function = functionOf(s.flying.frame);
    catchUpOwed(s, clockNow);
    const qint64 until = std::max(s.firstSent, s.lossStart) + wholeAllowance(s, function, s.flying.minWaitMs);
    for (Send &c : s.sends) {
        if (c.request.id == s.flying.id) {
            c.answered = c.ended = true;
            c.until = until;
        }
    }
    land(s);
}

RequestQueue::Answer RequestQueue::answer(const QByteArray &ATCIDent, quint8 function, qint64 now,
                                          const QByteArray &frame)
{
    clockNow = std::max(clockNow, now);
    Answer a;
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return a;
    Station &s = it.value();
    const quint8 asked = DATSMsg::isRoutedException(function) ? quint8(function & 0x7F) : function;
    // The station answers a function's copies in order: this answer, however late it was read,
    // moves on when the others of its function can come.
    s.lastAnswerOf[asked] = now;
    lingering(s, asked, now);
    int k = 0;
    while (k < s.sends.size() && s.sends.at(k).function != asked)
        ++k;
    // Any answer but the request in flight's own says the station was at something else until
    // now: that request is given up no sooner than its waits after it.
    if (k == s.sends.size() || s.sends.at(k).request.id != s.flying.id || s.sends.at(k).guard
        || s.sends.at(k).answered)
        busyUntil(s, now);
    if (k == s.sends.size())
        return a;
    const Send send = s.sends.at(k);
    s.sends.removeAt(k);
    a.request = send.request;
    const qint64 answeredBefore = s.lastAnswer;
    s.settled = Settled();
    if (!send.guard) {
        // What it settles is kept, in case the caller finds it is not this send's answer.
        s.settled.valid = true;
        s.settled.owedFrom = s.owedFrom;
        s.settled.lastAnswer = s.lastAnswer;
        for (const Owed &o : s.owed) {
            if (o.copy > send.copy)
                break;
            s.settled.copies.push_back(o);
        }
        s.lastAnswer = now;
        answeredOwed(s, send.copy, now);
    }
    if (send.guard) {
        a.request = Request();          // Unasked
    } else if (send.answered) {
        a.pairing = send.ended ? lateAnswer(s, send, a) : Pairing::Duplicate;
        a.taken = send.taken;
    } else if (send.request.id == s.flying.id) {
        a.pairing = Pairing::Taken;
        // A request that waited behind owed work is no sample; its work began at the latest with
        // its first send, or with the station's answer before it, and took at most what a
        // request may take at all.
        const qint64 took = now - (s.waited ? std::max(s.firstSent, answeredBefore) : s.firstSent);
        s.lastTakenMs[asked] = s.waited ? std::min(took, wholeAllowance(s, asked, s.flying.minWaitMs)) : took;
        if (s.copies == 1) {
            // Taken while a copy of the function may still be answered on the connection, it
            // may be that copy's answer: it times nothing. That cannot happen while the lapse
            // rule holds: a request goes out only once no copy of its function lingers, on a
            // connection opened anew when one lapsed or was cancelled, and nothing else of the
            // station is written while it is in flight. No model seed or planted fault reaches
            // it; the check stays so that a change of those rules does not teach a wrong time.
            if (!s.waited && !otherCopyAwaited(s, asked))
                sample(s, asked, now - send.at);
            // Taken only after longer than its wait, counted from the station's answer before it,
            // it would have been resent but for the work owed before it: it may be an earlier
            // copy's answer, come late. As after a resent request, nothing of its function is
            // asked for as long again, and an answer of it meanwhile is in doubt.
            const qint64 worked = now - std::max(s.firstSent, answeredBefore);
            if (worked > waitOf(s, asked, s.flying.minWaitMs)) {
                qCDebug(lcLink) << "request" << send.request.id << "answered" << worked
                                << "ms after the station's answer before it: its function guarded as long";
                addGuard(s, asked, now, worked + LingerMarginMs);
            }
        } else {
            // It may answer any copy: the others are awaited as long as this answer took, and
            // the function's next requests are given a longer wait until a clean sample.
            FunctionTime &ft = s.times[asked];
            ft.backoff = std::min(ft.backoff * 2, MaxBackoff);
            const AnswerTime t = answerTime(s, asked);
            double linger = double(now - s.firstSent);
            if (t.known)
                linger = std::max(linger + 4 * t.variation, t.allowance);
            const qint64 lingerMs = qint64(std::ceil(linger)) + LingerMarginMs;
            qCDebug(lcLink) << "request" << send.request.id << "answered after" << s.copies
                            << "copies: the others awaited" << lingerMs << "ms from the function's last answer";
            for (Send &c : s.sends) {
                if (c.request.id == send.request.id) {
                    c.answered = true;
                    c.lingerMs = lingerMs;
                    c.taken = frame;
                }
            }
        }
        for (Owed &o : s.owed)
            if (o.request == send.request.id)
                o.answered = true;
        land(s);
        removeId(send.request.id);
    } else {
        a.pairing = lateAnswer(s, send, a);
    }
    reschedule(ATCIDent, s, now);
    return a;
}

void RequestQueue::busyUntil(Station &s, qint64 now)
{
    if (s.flying.id == 0 || s.copies == 0)
        return;
    const qint64 start = std::min(now, s.firstSent + MaxOwedMs);
    if (start <= s.lossStart)
        return;
    s.lossStart = start;
    s.waited = true;
}

void RequestQueue::rejected(const QByteArray &ATCIDent)
{
    const auto it = stations.find(ATCIDent);
    if (it == stations.end() || !it.value().settled.valid)
        return;
    Station &s = it.value();
    // Not the station's word that it finished what came before: that is owed again.
    for (auto o = s.settled.copies.rbegin(); o != s.settled.copies.rend(); ++o)
        if (s.owed.empty() || s.owed.front().copy > o->copy)
            s.owed.push_front(*o);
    s.owedFrom = s.settled.owedFrom;
    s.lastAnswer = s.settled.lastAnswer;
    s.settled = Settled();
    qCDebug(lcLink) << "answer rejected: what it settled is owed again," << s.owed.size() << "copies";
}

RequestQueue::Pairing RequestQueue::lateAnswer(Station &s, const Send &send, Answer &a)
{
    a.again = send.lateAnswered;
    for (Send &c : s.sends)
        if (!c.guard && c.request.id == send.request.id)
            c.lateAnswered = true;
    return Pairing::Late;
}

qint64 RequestQueue::guard(const QByteArray &ATCIDent, quint8 function, qint64 now)
{
    clockNow = std::max(clockNow, now);
    Station &s = stations[ATCIDent];
    const qint64 ms = guardMs(s, function);
    addGuard(s, function, now, ms);
    reschedule(ATCIDent, s, now);
    return now + ms;
}

void RequestQueue::addGuard(Station &s, quint8 function, qint64 now, qint64 ms)
{
    Send g;
    g.function = function;
    g.at = now;
    g.answered = g.guard = true;
    g.lingerMs = ms;
    s.sends.append(g);
}

qint64 RequestQueue::guardMs(const Station &s, quint8 function) const
{
    // An answer left over by a shift is the station's answer to the request after the one it
    // answered last: it comes about one answer time of the function after the last answer. That
    // is the function's allowance, bounded by twice its recent answers, so that one slow answer
    // long ago does not keep a fast station's operations waiting; before its first clean answer
    // (its answers all came after a resend), as long as its last answer took from the first
    // send. Neither another function's speed, the send interval nor the resend backoff has
    // anything to do with it.
    const AnswerTime t = answerTime(s, function);
    double base = 0;
    if (t.known)
        base = std::min(t.allowance, 2.0 * double(t.recentMax));
    else if (t.lastTaken >= 0)
        base = double(t.lastTaken);
    else
        base = waitOf(s, function, 0);     // nothing known of the function: its plain wait
    return qint64(std::ceil(base)) + LingerMarginMs;
}

int RequestQueue::guardTime(const QByteArray &ATCIDent, quint8 function) const
{
    const auto it = stations.constFind(ATCIDent);
    return it == stations.constEnd() ? intervalMs + LingerMarginMs : int(guardMs(it.value(), function));
}

qint64 RequestQueue::guardEnd(const QByteArray &ATCIDent, quint8 function, qint64 now) const
{
    const auto it = stations.constFind(ATCIDent);
    if (it == stations.constEnd())
        return -1;
    const Station &s = it.value();
    qint64 end = -1;
    for (const Send &c : qAsConst(s.sends))
        if (c.guard && c.function == function)
            end = std::max(end, lingerEnd(s, c));
    return end > now ? end : -1;     // one past its quiet waits for a copy's answer: not yet over
}

RequestQueue::Decision RequestQueue::reopen(const QByteArray &ATCIDent, Station &s, qint64 now)
{
    // An answer written on the old connection cannot arrive on a new one: the request goes out
    // there, and the other copies of the station are forgotten with it. The station may still be
    // working on them, though: the request's allowance counts from when it could have answered
    // them all.
    unschedule(ATCIDent, s);
    Decision d;
    d.step = Step::Reopen;
    d.request = requests.at(s.queue.front());
    bool byEnded = false;
    lingering(s, functionOf(d.request.frame), now, nullptr, &byEnded);
    d.unanswered = stale(s, now);
    d.lapsed = !byEnded && !d.unanswered;
    forgetSends(ATCIDent, true);
    return d;
}

bool RequestQueue::mustReopen(Station &s, qint64 now)
{
    if (s.flying.id != 0 || s.queue.empty() || s.retryAt > now)
        return false;
    bool byEnded = false;
    const quint8 function = functionOf(requests.at(s.queue.front()).frame);
    lingering(s, function, now, nullptr, &byEnded);
    return byEnded || stale(s, now) || lapsedCopy(s, function);
}

void RequestQueue::reachable(const QByteArray &ATCIDent, qint64 now)
{
    clockNow = std::max(clockNow, now);
    const auto it = stations.find(ATCIDent);
    if (it == stations.end() || it.value().retryAt < 0)
        return;
    it.value().retryAt = -1;
    reschedule(ATCIDent, it.value(), clockNow);
}

// ---- leaving ----

void RequestQueue::forgetSends(const QByteArray &ATCIDent, bool keepGuards)
{
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return;
    Station &s = it.value();
    QList<Send> guards;
    if (keepGuards)
        for (const Send &c : qAsConst(s.sends))
            if (c.guard)
                guards.append(c);
    s.sends = guards;
    s.lastAnswer = -1;
    if (!keepGuards)
        s.lastAnswerOf.clear();
    reschedule(ATCIDent, s, clockNow);
}

void RequestQueue::forgetOwed(const QByteArray &ATCIDent)
{
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return;
    it.value().owed.clear();
    it.value().owedFrom = -1;
}

qint64 RequestQueue::awaitedUntil(const QByteArray &ATCIDent, int owner, qint64 now) const
{
    const auto it = stations.constFind(ATCIDent);
    if (it == stations.constEnd())
        return -1;
    const Station &s = it.value();
    qint64 until = -1;
    for (const Send &c : s.sends) {
        if (c.guard || c.ended || c.lapsed || c.request.owner != owner)
            continue;
        if (!c.answered) {
            until = std::max(until, s.dueAt);
        } else {
            const qint64 end = lingerEnd(s, c);
            if (end > now)          // past it, the copy has lapsed
                until = std::max(until, end);
        }
    }
    return until;
}

bool RequestQueue::owes(const QByteArray &ATCIDent, int owner, qint64 now) const
{
    const auto it = stations.constFind(ATCIDent);
    if (it == stations.constEnd())
        return false;
    bool owes = false;
    walkOwed(it.value(), now, [&](const Owed &o, const OwedSpan &span) {
        owes = o.owner == owner && span.end > now;
        return !owes;
    });
    return owes;
}

bool RequestQueue::busyBefore(const QByteArray &ATCIDent, qint64 now) const
{
    const auto it = stations.constFind(ATCIDent);
    if (it == stations.constEnd())
        return false;
    const Station &s = it.value();
    if (s.flying.id != 0 && s.copies > 0)
        return s.lossStart > now;
    return freeAt(s, now) > now;
}

qint64 RequestQueue::waitsUntil(const QByteArray &ATCIDent, int owner, qint64 now) const
{
    const auto it = stations.constFind(ATCIDent);
    if (it == stations.constEnd() || !containsOwned(ATCIDent, owner))
        return -1;
    const Station &s = it.value();
    // What has not happened by its usual time may still come at any moment: the estimate is then
    // as much again from now, at most an interval, and never past `bound`, when it is sure.
    auto late = [&](qint64 usualEnd, qint64 usual, qint64 bound) {
        if (usualEnd <= now && bound > now)
            usualEnd = now + std::min<qint64>(std::max<qint64>(usual, 1), intervalMs);
        return std::min(usualEnd, bound);
    };
    const bool inFlight = s.flying.id != 0 && s.copies > 0;
    // The station works off what it owes one copy after another, each as long as usual (Expected):
    // a station that came back after a long stall still has the other copies to work off.
    qint64 usualStart = s.firstSent;    // when the station can start on the request in flight
    qint64 owedAll = now;               // and when it has worked off all it owes
    walkOwed(s, now, [&](const Owed &o, const OwedSpan &span) {
        if (inFlight && o.copy < s.firstCopy)
            usualStart = std::max(usualStart, span.end);
        owedAll = std::max(owedAll, span.end);
        return true;
    }, Count::Expected);
    owedAll = std::min(owedAll, now + MaxOwedMs);
    if (inFlight && s.flying.owner == owner)        // written: until the station can start on it
        return late(usualStart, intervalMs, s.lossStart);
    qint64 at = now;
    if (inFlight) {
        // The request in flight is answered as its function usually is once the station can
        // start on it; at the latest, it is given up.
        const quint8 function = functionOf(s.flying.frame);
        const int wait = waitOf(s, function, s.flying.minWaitMs);
        const qint64 lossAt = std::max(s.dueAt + qint64(MaxResends + 1 - s.copies) * wait,
                                       s.lossStart + qint64(MaxResends + 1) * wait);
        const qint64 usual = usualMs(s, function);
        at = std::max(at, late(usualStart + usual + LingerMarginMs, usual, lossAt));
    }
    for (quint64 id : s.queue) {
        const Request &r = requests.at(id);
        const quint8 function = functionOf(r.frame);
        if (r.owner == owner) {
            // A copy of its function still awaited holds it back, unless the connection is opened
            // anew for it (a cancelled request's copy): then it goes out at once.
            qint64 until = 0;
            bool byEnded = false;
            if (lingers(s, function, now, &until, &byEnded) && !byEnded)
                at = std::max(at, until);
            return at;
        }
        if (inFlight && id == s.flying.id)
            continue;
        // Each request before it goes out when the one before it is answered, and the station
        // usually answers it after what it owes by then.
        at = std::max(at, owedAll) + usualMs(s, function) + LingerMarginMs;
    }
    return -1;
}

void RequestQueue::dropStation(const QByteArray &ATCIDent)
{
    const auto it = stations.find(ATCIDent);
    if (it == stations.end())
        return;
    Station &s = it.value();
    if (s.flying.id != 0)
        endFlying(s);
    s.retryAt = -1;
    const std::deque<quint64> ids = s.queue;
    for (quint64 id : ids)
        removeId(id);
    reschedule(ATCIDent, s, clockNow);
}

void RequestQueue::dropOwned(const QByteArray &ATCIDent, int owner, qint64 now)
{
    clockNow = std::max(clockNow, now);
    const auto it = stations.find(ATCIDent);
    if (it == stations.end() || !containsOwned(ATCIDent, owner))
        return;
    Station &s = it.value();
    if (s.flying.id != 0 && s.flying.owner == owner)
        endFlying(s);
    std::deque<quint64> ids;
    for (quint64 id : s.queue)
        if (requests.at(id).owner == owner)
            ids.push_back(id);
    for (quint64 id : ids)
        removeId(id);
    reschedule(ATCIDent, s, clockNow);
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

void RequestQueue::removeId(quint64 id)
{
    const auto at = requests.find(id);
    if (at == requests.end())
        return;
    const Request &r = at->second;
    countDown(queuedCount, r);
    countDown(queuedPerStation, r.ATCIDent);
    countDown(queuedPerOwner, qMakePair(r.ATCIDent, r.owner));
    Station &s = stations[r.ATCIDent];
    // The request that leaves is nearly always the station's first.
    if (!s.queue.empty() && s.queue.front() == id)
        s.queue.pop_front();
    else
        s.queue.erase(std::find(s.queue.begin(), s.queue.end(), id));
    requests.erase(at);
}

// ---- looking ----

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
    const auto it = stations.constFind(ATCIDent);
    return it == stations.constEnd() ? 0 : it.value().sends.size();
}

bool RequestQueue::contains(const QByteArray &ATCIDent) const
{
    return queuedPerStation.contains(ATCIDent);
}

bool RequestQueue::containsOwned(const QByteArray &ATCIDent, int owner) const
{
    return queuedPerOwner.contains(qMakePair(ATCIDent, owner));
}

QList<RequestQueue::Request> RequestQueue::queued() const
{
    QList<Request> out;
    out.reserve(int(requests.size()));
    for (const auto &entry : requests)
        out.append(entry.second);
    return out;
}

QList<QByteArray> RequestQueue::frames() const
{
    QList<QByteArray> out;
    for (const auto &entry : requests)
        out.append(entry.second.frame);
    return out;
}

QList<QByteArray> RequestQueue::idents() const
{
    QList<QByteArray> out;
    for (const auto &entry : requests)
        out.append(entry.second.ATCIDent);
    return out;
}
