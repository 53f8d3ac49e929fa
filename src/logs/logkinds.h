#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The station's logs under their three names (the title the operator picks, the name sent in
// the read and delete requests, the converter code of an archived copy), and the record level
// filter sent with every read. One table each, read by the request dialog, the reception, the
// converter runs and the delete dialog.
namespace logs {

struct LogKind
{
    const char *title;          // UTF-8; also names the log's folder ("Журнал <title>")
    const char *nameSent;       // ASCII
    bool archived;              // the archived copy of the row above: adds 16 to the bitmask
    bool gzipOnly;              // offered only while the gzip box is ticked
};

constexpr int LogKindCount = 10;
constexpr int BasicLogKindCount = 3;
constexpr int ArchivedBitmask = 16;
constexpr int PerDayBitmask = 6;
constexpr int EarliestRecordsBitmask = 1;

const LogKind &logKind(int row);            // row 0..9
QString logKindTitle(int row);
QStringList basicLogKinds();                // rows 0..2
QStringList gzipLogKinds();                 // rows 3..9
// The name sent for a kind list index; empty outside 0..9.
QString logNameSent(int row);
// 16 for the archived rows, else 0.
int archivedBitmask(int row);

// The converter code of a log title: "1".."3" for the three basic logs, "5" (stored as
// received, never converted) for a title holding "STD" or "SIP", "4" for any other.
QString converterCode(const QString &title);
constexpr const char *KeepAsReceivedCode = "5";

struct LogLevel
{
    int bit;
    const char *checkBox;       // object name in the request dialog
    const char *boxText;
    const char *shortText;      // ends with ";"
    bool tickedByDefault;
};

constexpr int LogLevelCount = 7;
constexpr int AllLevelsMask = 0xFF;         // all seven travel as 0xFF, not 0x7F

// ticked: one flag per level in table order (missing flags count as not ticked).
int levelFilterMask(const QList<bool> &ticked);
QString levelFilterText(const QList<bool> &ticked);

} // namespace logs
