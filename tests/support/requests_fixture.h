#pragma once

// Counting what a simulated station was asked, when the link may have sent a request more than
// once: a station slow to answer on a busy machine gets copies. A test that counts requests counts
// these, unless a resend is what it tests.

#include "station-sim/stationsim.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace requests {

// The requests of `code` the station received from the `from`th frame of that code on, in order,
// each once: a resend (the frame the link sent just before, again) is no request of its own. The
// link sends a station's next request of a function only once the one before is done with, so a
// copy always comes right behind its request.
inline QList<QByteArray> distinct(const StationSim &sim, quint8 code, int from = 0)
{
    QList<QByteArray> out;
    const QList<QByteArray> frames = sim.receivedWithCode(code);
    for (int i = qMax(0, from); i < frames.size(); ++i)
        if (out.isEmpty() || out.last() != frames.at(i))
            out.append(frames.at(i));
    return out;
}

// Runs `act` as the station receives the nth request of `code` from now, counted as distinct
// counts them: an action meant for a request must not fall on a resend of the one before.
inline void onDistinct(StationSim &sim, quint8 code, int nth, std::function<void()> act)
{
    auto previous = std::make_shared<QByteArray>();
    auto count = std::make_shared<int>(0);
    QObject::connect(&sim, &StationSim::frameReceived, &sim, [=](const QByteArray &frame) {
        if (frame.size() < 2 || quint8(frame.at(1)) != code || frame == *previous)
            return;
        *previous = frame;
        if (++*count == nth)
            act();
    });
}

// The station fails the nth request of `code` from now, counted as distinct counts them, as
// sim.failOnRequest(code, 1, how, error, times) makes it fail from that request on: a failure
// meant for a request must not fall on a resend of the one before, whose answer the link took.
inline void failOnDistinct(StationSim &sim, quint8 code, int nth, StationSim::CodeFailure how, quint8 error = 0,
                           int times = 1)
{
    onDistinct(sim, code, nth, [&sim, code, how, error, times] {
        sim.failOnRequest(code, 1, how, error, times);        // this request is the next one
    });
}

// What the station was asked by log reads (function 0x46), each request once.
struct LogAsks
{
    QList<int> masks;       // of the first requests, in order
    int next = 0;           // next-part requests
    int closing = 0;        // closing requests
};

inline LogAsks logAsks(const StationSim &sim)
{
    LogAsks asks;
    for (const QByteArray &frame : distinct(sim, 0x46)) {
        // Station, function, length; then the log's name, and at name + 1 the part counter (0 in
        // a first request) and at name + 16 the kind: a closing request, or a first request's mask.
        const int name = quint8(frame.at(4));
        const int kind = quint8(frame.at(4 + name + 16));
        if (kind == 0x08)
            ++asks.closing;
        else if (frame.at(4 + name + 1) == 0)
            asks.masks << kind;
        else
            ++asks.next;
    }
    return asks;
}

} // namespace requests
