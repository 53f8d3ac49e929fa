// Gunzip of received log files: a good file, two members, a corrupt, a non-gzip, a truncated
// and an oversized one, an output already present. A failure never leaves a partial output.
#include "logs_fixture.h"

#include "logs/gunzip.h"
#include "station-sim/sim_status.h"

#include <QtTest>

class tst_gunzip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void good();
    void twoMembers();
    void failures_data();
    void failures();
    void outputPresent();
    void outputPath();

private:
    QScopedPointer<QTemporaryDir> dir;
    QByteArray plain;
    QString gzPath() const { return dir->path() + QStringLiteral("/Журнал 1/0.gz"); }
    QString outPath() const { return dir->path() + QStringLiteral("/Журнал 1/0"); }
};

void tst_gunzip::init()
{
    dir.reset(new QTemporaryDir);
    logsfixture::enterFolder(*dir);
    QDir().mkpath(dir->path() + QStringLiteral("/Журнал 1"));
    plain.clear();
    for (int i = 0; i < 20000; ++i)
        plain += "01.03.2024 10:00:" + QByteArray::number(i % 60) + "|MOD|08|запись " + QByteArray::number(i) + "\n";
}

void tst_gunzip::good()
{
    QVERIFY(logsfixture::writeAll(gzPath(), simGzip(plain)));
    const logs::GunzipResult r = logs::gunzipFile(gzPath());
    QCOMPARE(r.code, int(logs::GunzipOk));
    QVERIFY(r.error.isEmpty());
    QCOMPARE(logsfixture::readAll(outPath()), plain);
    QCOMPARE(r.outputSize, qint64(plain.size()));
    QVERIFY(QFileInfo::exists(gzPath()));     // the input stays
}

void tst_gunzip::twoMembers()
{
    // A .gz appended to holds two members; both are unpacked, as gzip -dc does.
    QVERIFY(logsfixture::writeAll(gzPath(), simGzip("first\n") + simGzip("second\n")));
    QCOMPARE(logs::gunzipFile(gzPath()).code, int(logs::GunzipOk));
    QCOMPARE(logsfixture::readAll(outPath()), QByteArray("first\nsecond\n"));
}

void tst_gunzip::failures_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("cap");
    const QByteArray gz = simGzip(QByteArray(3 << 20, 'x') + "tail");
    QByteArray corrupt = simGzip(QByteArray("some station log text, long enough to be compressed properly"));
    corrupt[15] = char(corrupt[15] ^ 0x55);
    QByteArray badCrc = simGzip(QByteArray("records"));
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 1);
    QTest::newRow("corrupt") << corrupt << logs::DefaultGunzipCap;
    QTest::newRow("bad crc") << badCrc << logs::DefaultGunzipCap;
    QTest::newRow("not gzip") << QByteArray("plain text that zlib would copy through") << logs::DefaultGunzipCap;
    QTest::newRow("empty") << QByteArray() << logs::DefaultGunzipCap;
    QTest::newRow("truncated") << gz.left(gz.size() / 2) << logs::DefaultGunzipCap;
    QTest::newRow("header only") << gz.left(10) << logs::DefaultGunzipCap;
    QTest::newRow("over the cap") << gz << qint64(1 << 20);
    QTest::newRow("trailing garbage") << gz + "garbage!" << logs::DefaultGunzipCap;
}

void tst_gunzip::failures()
{
    QFETCH(QByteArray, input);
    QFETCH(qint64, cap);
    QVERIFY(logsfixture::writeAll(gzPath(), input));
    const logs::GunzipResult r = logs::gunzipFile(gzPath(), cap);
    QCOMPARE(r.code, int(logs::GunzipError));
    QVERIFY(!r.error.isEmpty());
    QVERIFY2(!QFileInfo::exists(outPath()), "partial output left behind");
    QVERIFY(QFileInfo::exists(gzPath()));

    QByteArray out;
    QCOMPARE(logs::gunzipBytes(input, out, cap).code, int(logs::GunzipError));
    QVERIFY(out.size() <= cap);
}

void tst_gunzip::outputPresent()
{
    QVERIFY(logsfixture::writeAll(gzPath(), simGzip(plain)));
    QVERIFY(logsfixture::writeAll(outPath(), "earlier file"));
    QCOMPARE(logs::gunzipFile(gzPath()).code, int(logs::GunzipError));
    QCOMPARE(logsfixture::readAll(outPath()), QByteArray("earlier file"));   // never overwritten
}

void tst_gunzip::outputPath()
{
    QCOMPARE(logs::gunzipOutputPath("a/b/0.gz"), QString("a/b/0"));
    QCOMPARE(logs::gunzipOutputPath("a/b/0"), QString());
    QCOMPARE(logs::gunzipFile(dir->path() + "/missing.gz").code, int(logs::GunzipError));
}

QTEST_GUILESS_MAIN(tst_gunzip)
#include "tst_gunzip.moc"
