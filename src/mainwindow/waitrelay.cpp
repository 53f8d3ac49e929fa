#include "mainwindow/waitrelay.h"

#include "mainwindow/progressbar.h"
#include "platform/seam.h"

#include <algorithm>
#include <utility>

WaitRelay::WaitRelay(ProgressBar &progressBar, QObject *parent)
    : QObject(parent)
    , bar(progressBar)
{
    connect(&bar, &ProgressBar::cancelSending, this, &WaitRelay::onCancelSending);
    countdown.setSingleShot(true);
    countdown.setTimerType(Qt::PreciseTimer);
    connect(&countdown, &QTimer::timeout, this, &WaitRelay::showTimed);
}

platform::WaitWindow::OperationId WaitRelay::open(const Operation &op)
{
    // One window: an operation opened while another's is up takes the window over, and the
    // one before counts as closed.
    if (openId)
        end(false);
    openId = ++lastId;
    operation = op;
    cancellable = true;
    ended = false;
    lines.clear();
    timed = Timed::None;
    timedLine = 0;
    countdown.stop();
    bar.resetAndSetRange(0, 0);
    bar.setLabel1Text(op.firstLine);
    return openId;
}

bool WaitRelay::exec(OperationId op)
{
    if (op == 0 || op != openId)
        return false;
    // Opened from inside a running window (a reply slot): that modal loop shows it already.
    if (bar.isVisible())
        return false;
    const bool accepted = platform::seam().execDialog(bar) == QDialog::Accepted;
    if (openId == op)
        end(accepted);
    return accepted;
}

void WaitRelay::finish(OperationId op, const QString &text)
{
    if (op == 0 || op != openId)
        return;
    cancellable = false;
    endTimed();
    // Once ended, the bar stays as its end left it: a later end only says more.
    if (!ended)
        bar.setFinished(true);
    ended = true;
    bar.setLabel1Text(text);
}

void WaitRelay::finishInterrupted(OperationId op, const QString &text, const Stop &why)
{
    if (op == 0 || op != openId)
        return;
    cancellable = false;
    endTimed();
    ended = true;
    bar.setStopped();
    bar.setLabel1Text(text);
    if (!why.reason.isEmpty())
        setLine(op, 5, why.reason);
    if (!why.detail.isEmpty())
        setLine(op, 4, why.detail);
    // What to do right under the bar, unless the operation's own line is there.
    if (!why.advice.isEmpty())
        setLine(op, lines.contains(4) ? 3 : 4, why.advice);
}

void WaitRelay::checking(OperationId op, int msLeft)
{
    if (op == 0 || op != openId || ended)
        return;
    // The link tells the guard's end again whenever it moves.
    startTimed(Timed::Checking, msLeft);
}

void WaitRelay::held(OperationId op, int msLeft)
{
    // Once its answers are being checked, the operation asks nothing more.
    if (op == 0 || op != openId || ended || timed == Timed::Checking)
        return;
    // The request went out, or the station can start on it, before the time told.
    if (msLeft <= 0) {
        if (timed == Timed::Held)
            endTimed();
        return;
    }
    startTimed(Timed::Held, msLeft);
}

void WaitRelay::startTimed(Timed what, int msLeft)
{
    if (timed != what)
        endTimed();
    // Under the bar, or below the operation's own line there.
    if (!timedLine)
        timedLine = lines.contains(4) ? 3 : 4;
    timed = what;
    timedMs = msLeft;
    timedClock.start();
    showTimed();
}

void WaitRelay::showTimed()
{
    if (!timedLine)
        return;
    const qint64 left = timedMs - timedClock.elapsed();
    const qint64 seconds = std::max<qint64>(1, (left + 999) / 1000);
    const QString text = timed == Timed::Held ? tr("Ожидание завершения прерванной операции ЦАТС: около %1 с")
                                              : tr("Ответы ЦАТС проверяются: не более %1 с");
    showLine(timedLine, text.arg(seconds));
    // Down to the last second, which stays until the link tells more: the check's end, or the held
    // wait's (an estimate, told again before it runs out while the wait goes on).
    if (seconds > 1)
        countdown.start(int(left - (seconds - 1) * 1000));
    else
        countdown.stop();
}

void WaitRelay::endTimed()
{
    countdown.stop();
    timed = Timed::None;
    const int line = std::exchange(timedLine, 0);
    if (line)
        showLine(line, lines.value(line));
}

void WaitRelay::finishNotice(const QString &text)
{
    if (openId && operation.endNotices.contains(text))
        finish(openId, text);
}

void WaitRelay::setProgress(OperationId op, int value)
{
    if (op == 0 || op != openId)
        return;
    // A request answered: the operation has moved on from what held it.
    if (timed == Timed::Held)
        endTimed();
    bar.setProgressValue(value);
    if (value >= 100) {
        cancellable = false;    // finished: the bar switched to "Готово"
        ended = true;
    }
}

void WaitRelay::setLine(OperationId op, int line, const QString &text)
{
    if (op == 0 || op != openId)
        return;
    if (text.isEmpty())
        lines.remove(line);
    else
        lines.insert(line, text);
    // The timed line shows until its wait is over; the operation's own comes back then.
    if (line != timedLine)
        showLine(line, text);
}

void WaitRelay::showLine(int line, const QString &text)
{
    switch (line) {
    case 1: bar.setLabel1Text(text); break;
    case 2: bar.setLabel2Text(text); break;
    case 3: bar.setLabel3Text(text); break;
    case 4: bar.setLabel4Text(text); break;
    case 5: bar.setLabel5Text(text); break;
    default: break;
    }
}

void WaitRelay::windowClosing()
{
    cancellable = false;
}

void WaitRelay::onCancelSending(const QString &msg)
{
    if (!openId || !cancellable || !operation.cancel)
        return;
    cancellable = false;
    // A copy: the cancel may open the next operation.
    const auto cancel = operation.cancel;
    cancel(msg);
}

void WaitRelay::end(bool accepted)
{
    countdown.stop();
    const auto closed = std::exchange(operation, Operation()).closed;
    openId = 0;
    cancellable = false;
    if (closed)
        closed(accepted);
}
