#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// What a log read asks of the station, computed from the operator's choice: the 6-byte times,
// the per-day range and its list of further days, the names and texts of the request.
namespace logs {

// The request dialog's modes (its constructor's int argument).
enum LogReadMode { PerDay = 1, CurrentDay = 2, EarliestRecords = 3, FreeRange = 4 };

// The earliest day a one-byte year can carry; every date edit that feeds a request starts here.
QDate earliestLogDate();

// Year within the century (year - 2000), month, day, hour, minute, second: one plain byte
// each, from the date-time's own fields (no zone conversion).
QByteArray encodeLogTime(const QDateTime &time);
// The same for the start of a day.
QByteArray encodeLogDay(const QDate &day);

// The per-day read of the days first .. last. Days are compared, never the hidden times of
// day of the edits. The first request covers firstDay; the remaining day starts go to the
// station's date list (the reception reads every day up to, not including, its last entry).
struct PerDayPlan
{
    QDate requestFirst;             // the request covers requestFirst 00:00 .. requestLast 00:00
    QDate requestLast;
    bool emitDateList = false;      // false when last is the day after first
    QList<QDateTime> dateList;      // day starts firstDay + 1 .. lastDay
};
PerDayPlan planPerDay(const QDate &firstDay, const QDate &lastDay);

// The next day of a per-day read from the station's date list: its request range and the
// list that stays (a single remaining entry is the end of the range, not a day to read).
struct NextDay
{
    QDate day;
    QList<QDateTime> remaining;
};
NextDay takeNextDay(const QList<QDateTime> &dateList);

// The page base name of a request: "yyyyMMdd_hhmmss__yyyyMMdd_hhmmss".
QString rangePageName(const QDateTime &first, const QDateTime &last);

} // namespace logs
