#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace platform {

// The one wait window every long station operation shares (a bar, five text lines, "Отмена"
// and "Готово"). Each opening is one operation with an id of its own; whatever is addressed
// to another id is ignored, so the late end of a cancelled operation can neither finish nor
// relabel a window opened since for another one.
//
//   op = wait.open({tr("Чтение ... ЦАТС %1").arg(id), [this](QString m) { cancelled(m); }});
//   wait.exec(op);                  // modal; replies arrive meanwhile and call:
//   wait.finish(op, resultText);    // full bar, "Готово" enabled, line 1 = resultText
//
// The main window implements it over its ProgressBar; feature controllers get it through
// their constructor, so they never include a window header.
class WaitWindow
{
public:
    using OperationId = quint64;        // 0 names no operation

    struct Operation {
        QString firstLine;                                  // names the operation and station
        std::function<void(const QString &)> cancel;        // the operator's "Отмена"/Escape, with the reason
        std::function<void(bool accepted)> closed;          // the window closed ("Готово": accepted)
        // Untagged end notices that finish this operation (the link's takeAll texts; see
        // MAINWINDOW::progBarFinish). A notice not listed by the open operation is ignored.
        QStringList endNotices;
    };

    virtual ~WaitWindow() = default;

    // Resets the window to a busy indicator (range 0..0, "Отмена" enabled) with the first line,
    // makes op the open operation and returns its id. Does not show the window.
    virtual OperationId open(const Operation &operation) = 0;
    // Runs the window modally until the operator closes it; true when closed with "Готово".
    // Returns at once (false) when op is not the open operation.
    virtual bool exec(OperationId op) = 0;
    // Full bar, "Готово" enabled, line 1 = text; later calls only replace the text. A cancel
    // can no longer reach the operation.
    virtual void finish(OperationId op, const QString &text) = 0;
    // Why an operation stopped, told under its red line. An empty text leaves its line as it is.
    struct Stop {
        QString reason;     // line 5, right under line 1: why, as the station's log says it
        QString detail;     // line 4, under the bar: more of it (how far a write came)
        QString advice;     // what the operator can do: line 4 when the operation left it empty, else 3
    };
    // For an operation that did not complete (refused, cancelled, link lost): "Готово" enabled,
    // line 1 = text, the lines of `why`, and the bar left where the operation stopped (a busy bar
    // stands still where it was). Its
    // "Готово" then records that the operation was interrupted, never that it completed.
    virtual void finishInterrupted(OperationId op, const QString &text, const Stop &why) = 0;
    // The operation has had all its answers and waits out the guard: the station's answers are
    // being checked, for at most msLeft more. The window says so until the operation ends, and
    // "Отмена" still reaches the operation, which then keeps what it received.
    virtual void checking(OperationId op, int msLeft) = 0;
    // The operation's first request waits while the station may still be finishing the work of
    // an operation interrupted before it (a station works one request at a time), queued behind
    // the station's request in flight or written: it goes out, or the station can start on it, in
    // about msLeft from now (an estimate from the station's answer times, told again before it
    // runs out while the wait goes on). The window says what it waits for until then, until it is told again
    // (msLeft 0: the wait is over sooner), or until the operation moves on (its progress, its
    // check or its end).
    virtual void held(OperationId op, int msLeft) = 0;
    // The bar's value; 100 finishes the window as finish() does, without a new text.
    virtual void setProgress(OperationId op, int value) = 0;
    // Line 1..5 of the window.
    virtual void setLine(OperationId op, int line, const QString &text) = 0;
    // The operation whose window is open, 0 when none.
    virtual OperationId current() const = 0;
};

} // namespace platform
