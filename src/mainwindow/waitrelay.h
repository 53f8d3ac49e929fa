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
    // The guard's line gives its place back to the operation's own line.
    void endChecking();
    // The guard's line with the whole seconds left, and the countdown to the next one.
    void showChecking();

    ProgressBar &bar;
    OperationId lastId = 0;
    OperationId openId = 0;
    Operation operation;
    bool cancellable = false;
    bool ended = false;         // the open operation has finished, complete or not
    QHash<int, QString> lines;  // the lines the open operation has written
    int checkingLine = 0;       // the line that says the answers are being checked, 0: none
    QElapsedTimer checkingClock;    // since the link last told the guard's end,
    qint64 checkingMs = 0;          // which was that far off then
    QTimer countdown;               // the guard's line counts down the seconds
};
