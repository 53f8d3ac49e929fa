/*
 * Collects the chunks of one archived log read into files, writes and unpacks each file, then
 * converts the kinds the converter knows, adding result lines as it goes. start resets the
 * per-read state and leaves the result lines alone. addChunk gives each chunk a relative name
 * built from its day, the read's stamp and its file number. A change of name sends the file
 * collected so far through process. finish does the same for the last file. process writes the
 * ".gz", gunzips it, and either keeps the output or renames it to ".log" and hands it to convert.
 * convert runs the converter in check mode, then in convert mode.
 */
#include "logs/archivereceiver.h"

#include "logs/gunzip.h"
#include "logs/logkinds.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace logs {

namespace {


// Codes passed to MainLog::logWrite through mainLog. Each outcome of process and convert, good or
// bad, writes its own code.
enum Event {
    eventExtractError = 291,
    eventExtractOk = 292,
    eventOpenError = 293,
    eventConverterError = 297,
    eventConverterOk = 299,
    eventChecksumOk = 300,
    eventChecksumError = 301,
    eventDeleteOk = 328,
    eventDeleteError = 329,
};

} // namespace

// Result lines are not cleared here, so they pile up across reads until clearResultLines.
void ArchiveReceiver::start(const Read &read)
{
    m_read = read;
    m_numbers.reset();
    m_currentName.clear();
    m_collecting.clear();
    m_chunks.clear();
    m_chunkCount = 0;
    m_unpackFailed = false;
}

// Reads and clears the flag: a second call returns false until another unpacking fails.
bool ArchiveReceiver::takeUnpackFailed()
{
    const bool failed = m_unpackFailed;
    m_unpackFailed = false;
    return failed;
}

// m_chunkCount counts every chunk of the read, across all its files.
void ArchiveReceiver::addChunk(quint8 index, const QByteArray &chunk, const QString &dayName)
{
    ++m_chunkCount;
    m_currentName = archiveRelativeName(dayName, m_read.stamp, m_numbers.numberFor(index));
    // The first chunk after start, finish or a drop adopts its own name, so the comparison below
    // does not flush an empty collection.
    if (m_collecting.isEmpty())
        m_collecting = m_currentName;
    // A chunk whose name differs ends the file before it: those chunks are written and unpacked
    // before this chunk is stored.
    if (m_collecting != m_currentName) {
        process();
        m_collecting = m_currentName;
    }
    m_chunks.append(chunk);
}

void ArchiveReceiver::dropDay(const QDate &day)
{
    if (!day.isValid())
        return;
    // Files of this read for the day lie under "yyyy/MM_dd/<stamp>/" relative to the folder.
    const QString part = day.toString(QStringLiteral("yyyy/MM_dd/")) + m_read.stamp + QLatin1Char('/');
    if (m_collecting.startsWith(part)) {
        m_chunks.clear();
        m_collecting.clear();
    }
    // Walks backwards so removeAt does not shift lines not yet visited. contains is used because
    // some lines begin with the folder and others with the relative name.
    for (int i = m_results.size() - 1; i >= 0; --i)
        if (m_results.at(i).contains(part))
            m_results.removeAt(i);
    // With no folder or stamp only the in-memory state is dropped, and nothing is removed from
    // disk.
    if (m_read.folder.isEmpty() || m_read.stamp.isEmpty())
        return;
    QDir(m_read.folder + part).removeRecursively();
    // The day's and year's folders go with it when this read alone had put something there.
    QDir folder(m_read.folder);
    // QDir::rmdir removes only empty directories. The year folder is tried only after its day
    // folder went, and either stays while another read's files are in it.
    if (folder.rmdir(day.toString(QStringLiteral("yyyy/MM_dd"))))
        folder.rmdir(day.toString(QStringLiteral("yyyy")));
}

void ArchiveReceiver::dropIncomplete()
{
    // The incomplete file never reached process, so nothing of it is on disk; only this line
    // records it.
    if (!m_chunks.isEmpty())
        m_results.append(QStringLiteral("%1.gz Принят не полностью, не сохранён").arg(m_collecting));
    m_chunks.clear();
    m_collecting.clear();
}

void ArchiveReceiver::finish()
{
    // m_collecting is cleared so the next addChunk starts a new file rather than comparing against
    // this one.
    process();
    m_collecting.clear();
}

void ArchiveReceiver::mainLog(int code, int level, const QString &text)
{
    Singleton<MainLog>::instance()->logWrite(code, level, QStringLiteral("writeInATCLogZIP_slot"), text, false);
}

void ArchiveReceiver::station(int level, const QString &text)
{
    // The callback is optional: with none set, station lines are dropped.
    if (stationLog)
        stationLog(level, text);
}

void ArchiveReceiver::process()
{
    qDebug() << "unzip START";
    if (m_chunks.isEmpty())
        return;
    const QString F = m_read.folder;
    const QString N = m_collecting;
    // Copied, then cleared, so that every early return below still leaves the next file starting
    // from an empty chunk list.
    const QList<QByteArray> chunks = m_chunks;
    m_chunks.clear();
    const QDate day = archiveDay(N);
    const QString code = converterCode(m_read.kindTitle);
    QDir().mkpath(F + archiveFolderPart(N));

    QFile gz(F + N + QStringLiteral(".gz"));
    // Append: bytes land after any ".gz" of the same name already there. gunzipFile decodes
    // concatenated gzip members one after another.
    if (!gz.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QString number = N.mid(N.lastIndexOf(QLatin1Char('/')) + 1);
        station(loglevel::Error, QStringLiteral("Ошибка открытия %1%2%3 для записи").arg(F, N, number));
        mainLog(eventOpenError, loglevel::Error, QStringLiteral("GZIP open for append Error, File: %1%2%3.gz").arg(F, N, number));
        return;
    }
    for (const QByteArray &chunk : chunks)
        gz.write(chunk);
    gz.close();

    // gunzipFile writes F+N, the name without ".gz", and fails when that file exists already.
    // Output beyond gunzipCap bytes also fails.
    const GunzipResult unpacked = gunzipFile(gz.fileName(), m_read.gunzipCap);
    if (unpacked.code != GunzipOk) {
        // The read ends in doubt by it, and that doubt is its line at Error.
        station(loglevel::Warning, QStringLiteral("Ошибка при распаковке журнала %1%2.gz").arg(F, N) + QStringLiteral(": ")
                                  + unpacked.error);
        m_results << N + QStringLiteral(".gz Ошибка на этапе распаковки");
        mainLog(eventExtractError, loglevel::Error, QStringLiteral("GZIP Extract Error, File: %1%2.gz").arg(F, N));
        // Kept for takeUnpackFailed and unpackFailedDay. A later failing file replaces the day.
        m_unpackFailed = true;
        m_unpackFailedDay = day;
        return;
    }
    station(loglevel::Info, QStringLiteral("Журнал %1%2.gz распакован удачно").arg(F, N));
    mainLog(eventExtractOk, loglevel::Info, QStringLiteral("GZIP Extract OK, File: %1%2.gz").arg(F, N));

    // For this code the unpacked file stays as it is under F+N, with no conversion.
    if (code == QLatin1String(KeepAsReceivedCode)) {
        m_results << F + N + QStringLiteral(" <b>Файл принят успешно</b>");
        return;
    }
    const QString logPath = F + N + QStringLiteral(".log");
    // A ".log" left by an earlier read must not be converted in place of this one.
    if (QFile::exists(logPath))
        QFile::remove(logPath);
    // The converter reads the ".log" name. If the rename fails the file stays unconverted, with
    // one error result line.
    if (!QFile::rename(F + N, logPath)) {
        station(loglevel::Error, QStringLiteral("Ошибка переименования журнала %1%2 в %1%2.log").arg(F, N));
        m_results << N + QStringLiteral(".log Ошибка на этапе преобразования журнала");
        mainLog(eventConverterError, loglevel::Error, QStringLiteral("Trelin Error, File: %1%2.log").arg(F, N));
        return;
    }
    convert(N, code, day);
}

// Shared by both converter runs. It adds a result line of its own, so a failed check leaves two
// lines for the file.
void ArchiveReceiver::convertFailed(const QString &N, int exitCode)
{
    const QString F = m_read.folder;
    station(loglevel::Error, QStringLiteral("Ошибка при обработке журнала Trelin, файл %1%2.log. Код ошибки %3")
                            .arg(F, N).arg(exitCode));
    m_results << N + QStringLiteral(".log Ошибка на этапе преобразования журнала");
    mainLog(eventConverterError, loglevel::Error, QStringLiteral("Trelin Error, File: %1%2.log").arg(F, N));
}

// Both runs use the same ".log" and ".html" paths and differ only in the mode argument.
void ArchiveReceiver::convert(const QString &N, const QString &code, const QDate &day)
{
    const QString F = m_read.folder;
    const QString logPath = F + N + QStringLiteral(".log");
    const QString htmlPath = F + N + QStringLiteral(".html");
    const QString program = QString::fromLatin1(ConverterProgram);
    auto run = [&](const char *mode) {
        const QStringList args = converterArguments(logPath, htmlPath, QString::fromLatin1(mode), code, day,
                                                    m_read.timeZone);
        // An unset runConverter yields -2, which fails the check run like a non-zero exit.
        return runConverter ? runConverter(program, args) : -2;
    };

    const int check = run(ConverterCheckMode);
    qDebug() << "TrelinReturnValueW:" << check;
    if (check != 0) {
        station(loglevel::Error, QStringLiteral("Журнал %1%2.log обработан Trelin, CRC не совпала. Код ошибки %3")
                                .arg(F, N).arg(check));
        m_results << N + QStringLiteral(".log Ошибка на этапе проверки контрольной суммы");
        mainLog(eventChecksumError, loglevel::Error, QStringLiteral("Trelin CRC Error, File:%1%2.log").arg(F, N));
        convertFailed(N, check);
        return;
    }
    station(loglevel::Info, QStringLiteral("Журнал %1%2.log обработан Trelin, CRC совпала").arg(F, N));
    mainLog(eventChecksumOk, loglevel::Info, QStringLiteral("Trelin CRC OK, File: %1%2.log").arg(F, N));

    // Reached only after the check run returned 0.
    const int converted = run(ConverterConvertMode);
    qDebug() << "TrelinReturnValueW2:" << converted;
    if (converted != 0) {
        convertFailed(N, converted);
        return;
    }
    station(loglevel::Info, QStringLiteral("Журнал %1%2.log обработан Trelin удачно").arg(F, N));
    m_results << N + QStringLiteral(".html Удачно считан");
    mainLog(eventConverterOk, loglevel::Info, QStringLiteral("Trelin Ok, File:%1%2.log").arg(F, N));
    // The result line already says success, so failing to remove the ".log" leaves the file and
    // logs errors, but the result stays a success.
    if (QFile::remove(logPath)) {
        station(loglevel::Info, QStringLiteral("Удаление исходного файла журнала прошло успешно, файл %1%2.log").arg(F, N));
        mainLog(eventDeleteOk, loglevel::Info, QStringLiteral("Delete BIN log Ok, File: %1%2.log").arg(F, N));
    } else {
        station(loglevel::Error, QStringLiteral("Ошибка при удалении исходного файла журнала %1%2.log").arg(F, N));
        mainLog(eventDeleteError, loglevel::Error, QStringLiteral("Delete BIN log Error, File: %1%2.log").arg(F, N));
    }
}

} // namespace logs
