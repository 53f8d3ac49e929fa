/*
 * Gives a read its start time, one second past the last stamp when the time now does not format
 * past it, and stores the new stamp.
 */
#include "logs/readstamp.h"

namespace logs {

QDateTime nextReadTime(const QDateTime &now, QString *lastStamp)
{
    const QString format = QLatin1String(ReadStampFormat);
    QDateTime start = now;
    if (!lastStamp->isEmpty() && now.toString(format) <= *lastStamp)
        start = QDateTime::fromString(*lastStamp, format).addSecs(1);
    *lastStamp = start.toString(format);
    return start;
}

} // namespace logs
