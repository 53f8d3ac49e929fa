/*
 * Turns the record rows of a plain log read into linked HTML pages, one per record day or one
 * fixed page. start() resets all state. Each addRow() works out the row's page name and queues the
 * row in m_pending. When the name changes, openPage() writes the queued rows and addRow() closes
 * that page with "previous" and "next" links. finish() writes the last page with only a "previous"
 * link, and discard() deletes every page recorded in m_written.
 */
#include "logs/logpages.h"

#include "frame/logrecord.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include <QDate>
#include <QDir>
#include <QTextStream>

namespace logs {

namespace {

// Event code given to the main log when a page file cannot be opened.
constexpr int eventPageNotOpened = 129;
// A row of this event carries no date of its own: it belongs to the day of the row before.
const char undatedEvent[] = "03095";
constexpr int dateLength = 10;

void put(QFile &file, const QString &text) { file.write(text.toUtf8()); }

} // namespace

QString undatedPageName() { return QStringLiteral("Без даты"); }

// Keeps the text between the first "<td>" and the next "</td>" until no ">" is left. For example,
// "<tr><td>A</td><td>B</td></tr>" gives "A" after one pass.
QString htmlTableCell(const QString &row)
{
    QString text = row;
    if (!text.contains(QLatin1Char('<')))
        return text;
    while (text.contains(QLatin1Char('>'))) {
        const int open = text.indexOf(QLatin1String("<td>"));
        const int from = open < 0 ? 0 : open + 4;
        int to = text.indexOf(QLatin1String("</td>"));
        // With no "</td>", or one before the cell start, the text runs to its end.
        if (to < from)
            to = text.size();
        // Shrinks at every pass (a text with ">" but no cells loses at least its last char).
        QString next = text.mid(from, to - from);
        if (next.size() >= text.size())
            next.chop(1);
        text = next;
    }
    return text;
}

void LogPageWriter::start(const QString &folder, const LogPageHead &head, bool perDay,
                          const QString &fixedName)
{
    if (m_file.isOpen())
        m_file.close();
    m_folder = folder;
    m_head = head;
    m_perDay = perDay;
    m_fixedName = fixedName;
    m_currentName.clear();
    m_previousName.clear();
    m_firstPageName.clear();
    m_lastRecordDate.clear();
    m_pending.clear();
    m_written.clear();
    m_failed.clear();
}

QString LogPageWriter::pagePath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".html");
}

QString LogPageWriter::pageNameOf(const QString &row)
{
    // The first ten characters of the cell are the record date as "dd.MM.yyyy". Only dated rows
    // update m_lastRecordDate, so each undated event row follows the page of the dated row before
    // it.
    QString date = htmlTableCell(row).left(dateLength);
    if (row.contains(QLatin1String(undatedEvent)))
        date = m_lastRecordDate;
    else
        m_lastRecordDate = date;
    if (!m_perDay)
        return m_fixedName.isEmpty() ? undatedPageName() : m_fixedName;
    // A date that does not parse, such as an empty m_lastRecordDate for an undated first row, goes
    // to the undated page.
    const QDate day = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
    return day.isValid() ? day.toString(QStringLiteral("yyyy.MM.dd")) : undatedPageName();
}

bool LogPageWriter::addRow(const QString &row)
{
    const QString name = pageNameOf(row);
    // The first row of a read writes nothing yet. It names the first page, which becomes
    // firstPageName() for opening later.
    if (m_currentName.isEmpty()) {
        m_currentName = name;
        m_firstPageName = name;
        m_pending.append(row);
        return true;
    }
    if (name == m_currentName) {
        m_pending.append(row);
        return false;
    }
    // The new row belongs to another page, so the current page is written and its "next" link
    // names the new row's page. The names move on even when the file failed to open, and its
    // queued rows are lost.
    if (openPage()) {
        put(m_file, QStringLiteral("<table align = \"center\">\n<tr>\n"));
        if (!m_previousName.isEmpty())
            put(m_file, QStringLiteral("\n<td><a href = \"") + m_previousName
                            + QStringLiteral(".html\">Предыдущий журнал</a></td>\n"));
        put(m_file, QStringLiteral("<td><a href = \"") + name
                        + QStringLiteral(".html\">Следующий журнал</a></td></tr></table>\n</body></html>"));
        m_file.close();
    }
    m_previousName = m_currentName;
    m_currentName = name;
    m_pending.clear();
    m_pending.append(row);
    return true;
}

void LogPageWriter::finish()
{
    if (m_pending.isEmpty())
        return;
    // The last page has no "next" link, so only a "previous" link is added, and only when an
    // earlier page exists.
    if (openPage()) {
        if (!m_previousName.isEmpty())
            put(m_file, QStringLiteral("<table align = \"center\">\n<tr><td><a href = \"") + m_previousName
                            + QStringLiteral(".html\">Предыдущий журнал</a></td></tr></table>\n"));
        put(m_file, QStringLiteral("</body>\n</html>\n"));
        m_file.close();
    }
    m_pending.clear();
}

void LogPageWriter::discard()
{
    if (m_file.isOpen())
        m_file.close();
    m_pending.clear();
    // Only pages this read actually opened are removed. rmdir succeeds only on an empty folder.
    for (const QString &name : qAsConst(m_written))
        QFile::remove(pagePath(name));
    m_written.clear();
    QDir().rmdir(m_folder);             // the read's own folder, when nothing else is in it
    m_currentName.clear();
    m_previousName.clear();
    m_firstPageName.clear();
}

void LogPageWriter::writeTableHead()
{
    put(m_file, logrecord::tableOpening());
}

bool LogPageWriter::openPage()
{
    QDir().mkpath(m_folder);
    const QString path = pagePath(m_currentName);
    // A page already written in this read, such as a day that comes back after another day, is
    // appended to without a second head. Each pass still adds its own table head, so such a page
    // holds several tables.
    const bool again = m_written.contains(m_currentName);
    m_file.setFileName(path);
    const QIODevice::OpenMode mode = again ? (QIODevice::WriteOnly | QIODevice::Append)
                                           : (QIODevice::WriteOnly | QIODevice::Truncate);
    // On failure the page is not added to m_written, its path goes to m_failed, and its queued
    // rows are dropped so they do not move to the next page.
    if (!m_file.open(mode)) {
        const QString shown = QStringLiteral("%1/%2.html").arg(m_folder, m_currentName);
        Singleton<MainLog>::instance()->logWrite(eventPageNotOpened, loglevel::Error, QStringLiteral("writeHTMLinLogFile"),
                                                 QStringLiteral("Файл %1 не открылся").arg(shown), true);
        m_failed << path;
        m_pending.clear();
        return false;
    }
    m_written.insert(m_currentName);
    if (!again) {
        const LogPageHead &h = m_head;
        QString head = QStringLiteral("<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n");
        head += QStringLiteral("<h3 align = \"center\">\"Журнал %1\" на %2\n</h3>\n").arg(h.kindTitle, h.requestTime);
        head += QStringLiteral("<h4 align = \"center\">ЦАТС %1, IP-адрес %2</h4>\n").arg(h.stationId, h.stationIp);
        // Host and user names are HTML-escaped because they come from outside and are placed
        // inside page text.
        head += QStringLiteral("<h4 align = \"center\">Запрошен оператором ЦАТС %1 с компьютера \"%2\", "
                               "пользователь \"%3\", IP-адрес %4, в %5</h4>\n")
                    .arg(h.stationId, h.hostName.toHtmlEscaped(), h.user.toHtmlEscaped(), h.pcAddress,
                         h.requestTime);
        put(m_file, head);
    }
    writeTableHead();
    QString rows;
    for (const QString &row : qAsConst(m_pending))
        rows += row + QLatin1Char('\n');
    put(m_file, rows);
    put(m_file, QStringLiteral("</table>\n"));
    m_pending.clear();
    return true;
}

} // namespace logs
