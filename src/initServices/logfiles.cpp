/*
 * Helpers shared by the rotating logs: level tags, local time stamps, CRC-16 line checksums,
 * threshold and size parsing, and size-based rotation of "<base>.log" through nine numbered
 * backups. rotationNotes only describes what rotateIfFull would then do with the same base and
 * limit. Both use the same size test and the same descending order of moves, so a caller writes
 * the notes first and rotates after. appendLines opens, writes and closes the file on every call
 * and keeps no handle between lines.
 */
#include "initServices/logfiles.h"

#include "initServices/settingsservice.h"

#include <limits>

#include "frame/crc16.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace logfiles {

const QStringList &levelTags()
{
    static const QStringList tags = {
        QStringLiteral("None "), QStringLiteral("Excep"), QStringLiteral("Fatal"), QStringLiteral("Error"),
        QStringLiteral("Warn "), QStringLiteral("Info1"), QStringLiteral("Info2"), QStringLiteral("Info3"),
        QStringLiteral("Debg1"), QStringLiteral("Debg2"), QStringLiteral("Debg3"), QStringLiteral("Debg4"),
        QStringLiteral("Debg5"), QStringLiteral("Debg6"), QStringLiteral("Debg7"), QStringLiteral("Debg8"),
        QStringLiteral("Debg9"),
    };
    return tags;
}

QString levelTag(int level)
{
    // qBound clamps the index into 0..16: level 20 gives "Debg9" and -1 gives "None ".
    return levelTags().at(qBound(0, level, LevelCount - 1));
}

QString timeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    const QString time = now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    if (offset == 0)
        return QStringLiteral("%1 GMT").arg(time);
    // Only whole hours are shown, with the sign taken from offset. For example, +10800 s gives
    // "GMT+03", -12600 s gives "GMT-03" because the division truncates, and 0 gives plain "GMT".
    const QString hours = QStringLiteral("%1").arg(qAbs(offset / 3600), 2, 10, QLatin1Char('0'));
    return offset > 0 ? QStringLiteral("%1 GMT+%2").arg(time, hours) : QStringLiteral("%1 GMT-%2").arg(time, hours);
}

QString checksum(const QString &lineText)
{
    QByteArray bytes = lineText.toUtf8();
    // The checksum covers only the bytes before the first zero byte, so text with an embedded NUL
    // is checked on its leading part alone.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(CRC16::getCRC16(bytes).toHex());
}

QString checksummedLine(const QString &prefix, const QString &text)
{
    return prefix + text + QStringLiteral(" <CHCKSM=") + checksum(text) + QStringLiteral(">|");
}

int levelOr(const QString &text, int def)
{
    return SettingsService::intFromText(text, def, 0, MaxLevel);
}

int sizeOr(const QString &text, int def)
{
    return SettingsService::intFromText(text, def, 1, std::numeric_limits<int>::max());
}

QString rotatedPath(const QString &base, int digit)
{
    return base + QStringLiteral(".lo") + QString::number(digit);
}

QStringList rotationNotes(const QString &base, qint64 maxSize, const QString &filling)
{
    const QString current = base + QStringLiteral(".log");
    const QFileInfo info(current);
    const qint64 size = info.exists() ? info.size() : 0;
    QStringList notes;
    if (size >= maxSize) {
        notes << filling.arg(current);
        const QString last = rotatedPath(base, RotatedCount);
        if (QFile::exists(last))
            notes << QStringLiteral("File '%1' deleted").arg(last);
        // Walks down from 8 to 1 in the same order rotateIfFull renames, so each note names a slot
        // the previous move has just freed.
        for (int i = RotatedCount - 1; i >= 1; --i) {
            const QString from = rotatedPath(base, i);
            if (QFile::exists(from))
                notes << QStringLiteral("File '%1' rename in '%2'").arg(from, rotatedPath(base, i + 1));
        }
        const QString first = rotatedPath(base, 1);
        if (!QFile::exists(first))
            notes << QStringLiteral("File '%1' created").arg(first);
        notes << QStringLiteral("File '%1' will be rename in '%2'").arg(current, first);
    }
    // info was read before any rotation, so a full file that is about to be renamed gets no
    // "created" note; the next append recreates it.
    if (!info.exists())
        notes << QStringLiteral("File '%1' created").arg(current);
    return notes;
}

void rotateIfFull(const QString &base, qint64 maxSize)
{
    const QString current = base + QStringLiteral(".log");
    const QFileInfo info(current);
    if ((info.exists() ? info.size() : 0) < maxSize)
        return;
    // The oldest backup is deleted first so that .lo8 can take its name. The descending loop then
    // frees each slot before it is filled, and the current file moves to .lo1 last.
    removeIfExists(rotatedPath(base, RotatedCount));
    for (int i = RotatedCount - 1; i >= 1; --i)
        renameIfExists(rotatedPath(base, i), rotatedPath(base, i + 1));
    renameIfExists(current, rotatedPath(base, 1));
}

bool appendLines(const QString &path, const QStringList &lines, bool createFolder)
{
    if (createFolder) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
    }
    QFile file(path);
    // Append mode creates a missing file; if opening fails, the lines are dropped and only the
    // false result tells.
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return false;
    QTextStream out(&file);
    // Written as UTF-8 whatever the locale, matching the UTF-8 bytes the checksum was computed
    // from.
    out.setCodec("UTF-8");
    for (const QString &line : lines)
        out << line << '\n';
    out.flush();
    file.close();
    return true;
}

bool renameIfExists(const QString &from, const QString &to)
{
    // A missing source gives false without attempting the rename or removal.
    return QFile::exists(from) && QFile::rename(from, to);
}

bool removeIfExists(const QString &path)
{
    return QFile::exists(path) && QFile::remove(path);
}

} // namespace logfiles
