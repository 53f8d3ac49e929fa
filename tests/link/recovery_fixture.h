#pragma once

// The link getting back in step with a station that loses requests, holds its answers or answers
// slowly: SERIALPORTS against StationSim over loopback TCP with a send interval from the test's
// settings file. The frames carry no request number, so a misfiled answer shows only in counts:
// frames the station received, answers the link took, how operations ended, and the work-mode
// console lines, one per taken answer, in order.

#include <QtTest>

#include "ends_fixture.h"
#include "sim_fixture.h"

namespace recovery {

using namespace simfixture;

using End = SERIALPORTS::OperationEnd;
using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

constexpr int WaitMs = 60000;           // upper bound of any wait; never reached when all is well
// The send interval of a test that counts frames. The station shares the test's process, so a
// machine too loaded to run the process holds the station back too, for tenths of a second: a
// request answered at once is answered well within this, and never resent.
constexpr int SureMs = 1000;
constexpr quint8 WorkModeCode = 0x48;
constexpr quint8 SetParamCode = 0x41;

const QString ModeLine = QStringLiteral("Новый режим работы ЦАТС: ");
const QString LostLine = QStringLiteral("ЦАТС не отвечает: соединение открывается заново");
const QString ReopeningLine = QStringLiteral("соединение открывается заново");    // whatever the cause
const QString ReopenedLine = QStringLiteral("Соединение с ЦАТС открыто заново");
const QString SpoiledLine = QStringLiteral("Кадр ЦАТС с неверной контрольной суммой отброшен");
const QString ReceivedLine = QStringLiteral("<b> Принято сообщение");

inline QString modeText(int mode)
{
    static const char *const names[] = {"", "Режим инициализация и самодиагностика", "Режим настройка и диагностика",
                                        "Режим основная работа", "Режим завершение работы",
                                        "Режим аварийная остановка работы"};
    return ModeLine + QStringLiteral("'%1' (%2)").arg(QString::fromUtf8(names[mode])).arg(mode);
}

inline QStringList modeTexts(const QList<int> &modes)
{
    QStringList out;
    for (int m : modes)
        out << modeText(m);
    return out;
}

// Answers the link received and threw away: a second answer to an answered request, one to a
// request no longer awaited, one nobody asked for.
inline QStringList droppedAnswers(const QSignalSpy &console)
{
    QStringList out;
    for (const QString &line : consoleLines(console))
        if (line.startsWith(QStringLiteral("Повторный ответ ЦАТС"))
            || line.startsWith(QStringLiteral("Ответ ЦАТС на запрос, ожидание которого прекращено"))
            || line.contains(QStringLiteral("без запроса отброшен")))
            out << line;
    return out;
}

// A link connected to one simulated station, with everything the checks count.
struct Rig
{
    explicit Rig(int intervalMs)
        : folder(QString::number(intervalMs)),
          console(&link, &SERIALPORTS::WriteInConsole),
          stamp(&link, &SERIALPORTS::takeDataFromIPPort),
          lost(&link, &SERIALPORTS::lostConnection)
    {
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link, [this](const End &end) { ends << end; });
    }

    QList<End> endsOf(Kind kind) const
    {
        QList<End> out;
        for (const End &e : ends)
            if (e.kind == kind)
                out << e;
        return out;
    }
    int count(Kind kind, Outcome outcome) const
    {
        int n = 0;
        for (const End &e : ends)
            n += e.kind == kind && e.outcome == outcome ? 1 : 0;
        return n;
    }
    QStringList modeLines() const { return consoleLines(console, 5).filter(ModeLine); }
    int frames(quint8 code) const { return sim.receivedWithCode(code).size(); }

    // Work-mode requests in order. A request equal to a queued one would be dropped as its
    // duplicate, so they are queued in runs without a repeat, each run once the one before ended.
    void sendModes(const QList<int> &modes)
    {
        int i = 0;
        while (i < modes.size()) {
            QList<int> run;
            while (i < modes.size() && !run.contains(modes.at(i)))
                run << modes.at(i++);
            const int before = endsOf(Kind::WorkMode).size();
            for (int m : run)
                link.sendReqChangeWorkMode(sim.stationByte(), sim.atcIdent(), m);
            QTRY_COMPARE_WITH_TIMEOUT(endsOf(Kind::WorkMode).size(), before + run.size(), WaitMs);
        }
    }

    // A configuration write of `count` ordinary parameters (no long wait), waited to its end.
    End writeParams(int count)
    {
        const int before = endsOf(Kind::ConfigWrite).size();
        for (int i = 0; i < count; ++i)
            link.sendReqSetParam(sim.stationByte(), sim.atcIdent(), QStringLiteral("ATC"), QStringLiteral("p%1").arg(i),
                                 QByteArray::number(i * 3), 0);
        if (!QTest::qWaitFor([&] { return endsOf(Kind::ConfigWrite).size() > before; }, WaitMs)) {
            End none;
            none.outcome = Outcome::Failed;
            none.text = QStringLiteral("no end");
            return none;
        }
        return endsOf(Kind::ConfigWrite).constLast();
    }

    ProgramFolder folder;
    StationSim sim;
    SERIALPORTS link;
    QSignalSpy console;
    QSignalSpy stamp;
    QSignalSpy lost;
    QList<End> ends;
};

} // namespace recovery
