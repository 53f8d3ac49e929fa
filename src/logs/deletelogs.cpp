/*
 * A dialog that asks the station to delete one day of one basic log kind. The user picks the kind
 * and the date, confirms, and the dialog emits sendRequestForDel. Every press and answer is
 * written to the action log.
 */
#include "logs/deletelogs.h"
#include "ui_deletelogs.h"

#include "logs/logkinds.h"
#include "logs/logrequest.h"

#include "initServices/mainlog.h"
#include "platform/seam.h"

namespace {

// Codes written through MainLog::writeAction and the yes/no prompt.
constexpr int eventDelete = 306;
constexpr int eventAnswer = 101;
constexpr int eventRequestEmitted = 310;
constexpr int eventClose = 316;

} // namespace

deletelogs::deletelogs(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::deletelogs)
{
    ui->setupUi(this);
    // Only a title bar is shown, with no close button, so closing goes through
    // on_pushButton_close_clicked and its log line.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    ui->comboBox_2->clear();
    ui->comboBox_2->addItems(logs::basicLogKinds());
    const QDate today = QDate::currentDate();
    // The year travels as one byte counted from 2000: an earlier day would wrap.
    ui->dateTimeEdit->setMinimumDate(logs::earliestLogDate());
    ui->dateTimeEdit->setMaximumDate(today);
    // The date offered first is yesterday, within the range of earliestLogDate to today.
    ui->dateTimeEdit->setDate(today.addDays(-1));
}

deletelogs::~deletelogs()
{
    delete ui;
}

// Both answers are logged under eventAnswer, each with its own text, through MainLog's action
// writer.
bool deletelogs::askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return platform::askYesNo(parent, title, text,
                              {eventAnswer, QStringLiteral("Are you sure - yes"), eventAnswer,
                               QStringLiteral("Are you sure - no"),
                               MainLog::actionWriter()});
}

void deletelogs::on_pushButton_request_clicked()
{
    MainLog::writeAction(eventDelete, QStringLiteral("Push button 'Delete log'"), tr("Удаление журнала ЦАТС"));
    if (!askYesNo(this, tr("Удаление журнала ЦАТС"), tr("Вы уверены?")))
        return;
    const int index = ui->comboBox_2->currentIndex();
    // Guards against -1 (an empty combo) and any entry beyond the basic kinds, for which
    // logNameSent has no name.
    if (index < 0 || index >= logs::BasicLogKindCount)
        return;
    MainLog::writeAction(eventRequestEmitted, QStringLiteral("Push button 'Delete log'"), tr("Журнал за выбранные сутки может быть удален"));
    emit sendRequestForDel(logs::logNameSent(index), ui->dateTimeEdit->date());
}

void deletelogs::on_pushButton_close_clicked()
{
    MainLog::writeAction(eventClose, QStringLiteral("Push button 'Close'"), tr("Закрытие окна 'Удаление журналов ЦАТС'"));
    close();
}
