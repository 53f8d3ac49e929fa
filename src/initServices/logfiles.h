#pragma once

// Pieces shared by the main log and the station logs: level tags, time stamps, line
// checksums, and rotation of "<base>.log" into "<base>.lo1" ... "<base>.lo9".

#include <QString>
#include <QStringList>

namespace logfiles {

constexpr int RotatedCount = 9;
constexpr int LevelCount = 17;
constexpr int MaxLevel = LevelCount - 1;
constexpr int DefaultMaxFileSize = 20000000;
constexpr int DefaultMsgLevelAccess = 7;

const QStringList &levelTags();
// The tag of a level; a level outside 0..16 takes the nearest tag rather than reading
// past the table.
QString levelTag(int level);

// "yyyy/MM/dd hh:mm:ss GMT+03" in local time.
QString timeStamp();

// CRC-16 of the text's UTF-8 bytes (up to a zero byte), four lower-case hex digits.
QString checksum(const QString &lineText);
// prefix + text + " <CHCKSM=xxxx>|" (no newline).
QString checksummedLine(const QString &prefix, const QString &text);

// A level threshold 0..16 from its decimal text, or def.
int levelOr(const QString &text, int def);
// A positive size from its decimal text, or def.
int sizeOr(const QString &text, int def);
// The size at which a log rotates: a limit that was never set (0) must not rotate the log
// before every line and destroy its history.
inline int sizeLimit(int maxFileSize) { return maxFileSize > 0 ? maxFileSize : DefaultMaxFileSize; }

// "<base>.lo<digit>"; base is the current file's path without ".log".
QString rotatedPath(const QString &base, int digit);

// The notes that describe the rotation about to happen (when size >= maxSize) and the
// creation of a missing current file. filling is "File '%1' is filling" or its variant.
QStringList rotationNotes(const QString &base, qint64 maxSize, const QString &filling);

// Rotates when the current file is at least maxSize bytes; each move only when its source exists.
void rotateIfFull(const QString &base, qint64 maxSize);

// Appends UTF-8 lines (each gets a newline). createFolder: make the folder first.
// Returns false when the file could not be opened; callers do not report it.
bool appendLines(const QString &path, const QStringList &lines, bool createFolder);

bool renameIfExists(const QString &from, const QString &to);
bool removeIfExists(const QString &path);

} // namespace logfiles
