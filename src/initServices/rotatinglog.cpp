/*
 * RotatingLog keeps a log's folder, file name, size limit and level threshold, and writes each
 * line through the logfiles helpers with a fixed prefix and a checksum. writeWithNotes computes
 * the rotation notes before writeLine rotates. The notes therefore land at the end of the full
 * file, and the event line becomes the first line of the fresh one.
 */
#include "initServices/rotatinglog.h"

namespace {

const QString NotePrefix = QStringLiteral("| ");

} // namespace

RotatingLog::RotatingLog(const QString &linePrefix, const QString &filling)
    : m_linePrefix(linePrefix)
    , m_filling(filling)
{
}

QString RotatingLog::rotatedFile(int digit) const
{
    return logfiles::rotatedPath(m_logPath + m_fileName, digit);
}

void RotatingLog::setLogPath(const QString &path)
{
    m_logPath = path;
}

void RotatingLog::setMaxFileSizeText(const QString &bytes)
{
    // Text outside 1..int max gives 20000000, so the limit is positive after this call.
    m_maxFileSize = logfiles::sizeOr(bytes, DefaultMaxFileSize);
}

void RotatingLog::setMsgLevelAccessText(const QString &level)
{
    m_msgLevelAccess = logfiles::levelOr(level, DefaultMsgLevelAccess);
}

QString RotatingLog::timeStamp()
{
    return logfiles::timeStamp();
}

void RotatingLog::writeWithNotes(const QString &noteHead, const QString &line)
{
    const QStringList notes = logfiles::rotationNotes(m_logPath + m_fileName, logfiles::sizeLimit(m_maxFileSize),
                                                      m_filling);
    if (!notes.isEmpty()) {
        QStringList lines;
        for (const QString &note : notes)
            lines << logfiles::checksummedLine(NotePrefix, noteHead + note);
        logfiles::appendLines(currentFile(), lines, false);
    }
    writeLine(line);
}

void RotatingLog::writeLine(const QString &line)
{
    // Both writing paths pass the limit through sizeLimit, so a limit that was never set (0) does
    // not rotate the file before each line.
    logfiles::rotateIfFull(m_logPath + m_fileName, logfiles::sizeLimit(m_maxFileSize));
    logfiles::appendLines(currentFile(), {logfiles::checksummedLine(m_linePrefix, line)}, true);
}
