// The link getting back in step with a station that is busy for a spell or holds its answers for
// long: SERIALPORTS against StationSim over loopback TCP (recovery_fixture.h).

#include <QElapsedTimer>

#include "recovery_fixture.h"

using namespace recovery;

class tst_recoverybusy_e2e : public QObject
{
    Q_OBJECT

private slots:
    void busySpellLosesStationOnce();
    void heldAnswersNeverMisfiled_data();
    void heldAnswersNeverMisfiled();
};

// A busy spell longer than a request's four waits: the station is lost once, its connection
// opened anew; after the spell it answers, and the next requests are taken.
void tst_recoverybusy_e2e::busySpellLosesStationOnce()
{
    constexpr int Interval = SureMs;
    constexpr int BusyMs = 14 * Interval;
    Rig r(Interval);
    QVERIFY(listenAndConnect(r.link, r.sim));
    r.sendModes({1});
    if (QTest::currentTestFailed())
        return;
    QSignalSpy reconnected(&r.sim, &StationSim::clientConnected);

    QElapsedTimer spell;
    r.sim.busyFor(BusyMs);
    spell.start();
    r.link.sendReqChangeWorkMode(r.sim.stationByte(), r.sim.atcIdent(), 4);
    r.link.sendReqChangeWorkMode(r.sim.stationByte(), r.sim.atcIdent(), 5);
    QVERIFY(r.lost.wait(WaitMs));
    QVERIFY2(spell.elapsed() < BusyMs, "the loss came after the spell: make it longer");
    QCOMPARE(r.lost.at(0).at(0).toByteArray(), r.sim.atcIdent());
    QCOMPARE(consoleLines(r.console, 4).count(LostLine), 1);
    QCOMPARE(r.count(Kind::WorkMode, Outcome::Lost), 2);
    // The first request and its resends only: the station keeps its order.
    const QList<QByteArray> sent = r.sim.receivedWithCode(WorkModeCode);
    QCOMPARE(sent.size(), 2 + RequestQueue::MaxResends);
    QCOMPARE(sent.count(sent.constLast()), 1 + RequestQueue::MaxResends);
    QCOMPARE(r.sim.droppedCount(), 1 + RequestQueue::MaxResends);
    QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(r.sim.connectionCount(), 1, WaitMs);

    QTRY_VERIFY_WITH_TIMEOUT(spell.elapsed() > BusyMs, WaitMs);
    const int framesBefore = r.sim.received().size();
    const int stampsBefore = r.stamp.count();
    r.sendModes({3, 2, 5});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.modeLines(), modeTexts({1, 3, 2, 5}));
    QCOMPARE(r.stamp.count(), stampsBefore + 3);
    QCOMPARE(r.sim.received().size(), framesBefore + 3);
    QCOMPARE(r.count(Kind::WorkMode, Outcome::Done), 4);
    QCOMPARE(r.lost.count(), 1);
    QCOMPARE(consoleLines(r.console, 4).count(LostLine), 1);
    QCOMPARE(reconnected.count(), 1);
}

// The station holds its answers far longer than the four waits (13 and 24 send intervals) and
// then writes them in order. Its requests end lost and its connection is opened anew; no held
// answer is taken, not even by a later request of the same function.
void tst_recoverybusy_e2e::heldAnswersNeverMisfiled_data()
{
    QTest::addColumn<int>("holdIntervals");
    QTest::newRow("held 13 intervals") << 13;
    QTest::newRow("held 24 intervals") << 24;
}

void tst_recoverybusy_e2e::heldAnswersNeverMisfiled()
{
    QFETCH(int, holdIntervals);
    constexpr int Interval = SureMs;
    const int holdMs = holdIntervals * Interval;
    Rig r(Interval);
    QVERIFY(listenAndConnect(r.link, r.sim));
    r.sendModes({1});
    if (QTest::currentTestFailed())
        return;
    QSignalSpy reconnected(&r.sim, &StationSim::clientConnected);

    QElapsedTimer held;
    r.sim.setFailure(StationSim::Failure::Hold, holdMs);
    held.start();
    r.link.sendReqChangeWorkMode(r.sim.stationByte(), r.sim.atcIdent(), 2);
    r.link.sendReqChangeWorkMode(r.sim.stationByte(), r.sim.atcIdent(), 3);
    QVERIFY(r.lost.wait(WaitMs));
    QVERIFY2(held.elapsed() < holdMs, "the loss came after the hold: make it longer");
    r.sim.setFailure(StationSim::Failure::None);
    QCOMPARE(r.count(Kind::WorkMode, Outcome::Lost), 2);
    QCOMPARE(consoleLines(r.console, 4).count(LostLine), 1);
    QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, WaitMs);
    // The old connection is closed: its held answers can never come.
    QTRY_COMPARE_WITH_TIMEOUT(r.sim.heldCount(), 0, WaitMs);

    r.sendModes({4, 5});
    if (QTest::currentTestFailed())
        return;
    // Past the hold, when the held answers would have been written; one more request and its
    // answer come after anything the station wrote before.
    QTRY_VERIFY_WITH_TIMEOUT(held.elapsed() > holdMs + 2 * Interval, WaitMs);
    r.sendModes({1});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.modeLines(), modeTexts({1, 4, 5, 1}));
    QCOMPARE(r.stamp.count(), 4);
    QCOMPARE(r.count(Kind::WorkMode, Outcome::Done), 4);
    QCOMPARE(r.lost.count(), 1);
    QCOMPARE(droppedAnswers(r.console), QStringList());
}

QTEST_GUILESS_MAIN(tst_recoverybusy_e2e)
#include "tst_recoverybusy_e2e.moc"
