// Service information fragments through the real link to the simulated station: every
// fragment reaches the station, also those equal byte for byte to an earlier one.

#include "../link/sim_fixture.h"
#include "commands/serviceinfo.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

using namespace simfixture;

class tst_servicequeue_e2e : public QObject
{
    Q_OBJECT

private slots:
    void identicalFragmentsAllArrive();
};

void tst_servicequeue_e2e::identicalFragmentsAllArrive()
{
    // Every fragment reaches the station once: the interval stays well above what a loaded
    // machine delays an answer by, so that none is resent.
    ProgramFolder folder(QStringLiteral("2000"));
    StationSim sim;
    QVERIFY(sim.listen());
    SERIALPORTS link;
    QVERIFY(connectTo(link, sim));

    // 300 fragments of one content: the counter wraps after 255, so fragment 257 equals
    // fragment 1 in every byte of its request.
    const int size = 300 * serviceinfo::FragmentSize;
    const QByteArray body(size - serviceinfo::TrailerSize, 'z');
    const QByteArray file = body + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    QVERIFY(serviceinfo::trailerMatches(file));
    const QVector<serviceinfo::Fragment> plan = serviceinfo::fragmentPlan(file.size());
    QCOMPARE(plan.size(), 300);

    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    for (const serviceinfo::Fragment &f : plan)
        link.sendReqServiceInfo(StationSim::DefaultStationByte, sim.atcIdent(), file.mid(f.offset, f.size),
                                f.firstMsgSign, f.msgsCountMarker, f.lastMsgSign, 1);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
    QCOMPARE(sim.receivedWithCode(0x58).size(), 300);
    QCOMPARE(sim.ordinary.serviceFiles.size(), 1);
    QVERIFY(sim.ordinary.serviceFiles.first() == file);
}

QTEST_GUILESS_MAIN(tst_servicequeue_e2e)
#include "tst_servicequeue_e2e.moc"
