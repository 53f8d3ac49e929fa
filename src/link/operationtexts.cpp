#include "link/operationtexts.h"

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

const Advice configRead{
    "Прочитайте конфигурацию снова, когда ЦАТС ответит",
    "Подключитесь к ЦАТС и прочитайте конфигурацию снова",
    "Проверьте состояние и режим работы ЦАТС и прочитайте конфигурацию снова",
    "Прочитайте конфигурацию снова",
};
// The station may hold the parameters it answered: reading it back is as good as writing again.
const Advice configWrite{
    "Запишите конфигурацию снова или прочитайте её из ЦАТС",
    "Подключитесь к ЦАТС, затем запишите конфигурацию снова или прочитайте её из ЦАТС",
    "Проверьте состояние и режим работы ЦАТС, затем запишите конфигурацию снова или прочитайте её из ЦАТС",
    "Запишите конфигурацию снова или прочитайте её из ЦАТС",
};
const Advice logRead{
    "Прочитайте журнал снова, когда ЦАТС ответит",
    "Подключитесь к ЦАТС и прочитайте журнал снова",
    "Проверьте состояние и режим работы ЦАТС и прочитайте журнал снова",
    "Прочитайте журнал снова",
};
const Advice command{
    "Повторите команду, когда ЦАТС ответит",
    "Подключитесь к ЦАТС и повторите команду",
    "Проверьте состояние и режим работы ЦАТС и повторите команду",
    "Повторите команду",
};

const Advice &adviceFor(Kind kind)
{
    switch (kind) {
    case Kind::ConfigRead: return configRead;
    case Kind::ConfigWrite: return configWrite;
    case Kind::LogRead: return logRead;
    default: return command;
    }
}

} // namespace

RedEnd redEnd(const SERIALPORTS::OperationEnd &end)
{
    const Advice &advice = adviceFor(end.kind);
    RedEnd told;
    switch (end.outcome) {
    case Outcome::Done:
        break;
    case Outcome::Lost:
        told = {tr("Связь с ЦАТС потеряна"), tr(advice.lost)};
        break;
    case Outcome::Closed:
        told = {tr("Соединение с ЦАТС закрыто"), tr(advice.closed)};
        break;
    case Outcome::Refused:
        // The link's own line ("Чтение ... прервано") says no more than the red line above it.
        told = {end.stationError.isEmpty() ? end.text : tr("ЦАТС ответила ошибкой '%1'").arg(end.stationError),
                tr(advice.refused)};
        break;
    case Outcome::Failed:
        told.reason = end.text;
        // A write that did not complete is written again, and a read or command whose answers
        // were in doubt is repeated; another failure names its own cause.
        if (end.doubt || end.kind == Kind::ConfigWrite)
            told.advice = tr(advice.doubt);
        break;
    }
    return told;
}

QString loggedLine(const QString &redLine, const QString &reason)
{
    return reason.isEmpty() ? redLine : redLine + QStringLiteral(": ") + reason;
}

} // namespace operationtexts
