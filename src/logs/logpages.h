#pragma once

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

// The HTML pages of a plain log read. Record rows (already table rows, built by the link's
// record decoder) are collected for the page being filled; a row of another page writes that
// page with its navigation and starts the next one; finish() writes the last page. Per-day
// reads get one page per record day ("yyyy.MM.dd"), other reads one page with a fixed name.
//
// Within one read a page is written once and then only appended to: records of a day that
// come again after another day join that day's page instead of replacing it.
namespace logs {

// The texts of a page's head, gathered by the caller when the read starts.
struct LogPageHead
{
    QString kindTitle;          // "технического состояния оборудования"
    QString requestTime;        // "hh:mm:ss dd.MM.yyyy"
    QString stationId;
    QString stationIp;
    QString hostName;
    QString user;
    QString pcAddress;
};

// Page name of rows without a date in a per-day read (never an empty name, ".html").
QString undatedPageName();

// The text of a row's first table cell (the record's date and time). A text without "<"
// is returned as it is; the loop always ends, whatever the text holds.
QString htmlTableCell(const QString &row);

class LogPageWriter
{
public:
    // folder: where the pages go (created with the first page). perDay: one page per day;
    // otherwise every row goes to the page fixedName.
    void start(const QString &folder, const LogPageHead &head, bool perDay, const QString &fixedName);

    // Collects one row. Returns true when the row opened a new page (currentName() changed).
    bool addRow(const QString &row);
    // Writes the page being filled with its closing part. Nothing when no row is pending.
    void finish();

    void setFixedName(const QString &name) { m_fixedName = name; }
    QString currentName() const { return m_currentName; }
    QString previousName() const { return m_previousName; }
    QString firstPageName() const { return m_firstPageName; }
    QString folder() const { return m_folder; }
    int pendingCount() const { return m_pending.size(); }
    QString pagePath(const QString &name) const;
    // Pages that could not be written: their paths (the caller logs them).
    QStringList failedPages() const { return m_failed; }
    // Forgets the rows waiting for the page being filled (a stopped read).
    void dropPending() { m_pending.clear(); }
    // Writes nothing more and removes every page of this read from the disk (a read whose rows
    // cannot be trusted): firstPageName() is empty afterwards.
    void discard();

private:
    QString pageNameOf(const QString &row);
    bool openPage();                    // writes head, caption and the pending rows
    void writeTableHead();

    QString m_folder;
    LogPageHead m_head;
    bool m_perDay = false;
    QString m_fixedName;
    QString m_currentName;
    QString m_previousName;
    QString m_firstPageName;
    QString m_lastRecordDate;           // of this read only
    QStringList m_pending;
    QSet<QString> m_written;            // pages of this read already on disk
    QStringList m_failed;
    QFile m_file;
};

} // namespace logs
