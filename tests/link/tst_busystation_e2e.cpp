// Over TCP, a station that works one request at a time, copies too, and is still busy with the
// link's own copies when the next request goes out: a status poll queued behind a configuration
// write. The poll waits for what the station still owes; it is answered, and the station is never
// given up. (Times are 0.4 of real ones: a send interval of 0.8 s or 1.2 s stands for 2 s or 3 s,
// answers of 2 s and 3 s for 5 s and 7.5 s; nothing of the answer time is learned before.)
#include "configretry_fixture.h"

using namespace configretry;

class tst_busystation_e2e : public QObject
{
    Q_OBJECT

private slots:
    void writeWithPollBehind_data();
    void writeWithPollBehind();
};

// A write of two parameters, and a status poll queued as its first parameter reaches the station:
// the poll goes out behind the write's copies and is answered, the write is done with both values
// at the station. A station that only delays its answers works side by side, for contrast.
//
// The station shares the test's process, so a machine too loaded to run the process makes the
// station late too: each answer keeps 0.7 s or more from where the link's rules would take it
// for another, both ways: in time for its request's four waits, and late enough for the poll to
// be given up if the link did not wait for what the station owes. A station that takes as long
// for each copy as for the first answers each copy right at the link's margin of a quarter second
// past that time, so the busy station's answers also take a slow line, which the link sees in its
// first answer's time and not between the answers to the copies.
void tst_busystation_e2e::writeWithPollBehind_data()
{
    QTest::addColumn<int>("failure");       // how the station takes its time
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("lineMs");        // the line's delay of every answer
    QTest::addColumn<int>("intervalMs");    // the send interval
    const int delay = int(StationSim::Failure::Delay);
    const int busy = int(StationSim::Failure::Busy);
    // The first answer 0.1 s after the fourth send, 0.7 s before the fourth wait ends.
    QTest::newRow("one at a time in 2 s") << busy << 2000 << 500 << 800;
    // The first answer 0.15 s after the fourth send, 1 s before the fourth wait ends.
    QTest::newRow("one at a time in 3 s") << busy << 3000 << 750 << 1200;
    QTest::newRow("delayed 2 s") << delay << 2000 << 0 << 800;
}

void tst_busystation_e2e::writeWithPollBehind()
{
    QFETCH(int, failure);
    QFETCH(int, answerMs);
    QFETCH(int, lineMs);
    QFETCH(int, intervalMs);
    Bench b(intervalMs);
    QVERIFY(b.start(failure, answerMs));
    b.sim.setLineDelay(lineMs);

    bool polled = false;
    connect(&b.sim, &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (!polled && firstOfFirst(frame)) {
            polled = true;
            b.link.sendReqReadStatus(1, b.ident, 0, false, false);
        }
    });
    const QList<Param> params = {{"CustomName", "first"}, {"SULogDeep", "11"}};
    write(b.link, b.ident, params);

    QTRY_VERIFY_WITH_TIMEOUT(!b.ends.of(endsfixture::Kind::ConfigWrite).isEmpty()
                                 && !b.ends.of(endsfixture::Kind::Status).isEmpty(), WaitMs);
    QVERIFY(polled);
    QVERIFY(b.neverLost());
    const QList<SERIALPORTS::OperationEnd> polls = b.ends.of(endsfixture::Kind::Status);
    QCOMPARE(polls.size(), 1);
    ENDS_COMPARE_OUTCOME(polls.first(), endsfixture::Outcome::Done);
    const QList<SERIALPORTS::OperationEnd> writes = b.ends.of(endsfixture::Kind::ConfigWrite);
    QCOMPARE(writes.size(), 1);
    ENDS_COMPARE_OUTCOME(writes.first(), endsfixture::Outcome::Done);
    QCOMPARE(writes.first().answered, 2);
    QCOMPARE(b.told(), QStringList{SERIALPORTS::configWriteDoneText()});
    for (const Param &p : params)
        QCOMPARE(valueOf(b.sim, p.name), p.value);
}

QTEST_GUILESS_MAIN(tst_busystation_e2e)
#include "tst_busystation_e2e.moc"
