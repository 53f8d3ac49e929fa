/*
 * Restores the station configuration form to its default state. The reset button logs the press,
 * asks for confirmation and then calls setDefaults. setDefaults writes a default into every field,
 * clears the stored filter, direct-call and management lists, and rebuilds each table through the
 * fill methods. The order of its steps matters: the port-name and header lists are rebuilt before
 * the tables that label their rows with them. The subscriber, connection and route tables share
 * one running subscriber counter. The SPD address is copied into the fields that repeat it last.
 */
#include "config/configdats.h"

#include "config/configdatsform.h"
#include "config/configtables.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

namespace {

constexpr int DefaultLogDepthDays = 30;
constexpr int DefaultTimeShiftIndex = 3;           // "UTC+03:00"
constexpr int DefaultSlicTypeIndex = 2;            // "LE9653"
constexpr int DefaultSlicCount = 4;
constexpr int DefaultDnsPeriodMin = 3;
constexpr int ResetEvent = 162;
const char *const DefaultSpdAddress = "192.168.1.8";

} // namespace

void CONFIGDATS::on_pushButton_6_clicked()
{
    // The press is logged before the question is asked, so a reset the operator then cancels is
    // still logged.
    Singleton<MainLog>::instance()->logWrite(ResetEvent, 5, QStringLiteral("Push button 'Reset'"),
                                             tr("Сброс настроек ЦАТС %1 на стандартные").arg(stationId), true);
    if (!askYesNo(tr("Сбросить конфигурации на значения по умолчанию?")))
        return;
    setDefaults();
    operatorReset = true;     // defaults the operator chose are not an untouched form
}

// The level boxes of the three logs: the five upper levels on, both debug levels off (mask "1f").
void CONFIGDATS::setDefaultLogMasks()
{
    // Each inner list holds the seven level boxes of one log in level order, highest first, so its
    // last two entries are the debug levels.
    const QList<QList<QCheckBox *>> logs = {
        {ui->checkBox_2, ui->checkBox_8, ui->checkBox_9, ui->checkBox_10, ui->checkBox_11, ui->checkBox_12,
         ui->checkBox_13},
        {ui->checkBox_17, ui->checkBox_19, ui->checkBox_16, ui->checkBox_20, ui->checkBox_18, ui->checkBox_15,
         ui->checkBox_14},
        {ui->checkBox_31, ui->checkBox_33, ui->checkBox_30, ui->checkBox_34, ui->checkBox_32, ui->checkBox_29,
         ui->checkBox_28}};
    constexpr int levelsOnByDefault = 5;
    // With levelsOnByDefault = 5, indices 0 to 4 of each list are checked and indices 5 and 6 are
    // cleared.
    for (const QList<QCheckBox *> &levels : logs)
        for (int i = 0; i < levels.size(); ++i)
            levels.at(i)->setChecked(i < levelsOnByDefault);
}

void CONFIGDATS::setDefaults()
{
    // Held while the tables are rebuilt: one repaint at the end instead of thousands.
    const bool holdUpdates = updatesEnabled();
    // If the window was already not updating, it is left that way and not re-enabled at the end,
    // so a caller that disabled updates keeps them off.
    if (holdUpdates)
        setUpdatesEnabled(false);

    ui->label_modDate->clear();
    // The port names and IP phone headers must be rebuilt before the fills below, which label rows
    // with portNames and columns with uacHeaders.
    makePortNameLists();
    setIpPhoneHeaders();
    fillBlockingTable();
    ui->lineEdit_8->setText(QStringLiteral("60"));
    ui->lineEdit->clear();
    fillEchoTable();
    ui->checkBox_35->setChecked(true);
    ui->lineEdit_SNMP_Name->clear();
    ui->lineEdit_SNMP_Location->clear();
    for (QSpinBox *depth : {ui->spinBox, ui->spinBox_2, ui->spinBox_3})
        depth->setValue(DefaultLogDepthDays);
    setDefaultLogMasks();
    ui->lineEdit_ATSAdr->setText(QStringLiteral("1"));
    ui->comboBox_ATCTimeShift->setCurrentIndex(DefaultTimeShiftIndex);
    ui->spinBox_ATCRegRestart->setValue(0);         // below the minimum: shows 1
    ui->spinBox_ATCTimeWaitHook->setValue(1);
    ui->spinBox_ATCRestartHour->setValue(0);
    ui->lineEdit_SerialMsg_Size->setText(QStringLiteral("16000"));
    ui->lineEdit_NTPServer1->clear();
    ui->lineEdit_NTPServer2->clear();
    ui->lineEdit_NTPUpdateTimer->setText(QStringLiteral("60"));
    // setChecked does not emit clicked, so each box's click handler is called directly to bring
    // the dependent widgets in line with the new state.
    ui->checkBox->setChecked(false);
    on_checkBox_clicked(false);
    // The restart value is set again after on_checkBox_clicked has run, so the value left in the
    // box is 1.
    ui->spinBox_ATCRegRestart->setValue(1);
    filterCallers.clear();
    filterMatches.clear();
    filterResults.clear();
    directCallNumbers.clear();
    directCallTimeouts.clear();
    ui->checkBox_5->setChecked(false);
    ui->lineEdit_2->setText(configtables::defaultSipServerName(stationType));
    ui->lineEdit_3->setText(QStringLiteral("5060"));
    ui->lineEdit_19->setText(QStringLiteral("5070"));
    // The same default address goes into the SPD field and the three fields that follow it;
    // copySpdAddress rewrites them at the end.
    const QString spdAddress = QLatin1String(DefaultSpdAddress);
    ui->lineEdit->setText(spdAddress);
    for (QLineEdit *field : {ui->lineEdit_17, ui->lineEdit_68, ui->lineEdit_UA_IP_ADDR})
        field->setText(spdAddress);
    ui->lineEdit_SSPD_mask->setText(QStringLiteral("255.255.0.0"));
    ui->lineEdit_SSPD_gateway->clear();
    ui->checkBox_DumpSP->setChecked(false);
    ui->lineEdit_SSPD_DNS_prime->clear();
    ui->lineEdit_SSPD_DNS_altr->clear();
    ui->checkBox_SSPD_DNS_check_state->setChecked(false);
    on_checkBox_SSPD_DNS_check_state_clicked(false);
    ui->spinBox_SSPD_DNS_period->setValue(DefaultDnsPeriodMin);
    // The MAC switch handler starts in the off state; for types without their own layout it is
    // called again with true further down.
    on_checkBox_4_clicked(false);
    ui->lineEdit_18->setText(QStringLiteral("7196"));
    fillCallKeyTable();
    ui->checkBox_36->setChecked(true);
    ui->lineEdit_UA_IP_PORT->setText(QStringLiteral("5068"));
    ui->spinBox_SLIC_DIAL_TIMEOUT->setValue(4);
    ui->spinBox_SLIC_DIAL_NUMBER_COUNT->setValue(8);
    ui->radioButton_SLIC_DIAL_FINISH_BUTTON_2->setChecked(true);
    ui->checkBox_Dump_SIP_Packet->setChecked(false);
    // The count is set before applySlicRule, whose new maximum clamps it: with a rule maximum of
    // 2, the 4 written here becomes 2.
    ui->spinBox_SLIC_count->setValue(DefaultSlicCount);
    ui->spinBox_SLIC_ch_count->setValue(1);
    {
        // The blocker stops currentIndexChanged from running applySlicRule through the slot. The
        // rule is applied once below, even when index 2 was already selected and no signal would
        // have fired.
        const QSignalBlocker hold(ui->comboBox_SLIC_type);
        ui->comboBox_SLIC_type->setCurrentIndex(DefaultSlicTypeIndex);
    }
    applySlicRule();
    for (QLineEdit *field : {ui->lineEdit_B2B_DISA_UA_PORT, ui->lineEdit_B2B_DISA_UA_LOGIN,
                             ui->lineEdit_B2B_DISA_UA_PASSWORD, ui->lineEdit_B2B_DISA_SECRETARY_NUMBER})
        field->clear();
    // Only station type 106 gets the local UDP port 5070 and checkBox_3 set; every other type gets
    // an empty port and the box cleared.
    const bool internalSipServer = stationType == 106;
    if (internalSipServer)
        ui->lineEdit_FSS_localserverport_udp->setText(QStringLiteral("5070"));
    else
        ui->lineEdit_FSS_localserverport_udp->clear();
    on_checkBox_3_clicked(internalSipServer);
    ui->checkBox_3->setChecked(internalSipServer);
    // Every type of the default layout keeps the MAC field editable: its switch is hidden there,
    // so a cleared switch would leave the field disabled with no way to enable it.
    if (!configtables::hasOwnLayout(stationType)) {
        on_checkBox_4_clicked(true);
        ui->checkBox_4->hide();
    }
    // fillSubscriberTable resets subscriberCounter to 1, and the connection and route fills
    // continue from it. With this order, FXS rows are numbered 1 to FxsPortCount and IP rows
    // continue from FxsPortCount + 1.
    fillConferenceTable();
    fillSubscriberTable();
    fillConnectionTable();
    fillRouteTable();
    // Names and digests are parallel lists, reset here to the single default user whose password
    // is stored only as its digest.
    managementUserNames.clear();
    managementUserDigests.clear();
    managementUserNames << configtables::defaultManagementUserName();
    managementUserDigests << configtables::userDigest(configtables::defaultManagementUserPassword());
    fillUserTable();
    // The filter lists were cleared above, so the filter table is rebuilt with no rows.
    fillFilterTable();
    // This runs last so the copies take the SPD address and the SIP port written above.
    copySpdAddress();

    if (holdUpdates)
        setUpdatesEnabled(true);
}
