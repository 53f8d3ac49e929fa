/*
 * Unit tests for the serviceinfo helpers: checking that a file ends in a 32-digit lowercase hex
 * MD5 of the bytes before it, planning the fragments that carry a file of a given size, and
 * reading a whole file into memory. initTestCase makes the temporary folder the working directory
 * before the other slots run. The trailer and fragment tests are data-driven: each _data slot
 * fills a row table, and its partner compares the helper's result with each row.
 */
#include "commands/serviceinfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace serviceinfo;

class tst_serviceinfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
    }

    void trailer_data();
    void trailer();
    void fragments_data();
    void fragments();
    void counterWraps();
    void readWholeFile();

private:
    QTemporaryDir dir;
};

namespace {

QByteArray md5Hex(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
}

} // namespace

void tst_serviceinfo::trailer_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("matches");

    const QByteArray body("firmware image body");
    QTest::newRow("sound") << body + md5Hex(body) << true;
    QTest::newRow("upper-case digits") << body + md5Hex(body).toUpper() << false;
    QTest::newRow("body changed") << "Firmware image body" + md5Hex(body) << false;
    // A 32-byte file is all trailer, so it matches only the digest of an empty body; 31 bytes, or
    // none, never match.
    QTest::newRow("L = 32, digest of nothing") << md5Hex(QByteArray()) << true;
    QTest::newRow("L = 32, other digits") << QByteArray(32, 'a') << false;
    QTest::newRow("L = 31") << md5Hex(QByteArray()).left(31) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // A NUL in place of the last hex digit fails, even though the first 31 digits are right.
    QTest::newRow("zero inside the trailer") << body + md5Hex(body).left(31) + QByteArray(1, '\0') << false;
}

void tst_serviceinfo::trailer()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, matches);
    QCOMPARE(trailerMatches(file), matches);
}

void tst_serviceinfo::fragments_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<QList<int>>>("plan");      // offset, size, first, counter, last

    // Fragments hold up to 15000 bytes: 15001 splits as 15000 + 1. The counter rises from 0, first
    // is set on the opening fragment only, and last on the closing one only.
    QTest::newRow("15000") << 15000 << QList<QList<int>>{{0, 15000, 1, 0, 1}};
    QTest::newRow("15001") << 15001 << QList<QList<int>>{{0, 15000, 1, 0, 0}, {15000, 1, 0, 1, 1}};
    QTest::newRow("30000") << 30000 << QList<QList<int>>{{0, 15000, 1, 0, 0}, {15000, 15000, 0, 1, 1}};
    QTest::newRow("30001") << 30001 << QList<QList<int>>{{0, 15000, 1, 0, 0}, {15000, 15000, 0, 1, 0},
                                                         {30000, 1, 0, 2, 1}};
    QTest::newRow("32") << 32 << QList<QList<int>>{{0, 32, 1, 0, 1}};
}

void tst_serviceinfo::fragments()
{
    QFETCH(int, size);
    QFETCH(QList<QList<int>>, plan);

    QList<QList<int>> got;
    for (const Fragment &f : fragmentPlan(size))
        got << QList<int>{f.offset, f.size, f.firstMsgSign, f.msgsCountMarker, f.lastMsgSign};
    QCOMPARE(got, plan);
}

void tst_serviceinfo::counterWraps()
{
    const QVector<Fragment> plan = fragmentPlan(300 * FragmentSize);
    QCOMPARE(plan.size(), 300);
    // The counter is the fragment index mod 256: index 256 gives 0, and index 299 gives 299 - 256
    // = 43.
    QCOMPARE(plan.at(255).msgsCountMarker, 255);
    QCOMPARE(plan.at(256).msgsCountMarker, 0);      // the 257th fragment
    QCOMPARE(plan.at(299).msgsCountMarker, 43);
    QCOMPARE(plan.at(299).lastMsgSign, 1);
    int total = 0;
    for (const Fragment &f : plan)
        total += f.size;
    QCOMPARE(total, 300 * FragmentSize);
}

void tst_serviceinfo::readWholeFile()
{
    QByteArray content("stale");
    // A failed read leaves the buffer empty, as the cleared "stale" bytes show.
    QVERIFY(!readWhole(dir.filePath("missing.bin"), content));
    QVERIFY(content.isEmpty());
    QVERIFY(!readWhole(dir.path(), content));       // a folder is not a file

    QFile f(dir.filePath("pss1.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray data(30001, 'x');
    f.write(data);
    f.close();
    QVERIFY(readWhole(f.fileName(), content));
    QCOMPARE(content, data);
}

QTEST_GUILESS_MAIN(tst_serviceinfo)
#include "tst_serviceinfo.moc"
