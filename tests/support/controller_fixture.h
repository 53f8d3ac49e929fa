#pragma once

// Shared by the tests of the feature controllers on their own, without the main window: one
// station as the station list, and a wait window that records how each of its operations ended
// and runs a step of the test while it is "modal".

#include "link/serialports.h"
#include "platform/waitwindow.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace controllertest {

// The list holds one station, the current one: connected, station byte 1.
class OneStation : public StationAccess
{
public:
    explicit OneStation(const QByteArray &ident)
    {
        station.setId(QStringLiteral("101"));
        station.setIP(QStringLiteral("127.0.0.1"));
        station.setPort(QStringLiteral("50101"));
        station.setType(104);
        station.setSlaveAdr(1);
        station.setATCIDent(ident);
        station.setConnected(true);
        station.setupLog();
    }
    ATC *currentStation() const override { return &station; }
    ATC *stationByIdent(const QByteArray &ATCIDent) const override
    {
        return ATCIDent == station.getATCIDent() ? &station : nullptr;
    }
    mutable ATC station;
};

// The link's own lines go to the station's log, as the main window sends them there.
inline void logLinkLines(SERIALPORTS &link, OneStation &stations)
{
    QObject::connect(&link, &SERIALPORTS::WriteInConsole, &link,
                     [&stations](int level, const QString &text, const QByteArray &) {
                         stations.station.writeConsole(level, text);
                     });
}

// The level tags ("Error", "Info1", ...) of the lines of station 101's log under root that hold
// text, in order.
inline QStringList stationLogLevels(const QString &root, const QString &text)
{
    QStringList levels;
    QDirIterator it(root, {QStringLiteral("ATC_101_Mainlog.log")}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return levels;
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly))
        return levels;
    // "<time> | <level> | <text>"
    const QRegularExpression head(QStringLiteral(" \\| ([A-Za-z]+\\d?) *\\| "));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = head.match(line);
        if (m.hasMatch() && line.indexOf(text, m.capturedEnd()) >= 0)
            levels << m.captured(1);
    }
    return levels;
}

class RecordingWait : public platform::WaitWindow
{
public:
    struct End {
        bool interrupted = false;
        QString text;
        Stop why;           // of an interrupted end
    };
    // The one end of the one operation that ended; none when there is not exactly that.
    std::optional<End> soleEnd() const
    {
        if (ends.size() != 1 || ends.begin().value().size() != 1)
            return std::nullopt;
        return ends.begin().value().first();
    }
    // Runs while an operation's window is "modal" (exec).
    std::function<void(OperationId)> whileOpen;
    QHash<OperationId, QList<End>> ends;
    // What each operation said while it ran: the guard's time left, its lines as last written.
    QHash<OperationId, QList<int>> checks;
    // The time left each time the operation's request was held behind an interrupted one's work.
    QHash<OperationId, QList<int>> helds;
    QHash<OperationId, QHash<int, QString>> lines;

    // The operation opened last, as its opener described it (its cancel, say).
    Operation opened;

    OperationId open(const Operation &operation) override
    {
        opened = operation;
        open_ = ++last;
        return open_;
    }
    bool exec(OperationId op) override
    {
        if (op != open_)
            return false;
        if (whileOpen)
            whileOpen(op);
        open_ = 0;
        return true;
    }
    void finish(OperationId op, const QString &text) override { ends[op].append(End{false, text, Stop()}); }
    void finishInterrupted(OperationId op, const QString &text, const Stop &why) override
    {
        ends[op].append(End{true, text, why});
    }
    void checking(OperationId op, int msLeft) override { checks[op].append(msLeft); }
    void held(OperationId op, int msLeft) override { helds[op].append(msLeft); }
    void setProgress(OperationId, int) override {}
    void setLine(OperationId op, int line, const QString &text) override { lines[op][line] = text; }
    OperationId current() const override { return open_; }

private:
    OperationId last = 0;
    OperationId open_ = 0;
};

// The end of the link's operation `id` of `station`, as the link reports it; the texts name it.
inline SERIALPORTS::OperationEnd endOf(int id, const QByteArray &station, SERIALPORTS::OperationKind kind,
                                       SERIALPORTS::Outcome outcome)
{
    SERIALPORTS::OperationEnd end;
    end.id = id;
    end.station = station;
    end.kind = kind;
    end.outcome = outcome;
    end.text = QStringLiteral("end %1").arg(id);
    end.stationError = QStringLiteral("error %1").arg(id);
    return end;
}

} // namespace controllertest
