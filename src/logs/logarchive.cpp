/*
 * Builds the names and converter arguments of an archived log read. Relative names come from the
 * day, the read's stamp and a running file number, which is derived from one-byte station indexes,
 * and the argument list follows the converter's fixed order.
 */
#include "logs/logarchive.h"

namespace logs {

namespace {
constexpr int dayPartLength = 10;       // "yyyy/MM_dd"
constexpr int folderPartLength = 27;    // "yyyy/MM_dd/yyyyMMdd_hhmmss/"
}

QString archiveRelativeName(const QString &dayName, const QString &stamp, qint64 fileNumber)
{
    // The day name's first eight characters are split into year, month and day.
    return QStringLiteral("%1/%2_%3/%4/%5")
        .arg(dayName.mid(0, 4), dayName.mid(4, 2), dayName.mid(6, 2), stamp)
        .arg(fileNumber);
}

QDate archiveDay(const QString &relativeName)
{
    return QDate::fromString(relativeName.left(dayPartLength), QStringLiteral("yyyy/MM_dd"));
}

QString archiveFolderPart(const QString &relativeName)
{
    return relativeName.left(folderPartLength);
}

qint64 ArchiveFileNumbers::numberFor(quint8 index)
{
    if (!m_started) {
        m_started = true;
        m_index = index;
        m_number = index;
        return m_number;
    }
    // Forward distance modulo 256: index 255 followed by index 1 moves the number on by 2.
    const int step = (int(index) - int(m_index) + 256) % 256;
    // An index that comes back (0, 1, 0) is another file, never the earlier one appended to.
    m_number += step;
    m_index = index;
    return m_number;
}

QStringList converterArguments(const QString &logPath, const QString &htmlPath, const QString &mode,
                               const QString &code, const QDate &day, const QString &timeZone)
{
    // The day is written as ddMMyyyy, and the time zone is added only when it is not empty.
    QStringList args{logPath, htmlPath, mode, code, day.toString(QStringLiteral("ddMMyyyy"))};
    if (!timeZone.isEmpty())
        args << timeZone;
    return args;
}

} // namespace logs
