/*
 * Lets the operator enter a new station or edit an existing one in place. The constructor switches
 * to add mode when the station's id is "0"; otherwise it loads the station's values into the
 * fields. The confirm button runs its checks in a fixed order: id, duplicate id, address, port,
 * then address in use. The first check that fails is shown, logged and given focus. Only after all
 * checks pass does it ask "Да"/"Нет", log the old and new values, and write them into the station
 * before accepting. The cancel button and Escape close the dialog only after a "Да".
 */
#include "stations/addatcdialog.h"
#include "ui_addatcdialog.h"

#include "stations/atc.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "stations/ipv4.h"
#include "platform/seam.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventNewStation = 207;   // the new station's values, and "Ошибка" boxes
constexpr int EventAdd = 286;          // "Добавление новой ЦАТС"
constexpr int EventSave = 241;         // "Сохранение изменений"
constexpr int EventOldValues = 243;    // the edited station's values before
constexpr int EventCancelAdd = 208;    // "Отмена добавления новой ЦАТС"
constexpr int EventCloseEdit = 242;    // "Закрытие окна 'Редактирование ЦАТС %1' без изменения параметров ЦАТС"
constexpr int EventConfirmed = 209;    // "Оператор подтвердил действие"
constexpr int EventCancelled = 210;    // "Оператор отменил действие"

// These are the port used when the address field has no colon, the slave address given to every
// station written here, and the type key whose designation shows the fast-settings controls.
const char *const defaultPort = "1080";
constexpr quint8 dialogSlaveAdr = 1;
constexpr int fastSettingsType = 106;

void logEvent(int code, int level, const QString &source, const QString &message)
{
    Singleton<MainLog>::instance()->logWrite(code, level, source, message, true);
}

// Operator and file texts go into the HTML operator action log.
QString esc(const QString &text)
{
    return MainLog::htmlEscaped(text);
}

} // namespace

ADDATCDIALOG::ADDATCDIALOG(QWidget *parent, const QList<ATC *> &stations_, ATC *station_)
    : QDialog(parent)
    , ui(new Ui::ADDATCDIALOG)
    , stations(stations_)
    , station(station_)
    , addMode(false)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The id field takes only three digits with a non-zero first one, "100" to "999".
    ui->lineEdit_newATCId->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[1-9]{1}[0-9]{2}")), ui->lineEdit_newATCId));

    // The first item becomes current at once and runs the type slot while addMode is false.
    for (const QString &designation : qAsConst(station->typeDesignations))
        ui->comboBox_ATS_type->addItem(designation);

    // A station with id "0" has not been entered yet, so it keeps the blank form that setupUi
    // built.
    if (station->getId() == QLatin1String("0")) {
        addMode = true;
        return;
    }

    setWindowTitle(tr("Редактирование ЦАТС %1").arg(station->getId()));
    ui->pushButton->setText(tr("Сохранить"));
    ui->lineEdit_newATCId->setEnabled(false);
    ui->lineEdit_newATCId->setText(station->getId());
    // Address and port share one field as "ip:port", which on_pushButton_clicked splits again.
    ui->lineEdit_newATC_IP->setText(station->getIP() + QLatin1Char(':') + station->getPort());
    const QString designation = station->typeDesignations.value(station->getType());
    // A type with no designation in the list leaves no item selected (index -1). On save,
    // typeForDesignation then finds nothing and the station keeps its type.
    ui->comboBox_ATS_type->setCurrentIndex(
        designation.isEmpty() ? -1 : ui->comboBox_ATS_type->findText(designation, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->textEdit->setPlainText(station->getAdditionInfo());
    ui->spinBox_maxMsLength->setValue(station->maxmsglength);
    ui->checkBox_settingSpeed->setChecked(station->getSettingTransSpeed());
}

ADDATCDIALOG::~ADDATCDIALOG()
{
    delete ui;
}

bool ADDATCDIALOG::checkIP(const QString &text)
{
    // parseIPv4 gives the numeric address; the text split on dots is kept to see how each zero
    // octet was written.
    quint32 address = 0;
    if (!stations::parseIPv4(text, &address))
        return false;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if ((address >> 24) == 0)
        return false;
    for (int i = 1; i < 4; ++i) {
        const quint32 byte = (address >> (8 * (3 - i))) & 0xFF;
        if (byte == 0 && parts.at(i) != QLatin1String("0"))
            return false;
    }
    return true;
}

bool ADDATCDIALOG::askQuestion(const QString &title, const QString &text)
{
    // The default answer is "Да". The answer goes to the action log as event 209 or 210, with the
    // button as its source.
    return platform::askYesNo(this, title, text,
                              {EventConfirmed, QStringLiteral("Push button 'Yes'"), EventCancelled, QStringLiteral("Push button 'No'"),
                               MainLog::actionWriter()});
}

void ADDATCDIALOG::showError(const QString &text, const char *source, QWidget *focus)
{
    // Every refusal takes this path: a warning box through the seam, an Error entry under the
    // new-station code, then focus back on the field to correct.
    platform::showMessage(this, QMessageBox::Warning, tr("Ошибка"), text);
    logEvent(EventNewStation, loglevel::Error, QString::fromLatin1(source), text);
    focus->setFocus();
}

int ADDATCDIALOG::typeForDesignation(const QString &designation) const
{
    // This is a reverse lookup giving the key of the first equal designation in key order. It
    // returns 0 when none matches, which is also what empty combo text (no item selected) gives.
    for (auto it = station->typeDesignations.cbegin(); it != station->typeDesignations.cend(); ++it) {
        if (it.value() == designation)
            return it.key();
    }
    return 0;
}

void ADDATCDIALOG::on_pushButton_clicked()
{
    if (addMode)
        logEvent(EventAdd, loglevel::Info, QStringLiteral("Push button 'Add'"), tr("Добавление новой ЦАТС"));
    else
        logEvent(EventSave, loglevel::Info, QStringLiteral("Save DATS changes"), tr("Сохранение изменений"));

    // In edit mode the id field is disabled, so newId is the station's own id and only adding
    // needs the duplicate check.
    const QString newId = ui->lineEdit_newATCId->text();
    int newType = typeForDesignation(ui->comboBox_ATS_type->currentText());
    // A station of a type the list does not offer keeps its type.
    if (newType == 0 && !addMode)
        newType = station->getType();
    const QString description = ui->textEdit->toPlainText();

    if (newId.isEmpty()) {
        showError(tr("Не введен номер ЦАТС!"), "Field DATS number is empty", ui->lineEdit_newATCId);
        return;
    }
    if (addMode) {
        for (const ATC *other : qAsConst(stations)) {
            if (other->getId() == newId) {
                showError(tr("Такой номер ЦАТС уже существует!"), "Dublicated number DATS", ui->lineEdit_newATCId);
                return;
            }
        }
    }
    const QString field = ui->lineEdit_newATC_IP->text();
    if (field.isEmpty()) {
        showError(tr("Не введен IP-адрес!"), "IP address is empty", ui->lineEdit_newATC_IP);
        return;
    }
    const QStringList parts = field.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const QString address = parts.at(0);
    // Without a colon the station keeps the default port; whatever follows it must be a port.
    QString port = parts.size() == 1 ? QString::fromLatin1(defaultPort) : parts.mid(1).join(QLatin1Char(':'));
    if (!checkIP(address)) {
        showError(tr("IP-адрес неверного формата!"), "IP address wrong format", ui->lineEdit_newATC_IP);
        return;
    }
    // The identifier keeps only 16 bits of the port: refuse what would not fit.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // "99999" matches the pattern but is out of range; "08080" becomes 8080.
    const int portValue = digits.match(port).hasMatch() ? port.toInt() : 0;
    if (portValue < 1 || portValue > 65535) {
        showError(tr("Номер порта неверного формата! Допустимы числа от 1 до 65535."), "Port wrong format",
                  ui->lineEdit_newATC_IP);
        return;
    }
    // The port is stored without leading zeros.
    port = QString::number(portValue);
    // Only the address is compared, not the port. The edited station is skipped by its id, so it
    // may keep its own address.
    for (const ATC *other : qAsConst(stations)) {
        if (other->getId() != station->getId() && other->getIP() == address) {
            showError(tr("Данный IP-адрес занят!"), "IP address is busy", ui->lineEdit_newATC_IP);
            return;
        }
    }
    // Asked only once the values can be taken: a "Да" is never followed by a refusal.
    const bool confirmed = addMode ? askQuestion(tr("Добавление ЦАТС "), tr("Добавить ЦАТС %1?").arg(newId))
                                   : askQuestion(tr("Редактирование ЦАТС"), tr("Сохранить изменения?"));
    if (!confirmed)
        return;

    // The old values are logged before the writes below overwrite them.
    if (!addMode) {
        const QString old = QStringLiteral("Old DATS params");
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальные параметры ЦАТС %1:").arg(esc(station->getId())));
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальный идентификатор: %1").arg(esc(station->getId())));
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальный IP адрес: %1").arg(esc(station->getIP())));
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальный сетевой адрес: %1").arg(station->getSlaveAdr()));
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальный тип ЦАТС: %1").arg(esc(station->typeDesignations.value(station->getType()))));
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальный максимальный размер кадра: %1").arg(station->maxmsglength));
        logEvent(EventOldValues, loglevel::Info, old, tr("Начальная дополнительная информация: %1").arg(esc(station->getAdditionInfo())));
    }
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS params"), tr("Информация о новой ЦАТС: "));
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS ID"), tr("Идентификатор новой ЦАТС: %1").arg(esc(newId)));
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS IP adr"), tr("IP-адрес новой ЦАТС: %1").arg(esc(address)));
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS slave adr"), tr("Сетевой адрес новой ЦАТС: %1").arg(dialogSlaveAdr));
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS type"), tr("Тип новой ЦАТС: %1").arg(esc(ui->comboBox_ATS_type->currentText())));
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS max frame size"),
             tr("Максимальный размер кадра: %1").arg(ui->spinBox_maxMsLength->value()));
    logEvent(EventNewStation, loglevel::Info, QStringLiteral("New DATS addition Info"),
             tr("Дополнительное описание новой ЦАТС: %1").arg(esc(description)));

    station->setId(newId);
    station->setIP(address);
    station->setPort(port);
    station->setConnected(false);
    station->setSlaveAdr(dialogSlaveAdr);
    station->setType(newType);
    station->setAdditionInfo(description);
    station->setSettingTransSpeed(ui->checkBox_settingSpeed->isChecked());
    station->maxmsglength = ui->spinBox_maxMsLength->value();
    station->setATCIDent(ATC::makeATCIDent(address, port, dialogSlaveAdr));
    accept();
}

void ADDATCDIALOG::on_pushButton_2_clicked()
{
    // On "Нет" the dialog stays open with its fields unchanged; only "Да" rejects it. Escape also
    // comes here.
    bool close = false;
    if (addMode) {
        logEvent(EventCancelAdd, loglevel::Info, QStringLiteral("Push button 'Cancel'"), tr("Отмена добавления новой ЦАТС"));
        close = askQuestion(tr("Добавление ЦАТС "), tr("Закрыть без сохранения?"));
    } else {
        logEvent(EventCloseEdit, loglevel::Info, QStringLiteral("Close Window"),
                 tr("Закрытие окна 'Редактирование ЦАТС %1' без изменения параметров ЦАТС").arg(esc(station->getId())));
        close = askQuestion(tr("Редактирование ЦАТС"), tr("Закрыть без изменений?"));
    }
    if (close)
        reject();
}

void ADDATCDIALOG::on_comboBox_ATS_type_currentIndexChanged(const QString &text)
{
    // The speed check box, the frame-size box and its label show only for the fastSettingsType
    // designation. When adding, the check box follows the type; when editing it keeps the
    // station's setting.
    const bool fast = text == station->typeDesignations.value(fastSettingsType);
    ui->checkBox_settingSpeed->setVisible(fast);
    ui->spinBox_maxMsLength->setVisible(fast);
    ui->label_6->setVisible(fast);
    if (addMode)
        ui->checkBox_settingSpeed->setChecked(fast);
}

void ADDATCDIALOG::keyPressEvent(QKeyEvent *event)
{
    // Neither Return nor Enter presses a button; Escape asks like the cancel button.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        on_pushButton_2_clicked();
        return;
    }
    // No key is passed on to QDialog::keyPressEvent, so the dialog never closes without the
    // question.
    event->accept();
}
