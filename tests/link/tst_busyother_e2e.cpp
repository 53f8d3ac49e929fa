// Over TCP, a station that works one request at a time and answers in 3.2 s (8 s at a 2 s
// interval): a configuration write is cancelled while its first parameter is in flight, and a
// request of another function goes out at once. The station is still busy with the cancelled
// copies; the request waits for them, is answered, and the station is never given up.
#include "configretry_fixture.h"

using namespace configretry;

class tst_busyother_e2e : public QObject
{
    Q_OBJECT

private slots:
    void cancelThenOtherFunction_data();
    void cancelThenOtherFunction();
};

// A write cancelled while its first parameter is in flight (before its resend, or after one),
// then at once a request of another function: a configuration read, or a status poll. It waits
// for the station to work off the cancelled copies; the read is done with what the station holds
// then, the poll answered.
void tst_busyother_e2e::cancelThenOtherFunction_data()
{
    QTest::addColumn<int>("cancelAfterMs"); // after the first parameter reached the station
    QTest::addColumn<int>("function");      // of the request that follows the cancel
    QTest::newRow("configuration read after a cancel before the resend") << 600 << ReadAllConfig;
    QTest::newRow("configuration read after a cancel after a resend") << 1200 << ReadAllConfig;
    QTest::newRow("status poll after a cancel before the resend") << 600 << Status;
    QTest::newRow("status poll after a cancel after a resend") << 1200 << Status;
}

void tst_busyother_e2e::cancelThenOtherFunction()
{
    QFETCH(int, cancelAfterMs);
    QFETCH(int, function);
    Bench b;
    QVERIFY(b.start(int(StationSim::Failure::Busy), 3200));
    const endsfixture::Kind kind = function == Status ? endsfixture::Kind::Status : endsfixture::Kind::ConfigRead;

    // The main window's side of a read: each block's marker asks for the next.
    int sequence = 0;
    connect(&b.link, &SERIALPORTS::takeAllSettStatusMarker, this, [&](quint8 signFirstReq) {
        sequence = signFirstReq == 1 ? 1 : (sequence + 1) & 0xFF;
        b.link.sendReqReadConfigNext(1, b.ident, sequence, 0, 0);
    });
    bool cancelled = false;
    connect(&b.sim, &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (cancelled || !firstOfFirst(frame))
            return;
        cancelled = true;
        QTimer::singleShot(cancelAfterMs, Qt::PreciseTimer, &b.link, [&] {
            b.link.endOperation(b.ident, endsfixture::Kind::ConfigWrite);
            if (function == Status)
                b.link.sendReqReadStatus(1, b.ident, 0, false, false);
            else
                b.link.sendReqReadAllConfig(1, b.ident);
        });
    });
    write(b.link, b.ident, {{"CustomName", "first"}, {"SULogDeep", "11"}, {"SULogMask", "01"}});

    QTRY_VERIFY_WITH_TIMEOUT(!b.ends.of(kind).isEmpty(), WaitMs);
    QVERIFY(cancelled);
    QVERIFY(b.neverLost());
    QVERIFY(b.ends.of(endsfixture::Kind::ConfigWrite).isEmpty());   // a cancel tells no end
    const QList<SERIALPORTS::OperationEnd> ends = b.ends.of(kind);
    QCOMPARE(ends.size(), 1);
    ENDS_COMPARE_OUTCOME(ends.first(), endsfixture::Outcome::Done);
    if (function == Status)
        return;
    QCOMPARE(b.told(), QStringList{SERIALPORTS::configReadDoneText()});
    // The cancelled parameter took effect before the read was answered.
    QCOMPARE(valueOf(b.sim, QStringLiteral("CustomName")), QByteArray("first"));
    QCOMPARE(b.link.readConfigParamNames().size(), b.sim.ordinary.config.size());
    for (int i = 0; i < b.sim.ordinary.config.size(); ++i) {
        QCOMPARE(b.link.readConfigParamNames().at(i), b.sim.ordinary.config.at(i).name);
        QCOMPARE(b.link.readConfigParamValues().at(i), b.sim.ordinary.config.at(i).value);
    }
}

QTEST_GUILESS_MAIN(tst_busyother_e2e)
#include "tst_busyother_e2e.moc"
