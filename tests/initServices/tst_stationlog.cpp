/*
 * Tests StationLog: a log set up by init (folder, largest file size, level threshold, file name)
 * whose write(level, text) appends a line only when the level is within the threshold. Each line
 * carries a prefix, a time stamp, a padded level name, the text and the hex CRC16 of that line's
 * text. A write that finds the current file over its size first appends notes to it, then shifts
 * the older numbered files up and starts a new file. File names are stripped down so they stay
 * inside the folder, and bad settings fall back to defaults. Each test works in its own
 * ProgramFolder.
 */
#include "frame/crc16.h"
#include "services_fixture.h"
#include "initServices/stationlog.h"

#include <QRegularExpression>
#include <QtTest>

class TestStationLog : public QObject
{
    Q_OBJECT

private slots:
    void firstMessageLine();
    void ownLevelFilter();
    void rotationWithNotes();
    void twoStationsApart();
    void fileNameStaysInFolder_data();
    void fileNameStaysInFolder();
    void nonPositiveSettingsFallBack();
    void thresholdFromZeroTo16_data();
    void thresholdFromZeroTo16();
};

void TestStationLog::firstMessageLine()
{
    ProgramFolder dir;
    StationLog log;
    // The name "ATC_101_Mainlog" gets ".log" added; the folder is new here, so the message is the
    // only line and the file begins with the " | " prefix.
    log.init(dir.file("log/velmar/"), "20000000", "7", StationLog::fileNameFor("101"));
    log.write(5, "<b>2026.01.02 10:00:00 </b>Связь есть");
    QCOMPARE(log.currentFile(), dir.file("log/velmar/ATC_101_Mainlog.log"));
    const QByteArray content = readAll(log.currentFile());
    QVERIFY(content.startsWith(" | "));
    const QList<LogLine> lines = parseLog(content);
    QCOMPARE(lines.size(), 1);
    QVERIFY(QRegularExpression("^" + timeStampPattern() + " \\| Info1 \\| <b>2026.01.02 10:00:00 </b>Связь есть$")
                .match(lines[0].text).hasMatch());
    // The checksum is the hex CRC16 of the line's text in UTF-8, so any change to the text changes
    // it.
    QCOMPARE(lines[0].checksum.toLatin1(), CRC16::getCRC16(lines[0].text.toUtf8()).toHex());
}

void TestStationLog::ownLevelFilter()
{
    ProgramFolder dir;
    StationLog log;
    log.init(dir.file("log/"), "20000000", "4", "ATC_102_Mainlog");
    // Level 5 is above the threshold of 4, so it is dropped before any file is made; levels 3 and
    // 4 pass as "Error" and "Warn ", padded to the width of "Info1".
    log.write(5, "пропущено");
    QVERIFY(!QFile::exists(log.currentFile()));
    log.write(3, "ошибка");
    log.write(4, "предупреждение");
    const QList<LogLine> lines = parseLog(readAll(log.currentFile()));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].text.endsWith("| Error | ошибка"));
    QVERIFY(lines[1].text.endsWith("| Warn  | предупреждение"));
}

void TestStationLog::rotationWithNotes()
{
    ProgramFolder dir;
    StationLog log;
    // With a limit of 100 bytes, the 121-byte current file is over it, so this write rotates: file
    // 1 moves to 2, the current file becomes 1, and a fresh file takes the message.
    log.init(dir.file("log/"), "100", "7", "ATC_103_Mainlog");
    writeAll(log.rotatedFile(1), "old 1");
    writeAll(log.currentFile(), QByteArray(120, 'x') + '\n');
    log.write(4, "новый файл");

    const QList<LogLine> fresh = parseLog(readAll(log.currentFile()));
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh[0].prefix, QString(" | "));
    QVERIFY(fresh[0].text.endsWith("| Warn  | новый файл"));
    QCOMPARE(readAll(log.rotatedFile(2)), QByteArray("old 1"));

    const QByteArray first = readAll(log.rotatedFile(1));
    // The three notes are appended to the old file after its 121 bytes, before it is renamed:
    // filling, then 1 renamed to 2, then the current file about to become 1.
    QVERIFY(first.startsWith(QByteArray(120, 'x') + "\n| "));
    const QList<LogLine> notes = parseLog(first.mid(121));
    const QStringList expected{
        QString("File '%1' is filling.").arg(log.currentFile()),
        QString("File '%1' rename in '%2'").arg(log.rotatedFile(1), log.rotatedFile(2)),
        QString("File '%1' will be rename in '%2'").arg(log.currentFile(), log.rotatedFile(1)),
    };
    QCOMPARE(notes.size(), expected.size());
    for (int i = 0; i < notes.size(); ++i) {
        QCOMPARE(notes[i].prefix, QString("| "));
        QVERIFY2(notes[i].text.endsWith(" | Warn  | " + expected[i]), qPrintable(notes[i].text));
        QCOMPARE(notes[i].checksum.toLatin1(), CRC16::getCRC16(notes[i].text.toUtf8()).toHex());
    }
}

void TestStationLog::twoStationsApart()
{
    ProgramFolder dir;
    StationLog a, b;
    a.init(dir.file("log/"), "1000", "7", StationLog::fileNameFor("104"));
    b.init(dir.file("log/"), "1000", "7", StationLog::fileNameFor("105"));
    // The 1000 characters go in whole, since the size is checked only before a write, so the
    // rotation comes at a's next write; b keeps its own file.
    a.write(5, QString(1000, 'a'));   // over the limit: the next message rotates
    b.write(5, "станция 105");
    a.write(5, "второе");
    QVERIFY(QFile::exists(a.rotatedFile(1)));
    QVERIFY(!QFile::exists(b.rotatedFile(1)));
    const QList<LogLine> linesB = parseLog(readAll(b.currentFile()));
    QCOMPARE(linesB.size(), 2);   // the folder existed: a "created" note, then the message
    QCOMPARE(linesB[0].prefix, QString("| "));
    QVERIFY(linesB[1].text.endsWith("| Info1 | станция 105"));
    const QList<LogLine> linesA = parseLog(readAll(a.currentFile()));
    QCOMPARE(linesA.size(), 1);
    QVERIFY(linesA[0].text.endsWith("| Info1 | второе"));
}

void TestStationLog::fileNameStaysInFolder_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "999" << "ATC_999_Mainlog";
    // Slashes, dots and spaces are removed: "../../etc/1" becomes "etc1", " 1.2 " becomes "12".
    QTest::newRow("parent folders") << "../../etc/1" << "ATC_etc1_Mainlog";
    QTest::newRow("absolute") << "/tmp/x" << "ATC_tmpx_Mainlog";
    QTest::newRow("spaces and dots") << " 1.2 " << "ATC_12_Mainlog";
}

void TestStationLog::fileNameStaysInFolder()
{
    QFETCH(QString, number);
    QFETCH(QString, fileName);
    ProgramFolder dir;
    QCOMPARE(StationLog::fileNameFor(number), fileName);
    StationLog log;
    // init gets the unstripped name, yet the folder must end up with just the one stripped file.
    log.init(dir.file("log/"), "1000", "7", "ATC_" + number + "_Mainlog");
    log.write(5, "x");
    QCOMPARE(QDir(dir.file("log")).entryList(QDir::Files), QStringList{fileName + ".log"});
}

void TestStationLog::nonPositiveSettingsFallBack()
{
    ProgramFolder dir;
    StationLog log;
    // A size of 0 and a level of -1 fall back to 20000000 and 7, so two small writes never rotate.
    log.init(dir.file("log/"), "0", "-1", "ATC_106_Mainlog");
    QCOMPARE(log.maxFileSize(), 20000000);
    QCOMPARE(log.msgLevelAccess(), 7);
    log.write(5, "одно");
    log.write(5, "два");
    QVERIFY(!QFile::exists(log.rotatedFile(1)));
    // A non-numeric size falls back as well, while a second init replaces the level with 3.
    log.init(dir.file("log/"), "abc", "3", "ATC_106_Mainlog");
    QCOMPARE(log.maxFileSize(), 20000000);
    QCOMPARE(log.msgLevelAccess(), 3);
}

void TestStationLog::thresholdFromZeroTo16_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<int>("taken");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("16") << "16" << 16;
    // 17 and -1 lie outside 0..16 and so become 7.
    QTest::newRow("17") << "17" << 7;
    QTest::newRow("-1") << "-1" << 7;
}

// A threshold of 0 passes level 0 only; one outside 0..16 is the default.
void TestStationLog::thresholdFromZeroTo16()
{
    QFETCH(QString, threshold);
    QFETCH(int, taken);
    ProgramFolder dir;
    StationLog log;
    log.init(dir.file("log/"), "1000", threshold, "ATC_107_Mainlog");
    QCOMPARE(log.msgLevelAccess(), taken);
    log.write(0, "нулевой");
    log.write(1, "первый");
    const QByteArray text = readAll(log.currentFile());
    QVERIFY(text.contains("нулевой"));
    // A level passes when it is not above the threshold, so level 1 is written only when the
    // threshold is at least 1.
    QCOMPARE(text.contains("первый"), taken > 0);
}

QTEST_GUILESS_MAIN(TestStationLog)
#include "tst_stationlog.moc"
