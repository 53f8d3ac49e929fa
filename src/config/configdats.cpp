/*
 * Builds the station configuration dialog: its layout by station type, the enabling of dependent
 * fields, the automatic read of an untouched form, and closing only after a confirmation. The
 * constructor takes the station's id, type and address, sets up the form and validators, fills the
 * defaults, removes or hides tabs and widgets for the type, and records a checksum of the default
 * form. It then starts a single-shot timer for the first read. formFingerprint collects the form
 * into the shared parameter table, takes its checksum and restores the table. Comparing that
 * checksum with the stored one tells formUntouched whether anything changed, and enableExchange
 * relies on this to read the station when reading becomes allowed later. Escape, the window's
 * close and the Close button all go through the same Yes/No question.
 */
#include "config/configdats.h"

#include "config/configdatsform.h"
#include "config/configparamtable.h"
#include "config/configtables.h"
#include "initServices/mainlog.h"
#include "platform/seam.h"
#include "config/remapingtable.h"
#include "stations/atc.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTabBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// The first automatic read starts this many milliseconds after construction, from the event loop
// rather than inside the constructor.
constexpr int AutoReadDelayMs = 500;
// Operator-log event codes: the Close button, then the yes and no answers passed to askYesNo.
constexpr int CloseButtonEvent = 167;
constexpr int ConfirmedEvent = 168;
constexpr int CancelledEvent = 169;

// Tab indexes as they stand when each step runs (removals shift the later tabs left).
constexpr int PortsTab = 1;
// Valid only once setOwnLayoutCommon has removed PortsTab; with that tab present, the same tab
// sits one index higher.
constexpr int SecretaryTabAfterPortsRemoved = 5;
// Removed for types 104 and 105, after their layout has already removed PortsTab.
constexpr int ConferenceTabAfterPortsRemoved = 6;
// Used only by the default type, which keeps PortsTab.
constexpr int ConferenceTab = 7;
// On type 104, rows from this index on are hidden in both FXS tables, leaving rows 0 to 7.
constexpr int FirstHiddenFxsRowOf104 = 8;
// Added on each side of the frame when fitTabTitles works out the width the tab bar needs.
constexpr int TabBarSlack = 4;

const char *const ipv4Pattern =
    "\\b(([01]?\\d?\\d|2[0-4]\\d|25[0-5])\\.){3}([01]?\\d?\\d|2[0-4]\\d|25[0-5])\\b";
// The octet values a mask may hold, with "000" and "0" both accepted; attachValidators anchors
// four of them with ^ and $.
const char *const maskOctet = "(?:255|254|252|248|240|224|192|128|000|0)";
// Twelve hex digits with no separators, the same count checkForm requires.
const char *const macPattern = "([0-9a-fA-F]{2}){6}";
const char *const snmpPattern = "([A-z0-9А-я()W ,.:!;\"-]{64})";

// A view tells whether a cell editor is open only to its subclasses; a pointer to the member,
// formed here, asks any view.
struct ViewState : QAbstractItemView {
    // QAbstractItemView::state() is protected, but inside a subclass &ViewState::state may be
    // formed. The resulting pointer has QAbstractItemView as its class, so it can be called on any
    // view. ViewState itself is never created.
    static bool editing(const QAbstractItemView *view)
    {
        return (view->*(&ViewState::state))() == QAbstractItemView::EditingState;
    }
};

} // namespace

CONFIGDATS::CONFIGDATS(QWidget *parent, bool enableToStation, bool enableFromStation, ATC *station_)
    : QDialog(parent)
    , station(station_)
    , ui(new Ui::CONFIGDATS)
{
    // The remembered SPD address starts as the station's known IP, so the network comparison has a
    // base before any read.
    rememberedNetwork.spdAddress = station->getIP();
    stationId = station->getId();
    stationType = station->getType();

    ui->setupUi(this);
    setWindowTitle(tr("Настройка ЦАТС %1").arg(stationId));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // A cancel left from an earlier read cannot stop this window's first read.
    readCancelled = false;
    ui->tabWidget->setCurrentIndex(0);
    ui->tabWidget_2->setCurrentIndex(0);
    ui->tabWidget_4->setCurrentIndex(0);
    attachValidators();

    // Defaults go in before enableExchange and long before the fingerprint, which must be taken of
    // the finished default form.
    setDefaults();

    // built is still false here, so this call never schedules a read; the timer at the end of the
    // constructor makes the first one.
    enableExchange(enableToStation, enableFromStation);
    // Parented to the dialog and also deleted explicitly in the destructor.
    remapWindow = new REMAPINGTABLE(this, stationType);
    ui->label_20->hide();
    // Only type 106 shows this box again, in setupTabsType106.
    ui->checkBox_SIPserverOn->hide();
    // The secretary widgets start disabled, as if B2B were off, until a configuration or the
    // operator turns it on.
    on_checkBox_3_clicked(false);

    // Types 104 and 105 remove tab 6 after their layout removed PortsTab; type 106 keeps every
    // remaining tab; other types keep PortsTab and remove tab 7.
    switch (stationType) {
    case 104:
        setupTabsType104();
        ui->tabWidget->removeTab(ConferenceTabAfterPortsRemoved);
        break;
    case 105:
        setupTabsType105();
        ui->tabWidget->removeTab(ConferenceTabAfterPortsRemoved);
        break;
    case 106:
        setupTabsType106();
        ui->pushButton_help->hide();
        ui->checkBox_Dump_SIP_Packet->hide();
        ui->checkBox_DumpSP->hide();
        break;
    default:
        setupTabsDefaultType();
        ui->tabWidget->removeTab(ConferenceTab);
        break;
    }

    // Measured after all removals, so only the tabs left count towards the width.
    fitTabTitles();
    // Taken after every type-specific change, so formUntouched compares against the form exactly
    // as built.
    defaultsFingerprint = formFingerprint();
    // From here on, enableExchange may schedule a read when reading becomes allowed.
    built = true;

    // Owned by the dialog and single-shot: it fires once and is freed with the window.
    auto *autoRead = new QTimer(this);
    autoRead->setSingleShot(true);
    connect(autoRead, &QTimer::timeout, this, &CONFIGDATS::slotAutoReadConfigTimer);
    autoRead->start(AutoReadDelayMs);
}

void CONFIGDATS::enableExchange(bool toStation, bool fromStation)
{
    // Read before the buttons change, so only a change from disabled to enabled schedules a read.
    // Enabled to enabled again does nothing.
    const bool couldRead = ui->pushButton_5->isEnabled();
    ui->pushButton_2->setEnabled(toStation);
    ui->pushButton_5->setEnabled(fromStation);
    followStatusWait(fromStation);
    // Called from the link's answer handling: the read runs from the event loop.
    if (built && fromStation && !couldRead)
        QTimer::singleShot(0, this, &CONFIGDATS::readUntouchedForm);
}

void CONFIGDATS::followStatusWait(bool fromStation)
{
    // Any answer marks the link present, and the first one is the status; a connection that
    // has been silent since it came up is still waited for.
    const int link = station->getLinkState();
    // The window is waiting when reading is off, the station is connected, and either the link is
    // only Connected or a wait already running has not yet seen LinkPresent. For example,
    // Connected with reading off starts a wait, and LinkPresent ends it.
    const bool waiting = !fromStation && station->isConnected()
                         && (link == ATC::Connected || (waitingForStatus && link != ATC::LinkPresent));
    const QString text = tr("Ожидание статуса ЦАТС…");
    // The label is written only on entering the wait, not on every call.
    if (waiting && !waitingForStatus)
        ui->label_46->setText(text);
    // The line also carries a file's checksum error, which stays.
    else if (!waiting && waitingForStatus && ui->label_46->text() == text)
        ui->label_46->clear();
    // Kept so the next call can tell entering and leaving the wait apart.
    waitingForStatus = waiting;
}

QByteArray CONFIGDATS::formFingerprint()
{
    ConfigParamTable *t = ConfigParamTable::instance();
    // The shared table is copied, overwritten by the collectors, checksummed and then put back.
    // Taking a fingerprint therefore leaves a table in use unchanged.
    const ConfigParamTable kept = *t;
    collectAllParams();
    const QByteArray sum = t->checksum();
    *t = kept;
    return sum;
}

bool CONFIGDATS::formUntouched()
{
    // Anything read, loaded or reset counts as touched without collecting the form.
    if (origin != FormSource::Defaults || operatorReset)
        return false;
    // A value being typed into a cell is not in the cell yet: the open editor is the edit.
    const QList<QAbstractItemView *> views = findChildren<QAbstractItemView *>();
    for (const QAbstractItemView *view : views)
        if (ViewState::editing(view))
            return false;
    // Collecting the whole form is the last and most costly test, run only when the cheaper ones
    // pass.
    return formFingerprint() == defaultsFingerprint;
}

void CONFIGDATS::readUntouchedForm()
{
    // Not under a box or wait window of this window, nor in the middle of its own exchange.
    const QWidget *modal = QApplication::activeModalWidget();
    // Skipped when reading is off, an exchange is running, another modal window is up, or the form
    // differs from its defaults. A read is then left to the operator.
    if (!ui->pushButton_5->isEnabled() || exchangeRunning || (modal && modal != this) || !formUntouched())
        return;
    // Set before the read slot runs, so that slot can tell this read was not started by a button
    // press.
    autoReadStarted = true;
    on_pushButton_5_clicked();
}

CONFIGDATS::~CONFIGDATS()
{
    // ui is freed after the remap window; both are owned here.
    delete remapWindow;
    delete ui;
}

void CONFIGDATS::attachValidators()
{
    // Validators are parented to the dialog and freed with it.
    const auto attach = [this](QLineEdit *field, const QString &pattern) {
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    };
    attach(ui->lineEdit_SPD_MAC, QLatin1String(macPattern));
    attach(ui->lineEdit_SNMP_Name, QString::fromUtf8(snmpPattern));
    attach(ui->lineEdit_SNMP_Location, QString::fromUtf8(snmpPattern));
    for (QLineEdit *field : {ui->lineEdit, ui->lineEdit_SSPD_gateway, ui->lineEdit_17})
        attach(field, QLatin1String(ipv4Pattern));
    const QString octet = QLatin1String(maskOctet);
    // The four octets are joined with escaped dots and anchored, so the whole text must be a mask.
    attach(ui->lineEdit_SSPD_mask, QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet));
}

// ---- layout by station type ----

void CONFIGDATS::setOwnLayoutCommon()
{
    // Removing tab 1 shifts every later tab one place left; the AfterPortsRemoved indexes count on
    // this.
    ui->tabWidget->removeTab(PortsTab);
    ui->groupBox_ATS_MAX->hide();
    ui->groupBox_ATS_03->show();
    ui->groupBox_SSPD_DNS->show();
}

void CONFIGDATS::setupTabsType104()
{
    setOwnLayoutCommon();
    ui->lineEdit_FSS_localserverport_udp->hide();
    ui->label_47->hide();
    // rowCount bounds both loops, so a table with fewer rows simply hides fewer.
    for (int row = FirstHiddenFxsRowOf104; row < ui->tableWidget_8->rowCount(); ++row)
        ui->tableWidget_8->hideRow(row);
    for (int row = FirstHiddenFxsRowOf104; row < ui->EchoCtrlPorts_FXS->rowCount(); ++row)
        ui->EchoCtrlPorts_FXS->hideRow(row);
}

void CONFIGDATS::setupTabsType105()
{
    setOwnLayoutCommon();
    ui->lineEdit_FSS_localserverport_udp->hide();
    ui->label_47->hide();
}

void CONFIGDATS::setupTabsType106()
{
    ui->lineEdit_FSS_localserverport_udp->show();
    ui->label_47->show();
    // The SIP server label and box shown here stay hidden for every other type.
    setOwnLayoutCommon();
    ui->label_16->setText(tr("Использование внутреннего SIP-сервера"));
    // This index is valid only after setOwnLayoutCommon above has removed PortsTab.
    ui->tabWidget->setTabText(SecretaryTabAfterPortsRemoved, tr("Доп. функции"));
    ui->label_20->show();
    ui->checkBox_SIPserverOn->show();
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->lineEdit_B2B_SIP_SERVER_IP, ui->lineEdit_B2B_SIP_SERVER_NAME, ui->lineEdit_B2B_SIP_SERVER_PORT,
             ui->lineEdit_B2B_DISA_UA_IP, ui->lineEdit_B2B_DISA_UA_PORT, ui->lineEdit_B2B_DISA_UA_LOGIN,
             ui->lineEdit_B2B_DISA_UA_PASSWORD, ui->lineEdit_B2B_DISA_SECRETARY_NUMBER, ui->label, ui->label_15,
             ui->label_35, ui->label_36, ui->label_25, ui->label_37, ui->label_38, ui->label_39})
        w->hide();
}

void CONFIGDATS::setupTabsDefaultType()
{
    ui->groupBox_ATS_MIN->hide();
    ui->groupBox_ATS_03->hide();
    ui->groupBox_SSPD_DNS->show();
    ui->lineEdit_FSS_localserverport_udp->hide();
    ui->label_47->hide();
    ui->label_19->hide();
    ui->checkBox_5->hide();
    // The MAC field is enabled and its box ticked and then hidden, so on these types the MAC stays
    // editable unless a loaded configuration clears it.
    on_checkBox_4_clicked(true);
    ui->checkBox_4->hide();
}

// Today's styles draw wider tabs than the ones the window was laid out for: the window opens wide
// enough to show every tab title of its layout instead of hiding the last ones behind scroll arrows.
void CONFIGDATS::fitTabTitles()
{
    // Only the tab widget's own bar counts, not tab bars nested inside its pages.
    const QTabBar *tabs = ui->tabWidget->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!tabs)
        return;
    // For example, a frame metric of 1 and a slack of 4 give 2 + 8 = 10. With a tab bar hint of
    // 700 and margins of 9 + 9, 728 pixels are needed, and a window 600 wide grows to 728.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2 * TabBarSlack;
    const int margins = ui->gridLayout_2->contentsMargins().left() + ui->gridLayout_2->contentsMargins().right();
    const int needed = tabs->sizeHint().width() + frame + margins;
    // The window only grows, never shrinks.
    if (needed > width())
        resize(needed, height());
}

// ---- enabling slots ----

void CONFIGDATS::on_checkBox_SSPD_DNS_check_state_clicked(bool checked)
{
    ui->spinBox_SSPD_DNS_period->setEnabled(checked);
    ui->label_85->setEnabled(checked);
}

void CONFIGDATS::on_checkBox_SIPserverOn_clicked(bool checked)
{
    for (QWidget *w : {ui->lineEdit_19, ui->lineEdit_17, ui->lineEdit_68, ui->lineEdit_UA_IP_ADDR})
        w->setEnabled(checked);
}

void CONFIGDATS::on_checkBox_3_clicked(bool checked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->label, ui->label_15, ui->label_35, ui->label_36, ui->label_25, ui->label_37, ui->label_38,
             ui->label_39, ui->lineEdit_B2B_DISA_UA_PORT, ui->lineEdit_B2B_DISA_UA_LOGIN,
             ui->lineEdit_B2B_DISA_UA_PASSWORD, ui->lineEdit_B2B_DISA_SECRETARY_NUMBER})
        w->setEnabled(checked);
}

void CONFIGDATS::on_checkBox_clicked(bool checked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->label_33, ui->spinBox_ATCRegRestart, ui->label_45,
                                                       ui->spinBox_ATCRestartHour})
        w->setEnabled(checked);
}

void CONFIGDATS::on_checkBox_4_clicked(bool checked)
{
    // Ticks the box too, so calls from code leave the box and the field agreeing.
    ui->checkBox_4->setChecked(checked);
    ui->label_82->setEnabled(checked);
    ui->lineEdit_SPD_MAC->setEnabled(checked);
    // An unticked box leaves no MAC text behind to be collected.
    if (!checked)
        ui->lineEdit_SPD_MAC->clear();
}

void CONFIGDATS::on_pushButton_help_clicked()
{
    // Shows the remap window only if it is hidden; an open one is left as it is.
    if (!remapWindow->isVisible())
        remapWindow->show();
}

void CONFIGDATS::cancelReadFromDATS()
{
    // Only sets the flag; nothing else stops here.
    readCancelled = true;
}

// ---- questions, boxes and closing ----

bool CONFIGDATS::askYesNo(const QString &question, platform::DefaultAnswer defaultAnswer)
{
    // The two codes and texts log the operator's answer; the title carries the station id.
    return platform::askYesNo(this, tr("Настройка ЦАТС %1 ").arg(stationId), question,
                              {ConfirmedEvent, QStringLiteral("Are you sure - yes"), CancelledEvent,
                               QStringLiteral("Are you sure - no"), MainLog::actionWriter()},
                              defaultAnswer);
}

void CONFIGDATS::showInfo(QWidget *parent, const QString &title, const QString &text)
{
    platform::showMessage(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

void CONFIGDATS::keyPressEvent(QKeyEvent *event)
{
    // Every key is consumed here, so Return and Enter never press a default button.
    if (event->key() != Qt::Key_Escape)
        return;
    // Ignored first, so the window stays open unless the answer is yes and accept() closes it.
    event->ignore();
    if (askYesNo(tr("Закрыть настройки ЦАТС?")))
        accept();
}

void CONFIGDATS::closeEvent(QCloseEvent *event)
{
    // The close request is always refused; only a confirmed accept() ends the dialog.
    event->ignore();
    if (askYesNo(tr("Закрыть настройки ЦАТС?")))
        accept();
}

void CONFIGDATS::on_pushButton_clicked()
{
    // The button press is logged before the question, whatever the answer.
    MainLog::writeAction(CloseButtonEvent, QStringLiteral("Push button 'Close'"),
                         tr("Закрытие окна с настройками ЦАТС %1").arg(stationId));
    if (askYesNo(tr("Закрыть настройки ЦАТС?")))
        accept();
}
