#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Names and command lines of an archived log read: the relative name of each received file,
// its running number, and the converter's argument list.
namespace logs {

// "yyyy/MM_dd/<stamp>/<number>" from the day being read ("yyyyMMdd..."), the read's stamp
// ("yyyyMMdd_hhmmss") and the file number.
QString archiveRelativeName(const QString &dayName, const QString &stamp, qint64 fileNumber);
// The day of a relative name ("yyyy/MM_dd" in its first 10 characters).
QDate archiveDay(const QString &relativeName);
// The folder part of a relative name: day, "/", stamp, "/" (its first 27 characters).
QString archiveFolderPart(const QString &relativeName);

// The number of each file of a read. The station's index is one byte; the number runs on
// by the index's forward distance, so a read of more than 256 files, or an index that comes
// back, still gives every file a name of its own. The first file of a request keeps its index.
class ArchiveFileNumbers
{
public:
    void reset() { m_started = false; }
    qint64 numberFor(quint8 index);

private:
    bool m_started = false;
    quint8 m_index = 0;
    qint64 m_number = 0;
};

// The converter "Trelin.exe", started in the current folder.
constexpr const char *ConverterProgram = "./Trelin.exe";
constexpr const char *ConverterCheckMode = "4";
constexpr const char *ConverterConvertMode = "1";

// The converter's arguments, each one whole (no command line is ever built from them):
// .log path, .html path, mode, converter code, day "ddMMyyyy", and the time zone when known.
QStringList converterArguments(const QString &logPath, const QString &htmlPath, const QString &mode,
                               const QString &code, const QDate &day, const QString &timeZone);

} // namespace logs
