/*
 * Tests SettingsService, which reads and writes the program's config file and keeps values in a
 * cache, and the appsettings accessors built on it. A missing key is reported on stderr and
 * written back with its default, an empty value stays empty, a cached value is returned without
 * reading the file again, and numeric defaults are stored as text. Whole-number settings go
 * through getIntSetting with a range: a refused value gives the default and one main-log Error
 * line, while the file keeps the operator's text. resetCacheForTests stands for a fresh run: it
 * empties the cache, so the next read goes to the file.
 */
#include "services_fixture.h"
#include "initServices/appsettings.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QtTest>

#include <functional>
#include <limits>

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
    void mskTimeZoneRule_data();
    void mskTimeZoneRule();
    void intDefaultWrittenWhole_data();
    void intDefaultWrittenWhole();
    void refusedValueLogged_data();
    void refusedValueLogged();
    void oneRuleForEverySetting_data();
    void oneRuleForEverySetting();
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
    // The first read finds no key: it prints the diagnostic, writes 15 to the file and caches it.
    QCOMPARE(s->getSettings("statusTimer", "15"), QString("15"));
    // Served from the cache, so the default 99 is ignored and no second diagnostic appears.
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
    // An empty value counts as present: it is returned as is, with no diagnostic and no default
    // written.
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
    // A double default is written in a short number form, so 20000000 becomes '2e+07';
    // whole-number settings avoid this through getIntSetting.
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
    // The -NULL- marker counts as a missing key, so the default replaces it in the file.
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
    // setSettings cached 5000 before the file was rewritten, so the 1 in the file is never read
    // and the default 7 is ignored.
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
    // Only root keys are cached: in the INI format QSettings maps [General] to the root, so c
    // under [group] stays out; b, which has an empty value, is kept.
    QCOMPARE(s->dump(), QStringList({"a : 1", "b : "}));
    QCOMPARE(s->cacheValue("c"), QString());
}

void TestSettingsService::loadAllCreatesMissingFile()
{
    ProgramFolder dir;
    StderrCapture err;
    Singleton<SettingsService>::instance()->loadAll();
    QVERIFY(QFile::exists(dir.file("cfg/velmar.cfg")));
    // When the file is missing, loadAll creates it and reports this once on stderr.
    QCOMPARE(err.text(), " | 54 | 3 | getSettings |  Can't find file " + dir.file("cfg/velmar.cfg").toUtf8() + "\r\n");
}

void TestSettingsService::cyrillicValueRoundTrip()
{
    ProgramFolder dir;
    SettingsService *s = Singleton<SettingsService>::instance();
    // The Cyrillic path must survive a write and a fresh read through the file's encoding.
    s->setSettings("OperatorLogPath", QString("/tmp/Журнал"));
    SettingsService::resetCacheForTests();
    QCOMPARE(s->getSettings("OperatorLogPath", "./log/user"), QString("/tmp/Журнал"));
    // A missing bool key returns its default and writes it as 'true'.
    QVERIFY(s->getSettingsBool("flag", true));
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("flag=true"));
}

// MSK_timeZone: a whole number of hours -12..14; anything else is the default 3, through the
// one rule for whole-number settings (before, "99" shifted every station clock by 96 hours).
void TestSettingsService::mskTimeZoneRule_data()
{
    QTest::addColumn<QString>("stored");        // "-" : missing
    QTest::addColumn<int>("zone");
    QTest::newRow("missing") << "-" << 3;
    QTest::newRow("5") << "5" << 5;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("lowest -12") << "-12" << -12;
    QTest::newRow("highest 14") << "14" << 14;
    // Blanks around a number are trimmed before the range check.
    QTest::newRow("blanks around") << " 7 " << 7;
    QTest::newRow("15") << "15" << 3;
    QTest::newRow("-13") << "-13" << 3;
    QTest::newRow("99") << "99" << 3;
    QTest::newRow("fraction") << "3.5" << 3;
    QTest::newRow("text") << "МСК" << 3;
    QTest::newRow("empty") << "" << 3;
}

void TestSettingsService::mskTimeZoneRule()
{
    QFETCH(QString, stored);
    QFETCH(int, zone);
    ProgramFolder dir;
    // '-' stands for a row with no config file at all.
    if (stored != QLatin1String("-"))
        writeAll(dir.file("cfg/velmar.cfg"), "[General]\nMSK_timeZone=" + stored.toUtf8() + "\n");
    StderrCapture err;
    QCOMPARE(appsettings::mskTimeZone(), zone);
    if (stored == QLatin1String("-"))
        QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("MSK_timeZone=3"));
}

// A missing whole-number setting is written with its default in full digits, which reads back as
// that number; small defaults are written as the number form always wrote them.
void TestSettingsService::intDefaultWrittenWhole_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("def");
    QTest::addColumn<QByteArray>("stored");
    // In the double form this value would be written as '5.36871e+08', which the whole-number rule
    // refuses when it is read back; the int form writes all its digits.
    QTest::newRow("gunzip cap") << "gzipMaxUnpackedSize" << 536870912 << QByteArray("536870912");
    QTest::newRow("7 digits") << "maxSize" << 20000000 << QByteArray("20000000");
    QTest::newRow("status period") << "statusTimer" << 15 << QByteArray("15");
    QTest::newRow("send timer") << "SendMessageTimer" << 5000 << QByteArray("5000");
    QTest::newRow("clock error") << "timingError" << 60 << QByteArray("60");
    QTest::newRow("zone") << "MSK_timeZone" << 3 << QByteArray("3");
    QTest::newRow("converter") << "TrelinTimeoutSec" << 120 << QByteArray("120");
    QTest::newRow("6 digits") << "big" << 999999 << QByteArray("999999");
    QTest::newRow("negative") << "zoneWest" << -12 << QByteArray("-12");
}

void TestSettingsService::intDefaultWrittenWhole()
{
    QFETCH(QString, key);
    QFETCH(int, def);
    QFETCH(QByteArray, stored);
    ProgramFolder dir;
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    // The full int range is allowed here, so only the written form is checked, not the rule.
    QCOMPARE(s->getIntSetting(key, def, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), def);
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("\n" + key.toLatin1() + "=" + stored + "\n"));
    SettingsService::resetCacheForTests();     // a fresh run reads it from the file
    // Giving 1 as the default on the reread proves that the value came from the file.
    QCOMPARE(s->getIntSetting(key, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), def);
}

// A value the rule refuses gives the default, and the main log tells which key, value and default,
// once however often the setting is read.
void TestSettingsService::refusedValueLogged_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("exponent") << QByteArray("1e9");
    QTest::newRow("the old written form") << QByteArray("5.36871e+08");
    QTest::newRow("text") << QByteArray("abc");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("beyond int") << QByteArray("4294967296");
}

void TestSettingsService::refusedValueLogged()
{
    QFETCH(QByteArray, stored);
    ProgramFolder dir;
    // statusTimer holds a valid 15, which must be taken and must log nothing.
    writeAll(dir.file("cfg/velmar.cfg"), "[General]\ngzipMaxUnpackedSize=" + stored + "\nstatusTimer=15\n");
    MainLog *log = Singleton<MainLog>::instance();
    log->setLogPath(dir.file("log/"));
    log->setMsgLevelAccessText("7");
    // The main log is started first so refusals have a file to be written to.
    log->start(0, nullptr, "velmar");
    SettingsService *s = Singleton<SettingsService>::instance();
    StderrCapture err;
    QCOMPARE(s->getPositiveSetting("gzipMaxUnpackedSize", 536870912), 536870912);
    // A second read of the refused key adds no second log line.
    QCOMPARE(s->getPositiveSetting("gzipMaxUnpackedSize", 536870912), 536870912);
    QCOMPARE(s->getPositiveSetting("statusTimer", 7), 15);
    const QList<LogLine> lines = parseLog(readAll(dir.file("log/velmar.log")));
    QStringList refused;
    for (const LogLine &line : lines)
        if (line.text.contains("getIntSetting"))
            refused << line.text.section(" | ", 1);
    // No setVersion was called, so the code base adds nothing and the refusal keeps its code 14.
    QCOMPARE(refused, QStringList{QString("14 | Error | %1 | getIntSetting | Настройка gzipMaxUnpackedSize: "
                                          "значение '%2' не принято, взято 536870912")
                                      .arg(log->userName(), QString::fromLatin1(stored))});
    // The file keeps what the operator wrote.
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains("gzipMaxUnpackedSize=" + stored));
}

// The settings the logs, the station clocks and the timers read: each value the rule refuses gives the
// setting's default and one main-log line (key, value, default), however often it is read; a
// value in range is taken and logs nothing.
void TestSettingsService::oneRuleForEverySetting_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("logged");

    // Log size limits take any positive int; everything else falls back to 20000000.
    const struct { const char *key; int def; } sizes[] = {{"maxFileSize", 20000000}, {"maxATCLogSize", 20000000}};
    for (const auto &s : sizes) {
        // 99999999999 does not fit an int, and 0 is not positive.
        for (const char *bad : {"abc", "1e9", "-5", "", "99999999999", "0"})
            QTest::newRow(qPrintable(QString("%1 '%2'").arg(s.key, bad))) << s.key << QByteArray(bad) << s.def << true;
        QTest::newRow(qPrintable(QString("%1 1").arg(s.key))) << s.key << QByteArray("1") << 1 << false;
        QTest::newRow(qPrintable(QString("%1 2147483647").arg(s.key)))
            << s.key << QByteArray("2147483647") << 2147483647 << false;
    }
    // Level limits are whole numbers from 0 to 16, with a default of 7.
    for (const char *key : {"msgLevelAccess", "msgLevelAccess_ATClog"}) {
        for (const char *bad : {"abc", "1e9", "-5", "", "99999999999", "17", "-1"})
            QTest::newRow(qPrintable(QString("%1 '%2'").arg(key, bad))) << key << QByteArray(bad) << 7 << true;
        QTest::newRow(qPrintable(QString("%1 0").arg(key))) << key << QByteArray("0") << 0 << false;
        QTest::newRow(qPrintable(QString("%1 16").arg(key))) << key << QByteArray("16") << 16 << false;
        QTest::newRow(qPrintable(QString("%1 blanks").arg(key))) << key << QByteArray(" 3 ") << 3 << false;
    }
    // The zone takes whole hours from -12 to 14; 20 and -15 lie outside that range.
    for (const char *bad : {"abc", "1e9", "", "20", "-15", "3.5"})
        QTest::newRow(qPrintable(QString("MSK_timeZone '%1'").arg(bad))) << "MSK_timeZone" << QByteArray(bad) << 3 << true;
    QTest::newRow("MSK_timeZone -12") << "MSK_timeZone" << QByteArray("-12") << -12 << false;
    // Periods in seconds that run as timers of milliseconds: no more than an int of ms holds
    // (2147484 s would be a negative interval, 4294968 s wraps to about 5 s).
    const struct { const char *key; int def; } seconds[] = {
        {"statusTimer", 15}, {"statusConnectTimer", 15}, {"TrelinTimeoutSec", 120}};
    for (const auto &s : seconds) {
        // These seconds are multiplied by 1000 into an int of milliseconds: 2147483 s gives
        // 2147483000 ms, which fits under 2147483647, while 2147484 s gives 2147484000 ms, which
        // does not.
        for (const char *bad : {"abc", "0", "-5", "2147484", "4294968", "99999999999"})
            QTest::newRow(qPrintable(QString("%1 '%2'").arg(s.key, bad))) << s.key << QByteArray(bad) << s.def << true;
        QTest::newRow(qPrintable(QString("%1 1").arg(s.key))) << s.key << QByteArray("1") << 1 << false;
        QTest::newRow(qPrintable(QString("%1 2147483").arg(s.key)))
            << s.key << QByteArray("2147483") << 2147483 << false;
    }
    // The send timer counts in milliseconds itself: any positive int.
    for (const char *bad : {"abc", "0", "-5", "2147483648"})
        QTest::newRow(qPrintable(QString("SendMessageTimer '%1'").arg(bad))) << "SendMessageTimer" << QByteArray(bad) << 5000 << true;
    QTest::newRow("SendMessageTimer 2147483647") << "SendMessageTimer" << QByteArray("2147483647") << 2147483647 << false;
}

void TestSettingsService::oneRuleForEverySetting()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(int, taken);
    QFETCH(bool, logged);
    // Maps each key to its accessor, so each row reads its setting through the code the program
    // uses.
    const QMap<QString, std::function<int()>> accessors{
        {"maxFileSize", appsettings::mainLogMaxSize},
        {"msgLevelAccess", appsettings::mainLogLevelLimit},
        {"maxATCLogSize", appsettings::stationLogMaxSize},
        {"msgLevelAccess_ATClog", appsettings::stationLogLevelLimit},
        {"MSK_timeZone", appsettings::mskTimeZone},
        {"statusTimer", appsettings::statusTimer},
        {"statusConnectTimer", appsettings::statusConnectTimer},
        {"TrelinTimeoutSec", appsettings::converterTimeout},
        {"SendMessageTimer", appsettings::sendMessageTimer},
    };
    ProgramFolder dir;
    writeAll(dir.file("cfg/velmar.cfg"), "[General]\n" + key.toLatin1() + "=" + stored + "\n");
    MainLog *log = Singleton<MainLog>::instance();
    log->setLogPath(dir.file("log/"));
    log->setMsgLevelAccessText("7");
    log->start(0, nullptr, "velmar");
    StderrCapture err;
    // Read twice, so a refused value must still give exactly one log line.
    QCOMPARE(accessors.value(key)(), taken);
    QCOMPARE(accessors.value(key)(), taken);
    QStringList refused;
    for (const LogLine &line : parseLog(readAll(dir.file("log/velmar.log"))))
        if (line.text.contains("getIntSetting"))
            refused << line.text.section(" | ", 1);
    const QStringList expected{
        QString("14 | Error | %1 | getIntSetting | Настройка %2: значение '%3' не принято, взято %4")
            .arg(log->userName(), key, QString::fromLatin1(stored), QString::number(taken))};
    // In refused rows taken is the default, so the expected line names the default that was used
    // instead of the stored value.
    QCOMPARE(refused, logged ? expected : QStringList());
    // The file keeps the operator's value (blanks aside: the file is written anew by QSettings).
    QVERIFY(readAll(dir.file("cfg/velmar.cfg")).contains(key.toLatin1() + "=" + stored.trimmed() + "\n"));
}

QTEST_APPLESS_MAIN(TestSettingsService)
#include "tst_settingsservice.moc"
