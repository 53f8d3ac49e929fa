#pragma once

// Shared by the tests of the feature controllers on their own, without the main window: one
// station as the station list, and a wait window that records how each of its operations ended
// and runs a step of the test while it is "modal".

#include "platform/waitwindow.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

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

class RecordingWait : public platform::WaitWindow
{
public:
    struct End {
        bool interrupted = false;
        QString text;
    };
    // Runs while an operation's window is "modal" (exec).
    std::function<void(OperationId)> whileOpen;
    QHash<OperationId, QList<End>> ends;

    OperationId open(const Operation &) override
    {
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
    void finish(OperationId op, const QString &text) override { ends[op].append(End{false, text}); }
    void finishInterrupted(OperationId op, const QString &text) override { ends[op].append(End{true, text}); }
    void setProgress(OperationId, int) override {}
    void setLine(OperationId, int, const QString &) override {}
    OperationId current() const override { return open_; }

private:
    OperationId last = 0;
    OperationId open_ = 0;
};

} // namespace controllertest
