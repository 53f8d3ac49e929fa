/*
 * Turns the operator's choice into what a log read sends: each date-time as six single bytes
 * counted from 2000, a per-day plan that asks for the first day and lists the later day starts,
 * the step that takes the next day off that list, and a range's page name.
 */
#include "logs/logrequest.h"

namespace logs {

namespace {
constexpr int centuryStart = 2000;
char low8(int value) { return static_cast<char>(value & 0xFF); }
}

QDate earliestLogDate() { return QDate(centuryStart, 1, 1); }

QByteArray encodeLogTime(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QByteArray bytes;
    // low8 keeps the low byte of each field: 2024-03-05 14:07:09 gives 24, 3, 5, 14, 7, 9.
    bytes.append(low8(d.year() - centuryStart));
    bytes.append(low8(d.month()));
    bytes.append(low8(d.day()));
    bytes.append(low8(t.hour()));
    bytes.append(low8(t.minute()));
    bytes.append(low8(t.second()));
    return bytes;
}

QByteArray encodeLogDay(const QDate &day)
{
    return encodeLogTime(QDateTime(day, QTime(0, 0)));
}

PerDayPlan planPerDay(const QDate &firstDay, const QDate &lastDay)
{
    PerDayPlan plan;
    plan.requestFirst = firstDay;
    // One day is always asked for: the same first and last day reads that day.
    plan.requestLast = firstDay.addDays(1);
    if (lastDay == firstDay.addDays(1))
        return plan;
    plan.emitDateList = true;
    for (QDate d = firstDay.addDays(1); d <= lastDay; d = d.addDays(1))
        plan.dateList.append(QDateTime(d, QTime(0, 0)));
    return plan;
}

NextDay takeNextDay(const QList<QDateTime> &dateList)
{
    NextDay next;
    if (dateList.isEmpty())
        return next;
    next.day = dateList.first().date();
    next.remaining = dateList.mid(1);
    // From the list 02.03, 03.03 the day is 02.03; 03.03 alone stays, so it is cleared as the
    // range's end.
    if (next.remaining.size() == 1)
        next.remaining.clear();
    return next;
}

QString rangePageName(const QDateTime &first, const QDateTime &last)
{
    return first.toString(QStringLiteral("yyyyMMdd_hhmmss__")) + last.toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

} // namespace logs
