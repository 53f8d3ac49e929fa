#pragma once

#include "logs/logarchive.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The files of an archived log read: collects the chunks of each file, writes the complete
// file as ".gz", unpacks it and, for the kinds the converter knows, checks and converts it,
// leaving one result line per file. Widget-free: station log lines and the converter runs go
// through the callbacks the owner sets.
namespace logs {

class ArchiveReceiver
{
public:
    // Station log line (level, text) of the current station.
    std::function<void(int, const QString &)> stationLog;
    // Runs the converter with its argument list; returns its exit code (non-zero: failed run).
    std::function<int(const QString &, const QStringList &)> runConverter;

    struct Read
    {
        QString folder;             // ends with "/"
        QString stamp;              // "yyyyMMdd_hhmmss"
        QString kindTitle;
        QString timeZone;           // the station's, empty while unknown
        qint64 gunzipCap = DefaultGunzipCapBytes;
    };
    static constexpr qint64 DefaultGunzipCapBytes = qint64(512) * 1024 * 1024;

    void start(const Read &read);
    // One chunk of file `index` of the day dayName ("yyyyMMdd..."). A chunk of another file
    // completes the file being collected first.
    void addChunk(quint8 index, const QByteArray &chunk, const QString &dayName);
    // The end of the read: the file being collected is processed.
    void finish();
    // A stopped read: collected chunks are dropped.
    void dropChunks() { m_chunks.clear(); }
    // A stopped read: the file still being collected is not complete; it is not written, and
    // the result list says so.
    void dropIncomplete();
    void addResultLine(const QString &line) { m_results.append(line); }
    // A new request (another day) starts its file numbers again.
    void newRequest() { m_numbers.reset(); }

    QString currentName() const { return m_currentName; }
    int chunkCount() const { return m_chunkCount; }
    QStringList resultLines() const { return m_results; }
    void clearResultLines() { m_results.clear(); }
    // True once an unpacking failed since the last call; the day of the file that failed.
    bool takeUnpackFailed();
    QDate unpackFailedDay() const { return m_unpackFailedDay; }
    // A day that did not arrive as it should: every file of it this read wrote goes (the day's
    // folder of the read), with its result lines and any chunk of it still being collected.
    void dropDay(const QDate &day);

private:
    void process();
    void convert(const QString &base, const QString &code, const QDate &day);
    void convertFailed(const QString &base, int exitCode);
    void mainLog(int code, int level, const QString &text);
    void station(int level, const QString &text);

    Read m_read;
    ArchiveFileNumbers m_numbers;
    QString m_currentName;          // of the last chunk
    QString m_collecting;           // of the file whose chunks are collected
    QList<QByteArray> m_chunks;
    QStringList m_results;
    int m_chunkCount = 0;
    bool m_unpackFailed = false;
    QDate m_unpackFailedDay;
};

} // namespace logs
