// CONFIGDATS: collecting the form into the parameter table, component by component. The
// entry order is the configuration's order in the file, on the wire and in the checksum; the
// service block marks the first (3), middle (1) and last (0) entry of each component's run.
// Address fields travel as the checks read them (configformats::addressText).
#include "config/configdats.h"

#include "config/configdatsform.h"
#include "config/configformats.h"
#include "config/configparamtable.h"
#include "config/configtables.h"
#include "config/uacrecord.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QComboBox>

using namespace configformats;

namespace {

constexpr int First = 3;
constexpr int Middle = 1;
constexpr int Last = 0;
// NetworkChanged takes the place of Last on the checksum entry alone, when networkSettingsChanged
// finds that the form's network fields differ from the remembered ones.
constexpr int NetworkChanged = 4;
// This is the fallback handed to the settings service under DefaultPasswordKey; buildUacRecord
// reads the result as a string and passes it to every port record.
constexpr double DefaultPasswordSetting = 742;
const char *const DefaultPasswordKey = "defaultValue";

// Every helper below writes into this one shared table. collectAllParams clears it first, and
// after that the order of the calls is the order of the entries.
ConfigParamTable *table() { return ConfigParamTable::instance(); }

// The block defaults to Middle, so only the call that opens a component's run and the call that
// closes it pass First or Last.
void text(const char *component, const QString &name, const QString &value, int block = Middle)
{
    table()->setText(QLatin1String(component), name, value, block);
}

void bytes(const char *component, const QString &name, const QByteArray &value, int block = Middle)
{
    table()->set(QLatin1String(component), name, value, block);
}

// An empty value leaves the entry out altogether, so the run gets one entry fewer instead of an
// empty one. For that reason this helper never carries First or Last.
void textIfAny(const char *component, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        text(component, name, value);
}

// A cell that has no item reads as an empty string, so the mandatory entries of an unfilled row
// are still sent, with empty values.
QString cellText(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

// A cell that has no QComboBox widget counts as index 0, the same as choosing the first item.
int comboIndex(const QTableWidget *t, int row, int column)
{
    const auto *combo = qobject_cast<const QComboBox *>(t->cellWidget(row, column));
    return combo ? combo->currentIndex() : 0;
}

QString flagText(bool on, const char *yes, const char *no) { return QLatin1String(on ? yes : no); }
QByteArray flagByte(bool on) { return byteOf(on ? 1 : 0); }

// The SIP server settings up to its port, and from its realm on: the component SipServer
// holds them, and B2B repeats them for type 106 around its subscriber records.
void sipServerHead(const Ui::CONFIGDATS *ui, const char *c, int stationType, int firstBlock)
{
    text(c, "SSPDIP", addressText(ui->lineEdit->text()), firstBlock);
    text(c, "SSPD_mask", ui->lineEdit_SSPD_mask->text());
    // Types 103 and 105 always send the gateway, even when it is blank. Every other type drops a
    // blank gateway like the DNS entries below.
    if (stationType == StationType103 || stationType == StationType105)
        text(c, "SSPD_gateway", addressText(ui->lineEdit_SSPD_gateway->text()));
    else
        textIfAny(c, "SSPD_gateway", addressText(ui->lineEdit_SSPD_gateway->text()));
    textIfAny(c, "SSPD_DNS_prime", addressText(ui->lineEdit_SSPD_DNS_prime->text()));
    textIfAny(c, "SSPD_DNS_altr", addressText(ui->lineEdit_SSPD_DNS_altr->text()));
    text(c, "SSPD_DNS_check_state", flagText(ui->checkBox_SSPD_DNS_check_state->isChecked(), "1", "0"));
    text(c, "SSPD_DNS_period", QString::number(ui->spinBox_SSPD_DNS_period->value()));
    // The MAC travels as bytes built by spdMacValue, not as the text typed in the field.
    bytes(c, "SPDMAC", spdMacValue(ui->lineEdit_SPD_MAC->text()));
    text(c, "servername", ui->lineEdit_2->text());
    text(c, "serverport_udp", ui->lineEdit_3->text());
}

// lastBlock is Last for SipServer. B2B passes Middle because its DISA_UA_IP entry closes the B2B
// run later.
void sipServerTail(const Ui::CONFIGDATS *ui, const char *c, int stationType, int lastBlock)
{
    text(c, "serverrealm", ui->lineEdit_5->text());
    text(c, "authentication", QStringLiteral("true"));
    text(c, "DVO_UA", QStringLiteral("false"));
    bytes(c, "DVO_break", byteOf(0));
    text(c, "ls_static_mode", QStringLiteral("statefull"));
    text(c, "ls_static_record-route", QStringLiteral("false"));
    bytes(c, "ls_static_forward_count", byteOf(0));
    // The SIP server's own packet logging box; applying puts DumpSP back into it.
    if (stationType != StationType103)
        bytes(c, "DumpSP", flagByte(ui->checkBox_DumpSP->isChecked()));
    text(c, "filter_filter_scope", QStringLiteral("internal"));
    text(c, "filter_mode", QStringLiteral("statefull"));
    text(c, "filter_record-route", QStringLiteral("true"));
    // Each routing row gives three entries numbered from 1, in row order. Row 0 becomes caller_1,
    // match_1 and result_1.
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        text(c, QStringLiteral("caller_%1").arg(r + 1), cellText(ui->tableWidget, r, 0));
        text(c, QStringLiteral("match_%1").arg(r + 1), cellText(ui->tableWidget, r, 1));
        text(c, QStringLiteral("result_%1").arg(r + 1), cellText(ui->tableWidget, r, 2));
    }
    text(c, "ls_sfull_mode", QStringLiteral("statefull"));
    text(c, "ls_sfull_record-route", QStringLiteral("true"));
    text(c, "ls_localdb_mode", QStringLiteral("sf_forking"));
    text(c, "controlTime", ui->lineEdit_8->text());
    // This closes the run with lastBlock, so nothing may be added after this entry inside
    // sipServerTail.
    text(c, "ls_localdb_record-route", QStringLiteral("true"), lastBlock);
}

} // namespace

void CONFIGDATS::collectAllParams()
{
    // Clearing drops the entries of any earlier collection. The calls then lay down SipServer,
    // RTP, one of PAO4K or BAO, B2B and finally ATC, whose checksum covers everything written
    // before it.
    table()->clear();
    collectSipServerParams();
    collectUacParams();
    // Exactly one of PAO4K or BAO is collected, chosen by isPao4kType on the station type.
    if (isPao4kType(stationType))
        collectPao4kParams();
    else
        collectBaoParams();
    collectB2bParams();
    collectStationParams();
}

// ---- SipServer, and the SIP server settings that B2B repeats for type 106 ----

void CONFIGDATS::collectSipServerParams()
{
    const char *c = "SipServer";
    sipServerHead(ui, c, stationType, First);
    sipServerTail(ui, c, stationType, Last);
}

// ---- RTP: the port records ----

QList<QByteArray> CONFIGDATS::buildUacRecord() const
{
    // The default password comes from the settings service, or from DefaultPasswordSetting when
    // nothing is stored under the key. The same string is given to every record.
    const QString defaultPassword = Singleton<SettingsService>::instance()->getSettings(
        QLatin1String(DefaultPasswordKey), DefaultPasswordSetting);
    // Only type 103 keeps port blocking. For every other type, every record is built with blocked
    // false.
    const bool blockingKept = stationType == StationType103;
    QList<QByteArray> records;
    records.reserve(uacrecord::RecordCount);
    // portAt maps each position to a port kind and a 1-based number, and row = number - 1 selects
    // that port's row in the kind's table.
    for (int position = 0; position < uacrecord::RecordCount; ++position) {
        const uacrecord::Port port = uacrecord::portAt(position);
        uacrecord::Source s;
        s.kind = port.kind;
        s.number = port.number;
        const int row = port.number - 1;
        // flagIndex points into portBlockedFlags, laid out as FXS ports, then IP ports, then FXO
        // ports, then one E1 flag just before FirstSpdPortIndex, then the WAN ports. It stays -1
        // for ports that have no flag.
        int flagIndex = -1;
        switch (port.kind) {
        case uacrecord::Fxs:
            s.login = cellText(ui->tableWidget_8, row, configtables::ColLogin);
            s.password = cellText(ui->tableWidget_8, row, configtables::ColPassword);
            flagIndex = row;
            break;
        case uacrecord::IpPhone:
            s.login = cellText(ui->tableWidget_9, row, configtables::ColLogin);
            s.password = cellText(ui->tableWidget_9, row, configtables::ColPassword);
            s.codecIndex = comboIndex(ui->tableWidget_9, row, configtables::ColOuterCodec);
            // IP phone ports numbered above IpPortCount have no blocking flag. IP port 2 (row 1)
            // reads flag FxsPortCount + 1.
            if (port.number <= configtables::IpPortCount)
                flagIndex = configtables::FxsPortCount + row;
            break;
        // FXO ports take only their kind, number and blocking flag; no table cells are read for
        // them.
        case uacrecord::Fxo:
            flagIndex = configtables::FxsPortCount + configtables::IpPortCount + row;
            break;
        case uacrecord::E1:
            flagIndex = configtables::FirstSpdPortIndex - 1;
            break;
        case uacrecord::Wan:
            s.login = cellText(ui->tableWidget_15, row, configtables::ColLogin);
            s.password = cellText(ui->tableWidget_15, row, configtables::ColPassword);
            s.address = cellText(ui->tableWidget_15, row, configtables::ColIp);
            s.mac = cellText(ui->tableWidget_15, row, configtables::ColMac);
            s.peerType = comboIndex(ui->tableWidget_15, row, configtables::ColType);
            s.codecIndex = comboIndex(ui->tableWidget_15, row, configtables::ColOuterCodec);
            flagIndex = configtables::FirstSpdPortIndex + row;
            break;
        }
        // A port is blocked only when it is type 103, the port has a flag slot and that flag is
        // non-zero.
        s.blocked = blockingKept && flagIndex >= 0 && portBlockedFlags.value(flagIndex) != 0;
        records.append(uacrecord::buildRecord(s, defaultPassword));
    }
    return records;
}

void CONFIGDATS::collectUacParams()
{
    const QList<QByteArray> records = buildUacRecord();
    // UAC_count opens the RTP run, the records follow as UAC0, UAC1 and so on, and the last record
    // carries Last.
    bytes("RTP", QStringLiteral("UAC_count"), count16(records.size()), First);
    for (int i = 0; i < records.size(); ++i)
        bytes("RTP", QStringLiteral("UAC%1").arg(i), records.at(i), i == records.size() - 1 ? Last : Middle);
}

// ---- PAO4K (types 104-106) ----

QByteArray CONFIGDATS::echoCtrlPortsValue() const
{
    // The echo manager box checkBox_35 is the same box sent as ATC's EchoManager. The value is
    // also shared by the PAO4K and BAO runs.
    return configformats::echoCtrlPortsValue(stationType, ui->checkBox_35->isChecked(), echoPortFlags);
}

void CONFIGDATS::collectPao4kParams()
{
    const char *c = "PAO4K";
    text(c, "SIP_SERVER_IP", addressText(ui->lineEdit_17->text()), First);
    text(c, "SIP_SERVER_NAME", ui->lineEdit_68->text());
    text(c, "SIP_SERVER_PORT", ui->lineEdit_19->text());
    text(c, "UA_IP_ADDR", addressText(ui->lineEdit_UA_IP_ADDR->text()));
    text(c, "UA_IP_PORT", ui->lineEdit_UA_IP_PORT->text());
    text(c, "controlTime", ui->lineEdit_8->text());
    bytes(c, "EchoCtrlPorts", echoCtrlPortsValue());
    QTableWidget *fxs = ui->tableWidget_8;
    // The UA entries are numbered from 1. NAME and PASS are always sent, DIRCALL only when filled,
    // and the timeout is sent as one byte through byteOfDecimal.
    for (int r = 0; r < fxs->rowCount(); ++r) {
        const QString n = QString::number(r + 1);
        text(c, QStringLiteral("UA%1_NAME").arg(n), cellText(fxs, r, configtables::ColLogin));
        text(c, QStringLiteral("UA%1_PASS").arg(n), cellText(fxs, r, configtables::ColPassword));
        textIfAny(c, QStringLiteral("UA%1_DIRCALL").arg(n), cellText(fxs, r, configtables::ColDirectNumber));
        bytes(c, QStringLiteral("UA%1_DIRCALL_TIMEOUT").arg(n),
              byteOfDecimal(cellText(fxs, r, configtables::ColDirectTimeout)));
    }
    bytes(c, "SLIC_DIAL_TIMEOUT", byteOf(ui->spinBox_SLIC_DIAL_TIMEOUT->value()));
    bytes(c, "SLIC_DIAL_NUMBER_COUNT", byteOf(ui->spinBox_SLIC_DIAL_NUMBER_COUNT->value()));
    bytes(c, "SLIC_COUNT", byteOf(ui->spinBox_SLIC_count->value()));
    bytes(c, "SLIC_CH_COUNT", byteOf(ui->spinBox_SLIC_ch_count->value()));
    // The combo index is shifted by one, so the first item sends 1 and not 0.
    bytes(c, "SLIC_TYPE", byteOf(ui->comboBox_SLIC_type->currentIndex() + 1));
    textIfAny(c, "localserverport_udp", ui->lineEdit_FSS_localserverport_udp->text());
    bytes(c, "Dump_SIP_Packet", flagByte(ui->checkBox_Dump_SIP_Packet->isChecked()));
    // The first radio button sends "#" and any other choice sends "*". This entry closes the PAO4K
    // run.
    text(c, "SLIC_DIAL_FINISH_BUTTON",
         QLatin1String(ui->radioButton_SLIC_DIAL_FINISH_BUTTON_1->isChecked() ? "#" : "*"), Last);
}

// ---- BAO (the other types) ----

void CONFIGDATS::collectBaoParams()
{
    const char *c = "BAO";
    // These four network entries are fixed text, not read from the form.
    text(c, "NETMACAddress", QStringLiteral("02:4c:7a:31:00:00"), First);
    text(c, "NETHostIP", QStringLiteral("7.10.1.2"));
    text(c, "NETGatewayIP", QStringLiteral("7.10.1.1"));
    text(c, "NETMask", QStringLiteral("255.255.255.252"));
    text(c, "SIPTransportPort", ui->lineEdit_19->text());
    text(c, "SIPServerIP", addressText(ui->lineEdit_17->text()));
    text(c, "SIPDomain", ui->lineEdit_68->text());
    text(c, "SIPStartRTPPort", ui->lineEdit_18->text());
    bytes(c, "SIPSupp100rel", flagByte(ui->checkBox_36->isChecked()));
    // The FXS entries are numbered from 0, unlike the UA entries. Row 0 gives FXS0KeyCountCall,
    // FXS0TimeStartCall and FXS0KeyCall.
    for (int r = 0; r < FxsPortCount; ++r) {
        text(c, QStringLiteral("FXS%1KeyCountCall").arg(r), cellText(ui->tableWidget_2, r, 0));
        text(c, QStringLiteral("FXS%1TimeStartCall").arg(r), cellText(ui->tableWidget_2, r, 1));
        text(c, QStringLiteral("FXS%1KeyCall").arg(r), cellText(ui->tableWidget_2, r, 2));
    }
    // The order of these four calls fixes the order of the tail of the run, and BlockingPorts must
    // come last because it carries Last.
    collectSipUserParams();
    collectFxsTestParams();
    collectEchoCtrlPorts();
    collectBlockingPorts();
}

void CONFIGDATS::collectSipUserParams()
{
    QTableWidget *fxs = ui->tableWidget_8;
    // These rows repeat the login and password columns that PAO4K also sends, numbered from 1.
    for (int r = 0; r < fxs->rowCount(); ++r) {
        text("BAO", QStringLiteral("UA%1_NAME").arg(r + 1), cellText(fxs, r, configtables::ColLogin));
        text("BAO", QStringLiteral("UA%1_PASS").arg(r + 1), cellText(fxs, r, configtables::ColPassword));
    }
}

void CONFIGDATS::collectFxsTestParams()
{
    // The test period and every per-port test type are sent as zero bytes, whatever the form
    // shows.
    bytes("BAO", QStringLiteral("FXSPeriodTest"), byteOf(0));
    for (int n = 0; n < FxsPortCount; ++n)
        bytes("BAO", QStringLiteral("FXS%1TypeTest").arg(n), byteOf(0));
}

void CONFIGDATS::collectEchoCtrlPorts()
{
    bytes("BAO", QStringLiteral("EchoCtrlPorts"), echoCtrlPortsValue());
}

void CONFIGDATS::collectBlockingPorts()
{
    // blockingPortsValue combines the port names with the same portBlockedFlags list that
    // buildUacRecord reads. This entry closes the BAO run.
    bytes("BAO", QStringLiteral("BlockingPorts"), blockingPortsValue(portNames, portBlockedFlags), Last);
}

// ---- B2B: the secretary mode, and for type 106 the internal SIP server ----

void CONFIGDATS::collectB2bParams()
{
    const char *c = "B2B";
    // The secretary mode box opens the B2B run. networkSettingsChanged also counts it among the
    // network settings.
    text(c, "ONOFF", flagText(ui->checkBox_3->isChecked(), "ON", "OFF"), First);
    text(c, "SIP_SERVER_IP", addressText(ui->lineEdit_B2B_SIP_SERVER_IP->text()));
    text(c, "SIP_SERVER_NAME", ui->lineEdit_B2B_SIP_SERVER_NAME->text());
    text(c, "SIP_SERVER_PORT", ui->lineEdit_B2B_SIP_SERVER_PORT->text());
    textIfAny(c, "DISA_UA_PORT", ui->lineEdit_B2B_DISA_UA_PORT->text());
    textIfAny(c, "DISA_UA_LOGIN", ui->lineEdit_B2B_DISA_UA_LOGIN->text());
    textIfAny(c, "DISA_UA_PASSWORD", ui->lineEdit_B2B_DISA_UA_PASSWORD->text());
    textIfAny(c, "DISA_SECRETARY_NUMBER", ui->lineEdit_B2B_DISA_SECRETARY_NUMBER->text());
    // For type 106, B2B repeats the SIP server settings, the port records and the routing table
    // inside its own run, all as Middle entries.
    if (stationType == StationType106) {
        sipServerHead(ui, c, stationType, Middle);
        // The records are built again the same way as for RTP. Here they travel as Middle entries,
        // with no First or Last markers.
        const QList<QByteArray> records = buildUacRecord();
        bytes(c, "UAC_count", count16(records.size()));
        for (int i = 0; i < records.size(); ++i)
            bytes(c, QStringLiteral("UAC%1").arg(i), records.at(i));
        textIfAny(c, "localserverport_udp", ui->lineEdit_FSS_localserverport_udp->text());
        sipServerTail(ui, c, stationType, Middle);
        QTableWidget *fxs = ui->tableWidget_8;
        for (int r = 0; r < fxs->rowCount(); ++r) {
            textIfAny(c, QStringLiteral("UA%1_DIRCALL").arg(r + 1), cellText(fxs, r, configtables::ColDirectNumber));
            bytes(c, QStringLiteral("UA%1_DIRCALL_TIMEOUT").arg(r + 1),
                  byteOfDecimal(cellText(fxs, r, configtables::ColDirectTimeout)));
        }
        QTableWidget *members = ui->tableWidget_conference;
        QTableWidget *head = ui->tableWidget_conference_2;
        // Columns are conference rooms and rows are members, both numbered from 1, so the cell at
        // row 0, column 2 becomes room3_1. Empty cells are skipped.
        for (int room = 0; room < members->columnCount(); ++room) {
            for (int p = 0; p < members->rowCount(); ++p)
                textIfAny(c, QStringLiteral("room%1_%2").arg(room + 1).arg(p + 1), cellText(members, p, room));
            // In the second table, row 0 holds each room's caller and row 1 holds its match.
            textIfAny(c, QStringLiteral("room%1_caller").arg(room + 1), cellText(head, 0, room));
            textIfAny(c, QStringLiteral("room%1_match").arg(room + 1), cellText(head, 1, room));
        }
        text(c, "debug", flagText(ui->checkBox_5->isChecked(), "on", "off"));
    }
    // DISA_UA_IP is always sent, for every type, and it closes the B2B run.
    text(c, "DISA_UA_IP", addressText(ui->lineEdit_B2B_DISA_UA_IP->text()), Last);
}

// ---- ATC: the station's own settings, the users and the checksum, always last ----

bool CONFIGDATS::networkSettingsChanged() const
{
    // The form is compared with the snapshot kept by rememberNetworkSettings.
    const NetworkSettings &n = rememberedNetwork;
    // An address compares as it is sent: a blank around it changes nothing on the station.
    const auto differs = [](const QLineEdit *field, const QString &before) {
        return addressText(field->text()) != addressText(before);
    };
    return differs(ui->lineEdit, n.spdAddress) || differs(ui->lineEdit_SSPD_DNS_prime, n.dnsPrimary)
           || differs(ui->lineEdit_SSPD_DNS_altr, n.dnsAlternative) || ui->lineEdit_SPD_MAC->text() != n.mac
           || ui->checkBox_3->isChecked() != n.secretaryMode || ui->lineEdit_SSPD_mask->text() != n.mask
           || differs(ui->lineEdit_SSPD_gateway, n.gateway);
}

void CONFIGDATS::rememberNetworkSettings()
{
    // The raw field text is stored here, because differs normalises both sides only when it
    // compares them.
    NetworkSettings &n = rememberedNetwork;
    n.spdAddress = ui->lineEdit->text();
    n.mask = ui->lineEdit_SSPD_mask->text();
    n.gateway = ui->lineEdit_SSPD_gateway->text();
    n.secretaryMode = ui->checkBox_3->isChecked();
    n.mac = ui->lineEdit_SPD_MAC->text();
    n.dnsPrimary = ui->lineEdit_SSPD_DNS_prime->text();
    n.dnsAlternative = ui->lineEdit_SSPD_DNS_altr->text();
}

void CONFIGDATS::collectStationParams()
{
    const char *c = "ATC";
    // Each list holds seven level boxes, and the order in the list is the order of the levels
    // passed to levelMaskToHex.
    const QList<QCheckBox *> su = {ui->checkBox_31, ui->checkBox_33, ui->checkBox_30, ui->checkBox_34,
                                   ui->checkBox_32, ui->checkBox_29, ui->checkBox_28};
    const QList<QCheckBox *> app = {ui->checkBox_2, ui->checkBox_8, ui->checkBox_9, ui->checkBox_10,
                                    ui->checkBox_11, ui->checkBox_12, ui->checkBox_13};
    const QList<QCheckBox *> sip = {ui->checkBox_17, ui->checkBox_19, ui->checkBox_16, ui->checkBox_20,
                                    ui->checkBox_18, ui->checkBox_15, ui->checkBox_14};
    const auto mask = [](const QList<QCheckBox *> &boxes) {
        QList<bool> levels;
        for (const QCheckBox *b : boxes)
            levels << b->isChecked();
        return levelMaskToHex(levels);
    };
    text(c, "SULogDeep", QString::number(ui->spinBox->value()), First);
    text(c, "SULogMask", mask(su));
    text(c, "APPLogDeep", QString::number(ui->spinBox_2->value()));
    text(c, "APPLogMask", mask(app));
    text(c, "SIPLogDeep", QString::number(ui->spinBox_3->value()));
    text(c, "SIPLogMask", mask(sip));
    bool ok = false;
    // The serial address is read as hexadecimal, so "1A" sends 26. Text that does not parse sends
    // 0.
    const int address = ui->lineEdit_ATSAdr->text().toInt(&ok, 16);
    bytes(c, "SerialAddress", byteOf(ok ? address : 0));
    bytes(c, "ATCTimeShift", byteOf(ui->comboBox_ATCTimeShift->currentIndex()));
    const bool restarts = ui->checkBox->isChecked();
    // With the restart box unchecked, ATCRegRestart and ATCRestartHour are both sent as 0 instead
    // of the spin box values.
    bytes(c, "ATCRegRestart", byteOf(restarts ? ui->spinBox_ATCRegRestart->value() : 0));
    bytes(c, "ATCTimeWaitHook", byteOf(ui->spinBox_ATCTimeWaitHook->value()));
    // Type 103 has no ATCRestartHour entry at all.
    if (stationType != StationType103)
        bytes(c, "ATCRestartHour", byteOf(restarts ? ui->spinBox_ATCRestartHour->value() : 0));
    bytes(c, "EchoManager", flagByte(ui->checkBox_35->isChecked()));
    text(c, "SerialSpeed", QStringLiteral("115200"));
    textIfAny(c, "CustomName", ui->lineEdit_SNMP_Name->text());
    textIfAny(c, "CustomLocation", ui->lineEdit_SNMP_Location->text());
    textIfAny(c, "NTPParam0", ui->lineEdit_NTPServer1->text());
    textIfAny(c, "NTPParam1", ui->lineEdit_NTPServer2->text());
    bytes(c, "NTPPeriod", ntpPeriodValue(ui->lineEdit_NTPUpdateTimer->text()));
    text(c, "SerialMsgSize", ui->lineEdit_SerialMsg_Size->text());
    bytes(c, "Revision", revisionValue(stationType));
    // Each ULA entry is the user's name in UTF-8 followed by the bytes of the digest at the same
    // index, numbered from 0.
    for (int i = 0; i < managementUserNames.size(); ++i)
        bytes(c, QStringLiteral("ULA_%1").arg(i),
              managementUserNames.at(i).toUtf8() + hexToBytes(managementUserDigests.value(i)));
    // The checksum covers every entry written before it, so it must stay the last call of the
    // whole collection. Its block is NetworkChanged instead of Last when the network fields differ
    // from the snapshot.
    bytes(c, ConfigParamTable::ChecksumParamName, table()->checksum(),
          networkSettingsChanged() ? NetworkChanged : Last);
}
