// An operation started while the station may still be working off what an interrupted operation
// left it (a write cancelled with its parameter's copies still at the station, or given up while
// the station was still at it) is told held (operationHeld) from the moment it is queued, also
// while another operation's request goes first (a status poll, a WAN statistics reading): until
// its first request goes out, and then until the station can start on it. Each time told is an
// estimate that runs out only with the wait or is told again before, and the last one before it
// is at most one send interval and the margin above it.
//
// On the link's own clock, against a station of the test's own (heldclock_fixture.h) that works
// each request as long as the row says. A failing row prints its timeline.

#include <QtTest>

#include <limits>

#include "heldclock_fixture.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using heldclock::StationByte;
constexpr int IntervalMs = 2000;
constexpr qint64 CancelAtMs = 6500;

// How the first write ends without completing.
enum class First {
    Cancelled,          // two parameters, cancelled at 6.5 s
    Lost,               // one parameter, given up while the station is still at it
};
// What goes first, queued at once before the operation told.
enum class Ahead { Nothing, StatusPoll, WanReading };

using heldclock::Told;

// The station and the link on the held clock, with the operation watched.
class HeldStation : public heldclock::Station
{
public:
    explicit HeldStation(int workMs)
        : heldclock::Station(IntervalMs)
        , workMs(workMs)
    {
    }

    // The operation watched: when its first request went out, and when the station began on it.
    void watch(int id)
    {
        watched = id;
        queuedAt = now;
        note(QStringLiteral("#%1 queued").arg(id));
    }

    int watched = 0;
    qint64 queuedAt = -1;
    qint64 firstSent = -1;          // the watched operation's first frame written
    qint64 begun = -1;              // and the station's start on it
    bool answered = false;          // the station has answered it

private:
    qint64 workFor(const QByteArray &) override { return workMs; }
    void onWritten(const Work &w) override
    {
        if (w.owner == watched && watched != 0 && firstSent < 0) {
            firstSent = now;
            begun = w.start;
        }
    }
    void onAnswered(const Work &w, bool arrives) override
    {
        if (w.owner == watched && watched != 0 && arrives)
            answered = true;
    }

    const int workMs;
};


} // namespace

class tst_heldretry : public QObject
{
    Q_OBJECT

private slots:
    void toldFromTheQueue_data();
    void toldFromTheQueue();
};

void tst_heldretry::toldFromTheQueue_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("workMs");        // what the station takes for every request
    QTest::addColumn<int>("ahead");
    QTest::addColumn<int>("kind");          // of the operation told
    const int cancelled = int(First::Cancelled);
    const int lost = int(First::Lost);
    const int poll = int(Ahead::StatusPoll);
    // The station answers the first parameter at 6 s and is still at its two copies (the
    // resends at 2 s and 4 s) when the write is cancelled.
    QTest::newRow("write behind a WAN reading") << cancelled << 6000 << int(Ahead::WanReading)
                                                << int(Kind::ConfigWrite);
    QTest::newRow("write behind a status poll") << cancelled << 6000 << poll << int(Kind::ConfigWrite);
    QTest::newRow("configuration read behind a status poll") << cancelled << 6000 << poll << int(Kind::ConfigRead);
    QTest::newRow("log read behind a status poll") << cancelled << 6000 << poll << int(Kind::LogRead);
    QTest::newRow("WAN statistics behind a status poll") << cancelled << 6000 << poll << int(Kind::Statistic);
    QTest::newRow("SIP subscribers behind a status poll") << cancelled << 6000 << poll << int(Kind::Abonents);
    QTest::newRow("service information behind a status poll") << cancelled << 6000 << poll
                                                              << int(Kind::ServiceInfo);
    // A station that takes 8.1 s is given up at 8 s, with four copies of the parameter to work off.
    QTest::newRow("write after a write given up") << lost << 8100 << int(Ahead::Nothing) << int(Kind::ConfigWrite);
    QTest::newRow("log read after a write given up, behind a status poll") << lost << 8100 << poll
                                                                           << int(Kind::LogRead);
}

void tst_heldretry::toldFromTheQueue()
{
    QFETCH(int, first);
    QFETCH(int, workMs);
    QFETCH(int, ahead);
    QFETCH(int, kind);
    HeldStation s(workMs);
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "first", 0);
    if (First(first) == First::Cancelled)
        s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SULogDeep"), "11", 0);
    const int write = s.link.operationId(s.ident, Kind::ConfigWrite);
    s.note(QStringLiteral("write #%1").arg(write));
    if (First(first) == First::Cancelled) {
        s.runUntil(CancelAtMs);
        s.note(QStringLiteral("cancel of #%1").arg(write));
        s.link.endOperation(s.ident, Kind::ConfigWrite);
    } else {
        s.runUntil(60000, [&] { return s.ends.contains(write); });
        QCOMPARE(s.ends.value(write).outcome, Outcome::Lost);
    }
    if (Ahead(ahead) == Ahead::StatusPoll)
        s.link.sendReqReadStatus(StationByte, s.ident, 0, false, false);
    else if (Ahead(ahead) == Ahead::WanReading)
        heldclock::startOperation(s, Kind::Statistic);
    s.watch(heldclock::startOperation(s, Kind(kind)));
    QVERIFY(s.watched != 0);
    s.runUntil(s.now + 120000, [&] { return s.answered; });

    QVERIFY2(s.answered, "the station never answered the operation's first request");
    QVERIFY(!s.ends.contains(s.watched) || s.ends.value(s.watched).outcome != Outcome::Lost);
    const QList<Told> told = s.told.value(s.watched);
    QVERIFY2(!told.isEmpty(), "never told held");
    QCOMPARE(told.first().at, s.queuedAt);
    const qint64 slack = IntervalMs + RequestQueue::LingerMarginMs;
    Told lastQueued;            // the last time told before its request went out
    Told lastWritten;           // and after, before the station began on it
    const QString untold = heldclock::runsOutUntold(told, s.firstSent, s.begun);
    QVERIFY2(untold.isEmpty(), qPrintable(untold));
    for (const Told &t : told)
        if (t.ms > 0)
            (t.at < s.firstSent ? lastQueued : lastWritten) = t;
    if (s.firstSent > s.queuedAt) {
        QVERIFY(lastQueued.ms > 0);
        QVERIFY2(lastQueued.at + lastQueued.ms <= s.firstSent + slack,
                 qPrintable(QStringLiteral("held until %1 ms, its request went out at %2 ms")
                                .arg(lastQueued.at + lastQueued.ms).arg(s.firstSent)));
    }
    if (s.begun > s.firstSent) {
        QVERIFY(lastWritten.ms > 0);
        QVERIFY2(lastWritten.at + lastWritten.ms <= s.begun + slack,
                 qPrintable(QStringLiteral("held until %1 ms, the station began on it at %2 ms")
                                .arg(lastWritten.at + lastWritten.ms).arg(s.begun)));
    }
}

QTEST_GUILESS_MAIN(tst_heldretry)
#include "tst_heldretry.moc"
