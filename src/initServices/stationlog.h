#pragma once

#include "initServices/rotatinglog.h"

#include <QString>
#include <QStringList>

// One station's own log file: one checksummed line per message (time, level tag, message),
// filtered by its own level and rotated by size into .lo1 ... .lo9 like the main log.
// Ordinary lines begin with " | ", rotation notes with "| ". A member of the station object.
class StationLog : public RotatingLog
{
public:
    StationLog();

    // folder is joined to the file name as is (end it with "/"); maxSize (positive) and threshold
    // (0..16) are decimal texts, anything else gives the default. fileName is reduced to safe
    // characters so that it cannot leave the folder. A further call replaces all four.
    void init(const QString &folder, const QString &maxSize, const QString &threshold, const QString &fileName);

    // The file name for a station number: "ATC_<n>_Mainlog", n kept to letters, digits, '-', '_'.
    static QString fileNameFor(const QString &stationNumber);
    static QString safeFileName(const QString &name);

    void write(int level, const QString &message);

    void setMsgLevelAccess(int level);
    void setMaxFileSize(int bytes);
};
