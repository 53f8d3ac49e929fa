// CONFIGDATS: the buttons that move a configuration between the form, files and the station,
// and the checks before saving and sending. A file is parsed and verified into a table of its
// own before anything changes; a save writes the whole file or nothing; a write to the station
// closes the window for the station's restart only when it completed.
#include "config/configdats.h"

#include "config/configchecks.h"
#include "config/configdatsform.h"
#include "config/configfile.h"
#include "config/configformats.h"
#include "config/configpacking.h"
#include "config/configparamtable.h"
#include "config/configtables.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"
#include "stations/atc.h"

#include <QCoreApplication>
#include <QDateTime>

#include <utility>

namespace {

constexpr int SavePressedEvent = 163;
constexpr int LoadPressedEvent = 164;
constexpr int WritePressedEvent = 165;
constexpr int ReadEvent = 166;
constexpr int SaveNotOpenedEvent = 255;
constexpr int SaveCancelledEvent = 169;       // as every question of this window answered "Нет"
constexpr int LoadNotOpenedEvent = 256;
constexpr int NotConfigurationEvent = 267;
constexpr int ChecksumEvent = 313;
constexpr int ReadChecksumEvent = 314;
constexpr int StationTypeEvent = 355;

void logLine(int code, int level, const QString &source, const QString &message, bool toOperatorLog = true)
{
    Singleton<MainLog>::instance()->logWrite(code, level, source, message, toOperatorLog);
}

// An outcome the operator must find in both logs: once with the operator log, once without.
void logTwice(int code, const QString &source, const QString &message)
{
    logLine(code, loglevel::Info, source, message, true);
    logLine(code, loglevel::Info, source, message, false);
}

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

QByteArray storedChecksum(const ConfigParamTable &t)
{
    return t.value(QStringLiteral("ATC"), QLatin1String(ConfigParamTable::ChecksumParamName));
}

} // namespace

// ---- checks ----

bool CONFIGDATS::validateForm()
{
    configchecks::FormValues v;
    v.managementUserNames = managementUserNames;
    v.ntpServer1 = ui->lineEdit_NTPServer1->text();
    v.ntpPeriod = ui->lineEdit_NTPUpdateTimer->text();
    v.macByHand = ui->checkBox_4->isChecked();
    v.mac = ui->lineEdit_SPD_MAC->text();
    v.spdAddress = ui->lineEdit->text();
    v.dnsPrime = ui->lineEdit_SSPD_DNS_prime->text();
    v.dnsAltr = ui->lineEdit_SSPD_DNS_altr->text();
    // The fields the collectors send as addresses; the B2B ones are copies of the SPD address.
    // The SPD address is the station's own: it cannot be none.
    const struct { const QLineEdit *field; const QLabel *label; bool required; } addresses[] = {
        {ui->lineEdit, ui->label_5, true},
        {ui->lineEdit_SSPD_gateway, ui->label_29, false},
        {ui->lineEdit_SSPD_DNS_prime, ui->label_83, false},
        {ui->lineEdit_SSPD_DNS_altr, ui->label_84, false},
        {ui->lineEdit_17, ui->label_41, false},
        {ui->lineEdit_UA_IP_ADDR, ui->label_44, false},
    };
    for (const auto &a : addresses) {
        QString label = a.label->text().trimmed();
        if (label.endsWith(QLatin1Char(':')))
            label.chop(1);
        v.addressFields << configchecks::FormValues::AddressField{label, a.field->text(), a.required};
    }
    QTableWidget *wan = ui->tableWidget_15;
    for (int r = 0; r < wan->rowCount(); ++r) {
        const QTableWidgetItem *item = wan->item(r, configtables::ColIp);
        v.wanAddresses << (item ? item->text() : QString());
    }
    if (const QTableWidgetItem *header = wan->horizontalHeaderItem(configtables::ColIp))
        v.wanAddressHeader = header->text();
    v.secretaryOn = ui->checkBox_3->isChecked();
    // A field counts where it is shown for this station type, whichever tab is on display.
    const auto field = [](const QLineEdit *e) { return configchecks::FormValues::Field{e->text(), !e->isHidden()}; };
    v.disaPort = field(ui->lineEdit_B2B_DISA_UA_PORT);
    v.disaLogin = field(ui->lineEdit_B2B_DISA_UA_LOGIN);
    v.disaPassword = field(ui->lineEdit_B2B_DISA_UA_PASSWORD);
    v.secretaryNumber = field(ui->lineEdit_B2B_DISA_SECRETARY_NUMBER);
    QTableWidget *filter = ui->tableWidget;
    for (int c = 0; c < filter->columnCount(); ++c)
        v.filterHeaders << (filter->horizontalHeaderItem(c) ? filter->horizontalHeaderItem(c)->text() : QString());
    for (int r = 0; r < filter->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < filter->columnCount(); ++c)
            cells << (filter->item(r, c) ? filter->item(r, c)->text() : QString());
        v.filterRows << cells;
    }
    // The direct-call time-outs travel where the station type collects them.
    if (configformats::isPao4kType(stationType)) {
        for (int r = 0; r < ui->tableWidget_8->rowCount(); ++r) {
            const QTableWidgetItem *item = ui->tableWidget_8->item(r, configtables::ColDirectTimeout);
            v.directCallTimeouts << (item ? item->text() : QString());
        }
    }
    const configchecks::Result r = configchecks::checkForm(v);
    if (!r.ntpPeriod.isNull())
        ui->lineEdit_NTPUpdateTimer->setText(r.ntpPeriod);
    if (!r.ok)
        showInfo(this, tr("Внимание!"), r.message);
    return r.ok;
}

// The collected table fits the wire's one-byte lengths.
bool CONFIGDATS::fitsFileAndWire()
{
    const configchecks::Result r = configchecks::checkFieldLengths(*ConfigParamTable::instance());
    if (!r.ok)
        showInfo(this, tr("Внимание!"), r.message);
    return r.ok;
}

// ---- files ----

void CONFIGDATS::on_pushButton_3_clicked()
{
    const QString source = QStringLiteral("Push button 'Config in file'");
    logLine(SavePressedEvent, loglevel::Info, source, tr("Сохранение настроек ЦАТС %1 в файл").arg(stationId));
    copySpdAddress();
    if (!validateForm())
        return;
    if (!askYesNo(tr("Сохранить текущие настройки в файл?")))
        return;
    // A name typed without ".cfg" would be a file that "Из файла" does not list. An existing file
    // of the name with ".cfg" is replaced only after the chooser's question: "No" is as a
    // cancelled chooser.
    bool replaceDeclined = false;
    const QString path = platform::getSaveFileNameWithSuffix(this, tr("Сохранить как"), QStringLiteral("./"),
                                                             QStringLiteral("*.cfg"), &replaceDeclined);
    // A chooser cancelled (also after "No" to its own replace question) or a replace declined
    // here is the operator's choice, not a file that failed to open.
    if (path.isEmpty()) {
        MainLog::writeAction(SaveCancelledEvent,
                             replaceDeclined ? QStringLiteral("Replace file - no") : QStringLiteral("Save file - cancel"),
                             tr("Оператор отменил действие"));
        return;
    }
    const auto notSaved = [&](const QString &reason) {
        logLine(SaveNotOpenedEvent, loglevel::Error, QStringLiteral("File %1 not open").arg(path),
                tr("Файл для сохранения настроек ЦАТС %1 %2 не открылся").arg(stationId, path));
        if (!reason.isEmpty())
            showInfo(this, tr("Ошибка"), tr("Настройки ЦАТС %1 не сохранены в файл %2:\n%3").arg(stationId, path, reason));
    };
    collectAllParams();
    if (!fitsFileAndWire())
        return;
    const ConfigParamTable &t = *ConfigParamTable::instance();
    const int unencodable = configfile::firstUnencodableEntry(t);
    if (unencodable >= 0) {
        const ConfigParam p = t.at(unencodable);
        showInfo(this, tr("Ошибка"),
                 tr("Значение параметра '%1' компонента '%2' содержит символы,\n"
                    "которые нельзя записать в файл конфигурации.\nНастройки не сохранены.")
                     .arg(p.paramName, p.componentName));
        return;
    }
    const QString text = configfile::configToXml(t, stationType, QCoreApplication::applicationVersion(),
                                                 QDateTime::currentDateTime());
    QString error;
    if (!configfile::writeFile(path, configfile::encodeFileText(text), &error)) {
        notSaved(error);
        return;
    }
    ui->label_46->clear();
    logTwice(SavePressedEvent, source, tr("Настройки ЦАТС %1 сохранены в файл %2").arg(stationId, path));
    logTwice(SavePressedEvent, source,
             tr("Контрольная сумма настроек, сохраненных в файл: ") + hex(storedChecksum(t)));
}

void CONFIGDATS::on_pushButton_4_clicked()
{
    const QString source = QStringLiteral("Push button 'Config from file'");
    logLine(LoadPressedEvent, loglevel::Info, source, tr("Загрузка настроек ЦАТС %1 из файла").arg(stationId));
    if (!askYesNo(tr("Загрузить новые настройки из файла?")))
        return;
    const QString path = platform::seam().getOpenFileName(this, tr("Open File"), QStringLiteral("./"),
                                                          QStringLiteral("*.cfg"));
    QByteArray bytes;
    QString error;
    if (path.isEmpty() || !configfile::readFile(path, &bytes, &error)) {
        logLine(LoadNotOpenedEvent, loglevel::Error, QStringLiteral("File %1 not open").arg(path),
                tr("Файл '%1' с настройками ЦАТС не открылся").arg(path));
        return;
    }
    const configfile::Loaded loaded = configfile::loadConfigText(configfile::decodeFileBytes(bytes), stationType);
    const QString fromFile = QStringLiteral("Push button 'From File'");
    switch (loaded.error) {
    case configfile::LoadError::NotConfiguration:
        logLine(NotConfigurationEvent, loglevel::Error, fromFile, tr("Файл '%1' не является конфигурацией ЦАТС").arg(path));
        showInfo(this, tr("Загрузка конфигураций"), tr("Выбранный файл не является конфигурацией ЦАТС"));
        return;
    case configfile::LoadError::FileChecksum: {
        const QString message = tr("Ошибка контрольной суммы файла с конфигурациями");
        ui->label_46->setText(QStringLiteral("<font color = 'red'>") + message + QStringLiteral("</font>"));
        logLine(ChecksumEvent, loglevel::Error, fromFile, message);
        return;
    }
    default:
        break;
    }
    ui->label_46->clear();
    const QString fromDats = QStringLiteral("Push button 'From DATS'");
    if (loaded.error == configfile::LoadError::StationType) {
        const QString message = tr("Не совпадает тип ЦАТС из конфигураций,\nтип ЦАТС из файла %1: %2,\nтип выбранной ЦАТС: %3")
                                    .arg(path, station->typeDesignations.value(loaded.stationType),
                                         station->typeDesignations.value(station->getType()));
        logLine(StationTypeEvent, loglevel::Error, fromDats, message);
        showInfo(this, tr("Ошибка"), message);
        return;
    }
    if (loaded.error == configfile::LoadError::ContentChecksum) {
        const QString message = tr("Не совпадает контрольная сумма конфигураций,\nконтрольная сумма из файла %1: %2,\n"
                                   "рассчитанная в ВЕЛМАР: %3")
                                    .arg(path, hex(loaded.storedChecksum), hex(loaded.computedChecksum));
        logLine(ChecksumEvent, loglevel::Error, fromDats, message);
        showInfo(this, tr("Ошибка"), message);
        return;
    }
    // Only a file that passed every check reaches the table and the form.
    ConfigParamTable *t = ConfigParamTable::instance();
    const ConfigParamTable previous = *t;
    *t = loaded.table;
    if (!applyParamsToForm(true)) {
        *t = previous;
        return;
    }
    origin = FormSource::File;
    ui->label_modDate->setText(loaded.modificationDate);
    logTwice(LoadPressedEvent, source, tr("Настройки ЦАТС %1 загружены из файла %2").arg(stationId, path));
    logTwice(LoadPressedEvent, source,
             tr("Контрольная сумма настроек, загруженных из файла: ") + hex(loaded.storedChecksum));
}

// ---- reading from the station ----

// Asks the main window to read the station's configuration. The wait window's cancel reaches
// cancelReadFromDATS; each read starts uncancelled, so a cancelled read does not cut the next one
// short.
void CONFIGDATS::on_pushButton_5_clicked()
{
    const QString source = QStringLiteral("Push button 'Config from DATS'");
    logLine(ReadEvent, loglevel::Info, source, tr("Загрузка настроек из ЦАТС %1").arg(stationId));
    readCancelled = false;
    receivedComponents.clear();
    receivedNames.clear();
    receivedValues.clear();
    emit insertAllSettingsInfo_inMainWindow(0, 0);
    emit sendReqConfigDATS();
    if (readCancelled)
        return;
    exchangeRunning = true;
    emit openProgressBar();
    exchangeRunning = false;
    emit getConfigReadedFromDATS();
    if (receivedComponents.isEmpty() || receivedNames.isEmpty() || receivedValues.isEmpty())
        return;

    ConfigParamTable received;
    const int n = qMin(receivedComponents.size(), qMin(receivedNames.size(), receivedValues.size()));
    for (int i = 0; i < n; ++i)
        received.setBytes(receivedComponents.at(i), receivedNames.at(i), receivedValues.at(i));
    const QByteArray stored = storedChecksum(received);
    const QByteArray computed = received.checksum();
    if (stored != computed) {
        const QString message = tr("Не совпадает контрольная сумма конфигураций,\nконтрольная сумма от ЦАТС: %1,\n"
                                   "рассчитанная в ВЕЛМАР: %2")
                                    .arg(hex(stored), hex(computed));
        logLine(ReadChecksumEvent, loglevel::Error, QStringLiteral("Push button 'From DATS'"), message);
        showInfo(this, tr("Ошибка"), message);
        return;
    }
    // Once: the operator log's line is also the main log's.
    logLine(ReadEvent, loglevel::Info, source,
            tr("Контрольная сумма настроек, загруженных из ЦАТС %1: ").arg(stationId) + hex(stored));
    ConfigParamTable *t = ConfigParamTable::instance();
    const ConfigParamTable previous = *t;
    *t = received;
    if (!applyParamsToForm(true)) {
        *t = previous;
        return;
    }
    origin = FormSource::Station;
    rememberNetworkSettings();
}

void CONFIGDATS::slotAutoReadConfigTimer()
{
    // Once: a read started when reading became allowed counts as the first.
    if (!ui->pushButton_5->isEnabled() || autoReadStarted || exchangeRunning)
        return;
    autoReadStarted = true;
    on_pushButton_5_clicked();
}

// ---- writing to the station ----

void CONFIGDATS::sendParamsOneByOne()
{
    const ConfigParamTable &t = *ConfigParamTable::instance();
    for (int i = 0; i < t.count(); ++i) {
        const ConfigParam p = t.at(i);
        emit sendParamByteArray(p.componentName, p.paramName, p.paramValue, p.serviceBlock);
    }
}

void CONFIGDATS::sendParamsPacked()
{
    const QList<configpacking::Message> messages =
        configpacking::packParams(*ConfigParamTable::instance(), applyMode, station->maxmsglength);
    for (const configpacking::Message &m : messages)
        emit sendParamByteArrayFast(m.firstMsgSign, m.bytes);
}

void CONFIGDATS::setWriteEnd(WriteEnd end)
{
    const bool completes = writeEnd == WriteEnd::None && end == WriteEnd::Completed;
    writeEnd = end;
    if (completes && !sentChecksumLine.isEmpty())
        logLine(WritePressedEvent, loglevel::Info, QStringLiteral("Push button 'Config in DATS'"),
                std::exchange(sentChecksumLine, QString()), true);
}

void CONFIGDATS::on_pushButton_2_clicked()
{
    const QString source = QStringLiteral("Push button 'Config in DATS'");
    logLine(WritePressedEvent, loglevel::Info, source, tr("Отправка настроек в ЦАТС %1").arg(stationId));
    copySpdAddress();
    applyMode = 0;
    if (!validateForm())
        return;
    showInfo(this, tr("Внимание!"), tr("Настройки в ЦАТС %1 будут заменены").arg(stationId));
    if (!askYesNo(tr("Отправить текущие настройки в ЦАТС?")))
        return;
    // Neither read from the station nor loaded from a file: the operator says so once. Enter
    // keeps the station's configuration: a run of Enters must not write the defaults.
    if (origin == FormSource::Defaults && !unreadWriteConfirmed) {
        if (!askYesNo(tr("Настройки не считаны из ЦАТС %1.\nВсё равно отправить их в ЦАТС?").arg(stationId),
                      platform::DefaultAnswer::No))
            return;
        unreadWriteConfirmed = true;
    }

    const QString reconnect = tr(",\nЦАТС %1 будет перезагружена автоматически.\n"
                                 "Необходимо произвести переподключение к ЦАТС %1 по IP-адресу %2");
    // Addresses compare as they are sent (configdats_collect.cpp).
    using configformats::addressText;
    const QString spd = addressText(ui->lineEdit->text());
    const NetworkSettings &was = rememberedNetwork;
    const struct { QString now, before, head; } pairs[] = {
        {spd, addressText(was.spdAddress), tr("IP-адрес ЦАТС %1 изменился с %2 на %3")},
        {ui->lineEdit_SSPD_mask->text(), was.mask, tr("СПД маска подсети ЦАТС %1 изменился с %2 на %3")},
        {addressText(ui->lineEdit_SSPD_gateway->text()), addressText(was.gateway),
         tr("Основной шлюз СПД ЦАТС %1 изменился с %2 на %3")},
        {ui->lineEdit_SPD_MAC->text(), was.mac, tr("MAC-адрес ЦАТС %1 изменился с %2 на %3")},
        {addressText(ui->lineEdit_SSPD_DNS_prime->text()), addressText(was.dnsPrimary),
         tr("Предпочитаемый адрес DNS СПД SIP-сервера ЦАТС %1 изменился с %2 на %3")},
        {addressText(ui->lineEdit_SSPD_DNS_altr->text()), addressText(was.dnsAlternative),
         tr("Альтернативный адрес DNS СПД SIP-сервера: ЦАТС %1 изменился с %2 на %3")},
    };
    for (const auto &p : pairs) {
        if (p.now == p.before)
            continue;
        networkChanged = true;
        // Filled in one step each, so a value holding "%2" is not substituted again.
        showInfo(this, tr("Внимание!"),
                 p.head.arg(stationId, p.before, p.now) + reconnect.arg(stationId, spd));
    }
    if (ui->checkBox_3->isChecked() != was.secretaryMode) {
        networkChanged = true;
        showInfo(this, tr("Внимание!"),
                 tr("Изменилось состояние настроек доп. функции") + reconnect.arg(stationId, spd));
    }
    if (networkChanged)
        applyMode = configpacking::ApplyModeRestart;

    collectAllParams();
    if (!fitsFileAndWire())
        return;
    if (stationType == configformats::StationType106 && station->getSettingTransSpeed())
        sendParamsPacked();
    else
        sendParamsOneByOne();
    // The operator log says "sent" only of a write that completed (setWriteEnd).
    sentChecksumLine = tr("Контрольная сумма настроек, отправленных в ЦАТС %1: ").arg(stationId)
                       + hex(storedChecksum(*ConfigParamTable::instance()));
    logLine(WritePressedEvent, loglevel::Info, source, sentChecksumLine, false);
    writeEnd = WriteEnd::None;
    exchangeRunning = true;
    emit openProgressBar_sendCfg();
    exchangeRunning = false;
    sentChecksumLine.clear();
    // Only a write that reached its end restarts the station; any other end keeps the window.
    if (networkChanged && writeEnd == WriteEnd::Completed) {
        showInfo(this, tr("Внимание!"), tr("Ожидайте... ЦАТС %1 перезагрузится через несколько минут").arg(stationId));
        reject();
    }
}
