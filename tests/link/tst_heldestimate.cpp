// How near the time an operation is told held ("около N с", operationHeld) comes to the real
// wait. An operation with a wait window is queued while the station still works off what an
// interrupted operation left it: behind a status poll, a WAN statistics reading, a log read, or
// two requests; after an operation that ended red in doubt; after a write given up at a station
// that then comes back. Twenty runs a cell, each with a station of its own pace (every request
// within 15 % of a time drawn from 0.3-3 s) that has answered a few plain requests first, so that
// its answer times are known, and the interrupting cancel at a moment drawn too.
//
// In 90 % of the runs the first N told, when the operation is queued, ends within an interval and
// 1.5 s of its first request's send (of the station's start on it, where it went out at once); in
// every run it is told from the moment it is queued, and no time told runs out while the wait
// goes on without a new notice. Each cell prints how many runs came within that and the median
// error.
//
// On the link's own clock (heldclock_fixture.h), 2 s send interval: the whole test takes well
// under a second. A run that fails a check prints its timeline; a cell that misses the figure
// names the runs that missed, with what the station did and what was told.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "frame/datsmsg.h"
#include "heldclock_fixture.h"
#include "link/encoders.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using heldclock::StationByte;
constexpr int IntervalMs = 2000;
constexpr qint64 FirstToldSlackMs = IntervalMs + 1500;
constexpr int Runs = 20;
constexpr int WithinPercent = 90;
constexpr int WorkMinMs = 300;
constexpr int WorkMaxMs = 3000;
constexpr double Jitter = 0.15;
constexpr int PlainPolls = 3;

// Where the operation told held is queued.
enum class Cell {
    BehindPoll,     // behind a status poll, after a write cancelled at the station
    BehindWan,      // behind a WAN statistics reading, so
    BehindLog,      // behind a log read, so
    AfterDoubt,     // after a SIP subscribers reading ended red in doubt (an answer that fits no slot asked)
    AfterLoss,      // after a write given up at a station that then comes back
    // behind a status poll on its way and two requests queued, a WAN statistics reading and a poll
    // of the checksums, after a write cancelled: a request queued ahead counted at nothing leaves
    // N short by a station's answer time or two, past the bound where the station is slow
    BehindTwo,
};

using heldclock::Told;


// A station of its own pace, with the operation watched.
class EstimateStation : public heldclock::Station
{
public:
    explicit EstimateStation(quint32 seed)
        : heldclock::Station(IntervalMs)
        , rng(seed)
    {
        paceMs = uniform(WorkMinMs, WorkMaxMs);
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    double share(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); }

    // Queues the first request of an operation of that kind, as its window does; returns its number.
    int start(Kind kind) { return heldclock::startOperation(*this, kind); }

    void poll()
    {
        note(QStringLiteral("status poll queued"));
        link.sendReqReadStatus(StationByte, ident, 0, false, false);
    }

    // Until the station has answered `count` frames in all.
    void runUntilAnswered(int count) { runUntil(now + 60000, [&] { return arrived >= count; }); }

    void watch(int id)
    {
        watched = id;
        queuedAt = now;
    }

    // What the station did and what the watched operation was told, for a run that missed.
    QString summary(quint32 seed) const
    {
        QStringList works;
        for (const Work &w : qAsConst(this->works))
            works << QStringLiteral("#%1 0x%2 %3-%4").arg(w.owner)
                         .arg(quint8(w.frame.at(1)), 2, 16, QLatin1Char('0')).arg(w.start).arg(w.end);
        return QStringLiteral("seed %1, pace %2 ms, #%3 queued at %4, sent at %5, begun at %6; told %7; works %8")
            .arg(seed).arg(paceMs).arg(watched).arg(queuedAt).arg(firstSent).arg(begun)
            .arg(toldText(told.value(watched)), works.join(QStringLiteral(", ")));
    }

    std::mt19937 rng;
    int paceMs = 0;
    qint64 stallMs = 0;                 // the next frame of stallFunction takes this long
    quint8 stallFunction = 0;
    int arrived = 0;                    // answers that reached the link
    int watched = 0;
    qint64 queuedAt = -1;
    qint64 firstSent = -1;              // the watched operation's first frame written
    qint64 begun = -1;                  // and the station's start on it
    qint64 answered = -1;               // and its answer

private:
    qint64 workFor(const QByteArray &frame) override
    {
        if (stallMs > 0 && DATSMsg::functionCode(frame) == stallFunction)
            return std::exchange(stallMs, 0);
        return qint64(std::lround(paceMs * share(1 - Jitter, 1 + Jitter)));
    }
    void onWritten(const Work &w) override
    {
        if (watched != 0 && w.owner == watched && firstSent < 0) {
            firstSent = now;
            begun = w.start;
        }
    }
    // The link looks again when a time told runs out (its own timer): so does the clock.
    qint64 nextStop() override
    {
        const QList<Told> t = told.value(watched);
        return t.isEmpty() || t.last().ms <= 0 ? -1 : t.last().at + t.last().ms;
    }
    void onAnswered(const Work &w, bool arrives) override
    {
        if (!arrives)
            return;
        ++arrived;
        if (watched != 0 && w.owner == watched && answered < 0)
            answered = now;
    }
};

QString cellName(Cell cell)
{
    switch (cell) {
    case Cell::BehindPoll: return QStringLiteral("behind a status poll");
    case Cell::BehindWan: return QStringLiteral("behind a WAN statistics reading");
    case Cell::BehindLog: return QStringLiteral("behind a log read");
    case Cell::AfterDoubt: return QStringLiteral("after a reading ended red in doubt");
    case Cell::AfterLoss: return QStringLiteral("after a write given up");
    case Cell::BehindTwo: return QStringLiteral("behind a poll, a WAN statistics reading and a checksums poll");
    }
    return QString();
}

// One run of a cell: whether the first N told came within the bound, and by how much it missed
// the real event (signed: positive when told too long).
struct RunResult {
    bool within = false;
    qint64 error = 0;
    QString summary;
};

void runCell(Cell cell, quint32 seed, RunResult &result)
{
    EstimateStation s(seed);
    // A station that has answered a few plain requests: its answer times are known.
    for (int i = 1; i <= PlainPolls; ++i) {
        s.poll();
        s.runUntilAnswered(i);
    }
    const int plainWrite = s.start(Kind::ConfigWrite);
    s.runUntil(s.now + 120000, [&] { return s.ends.contains(plainWrite); });
    QVERIFY(s.ends.contains(plainWrite));
    QCOMPARE(s.ends.value(plainWrite).outcome, Outcome::Done);

    QList<Kind> kinds{Kind::ConfigRead, Kind::Abonents, Kind::ServiceInfo, Kind::ConfigWrite, Kind::LogRead,
                      Kind::Statistic};
    if (cell == Cell::BehindWan || cell == Cell::BehindTwo)
        kinds.removeAll(Kind::Statistic);
    if (cell == Cell::BehindLog)
        kinds.removeAll(Kind::LogRead);
    if (cell == Cell::AfterDoubt)
        kinds.removeAll(Kind::Abonents);
    const Kind watchedKind = kinds.at(int(seed % quint32(kinds.size())));

    if (cell == Cell::AfterLoss) {
        // The station stalls on a write past its whole allowance and comes back: it works off the
        // write's copies at its pace.
        s.stallFunction = code(DATSFunction::SetParam);
        s.stallMs = qint64(RequestQueue::MaxResends + 1) * s.link.queue().waitMs(s.ident, s.stallFunction)
                    + s.uniform(200, 4000);
        s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "lost", 0);
        const int lost = s.link.operationId(s.ident, Kind::ConfigWrite);
        s.note(QStringLiteral("#%1 queued, the station stalls on it %2 ms").arg(lost).arg(s.stallMs));
        s.runUntil(s.now + 120000, [&] { return s.ends.contains(lost); });
        QVERIFY(s.ends.contains(lost));
        QCOMPARE(s.ends.value(lost).outcome, Outcome::Lost);
        s.runUntil(s.now + s.uniform(0, 1000));
    } else {
        // A write cancelled while the station works on its first parameter.
        const int write = s.start(Kind::ConfigWrite);
        s.runUntil(s.now + IntervalMs, [&] { return s.works.last().owner == write; });
        QVERIFY(s.works.last().owner == write);
        const heldclock::Station::Work first = s.works.last();
        s.runUntil(s.now + qint64(s.share(0.1, 0.9) * double(first.end - s.now)));
        s.note(QStringLiteral("cancel of #%1").arg(write));
        s.link.endOperation(s.ident, Kind::ConfigWrite);
    }

    switch (cell) {
    case Cell::BehindPoll:
        s.poll();
        break;
    case Cell::BehindWan:
        s.start(Kind::Statistic);
        break;
    case Cell::BehindLog:
        s.start(Kind::LogRead);
        break;
    case Cell::BehindTwo:
        s.poll();
        s.start(Kind::Statistic);
        s.note(QStringLiteral("poll of the checksums queued"));
        s.link.sendReqReadStatus(StationByte, s.ident, 0, true, false);
        break;
    case Cell::AfterDoubt: {
        // A SIP reading of the first 16 slots, written at once (the cancelled write's copy is of
        // another function), gets an answer of slots it did not ask while the station is still at
        // the write: it ends red in doubt, and its own request is still the station's to work.
        s.link.sendReqRegistrAbonents(StationByte, s.ident, 1, QByteArray::fromHex("ffff0000000000"));
        const int reading = s.link.operationId(s.ident, Kind::Abonents);
        QVERIFY(reading != 0);
        s.note(QStringLiteral("#%1 queued").arg(reading));
        qint64 stationFree = s.now;
        for (const heldclock::Station::Work &w : qAsConst(s.works))
            stationFree = std::max(stationFree, w.end);
        s.runUntil(s.now + qint64(s.share(0.05, 0.9) * double(stationFree - s.now)));
        SimOrdinaryState other = s.ordinary;
        QList<QByteArray> answers;
        bool closeAfter = false;
        simAnswerOrdinary(other,
                          encoders::registrAbonents(StationByte, simfixture::adminDigest(), 1,
                                                    QByteArray::fromHex("0000ffffffffff")),
                          answers, closeAfter);
        QVERIFY(!answers.isEmpty());
        s.note(QStringLiteral("station sends an answer of slots not asked"));
        s.link.slot_insertInBuf(StationSim::withCrc(answers.first()), s.ident, heldclock::StationType);
        QVERIFY(s.ends.contains(reading));
        QVERIFY(s.ends.value(reading).doubt);
        break;
    }
    case Cell::AfterLoss:
        break;
    }
    s.watch(s.start(watchedKind));
    QVERIFY(s.watched != 0);
    s.runUntil(s.now + 180000, [&] { return s.answered >= 0; });

    QVERIFY2(s.answered >= 0, "the station never answered the operation's first request");
    QVERIFY(!s.ends.contains(s.watched) || s.ends.value(s.watched).outcome != Outcome::Lost);
    const QList<Told> told = s.told.value(s.watched);
    QVERIFY2(!told.isEmpty() && told.first().at == s.queuedAt && told.first().ms > 0,
             qPrintable(QStringLiteral("queued at %1 ms, told %2").arg(s.queuedAt).arg(heldclock::toldText(told))));
    // A time told runs out only with its wait, or with a new notice.
    const QString untold = heldclock::runsOutUntold(told, s.firstSent, s.begun);
    QVERIFY2(untold.isEmpty(), qPrintable(untold + QStringLiteral(", told ") + heldclock::toldText(told)));
    // The first N stands for the send of its first request, or, where that went out at once, for
    // the station's start on it.
    const qint64 real = s.firstSent > s.queuedAt ? s.firstSent : s.begun;
    result.error = s.queuedAt + told.first().ms - real;
    result.within = std::abs(result.error) <= FirstToldSlackMs;
    result.summary = s.summary(seed);
}

} // namespace

class tst_heldestimate : public QObject
{
    Q_OBJECT

private slots:
    void firstToldNearTheWait_data();
    void firstToldNearTheWait();
};

void tst_heldestimate::firstToldNearTheWait_data()
{
    QTest::addColumn<int>("cell");
    for (Cell cell : {Cell::BehindPoll, Cell::BehindWan, Cell::BehindLog, Cell::AfterDoubt, Cell::AfterLoss,
                      Cell::BehindTwo})
        QTest::newRow(qPrintable(cellName(cell))) << int(cell);
}

void tst_heldestimate::firstToldNearTheWait()
{
    QFETCH(int, cell);
    QList<qint64> errors;
    QStringList missed;
    int within = 0;
    for (quint32 seed = 1; seed <= Runs; ++seed) {
        RunResult r;
        runCell(Cell(cell), seed, r);
        if (QTest::currentTestFailed()) {
            qInfo("seed %u", seed);
            return;
        }
        errors << r.error;
        if (r.within)
            ++within;
        else
            missed << QStringLiteral("error %1 ms: %2").arg(r.error).arg(r.summary);
    }
    QList<qint64> misses;
    for (qint64 e : qAsConst(errors))
        misses << std::abs(e);
    std::sort(misses.begin(), misses.end());
    std::sort(errors.begin(), errors.end());
    qInfo().noquote() << QStringLiteral("%1: %2/%3 within %4 ms of the real wait, median |error| %5 ms, "
                                        "errors %6 .. %7 ms (median %8 ms)")
                             .arg(cellName(Cell(cell))).arg(within).arg(Runs).arg(FirstToldSlackMs)
                             .arg(misses.at(Runs / 2)).arg(errors.first()).arg(errors.last())
                             .arg(errors.at(Runs / 2));
    for (const QString &m : qAsConst(missed))
        qInfo().noquote() << "  missed:" << m;
    QVERIFY2(within * 100 >= WithinPercent * Runs,
             qPrintable(QStringLiteral("%1 of %2 runs within %3 ms").arg(within).arg(Runs).arg(FirstToldSlackMs)));
}

QTEST_GUILESS_MAIN(tst_heldestimate)
#include "tst_heldestimate.moc"
