// The end of a configuration write: it is reported once the write's own requests are answered,
// even when a status poll of the same station was queued behind them and the station, which
// restarts after a write that changed its network, never answers that poll.
#include "sim_fixture.h"

#include <QCryptographicHash>

class TestConfigWriteEnd : public QObject
{
    Q_OBJECT

private slots:
    void endNotWaitingForAStatusPoll();
};

void TestConfigWriteEnd::endNotWaitingForAStatusPoll()
{
    simfixture::ProgramFolder folder;
    StationSim sim;
    sim.setStationType(104);
    SERIALPORTS link;
    QVERIFY(simfixture::listenAndConnect(link, sim));
    QSignalSpy ends(&link, &SERIALPORTS::takeAll);
    const QByteArray ident = sim.atcIdent();
    const QByteArray md5 = QCryptographicHash::hash("ATCRevision\x06", QCryptographicHash::Md5);
    link.sendReqSetParam(1, ident, QStringLiteral("ATC"), QStringLiteral("Revision"), QByteArray("\x06"), 1);
    link.sendReqSetParam(1, ident, QStringLiteral("ATC"), QStringLiteral("CFGCRCVALUE"), md5, 4);
    link.sendReqReadStatus(1, ident, 0, false, false);
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 10000);
    QCOMPARE(ends.at(0).at(0).toString(), SERIALPORTS::configWriteDoneText());
    QCOMPARE(sim.ordinary.configRestarts, 1);
}

QTEST_GUILESS_MAIN(TestConfigWriteEnd)
#include "tst_configwriteend.moc"
