/*
 * Table-driven tests of configchecks::checkForm and checkFieldLengths, run without a GUI.
 * passing() builds a FormValues that every check accepts; each data row copies it, spoils one or
 * more values and names the message expected, empty when the form should pass. checks() compares
 * both the ok flag and the message, so a row with several faults also pins which check reports
 * first. ntpPeriodSideEffect checks the period the result carries back. fieldLengths fills a local
 * ConfigParamTable and checks the byte limits on parameter names and values.
 */
#include "config/configchecks.h"

#include <QtTest>

using namespace configchecks;

class TestConfigChecks : public QObject
{
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void ntpPeriodSideEffect();
    void fieldLengths_data();
    void fieldLengths();
};

// Values that pass every check.
static FormValues passing()
{
    FormValues v;
    v.managementUserNames << "quarn";
    v.ntpServer1 = "pool.ntp.org";
    v.ntpPeriod = "60";
    // The SPD address must be set: left empty, it equals the empty WAN cells and is reported as a
    // clash (see "empty SPD against empty WAN cells").
    v.spdAddress = "192.168.1.8";
    // One entry per row of the WAN table; index 511 is reported as row '512', so messages number
    // rows from 1.
    for (int i = 0; i < 512; ++i)
        v.wanAddresses << QString();
    v.wanAddresses[0] = "10.0.0.1";
    v.wanAddressHeader = "IP                ";      // with the blanks of the table's header
    v.filterHeaders << "Вызывающий" << "Вызываемый" << "Направление";
    // One complete filter row with a value under each of the three headers; a row with an empty
    // cell is refused.
    v.filterRows << QStringList{"1", "2", "3"};
    // One time-out per FXS subscriber; index 9 is reported as subscriber 10.
    for (int i = 0; i < 32; ++i)
        v.directCallTimeouts << "0";
    return v;
}

// Lets FormValues serve as a QTest data column for addColumn and QFETCH.
Q_DECLARE_METATYPE(configchecks::FormValues)

void TestConfigChecks::checks_data()
{
    QTest::addColumn<FormValues>("values");
    QTest::addColumn<QString>("message");

    QTest::newRow("all pass") << passing() << QString();

    FormValues noUsers = passing();
    noUsers.managementUserNames.clear();
    noUsers.mac.clear();
    noUsers.macByHand = true;              // also wrong, but the user list is reported first
    QTest::newRow("no users first")
        << noUsers << "Список пользователей пуст!\nНеобходимо добавить минимум одного пользователя!";

    // While a server is set, only these two texts are refused as a period; "00" below passes.
    for (const char *period : {"", "0"}) {
        FormValues v = passing();
        v.ntpPeriod = period;
        QTest::newRow(qPrintable(QString("NTP period '%1'").arg(period)))
            << v << "Период синхронизации по NTP\nне заполнен или равен 0!";
    }
    FormValues zeros = passing();
    zeros.ntpPeriod = "00";
    QTest::newRow("NTP period 00 passes") << zeros << QString();

    FormValues macEmpty = passing();
    macEmpty.macByHand = true;
    QTest::newRow("MAC empty") << macEmpty << "MAC-адрес СПД не заполнен!";
    FormValues mac11 = passing();
    mac11.macByHand = true;
    mac11.mac = "0a0b0c0d0e0";
    QTest::newRow("MAC 11 digits") << mac11 << "Неверный формат MAC-адреса СПД!";
    // Copied from mac11 so that macByHand stays on and only the digit count changes.
    FormValues mac12 = mac11;
    mac12.mac = "0a0b0c0d0e0f";
    QTest::newRow("MAC 12 digits") << mac12 << QString();
    // With macByHand off the MAC text is not examined, so even "x" passes.
    FormValues macNotByHand = passing();
    macNotByHand.mac = "x";
    QTest::newRow("MAC not examined") << macNotByHand << QString();

    // Addresses: after the MAC, fields before the remote stations' cells, both before the clashes.
    const QString badCell = "Неверный IP-адрес в таблице 'СПД (WAN)'!\nСтрока '10', столбец 'IP'!";
    FormValues cell = passing();
    cell.wanAddresses[9] = "1.2.3";
    cell.spdAddress.clear();                // would clash with the empty cells
    QTest::newRow("WAN address before the clashes") << cell << badCell;
    // Still carries the bad cell of row 10, so this row shows the address fields are checked
    // before the cells; the SPD IP text with a leading blank is accepted.
    FormValues field = cell;
    field.addressFields = {{"СПД IP", " 192.168.1.8"}, {"Основной шлюз СПД", "10.0.0.256"}};
    QTest::newRow("address field before WAN cells") << field << "Неверный IP-адрес в поле 'Основной шлюз СПД'!";
    // Holds a bad field and a bad cell as well as an empty hand-entered MAC; the MAC message wins.
    FormValues macFirst = field;
    macFirst.macByHand = true;
    QTest::newRow("MAC before addresses") << macFirst << "MAC-адрес СПД не заполнен!";
    FormValues lastRow = passing();
    lastRow.wanAddresses[511] = "a.b.c.d";
    QTest::newRow("last WAN row") << lastRow << "Неверный IP-адрес в таблице 'СПД (WAN)'!\nСтрока '512', столбец 'IP'!";

    const QString spdClash = "СПД IP совпадает с IP одной из удаленных АТС!\n Необходимо изменить IP удаленной АТС!";
    FormValues spd = passing();
    spd.wanAddresses[511] = "192.168.1.8";
    QTest::newRow("SPD equals last WAN row") << spd << spdClash;
    FormValues spdPort = passing();
    spdPort.wanAddresses[7] = "192.168.1.8:5070";
    QTest::newRow("SPD equals WAN address with port") << spdPort << spdClash;
    // Its text begins with the SPD address, yet it is another address, so no clash is reported.
    FormValues spdPrefix = passing();
    spdPrefix.wanAddresses[7] = "192.168.1.80:5070";
    QTest::newRow("a longer address does not clash") << spdPrefix << QString();
    FormValues spdBlanks = passing();
    spdBlanks.spdAddress = "192.168.1.8 ";
    spdBlanks.wanAddresses[7] = " 192.168.001.008 :5070";
    QTest::newRow("SPD equals WAN address read past blanks and zeros") << spdBlanks << spdClash;
    FormValues spdEmpty = passing();
    spdEmpty.spdAddress.clear();
    QTest::newRow("empty SPD against empty WAN cells") << spdEmpty << spdClash;
    // The form's SPD field is a required address: empty, it is refused as such, not as a clash.
    const QString badSpd = "Неверный IP-адрес в поле 'СПД IP'!";
    for (const char *text : {"", "  "}) {
        FormValues v = spdEmpty;
        // The third member marks the field as required: with it an empty or blank text is refused,
        // while the gateway below, without it, passes empty.
        v.addressFields = {{"СПД IP", QString::fromLatin1(text), true}};
        QTest::newRow(qPrintable(QString("SPD field '%1'").arg(text))) << v << badSpd;
    }
    FormValues spdSet = passing();
    spdSet.addressFields = {{"СПД IP", "192.168.1.8", true}, {"Основной шлюз СПД", "", false}};
    QTest::newRow("SPD field set, gateway empty") << spdSet << QString();

    // The port after the colon of a remote station's address: a decimal number from 1 to 65535.
    const QString badPort = "Неверный порт в таблице 'СПД (WAN)'!\nСтрока '3', столбец 'IP'!";
    // Cells for row 3 (index 2). Signs, inner blanks, zero, a second colon and values over 65535
    // are refused; blanks around the port are accepted, as is ":5070" with no address before the
    // colon.
    const struct { const char *cell; bool ok; } ports[] = {
        {"10.0.0.1:99999", false}, {"10.0.0.1:65536", false}, {"10.0.0.1:abc", false},
        {"10.0.0.1:", false},      {"10.0.0.1:0", false},     {"10.0.0.1:-5", false},
        {"10.0.0.1:+5", false},    {"10.0.0.1:5060:1", false}, {"10.0.0.1:50 60", false},
        {"10.0.0.1:65535", true},  {"10.0.0.1:1", true},      {"10.0.0.1: 5070 ", true},
        {"10.0.0.1", true},        {":5070", true},
    };
    for (const auto &p : ports) {
        FormValues v = passing();
        v.wanAddresses[2] = QString::fromLatin1(p.cell);
        QTest::newRow(qPrintable(QString("WAN port '%1'").arg(p.cell))) << v << (p.ok ? QString() : badPort);
    }
    FormValues portAfterAddress = passing();
    // Both the address and the port are wrong here; only the address is reported.
    portAfterAddress.wanAddresses[2] = "10.0.0.256:99999";
    QTest::newRow("WAN address checked before its port")
        << portAfterAddress << "Неверный IP-адрес в таблице 'СПД (WAN)'!\nСтрока '3', столбец 'IP'!";

    FormValues dns1 = passing();
    dns1.dnsPrime = "10.0.0.1";
    QTest::newRow("preferred DNS")
        << dns1
        << "Предпочитаемый адрес DNS СПД SIP-сервера совпадает с IP одной из удаленных АТС!\n Необходимо изменить IP удаленной АТС!";
    FormValues dns2 = passing();
    dns2.dnsAltr = "10.0.0.1";
    // The cell carries a port, and the alternative DNS address still clashes with the address
    // before it.
    dns2.wanAddresses[0] = "10.0.0.1:5060";
    QTest::newRow("alternative DNS with port")
        << dns2
        << "Альтернативный адрес DNS СПД SIP-сервера совпадает с IP одной из удаленных АТС!\n Необходимо изменить IP удаленной АТС!";

    FormValues dnsBlanks = passing();
    dnsBlanks.dnsPrime = "  ";              // no address, like an empty field: not compared
    dnsBlanks.dnsAltr = "\t";
    QTest::newRow("DNS fields of blanks") << dnsBlanks << QString();

    // Member pointers let one loop empty each of the four secretary fields in turn; each field
    // gives three rows: shown and refused, hidden and passing, secretary off and passing.
    const struct { const char *name; FormValues::Field FormValues::*field; const char *message; } secretary[] = {
        {"port", &FormValues::disaPort, "Неверные настройки доп. функции!\nПорт IP UA-агента не заполнен!"},
        {"login", &FormValues::disaLogin, "Неверные настройки доп. функции!\nИмя пользователя UA-агента не заполнено!"},
        {"password", &FormValues::disaPassword, "Неверные настройки доп. функции!\nПароль пользователя UA-агента не заполнен!"},
        {"number", &FormValues::secretaryNumber, "Неверные настройки доп. функции!\nНомер секретаря не заполнен!"},
    };
    for (const auto &s : secretary) {
        FormValues v = passing();
        v.secretaryOn = true;
        // Fills all four fields first, so that the one emptied next is the only fault.
        v.disaPort.text = v.disaLogin.text = v.disaPassword.text = v.secretaryNumber.text = "1";
        (v.*(s.field)).text.clear();
        QTest::newRow(qPrintable(QString("secretary %1").arg(s.name))) << v << QString::fromUtf8(s.message);
        (v.*(s.field)).shown = false;       // hidden (type 106): not examined, whatever tab is shown
        QTest::newRow(qPrintable(QString("secretary %1 hidden").arg(s.name))) << v << QString();
        // The field stays empty and is shown again, yet the row passes: with the secretary off
        // none of the four is examined.
        v.secretaryOn = false;
        (v.*(s.field)).shown = true;
        QTest::newRow(qPrintable(QString("secretary %1 off").arg(s.name))) << v << QString();
    }

    FormValues filter = passing();
    // The second row's first cell is empty; the message names row 2 and that column's header.
    filter.filterRows << QStringList{"", "5", "6"};
    QTest::newRow("filter row 2 column 1")
        << filter << "Ячейка таблицы фильтрации не заполнена!\nСтрока '2', столбец 'Вызывающий'!";
    FormValues noFilter = passing();
    noFilter.filterRows.clear();
    QTest::newRow("no filter rows") << noFilter << QString();

    const QString timeout = "Время до прямого вызова должно быть числом от 0 до 255!\nАбонент FXS %1!";
    // Out-of-range and non-numeric texts at index 9 are all reported as subscriber 10.
    for (const char *bad : {"256", "300", "-1", "abc"}) {
        FormValues v = passing();
        v.directCallTimeouts[9] = bad;
        QTest::newRow(qPrintable(QString("DIRCALL time-out %1").arg(bad))) << v << timeout.arg(10);
    }
    // Empty, 0 and 255 pass, here at the last subscriber.
    for (const char *good : {"", "0", "255"}) {
        FormValues v = passing();
        v.directCallTimeouts[31] = good;
        QTest::newRow(qPrintable(QString("DIRCALL time-out '%1'").arg(good))) << v << QString();
    }
}

void TestConfigChecks::checks()
{
    QFETCH(FormValues, values);
    QFETCH(QString, message);
    const Result r = checkForm(values);
    // ok must be true exactly when the row expects no message.
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(r.message, message);
}

void TestConfigChecks::ntpPeriodSideEffect()
{
    FormValues v = passing();
    // No NTP server with an empty period passes, and the result carries "0" back as the period to
    // use.
    v.ntpServer1.clear();
    v.ntpPeriod = "";
    Result r = checkForm(v);
    QVERIFY(r.ok);
    QCOMPARE(r.ntpPeriod, QString("0"));
    // The change stands even when a later check fails.
    v.macByHand = true;
    // The MAC check now fails, and the period "0" is still returned alongside the refusal.
    r = checkForm(v);
    QVERIFY(!r.ok);
    QCOMPARE(r.ntpPeriod, QString("0"));
    // With a server the period is left alone.
    QVERIFY(checkForm(passing()).ntpPeriod.isNull());
}

void TestConfigChecks::fieldLengths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("valueSize");
    QTest::addColumn<bool>("ok");
    QTest::newRow("255-byte value") << "CustomName" << 255 << true;
    QTest::newRow("256-byte value") << "CustomName" << 256 << false;
    QTest::newRow("255-byte name") << QString(255, 'n') << 1 << true;
    QTest::newRow("256-byte name") << QString(256, 'n') << 1 << false;
    // Each of these letters takes two bytes in UTF-8, so 128 of them exceed the 255-byte limit
    // though the name has only 128 characters.
    QTest::newRow("128 Cyrillic letters are 256 bytes") << QString(128, QChar(0x0436)) << 1 << false;
}

void TestConfigChecks::fieldLengths()
{
    QFETCH(QString, name);
    QFETCH(int, valueSize);
    QFETCH(bool, ok);
    // A local table, so the rows neither read nor change the shared ConfigParamTable::instance().
    ConfigParamTable t;
    t.set("ATC", "Revision", "\x06", 1);
    t.set("ATC", name, QByteArray(valueSize, 'v'), 1);
    const Result r = checkFieldLengths(t);
    QCOMPARE(r.ok, ok);
    if (!ok)
        QVERIFY(r.message.startsWith("Слишком длинное значение параметра '" + name.left(64) + "' компонента 'ATC'!"));
}

QTEST_GUILESS_MAIN(TestConfigChecks)
#include "tst_configchecks.moc"
