// The cancel and retry of configretry_fixture.h against a station that works one request at a
// time and answers in 3.2 s (8 s at a 2 s interval), the first write cancelled after one resend
// (at 1.2 s, between the resends at 0.8 s and 1.6 s): the station still owes both copies written,
// and the second write waits for them. Each case takes about 40 s: the other cases are in
// tst_busycancellate_e2e and tst_busycancelrefused_e2e.
#include "configretry_fixture.h"

class tst_busycancel_e2e : public QObject
{
    Q_OBJECT

private slots:
    void cancelAfterResend_data();
    void cancelAfterResend();
};

void tst_busycancel_e2e::cancelAfterResend_data()
{
    QTest::addColumn<int>("cancelAfterMs"); // after the first parameter reached the station
    QTest::addColumn<bool>("refuseLast");
    QTest::newRow("cancel after one resend, every parameter applied") << 1200 << false;
}

void tst_busycancel_e2e::cancelAfterResend()
{
    QFETCH(int, cancelAfterMs);
    QFETCH(bool, refuseLast);
    configretry::cancelThenWriteAgain(this, int(StationSim::Failure::Busy), 3200, refuseLast, cancelAfterMs);
}

QTEST_GUILESS_MAIN(tst_busycancel_e2e)
#include "tst_busycancel_e2e.moc"
