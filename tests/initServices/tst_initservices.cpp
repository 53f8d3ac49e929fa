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
};

namespace {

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
    QCOMPARE(Counted::made, 0);
    Counted *first = Singleton<Counted>::instance();
    QVERIFY(first);
    first->value = 42;
    QCOMPARE(Singleton<Counted>::instance()->value, 42);
    QCOMPARE(Singleton<Counted>::instance(), first);
    QCOMPARE(Counted::made, 1);
}

void TestInitServices::firstStartFillsSettingsAndLog()
{
    ProgramFolder dir;
    qputenv("USER", "petrov");
    StderrCapture err;
    InitServices services;
    services.init(0, nullptr, "velmar", 1000);
    const QByteArray diagnostics = err.text();

    const QString cfg = SettingsService::configFilePath();
    QCOMPARE(cfg, dir.file("cfg/" + QCoreApplication::applicationName() + ".cfg"));
    const QByteArray settings = readAll(cfg);
    QVERIFY(settings.contains("logPath=" + dir.file("log/velmar/").toUtf8()));
    QVERIFY(settings.contains("maxFileSize=20000000"));
    QVERIFY(settings.contains("msgLevelAccess=7"));
    QVERIFY(diagnostics.contains(" | 59 | 3 | getSettings |  Can't take value logPath\r\n"));

    MainLog *log = Singleton<MainLog>::instance();
    QCOMPARE(log->codeBase(), 1000);
    QCOMPARE(log->fileName(), QString("velmar"));
    QCOMPARE(log->currentFile(), dir.file("log/velmar/velmar.log"));
    const QList<LogLine> lines = parseLog(readAll(log->currentFile()));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].text.endsWith(" | 1 | Info1 | petrov | Start | <b>petrov начал работу</b>"));
    log->logWrite(2, 5, "After", "код со смещением", false);
    QVERIFY(parseLog(readAll(log->currentFile())).last().text.contains(" | 1002 | Info1 | petrov | After | "));
}

QTEST_GUILESS_MAIN(TestInitServices)
#include "tst_initservices.moc"
