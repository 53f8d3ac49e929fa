#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QHash>
#include <QString>
#include <QTimer>

#include "platform/waitwindow.h"

class ProgressBar;

// The wait window of the main window: its one ProgressBar as the WaitWindow every long
// operation opens. It remembers the operation that is open and drops whatever is meant for
// another: a finish, progress or line of an operation that has ended, and an untagged end
// notice (finishNotice) that the open operation did not list. A cancel reaches only the open
// operation's cancel, and only until it has finished.
class WaitRelay : public QObject, public platform::WaitWindow
{
    Q_OBJECT

public:
    explicit WaitRelay(ProgressBar &bar, QObject *parent = nullptr);

    OperationId open(const Operation &operation) override;
    bool exec(OperationId op) override;
    void finish(OperationId op, const QString &text) override;
    void finishInterrupted(OperationId op, const QString &text, const Stop &why) override;
    void checking(OperationId op, int msLeft) override;
    void held(OperationId op, int msLeft) override;
    void setProgress(OperationId op, int value) override;
    void setLine(OperationId op, int line, const QString &text) override;
    OperationId current() const override { return openId; }

    // An end notice that names no operation (the link's takeAll): finishes the open operation
    // with text when text is one of its end notices; otherwise it is ignored.
    void finishNotice(const QString &text);
    // The window is closing by "Готово", "Отмена" or Escape: no cancel reaches it any more.
    void windowClosing();

private:
    void onCancelSending(const QString &msg);
    void end(bool accepted);
    void showLine(int line, const QString &text);
    // What the operation waits for with a time limit: the guard's check of the answers, or the
    // station finishing an interrupted operation's work.
    enum class Timed { None, Checking, Held };
    // That line shows from now on, under the bar (or below the operation's own line there), for
    // at most msLeft.
    void startTimed(Timed what, int msLeft);
    // The timed line gives its place back to the operation's own line.
    void endTimed();
    // The timed line with the whole seconds left, and the countdown to the next one. Either stays
    // at its last second until the link tells more (a held wait is an estimate, told again before
    // it runs out while the wait goes on; 0 ends it) or the operation moves on.
    void showTimed();

    ProgressBar &bar;
    OperationId lastId = 0;
    OperationId openId = 0;
    Operation operation;
    bool cancellable = false;
    bool ended = false;         // the open operation has finished, complete or not
    QHash<int, QString> lines;  // the lines the open operation has written
    Timed timed = Timed::None;
    int timedLine = 0;          // the line that says what the operation waits for, 0: none
    QElapsedTimer timedClock;   // since the link last told the end of that wait,
    qint64 timedMs = 0;         // which was that far off then
    QTimer countdown;           // the timed line counts down the seconds
};
