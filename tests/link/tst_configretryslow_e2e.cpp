// The cancel and retry of configretry_fixture.h against a station that works one request at a
// time and answers in 3.2 s (8 s at a 2 s interval), apart: each case takes half a minute.
#include "configretry_fixture.h"

class tst_configretryslow_e2e : public QObject
{
    Q_OBJECT

private slots:
    void cancelThenWriteAgain_data();
    void cancelThenWriteAgain();
};

void tst_configretryslow_e2e::cancelThenWriteAgain_data()
{
    QTest::addColumn<int>("failure");       // how the station takes its time
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<bool>("refuseLast");
    const int busy = int(StationSim::Failure::Busy);
    QTest::newRow("one at a time in 3.2 s, the last parameter refused") << busy << 3200 << true;
    QTest::newRow("one at a time in 3.2 s, every parameter applied") << busy << 3200 << false;
}

void tst_configretryslow_e2e::cancelThenWriteAgain()
{
    QFETCH(int, failure);
    QFETCH(int, answerMs);
    QFETCH(bool, refuseLast);
    configretry::cancelThenWriteAgain(this, failure, answerMs, refuseLast);
}

QTEST_GUILESS_MAIN(tst_configretryslow_e2e)
#include "tst_configretryslow_e2e.moc"
