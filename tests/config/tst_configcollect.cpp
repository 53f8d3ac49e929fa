// Collecting the configuration window into the parameter table and applying a table back.
#include "configwindow_fixture.h"

#include "config/configparamtable.h"
#include "platform/scriptedseam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace configtest;

// Each slot builds its own configuration window through the fixture's Window, so no slot depends
// on state left by another, apart from the shared parameter table singleton that each slot
// overwrites before it reads it.
class TestConfigCollect : public QObject
{
    Q_OBJECT

private slots:
    void defaults104();
    void defaults103();
    void defaults106();
    void serviceBlockMarks_data();
    void serviceBlockMarks();
    void roundTrip_data();
    void roundTrip();
    void refusedRevisionChangesNothing();
    void outOfRangeEntriesSkipped();
    void echoAndBlockingFlags();
};

namespace {

// Fills the shared table singleton from the form, then returns a copy, so a later collect or apply
// on the singleton cannot change what the caller holds.
ConfigParamTable collected(Window &w)
{
    w->collectAllParams();
    return *ConfigParamTable::instance();
}

// Linear search by component and parameter name; the first match wins and -1 means absent, which
// the tests use as "left out of the table".
int indexOf(const ConfigParamTable &t, const QString &component, const QString &name)
{
    for (int i = 0; i < t.count(); ++i)
        if (t.at(i).componentName == component && t.at(i).paramName == name)
            return i;
    return -1;
}

// Records a component only when it differs from the previous entry, so it lists runs in table
// order; a component that appeared in two separate runs would be listed twice.
QStringList componentOrder(const ConfigParamTable &t)
{
    QStringList order;
    for (int i = 0; i < t.count(); ++i)
        if (order.isEmpty() || order.last() != t.at(i).componentName)
            order << t.at(i).componentName;
    return order;
}

// Parameter names of one component in table order, gathered across the whole table.
QStringList names(const ConfigParamTable &t, const QString &component)
{
    QStringList out;
    for (int i = 0; i < t.count(); ++i)
        if (t.at(i).componentName == component)
            out << t.at(i).paramName;
    return out;
}

// Compares entry by entry and stops at the first mismatch, because QCOMPARE and QVERIFY2 return
// from this helper; the failure message names the index, component and parameter, and prints
// values in hex so that binary values stay readable.
void compareTables(const ConfigParamTable &a, const ConfigParamTable &b)
{
    QCOMPARE(b.count(), a.count());
    for (int i = 0; i < a.count(); ++i) {
        const ConfigParam x = a.at(i), y = b.at(i);
        const QByteArray where = QStringLiteral("%1 %2/%3").arg(i).arg(x.componentName, x.paramName).toUtf8();
        QVERIFY2(x.componentName == y.componentName && x.paramName == y.paramName,
                 (where + " vs " + y.componentName.toUtf8() + "/" + y.paramName.toUtf8()).constData());
        QVERIFY2(x.paramValue == y.paramValue,
                 (where + " " + x.paramValue.toHex() + " vs " + y.paramValue.toHex()).constData());
        QVERIFY2(x.serviceBlock == y.serviceBlock, where.constData());
    }
}

// Empty cells have no item, so text is set on an existing item or a new one is created.
void setCell(QTableWidget *t, int row, int column, const QString &text)
{
    if (t->item(row, column))
        t->item(row, column)->setText(text);
    else
        t->setItem(row, column, new QTableWidgetItem(text));
}

// A missing cell widget fails the check and returns from this helper without touching any combo.
void setCombo(QTableWidget *t, int row, int column, int index)
{
    auto *combo = qobject_cast<QComboBox *>(t->cellWidget(row, column));
    QVERIFY(combo);
    combo->setCurrentIndex(index);
}

// Every kind of field away from its default.
void changeEverything(Window &w)
{
    // The station type decides which of the type-specific blocks below are changed, matching the
    // fields that each type collects.
    Ui::CONFIGDATS *ui = w.ui;
    const int type = w->stationType;
    ui->lineEdit->setText("10.20.30.40");
    ui->lineEdit_SSPD_mask->setText("255.255.255.0");
    ui->lineEdit_SSPD_gateway->setText("10.20.30.1");
    ui->lineEdit_SSPD_DNS_prime->setText("8.8.8.8");
    ui->lineEdit_SSPD_DNS_altr->setText("8.8.4.4");
    ui->checkBox_SSPD_DNS_check_state->setChecked(true);
    // setChecked does not emit clicked, so the slot is called by hand to enable the fields that
    // depend on the box, as an operator's click would.
    w->on_checkBox_SSPD_DNS_check_state_clicked(true);
    ui->spinBox_SSPD_DNS_period->setValue(7);
    w->on_checkBox_4_clicked(true);
    ui->lineEdit_SPD_MAC->setText("0a1b2c3d4e5f");
    ui->lineEdit_2->setText("сервер");
    ui->lineEdit_3->setText("5062");
    ui->lineEdit_8->setText("1800");
    ui->checkBox_DumpSP->setChecked(true);
    w->filterCallers = QStringList{"1", "2"};
    // The ampersand, angle bracket and quote are kept as text; roundTrip checks that the first
    // match survives collect and apply unchanged.
    w->filterMatches = QStringList{"3&<\"", "4"};
    w->filterResults = QStringList{"Внешний", "x"};
    // The filter lists live outside the form until fillFilterTable shows them, which is what
    // collecting reads.
    w->fillFilterTable();
    // Accounts.
    setCell(ui->tableWidget_8, 0, 0, "5001");
    setCell(ui->tableWidget_8, 0, 1, "пароль");
    setCell(ui->tableWidget_8, 2, 10, "777");
    setCell(ui->tableWidget_8, 2, 11, "200");
    setCell(ui->tableWidget_9, 0, 0, "ip1");
    setCell(ui->tableWidget_9, 0, 1, "pw1");
    // Row 55 is the last of the 56 IP phone rows, and row 511 below is the last of the 512 WAN
    // rows, so both ends of each table are covered.
    setCombo(ui->tableWidget_9, 0, 6, 3);
    setCell(ui->tableWidget_9, 55, 0, "ip56");
    setCombo(ui->tableWidget_9, 55, 6, 0);
    setCell(ui->tableWidget_15, 0, 0, "gw");
    setCell(ui->tableWidget_15, 0, 1, "gwpw");
    setCell(ui->tableWidget_15, 0, 2, "10.0.0.5:5070");
    setCell(ui->tableWidget_15, 0, 3, "A0B1C2D3E4F5");
    setCombo(ui->tableWidget_15, 0, 4, 2);
    setCombo(ui->tableWidget_15, 0, 6, 1);
    setCell(ui->tableWidget_15, 511, 0, "last");
    setCell(ui->tableWidget_15, 511, 2, "10.0.0.9");
    // Flags.
    w->echoPortFlags[0] = 1;
    w->echoPortFlags[31] = 1;
    w->showEchoFlags();
    ui->checkBox_35->setChecked(false);
    // Blocking flags, the key table and lineEdit_18 are changed only on 103; index 556 is the last
    // of the 557 port names.
    if (type == 103) {
        w->portBlockedFlags[0] = 1;
        w->portBlockedFlags[33] = 1;
        w->portBlockedFlags[44] = 1;
        w->portBlockedFlags[556] = 1;
        w->showBlockingFlags();
        setCell(ui->tableWidget_2, 7, 2, "#");
        setCell(ui->tableWidget_2, 0, 0, "4");
        ui->lineEdit_18->setText("9000");
        ui->checkBox_36->setChecked(false);
    }
    // Station settings.
    ui->spinBox->setValue(45);
    ui->checkBox_28->setChecked(true);      // SU debug detail on
    ui->checkBox_2->setChecked(false);      // APP fatal off
    ui->comboBox_ATCTimeShift->setCurrentIndex(7);
    ui->checkBox->setChecked(true);
    w->on_checkBox_clicked(true);
    ui->spinBox_ATCRegRestart->setValue(9);
    ui->spinBox_ATCRestartHour->setValue(4);
    ui->spinBox_ATCTimeWaitHook->setValue(12);
    ui->lineEdit_SNMP_Name->setText("Узел");
    ui->lineEdit_SNMP_Location->setText("Здание 1");
    ui->lineEdit_NTPServer1->setText("ntp1");
    ui->lineEdit_NTPServer2->setText("ntp2");
    ui->lineEdit_NTPUpdateTimer->setText("300");
    ui->lineEdit_SerialMsg_Size->setText("8000");
    w->managementUserNames << "оператор";
    w->managementUserDigests << "0123456789abcdef0123456789abcdef";
    w->fillUserTable();
    // Secretary mode.
    ui->checkBox_3->setChecked(type != 106);
    w->on_checkBox_3_clicked(type != 106);
    ui->lineEdit_B2B_DISA_UA_PORT->setText("5090");
    ui->lineEdit_B2B_DISA_UA_LOGIN->setText("disa");
    ui->lineEdit_B2B_DISA_UA_PASSWORD->setText("secret");
    ui->lineEdit_B2B_DISA_SECRETARY_NUMBER->setText("100");
    // These fields are changed on every type except 103.
    if (type != 103) {
        ui->lineEdit_17->setText("10.20.30.41");
        ui->lineEdit_68->setText("domain");
        ui->lineEdit_19->setText("5071");
        ui->lineEdit_UA_IP_ADDR->setText("10.20.30.42");
        ui->lineEdit_UA_IP_PORT->setText("5069");
        ui->spinBox_SLIC_DIAL_TIMEOUT->setValue(6);
        ui->spinBox_SLIC_DIAL_NUMBER_COUNT->setValue(11);
        ui->comboBox_SLIC_type->setCurrentIndex(0);
        ui->spinBox_SLIC_count->setValue(3);
        ui->spinBox_SLIC_ch_count->setValue(2);
        ui->radioButton_SLIC_DIAL_FINISH_BUTTON_1->setChecked(true);
        ui->checkBox_Dump_SIP_Packet->setChecked(true);
    }
    if (type == 106) {
        ui->lineEdit_FSS_localserverport_udp->setText("5080");
        ui->checkBox_5->setChecked(true);
        setCell(ui->tableWidget_conference, 1, 0, "2001");
        setCell(ui->tableWidget_conference, 31, 3, "2032");
        setCell(ui->tableWidget_conference_2, 0, 1, "300");
        setCell(ui->tableWidget_conference_2, 1, 1, "301");
    }
    // As saving and writing do before they collect.
    w->copySpdAddress();
}

} // namespace

void TestConfigCollect::defaults104()
{
    WorkFolder folder;
    Window w(104);
    const ConfigParamTable t = collected(w);
    // The run order of components; 104 has PAO4K where 103 has BAO.
    QCOMPARE(componentOrder(t), (QStringList{"SipServer", "RTP", "PAO4K", "B2B", "ATC"}));
    QCOMPARE(t.at(0).paramName, QString("SSPDIP"));
    QCOMPARE(t.at(0).paramValue, QByteArray("192.168.1.8"));
    // The first entry of every component run is marked 3; see serviceBlockMarks.
    QCOMPARE(t.at(0).serviceBlock, 3);
    // The last SipServer entry is marked 0, and the next entry already opens the RTP run.
    const int last = indexOf(t, "SipServer", "ls_localdb_record-route");
    QCOMPARE(t.at(last).serviceBlock, 0);
    QCOMPARE(t.at(last + 1).paramName, QString("UAC_count"));
    QCOMPARE(t.value("RTP", "UAC_count"), QByteArray::fromHex("025d"));
    // Every UAC record is 77 bytes long.
    QCOMPARE(t.value("RTP", "UAC604").size(), 77);
    QCOMPARE(t.value("PAO4K", "EchoCtrlPorts"), QByteArray::fromHex("ff0100000000"));
    QCOMPARE(t.value("ATC", "ULA_0"), QByteArray("quarn") + QByteArray::fromHex("f23f881fceb66194e8e2c3ce0114847c"));
    // Revision is 6 on 104 and 5 on 103; refusedRevisionChangesNothing relies on this.
    QCOMPARE(t.value("ATC", "Revision"), QByteArray::fromHex("06"));
    QVERIFY(indexOf(t, "ATC", "ATCRestartHour") >= 0);
    QVERIFY(indexOf(t, "SipServer", "DumpSP") >= 0);
    QVERIFY(indexOf(t, "SipServer", "SSPD_gateway") < 0);         // empty on 104: left out
    const ConfigParam crc = t.at(t.count() - 1);
    QCOMPARE(crc.paramName, QString("CFGCRCVALUE"));
    ConfigParamTable before = t;
    // The last entry is the CFGCRCVALUE, and its value equals the checksum of the collected table.
    QCOMPARE(crc.paramValue, before.checksum());
    // The window was opened for 10.1.2.3 and shows 192.168.1.8: the network changed.
    QCOMPARE(crc.serviceBlock, 4);
    // The two bytes are most significant first: the default timer of 60 gives 003c, and in
    // roundTrip 300 gives 012c.
    QCOMPARE(t.value("ATC", "NTPPeriod"), QByteArray::fromHex("003c"));
    // Collecting twice gives the same table.
    compareTables(t, collected(w));
}

void TestConfigCollect::defaults103()
{
    WorkFolder folder;
    Window w(103);
    const ConfigParamTable t = collected(w);
    QCOMPARE(componentOrder(t), (QStringList{"SipServer", "RTP", "BAO", "B2B", "ATC"}));
    // 103 collects no restart hour and no DumpSP, but always collects the gateway, even when it is
    // empty.
    QVERIFY(indexOf(t, "ATC", "ATCRestartHour") < 0);
    QVERIFY(indexOf(t, "SipServer", "DumpSP") < 0);
    QVERIFY(indexOf(t, "SipServer", "SSPD_gateway") >= 0);        // always on 103
    QCOMPARE(t.value("ATC", "Revision"), QByteArray::fromHex("05"));
    const QStringList bao = names(t, "BAO");
    QCOMPARE(bao.mid(0, 12), (QStringList{"NETMACAddress", "NETHostIP", "NETGatewayIP", "NETMask", "SIPTransportPort",
                                          "SIPServerIP", "SIPDomain", "SIPStartRTPPort", "SIPSupp100rel",
                                          "FXS0KeyCountCall", "FXS0TimeStartCall", "FXS0KeyCall"}));
    // BAO ends with the echo and blocking bit masks.
    QCOMPARE(bao.mid(bao.size() - 2), (QStringList{"EchoCtrlPorts", "BlockingPorts"}));
    QCOMPARE(t.value("BAO", "EchoCtrlPorts"), QByteArray::fromHex("ff0f00000000"));
    QCOMPARE(t.value("BAO", "BlockingPorts"), QByteArray::fromHex("00000000"));
    // Index 31 is the last of the 32 call keys, all "*" by default.
    QCOMPARE(t.value("BAO", "FXS31KeyCall"), QByteArray("*"));
    QCOMPARE(names(t, "B2B"), (QStringList{"ONOFF", "SIP_SERVER_IP", "SIP_SERVER_NAME", "SIP_SERVER_PORT", "DISA_UA_IP"}));
}

void TestConfigCollect::defaults106()
{
    WorkFolder folder;
    Window w(106);
    const ConfigParamTable t = collected(w);
    const QStringList b2b = names(t, "B2B");
    QCOMPARE(b2b.first(), QString("ONOFF"));
    QCOMPARE(b2b.last(), QString("DISA_UA_IP"));
    QCOMPARE(b2b.at(b2b.size() - 2), QString("debug"));
    QCOMPARE(t.value("B2B", "UAC_count"), QByteArray::fromHex("025d"));
    // On 106, B2B carries copies of the RTP UAC records. The copy is marked 1 because it sits
    // inside the B2B run, while in RTP it closes the run and is marked 0.
    QCOMPARE(t.value("B2B", "UAC604"), t.value("RTP", "UAC604"));
    QCOMPARE(t.at(indexOf(t, "B2B", "UAC604")).serviceBlock, 1);
    QCOMPARE(t.at(indexOf(t, "RTP", "UAC604")).serviceBlock, 0);
    QCOMPARE(t.at(indexOf(t, "B2B", "SSPDIP")).serviceBlock, 1);
    QCOMPARE(t.value("B2B", "debug"), QByteArray("off"));
}

void TestConfigCollect::serviceBlockMarks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("changed");
    // Eight rows: the defaults and the changed form for each of 103 to 106.
    for (int type : {103, 104, 105, 106}) {
        QTest::newRow(qPrintable(QString("%1 defaults").arg(type))) << type << false;
        QTest::newRow(qPrintable(QString("%1 changed").arg(type))) << type << true;
    }
}

void TestConfigCollect::serviceBlockMarks()
{
    QFETCH(int, type);
    QFETCH(bool, changed);
    WorkFolder folder;
    Window w(type);
    if (changed)
        changeEverything(w);
    const ConfigParamTable t = collected(w);
    // Per component run: first 3, last 0, the others 1; CFGCRCVALUE 0 or 4.
    for (int i = 0; i < t.count(); ++i) {
        const bool first = i == 0 || t.at(i - 1).componentName != t.at(i).componentName;
        const bool last = i == t.count() - 1 || t.at(i + 1).componentName != t.at(i).componentName;
        // First takes priority over last, so a run of a single entry gets 3. In a run of three
        // entries, the marks are 3, 1, 0.
        const int expected = first ? 3 : last ? 0 : 1;
        // The table's last entry is the CFGCRCVALUE; it is marked 0 or 4 according to the network
        // check, not by its place in a run.
        if (i == t.count() - 1) {
            QVERIFY(t.at(i).serviceBlock == 0 || t.at(i).serviceBlock == 4);
            continue;
        }
        QVERIFY2(t.at(i).serviceBlock == expected, qPrintable(t.at(i).componentName + "/" + t.at(i).paramName));
    }
}

void TestConfigCollect::roundTrip_data()
{
    serviceBlockMarks_data();
}

void TestConfigCollect::roundTrip()
{
    QFETCH(int, type);
    QFETCH(bool, changed);
    WorkFolder folder;
    Window a(type);
    if (changed)
        changeEverything(a);
    // Collecting from the first window puts its table in the singleton, and the copy is kept for
    // comparison.
    const ConfigParamTable first = collected(a);
    if (changed) {
        QCOMPARE(first.value("ATC", "NTPPeriod"), QByteArray::fromHex("012c"));
        QVERIFY(first.value("ATC", "ULA_1").startsWith(QString("оператор").toUtf8()));
    }

    Window b(type);
    *ConfigParamTable::instance() = first;
    QVERIFY(b->applyParamsToForm(true));
    const ConfigParamTable second = collected(b);
    compareTables(first, second);
    // Equal tables must also give an equal checksum entry.
    QCOMPARE(second.value("ATC", "CFGCRCVALUE"), first.value("ATC", "CFGCRCVALUE"));
    if (changed) {
        QCOMPARE(b.ui->lineEdit_NTPUpdateTimer->text(), QString("300"));
        QCOMPARE(b.ui->tableWidget_15->item(0, 2)->text(), QString("10.0.0.5:5070"));
        // Applying adds the default SIP port 5060 to an address that was entered without a port.
        QCOMPARE(b.ui->tableWidget_15->item(511, 2)->text(), QString("10.0.0.9:5060"));
        QCOMPARE(b->filterMatches.at(0), QString("3&<\""));
    }
}

void TestConfigCollect::refusedRevisionChangesNothing()
{
    WorkFolder folder;
    // The scripted seam records message boxes and answers them in the order they are queued.
    platform::ScriptedSeam seam;
    Window w(104);
    changeEverything(w);
    // Remembers the edited network settings, so the check at the end can show that a refused apply
    // does not overwrite them.
    w->rememberNetworkSettings();
    const ConfigParamTable before = collected(w);
    ConfigParamTable old = before;
    // Revision 5 against the window's 6 on type 104.
    old.set("ATC", "Revision", QByteArray::fromHex("05"), 1);
    *ConfigParamTable::instance() = old;
    clearLog();
    seam.answerBox("OK");
    // A revision mismatch makes the apply return false after one error box, log code 315, and no
    // change to the form or the remembered network.
    QVERIFY(!w->applyParamsToForm(true));
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes.at(0).title, QString("Ошибка"));
    QCOMPARE(seam.boxes.at(0).text, QString("Не совпадает ревизия конфигураций, ревизия ЦАТС: 5, ревизия ВЕЛМАР: 6"));
    QCOMPARE(logCodes(), QList<int>{315});
    QCOMPARE(w->rememberedNetwork.spdAddress, QString("10.20.30.40"));
    compareTables(before, collected(w));

    // No revision at all reads 0; types outside 103..106 are never refused.
    ConfigParamTable none;
    none.setText("SipServer", "servername", "x", 0);
    *ConfigParamTable::instance() = none;
    seam.answerBox("OK");
    QVERIFY(!w->applyParamsToForm(true));
    QCOMPARE(seam.boxes.last().text, QString("Не совпадает ревизия конфигураций, ревизия ЦАТС: 0, ревизия ВЕЛМАР: 6"));
    // Type 102 skips the revision check, and the servername value reaches lineEdit_2.
    Window other(102);
    *ConfigParamTable::instance() = none;
    QVERIFY(other->applyParamsToForm(true));
    QCOMPARE(other.ui->lineEdit_2->text(), QString("x"));
}

void TestConfigCollect::outOfRangeEntriesSkipped()
{
    WorkFolder folder;
    for (int type : {103, 106}) {
        Window w(type);
        ConfigParamTable t = collected(w);
        // The direct-call and key entries live in BAO on 103 and in PAO4K on 106.
        const char *c = type == 103 ? "BAO" : "PAO4K";
        // Each of these entries has an index out of range or a malformed index, apart from
        // room2_caller, which is valid.
        t.set(c, "UA33_DIRCALL", "999", 1);
        t.set(c, "UA0_DIRCALL_TIMEOUT", "\x05", 1);
        t.set(c, "UAx_DIRCALL", "1", 1);
        t.set(c, "FXS32KeyCall", "#", 1);
        t.set(c, "FXS-1KeyCountCall", "1", 1);
        t.set(c, "FXSKeyCall", "1", 1);
        t.set("B2B", "room5_1", "1", 1);
        t.set("B2B", "room1_33", "1", 1);
        t.set("B2B", "room0_caller", "1", 1);
        t.set("B2B", "room_match", "1", 1);
        // Room 2's caller shows in row 0, column 1 of the second conference table.
        t.set("B2B", "room2_caller", "55", 1);
        *ConfigParamTable::instance() = t;
        clearLog();
        QVERIFY(w->applyParamsToForm(true));
        const QList<int> codes = logCodes();
        // At least seven skipped entries must be logged with code 316, and the apply must still
        // succeed.
        QVERIFY2(codes.count(316) >= 7, qPrintable(QString::number(codes.count(316))));
        QCOMPARE(w.ui->tableWidget_conference_2->item(0, 1)->text(), QString("55"));
        // Entries that are skipped add nothing, so the list keeps its 32 numbers.
        QCOMPARE(w->directCallNumbers.size(), 32);
    }
}

void TestConfigCollect::echoAndBlockingFlags()
{
    WorkFolder folder;
    Window w(104);
    w.ui->checkBox_35->setChecked(true);
    w->echoPortFlags[0] = 1;
    w->echoPortFlags[31] = 1;
    // Flag 31 shows as 0x80 in the first of the last four bytes, and flag 0 as 0x01 in the last
    // byte, so those bytes hold one bit per port, most significant first.
    QCOMPARE(w->echoCtrlPortsValue(), QByteArray::fromHex("ff0180000001"));
    Window old(103);
    old->portBlockedFlags[31] = 1;
    // Blocking uses the same layout: port 31 gives 80000000.
    QCOMPARE(collected(old).value("BAO", "BlockingPorts"), QByteArray::fromHex("80000000"));
    // Applied back, the blocking flag shows in its row.
    Window back(103);
    // No table is set here: the window applies what collecting the other 103 window left in the
    // singleton.
    QVERIFY(back->applyParamsToForm(true));
    QCOMPARE(back->portBlockedFlags.at(31), 1);
    QCOMPARE(back.ui->tableWidget_3->item(31, 0)->text(), QString("Блок-ка"));
}

QTEST_MAIN(TestConfigCollect)
#include "tst_configcollect.moc"
