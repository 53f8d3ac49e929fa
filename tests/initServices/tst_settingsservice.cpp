#include "services_fixture.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QtTest>

// No application object: the program's name is unknown, so the file is cfg/velmar.cfg.
class TestSettingsService : public QObject
{
    Q_OBJECT

private slots:
    void fileNameFallsBack();
    void missingKeyWrittenBack();
    void emptyValueStaysEmpty();
    void numericDefaults_data();
    void numericDefaults();
    void absentMarkerCountsAsMissing();
    void cachedValueSkipsFile();
    void loadAllRootKeysOnly();
    void loadAllCreatesMissingFile();
    void cyrillicValueRoundTrip();
};

void TestSettingsService::fileNameFallsBack()
{
    ProgramFolder dir;
    QCOMPARE(SettingsService::configFilePath(), dir.file("cfg/velmar.cfg"));
}

void TestSettingsService::missingKeyWrittenBack()
{
    ProgramFolder dir;
    writeAll(dir.file("cfg/velmar.cfg"), QByteArray());
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    QCOMPARE(s->getSettings("statusTimer", "15"), QString("15"));
    QCOMPARE(s->getSettings("statusTimer", "99"), QString("15"));
    QCOMPARE(err.text(), QByteArray(" | 59 | 3 | getSettings |  Can't take value statusTimer\r\n"));
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("statusTimer=15"));
    // A fresh run reads it from the file.
    SettingsService::resetCacheForTests();
    QCOMPARE(s->getSettings("statusTimer", "99"), QString("15"));
}

void TestSettingsService::emptyValueStaysEmpty()
{
    ProgramFolder dir;
    writeAll(dir.file("cfg/velmar.cfg"), "[General]\nlogPath=\n");
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    QCOMPARE(s->getSettings("logPath", "./log/velmar/"), QString(""));
    QCOMPARE(s->getSettings("logPath", "./log/velmar/"), QString(""));
    QVERIFY(err.text().isEmpty());
    QVERIFY(!readAll(dir.file("cfg/velmar.cfg")).contains("./log/velmar/"));
}

void TestSettingsService::numericDefaults_data()
{
    QTest::addColumn<double>("def");
    QTest::addColumn<QString>("stored");
    QTest::newRow("3") << 3.0 << "3";
    QTest::newRow("5000") << 5000.0 << "5000";
    QTest::newRow("111") << 111.0 << "111";
    QTest::newRow("0.25") << 0.25 << "0.25";
    QTest::newRow("7 digits") << 20000000.0 << "2e+07";
}

void TestSettingsService::numericDefaults()
{
    QFETCH(double, def);
    QFETCH(QString, stored);
    ProgramFolder dir;
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    QCOMPARE(s->getSettings("MSK_timeZone", def), stored);
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("MSK_timeZone=" + stored.toLatin1()));
}

void TestSettingsService::absentMarkerCountsAsMissing()
{
    ProgramFolder dir;
    writeAll(dir.file("cfg/velmar.cfg"), "[General]\nstatusTimer=-NULL-\n");
    StderrCapture err;
    QCOMPARE(Singleton<SettingsService>::instance()->getSettings("statusTimer", "15"), QString("15"));
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("statusTimer=15"));
}

void TestSettingsService::cachedValueSkipsFile()
{
    ProgramFolder dir;
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    s->setSettings("SendMessageTimer", 5000.0);
    writeAll(dir.file("cfg/velmar.cfg"), "[General]\nSendMessageTimer=1\n");
    QCOMPARE(s->getSettings("SendMessageTimer", 7.0), QString("5000"));
    QVERIFY(err.text().isEmpty());
}

void TestSettingsService::loadAllRootKeysOnly()
{
    ProgramFolder dir;
    writeAll(dir.file("cfg/velmar.cfg"), "[General]\na=1\nb=\n[group]\nc=3\n");
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    s->loadAll();
    QVERIFY(err.text().isEmpty());
    QCOMPARE(s->dump(), QStringList({"a : 1", "b : "}));
    QCOMPARE(s->cacheValue("c"), QString());
}

void TestSettingsService::loadAllCreatesMissingFile()
{
    ProgramFolder dir;
    StderrCapture err;
    Singleton<SettingsService>::instance()->loadAll();
    QVERIFY(QFile::exists(dir.file("cfg/velmar.cfg")));
    QCOMPARE(err.text(), " | 54 | 3 | getSettings |  Can't find file " + dir.file("cfg/velmar.cfg").toUtf8() + "\r\n");
}

void TestSettingsService::cyrillicValueRoundTrip()
{
    ProgramFolder dir;
    SettingsService *s = Singleton<SettingsService>::instance();
    s->setSettings("OperatorLogPath", QString("/tmp/Журнал"));
    SettingsService::resetCacheForTests();
    QCOMPARE(s->getSettings("OperatorLogPath", "./log/user"), QString("/tmp/Журнал"));
    QVERIFY(s->getSettingsBool("flag", true));
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("flag=true"));
}

QTEST_APPLESS_MAIN(TestSettingsService)
#include "tst_settingsservice.moc"
