// Address cells and fields of the configuration window: what the checks before saving and
// sending say of a text, and what the collected configuration carries for a text they accept.
// Both read an address the same way, so an accepted text never travels as another address.
#include "configwindow_fixture.h"

#include "config/configparamtable.h"
#include "platform/scriptedseam.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace configtest;

class TestConfigAddress : public QObject
{
    Q_OBJECT

private slots:
    void wanCell_data();
    void wanCell();
    void addressField_data();
    void addressField();
    void everyAddressFieldNamed_data();
    void everyAddressFieldNamed();
    void blankDoesNotHideAClash();
    void wanPort_data();
    void wanPort();
    void emptySpdAddressRefusedAsAddress();
};

namespace {

constexpr int WanRow = 4;                       // "Уд. АТС 5", record "UAC97"
constexpr int AddressAt = 57;                   // offsets in the 77-byte record
constexpr int SipPortAt = 70;

// validateForm, answering the one box of a refusal when one is expected: "title|text" of that
// box, empty when the form passed without a box.
QString checked(Window &w, platform::ScriptedSeam &seam, bool refusalExpected)
{
    const int boxes = seam.boxes.size();
    if (refusalExpected)
        seam.answerBox(QStringLiteral("OK"));
    const bool ok = w->validateForm();
    if (seam.boxes.size() == boxes)
        return ok ? QString() : QStringLiteral("<refused without a box>");
    if (ok || seam.boxes.size() != boxes + 1)
        return QStringLiteral("<boxes while passing>");
    return seam.boxes.last().title + QLatin1Char('|') + seam.boxes.last().text;
}

QByteArray collectedValue(Window &w, const QString &component, const QString &name)
{
    w->collectAllParams();
    return ConfigParamTable::instance()->value(component, name);
}

} // namespace

void TestConfigAddress::wanCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("sent");          // the address as a field sends it as text
    QTest::addColumn<QByteArray>("address");    // the record's four address bytes
    QTest::addColumn<int>("sipPort");

    const QByteArray tenOne = QByteArray::fromHex("0a000001");
    QTest::newRow("address") << "10.0.0.1" << true << "10.0.0.1" << tenOne << 5060;
    QTest::newRow("blank after") << "10.0.0.1 " << true << "10.0.0.1" << tenOne << 5060;
    QTest::newRow("blank before") << " 10.0.0.1" << true << "10.0.0.1" << tenOne << 5060;
    QTest::newRow("tabs around") << "\t10.0.0.1\t" << true << "10.0.0.1" << tenOne << 5060;
    QTest::newRow("blank before the port") << "10.0.0.1 :5070" << true << "<cell only>" << tenOne << 5070;
    QTest::newRow("port") << "192.168.10.20:5080" << true << "<cell only>" << QByteArray::fromHex("c0a80a14") << 5080;
    QTest::newRow("leading zeros read as decimal") << "010.000.000.001" << true << "10.0.0.1" << tenOne << 5060;
    QTest::newRow("highest")
        << "255.255.255.255" << true << "255.255.255.255" << QByteArray::fromHex("ffffffff") << 5060;
    QTest::newRow("empty: no address") << "" << true << "" << QByteArray(4, '\0') << 5060;
    QTest::newRow("blanks only: no address") << "   " << true << "" << QByteArray(4, '\0') << 5060;
    for (const char *bad : {"10.0.0.256", "1.2.3", "a.b.c.d", "1.2.3.4.5", "1000.0.0.1", "0010.0.0.1", "10.0 .0.1",
                            "-1.0.0.1", "10.0.0.256:5070"})
        QTest::newRow(bad) << bad << false << QString() << QByteArray() << 0;
}

// A remote station's address cell (the "СПД (WAN)" table), with a login so that the SIP port
// is sent too.
void TestConfigAddress::wanCell()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, address);
    QFETCH(int, sipPort);
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    w.ui->tableWidget_15->item(WanRow, 0)->setText(QStringLiteral("peer"));
    w.ui->tableWidget_15->item(WanRow, 2)->setText(text);

    const QString expected = accepted ? QString()
                                      : QStringLiteral("Внимание!|Неверный IP-адрес в таблице 'СПД (WAN)'!\n"
                                                       "Строка '5', столбец 'IP'!");
    QCOMPARE(checked(w, seam, !accepted), expected);
    if (!accepted)
        return;
    const QByteArray record = collectedValue(w, "RTP", "UAC97");
    QCOMPARE(record.size(), 77);
    QCOMPARE(record.mid(AddressAt, 4).toHex(), address.toHex());
    QCOMPARE((quint8(record.at(SipPortAt)) << 8) | quint8(record.at(SipPortAt + 1)), sipPort);
    QCOMPARE(record.mid(17, 4), QByteArray("peer"));
}

void TestConfigAddress::addressField_data()
{
    wanCell_data();
}

// An address field (the preferred DNS address): refused with its label, or sent as the address.
void TestConfigAddress::addressField()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, sent);
    if (sent == QLatin1String("<cell only>"))
        QSKIP("a field holds no port");
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    w.ui->lineEdit_SSPD_DNS_prime->setText(text);

    const QString expected = accepted ? QString()
                                      : QStringLiteral("Внимание!|Неверный IP-адрес в поле "
                                                       "'Предпочитаемый адрес DNS СПД SIP-сервера'!");
    QCOMPARE(checked(w, seam, !accepted), expected);
    if (!accepted)
        return;
    const QByteArray value = collectedValue(w, "SipServer", "SSPD_DNS_prime");
    // No address: no entry at all.
    QCOMPARE(value.isNull(), sent.isEmpty());
    QCOMPARE(QString::fromUtf8(value), sent);
}

void TestConfigAddress::everyAddressFieldNamed_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("key");
    QTest::newRow("SPD address") << 104 << "lineEdit" << "СПД IP" << "SipServer" << "SSPDIP";
    QTest::newRow("gateway") << 104 << "lineEdit_SSPD_gateway" << "Основной шлюз СПД" << "SipServer" << "SSPD_gateway";
    QTest::newRow("alternative DNS") << 104 << "lineEdit_SSPD_DNS_altr" << "Альтернативный адрес DNS СПД SIP-сервера"
                                     << "SipServer" << "SSPD_DNS_altr";
    QTest::newRow("SIP server, PAO4K")
        << 106 << "lineEdit_17" << "IP-адрес SIP-сервера" << "PAO4K" << "SIP_SERVER_IP";
    QTest::newRow("UA agent") << 106 << "lineEdit_UA_IP_ADDR" << "IP-адрес UA-агента" << "PAO4K" << "UA_IP_ADDR";
}

// Every field the collectors send as an address is checked and named by its label. The SIP
// server and UA agent fields are the operator's own only with the internal SIP server switched
// on (type 106); otherwise they follow the SPD address.
void TestConfigAddress::everyAddressFieldNamed()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, component);
    QFETCH(QString, key);
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(type);
    if (type == 106) {
        w.ui->checkBox_SIPserverOn->setChecked(true);
        w->on_checkBox_SIPserverOn_clicked(true);
    }
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(QStringLiteral("10.1.1"));
    w->copySpdAddress();                        // as both buttons do before the checks
    QCOMPARE(checked(w, seam, true), QStringLiteral("Внимание!|Неверный IP-адрес в поле '%1'!").arg(label));

    edit->setText(QStringLiteral(" 10.1.1.7 "));
    w->copySpdAddress();
    QCOMPARE(checked(w, seam, false), QString());
    QCOMPARE(collectedValue(w, component, key), QByteArray("10.1.1.7"));
    if (field == QLatin1String("lineEdit")) {
        // The fields that follow the SPD address take it without its blanks.
        const ConfigParamTable &t = *ConfigParamTable::instance();
        QCOMPARE(t.value("PAO4K", "SIP_SERVER_IP"), QByteArray("10.1.1.7"));
        QCOMPARE(t.value("SipServer", "serverrealm"), QByteArray("10.1.1.7"));
        QCOMPARE(t.value("B2B", "DISA_UA_IP"), QByteArray("10.1.1.7"));
    }
}

// A remote station's address that equals the SPD address only once its blanks or leading
// zeros are read away still clashes with it.
void TestConfigAddress::blankDoesNotHideAClash()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    const QString clash = QStringLiteral("Внимание!|СПД IP совпадает с IP одной из удаленных АТС!\n"
                                         " Необходимо изменить IP удаленной АТС!");
    w.ui->lineEdit->setText(QStringLiteral("192.168.1.8"));
    for (const char *cell : {"192.168.1.8 ", " 192.168.1.8:5070", "192.168.001.008"}) {
        w.ui->tableWidget_15->item(WanRow, 2)->setText(QString::fromLatin1(cell));
        QCOMPARE(checked(w, seam, true), clash);
    }
}

void TestConfigAddress::wanPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("sipPort");           // -1: refused
    QTest::newRow("above 65535") << "10.0.0.1:99999" << "peer" << -1;
    QTest::newRow("65536") << "10.0.0.1:65536" << "peer" << -1;
    QTest::newRow("letters") << "10.0.0.1:abc" << "peer" << -1;
    QTest::newRow("empty after the colon") << "10.0.0.1:" << "peer" << -1;
    QTest::newRow("zero") << "10.0.0.1:0" << "peer" << -1;
    QTest::newRow("two ports") << "10.0.0.1:5060:5070" << "peer" << -1;
    QTest::newRow("bad port without login") << "10.0.0.1:abc" << "" << -1;
    QTest::newRow("highest") << "10.0.0.1:65535" << "peer" << 65535;
    QTest::newRow("lowest") << "10.0.0.1:1" << "peer" << 1;
    QTest::newRow("blanks around the port") << "10.0.0.1: 5070 " << "peer" << 5070;
    QTest::newRow("no colon keeps 5060") << "10.0.0.1" << "peer" << 5060;
    QTest::newRow("empty login keeps 0") << "10.0.0.1:5070" << "" << 0;
}

// The port after a remote station's address: refused with row and column, or sent as given.
void TestConfigAddress::wanPort()
{
    QFETCH(QString, text);
    QFETCH(QString, login);
    QFETCH(int, sipPort);
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    w.ui->tableWidget_15->item(WanRow, 0)->setText(login);
    w.ui->tableWidget_15->item(WanRow, 2)->setText(text);
    const QString expected = sipPort >= 0 ? QString()
                                          : QStringLiteral("Внимание!|Неверный порт в таблице 'СПД (WAN)'!\n"
                                                           "Строка '5', столбец 'IP'!");
    QCOMPARE(checked(w, seam, sipPort < 0), expected);
    if (sipPort < 0)
        return;
    const QByteArray record = collectedValue(w, "RTP", "UAC97");
    QCOMPARE((quint8(record.at(SipPortAt)) << 8) | quint8(record.at(SipPortAt + 1)), sipPort);
}

// An empty SPD address is no address of the station, not a clash with the empty remote cells.
void TestConfigAddress::emptySpdAddressRefusedAsAddress()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    for (const char *text : {"", "   "}) {
        w.ui->lineEdit->setText(QString::fromLatin1(text));
        QCOMPARE(checked(w, seam, true), QStringLiteral("Внимание!|Неверный IP-адрес в поле 'СПД IP'!"));
    }
}

QTEST_MAIN(TestConfigAddress)
#include "tst_configaddress.moc"
