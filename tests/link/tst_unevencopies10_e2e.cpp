// Writes of ten parameters against stations with uneven answers over TCP.
// See unevencopies_fixture.h.
#include "unevencopies_fixture.h"

class tst_unevencopies10_e2e : public QObject
{
    Q_OBJECT

private slots:
    void neverGreenBeforeTheStation_data();
    void neverGreenBeforeTheStation();
};

void tst_unevencopies10_e2e::neverGreenBeforeTheStation_data()
{
    QTest::addColumn<quint32>("seed");              // of the first station's times and values
    QTest::addColumn<int>("stations");
    QTest::addColumn<QList<int>>("writes");         // parameters of each write of a station
    QTest::addColumn<int>("minMs");                 // what a station takes for a request
    QTest::addColumn<int>("maxMs");
    QTest::newRow("writes of 10 parameters, 0.5-2 s") << 21u << 4 << QList<int>{unevencopies::MaxParams} << 500 << 2000;
}

void tst_unevencopies10_e2e::neverGreenBeforeTheStation()
{
    QFETCH(quint32, seed);
    QFETCH(int, stations);
    QFETCH(QList<int>, writes);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    unevencopies::runWrites(seed, stations, writes, minMs, maxMs);
}

QTEST_GUILESS_MAIN(tst_unevencopies10_e2e)
#include "tst_unevencopies10_e2e.moc"
