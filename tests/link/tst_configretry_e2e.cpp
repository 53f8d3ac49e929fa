// A cancel and a retry of a configuration write over TCP, against a station that delays its
// answers and one that works one request at a time (see configretry_fixture.h).
#include "configretry_fixture.h"

class tst_configretry_e2e : public QObject
{
    Q_OBJECT

private slots:
    void cancelThenWriteAgain_data();
    void cancelThenWriteAgain();
};

void tst_configretry_e2e::cancelThenWriteAgain_data()
{
    QTest::addColumn<int>("failure");       // how the station takes its time
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<bool>("refuseLast");
    const int delay = int(StationSim::Failure::Delay);
    const int busy = int(StationSim::Failure::Busy);
    QTest::newRow("delayed, the last parameter refused") << delay << 2000 << true;
    QTest::newRow("delayed, every parameter applied") << delay << 2000 << false;
    QTest::newRow("one at a time in 2 s, the last parameter refused") << busy << 2000 << true;
    QTest::newRow("one at a time in 2 s, every parameter applied") << busy << 2000 << false;
}

void tst_configretry_e2e::cancelThenWriteAgain()
{
    QFETCH(int, failure);
    QFETCH(int, answerMs);
    QFETCH(bool, refuseLast);
    configretry::cancelThenWriteAgain(this, failure, answerMs, refuseLast);
}

QTEST_GUILESS_MAIN(tst_configretry_e2e)
#include "tst_configretry_e2e.moc"
