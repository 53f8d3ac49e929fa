// Over TCP, a station that works one request at a time, copies too, and is still busy with the
// link's own copies when the next request goes out: a status poll queued behind a configuration
// write. The poll waits for what the station still owes; it is answered, and the station is never
// given up. (Times are 0.4 of real ones: a 0.8 s send interval stands for 2 s, answers of 2 s and
// 3 s for 5 s and 7.5 s; nothing of the answer time is learned before.)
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
void tst_busystation_e2e::writeWithPollBehind_data()
{
    QTest::addColumn<int>("failure");       // how the station takes its time
    QTest::addColumn<int>("answerMs");
    const int delay = int(StationSim::Failure::Delay);
    const int busy = int(StationSim::Failure::Busy);
    QTest::newRow("one at a time in 2 s") << busy << 2000;
    // Not 3.2 s: the write's first request, with nothing owed before it, would be answered right
    // at the end of its whole allowance (four waits of 0.8 s), and whether it is given up first
    // would be up to the event loop.
    QTest::newRow("one at a time in 3 s") << busy << 3000;
    QTest::newRow("delayed 2 s") << delay << 2000;
}

void tst_busystation_e2e::writeWithPollBehind()
{
    QFETCH(int, failure);
    QFETCH(int, answerMs);
    Bench b;
    QVERIFY(b.start(failure, answerMs));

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
