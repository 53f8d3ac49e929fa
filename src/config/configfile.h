#pragma once

#include "config/configparamtable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The configuration file ("*.cfg"): one XML-like line per parameter in table order, a trailer
// with the save time, document type, build, station type and a CRC-16 over the text before it.
// Stored in Windows-1251 with CR LF line ends; the CRC covers the UTF-8 bytes of the LF text.
namespace configfile {

constexpr const char *DocType = "DATSConfiguration";
constexpr const char *DateFormat = "dd.MM.yyyy hh:mm:ss";
constexpr const char *FileCodec = "Windows-1251";
constexpr const char *ChecksumAttribute = "<chcksum crc16=";
constexpr const char *StationTypeAttribute = "<dats_type type=";
constexpr const char *DateAttribute = "<modificationDate date=";

// Whether a value is written and read as hex digits rather than as text.
bool isHexCoded(const QString &component, const QString &name);

// The value as it stands in the file: hex digits, or the text up to the first zero byte.
QString valueText(const ConfigParam &param);

// Attribute value escaping as the file writes it.
QString escapeAttribute(const QString &text);

// The whole file text, LF line ends, for the table.
QString configToXml(const ConfigParamTable &table, int stationType, const QString &build,
                    const QDateTime &modified);

// The value of the first occurrence of the attribute (such as "param_name" or, with its
// element, "<chcksum crc16=") that stands at an attribute boundary outside any quoted value,
// with XML references replaced; a null string when there is none.
QString xmlAttributeValue(const QString &text, const QString &attribute);
// param_value, param_name, id and component_name of one line; null strings where missing.
QStringList parseParamLine(const QString &line);

// CRC-16 of the UTF-8 bytes of the text before the checksum line, four lower-case hex digits.
QString fileChecksum(const QString &text);
bool fileChecksumPasses(const QString &text);

// The first entry whose file text Windows-1251 cannot hold, -1 when every one fits.
int firstUnencodableEntry(const ConfigParamTable &table);
// The LF text as stored: CR LF line ends, Windows-1251.
QByteArray encodeFileText(const QString &text);
// Stored bytes back to the LF text: Windows-1251 up to the first zero byte, CRs dropped.
QString decodeFileBytes(const QByteArray &bytes);

// Where loading stops; the checks run in this order.
enum class LoadError {
    None,
    NotConfiguration,   // no type="DATSConfiguration"
    FileChecksum,       // the CRC-16 does not match
    StationType,        // the file is for another station type
    ContentChecksum,    // the MD5 of the entries differs from CFGCRCVALUE
};

// The outcome of reading a file text into a table of its own; nothing else changes.
struct Loaded
{
    LoadError error = LoadError::None;
    ConfigParamTable table;             // filled from StationType on
    int stationType = 0;
    QString modificationDate;
    QByteArray storedChecksum;          // CFGCRCVALUE of the file (null when missing)
    QByteArray computedChecksum;        // MD5 over the file's entries
};

// Runs every check in order and fills the table from the parameter lines (component and name
// trimmed, values as they stand). The station type check compares with expectedStationType.
Loaded loadConfigText(const QString &text, int expectedStationType);

// Reads the parameter lines of a text into table (cleared first).
void readParams(const QString &text, ConfigParamTable &table);

// Whole file or nothing: written through QSaveFile, readable by its owner only. On failure
// the old file stays as it was and error holds the reason.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
// The file's bytes; false with the reason when it cannot be read.
bool readFile(const QString &path, QByteArray *bytes, QString *error);

} // namespace configfile
