#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Texts of the station answers shown on demand: the component checksums and the start time.
// Pure: values in, texts out.
namespace commandtexts {

// The checksum data: six blocks of 16 bytes; block 1 is never shown.
constexpr int ChecksumBlockSize = 16;
constexpr int ChecksumBlockCount = 6;
constexpr int ChecksumDataSize = ChecksumBlockSize * ChecksumBlockCount;

struct ChecksumReport {
    bool showWindow = false;        // station types 103 to 106 only
    QString windowText;
    QStringList logLines;           // the title line first, then one per shown block
    QStringList missing;            // names of the shown blocks the data does not hold whole
};

// The window text and the log lines for the checksum data of a station of stationType.
// Data shorter than 96 bytes gives what is present (short or empty digits) and names the
// rest in `missing`; nothing past the data is read.
ChecksumReport checksumReport(const QByteArray &data, int stationType, const QString &stationId);
// The console line for an incomplete answer; empty when nothing is missing.
QString missingChecksumsText(const QStringList &missing);

// A station's time zone text ("05") as hours; empty or not a number gives 0.
int zoneHours(const QString &zoneText);
// " (МСК)", " (МСК+d)" or " (МСК-d)" for a station zone against the Moscow zone setting.
QString moscowSuffix(int stationZone, int mskZone);
// The received start time shifted into the station's zone, "yyyy.MM.dd hh:mm:ss" and the suffix.
QString startTimeText(const QDateTime &received, int stationZone, int mskZone);

} // namespace commandtexts
