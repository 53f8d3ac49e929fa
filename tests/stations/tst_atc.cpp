/*
 * Qt Test cases for ATC, the station object. They cover the defaults of a fresh object and the
 * plain and HTML texts for each link state. They also cover time zone and extra info formatting,
 * the status counter and the two wrapping sequence counters, and the seven-byte identifier built
 * from address, port and slave address. The rest check lamp label order and per-station logging.
 * Each case builds its own ATC, and only the log case writes settings into the SettingsService
 * singleton. Each data-driven case pairs a _data slot that adds one row per input with a slot of
 * the same name that QFETCHes each column.
 */
#include "registry_fixture.h"
#include "stations/atc.h"

#include <QtTest>

class TestATC : public QObject
{
    Q_OBJECT

private slots:
    void freshObject();
    void linkStateTexts_data();
    void linkStateTexts();
    void setLastTimeMarksLinkPresent();
    void timeZone_data();
    void timeZone();
    void additionInfoTrimmed();
    void counters();
    void sequenceWrap_data();
    void sequenceWrap();
    void ident_data();
    void ident();
    void lampOrder();
    void setupLogWritesOwnFile();
};

// A default-constructed ATC must report id "0", link state 4 with previous state 0, placeholder
// texts for temperature, serial number and revision, and fast settings transfer on. It must also
// have 38 gray, non-blinking lamps with no label attached.
void TestATC::freshObject()
{
    ATC atc;
    QCOMPARE(atc.getId(), QString("0"));
    QCOMPARE(atc.getLinkState(), 4);
    QCOMPARE(atc.getPrevLinkState(), 0);
    QCOMPARE(atc.linkStateText(), QString(" (Не подключено)"));
    QCOMPARE(atc.getTemperature(), QString("---"));
    QCOMPARE(atc.getSerialNumber(), QString("---"));
    QCOMPARE(atc.getRevision(), QString("---"));
    QCOMPARE(atc.getDATSTime(), QString("----"));
    QVERIFY(atc.getSettingTransSpeed());
    QVERIFY(!atc.NTPResetFlag);
    QCOMPARE(atc.maxmsglength, 16000);
    QCOMPARE(atc.getWorkMode(), 0);
    QVERIFY(atc.getInWorkRelayText().contains("Изделие в работе"));
    QVERIFY(atc.getFailureRelayText().contains("Сбой в работе"));
    QCOMPARE(atc.lamps.size(), 38);
    for (const DiodRecord &lamp : qAsConst(atc.lamps)) {
        QCOMPARE(lamp.curBackColor, QString("gray"));
        QCOMPARE(lamp.curFrontColor, QString("gray"));
        QCOMPARE(lamp.curColor, QString("gray"));
        QVERIFY(!lamp.curBlinkValue);
        QCOMPARE(lamp.blinkPeriod, 0);
        QVERIFY(!lamp.label);
    }
    // The key list is compared as a whole in this order, so adding or removing a type designation
    // changes this expectation.
    QCOMPARE(atc.typeDesignations.keys(), (QList<int>{103, 104, 105, 106}));
    QCOMPARE(atc.typeDesignations.value(106), QString("ЖУВН.300100.003"));
    QCOMPARE(atc.typeDesignations.value(103), QString("ЖУВН.300100.002-01"));
}

// States 1 to 6 each have their own text, and 0 and 7, just outside that range, both fall back to
// the same error text. Plain text has a leading space and parentheses. HTML is lower case and,
// except for state 4, wrapped in a font colour tag.
void TestATC::linkStateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("html");
    QTest::newRow("1") << 1 << " (Связь есть)" << "<font color='green'>связь есть</font>";
    QTest::newRow("2") << 2 << " (Временно нет связи)" << "<font color='orange'>временно нет связи</font>";
    QTest::newRow("3") << 3 << " (Связь потеряна)" << "<font color='red'>связь потеряна</font>";
    QTest::newRow("4") << 4 << " (Не подключено)" << "не подключено";
    QTest::newRow("5") << 5 << " (Подключение...)" << "<font color='blue'>подключение...</font>";
    QTest::newRow("6") << 6 << " (Подключено)" << "<font color='green'>подключено</font>";
    QTest::newRow("0") << 0 << " (Ошибка)" << "<font color='red'>ошибка</font>";
    QTest::newRow("7") << 7 << " (Ошибка)" << "<font color='red'>ошибка</font>";
}

void TestATC::linkStateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, plain);
    QFETCH(QString, html);
    ATC atc;
    atc.setLinkState(state);
    QCOMPARE(atc.linkStateText(), plain);
    QCOMPARE(atc.linkStateHtml(), html);
}

// Setting a last time counts as hearing from the station: the state before the call (3) becomes
// the previous state, the current one becomes 1, and the time string is kept as given.
void TestATC::setLastTimeMarksLinkPresent()
{
    ATC atc;
    atc.setLinkState(3);
    atc.setLastTime("1700000000");
    QCOMPARE(atc.getPrevLinkState(), 3);
    QCOMPARE(atc.getLinkState(), 1);
    QCOMPARE(atc.getLastTime(), QString("1700000000"));
}

// The zone is padded to two digits with a leading zero; 255 shows that wider values are not cut,
// so the text can run to three digits.
void TestATC::timeZone_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("5") << 5 << "05";
    QTest::newRow("9") << 9 << "09";
    QTest::newRow("10") << 10 << "10";
    QTest::newRow("255") << 255 << "255";
}

void TestATC::timeZone()
{
    QFETCH(int, zone);
    QFETCH(QString, text);
    ATC atc;
    atc.setTimeZone(quint8(zone));
    QCOMPARE(atc.getTimeZone(), text);
}

// Blanks and line breaks at both ends are removed while inner newlines and spaces stay; input of
// only whitespace becomes empty.
void TestATC::additionInfoTrimmed()
{
    ATC atc;
    atc.setAdditionInfo("  \n узел связи\nкорпус 2 \t\n");
    QCOMPARE(atc.getAdditionInfo(), QString("узел связи\nкорпус 2"));
    atc.setAdditionInfo(" \n\t ");
    QCOMPARE(atc.getAdditionInfo(), QString());
}

// nextStatusMsgCounter returns the current value and then steps it, so after setting 0 the first
// call gives 0. The cancel flag is a plain setter and getter, checked both ways.
void TestATC::counters()
{
    ATC atc;
    atc.setStatusMsgCounter(0);
    QCOMPARE(atc.nextStatusMsgCounter(), 0);
    QCOMPARE(atc.nextStatusMsgCounter(), 1);
    QCOMPARE(atc.nextStatusMsgCounter(), 2);

    atc.setReadSettingsCancelled(true);
    QVERIFY(atc.isReadSettingsCancelled());
    atc.setReadSettingsCancelled(false);
    QVERIFY(!atc.isReadSettingsCancelled());
}

// Unlike the status counter, these sequences step before returning, so a start of 0 gives 1 first.
// After 255 they wrap to 0, and a start above 255 behaves like 255, giving 0 next rather than
// 1001.
void TestATC::sequenceWrap_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("from 0") << 0 << QList<int>{1, 2, 3};
    QTest::newRow("254") << 254 << QList<int>{255, 0, 1};
    QTest::newRow("255") << 255 << QList<int>{0, 1};
    QTest::newRow("larger than 255") << 1000 << QList<int>{0, 1};
}

// Both counters get the same start and are stepped in turn, so each row checks that they wrap
// alike and that stepping one does not move the other.
void TestATC::sequenceWrap()
{
    QFETCH(int, start);
    QFETCH(QList<int>, expected);
    ATC atc;
    atc.setSettingsReqSeq(start);
    atc.setSendSettingsSeq(start);
    for (int value : expected) {
        QCOMPARE(atc.nextSettingsReqSeq(), value);
        QCOMPARE(atc.nextSendSettingsSeq(), value);
    }
}

void TestATC::ident_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("slave");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("10.0.0.1:1080") << "10.0.0.1" << "1080" << 1 << QByteArray::fromHex("0a000001043801");
    QTest::newRow("192.168.1.10") << "192.168.1.10" << "5000" << 7 << QByteArray::fromHex("c0a8010a138807");
    QTest::newRow("port cut to 16 bits") << "10.0.0.1" << "70000" << 1 << QByteArray::fromHex("0a000001117001");
    QTest::newRow("port 65535") << "255.255.255.255" << "65535" << 255 << QByteArray::fromHex("ffffffffffffff");
    QTest::newRow("empty port") << "10.1.1.1" << "" << 1 << QByteArray::fromHex("0a010101000001");
    QTest::newRow("port not a number") << "10.1.1.1" << "50:60" << 1 << QByteArray::fromHex("0a010101000001");
    QTest::newRow("not an address") << "station" << "1080" << 1 << QByteArray::fromHex("00000000043801");
    QTest::newRow("three parts") << "1.2.3" << "1080" << 1 << QByteArray::fromHex("00000000043801");
    QTest::newRow("part above 255") << "10.0.0.256" << "1080" << 1 << QByteArray::fromHex("00000000043801");
    QTest::newRow("leading zero is decimal") << "010.0.0.1" << "1080" << 1 << QByteArray::fromHex("0a000001043801");
    QTest::newRow("empty address") << "" << "1080" << 1 << QByteArray::fromHex("00000000043801");
}

// makeATCIDent is static, so no ATC is built. Size is checked first, then hex forms are compared
// so a failure prints readable bytes.
void TestATC::ident()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(int, slave);
    QFETCH(QByteArray, bytes);
    const QByteArray ident = ATC::makeATCIDent(ip, port, quint8(slave));
    QCOMPARE(ident.size(), 7);
    QCOMPARE(ident.toHex(), bytes.toHex());
}

// diodLabelName maps a lamp index to a label widget name; the samples pin the group boundaries,
// and index 38, one past the 38 lamps of a fresh ATC, returns null.
void TestATC::lampOrder()
{
    QCOMPARE(QString(stations::diodLabelName(0)), QString("label_diod1"));
    QCOMPARE(QString(stations::diodLabelName(3)), QString("label_diod_failure"));
    QCOMPARE(QString(stations::diodLabelName(5)), QString("label_diodWAN"));
    QCOMPARE(QString(stations::diodLabelName(7)), QString("label_diodX1_3"));
    QCOMPARE(QString(stations::diodLabelName(21)), QString("label_diodX8_3"));
    QCOMPARE(QString(stations::diodLabelName(22)), QString("label_diodX1_2"));
    QCOMPARE(QString(stations::diodLabelName(37)), QString("label_diodX8_4"));
    QVERIFY(!stations::diodLabelName(38));
}

// The log folder and the ATClog access level are set through the settings singleton before
// setupLog, and the expected file name holds the id, so setId comes first. With level 5, a line at
// level 5 is written and one at level 6 is dropped.
void TestATC::setupLogWritesOwnFile()
{
    registrytest::WorkFolder folder;
    Singleton<SettingsService>::instance()->setSettings("logPath", folder.path() + "/log/velmar/");
    Singleton<SettingsService>::instance()->setSettings("msgLevelAccess_ATClog", "5");
    ATC atc;
    atc.setId("123");
    atc.setupLog();
    atc.writeLog(5, "первая строка");
    atc.writeLog(6, "не пишется");
    const QString text = QString::fromUtf8(registrytest::readFile(folder.path() + "/log/velmar/ATC_123_Mainlog.log"));
    QVERIFY(text.startsWith(" | "));
    QVERIFY(text.contains("первая строка"));
    QVERIFY(!text.contains("не пишется"));
}

// QTEST_MAIN supplies main() and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestATC)
#include "tst_atc.moc"
