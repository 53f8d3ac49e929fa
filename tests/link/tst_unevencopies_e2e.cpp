// Writes of a few parameters, one after the other, against stations with uneven answers over TCP.
// See unevencopies_fixture.h.
#include "unevencopies_fixture.h"

class tst_unevencopies_e2e : public QObject
{
    Q_OBJECT

private slots:
    void neverGreenBeforeTheStation_data();
    void neverGreenBeforeTheStation();
};

void tst_unevencopies_e2e::neverGreenBeforeTheStation_data()
{
    QTest::addColumn<quint32>("seed");              // of the first station's times and values
    QTest::addColumn<int>("stations");
    QTest::addColumn<QList<int>>("writes");         // parameters of each write of a station
    QTest::addColumn<int>("minMs");                 // what a station takes for a request
    QTest::addColumn<int>("maxMs");
    QTest::newRow("writes of 2 and 4 parameters, 1-3 s") << 11u << 6 << QList<int>{2, 4} << 1000 << 3000;
}

void tst_unevencopies_e2e::neverGreenBeforeTheStation()
{
    QFETCH(quint32, seed);
    QFETCH(int, stations);
    QFETCH(QList<int>, writes);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    unevencopies::runWrites(seed, stations, writes, minMs, maxMs);
}

QTEST_GUILESS_MAIN(tst_unevencopies_e2e)
#include "tst_unevencopies_e2e.moc"
