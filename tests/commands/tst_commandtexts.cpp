/*
 * Checks the commandtexts helpers that turn station data into operator text: checksumReport cuts a
 * checksum buffer into blocks and builds the log lines, the window text and the list of absent
 * blocks, missingChecksumsText words that list, and startTimeText and zoneHours handle time zones.
 * Each slot takes its rows from its _data twin through QFETCH. The helpers below fill every block
 * with a byte of its own, so each hex string in the output shows which block it came from.
 */
#include "commands/commandtexts.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace commandtexts;

class tst_commandtexts : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every other slot. It makes the temporary directory the working directory, so
    // anything written relative to it goes there and is removed with the test object.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
    }

    void checksumLines_data();
    void checksumLines();
    void shortChecksumData_data();
    void shortChecksumData();
    void hiddenBlockNeverShown();
    void startTime_data();
    void startTime();
    void zoneText_data();
    void zoneText();

private:
    QTemporaryDir dir;
};

namespace {

// Block b filled with the byte 0x10 * b + 1, so each block has digits of its own.
QByteArray blocks(int size = ChecksumDataSize)
{
    QByteArray d;
    for (int i = 0; i < size; ++i)
        d.append(char(0x10 * (i / ChecksumBlockSize) + 1));
    return d;
}

// Expected hex for the first `bytes` bytes of block `block`: hex(3, 8) gives "31" eight times,
// since 0x10 * 3 + 1 is 0x31.
QString hex(int block, int bytes = ChecksumBlockSize)
{
    return QString::fromLatin1(QByteArray(bytes, char(0x10 * block + 1)).toHex());
}

} // namespace

void tst_commandtexts::checksumLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("window");
    QTest::addColumn<QStringList>("log");

    // The blocks are not in order: ПСС is block 0, СПО блока ЦАТС is block 2, ПАО block 3, B2B
    // block 4 and БИС block 5. Block 1 appears in no line.
    const QString pss = "Контрольная сумма ПСС: " + hex(0);
    const QString pao = "Контрольная сумма ПАО: " + hex(3);
    const QString bis = "Контрольная сумма программы БИС: " + hex(5);
    const QString b2b = "Контрольная сумма программы B2B: " + hex(4);
    const QString spo = "Контрольная сумма СПО блока ЦАТС: " + hex(2);
    const QString title = "Контрольная сумма ЦАТС 101";
    // Only type 103 adds the БИС line. Type 102 logs the same lines as 104 and 106 but shows no
    // window.
    QTest::newRow("103: five") << 103 << true << QStringList{title, pss, pao, bis, b2b, spo};
    QTest::newRow("104: four") << 104 << true << QStringList{title, pss, pao, b2b, spo};
    QTest::newRow("106: four") << 106 << true << QStringList{title, pss, pao, b2b, spo};
    QTest::newRow("102: no window") << 102 << false << QStringList{title, pss, pao, b2b, spo};
}

void tst_commandtexts::checksumLines()
{
    QFETCH(int, type);
    QFETCH(bool, window);
    QFETCH(QStringList, log);

    const ChecksumReport r = checksumReport(blocks(), type, "101");
    QCOMPARE(r.showWindow, window);
    QCOMPARE(r.logLines, log);
    QVERIFY(r.missing.isEmpty());
    if (!window) {
        QVERIFY(r.windowText.isEmpty());
        return;
    }
    // The window lists the block lines, a rule of 84 underscores, then the ЦАТС block.
    QStringList expected = log.mid(1, log.size() - 2);
    // log.mid(1, size - 2) drops the title and the СПО line, and the СПО line comes back after the
    // rule and a blank line.
    expected << QString(84, '_') << QString() << log.last();
    QCOMPARE(r.windowText.split('\n'), expected);
}

void tst_commandtexts::shortChecksumData_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("pao");
    QTest::addColumn<QStringList>("missing");

    // 95 bytes stop one byte short of the end of block 5, so only БИС is missing. 56 bytes stop 8
    // bytes into block 3, so the ПАО line shows that partial hex while ПАО is still listed as
    // missing.
    QTest::newRow("95 bytes") << 95 << hex(3) << QStringList{"БИС"};
    QTest::newRow("56 bytes") << 56 << hex(3, 8) << QStringList{"ПАО", "БИС", "B2B"};
    QTest::newRow("empty") << 0 << QString() << QStringList{"ПСС", "ПАО", "БИС", "B2B", "СПО блока ЦАТС"};
}

void tst_commandtexts::shortChecksumData()
{
    QFETCH(int, size);
    QFETCH(QString, pao);
    QFETCH(QStringList, missing);

    const ChecksumReport r = checksumReport(blocks(size), 103, "101");
    QVERIFY(r.showWindow);
    QCOMPARE(r.logLines.at(2), "Контрольная сумма ПАО: " + pao);
    QCOMPARE(r.missing, missing);
    QCOMPARE(missingChecksumsText(r.missing),
             "Контрольные суммы получены не полностью, нет данных: " + missing.join(", "));
}

void tst_commandtexts::hiddenBlockNeverShown()
{
    QByteArray d(ChecksumDataSize, '\0');
    // Bytes 16 to 31 (block 1) get 0xEE, which no other byte in the buffer has, so "ee" anywhere
    // in the output would mean block 1 was shown.
    d.replace(16, 16, QByteArray(16, char(0xEE)));
    for (int type : {103, 104}) {
        const ChecksumReport r = checksumReport(d, type, "101");
        QVERIFY(!r.windowText.contains("ee"));
        QVERIFY(!r.logLines.join('\n').contains("ee"));
    }
}

void tst_commandtexts::startTime_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("msk");
    QTest::addColumn<QString>("text");

    // The shown time is the received time plus (zone - msk) hours, and the label carries the same
    // difference: 10:00 + (5 - 3) gives 12:00 (МСК+2). Zone 0 gets no special case and yields
    // МСК-3.
    QTest::newRow("zone 5, msk 3") << 5 << 3 << "2024.01.01 12:00:00 (МСК+2)";
    QTest::newRow("zone 2, msk 3") << 2 << 3 << "2024.01.01 09:00:00 (МСК-1)";
    QTest::newRow("unknown zone") << 0 << 3 << "2024.01.01 07:00:00 (МСК-3)";
    QTest::newRow("equal") << 3 << 3 << "2024.01.01 10:00:00 (МСК)";
    QTest::newRow("over midnight") << 10 << 3 << "2024.01.01 17:00:00 (МСК+7)";
}

void tst_commandtexts::startTime()
{
    QFETCH(int, zone);
    QFETCH(int, msk);
    QFETCH(QString, text);
    // A fixed local 10:00 keeps the expected strings independent of the clock.
    const QDateTime received(QDate(2024, 1, 1), QTime(10, 0, 0), Qt::LocalTime);
    QCOMPARE(startTimeText(received, zone, msk), text);
}

void tst_commandtexts::zoneText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hours");
    QTest::newRow("05") << "05" << 5;
    QTest::newRow("12") << "12" << 12;
    // Empty or non-numeric text gives 0 hours.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "x5" << 0;
}

void tst_commandtexts::zoneText()
{
    QFETCH(QString, text);
    QFETCH(int, hours);
    QCOMPARE(zoneHours(text), hours);
}

QTEST_GUILESS_MAIN(tst_commandtexts)
#include "tst_commandtexts.moc"
