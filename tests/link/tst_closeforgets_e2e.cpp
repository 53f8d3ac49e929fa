// A station whose connection closes while it runs nothing owes nothing: the copies of a cancelled
// write it may still have worked on went with the connection. Over a new connection its next
// request is given up after its own four waits, not after the time those copies could have taken.
#include "ends_fixture.h"
#include "sim_fixture.h"

#include <QElapsedTimer>

class tst_closeforgets_e2e : public QObject
{
    Q_OBJECT

private slots:
    void closedConnectionOwesNothing();
};

void tst_closeforgets_e2e::closedConnectionOwesNothing()
{
    constexpr int IntervalMs = 500;
    simfixture::ProgramFolder folder{QString::number(IntervalMs)};
    StationSim sim;
    SERIALPORTS link;
    QVERIFY(simfixture::listenAndConnect(link, sim));
    const QByteArray ident = sim.atcIdent();
    sim.setFailure(StationSim::Failure::Silent);
    int writes = 0;
    connect(&sim, &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        writes += quint8(frame.at(1)) == 0x41;
    });
    link.sendReqSetParam(1, ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "x", 0);
    QTRY_COMPARE_WITH_TIMEOUT(writes, 3, 10000);            // sent and resent twice
    link.endOperation(ident, SERIALPORTS::OperationKind::ConfigWrite);
    QVERIFY(!link.queue().contains(ident));

    QSignalSpy closed(&link, &SERIALPORTS::disconnectTCPIP);
    sim.closeConnections();
    QVERIFY(closed.wait(5000));
    QVERIFY(simfixture::connectTo(link, sim));
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);
    QElapsedTimer t;
    t.start();
    link.sendReqReadStatus(1, ident, 0, false, false);
    QVERIFY(lost.wait(20000));
    // Four waits of 0.5 s; had the three copies stayed owed, about 7 s.
    QVERIFY2(t.elapsed() < 4 * IntervalMs + 1500, QByteArray::number(t.elapsed()));
}

QTEST_GUILESS_MAIN(tst_closeforgets_e2e)
#include "tst_closeforgets_e2e.moc"
