// Gunzip of received log files: a good file, two members, a corrupt, a non-gzip, a truncated
// and an oversized one, an output already present. A failure never leaves a partial output.
// The edges (cuts, zero padding, garbage, the cap) follow what gzip -dc does with them.
#include "logs_fixture.h"

#include "logs/gunzip.h"
#include "station-sim/sim_status.h"

#include <QtTest>

// Each test writes its input to "Журнал 1/0.gz" inside a fresh temporary folder and expects any
// output at the same path without ".gz".
class tst_gunzip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void good();
    void twoMembers();
    void failures_data();
    void failures();
    void edges_data();
    void edges();
    void outputPresent();
    void outputPath();

private:
    QScopedPointer<QTemporaryDir> dir;
    QByteArray plain;
    QString gzPath() const { return dir->path() + QStringLiteral("/Журнал 1/0.gz"); }
    QString outPath() const { return dir->path() + QStringLiteral("/Журнал 1/0"); }
};

// plain is twenty thousand numbered lines, large enough that the output is built from many pieces.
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
    // outputSize counts the unpacked bytes, so it matches plain's byte size.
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
    // 3 << 20 is 3145728 bytes of 'x' plus "tail", compressed; the rows below cut it short or
    // unpack it under a 1048576-byte cap.
    const QByteArray gz = simGzip(QByteArray(3 << 20, 'x') + "tail");
    QByteArray corrupt = simGzip(QByteArray("some station log text, long enough to be compressed properly"));
    // gzip's fixed header is ten bytes, so flipping byte 15 changes the compressed data itself.
    corrupt[15] = char(corrupt[15] ^ 0x55);
    QByteArray badCrc = simGzip(QByteArray("records"));
    // The trailer's last eight bytes are the CRC-32 followed by the length, so size - 6 lands
    // inside the CRC.
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 1);
    QTest::newRow("corrupt") << corrupt << logs::DefaultGunzipCap;
    QTest::newRow("bad crc") << badCrc << logs::DefaultGunzipCap;
    QTest::newRow("not gzip") << QByteArray("plain text that zlib would copy through") << logs::DefaultGunzipCap;
    QTest::newRow("empty") << QByteArray() << logs::DefaultGunzipCap;
    QTest::newRow("truncated") << gz.left(gz.size() / 2) << logs::DefaultGunzipCap;
    // The first ten bytes, the length of gzip's fixed header, with no data after them.
    QTest::newRow("header only") << gz.left(10) << logs::DefaultGunzipCap;
    QTest::newRow("over the cap") << gz << qint64(1 << 20);
    QTest::newRow("trailing garbage") << gz + "garbage!" << logs::DefaultGunzipCap;
}

// Each row must fail both from a file and from memory; the file form leaves no output and keeps
// the input.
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
    // Even on failure the in-memory output never grows past the cap.
    QVERIFY(out.size() <= cap);
}

void tst_gunzip::edges_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QByteArray>("output");     // what a success writes
    QTest::addColumn<QString>("error");         // empty for a success

    QByteArray text;
    // About four thousand bytes of varied numbered lines, big enough that the "cut in deflate
    // data" and "cut in trailer" rows land in distinct parts of the stream.
    for (int i = 0; text.size() < 4000; ++i)
        text += "запись " + QByteArray::number(i * 7919 % 1000) + "\n";
    const QByteArray gz = simGzip(text);
    const QByteArray first = simGzip("first\n");
    const QByteArray second = simGzip("second\n");
    // 1 << 20 | 100 is 1048676 zero bytes.
    const QByteArray zeros(1 << 20 | 100, '\0');   // longer than one read of a file
    const qint64 noCap = logs::DefaultGunzipCap;
    const QString cut = QStringLiteral("архив обрезан");
    const QString padded = QStringLiteral("архив повреждён: данные после нулей в конце");
    const qint64 cap = 1000;
    const QByteArray capText(int(cap), 'c');
    const QString overCap = QStringLiteral("распакованные данные больше предела 1000 байт");

    // gzip -dc: "unexpected end of file", exit 1.
    QTest::newRow("empty") << QByteArray() << noCap << QByteArray() << QStringLiteral("файл пуст, это не gzip");
    QTest::newRow("cut in header") << gz.left(5) << noCap << QByteArray() << cut;
    QTest::newRow("cut after magic") << gz.left(2) << noCap << QByteArray() << cut;
    QTest::newRow("cut in deflate data") << gz.left(gz.size() / 2) << noCap << QByteArray() << cut;
    QTest::newRow("cut in trailer") << gz.left(gz.size() - 3) << noCap << QByteArray() << cut;
    QTest::newRow("second member cut") << first + second.left(12) << noCap << QByteArray() << cut;
    // gzip -dc: exit 0, the zeros are ignored.
    QTest::newRow("one zero byte") << gz + QByteArray(1, '\0') << noCap << text << QString();
    QTest::newRow("many zero bytes") << gz + zeros << noCap << text << QString();
    QTest::newRow("two members") << first + second << noCap << QByteArray("first\nsecond\n") << QString();
    QTest::newRow("two members, zero bytes") << first + second + QByteArray(7, '\0') << noCap
                                             << QByteArray("first\nsecond\n") << QString();
    // gzip -dc: "trailing garbage ignored", exit 2, a failure here.
    QTest::newRow("garbage") << gz + "garbage!" << noCap << QByteArray()
                             << QStringLiteral("архив повреждён: incorrect header check");
    QTest::newRow("zero bytes, garbage") << gz + QByteArray(3, '\0') + "x" << noCap << QByteArray() << padded;
    QTest::newRow("zero bytes, member") << first + zeros + second << noCap << QByteArray() << padded;
    // A gzip header followed by damaged deflate data is damage, not "not gzip".
    QByteArray spoiled = gz;
    spoiled[10] = char(0xFF);       // first byte of the deflate data: a reserved block type
    QTest::newRow("damaged deflate data") << spoiled << noCap << QByteArray()
                                          << QStringLiteral("архив повреждён: invalid block type");
    QTest::newRow("not gzip") << QByteArray("plain text, no gzip at all") << noCap << QByteArray()
                              << QStringLiteral("файл не в формате gzip");
    // The cap is the largest output taken.
    QTest::newRow("exactly the cap") << simGzip(capText) << cap << capText << QString();
    // 400 + 600 bytes across two members is exactly 1000, so the cap applies to the total output,
    // not to each member.
    QTest::newRow("two members, exactly the cap") << simGzip(capText.left(400)) + simGzip(capText.mid(400)) << cap
                                                  << capText << QString();
    QTest::newRow("one byte over the cap") << simGzip(capText + 'c') << cap << QByteArray() << overCap;
    // The second member brings the total to 1001 bytes, one over the cap.
    QTest::newRow("second member over the cap") << simGzip(capText) + simGzip("c") << cap << QByteArray() << overCap;
}

void tst_gunzip::edges()
{
    QFETCH(QByteArray, input);
    QFETCH(qint64, cap);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    // A row with an empty error expects success; every other row expects failure.
    const int code = error.isEmpty() ? logs::GunzipOk : logs::GunzipError;

    QVERIFY(logsfixture::writeAll(gzPath(), input));
    const logs::GunzipResult r = logs::gunzipFile(gzPath(), cap);
    // The error text is compared exactly, so its wording is part of what is tested.
    QCOMPARE(r.error, error);
    QCOMPARE(r.code, code);
    if (code == logs::GunzipOk) {
        QCOMPARE(logsfixture::readAll(outPath()), output);
        QCOMPARE(r.outputSize, qint64(output.size()));
    } else {
        QVERIFY2(!QFileInfo::exists(outPath()), "partial output left behind");
    }

    QByteArray out;
    // gunzipBytes must agree with gunzipFile row by row, in both its code and its error text.
    const logs::GunzipResult m = logs::gunzipBytes(input, out, cap);
    QCOMPARE(m.error, error);
    QCOMPARE(m.code, code);
    if (code == logs::GunzipOk)
        QCOMPARE(out, output);
}

// An output file already in place makes the unpack fail, and that file stays as it was.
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
    // A path without ".gz" has no output path, and an input file that does not exist fails with an
    // error code.
    QCOMPARE(logs::gunzipOutputPath("a/b/0"), QString());
    QCOMPARE(logs::gunzipFile(dir->path() + "/missing.gz").code, int(logs::GunzipError));
}

QTEST_GUILESS_MAIN(tst_gunzip)
#include "tst_gunzip.moc"
