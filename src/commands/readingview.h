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

} // namespace readingview
