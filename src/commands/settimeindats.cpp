/*
 * Shows the time a station will be set to and lets the operator confirm or cancel. A one-second
 * timer refreshes the label with UTC shifted by the station's whole-hour zone, the Moscow suffix
 * and any nonzero shift. Yes accepts only when the workstation clock is past the start of 2015;
 * otherwise it shows an error box and rejects. Closing the window by its title bar rejects too, so
 * the caller only ever sees accept or reject.
 */
#include "commands/settimeindats.h"
#include "ui_settimeindats.h"

#include "commands/commandclock.h"
#include "commands/commandtexts.h"
#include "initServices/appsettings.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"

#include <QCloseEvent>
#include <QTimer>

namespace {

constexpr int TickMs = 1000;
constexpr int SecondsPerHour = 3600;
constexpr int EventYes = 215;        // "Подтверждение установки даты и времени в ЦАТС %1"
constexpr int EventNo = 216;         // "Отмена установки даты и времени в ЦАТС %1"

// The workstation's clock must be past this before a station may take its time.
QDateTime earliestClock()
{
    // This is the workstation's local midnight. It is compared with UTC now as seconds since the
    // epoch, so the zone only moves the limit by hours.
    return QDateTime(QDate(2015, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
}

} // namespace

SETTIMEINDATS::SETTIMEINDATS(QWidget *parent, QString stationId, int stationTimeZone, bool NTPResetFlag,
                             uint rezTime)
    : QDialog(parent)
    , ui(new Ui::SETTIMEINDATS)
    , stationTimeZone(stationTimeZone)
    , clockShift(rezTime)
    , stationId(std::move(stationId))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("Установка даты и времени ЦАТС %1").arg(this->stationId));
    // Called once before the timer starts, so the label is filled at once rather than after the
    // first second.
    slotOutputSYTime();
    // The timer has no parent; the destructor deletes it before ui, so no tick reaches a freed
    // label.
    timer = new QTimer;
    connect(timer, &QTimer::timeout, this, &SETTIMEINDATS::slotOutputSYTime);
    timer->start(TickMs);
    // The flag only adds the NTP warning; it changes nothing else in the dialog.
    if (NTPResetFlag)
        ui->label_4->setText(QStringLiteral("ВНИМАНИЕ:\nЕсли в настройках включена синхронизация по NTP,\n"
                                            "возможна дальнейшая перезагрузка ЦАТС!"));
}

SETTIMEINDATS::~SETTIMEINDATS()
{
    delete timer;
    delete ui;
}

void SETTIMEINDATS::slotOutputSYTime()
{
    // UTC plus whole hours, never through local time (that breaks inside a DST change).
    const QDateTime stationNow = commandclock::nowUtc().addSecs(qint64(stationTimeZone) * SecondsPerHour);
    const int msk = appsettings::mskTimeZone();
    const QString shown = stationNow.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"))
                          + commandtexts::moscowSuffix(stationTimeZone, msk);
    QString text = QStringLiteral("В ЦАТС будет установлено время %1 ").arg(shown);
    // A zero shift shows no parenthesised part.
    if (clockShift != 0)
        text += QStringLiteral("(сдвиг на %1 сек)").arg(clockShift);
    ui->label_2->setText(text);
}

void SETTIMEINDATS::on_pushButton_yes_clicked()
{
    MainLog::writeAction(EventYes, QStringLiteral("Push button 'Yes'"),
                         QStringLiteral("Подтверждение установки даты и времени в ЦАТС %1").arg(stationId));
    // Signed seconds: a clock before 1970 is not "later" than 2015.
    if (commandclock::nowUtc().toSecsSinceEpoch() > earliestClock().toSecsSinceEpoch()) {
        accept();
        return;
    }
    platform::showMessage(this, QMessageBox::Critical, QStringLiteral("Ошибка"),
                          QStringLiteral("Устанавливаемое время старше 2015 года,\nпроверьте время на компьютере с ВЕЛМАР!"));
    // A wrong workstation clock cancels the setting rather than leaving the dialog open for
    // another try.
    reject();
}

void SETTIMEINDATS::on_pushButton_no_clicked()
{
    MainLog::writeAction(EventNo, QStringLiteral("Push button 'No'"),
                         QStringLiteral("Отмена установки даты и времени в ЦАТС %1").arg(stationId));
    reject();
}

void SETTIMEINDATS::closeEvent(QCloseEvent *event)
{
    // The title bar close counts as No, but writes no log entry.
    reject();
    event->accept();
}
