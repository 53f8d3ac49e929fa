// The fleet benchmark's verdict from timestamps: was every station asked in every status
// period, how long did a station go unasked, and how long did each round take.

#include <QtTest>

#include <cmath>

#include "fleetperiods.h"

using fleetperiods::Times;

// Feeds fleetperiods::check and fleetperiods::round with made-up timestamps in seconds and
// compares their verdicts with the expected values worked out in each row.
class tst_fleetperiods : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void round_data();
    void round();
};

void tst_fleetperiods::check_data()
{
    QTest::addColumn<Times>("boundaries");
    QTest::addColumn<std::vector<Times>>("sends");
    QTest::addColumn<int>("completePeriods");
    QTest::addColumn<int>("missed");
    QTest::addColumn<int>("stationsMissed");
    QTest::addColumn<double>("longestGap");

    // Four ticks make three status periods, [0,15), [15,30) and [30,45); a period is complete only
    // when every station sent in it.
    const Times ticks = {0, 15, 30, 45};
    QTest::newRow("every station every period")
        << ticks << std::vector<Times>{{1, 16, 31}, {10, 25, 40}} << 3 << 0 << 0 << 15.0;
    // The round overran the tick: the station's next request was a duplicate, dropped.
    QTest::newRow("one period skipped")
        << ticks << std::vector<Times>{{1, 16, 31}, {14, 44}} << 2 << 1 << 1 << 30.0;
    QTest::newRow("a request on a tick opens the period")
        << ticks << std::vector<Times>{{0, 15, 30}} << 3 << 0 << 0 << 15.0;
    QTest::newRow("a request on the closing tick is outside")
        << ticks << std::vector<Times>{{1, 16, 45}} << 2 << 1 << 1 << 29.0;
    QTest::newRow("gap from a request before the first tick")
        << ticks << std::vector<Times>{{-20, 5, 20, 35}} << 3 << 0 << 0 << 25.0;
    QTest::newRow("never asked: the whole window, every period")
        << ticks << std::vector<Times>{{1, 16, 31}, {}} << 0 << 3 << 1 << 45.0;
    QTest::newRow("asked twice in one period, missed in the next")
        << ticks << std::vector<Times>{{1, 2, 31}} << 2 << 1 << 1 << 29.0;
    QTest::newRow("no period") << Times{0} << std::vector<Times>{{1}} << 0 << 0 << 0 << 0.0;
}

void tst_fleetperiods::check()
{
    QFETCH(Times, boundaries);
    QFETCH(std::vector<Times>, sends);
    const fleetperiods::Check c = fleetperiods::check(boundaries, sends);
    // A single boundary gives no period; qMax keeps the count at 0 rather than −1.
    QCOMPARE(c.periods, qMax(0, int(boundaries.size()) - 1));
    QTEST(c.completePeriods, "completePeriods");
    QTEST(c.missed, "missed");
    QTEST(c.stationsMissed, "stationsMissed");
    QTEST(c.longestGap, "longestGap");
}

void tst_fleetperiods::round_data()
{
    QTest::addColumn<std::vector<Times>>("sends");
    QTest::addColumn<std::vector<Times>>("answers");
    QTest::addColumn<int>("asked");
    QTest::addColumn<double>("wait");
    QTest::addColumn<double>("span");      // -1: infinite

    // Period [15, 30): the poll's requests wait 2 s for the send timer.
    QTest::newRow("one after another")
        << std::vector<Times>{{2, 17}, {3, 18}, {4, 19}} << std::vector<Times>{{3, 18}, {4, 19}, {5, 20}} << 3
        << 2.0 << 3.0;
    // The span ends with the answer to the last request sent, not the last answer seen.
    QTest::newRow("last request's answer")
        << std::vector<Times>{{17}, {21}} << std::vector<Times>{{25}, {20, 22}} << 2 << 2.0 << 5.0;
    QTest::newRow("last request unanswered")
        << std::vector<Times>{{17}, {21}} << std::vector<Times>{{18}, {20}} << 2 << 2.0 << -1.0;
    QTest::newRow("requests outside the period ignored")
        << std::vector<Times>{{14, 16, 30}, {}} << std::vector<Times>{{15, 17, 31}, {}} << 1 << 1.0 << 1.0;
    QTest::newRow("nobody asked") << std::vector<Times>{{1}} << std::vector<Times>{{2}} << 0 << 0.0 << 0.0;
}

void tst_fleetperiods::round()
{
    QFETCH(std::vector<Times>, sends);
    QFETCH(std::vector<Times>, answers);
    QFETCH(double, span);
    // Index 1 selects the period [15,30) in every row.
    const fleetperiods::Round r = fleetperiods::round(Times{0, 15, 30}, 1, sends, answers);
    QTEST(r.asked, "asked");
    QTEST(r.wait, "wait");
    if (span < 0)
        QVERIFY(std::isinf(r.span));
    else
        QCOMPARE(r.span, span);
}

QTEST_GUILESS_MAIN(tst_fleetperiods)
#include "tst_fleetperiods.moc"
