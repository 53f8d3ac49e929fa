/*
 * A dialog that reads the SIP subscribers registered on one station, part by part, into a
 * read-only text view. A click on Request starts a sipabonents::Reading, marks where the reading's
 * lines begin, and emits the first request and the request to open the wait window. Each reply
 * goes through Reading::takeReply. Its outcome either emits the next part's request with a new
 * mask, or ends the reading with a completion or failure signal. readingview::Rows removes a
 * cancelled reading's lines when the next reading starts, and dropReading puts a red reason in
 * place of a reading's lines. User actions and reading ends are written to the main log.
 */
#include "commands/readregistredabonents.h"
#include "ui_readregistredabonents.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

namespace {

constexpr int EventRequest = 318;  // "Запрос SIP-абонентов ...", "Запрос %1 абонентов"
constexpr int EventClose = 319;    // "Закрытие окна 'Просмотр SIP-абонентов ...'"
constexpr int EventFinished = 320; // the end of a reading, "Информация отсутствует"

} // namespace

readRegistredAbonents::readRegistredAbonents(QWidget *parent, QString stationId)
    : QDialog(parent)
    , ui(new Ui::readRegistredAbonents)
    , stationId(std::move(stationId))
{
    ui->setupUi(this);
    ui->textEdit->setReadOnly(true);
    setWindowTitle(QStringLiteral("Просмотр SIP-абонентов зарегистрированных на ЦАТС %1").arg(this->stationId));
    // With CustomizeWindowHint and only the title hint, the title bar shows no close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

readRegistredAbonents::~readRegistredAbonents()
{
    delete ui;
}

QString readRegistredAbonents::text() const
{
    return ui->textEdit->toPlainText();
}

QString readRegistredAbonents::html() const
{
    return ui->textEdit->toHtml();
}

void readRegistredAbonents::log(int event, int level, const char *source, const QString &text)
{
    Singleton<MainLog>::instance()->logWrite(event, level, QString::fromUtf8(source), text, true);
}

void readRegistredAbonents::on_pushButton_request_clicked()
{
    log(EventRequest, loglevel::Info, "Push button 'Request'", QStringLiteral("Запрос SIP-абонентов зарегистрированных на ЦАТС"));
    // The radio button chooses which kind of subscriber the reading asks for. start gives the mask
    // that the first request carries.
    const QByteArray mask = reading.start(ui->radioButton->isChecked());
    // A cancelled reading's subscribers above the new one's would read as the new reading's own.
    rows.start(ui->textEdit);
    ui->textEdit->append(QStringLiteral("<b>Запрос %1 абонентов</b> \n").arg(reading.kindName()));
    // This mark is taken after the heading, so dropReading keeps the "Запрос ... абонентов"
    // heading. The Rows mark lies before the heading, so a cancelled reading loses its heading
    // too.
    readingFrom = readingview::end(ui->textEdit);
    log(EventRequest, loglevel::Info, "Push button 'Request'", QStringLiteral("Запрос %1 абонентов").arg(reading.kindName()));
    emit sendReqquest(reading.abonentsType(), mask);
    emit openProgressBar();
}

void readRegistredAbonents::takeInfoRegistrAbonents(QByteArray frame)
{
    using Outcome = sipabonents::Reading::Outcome;
    const sipabonents::Reading::Step step = reading.takeReply(frame);
    // A dropped reply adds no lines and leaves both the reading and the rows as they were.
    if (step.outcome == Outcome::Dropped)
        return;
    for (const QString &line : step.lines)
        ui->textEdit->append(line);
    if (step.truncated)
        ui->textEdit->append(QStringLiteral("<font color=red>Запись SIP-абонента не поместилась в ответ ЦАТС и не показана</font>"));

    // Only Next keeps the reading running. Every other outcome ends it here, so its lines stay
    // when the next reading starts.
    if (step.outcome != Outcome::Next)
        rows.finish();
    switch (step.outcome) {
    case Outcome::Next:
        // The next part asks for the same subscriber type, with the mask taken from this reply.
        emit sendReqquest(reading.abonentsType(), step.nextMask);
        return;
    case Outcome::Finished:
        // Logged as complete once its answers are checked (readingDone).
        emit allReading(QStringLiteral("Чтение SIP-абонентов зарегистрированных на ЦАТС %1 завершено").arg(stationId));
        break;
    case Outcome::Incomplete: {
        // The link still checks the answers before the reading ends; its red end is logged there.
        const QString why = QStringLiteral("ЦАТС не прислала оставшихся абонентов");
        ui->textEdit->append(QStringLiteral("<font color=red>Чтение SIP-абонентов зарегистрированных на ЦАТС %1 "
                                            "не закончено: %2</font>").arg(stationId, why));
        // The reason goes out with the signal, while the red line stays in the view.
        emit readingFailed(why);
        break;
    }
    case Outcome::Dropped:
        return;
    }
    // After Finished or Incomplete, a reading that got no subscriber information shows a bold
    // "Информация отсутствует" followed by an empty line.
    if (!reading.infoReceived()) {
        log(EventFinished, loglevel::Info, "Push button 'Close'", QStringLiteral("Информация отсутствует"));
        ui->textEdit->append(QStringLiteral("<b>Информация отсутствует </b>\n"));
        ui->textEdit->append(QString());
    }
}

void readRegistredAbonents::readingDone()
{
    log(EventFinished, loglevel::Info, "Push button 'Close'", QStringLiteral("Чтение зарегистрированных SIP-абонентов завершено"));
}

void readRegistredAbonents::dropReading(const QString &why)
{
    reading.cancel();
    // Only the lines from the subscriber mark on are removed, so the red reason follows the
    // request heading.
    readingview::dropFrom(ui->textEdit, readingFrom, why);
    rows.finish();      // why stays in the reading's place
}

void readRegistredAbonents::on_pushButton_close_clicked()
{
    log(EventClose, loglevel::Info, "Push button 'Close'", QStringLiteral("Закрытие окна 'Просмотр SIP-абонентов зарегистрированных на ЦАТС'"));
    reject();
}
