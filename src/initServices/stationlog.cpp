/*
 * Writes one station's log lines filtered by a numeric threshold, where lower level numbers are
 * the more important, and keeps that threshold in the program settings. File names that come from
 * outside are cut down to letters, digits, '_' and '-' before use.
 */
#include "initServices/stationlog.h"

#include "initServices/logfiles.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QCoreApplication>

StationLog::StationLog()
    : RotatingLog(QStringLiteral(" | "), QStringLiteral("File '%1' is filling."))
{
}

QString StationLog::safeFileName(const QString &name)
{
    // The name comes from a hand-editable station list: keep it inside the log folder.
    QString out;
    // Characters outside ASCII letters, digits, '_' and '-' are dropped, not replaced: "12/../a b"
    // gives "12ab", and a name made only of such characters gives "".
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '-')
            out += c;
    }
    return out;
}

QString StationLog::fileNameFor(const QString &stationNumber)
{
    return QStringLiteral("ATC_%1_Mainlog").arg(safeFileName(stationNumber));
}

void StationLog::init(const QString &folder, const QString &maxSize, const QString &threshold, const QString &fileName)
{
    m_fileName = safeFileName(fileName);
    m_logPath = folder;
    setMaxFileSizeText(maxSize);
    setMsgLevelAccessText(threshold);
}

void StationLog::setMaxFileSize(int bytes)
{
    m_maxFileSize = logfiles::sizeLimit(bytes);
}

void StationLog::write(int level, const QString &message)
{
    // A message whose level number is above the threshold is dropped, so threshold 3 keeps levels
    // 1 to 3.
    if (level > m_msgLevelAccess)
        return;
    const QString head = timeStamp() + QStringLiteral(" | ") + logfiles::levelTag(level) + QStringLiteral(" | ");
    writeWithNotes(head, head + message);
}

void StationLog::setMsgLevelAccess(int level)
{
    if (level < 1 || level > logfiles::LevelCount - 1) {
        write(1, QStringLiteral("%1 New message level access not correct").arg(timeStamp()));
        return;
    }
    // An unchanged level writes no line and nothing to the settings file.
    if (level == m_msgLevelAccess)
        return;
    // This is written before the threshold changes, so the first tag is the old level, and it goes
    // through writeLine, so the note is not held back by the level filter.
    writeLine(timeStamp() + QStringLiteral(" | Access message level change from ") + logfiles::levelTag(m_msgLevelAccess)
              + QCoreApplication::translate("StationLog", " на ") + logfiles::levelTag(level));
    m_msgLevelAccess = level;
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("msgLvlAccessToMainLog"), double(level));
}
