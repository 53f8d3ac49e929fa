/*
 * Tests the start-up path. The Singleton template hands out one object, built on first use.
 * InitServices::init, given a program name and a code base of 1000, writes the settings file with
 * its defaults, starts the main log under the configured log path and adds the base to the codes
 * of later events. Settings that the main log reads before its file exists are checked twice:
 * through the diagnostics captured from stderr and through the lines the log writes once it is up.
 * Each test builds its paths through a ProgramFolder.
 */
#include "initServices/initservices.h"
#include "initServices/mainlog.h"
#include "services_fixture.h"
#include "initServices/singleton.h"

#include <QtTest>

class TestInitServices : public QObject
{
    Q_OBJECT

private slots:
    void singletonCreatedOnce();
    void firstStartFillsSettingsAndLog();
    void refusedLogSettingsLoggedAtStart_data();
    void refusedLogSettingsLoggedAtStart();
};

namespace {

// Counts constructions in made, so the test can prove that Singleton builds its object once; value
// carries state from one instance() call to the next.
struct Counted {
    static int made;
    int value = 0;
    Counted() { ++made; }
};
int Counted::made = 0;

} // namespace

// One object, made on first use only, whose state every later caller sees.
void TestInitServices::singletonCreatedOnce()
{
    // Singleton<Counted> is first touched here, so a nonzero count would mean the object was built
    // before its first use.
    QCOMPARE(Counted::made, 0);
    Counted *first = Singleton<Counted>::instance();
    QVERIFY(first);
    first->value = 42;
    QCOMPARE(Singleton<Counted>::instance()->value, 42);
    // The same pointer comes back each time, and after three instance() calls made is still 1.
    QCOMPARE(Singleton<Counted>::instance(), first);
    QCOMPARE(Counted::made, 1);
}

void TestInitServices::firstStartFillsSettingsAndLog()
{
    ProgramFolder dir;
    // USER supplies the operator name that the start entry shows.
    qputenv("USER", "petrov");
    // Created before init, so the settings diagnostics printed during start-up land in
    // diagnostics.
    StderrCapture err;
    InitServices services;
    // argc 0 and no argv; 1000 is the code base that later event codes are offset by.
    services.init(0, nullptr, "velmar", 1000);
    const QByteArray diagnostics = err.text();

    const QString cfg = SettingsService::configFilePath();
    QCOMPARE(cfg, dir.file("cfg/" + QCoreApplication::applicationName() + ".cfg"));
    const QByteArray settings = readAll(cfg);
    QVERIFY(settings.contains("logPath=" + dir.file("log/velmar/").toUtf8()));
    QVERIFY(settings.contains("maxFileSize=20000000"));
    QVERIFY(settings.contains("msgLevelAccess=7"));
    // The first read of logPath finds no value in the file, so it prints this diagnostic and
    // writes the default back; that is why the file already holds logPath.
    QVERIFY(diagnostics.contains(" | 59 | 3 | getSettings |  Can't take value logPath\r\n"));

    MainLog *log = Singleton<MainLog>::instance();
    QCOMPARE(log->codeBase(), 1000);
    QCOMPARE(log->fileName(), QString("velmar"));
    // The default log path ends in a folder named after the program, and the file takes the same
    // name given to init.
    QCOMPARE(log->currentFile(), dir.file("log/velmar/velmar.log"));
    const QList<LogLine> lines = parseLog(readAll(log->currentFile()));
    QCOMPARE(lines.size(), 1);
    // The start entry keeps the plain code 1, while later entries get base plus code: logWrite
    // with code 2 gives 1002.
    QVERIFY(lines[0].text.endsWith(" | 1 | Info1 | petrov | Start | <b>petrov начал работу</b>"));
    log->logWrite(2, 5, "After", "код со смещением", false);
    QVERIFY(parseLog(readAll(log->currentFile())).last().text.contains(" | 1002 | Info1 | petrov | After | "));
}

// The main log's own settings are read before it has a file: a refused one is logged once the log
// is up, with the code base as every other refusal, and the log runs on the default.
void TestInitServices::refusedLogSettingsLoggedAtStart_data()
{
    QTest::addColumn<QByteArray>("maxFileSize");
    QTest::addColumn<QByteArray>("msgLevelAccess");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("refusals");
    // '1e9' and 'abc' are both refused, so each one is logged and the defaults 20000000 and 7
    // apply.
    QTest::newRow("both refused") << QByteArray("1e9") << QByteArray("abc") << 20000000 << 7
                                  << QStringList{"maxFileSize: значение '1e9' не принято, взято 20000000",
                                                 "msgLevelAccess: значение 'abc' не принято, взято 7"};
    QTest::newRow("size refused") << QByteArray("-5") << QByteArray("3") << 20000000 << 3
                                  << QStringList{"maxFileSize: значение '-5' не принято, взято 20000000"};
    QTest::newRow("both taken") << QByteArray("5000") << QByteArray("16") << 5000 << 16 << QStringList();
}

void TestInitServices::refusedLogSettingsLoggedAtStart()
{
    QFETCH(QByteArray, maxFileSize);
    QFETCH(QByteArray, msgLevelAccess);
    QFETCH(int, size);
    QFETCH(int, level);
    QFETCH(QStringList, refusals);
    ProgramFolder dir;
    // Assigns a default-built MainLog over the singleton, so each row starts from the same log
    // state and not from what an earlier row left behind.
    MainLog freshRun;
    *Singleton<MainLog>::instance() = freshRun;
    // Written before init, so the log's own settings are read from this file.
    writeAll(SettingsService::configFilePath(),
             "[General]\nmaxFileSize=" + maxFileSize + "\nmsgLevelAccess=" + msgLevelAccess + "\n");
    StderrCapture err;
    InitServices().init(0, nullptr, "velmar", 1000);

    MainLog *log = Singleton<MainLog>::instance();
    QCOMPARE(log->maxFileSize(), size);
    QCOMPARE(log->msgLevelAccess(), level);
    QStringList logged;
    // Keeps the code, level and user fields of each refusal line, plus the text after the ' |
    // Настройка ' marker; this drops the time stamp and the source name.
    for (const LogLine &line : parseLog(readAll(log->currentFile())))
        if (line.text.contains(" | getIntSetting | "))
            logged << line.text.section(" | ", 1, 3) + " | " + line.text.section(" | Настройка ", 1);
    QStringList expected;
    for (const QString &r : refusals)
        expected << "1014 | Error | " + log->userName() + " | " + r;
    QCOMPARE(logged, expected);
    // Not before the log had its file.
    QCOMPARE(QDir(dir.file("log/velmar")).entryList(QDir::Files), QStringList{"velmar.log"});
}

QTEST_GUILESS_MAIN(TestInitServices)
#include "tst_initservices.moc"
