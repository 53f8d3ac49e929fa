/*
 * Runs the log request dialog. The constructor sets the title, date edits and defaults by mode;
 * the gzip box and the log kind box then change which kinds and edits are offered; the Request
 * button checks the range, builds the request and emits it. The mode flags set at construction
 * (perDay, currentDay, the earliest-records bitmask) steer every later handler. Station time is
 * taken once, at construction, and fills the edits and the log line. The bitmask field collects
 * the request's bits on Request, and the folder choice and the request both carry it.
 */
#include "logs/readlogsfromats.h"
#include "ui_readlogsfromats.h"

#include "logs/logkinds.h"
#include "logs/logrequest.h"

#include "initServices/appsettings.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"

#include <QCheckBox>

namespace {

// Action codes written to the main log with the operator's button presses.
constexpr int eventRequest = 217;
constexpr int eventCancel = 218;
constexpr int eventYes = 219;
constexpr int eventNo = 220;
const char dayFormat[] = "dd.MM.yyyy";
const char timeFormat[] = "dd.MM.yyyy hh:mm:ss";

} // namespace

READLOGSFROMATS::READLOGSFROMATS(QWidget *parent, int mode, const QString &name)
    : QDialog(parent)
    , ui(new Ui::READLOGSFROMATS)
{
    // The station's clock: UTC shifted by the configured zone setting, counted in whole hours.
    stationTime = QDateTime::currentDateTimeUtc().addSecs(qint64(appsettings::mskTimeZone()) * 3600);
    basicLogKinds = logs::basicLogKinds();
    gzipLogKinds = logs::gzipLogKinds();

    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // A one-byte year cannot go before 2000: an earlier day would wrap to another one.
    const QDateTime earliest(logs::earliestLogDate(), QTime(0, 0));
    ui->dateTimeEdit_firstTime->setMinimumDateTime(earliest);
    ui->dateTimeEdit_lastTime->setMinimumDateTime(earliest);
    ui->comboBox_2->clear();
    ui->comboBox_2->addItems(basicLogKinds);
    ui->comboBox_2->setCurrentIndex(0);

    switch (mode) {
    case logs::PerDay:
        perDay = true;
        ui->checkBox_gzip->setChecked(true);
        // setChecked does not emit clicked, so the handler is called here to disable the filter
        // box and add the gzip kinds to the list.
        on_checkBox_gzip_clicked(true);
        break;
    case logs::CurrentDay:
        currentDay = true;
        break;
    case logs::EarliestRecords:
        bitmask = logs::EarliestRecordsBitmask;
        break;
    case logs::FreeRange:
        break;
    default:
        return;
    }
    // In every listed mode the gzip box is then fixed: ticked for PerDay, unticked otherwise.
    ui->checkBox_gzip->setEnabled(false);
    atsName = name;

    if (perDay) {
        setWindowTitle(tr("Чтение журнала ЦАТС %1 по суткам").arg(atsName));
        const QDate today = QDate::currentDate();
        for (QDateTimeEdit *edit : {ui->dateTimeEdit_firstTime, ui->dateTimeEdit_lastTime}) {
            edit->setDisplayFormat(QString::fromLatin1(dayFormat));
            edit->setMaximumDate(today);
        }
        // Defaults to yesterday through today; only the dates change, and each edit keeps whatever
        // time of day it holds.
        ui->dateTimeEdit_firstTime->setDate(today.addDays(-1));
        ui->dateTimeEdit_lastTime->setDate(today);
        // The filter box is disabled: a per-day read always carries every level.
        for (QCheckBox *box : ui->groupBox->findChildren<QCheckBox *>())
            box->setChecked(true);
    } else if (currentDay) {
        setWindowTitle(tr("Чтение журнала ЦАТС %1 за текущие сутки").arg(atsName));
        // The literal 00:00:00 in the format makes the shown text, which the Request handler
        // parses back, start at midnight whatever time the edit holds.
        ui->dateTimeEdit_firstTime->setDisplayFormat(QStringLiteral("dd.MM.yyyy 00:00:00"));
        ui->dateTimeEdit_firstTime->setDateTime(stationTime);
        ui->dateTimeEdit_lastTime->setDateTime(stationTime);
        ui->dateTimeEdit_firstTime->setEnabled(false);
        ui->dateTimeEdit_lastTime->setEnabled(false);
    } else if (bitmask == logs::EarliestRecordsBitmask) {
        setWindowTitle(tr("Чтение самых ранних записей журнала ЦАТС %1").arg(atsName));
        ui->dateTimeEdit_firstTime->setEnabled(false);
        ui->dateTimeEdit_lastTime->setEnabled(false);
        // Earliest records are asked for from the first day a one-byte year can carry up to
        // station time.
        ui->dateTimeEdit_firstTime->setDateTime(
            QDateTime::fromString(QStringLiteral("01.01.2000 00:00:00"), QString::fromLatin1(timeFormat)));
        ui->dateTimeEdit_lastTime->setDateTime(stationTime);
    } else {
        setWindowTitle(tr("Чтение журнала ЦАТС %1").arg(atsName));
        ui->dateTimeEdit_firstTime->setDateTime(stationTime.addDays(-1));
        ui->dateTimeEdit_lastTime->setDateTime(stationTime);
    }
}

READLOGSFROMATS::~READLOGSFROMATS()
{
    delete ui;
}

QList<bool> READLOGSFROMATS::tickedLevels() const
{
    const QCheckBox *boxes[logs::LogLevelCount] = {ui->checkBox_1, ui->checkBox_2, ui->checkBox_3, ui->checkBox_4,
                                                  ui->checkBox_5, ui->checkBox_6, ui->checkBox_7};
    QList<bool> ticked;
    for (const QCheckBox *box : boxes)
        ticked << box->isChecked();
    return ticked;
}

int READLOGSFROMATS::levelFilterMask() const { return logs::levelFilterMask(tickedLevels()); }

QString READLOGSFROMATS::levelFilterText() const { return logs::levelFilterText(tickedLevels()); }

void READLOGSFROMATS::on_comboBox_2_currentIndexChanged(QString title)
{
    // In current-day and earliest-records modes the edits stay locked whatever kind is chosen.
    const bool locked = currentDay || bitmask == logs::EarliestRecordsBitmask;
    if (locked) {
        ui->dateTimeEdit_firstTime->setEnabled(false);
        ui->dateTimeEdit_lastTime->setEnabled(false);
    } else if (gzipLogKinds.contains(title)) {
        // Such a log is requested whole.
        ui->dateTimeEdit_firstTime->setEnabled(false);
        ui->dateTimeEdit_lastTime->setEnabled(false);
        // Both edits get the local time now, not station time.
        ui->dateTimeEdit_firstTime->setDateTime(QDateTime::currentDateTime());
        ui->dateTimeEdit_lastTime->setDateTime(QDateTime::currentDateTime());
    } else {
        ui->dateTimeEdit_firstTime->setEnabled(true);
        ui->dateTimeEdit_lastTime->setEnabled(true);
    }
}

void READLOGSFROMATS::on_checkBox_gzip_clicked(bool checked)
{
    // Ticked, the level filter is disabled, since a per-day read carries every level.
    ui->groupBox->setEnabled(!checked);
    const int index = ui->comboBox_2->currentIndex();
    ui->comboBox_2->clear();
    ui->comboBox_2->addItems(basicLogKinds);
    if (checked)
        ui->comboBox_2->addItems(gzipLogKinds);
    // Clearing and refilling resets the selection; the old row comes back only while it still
    // exists, so a gzip kind past the basic rows falls back to row 0 once the box is unticked.
    ui->comboBox_2->setCurrentIndex(index >= 0 && index < ui->comboBox_2->count() ? index : 0);
}

void READLOGSFROMATS::on_pushButton_2_clicked()
{
    MainLog::writeAction(eventCancel, QStringLiteral("Push button 'Cancel'"), tr("Закрытие окна 'Чтение журнала ЦАТС %1 '").arg(atsName));
    reject();
}

bool READLOGSFROMATS::confirmRequest()
{
    return platform::askYesNo(this, tr("Чтение журнала ЦАТС %1").arg(atsName),
                              tr("Запросить \"Журнал %1\"?").arg(ui->comboBox_2->currentText()),
                              {eventYes, QStringLiteral("Push button 'Yes'"), eventNo,
                               QStringLiteral("Push button 'No'"),
                               MainLog::actionWriter()});
}

void READLOGSFROMATS::on_pushButton_clicked()
{
    MainLog::writeAction(eventRequest, QStringLiteral("Push button 'Request'"), tr("Запрос журнала с ЦАТС %1").arg(atsName));
    // A No leaves the dialog open with nothing emitted.
    if (!confirmRequest())
        return;

    const QString firstShown = ui->dateTimeEdit_firstTime->text();
    const QString lastShown = ui->dateTimeEdit_lastTime->text();
    QString firstText = firstShown;
    QString lastText = lastShown;
    QDateTime first = ui->dateTimeEdit_firstTime->dateTime();
    QDateTime last = ui->dateTimeEdit_lastTime->dateTime();
    // Per day only the days count, never the times of day the edits happen to hold.
    const bool reversed = perDay ? first.date() > last.date()
                                 : first.toSecsSinceEpoch() > last.toSecsSinceEpoch();
    if (reversed) {
        platform::showMessage(this, QMessageBox::Warning, tr("Ошибка"), tr("Начальное время больше чем конечное!"));
        return;
    }

    int requestBitmask = bitmask;
    QList<QDateTime> dayList;
    bool emitDayList = false;
    // First 01.03 and last 03.03 ask for 01.03 00:00 .. 02.03 00:00, list 02.03 and 03.03 for the
    // further days, and the log line then ends at 02.03.
    if (ui->checkBox_gzip->isChecked()) {
        const logs::PerDayPlan plan = logs::planPerDay(first.date(), last.date());
        first = QDateTime(plan.requestFirst, QTime(0, 0));
        last = QDateTime(plan.requestLast, QTime(0, 0));
        lastText = plan.requestLast.toString(QString::fromLatin1(dayFormat));
        emitDayList = plan.emitDateList;
        dayList = plan.dateList;
        requestBitmask += logs::PerDayBitmask;
    }

    const int row = ui->comboBox_2->currentIndex();
    const QString logName = logs::logNameSent(row);
    // For a row with no name to send, nothing is emitted and the dialog stays open.
    if (logName.isEmpty())
        return;
    requestBitmask += logs::archivedBitmask(row);
    // The dialog's bitmask now holds the request's bits, which the folder choice and the request
    // carry.
    bitmask = requestBitmask;

    QByteArray firstTime;
    QByteArray secondTime;
    QString rangeText;
    const QString timeFmt = QString::fromLatin1(timeFormat);
    // Per day sends the day starts; otherwise the shown texts are parsed back, so the request
    // carries what the edits show, such as the current day's literal midnight.
    if (perDay) {
        firstTime = logs::encodeLogDay(first.date());
        secondTime = logs::encodeLogDay(last.date());
        rangeText = QStringLiteral("c %1 00:00:00 по %2 00:00:00").arg(firstShown, lastShown);
    } else {
        first = QDateTime::fromString(firstText, timeFmt);
        last = QDateTime::fromString(lastText, timeFmt);
        firstTime = logs::encodeLogTime(first);
        secondTime = logs::encodeLogTime(last);
        rangeText = QStringLiteral("c %1 по %2").arg(firstText, lastText);
    }

    const QString title = ui->comboBox_2->currentText();
    const int mask = levelFilterMask();
    const QString filterText = levelFilterText();
    MainLog::writeAction(eventRequest, QStringLiteral("Push button 'Request'"),
                         tr("Запрошен 'Журнал %1', с %2 по %3; Фильтр журнальных записей: %4")
                             .arg(title, firstShown, lastShown, filterText));

    // The request itself goes out last, after the date list, page name, range text, folder choice,
    // log line and record info.
    if (emitDayList)
        emit sendDateListForBINGZIP(dayList);
    // Per day the name covers the first request: 01.03..03.03 gives
    // 20240301_000000__20240302_000000.
    emit htmlLogName(logs::rangePageName(first, last));
    emit setLastTimeRequest(rangeText);
    emit needSelectFoldertoSaveLog(title, bitmask);
    emit writeMsgInMainATSLog(loglevel::Info,
                              tr("<b>%1 Запрошен \"Журнал %2\"</b>\n<b>c %3 по %4.</b>\n<b>Фильтр журнальных записей: %5.</b>\n")
                                  .arg(stationTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss ")), title, firstText,
                                       lastText, filterText),
                              title);
    // The record info starts at record 0 with the chosen level mask.
    emit insertLogInf(logName, 0, mask);
    emit sendMessage(logName, firstTime, secondTime, 0, mask, bitmask);
    accept();
}
