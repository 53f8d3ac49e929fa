#pragma once

// A station of the test's own against SERIALPORTS on the link's own clock (holdClock, no
// connection): it works one request at a time, each as long as the test says, with the
// simulator's answers, so that every time is exact. A frame written before the link opened the
// station's connection anew is still worked on (a parameter is applied), but its answer never
// arrives. A failing test prints the timeline.

#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "link/client.h"
#include "link/serialports.h"
#include "sim_fixture.h"
#include "station-sim/sim_ordinary.h"
#include "station-sim/sim_status.h"
#include "station-sim/stationsim.h"

namespace heldclock {

// A held notice (operationHeld) as the test saw it: when, and the ms told.
struct Told {
    qint64 at = 0;
    int ms = 0;
};

inline QString toldText(const QList<Told> &told)
{
    QStringList parts;
    for (const Told &t : told)
        parts << QStringLiteral("%1 ms: %2").arg(t.at).arg(t.ms);
    return parts.join(QStringLiteral(", "));
}

// A held notice is an estimate: each time told runs out only with its wait (the request going out
// while it is queued, `sent`; the station's start on it after, `begun`) or with a new notice.
// Empty when so; else the first notice that ran out untold, in words.
inline QString runsOutUntold(const QList<Told> &told, qint64 sent, qint64 begun)
{
    for (int i = 0; i < told.size(); ++i) {
        const Told &t = told.at(i);
        if (t.ms <= 0)
            continue;
        const bool queued = t.at < sent;
        const qint64 real = queued ? sent : begun;
        const qint64 next = i + 1 < told.size() ? told.at(i + 1).at : std::numeric_limits<qint64>::max();
        if (t.at + t.ms < real && next > t.at + t.ms)
            return QStringLiteral("told at %1 ms: held %2 ms, then nothing until %3 at %4 ms")
                .arg(t.at).arg(t.ms).arg(queued ? "its request went out" : "the station began on it").arg(real);
    }
    return QString();
}

constexpr int StationType = 104;
constexpr quint8 StationByte = 1;
constexpr int StepMs = 50;              // the longest the clock moves without a send step

class Station
{
public:
    // A frame the link wrote, as the station works on it.
    struct Work {
        QByteArray frame;
        int epoch = 0;
        int owner = 0;
        quint64 request = 0;
        qint64 start = 0;
        qint64 end = 0;                 // its work ends, and its answer is due
        bool worked = false;
    };

    explicit Station(int intervalMs)
        : folder(QString::number(intervalMs))
    {
        link.setWriteWithoutConnection(true);
        link.holdClock();
        link.setDigest(ident, simfixture::adminDigest());
        ordinary.stationType = StationType;
        ordinary.config = simDefaultConfig(StationType);
        simFillDemoCommands(ordinary);          // WAN statistics of two parts, one record each
        status.stationType = StationType;
        QObject::connect(&link, &SERIALPORTS::writtenWithoutConnection, &link,
                         [this](const QByteArray &frame, const QByteArray &) { take(frame); });
        QObject::connect(&link, &SERIALPORTS::reopenedWithoutConnection, &link, [this](const QByteArray &) {
            ++epoch;
            note(QStringLiteral("link opens the connection anew"));
        });
        QObject::connect(&link, &SERIALPORTS::operationHeld, &link, [this](int id, const QByteArray &, int ms) {
            note(QStringLiteral("#%1 told held %2 ms, until %3 ms").arg(id).arg(ms).arg(now + ms));
            told[id].append(Told{now, ms});
        });
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link, [this](const SERIALPORTS::OperationEnd &e) {
            note(QStringLiteral("end of #%1: outcome %2%3, %4").arg(e.id).arg(int(e.outcome))
                     .arg(e.doubt ? QStringLiteral(" in doubt") : QString()).arg(e.text));
            ends.insert(e.id, e);
        });
    }
    virtual ~Station()
    {
        if (QTest::currentTestFailed())
            for (const QString &line : qAsConst(timeline))
                qInfo().noquote() << line;
    }
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    // Moves the clock on to `until`, stopping at every answer the station gives, every step of the
    // link that falls due and every stop the test adds; stops early once `done` holds.
    void runUntil(qint64 until, const std::function<bool()> &done = nullptr)
    {
        while (now < until && !(done && done())) {
            answerDue();
            const QList<std::function<void()>> due = std::exchange(actions, {});
            for (const auto &action : due)
                action();
            link.writeByTimer();
            QCoreApplication::processEvents();
            qint64 next = now + StepMs;
            auto soon = [&](qint64 t) { if (t > now) next = std::min(next, t); };
            for (const Work &w : qAsConst(works))
                if (!w.worked)
                    soon(w.end);
            soon(link.queue().wakeAt());
            soon(nextStop());
            next = std::min(next, until);
            link.advanceClock(next - now);
            now = next;
        }
    }
    // Done at the clock's next stop, as the operator acts: never inside the link's own signal.
    void later(const std::function<void()> &action) { actions << action; }
    void note(const QString &what) { timeline << QStringLiteral("%1 ms %2").arg(now, 6).arg(what); }

    simfixture::ProgramFolder folder;
    SERIALPORTS link;
    const QByteArray ident = Client::senderIdent(0x7F000001, 50101, StationByte);
    SimOrdinaryState ordinary;
    SimStatusState status;
    QList<Work> works;                  // every frame written, in order
    QHash<int, QList<Told>> told;       // the held notices, by operation
    QHash<int, SERIALPORTS::OperationEnd> ends;     // how each operation ended
    qint64 now = 0;

protected:
    // How long the station works on a frame.
    virtual qint64 workFor(const QByteArray &frame) = 0;
    // A frame written, as the station lists it.
    virtual void onWritten(const Work &) {}
    // The station's answer to a frame it has worked on.
    virtual QByteArray answerTo(const Work &w)
    {
        QList<QByteArray> answers;
        bool closeAfter = false;
        if (!simAnswerOrdinary(ordinary, w.frame, answers, closeAfter))
            simAnswerStatus(status, w.frame, answers);
        return answers.value(0);
    }
    // The station has answered a frame; the answer reaches the link when it `arrives`.
    virtual void onAnswered(const Work &, bool /*arrives*/) {}
    // A further time the clock stops at (none when not ahead of now).
    virtual qint64 nextStop() { return -1; }

private:
    void take(const QByteArray &frame)
    {
        Work w;
        w.frame = frame;
        w.epoch = epoch;
        for (const RequestQueue::Request &r : link.queue().queued())
            if (r.ATCIDent == ident && r.frame == frame) {
                w.owner = r.owner;
                w.request = r.id;
                break;
            }
        const qint64 workMs = workFor(frame);
        w.start = std::max(now, busyUntil);
        w.end = w.start + workMs;
        busyUntil = w.end;
        note(QStringLiteral("station got request %1 of #%2 (function 0x%3), works it %4 ms, %5 .. %6")
                 .arg(w.request).arg(w.owner).arg(quint8(frame.at(1)), 2, 16, QLatin1Char('0'))
                 .arg(workMs).arg(w.start).arg(w.end));
        works << w;
        onWritten(w);
    }

    // The station's answers due now, in the order their work ends: the work takes effect, and the
    // answer reaches the link unless the connection it came on was opened anew since.
    void answerDue()
    {
        // By index: an answer may make the link write its next request, which adds a work.
        for (int i = 0; i < works.size(); ++i) {
            if (works.at(i).worked || works.at(i).end > now)
                continue;
            works[i].worked = true;
            const Work w = works.at(i);
            const QByteArray answer = answerTo(w);
            const bool arrives = w.epoch == epoch;
            note(QStringLiteral("station answered request %1 of #%2%3").arg(w.request).arg(w.owner)
                     .arg(arrives ? QString() : QStringLiteral(" (old connection: lost)")));
            onAnswered(w, arrives);
            if (arrives && !answer.isEmpty())
                link.slot_insertInBuf(StationSim::withCrc(answer), ident, StationType);
        }
    }

    int epoch = 0;
    qint64 busyUntil = 0;
    QList<std::function<void()>> actions;
    QStringList timeline;
};

// Queues the first request of an operation of that kind at the station, as its window does;
// returns the operation's number.
inline int startOperation(Station &s, SERIALPORTS::OperationKind kind)
{
    using Kind = SERIALPORTS::OperationKind;
    SERIALPORTS &link = s.link;
    switch (kind) {
    case Kind::ConfigWrite:
        link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "one", 0);
        link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SULogDeep"), "12", 0);
        break;
    case Kind::ConfigRead:
        link.sendReqReadAllConfig(StationByte, s.ident);
        break;
    case Kind::LogRead:
        link.beginLogRead(s.ident);
        link.sendReqReadLog(StationByte, s.ident, QStringLiteral("APP"), QByteArray::fromHex("18030c000000"),
                            QByteArray::fromHex("18030c173b3b"), 0, 0xFF, 0);
        break;
    case Kind::Statistic:
        link.sendReqStatisticSSPD(StationByte, s.ident, 0);
        break;
    case Kind::Abonents:
        link.sendReqRegistrAbonents(StationByte, s.ident, 1, QByteArray(7, '\xff'));
        break;
    case Kind::ServiceInfo:
        link.sendReqServiceInfo(StationByte, s.ident, "abc", 1, 0, 0, 1);
        break;
    default:
        break;
    }
    const int id = link.operationId(s.ident, kind);
    s.note(QStringLiteral("#%1 queued").arg(id));
    return id;
}

} // namespace heldclock
