/*
 * Tests MainLog on its own. Each test starts a log in a program folder through setUp, writes
 * entries with logWrite and reads the file back with parseLog. The checks cover line layout, CRC16
 * checksums, level filtering, the operator-log flag, rotation into numbered files and the fallback
 * for refused size and level texts. The order inside setUp matters: the settings and the
 * operator-log path are set before start, and the code base is set after it. The time-stamp test
 * changes TZ for a single timeStamp call and restores it before asserting.
 */
#include "frame/crc16.h"
#include "initServices/mainlog.h"
#include "services_fixture.h"
#include "initServices/settingsservice.h"

#include <QRegularExpression>
#include <QtTest>

#include <ctime>

class TestMainLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void timeStamp_data();
    void timeStamp();
    void lineFormatAndChecksum();
    void existingFolderGetsCreatedNote();
    void levelFilter();
    void rotation_data();
    void rotation();
    void nonPositiveSettingsFallBack_data();
    void nonPositiveSettingsFallBack();
    void levelOutsideTable();
    void setMsgLevelAccess();

private:
    // A main log in <dir>/log/ with the given size limit and threshold.
    static void setUp(MainLog &log, const ProgramFolder &dir, const QString &maxSize = "20000000",
                      const QString &threshold = "7")
    {
        // Stored before start, so the operator log goes under the test folder and not to the
        // default ./log/user.
        SettingsService().setSettings("OperatorLogPath", dir.file("user"));
        log.setLogPath(dir.file("log/"));
        log.setMaxFileSizeText(maxSize);
        log.setMsgLevelAccessText(threshold);
        // start opens the file and writes the start entry, using the path and settings given
        // above.
        log.start(0, nullptr, "velmar");
        // Sets the code base after start, so the start entry keeps code 1 while later entries add
        // 1000.
        log.setVersion(1000);
    }
};

void TestMainLog::init()
{
    // A user name with non-ASCII letters and angle brackets shows that the name goes raw into the
    // user field but is escaped inside the HTML of the start message.
    qputenv("USER", "оператор<1>");
}

void TestMainLog::timeStamp_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("suffix");
    // POSIX zone strings (sign inverted), so no time zone database is needed.
    QTest::newRow("UTC") << QByteArray("UTC0") << " GMT";
    QTest::newRow("Moscow") << QByteArray("MSK-3") << " GMT+03";
    // A zone half an hour off still shows whole hours only: +5:30 is written as GMT+05.
    QTest::newRow("half hour east") << QByteArray("IST-5:30") << " GMT+05";
    QTest::newRow("west") << QByteArray("COT5") << " GMT-05";
    QTest::newRow("west two digits") << QByteArray("XST11") << " GMT-11";
}

void TestMainLog::timeStamp()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, suffix);
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", tz);
    // tzset makes the C library reread TZ; without it the stamp would use the zone loaded earlier.
    tzset();
    const QString stamp = MainLog::timeStamp();
    // Restored before the checks, because a failing QVERIFY returns at once and would otherwise
    // leave TZ changed for later tests.
    qputenv("TZ", old);
    tzset();
    QVERIFY2(stamp.endsWith(suffix), qPrintable(stamp));
    QVERIFY(QRegularExpression("^" + timeStampPattern() + "$").match(stamp).hasMatch());
}

void TestMainLog::lineFormatAndChecksum()
{
    ProgramFolder dir;
    MainLog log;
    setUp(log, dir);
    // Level 3, code 5; false keeps the entry out of the operator log.
    log.logWrite(5, 3, "Source", "первая <b>строка</b>\nвторая", false);

    QCOMPARE(log.currentFile(), dir.file("log/velmar.log"));
    const QList<LogLine> lines = parseLog(readAll(log.currentFile()));
    QCOMPARE(lines.size(), 2);   // a new folder: no "created" note, the entry comes first
    const QString head = "^" + timeStampPattern() + " \\| ";
    QVERIFY(QRegularExpression(head + "1 \\| Info1 \\| оператор<1> \\| Start \\| "
                               "<b>оператор&lt;1&gt; начал работу</b>$").match(lines[0].text).hasMatch());
    // Code 5 plus the base 1000 gives 1005, and level 3 is tagged Error. The message keeps its
    // markup and its newline as given; only the start message escapes the user name.
    QVERIFY2(QRegularExpression(head + "1005 \\| Error \\| оператор<1> \\| Source \\| "
                                "первая <b>строка</b>\nвторая$").match(lines[1].text).hasMatch(),
             qPrintable(lines[1].text));
    for (const LogLine &line : lines) {
        // Each parsed line has a '| ' prefix and a four-digit hex checksum, which equals the CRC16
        // of the line's UTF-8 text.
        QCOMPARE(line.prefix, QString("| "));
        QVERIFY(QRegularExpression("^[0-9a-f]{4}$").match(line.checksum).hasMatch());
        QCOMPARE(line.checksum.toLatin1(), CRC16::getCRC16(line.text.toUtf8()).toHex());
    }
    QCOMPARE(log.appVersion(), QString("233"));
}

void TestMainLog::existingFolderGetsCreatedNote()
{
    ProgramFolder dir;
    // Making the log folder before start leads start to write a 'created' note for the new file
    // ahead of the start entry; in lineFormatAndChecksum the folder is new and no note appears.
    QDir().mkpath(dir.file("log"));
    MainLog log;
    setUp(log, dir);
    const QList<LogLine> lines = parseLog(readAll(log.currentFile()));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].text.endsWith(" | 1 | Info1 | оператор<1> | logWrite | File '" + log.currentFile() + "' created"));
    QVERIFY(lines[1].text.contains(" | Start | "));
}

void TestMainLog::levelFilter()
{
    ProgramFolder dir;
    MainLog log;
    setUp(log, dir, "20000000", "4");
    const QByteArray before = readAll(log.currentFile());
    // Level 5 is above the threshold 4, so the entry stays out of the main log; because the
    // operator flag is set, it still reaches the operator log.
    log.logWrite(2, 5, "Filtered", "только в журнал операторов", true);
    log.logWrite(3, 4, "Passed", "в главный журнал", false);
    const QList<LogLine> lines = parseLog(readAll(log.currentFile()));
    QCOMPARE(lines.size(), parseLog(before).size() + 1);
    // Level 4 equals the threshold, so it is written; the tag is padded to five characters.
    QVERIFY(lines.last().text.contains("| 1003 | Warn  | "));
    const QByteArray operatorLog = readAll(MainLog::operatorLogFile());
    QVERIFY(operatorLog.contains(QString("<td>только в журнал операторов</td>").toUtf8()));
    QVERIFY(!operatorLog.contains(QString("в главный журнал").toUtf8()));
}

void TestMainLog::rotation_data()
{
    QTest::addColumn<int>("older");   // how many of .lo1 ... .lo9 exist before
    QTest::newRow("none") << 0;
    QTest::newRow("three") << 3;
    QTest::newRow("all nine") << 9;
}

void TestMainLog::rotation()
{
    QFETCH(int, older);
    ProgramFolder dir;
    MainLog log;
    setUp(log, dir, "200");
    for (int i = 1; i <= older; ++i)
        writeAll(log.rotatedFile(i), QByteArray("old ") + QByteArray::number(i));
    const QString current = log.currentFile();
    // 250 bytes plus a newline are over the 200-byte limit, so the next write rotates the file
    // first.
    writeAll(current, QByteArray(250, 'x') + '\n');

    log.logWrite(4, 5, "Rotate", "после ротации", false);

    // The new current file holds only the entry.
    const QList<LogLine> fresh = parseLog(readAll(current));
    QCOMPARE(fresh.size(), 1);
    QVERIFY(fresh[0].text.endsWith("| Rotate | после ротации"));

    // The old file became .lo1 and carries the notes at its end.
    const QByteArray first = readAll(log.rotatedFile(1));
    QVERIFY(first.startsWith(QByteArray(250, 'x')));
    // Notes in the order written: filling, then deleting .lo9 when all nine exist, then renames
    // from the highest down so that none overwrites another, then 'created' when no .lo1 existed,
    // then the rename of the current file. For three older files that gives five notes.
    QStringList expected{QString("File '%1' is filling").arg(current)};
    if (older == 9)
        expected << QString("File '%1' deleted").arg(log.rotatedFile(9));
    // With nine files .lo9 is deleted, so only .lo1 to .lo8 move up.
    for (int i = qMin(older, 8); i >= 1; --i)
        expected << QString("File '%1' rename in '%2'").arg(log.rotatedFile(i), log.rotatedFile(i + 1));
    if (older == 0)
        expected << QString("File '%1' created").arg(log.rotatedFile(1));
    expected << QString("File '%1' will be rename in '%2'").arg(current, log.rotatedFile(1));
    // mid(251) skips the 250 filler bytes and the newline, which leaves only the notes appended
    // before the rename.
    const QList<LogLine> notes = parseLog(first.mid(251));
    QCOMPARE(notes.size(), expected.size());
    for (int i = 0; i < notes.size(); ++i) {
        QVERIFY2(notes[i].text.endsWith("| 1004 | Info1 | оператор<1> | logWrite | " + expected[i]),
                 qPrintable(notes[i].text));
        QCOMPARE(notes[i].checksum.toLatin1(), CRC16::getCRC16(notes[i].text.toUtf8()).toHex());
    }
    // Older files moved up by one; the ninth fell off.
    for (int i = 1; i <= qMin(older, 8); ++i)
        QCOMPARE(readAll(log.rotatedFile(i + 1)), QByteArray("old ") + QByteArray::number(i));
    // Nothing exists beyond the last shifted file; with 8 or 9 older files, .lo9 is the top file
    // and does exist.
    if (older < 8)
        QVERIFY(!QFile::exists(log.rotatedFile(older + 2)));
}

void TestMainLog::nonPositiveSettingsFallBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("threshold");     // a size of 0 is refused, a level of 0 taken
    // A size of 0 and a level of 17 are both refused, so both fall back to their defaults.
    QTest::newRow("zero size, level above 16") << "0" << "17";
    QTest::newRow("negative") << "-5" << "-5";
    QTest::newRow("not a number") << "abc" << "abc";
    QTest::newRow("empty") << "" << "";
}

void TestMainLog::nonPositiveSettingsFallBack()
{
    QFETCH(QString, text);
    QFETCH(QString, threshold);
    ProgramFolder dir;
    MainLog log;
    setUp(log, dir, text, threshold);
    QCOMPARE(log.maxFileSize(), 20000000);
    QCOMPARE(log.msgLevelAccess(), 7);
    // Level 7 equals the default threshold, so the entry is written; with the default size limit
    // there is no rotation, which leaves the start entry and this one.
    log.logWrite(2, 7, "Kept", "без ротации", false);
    QVERIFY(!QFile::exists(log.rotatedFile(1)));
    QCOMPARE(parseLog(readAll(log.currentFile())).size(), 2);
}

void TestMainLog::levelOutsideTable()
{
    ProgramFolder dir;
    MainLog log;
    // The highest threshold is 16: a level above it is never written, and takes the last tag.
    setUp(log, dir, "20000000", "16");
    // Level 40 is above any threshold and is never written; level -1 is written and tagged None.
    log.logWrite(2, 40, "High", "уровень 40", false);
    log.logWrite(2, -1, "Low", "уровень -1", false);
    const QList<LogLine> lines = parseLog(readAll(log.currentFile()));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].text.contains("| None  | "));
    QCOMPARE(MainLog::levelName(40), MainLog::levelName(16));
    QCOMPARE(MainLog::levelName(40), QString("Debg9"));
}

void TestMainLog::setMsgLevelAccess()
{
    ProgramFolder dir;
    MainLog log;
    setUp(log, dir);
    // Both 0 and 17 are refused: each writes an Excep entry, at indexes 1 and 2, and the level
    // stays 7.
    log.setMsgLevelAccess(0);
    log.setMsgLevelAccess(17);
    QCOMPARE(log.msgLevelAccess(), 7);
    log.setMsgLevelAccess(9);
    QCOMPARE(log.msgLevelAccess(), 9);
    // An accepted level is also stored in the settings file.
    QCOMPARE(SettingsService().getSettings("msgLevelAccess", "1"), QString("9"));
    const QList<LogLine> lines = parseLog(readAll(log.currentFile()));
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[1].text.contains("| 1008 | Excep | оператор<1> | setMsgLevelAccess | "));
    QVERIFY(lines[1].text.endsWith(" Новый уровень доступных сообщений не корректен"));
    // The change note names both levels by their tags, so 7 shows as Info3 and 9 as Debg2.
    QVERIFY(lines[3].text.endsWith("| 1013 | Info1 | оператор<1> | newMsgLevelAccess | "
                                   "Уровень доступных сообщений изменен с Info3 на Debg2"));
}

QTEST_GUILESS_MAIN(TestMainLog)
#include "tst_mainlog.moc"
