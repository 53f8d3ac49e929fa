// A station that works one request at a time may take longer for a resent request's copy than it
// took for the first answer: the copy's answer comes late, after the link has moved on. Such an
// answer must never be taken for a newer request. A configuration write is never told done before
// the station applied every one of its parameters, a refused last parameter ends the write red,
// never green, and a WAN statistics reading is never done before the station answered each of its
// requests; each row here ends as it should, once the station has done so.
//
// On the link's own clock, against a station of the test's own (heldclock_fixture.h) with the
// simulator's times per request (SimWorkTimes). A failing row prints its timeline.

#include <QtTest>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "ends_fixture.h"
#include "heldclock_fixture.h"
#include "link/wanreply.h"
#include "station-sim/sim_worktimes.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using heldclock::StationByte;
constexpr int IntervalMs = 2000;
constexpr int WorkMs = 2600;            // what the station takes for a request no row sets
constexpr qint64 RunMs = 180000;        // far past every allowance: each row is over by then
constexpr quint8 RefusalError = 4;

enum class Scenario {
    Write,              // one write
    CancelInGuard,      // a write cancelled during its guard, then a new write at once
    WanCancel,          // a WAN statistics reading cancelled between two parts, then a new one
};

struct Param {
    QString name;
    QByteArray value;
};

// The station and the link on the held clock, with the operation judged.
class Lapse : public heldclock::Station
{
public:
    Lapse()
        : heldclock::Station(IntervalMs)
    {
        QObject::connect(&link, &SERIALPORTS::WriteInConsole, &link, [this](int level, const QString &line) {
            note(QStringLiteral("  link (%1): %2").arg(level).arg(line.left(140)));
        });
        QObject::connect(&link, &SERIALPORTS::takeAll, &link, [this](const QString &text) {
            note(QStringLiteral("notice \"%1\"").arg(text));
            notices << text;
        });
        QObject::connect(&link, &SERIALPORTS::operationChecking, &link, [this](int id, const QByteArray &, int msLeft) {
            guardEnds.insert(now + msLeft);
            if (onGuard)
                onGuard(id);
        });
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link, [this](const SERIALPORTS::OperationEnd &e) {
            judge(e);       // noted by the station
        });
        QObject::connect(&link, &SERIALPORTS::lostConnection, &link, [this](const QByteArray &) {
            note(QStringLiteral("station given up"));
            ++lost;
        });
    }

    void write(const QList<Param> &params)
    {
        for (const Param &p : params)
            link.sendReqSetParam(StationByte, ident, QStringLiteral("ATC"), p.name, p.value, 0);
        const int id = link.operationId(ident, Kind::ConfigWrite);
        note(QStringLiteral("write #%1 of %2 parameters").arg(id).arg(params.size()));
        watched = id;
        watchedParams = params;
    }
    // A status request, as the main window polls it.
    int askStatus()
    {
        link.sendReqReadStatus(StationByte, ident, 0, false, false);
        const int id = link.operationId(ident, Kind::Status);
        note(QStringLiteral("status asked by #%1").arg(id));
        return id;
    }
    void askWan(int count)
    {
        link.sendReqStatisticSSPD(StationByte, ident, count);
        watched = link.operationId(ident, Kind::Statistic);
        note(QStringLiteral("WAN part %1 asked by #%2").arg(count).arg(watched));
    }

    // Everything the station was sent is worked off, and the watched operation has ended.
    bool settled() const
    {
        if (!ended.contains(watched) || !link.queue().isEmpty())
            return false;
        return std::all_of(works.cbegin(), works.cend(), [](const Work &w) { return w.worked; });
    }

    SimWorkTimes times;
    QSet<QString> refused;                          // parameters the station refuses
    std::function<void(int)> onGuard;               // an operation's guard began or moved
    int watched = 0;                                // the operation judged
    QList<Param> watchedParams;                     // its parameters, of a write
    QHash<int, SERIALPORTS::OperationEnd> ended;    // every end, by operation
    QStringList faults;
    QStringList notices;
    int lost = 0;                                   // times the station was given up

private:
    qint64 workFor(const QByteArray &frame) override
    {
        const int set = times.take(frame);
        return set >= 0 ? set : WorkMs;
    }
    bool refuses(const Work &w) const { return refused.contains(simSetParamName(w.frame)); }
    QByteArray answerTo(const Work &w) override
    {
        if (!refuses(w))
            return heldclock::Station::answerTo(w);
        note(QStringLiteral("station refuses request %1").arg(w.request));
        return StationSim::exceptionAnswer(StationByte, quint8(w.frame.at(1)), RefusalError);
    }
    // The clock stops at every guard's end too.
    qint64 nextStop() override
    {
        while (!guardEnds.empty() && *guardEnds.begin() <= now)
            guardEnds.erase(guardEnds.begin());
        return guardEnds.empty() ? -1 : *guardEnds.begin();
    }

    // The watched operation done: the station has worked every request of it, and holds every
    // parameter it wrote. Done over a refusal is a fault of its own.
    void judge(const SERIALPORTS::OperationEnd &e)
    {
        ended.insert(e.id, e);
        if (e.id != watched || e.outcome != Outcome::Done)
            return;
        for (const Work &w : qAsConst(works)) {
            if (w.owner != e.id)
                continue;
            const bool workedOnce = std::any_of(works.cbegin(), works.cend(), [&w](const Work &o) {
                return o.request == w.request && o.worked;
            });
            if (!workedOnce)
                faults << QStringLiteral("done at %1 ms before the station answered request %2 (due at %3 ms)")
                              .arg(now).arg(w.request).arg(w.end);
            if (refuses(w))
                faults << QStringLiteral("done at %1 ms over the refusal of request %2").arg(now).arg(w.request);
        }
        for (const Param &p : qAsConst(watchedParams)) {
            QByteArray held;
            for (const SimConfigParam &c : qAsConst(ordinary.config))
                if (c.component == QLatin1String("ATC") && c.name == p.name)
                    held = c.value;
            if (held != p.value)
                faults << QStringLiteral("done at %1 ms while the station holds %2 = \"%3\", not \"%4\"")
                              .arg(now).arg(p.name, QString::fromLatin1(held), QString::fromLatin1(p.value));
        }
    }

    std::set<qint64> guardEnds;
};

} // namespace

class tst_copylapse : public QObject
{
    Q_OBJECT

private slots:
    void neverDoneBeforeTheStation_data();
    void neverDoneBeforeTheStation();
    void notGivenUpBehindALapsedCopy_data();
    void notGivenUpBehindALapsedCopy();
};

// Each row: what the station takes for its requests in the order they come (copies too; the rest
// take WorkMs), at a send interval of 2 s. The first request is resent once before its answer
// (2.6 s); its copy then takes longer than the first answer did, by a little or by far.
void tst_copylapse::neverDoneBeforeTheStation_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<bool>("refuseLast");
    const int write = int(Scenario::Write);
    const QList<int> copyPlus300 = {WorkMs, WorkMs + 300};
    const QList<int> copyPlus600 = {WorkMs, WorkMs + 600};
    QTest::newRow("copy +0.3 s") << write << copyPlus300 << false;
    QTest::newRow("copy +0.6 s") << write << copyPlus600 << false;
    QTest::newRow("copy +3 s") << write << QList<int>{WorkMs, WorkMs + 3000} << false;
    // Answered past its request's whole resend allowance (four waits, 8 s from its first send).
    QTest::newRow("copy beyond the allowance") << write << QList<int>{WorkMs, WorkMs + 10000} << false;
    QTest::newRow("copy +0.6 s, the last parameter refused") << write << copyPlus600 << true;
    QTest::newRow("cancel during the guard, then a new write") << int(Scenario::CancelInGuard) << copyPlus600 << false;
    QTest::newRow("cancel between two WAN parts, then a new reading") << int(Scenario::WanCancel) << copyPlus600
                                                                      << false;
}

void tst_copylapse::neverDoneBeforeTheStation()
{
    QFETCH(int, scenario);
    QFETCH(QList<int>, times);
    QFETCH(bool, refuseLast);
    Lapse lapse;
    lapse.times.setScript(times);
    const QList<Param> first = {{QStringLiteral("CustomName"), "first"}, {QStringLiteral("SULogDeep"), "11"}};
    const QList<Param> second = {{QStringLiteral("SULogMask"), "02"}};
    int cancelled = 0;
    int part = 0;                           // the WAN part asked last
    switch (Scenario(scenario)) {
    case Scenario::Write:
        if (refuseLast)
            lapse.refused.insert(first.last().name);
        lapse.write(first);
        break;
    case Scenario::CancelInGuard:
        // A write of one parameter, cancelled as soon as its guard begins; a write of another
        // parameter at once.
        lapse.onGuard = [&](int id) {
            if (cancelled != 0 || id != lapse.watched)
                return;
            cancelled = id;
            lapse.later([&] {
                lapse.note(QStringLiteral("cancel of #%1 in its guard").arg(cancelled));
                lapse.link.endOperation(lapse.ident, Kind::ConfigWrite);
                lapse.write(second);
            });
        };
        lapse.write(first.mid(0, 1));
        break;
    case Scenario::WanCancel:
        // As the dialog reads: the next part while the last says more follow, then "all asked".
        // The first reading is cancelled once its first part came, before the second is asked;
        // "Выполнить" then starts a new reading.
        QObject::connect(&lapse.link, &SERIALPORTS::takeStatisticSSPD, &lapse.link, [&](const QByteArray &msg) {
            const wanstatistics::Reply reply = wanstatistics::parseReply(msg);
            if (cancelled == 0) {
                cancelled = lapse.watched;
                lapse.later([&] {
                    lapse.note(QStringLiteral("cancel of #%1 between its parts").arg(cancelled));
                    lapse.link.cancelReading(lapse.ident, Kind::Statistic);
                    lapse.link.endOperation(lapse.ident, Kind::Statistic);
                    part = 0;
                    lapse.askWan(part);
                });
            } else if (reply.last) {
                lapse.link.askedAll(lapse.ident, Kind::Statistic, QStringLiteral("WAN done"));
            } else {
                lapse.askWan(++part);
            }
        });
        lapse.askWan(0);
        break;
    }
    lapse.runUntil(RunMs, [&] { return lapse.settled(); });
    // A little more: nothing the station still had to say changes the end.
    lapse.runUntil(lapse.now + 10000);

    QVERIFY2(lapse.faults.isEmpty(), qPrintable(lapse.faults.join(QLatin1Char('\n'))));
    QVERIFY2(lapse.ended.contains(lapse.watched), "the operation never ended");
    const SERIALPORTS::OperationEnd end = lapse.ended.value(lapse.watched);
    if (Scenario(scenario) != Scenario::Write)
        QVERIFY(!lapse.ended.contains(cancelled));          // a cancel tells no end
    if (refuseLast) {
        ENDS_COMPARE_OUTCOME(end, Outcome::Refused);
        QVERIFY(!end.stationError.isEmpty());               // the station's own error
        QCOMPARE(end.answered, 1);
        QVERIFY(!lapse.notices.contains(SERIALPORTS::configWriteDoneText()));
        return;
    }
    ENDS_COMPARE_OUTCOME(end, Outcome::Done);
    if (Scenario(scenario) != Scenario::WanCancel)
        QCOMPARE(lapse.notices, QStringList{SERIALPORTS::configWriteDoneText()});
}

// A status poll goes out on the old connection behind a parameter's copy that lapsed: the station
// is not given up while it works that copy and then the poll, each within its allowance. The
// parameter is resent at 2 s and answered at 2.6 s; its copy takes 5.6 s (to 8.2 s), past what
// that answer allowed it (2.6 s and the margin after it, to 5.45 s): it lapses. The poll then
// takes 6 s, within its own allowance (four waits, 8 s), and is answered at 14.2 s.
void tst_copylapse::notGivenUpBehindALapsedCopy_data()
{
    QTest::addColumn<int>("pollAtMs");
    QTest::newRow("poll while the copy lingers") << 3000;
    QTest::newRow("poll after the copy lapsed") << 6000;
}

void tst_copylapse::notGivenUpBehindALapsedCopy()
{
    QFETCH(int, pollAtMs);
    constexpr int StatusMs = 6000;
    Lapse lapse;
    lapse.times.setScript({WorkMs, WorkMs + 3000, StatusMs});
    lapse.write({{QStringLiteral("CustomName"), "first"}});
    lapse.runUntil(pollAtMs);
    const int status = lapse.askStatus();
    lapse.runUntil(RunMs, [&] { return lapse.settled() && lapse.ended.contains(status); });

    QCOMPARE(lapse.lost, 0);
    QVERIFY2(lapse.ended.contains(status), "the status request never ended");
    ENDS_COMPARE_OUTCOME(lapse.ended.value(status), Outcome::Done);
    QVERIFY2(lapse.faults.isEmpty(), qPrintable(lapse.faults.join(QLatin1Char('\n'))));
    ENDS_COMPARE_OUTCOME(lapse.ended.value(lapse.watched), Outcome::Done);
}

QTEST_GUILESS_MAIN(tst_copylapse)
#include "tst_copylapse.moc"
