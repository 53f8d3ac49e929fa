#ifndef STATIONLISTFILE_H
#define STATIONLISTFILE_H

#include <QList>
#include <QString>

class ATC;

// Something the reader did with one entry of the list that the main log must tell.
struct StationListNote
{
    int code;           // main log event code
    int level;
    QString text;
};

// The station list file "cfg/atcConfig.txt" (relative to the working folder): XML, root
// `data`, one `atc` element per station. Holds no data; create one where needed.
// Every outcome goes to the main log and the operator action log.
class StationListFile
{
public:
    static const char *const fileName;       // "cfg/atcConfig.txt"
    static const char *const unreadableName; // where an unreadable list is kept

    // New station objects read from the file (the caller owns them); empty when the
    // file is missing, empty, does not parse or holds no station.
    QList<ATC *> LoadFromCfg();
    // Writes the whole file from the list, whole or not at all; false when it was not written.
    bool SaveToCfg(const QList<ATC *> &stations);
    // The file's text; a null text when it is missing, cannot be opened or holds nothing.
    QString readXMLFromFile();
    // Replaces the file's content with the text, whole or not at all. An existing file
    // that cannot be read as a station list is first copied aside.
    bool WriteXMLInFile(const QString &text);
    // Why the last write of this object failed (the system's reason, e.g. a full disk).
    QString lastError() const { return writeError; }

    // Format only, no files or logs.
    static QString toXml(const QList<ATC *> &stations);
    // Stations of a document; false (and no stations) when the text is not a station list.
    // An entry whose address or number holds a control character is left out (a save would
    // change its meaning); a type that is not a number 0..255 reads as 0, unknown. Both are
    // told in notes, for the caller to log.
    static bool fromXml(const QString &text, QList<ATC *> *stations, QString *error = nullptr,
                        QList<StationListNote> *notes = nullptr);
    static constexpr int MaxType = 255;      // a station reports its type in one byte
    static QString escapeAttribute(const QString &value);

private:
    bool keepUnreadableFile();
    QString writeError;
};

#endif // STATIONLISTFILE_H
