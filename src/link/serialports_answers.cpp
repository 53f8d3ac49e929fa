// SERIALPORTS: decoders of the ordinary answers (configuration read and write, work mode,
// WAN statistics, subscribers, log deletion, service information, reboot).
//
// A station's frame is read only as far as it really reaches: a count or length that points
// past the end makes the decoder keep what it has read, stop, and say so at level 3.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include "frame/datsmsg.h"
#include "initServices/settingsservice.h"
#include "link/answerfields.h"
#include "link/configanswer.h"
#include "initServices/singleton.h"

namespace {

// Far above the largest real configuration (a few thousand parameters): a station that sends
// more is not sending a configuration.
const char ConfigReadMaxKey[] = "ConfigReadMaxParams";
constexpr int ConfigReadMaxDefault = 20000;

QString truncatedText(quint8 function)
{
    return SERIALPORTS::tr("Ответ ЦАТС неполон (функция 0x%1): разбор остановлен")
        .arg(int(function), 2, 16, QLatin1Char('0'));
}

// A field's value, when the payload reaches it.
bool take(const answerfields::Field &field, quint8 &out)
{
    out = field.value;
    return field.present;
}

struct WorkModeText { quint8 mode; const char *text; };
const WorkModeText WorkModeTexts[] = {
    {1, "Новый режим работы ЦАТС: 'Режим инициализация и самодиагностика' (1)"},
    {2, "Новый режим работы ЦАТС: 'Режим настройка и диагностика' (2)"},
    {3, "Новый режим работы ЦАТС: 'Режим основная работа' (3)"},
    {4, "Новый режим работы ЦАТС: 'Режим завершение работы' (4)"},
    {5, "Новый режим работы ЦАТС: 'Режим аварийная остановка работы' (5)"},
};

struct DeleteLogResult { quint8 result; int level; const char *text; };
const DeleteLogResult DeleteLogResults[] = {
    {1, loglevel::Info, "Журнал за заданные сутки успешно удален"},
    {0, loglevel::Warning, "Журнал за заданные сутки не существует"},
    {2, loglevel::Warning, "Журнал за заданные сутки не можен быть удален, так как еще не был прочитан полностью"},
    {3, loglevel::Error, "Ошибка удаления журнала за заданные сутки"},
};

// changeDATCStat with frame byte 4; false when the frame does not reach it.
bool emitStatus(SERIALPORTS &link, const QByteArray &msg, const QByteArray &ATCIDent)
{
    quint8 status = 0;
    if (!take(answerfields::stationStatus(msg), status))
        return false;
    emit link.changeDATCStat(status, ATCIDent);
    return true;
}

void emitTruncated(SERIALPORTS &link, DATSFunction function, const QByteArray &ATCIDent)
{
    emit link.WriteInConsole(loglevel::Error, truncatedText(code(function)), ATCIDent);
}

} // namespace

const SERIALPORTS::ConfigLists &SERIALPORTS::listedConfig() const
{
    const auto running = operations.constFind(listedRead);
    return running != operations.constEnd() ? running.value().config : handedOver;
}

void SERIALPORTS::clearReadConfigLists()
{
    handedOver.clear();
    const auto running = operations.find(listedRead);
    if (running != operations.end())
        running.value().config.clear();
}

void SERIALPORTS::parseReadConfig(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType, int owner)
{
    // Only an answer to a request of the running read takes: any other (one of a read that ended)
    // would grow lists that are not its own.
    if (owner == 0 || owner != ownerOf(ATCIDent, OperationKind::ConfigRead)) {
        emit WriteInConsole(loglevel::Error, tr("Ответ на чтение конфигурации без запроса отброшен"), ATCIDent);
        return;
    }
    const configanswer::Answer a = configanswer::read(msg, ATCType);
    if (a.hasStatus)
        emit changeDATCStat(a.status, ATCIDent);
    // A block that cannot be read whole cannot be filed: the read ends, nothing of it is kept.
    if (a.truncated) {
        emitTruncated(*this, DATSFunction::ReadAllConfig, ATCIDent);
        endOperation(owner, Outcome::Failed, truncatedText(code(DATSFunction::ReadAllConfig)));
        return;
    }

    ConfigLists &lists = operations[owner].config;
    int received = lists.paramNames.size();
    for (const configanswer::Component &c : a.components)
        received += c.parameters.size();
    const int limit = Singleton<SettingsService>::instance()->getPositiveSetting(
        QLatin1String(ConfigReadMaxKey), ConfigReadMaxDefault);
    if (received > limit) {
        const QString text = tr("Чтение конфигурации прервано: ЦАТС передала больше %1 параметров").arg(limit);
        emit WriteInConsole(loglevel::Error, text, ATCIDent);
        endOperation(owner, Outcome::Failed, text);
        return;
    }

    // The block is filed first: the read's last block completes it, and it hands its lists over
    // as it ends.
    for (const configanswer::Component &c : a.components) {
        for (const configanswer::Parameter &p : c.parameters) {
            lists.componentNames.append(c.name);
            lists.paramNames.append(p.name);
            lists.paramValues.append(p.value);
        }
    }
    if (a.continuation == 0)
        emit takeAllSettStatusMarker(a.firstPartSign);
    else if (a.continuation == 1)
        settle(owner, configReadDoneText());
    // Names are escaped in console lines: the console shows rich text.
    int k = 0;
    for (const configanswer::Component &c : a.components) {
        ++k;
        emit WriteInConsole(loglevel::Info,
                            tr("Компонент %1 имя: %2").arg(k).arg(c.name.toHtmlEscaped()), ATCIDent);
        int j = 0;
        for (const configanswer::Parameter &p : c.parameters) {
            ++j;
            emit WriteInConsole(loglevel::Info,
                                tr("Параметр %1 имя: %2").arg(j).arg(p.name.toHtmlEscaped()), ATCIDent);
        }
    }
}

void SERIALPORTS::parseSetParamAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    if (!emitStatus(*this, msg, ATCIDent))
        emitTruncated(*this, DATSFunction::SetParam, ATCIDent);
}

void SERIALPORTS::parseSetParamFastAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    if (!emitStatus(*this, msg, ATCIDent))
        emitTruncated(*this, DATSFunction::SetParamFast, ATCIDent);
}

void SERIALPORTS::parseChangeWorkModeAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    quint8 mode = 0;
    if (!take(answerfields::workMode(msg), mode)) {
        emitTruncated(*this, DATSFunction::ChangeWorkMode, ATCIDent);
        return;
    }
    for (const WorkModeText &w : WorkModeTexts) {
        if (w.mode == mode) {
            emit WriteInConsole(loglevel::Info, tr(w.text), ATCIDent);
            return;
        }
    }
    emit WriteInConsole(loglevel::Error, tr("Новый режим работы ЦАТС не определен: %1").arg(int(mode)), ATCIDent);
}

void SERIALPORTS::parseStatisticSSPD(const QByteArray &msg, const QByteArray &ATCIDent)
{
    // The statistics dialog reads the records itself, from the whole frame.
    if (emitStatus(*this, msg, ATCIDent))
        emit takeStatisticSSPD(msg);
    else
        readingCutShort(ATCIDent, code(DATSFunction::StatisticSSPD));
}

void SERIALPORTS::parseRegistrAbonents(const QByteArray &msg, const QByteArray &ATCIDent)
{
    if (emitStatus(*this, msg, ATCIDent))
        emit takeInfoRegistrAbonents(msg);
    else
        readingCutShort(ATCIDent, code(DATSFunction::RegistrAbonents));
}

void SERIALPORTS::readingCutShort(const QByteArray &ATCIDent, quint8 function)
{
    // The dialog never sees this part, so it would never ask for the next one nor say it has
    // all: the reading ends here. Only a taken answer comes here, and nothing of a reading's
    // function is asked in its guard: the running one is the reading it answers.
    emit WriteInConsole(loglevel::Error, truncatedText(function), ATCIDent);
    const int owner = ownerOf(ATCIDent, operationKindOf(function));
    const auto op = operations.constFind(owner);
    if (op != operations.constEnd() && op.value().single.isEmpty() && !settling.contains(owner))
        endOperation(owner, Outcome::Failed, truncatedText(function));
}

void SERIALPORTS::parseDeleteLogAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    quint8 result = 0;
    if (!emitStatus(*this, msg, ATCIDent) || !take(answerfields::deleteLogResult(msg), result)) {
        emitTruncated(*this, DATSFunction::DeleteLog, ATCIDent);
        return;
    }
    const QString title = tr("Принят ответ от ЦАТС ");
    const QString head = tr("Принят ответ на выполнение команды по удалению журнала\n");
    for (const DeleteLogResult &r : DeleteLogResults) {
        if (r.result == result) {
            const QString what = QLatin1Char('\'') + tr(r.text) + QLatin1Char('\'');
            emit WriteInConsole(r.level,
                                tr("Результат выполнения команды по удалению журнала: ") + what
                                    + QStringLiteral(" (%1)").arg(int(result)),
                                ATCIDent);
            emit openInfoWindow(ATCIDent, title, head + what);
            return;
        }
    }
    emit WriteInConsole(loglevel::Error,
                        tr("Результат выполнения команды по удалению журнала не определен: ")
                            + QString::number(result),
                        ATCIDent);
    emit openInfoWindow(ATCIDent, title,
                        head + tr("Результат выполнения команды по удалению журнала не определен:")
                            + QString::number(result));
}

void SERIALPORTS::parseServiceInfoAnswer(const QByteArray &msg, const QByteArray &ATCIDent, int owner)
{
    quint8 result = 0;
    const bool complete = take(answerfields::serviceInfoResult(msg), result);
    if (complete && (result == '*' || result == '+')) {
        const QString operation = tr("Передача в ЦАТС служебной информации");
        const QString error = result == '*' ? tr("Ошибка контрольной суммы служебных данных")
                                            : tr("Ошибка применения служебных данных");
        emit openErrorWindow(ATCIDent, operation, error, result == '*' ? 42 : 43);
        // The station's log has it as the transfer's reason: its failed end adds none.
        emit WriteInConsole(loglevel::Error, error, ATCIDent);
        // The remaining fragments still go out; the transfer then ends as not done.
        const auto op = operations.find(owner);
        if (op != operations.end() && op.value().stationError.isEmpty())
            op.value().stationError = error;
    }
    emitStatus(*this, msg, ATCIDent);
    if (!complete)
        emitTruncated(*this, DATSFunction::ServiceInfo, ATCIDent);
}

void SERIALPORTS::parseRebootAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    emit openInfoWindow(ATCIDent, tr("Перезагрузка ЦАТС "),
                        tr("Ожидайте... ЦАТС перезагрузится через несколько минут"));
    const bool complete = emitStatus(*this, msg, ATCIDent);
    // The station goes down whatever its status byte says.
    emit disconnectDATS(ATCIDent);
    if (!complete)
        emitTruncated(*this, DATSFunction::RebootDATS, ATCIDent);
}
