#include "link/operationtexts.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include <QCoreApplication>

namespace operationtexts {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("operationtexts", text);
}

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

// What to do, by what the operation was and how it stopped.
struct Advice {
    const char *lost;
    const char *closed;
    const char *refused;
    const char *doubt;
};

// How an operation of one kind is told: its red line, what to do, and its event in the main log.
struct Telling {
    const char *redLine;
    int event;
    const char *source;
    Advice advice;
};

const Advice configReadAdvice{
    "Прочитайте конфигурацию снова, когда ЦАТС ответит",
    "Подключитесь к ЦАТС и прочитайте конфигурацию снова",
    "Проверьте состояние и режим работы ЦАТС и прочитайте конфигурацию снова",
    "Прочитайте конфигурацию снова",
};
// The station may hold the parameters it answered: reading it back is as good as writing again.
const Advice configWriteAdvice{
    "Запишите конфигурацию снова или прочитайте её из ЦАТС",
    "Подключитесь к ЦАТС, затем запишите конфигурацию снова или прочитайте её из ЦАТС",
    "Проверьте состояние и режим работы ЦАТС, затем запишите конфигурацию снова или прочитайте её из ЦАТС",
    "Запишите конфигурацию снова или прочитайте её из ЦАТС",
};
const Advice logReadAdvice{
    "Прочитайте журнал снова, когда ЦАТС ответит",
    "Подключитесь к ЦАТС и прочитайте журнал снова",
    "Проверьте состояние и режим работы ЦАТС и прочитайте журнал снова",
    "Прочитайте журнал снова",
};
const Advice commandAdvice{
    "Повторите команду, когда ЦАТС ответит",
    "Подключитесь к ЦАТС и повторите команду",
    "Проверьте состояние и режим работы ЦАТС и повторите команду",
    "Повторите команду",
};

const Telling &tellingOf(Kind kind)
{
    static const Telling configRead{"Чтение конфигурации из ЦАТС %1 прервано", 166, "Config transfer interrupted",
                                    configReadAdvice};
    static const Telling configWrite{"Отправка конфигурации в ЦАТС %1 прервана", 165, "Config transfer interrupted",
                                     configWriteAdvice};
    static const Telling logRead{"Чтение журнала ЦАТС %1 прервано", 217, "Log read interrupted", logReadAdvice};
    static const Telling serviceInfo{"Передача в ЦАТС %1 служебной информации прервана", 351,
                                     "Service info interrupted", commandAdvice};
    static const Telling statistic{"Чтение статистики по порту WAN ЦАТС %1 прервано", 253,
                                   "SSPD statistic interrupted", commandAdvice};
    static const Telling abonents{"Чтение SIP-абонентов зарегистрированных на ЦАТС %1 прервано", 320,
                                  "Register abonents interrupted", commandAdvice};
    static const Telling other{"", 0, "", commandAdvice};
    switch (kind) {
    case Kind::ConfigRead: return configRead;
    case Kind::ConfigWrite: return configWrite;
    case Kind::LogRead: return logRead;
    case Kind::ServiceInfo: return serviceInfo;
    case Kind::Statistic: return statistic;
    case Kind::Abonents: return abonents;
    default: return other;
    }
}

} // namespace

QString redLine(SERIALPORTS::OperationKind kind, const QString &stationId)
{
    return tr(tellingOf(kind).redLine).arg(stationId);
}

QString redHtml(const QString &redLine)
{
    return QStringLiteral("<font style='color:red'>%1</font>").arg(redLine.toHtmlEscaped());
}

Told told(const SERIALPORTS::OperationEnd &end, const QString &stationId)
{
    const Telling &telling = tellingOf(end.kind);
    Told t;
    t.redLine = redLine(end.kind, stationId);
    t.event = telling.event;
    t.source = QString::fromLatin1(telling.source);
    platform::WaitWindow::Stop &why = t.why;
    switch (end.outcome) {
    case Outcome::Done:
        break;
    case Outcome::Lost:
        why = {tr("Связь с ЦАТС потеряна"), QString(), tr(telling.advice.lost)};
        break;
    case Outcome::Closed:
        why = {tr("Соединение с ЦАТС закрыто"), QString(), tr(telling.advice.closed)};
        break;
    case Outcome::Refused:
        // The link's own line ("Чтение ... прервано") says no more than the red line above it.
        why = {end.stationError.isEmpty() ? end.text : tr("ЦАТС ответила ошибкой '%1'").arg(end.stationError),
               QString(), tr(telling.advice.refused)};
        break;
    case Outcome::Failed:
        why.reason = end.text;
        // A write that did not complete is written again, and a read or command whose answers
        // were in doubt is repeated; another failure names its own cause.
        if (end.doubt || end.kind == Kind::ConfigWrite)
            why.advice = tr(telling.advice.doubt);
        break;
    }
    QString loggedWhy = why.reason;
    if (end.kind == Kind::ConfigWrite) {
        // How far the write came; the station may hold what it answered. A write that failed
        // with nothing in doubt failed by its count, and its reason says that already.
        const bool countIsReason = end.outcome == Outcome::Failed && !end.doubt;
        const QString counted = tr("ЦАТС ответила на %1 из %2 параметров").arg(end.answered).arg(end.queued);
        if (!countIsReason) {
            why.detail = tr("Отправка конфигурации прервана: %1").arg(counted);
            loggedWhy += QStringLiteral("; ") + counted;
        }
    }
    // One event, one line at Error: what a write cost follows it below that level.
    if (end.outcome != Outcome::Failed)
        t.stationLines.append({loglevel::Error, why.reason});
    if (!why.detail.isEmpty())
        t.stationLines.append({loglevel::Warning, why.detail});
    t.logged = loggedLine(t.redLine, loggedWhy);
    return t;
}

void tell(const Told &told, platform::WaitWindow &wait, platform::WaitWindow::OperationId op,
          const std::function<void(int, const QString &)> &stationLog)
{
    wait.finishInterrupted(op, redHtml(told.redLine), told.why);
    for (const Told::Line &line : told.stationLines)
        stationLog(line.level, line.text);
    if (told.event != 0)
        Singleton<MainLog>::instance()->logWrite(told.event, loglevel::Error, told.source, told.logged, true);
}

SERIALPORTS::OperationEnd takenBack(SERIALPORTS::OperationEnd done)
{
    done.outcome = Outcome::Failed;
    done.text = SERIALPORTS::answerInDoubtText();
    done.doubt = true;
    return done;
}

QString loggedLine(const QString &redLine, const QString &reason)
{
    return reason.isEmpty() ? redLine : redLine + QStringLiteral(": ") + reason;
}

} // namespace operationtexts
