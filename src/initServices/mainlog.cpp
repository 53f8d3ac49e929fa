#include "initServices/mainlog.h"

#include "initServices/logfiles.h"
#include "platform/programinfo.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainLog", text);
}

const QString RotationSource = QStringLiteral("logWrite");

} // namespace

MainLog::MainLog() = default;

const QStringList &MainLog::levelNames()
{
    return logfiles::levelTags();
}

QString MainLog::levelName(int level)
{
    return logfiles::levelTag(level);
}

QString MainLog::timeStamp()
{
    return logfiles::timeStamp();
}

bool MainLog::renameIfExists(const QString &from, const QString &to)
{
    return logfiles::renameIfExists(from, to);
}

bool MainLog::removeIfExists(const QString &path)
{
    return logfiles::removeIfExists(path);
}

QString MainLog::rotatedFile(int digit) const
{
    return logfiles::rotatedPath(m_logPath + m_fileName, digit);
}

void MainLog::logWrite(int code, int level, const QString &source, const QString &message, bool toOperatorLog)
{
    if (toOperatorLog)
        writeOperatorLog(message);
    if (level > m_msgLevelAccess)
        return;

    const QString head = timeStamp() + QStringLiteral(" | ") + QString::number(code + m_codeBase)
                         + QStringLiteral(" | ") + levelName(level) + QStringLiteral(" | ") + m_userName
                         + QStringLiteral(" | ");
    const QStringList notes = logfiles::rotationNotes(m_logPath + m_fileName, logfiles::sizeLimit(m_maxFileSize),
                                                      QStringLiteral("File '%1' is filling"));
    if (!notes.isEmpty()) {
        QStringList lines;
        for (const QString &note : notes)
            lines << logfiles::checksummedLine(QStringLiteral("| "), head + RotationSource + QStringLiteral(" | ") + note);
        logfiles::appendLines(currentFile(), lines, false);
    }
    writeLine(head + source + QStringLiteral(" | ") + message);
}

void MainLog::writeLine(const QString &line)
{
    logfiles::rotateIfFull(m_logPath + m_fileName, logfiles::sizeLimit(m_maxFileSize));
    logfiles::appendLines(currentFile(), {logfiles::checksummedLine(QStringLiteral("| "), line)}, true);
}

void MainLog::start(int argc, char **argv, const QString &appKey)
{
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    m_userName = platform::userName();
    m_fileName = appKey;
    logWrite(1, 5, QStringLiteral("Start"), tr("<b>%1 начал работу</b>").arg(htmlEscaped(m_userName)), true);
}

void MainLog::setVersion(int codeBase)
{
    QCoreApplication::setApplicationVersion(QString::number(233));
    m_appVersion = QCoreApplication::applicationVersion();
    if (m_appVersion.isEmpty())
        m_appVersion = QStringLiteral("Version_Unknown");
    m_codeBase = codeBase;
}

void MainLog::setLogPath(const QString &path)
{
    m_logPath = path;
}

void MainLog::setMaxFileSizeText(const QString &bytes)
{
    m_maxFileSize = logfiles::positiveOr(bytes, DefaultMaxFileSize);
}

void MainLog::setMsgLevelAccessText(const QString &level)
{
    m_msgLevelAccess = logfiles::positiveOr(level, DefaultMsgLevelAccess);
}

void MainLog::setMsgLevelAccess(int level)
{
    if (level < 1 || level > logfiles::LevelCount - 1) {
        logWrite(8, 1, QStringLiteral("setMsgLevelAccess"),
                 tr("%1 Новый уровень доступных сообщений не корректен").arg(timeStamp()), false);
        return;
    }
    if (level == m_msgLevelAccess)
        return;
    logWrite(13, 5, QStringLiteral("newMsgLevelAccess"),
             tr("Уровень доступных сообщений изменен с %1 на %2").arg(levelName(m_msgLevelAccess), levelName(level)),
             false);
    m_msgLevelAccess = level;
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("msgLevelAccess"), double(level));
}

void MainLog::setMaxFileSize(int bytes)
{
    m_maxFileSize = logfiles::sizeLimit(bytes);
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("maxFileSize"), QString::number(m_maxFileSize));
}
