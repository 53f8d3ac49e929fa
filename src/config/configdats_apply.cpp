// CONFIGDATS: putting a configuration held in the parameter table into the form. The revision
// is checked before anything changes; every entry then goes to the branch of its component;
// the lists gathered on the way are shown at the end. Nothing indexes past a list: an entry
// that names a port, room or participant the form does not have is skipped with a log line.
// No event is processed while the table is applied, so no other action can start halfway.
#include "config/configdats.h"

#include "config/configdatsform.h"
#include "config/configformats.h"
#include "config/configparamtable.h"
#include "config/configtables.h"
#include "config/uacrecord.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include <QComboBox>
#include <QSignalBlocker>

using namespace configformats;

namespace {

// Operator-log event codes: the revision mismatch, the completed apply and a skipped entry.
constexpr int RevisionEvent = 315;
constexpr int AppliedEvent = 166;
constexpr int SkippedEvent = 316;
// One combo entry per shift; a stored value of 13 or more leaves the combo as it was.
constexpr int TimeShiftCount = 13;      // "UTC" .. "UTC+12:00"
constexpr int RoomCount = 4;
// Conference bounds: rooms 1 to 4, participants 1 to 32.
constexpr int ParticipantCount = 32;

MainLog *mainLog() { return Singleton<MainLog>::instance(); }

// The blanking rule of the account cells: zeros read as nothing.
QString blanked(const QString &text)
{
    if (text == QLatin1String("0") || text == QLatin1String("000000000000") || text == QLatin1String("0.0.0.0"))
        return QString();
    return text;
}

void setCell(QTableWidget *t, int row, int column, const QString &text)
{
    // Out-of-range cells are dropped silently, so a record for a hidden or absent row does no
    // harm.
    if (row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount())
        return;
    // An existing item keeps its flags and only changes its text; a missing one is created.
    if (QTableWidgetItem *item = t->item(row, column))
        item->setText(text);
    else
        t->setItem(row, column, new QTableWidgetItem(text));
}

void setCombo(QTableWidget *t, int row, int column, int index)
{
    // A cell without a combo is left alone. An index out of range picks the last entry, so a codec
    // index of -1 shows the last codec.
    if (auto *combo = qobject_cast<QComboBox *>(t->cellWidget(row, column)))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : combo->count() - 1);
}

// The decimal number in name between the text before and the text after it ("UA12_DIRCALL":
// between "UA" and "_"); -1 when there is none.
int numberBetween(const QString &name, int from, const QString &until)
{
    // For example, in "UA12_DIRCALL" with from 2, end is 4 and "12" gives 12. A missing separator
    // (-1) or one right at from gives -1, and so do non-digits.
    const int end = name.indexOf(until, from);
    if (end <= from)
        return -1;
    bool ok = false;
    const int n = name.mid(from, end - from).toInt(&ok, 10);
    return ok ? n : -1;
}

} // namespace

struct CONFIGDATS::ApplyState
{
    // The parsed records of each kind in table order; showUacRecords puts them into rows at the
    // end.
    QList<uacrecord::Fields> fxs, ipPhones, wan;
};

bool CONFIGDATS::applyParamsToForm(bool resetFirst)
{
    ConfigParamTable *t = ConfigParamTable::instance();
    // An expected revision of 0 means this station type is not checked.
    const int expected = expectedRevision(stationType);
    if (expected != 0) {
        const int revision = revisionOf(t->value(QStringLiteral("ATC"), QStringLiteral("Revision")));
        // A refused table returns before updates are held or any list is cleared, so the form
        // keeps its state.
        if (revision != expected) {
            const QString message = tr("Не совпадает ревизия конфигураций, ревизия ЦАТС: %1, ревизия ВЕЛМАР: %2")
                                        .arg(revision)
                                        .arg(expected);
            mainLog()->logWrite(RevisionEvent, 3, QStringLiteral("Push button 'From DATS'"), message, true);
            showInfo(this, tr("Ошибка"), message);
            return false;
        }
    }
    // One repaint at the end; no input reaches the window meanwhile (no event is processed).
    const bool holdUpdates = updatesEnabled();
    if (holdUpdates)
        setUpdatesEnabled(false);
    if (resetFirst)
        setDefaults();

    ApplyState state;
    // Every port starts working; only ports named by an RTP record can become blocked.
    portBlockedFlags.clear();
    for (int i = 0; i < configtables::PortCount; ++i)
        portBlockedFlags << 0;
    // These lists are rebuilt only from the table's entries. A table without filter or user
    // entries leaves those tables empty.
    filterCallers.clear();
    filterMatches.clear();
    filterResults.clear();
    managementUserNames.clear();
    managementUserDigests.clear();
    directCallNumbers.clear();
    directCallTimeouts.clear();
    callKeyDigitCounts.clear();
    callKeyTimeouts.clear();
    callKeys.clear();
    // One slot per FXS port is filled ahead, so the PAO4K and BAO branches can assign by index.
    // Direct-call timeouts start at "0".
    for (int i = 0; i < FxsPortCount; ++i) {
        directCallNumbers << QString();
        directCallTimeouts << QStringLiteral("0");
        callKeyDigitCounts << QString();
        callKeyTimeouts << QString();
        callKeys << QString();
    }

    for (int i = 0; i < t->count(); ++i) {
        const ConfigParam p = t->at(i);
        // The checksum and revision entries carry no form value.
        if (p.paramName == QLatin1String(ConfigParamTable::ChecksumParamName)
            || p.paramName == QLatin1String("Revision"))
            continue;
        // The raw value is turned into form text once; branches that need numbers or flags also
        // get the raw bytes.
        const QString text = appliedValueText(p.componentName, p.paramName, p.paramValue);
        const QString &c = p.componentName;
        // Entries of any other component are ignored.
        if (c == QLatin1String("RTP"))
            applyRtp(p.paramName, text, state);
        else if (c == QLatin1String("BAO"))
            applyBao(p.paramName, text);
        else if (c == QLatin1String("PAO4K"))
            applyPao4k(p.paramName, text, p.paramValue);
        else if (c == QLatin1String("B2B"))
            applyB2b(p.paramName, text);
        else if (c == QLatin1String("SipServer"))
            applySipServer(p.paramName, text);
        else if (c == QLatin1String("ATC"))
            applyStation(p.paramName, text, p.paramValue);
    }

    // Lists filled during the loop are shown only now, so the order of entries in the table does
    // not matter.
    showUacRecords(state);
    // Blocking flags cover every port; FXO and E1 records affect only these flags.
    showBlockingFlags();
    showPortTable32();
    showEchoFlags();
    fillUserTable();
    fillFilterTable();
    if (holdUpdates)
        setUpdatesEnabled(true);
    // Logged only when a table was applied.
    mainLog()->logWrite(AppliedEvent, 5, QStringLiteral("Push button 'Config from DATS'"),
                        tr("Загрузка настроек из ЦАТС %1 завершена").arg(stationId), true);
    return true;
}

void CONFIGDATS::skipOutOfRange(const QString &component, const QString &name)
{
    // Logged with a final false flag, unlike the revision and completion lines.
    mainLog()->logWrite(SkippedEvent, 3, QStringLiteral("applyParamsToForm"),
                        tr("Параметр %1 компонента %2 пропущен: такого номера нет в настройках ЦАТС %3")
                            .arg(name, component, stationId),
                        false);
}

// ---- SipServer ----

void CONFIGDATS::applySipServer(const QString &name, const QString &text)
{
    if (name == QLatin1String("SSPDIP")) {
        // The SPD address fills five fields, including the SIP server and DISA addresses on the
        // secretary tab.
        for (QLineEdit *f : {ui->lineEdit, ui->lineEdit_B2B_SIP_SERVER_IP, ui->lineEdit_B2B_DISA_UA_IP,
                             ui->lineEdit_B2B_SIP_SERVER_NAME, ui->lineEdit_5})
            f->setText(text);
    } else if (name == QLatin1String("SSPD_DNS_prime")) {
        ui->lineEdit_SSPD_DNS_prime->setText(text);
    } else if (name == QLatin1String("SSPD_DNS_altr")) {
        ui->lineEdit_SSPD_DNS_altr->setText(text);
    } else if (name == QLatin1String("SSPD_DNS_check_state")) {
        const bool on = text == QLatin1String("1");
        ui->checkBox_SSPD_DNS_check_state->setChecked(on);
        // setChecked does not emit clicked, so the slot is called to enable the period spin box to
        // match.
        on_checkBox_SSPD_DNS_check_state_clicked(on);
    } else if (name == QLatin1String("SSPD_DNS_period")) {
        ui->spinBox_SSPD_DNS_period->setValue(decimalOrZero(text));
    } else if (name == QLatin1String("DumpSP")) {
        ui->checkBox_DumpSP->setChecked(text == QLatin1String("\x01"));
    } else if (name == QLatin1String("SSPD_mask")) {
        ui->lineEdit_SSPD_mask->setText(text);
    } else if (name == QLatin1String("SSPD_gateway")) {
        ui->lineEdit_SSPD_gateway->setText(text);
    } else if (name == QLatin1String("SPDMAC")) {
        // "0", "00", twelve zeros and empty all mean no MAC set by hand: the field is cleared and
        // the box unticked.
        const bool none = text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("00")
                          || text == QLatin1String("000000000000");
        if (none) {
            ui->lineEdit_SPD_MAC->clear();
            on_checkBox_4_clicked(false);
        } else {
            ui->lineEdit_SPD_MAC->setText(text);
            on_checkBox_4_clicked(true);
        }
    } else if (name == QLatin1String("servername")) {
        ui->lineEdit_2->setText(text);
    } else if (name == QLatin1String("serverport_udp")) {
        ui->lineEdit_3->setText(text);
        ui->lineEdit_B2B_SIP_SERVER_PORT->setText(text);
    } else if (name == QLatin1String("controlTime")) {
        ui->lineEdit_8->setText(text);
    } else if (name.contains(QLatin1String("caller_"))) {
        filterCallers << text;
    } else if (name.contains(QLatin1String("match_"))) {
        filterMatches << text;
    } else if (name.contains(QLatin1String("result_"))) {
        filterResults << text;
    }
}

// ---- RTP: the port records ----

void CONFIGDATS::applyRtp(const QString &name, const QString &text, ApplyState &state)
{
    // The count entry is skipped; every other RTP entry is parsed as a port record.
    if (name.contains(QLatin1String("UAC_count")))
        return;
    const uacrecord::Fields f = uacrecord::parseRecordHex(text);
    // The blocking flag goes to the port's own place in the list.
    int flagIndex = -1;
    switch (f.kind) {
    case uacrecord::Fxs:
        if (f.number >= 1 && f.number <= configtables::FxsPortCount)
            flagIndex = f.number - 1;
        break;
    case uacrecord::IpPhone:
        if (f.number >= 1 && f.number <= configtables::IpPortCount)
            flagIndex = configtables::FxsPortCount + f.number - 1;
        break;
    case uacrecord::Fxo:
        if (f.number >= 1 && f.number <= configtables::FxoPortCount)
            flagIndex = configtables::FxsPortCount + configtables::IpPortCount + f.number - 1;
        break;
    case uacrecord::E1:
        flagIndex = configtables::FirstSpdPortIndex - 1;
        break;
    case uacrecord::Wan:
        if (f.number >= 1 && f.number <= configtables::SpdPortCount)
            flagIndex = configtables::FirstSpdPortIndex + f.number - 1;
        break;
    default:
        break;
    }
    // A number outside its kind's range leaves flagIndex at -1, so no flag is set.
    if (flagIndex >= 0 && flagIndex < portBlockedFlags.size())
        portBlockedFlags[flagIndex] = f.blocking;
    // Only FXS, IP-phone and WAN records fill table rows.
    if (f.kind == uacrecord::Fxs)
        state.fxs << f;
    else if (f.kind == uacrecord::IpPhone)
        state.ipPhones << f;
    else if (f.kind == uacrecord::Wan)
        state.wan << f;
}

// The k-th record of a kind fills that kind's k-th row; rows without a record stay as they are.
void CONFIGDATS::showUacRecords(const ApplyState &state)
{
    QTableWidget *fxs = ui->tableWidget_8;
    // Rows are filled by record order, not by port number: the third FXS record fills row 2.
    for (int r = 0; r < state.fxs.size() && r < fxs->rowCount(); ++r) {
        setCell(fxs, r, configtables::ColLogin, blanked(state.fxs.at(r).login));
        setCell(fxs, r, configtables::ColPassword, blanked(state.fxs.at(r).password));
    }
    // Direct-call cells are written for every FXS row, using the prefilled "0" where no entry
    // came.
    for (int r = 0; r < FxsPortCount && r < fxs->rowCount(); ++r) {
        setCell(fxs, r, configtables::ColDirectNumber, directCallNumbers.value(r));
        setCell(fxs, r, configtables::ColDirectTimeout, directCallTimeouts.value(r));
    }
    QTableWidget *ip = ui->tableWidget_9;
    for (int r = 0; r < state.ipPhones.size() && r < ip->rowCount(); ++r) {
        const uacrecord::Fields &f = state.ipPhones.at(r);
        setCell(ip, r, configtables::ColLogin, blanked(f.login));
        setCell(ip, r, configtables::ColPassword, blanked(f.password));
        setCombo(ip, r, configtables::ColOuterCodec, codecIndexOfPayloadType(f.codec));
    }
    QTableWidget *wan = ui->tableWidget_15;
    for (int r = 0; r < state.wan.size() && r < wan->rowCount(); ++r) {
        const uacrecord::Fields &f = state.wan.at(r);
        setCell(wan, r, configtables::ColLogin, blanked(f.login));
        setCell(wan, r, configtables::ColPassword, blanked(f.password));
        const QString address = blanked(f.address);
        const QString port = QString::number(f.sipPort);
        setCell(wan, r, configtables::ColIp, !address.isEmpty() && f.sipPort != 0 ? address + QLatin1Char(':') + port : address);
        setCell(wan, r, configtables::ColMac, blanked(f.mac));
        setCombo(wan, r, configtables::ColType, f.peerType);
        setCombo(wan, r, configtables::ColOuterCodec, codecIndexOfPayloadType(f.codec));
    }
}

void CONFIGDATS::showPortTable32()
{
    // The call-key table is written only when all three lists hold exactly one entry per FXS port.
    if (callKeyDigitCounts.size() != FxsPortCount || callKeyTimeouts.size() != FxsPortCount
        || callKeys.size() != FxsPortCount)
        return;
    for (int r = 0; r < FxsPortCount; ++r) {
        setCell(ui->tableWidget_2, r, 0, callKeyDigitCounts.at(r));
        setCell(ui->tableWidget_2, r, 1, callKeyTimeouts.at(r));
        setCell(ui->tableWidget_2, r, 2, callKeys.at(r));
    }
}

// ---- PAO4K (types 104-106) ----

void CONFIGDATS::applyPao4k(const QString &name, const QString &text, const QByteArray &value)
{
    // Type 103 carries these settings in BAO entries instead.
    if (stationType == StationType103)
        return;
    // The raw bytes read as an unsigned big-endian number, used by the timeout and the SLIC spin
    // boxes.
    const int number = int(unsignedBigEndian(value));
    if (name == QLatin1String("SIP_SERVER_IP")) {
        ui->lineEdit_17->setText(text);
    } else if (name == QLatin1String("SIP_SERVER_NAME")) {
        ui->lineEdit_68->setText(text);
    } else if (name == QLatin1String("SIP_SERVER_PORT")) {
        ui->lineEdit_19->setText(text);
    } else if (name == QLatin1String("UA_IP_ADDR")) {
        ui->lineEdit_UA_IP_ADDR->setText(text);
    } else if (name == QLatin1String("EchoCtrlPorts")) {
        ui->checkBox_35->setChecked(dynamicEchoFromHex(text));
        echoPortFlags = echoFlagsFromHex(text);
    } else if (name.contains(QLatin1String("DIRCALL"))) {
        // The port number follows two leading characters, as in "UA5_DIRCALL_TIMEOUT", which gives
        // 5. Numbers run from 1.
        const int n = numberBetween(name, 2, QStringLiteral("_"));
        if (n < 1 || n > FxsPortCount) {
            skipOutOfRange(QStringLiteral("PAO4K"), name);
            return;
        }
        // Tested before the plain number, since both names contain DIRCALL.
        if (name.contains(QLatin1String("DIRCALL_TIMEOUT")))
            directCallTimeouts[n - 1] = QString::number(number);
        else
            directCallNumbers[n - 1] = text;
    } else if (name == QLatin1String("Dump_SIP_Packet")) {
        ui->checkBox_Dump_SIP_Packet->setChecked(value == QByteArray(1, '\x01'));
    } else if (name == QLatin1String("UA_IP_PORT")) {
        ui->lineEdit_UA_IP_PORT->setText(text);
    } else if (name == QLatin1String("SLIC_DIAL_TIMEOUT")) {
        ui->spinBox_SLIC_DIAL_TIMEOUT->setValue(number);
    } else if (name == QLatin1String("SLIC_DIAL_NUMBER_COUNT")) {
        ui->spinBox_SLIC_DIAL_NUMBER_COUNT->setValue(number);
    } else if (name == QLatin1String("SLIC_COUNT")) {
        ui->spinBox_SLIC_count->setValue(number);
    } else if (name == QLatin1String("SLIC_CH_COUNT")) {
        ui->spinBox_SLIC_ch_count->setValue(number);
    } else if (name == QLatin1String("SLIC_TYPE")) {
        // The type's rule sets the limits; the counts applied before it stand where it allows them.
        const int count = ui->spinBox_SLIC_count->value();
        const int channels = ui->spinBox_SLIC_ch_count->value();
        // Stored types start at 1, so type 1 selects combo index 0.
        const int index = number - 1;
        {
            // Signals are blocked so the rule runs once, called directly below, and not twice.
            const QSignalBlocker hold(ui->comboBox_SLIC_type);
            ui->comboBox_SLIC_type->setCurrentIndex(index);
        }
        on_comboBox_SLIC_type_currentIndexChanged(index);
        ui->spinBox_SLIC_count->setValue(count);
        // The channel count is restored only when the rule leaves its spin box enabled; setValue
        // clamps both counts into the limits the rule set.
        if (ui->spinBox_SLIC_ch_count->isEnabled())
            ui->spinBox_SLIC_ch_count->setValue(channels);
    } else if (name == QLatin1String("SLIC_DIAL_FINISH_BUTTON")) {
        // Any value other than "#" selects the second finish button.
        if (text == QLatin1String("#"))
            ui->radioButton_SLIC_DIAL_FINISH_BUTTON_1->setChecked(true);
        else
            ui->radioButton_SLIC_DIAL_FINISH_BUTTON_2->setChecked(true);
    }
}

// ---- BAO (type 103) ----

void CONFIGDATS::applyBao(const QString &name, const QString &text)
{
    // Only type 103 takes BAO entries.
    if (stationType != StationType103)
        return;
    if (name == QLatin1String("SIPTransportPort")) {
        ui->lineEdit_19->setText(text);
    } else if (name == QLatin1String("SIPServerIP")) {
        ui->lineEdit_17->setText(text);
    } else if (name == QLatin1String("SIPDomain")) {
        ui->lineEdit_68->setText(text);
    } else if (name == QLatin1String("SIPStartRTPPort")) {
        ui->lineEdit_18->setText(text);
    } else if (name == QLatin1String("SIPSupp100rel")) {
        ui->checkBox_36->setChecked(text == QLatin1String("\x01"));
    } else if (name.contains(QLatin1String("KeyCountCall")) || name.contains(QLatin1String("TimeStartCall"))
               || name.contains(QLatin1String("KeyCall"))) {
        const char *word = name.contains(QLatin1String("KeyCountCall"))    ? "KeyCountCall"
                           : name.contains(QLatin1String("TimeStartCall")) ? "TimeStartCall"
                                                                          : "KeyCall";
        const int fxs = name.indexOf(QLatin1String("FXS"));
        // The number lies between "FXS" and the word; for example, "FXS3KeyCall" gives 3. Here
        // numbers run from 0, unlike the DIRCALL entries.
        const int n = fxs < 0 ? -1 : numberBetween(name, fxs + 3, QLatin1String(word));
        if (n < 0 || n >= FxsPortCount) {
            skipOutOfRange(QStringLiteral("BAO"), name);
            return;
        }
        QStringList &list = qstrcmp(word, "KeyCountCall") == 0    ? callKeyDigitCounts
                            : qstrcmp(word, "TimeStartCall") == 0 ? callKeyTimeouts
                                                                  : callKeys;
        list[n] = text;
    } else if (name == QLatin1String("EchoCtrlPorts")) {
        // For type 103 only the per-port flags are taken; checkBox_35 follows EchoManager in the
        // ATC entries.
        echoPortFlags = echoFlagsFromHex(text);
    }
}

// ---- B2B ----

void CONFIGDATS::applyB2b(const QString &name, const QString &text)
{
    if (name == QLatin1String("ONOFF")) {
        const bool on = text == QLatin1String("ON");
        ui->checkBox_3->setChecked(on);
        // The slot is called so the secretary widgets are enabled to match the box.
        on_checkBox_3_clicked(on);
    } else if (name == QLatin1String("debug")) {
        ui->checkBox_5->setChecked(text == QLatin1String("on"));
    } else if (name == QLatin1String("localserverport_udp")) {
        ui->lineEdit_FSS_localserverport_udp->setText(text);
    } else if (name == QLatin1String("DISA_UA_PORT")) {
        ui->lineEdit_B2B_DISA_UA_PORT->setText(text);
    } else if (name == QLatin1String("DISA_UA_LOGIN")) {
        ui->lineEdit_B2B_DISA_UA_LOGIN->setText(text);
    } else if (name == QLatin1String("DISA_UA_PASSWORD")) {
        ui->lineEdit_B2B_DISA_UA_PASSWORD->setText(text);
    } else if (name == QLatin1String("DISA_SECRETARY_NUMBER")) {
        ui->lineEdit_B2B_DISA_SECRETARY_NUMBER->setText(text);
    } else if (name.contains(QLatin1String("room"))) {
        // For example, "room2_caller" fills row 0 of column 1 in the second conference table, and
        // "room3_17" fills participant row 16 of column 2 in the first.
        const int roomAt = name.indexOf(QLatin1String("room")) + 4;
        const int room = numberBetween(name, roomAt, QStringLiteral("_"));
        const QString rest = name.mid(name.indexOf(QLatin1Char('_'), roomAt) + 1);
        int row = -1;
        QTableWidget *table = ui->tableWidget_conference_2;
        if (name.contains(QLatin1String("caller"))) {
            row = 0;
        } else if (name.contains(QLatin1String("match"))) {
            row = 1;
        } else {
            bool ok = false;
            const int participant = rest.toInt(&ok, 10);
            row = ok && participant >= 1 && participant <= ParticipantCount ? participant - 1 : -1;
            table = ui->tableWidget_conference;
        }
        // Rooms outside 1 to 4, unknown participants, or cells beyond the chosen table are logged
        // and skipped.
        if (room < 1 || room > RoomCount || row < 0 || row >= table->rowCount() || room > table->columnCount()) {
            skipOutOfRange(QStringLiteral("B2B"), name);
            return;
        }
        setCell(table, row, room - 1, text);
    }
}

// ---- ATC ----

void CONFIGDATS::applyStation(const QString &name, const QString &text, const QByteArray &value)
{
    const int byteValue = int(unsignedBigEndianToZero(value));
    const auto setMask = [](const QString &mask, const QList<QCheckBox *> &boxes) {
        // Boxes beyond the mask's flags read false from value() and are unticked.
        const QList<bool> flags = hexMaskToFlags(mask);
        for (int i = 0; i < boxes.size(); ++i)
            boxes.at(i)->setChecked(flags.value(i));
    };
    if (name == QLatin1String("SULogDeep")) {
        ui->spinBox->setValue(decimalOrZero(text));
    } else if (name == QLatin1String("APPLogDeep")) {
        ui->spinBox_2->setValue(decimalOrZero(text));
    } else if (name == QLatin1String("SIPLogDeep")) {
        ui->spinBox_3->setValue(decimalOrZero(text));
    } else if (name == QLatin1String("SULogMask")) {
        setMask(text, {ui->checkBox_31, ui->checkBox_33, ui->checkBox_30, ui->checkBox_34, ui->checkBox_32,
                       ui->checkBox_29, ui->checkBox_28});
    } else if (name == QLatin1String("APPLogMask")) {
        setMask(text, {ui->checkBox_2, ui->checkBox_8, ui->checkBox_9, ui->checkBox_10, ui->checkBox_11,
                       ui->checkBox_12, ui->checkBox_13});
    } else if (name == QLatin1String("SIPLogMask")) {
        setMask(text, {ui->checkBox_17, ui->checkBox_19, ui->checkBox_16, ui->checkBox_20, ui->checkBox_18,
                       ui->checkBox_15, ui->checkBox_14});
    } else if (name == QLatin1String("SerialAddress")) {
        const int zero = value.indexOf('\0');
        // The bytes up to the first zero byte are shown as hex; with no zero byte, all of them
        // are.
        ui->lineEdit_ATSAdr->setText(QString::fromLatin1((zero < 0 ? value : value.left(zero)).toHex()));
    } else if (name == QLatin1String("ATCTimeShift")) {
        if (byteValue < TimeShiftCount)
            ui->comboBox_ATCTimeShift->setCurrentIndex(byteValue);
    } else if (name == QLatin1String("ATCRegRestart")) {
        // Any nonzero value turns the periodic restart on and enables its fields through the slot.
        ui->checkBox->setChecked(byteValue != 0);
        on_checkBox_clicked(byteValue != 0);
        ui->spinBox_ATCRegRestart->setValue(byteValue);
    } else if (name == QLatin1String("ATCTimeWaitHook")) {
        ui->spinBox_ATCTimeWaitHook->setValue(byteValue);
    } else if (name == QLatin1String("ATCRestartHour")) {
        ui->spinBox_ATCRestartHour->setValue(byteValue);
    } else if (name == QLatin1String("EchoManager")) {
        ui->checkBox_35->setChecked(byteValue == 1);
    } else if (name == QLatin1String("SerialMsgSize")) {
        ui->lineEdit_SerialMsg_Size->setText(text);
    } else if (name == QLatin1String("NTPParam0")) {
        ui->lineEdit_NTPServer1->setText(text);
    } else if (name == QLatin1String("NTPParam1")) {
        ui->lineEdit_NTPServer2->setText(text);
    } else if (name == QLatin1String("CustomName")) {
        ui->lineEdit_SNMP_Name->setText(text);
    } else if (name == QLatin1String("CustomLocation")) {
        ui->lineEdit_SNMP_Location->setText(text);
    } else if (name == QLatin1String("NTPPeriod")) {
        // Shown as a decimal number read from the raw bytes, not from the converted text.
        ui->lineEdit_NTPUpdateTimer->setText(QString::number(unsignedBigEndian(value)));
    } else if (name.contains(QLatin1String("ULA_"))) {
        constexpr int DigestDigits = 32;
        if (text.isEmpty())
            return;
        // The last 32 characters are the digest and everything before them is the name in hex. A
        // text of 32 characters or fewer gives an empty name.
        const QString nameDigits = text.left(qMax(0, text.size() - DigestDigits));
        managementUserNames << textToZero(hexToBytes(nameDigits));
        managementUserDigests << text.right(DigestDigits).toLower();
    }
}
