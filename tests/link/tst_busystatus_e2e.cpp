// The cancel and retry of configretry_fixture.h against a station that works one request at a
// time, its status asked and answered at once first, as the window asks a station just connected:
// those fast answers say nothing of how long it works on a write, so the retry waits for the
// cancelled copies it still works on and is never given up. 8 s answers at a 2 s interval (times
// 0.4: 3.2 s at 0.8 s), the write cancelled 1.5 s and 5.5 s after its first parameter went out
// (before its resend, and after two). Each case takes about 40 s: the others are in
// tst_busystatuslate_e2e.
#include "configretry_fixture.h"

class tst_busystatus_e2e : public QObject
{
    Q_OBJECT

private slots:
    void cancelThenRetry_data();
    void cancelThenRetry();
};

void tst_busystatus_e2e::cancelThenRetry_data()
{
    QTest::addColumn<int>("cancelAfterMs");
    QTest::newRow("cancel at 1.5 s") << 600;
    QTest::newRow("cancel at 5.5 s") << 2200;
}

void tst_busystatus_e2e::cancelThenRetry()
{
    QFETCH(int, cancelAfterMs);
    configretry::cancelThenWriteAgain(this, int(StationSim::Failure::Busy), 3200, false, cancelAfterMs, 3);
}

QTEST_GUILESS_MAIN(tst_busystatus_e2e)
#include "tst_busystatus_e2e.moc"
