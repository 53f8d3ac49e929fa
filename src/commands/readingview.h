#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

// The view of a reading dialog (WAN statistics, SIP subscribers), where each reading appends its
// lines below the ones before.
namespace readingview {

// Where the lines of a reading about to start will begin.
inline int end(const QTextEdit *view)
{
    return view->document()->characterCount() - 1;
}

// The lines of a reading, from `from` on, leave the view.
inline void removeFrom(QTextEdit *view, int from)
{
    QTextCursor lines(view->document());
    lines.setPosition(from);
    lines.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    lines.removeSelectedText();
}

// A reading that is not to be trusted: its lines, from `from` on, leave the view, and `why`
// takes their place.
inline void dropFrom(QTextEdit *view, int from, const QString &why)
{
    removeFrom(view, from);
    view->append(QStringLiteral("<font color=red>%1</font>").arg(why.toHtmlEscaped()));
}

// Where the lines of the reading on its way begin, and whether the operator cancelled it before
// it ended. A cancelled reading's lines are partial, with nothing to tell them from the next
// reading's: they leave as the next reading starts. A reading that came to its end keeps its
// lines, as every reading before it does, cancelled or not.
class Rows
{
public:
    // A reading starts: the lines of one cancelled before its end leave the view first.
    void start(QTextEdit *view)
    {
        if (cancelled)
            removeFrom(view, from);
        cancelled = false;
        running = true;
        from = end(view);
    }
    // The operator cancelled the reading on its way (none: nothing to do).
    void cancel() { cancelled = running; }
    // The reading came to its end (its last part, or the lines that took their place): its lines
    // stay.
    void finish()
    {
        running = false;
        cancelled = false;
    }
    int begin() const { return from; }

private:
    int from = 0;
    bool running = false;
    bool cancelled = false;
};

} // namespace readingview
