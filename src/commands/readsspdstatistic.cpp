/*
 * Runs the WAN statistics dialog. The request button logs the press, marks where the new reading's
 * rows begin, and emits sendReqquest with the part counter that reading.start() resets to 0. Each
 * answer passed to takeStatisticSSPD goes through reading.takeReply; its lines are appended, and
 * its outcome either asks for the next part or closes the rows and reports through allReading.
 * dropReading and cancelReading work on the same rows record that the request button starts.
 */
#include "commands/readsspdstatistic.h"
#include "ui_readsspdstatistic.h"

#include "commands/commandclock.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

namespace {

constexpr int EventRequest = 253;  // "Запрос статистики по порту WAN"
constexpr int EventClose = 251;    // "Закрытие окна 'Просмотр статистики по порту WAN'"

} // namespace

readsspdstatistic::readsspdstatistic(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::readsspdstatistic)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

readsspdstatistic::~readsspdstatistic()
{
    delete ui;
}

QString readsspdstatistic::text() const
{
    return ui->textEdit->toPlainText();
}

void readsspdstatistic::appendLines(const QStringList &lines)
{
    for (const QString &line : lines)
        ui->textEdit->append(line);
}

void readsspdstatistic::parseStatRecord(const QByteArray &record)
{
    appendLines(wanstatistics::recordLines(record));
}

void readsspdstatistic::takeStatisticSSPD(QByteArray msg)
{
    using Outcome = wanstatistics::Reading::Outcome;
    // The answer is stamped with commandclock's UTC now in local time. The step's lines are
    // appended before its outcome is acted on, so even a NoData step shows its time line and its
    // message.
    const wanstatistics::Reading::Step step = reading.takeReply(msg, commandclock::nowUtc().toLocalTime());
    appendLines(step.lines);
    switch (step.outcome) {
    case Outcome::Next:
        // The counter was already advanced inside takeReply: after part 0 is answered without its
        // last flag, nextCount is 1.
        emit sendReqquest(step.nextCount);
        break;
    case Outcome::Finished:
        rows.finish();
        emit allReading(QStringLiteral("Чтение статистики по порту WAN завершено"));
        // Appended here because a Finished step's own lines do not include this closing line.
        ui->textEdit->append(QStringLiteral("Чтение закончено"));
        break;
    case Outcome::NoData:
        rows.finish();
        // No closing line here: the step's lines already carry the "no data" text.
        emit allReading(QStringLiteral("Нет данных для отображения"));
        break;
    }
}

void readsspdstatistic::on_pushButton_request_clicked()
{
    Singleton<MainLog>::instance()->logWrite(EventRequest, loglevel::Info, QStringLiteral("Push button 'Request'"),
                                             QStringLiteral("Запрос статистики по порту WAN"), true);
    // A cancelled reading's parts above the new one's would read as the new reading's first.
    rows.start(ui->textEdit);
    // Every press asks again from part 0, whatever an earlier reading reached.
    emit sendReqquest(reading.start());
    emit openProgressBar();
}

void readsspdstatistic::dropReading(const QString &why)
{
    // Only the rows from where this reading began are replaced, so earlier readings above stay.
    readingview::dropFrom(ui->textEdit, rows.begin(), why);
    rows.finish();      // why stays in the reading's place
}

void readsspdstatistic::on_pushButton_close_clicked()
{
    Singleton<MainLog>::instance()->logWrite(EventClose, loglevel::Info, QStringLiteral("Push button 'Close'"),
                                             QStringLiteral("Закрытие окна 'Просмотр статистики по порту WAN'"), true);
    // Closing sends nothing further; an answer still on its way is handled by whoever holds the
    // dialog.
    reject();
}
