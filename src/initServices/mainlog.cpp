/*
 * MainLog builds each event line from a time stamp, the event code plus the code base, the level
 * tag and the user name. It hands that line, with a note head of the same fields, to
 * RotatingLog::writeWithNotes, so rotation notes carry the time, code and level of the event that
 * caused them. InitServices calls start before setVersion, so start's first event is written
 * without the code base. Level and size changes go both into the object and into the settings
 * file.
 */
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"

#include "initServices/logfiles.h"
#include "platform/programinfo.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QCoreApplication>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventStart = 1;            // "<b>%1 начал работу</b>"
constexpr int EventBadLevel = 8;         // "%1 Новый уровень доступных сообщений не корректен"
constexpr int EventLevelChanged = 13;    // "Уровень доступных сообщений изменен с %1 на %2"

QString tr(const char *text)
{
    return QCoreApplication::translate("MainLog", text);
}

// Source column of rotation notes, in place of the event's own source.
const QString RotationSource = QStringLiteral("logWrite");

} // namespace

MainLog::MainLog()
    : RotatingLog(QStringLiteral("| "), QStringLiteral("File '%1' is filling"))
{
}

QString MainLog::levelName(int level)
{
    return logfiles::levelTag(level);
}

void MainLog::writeAction(int code, const QString &source, const QString &text)
{
    // Goes through the singleton, so this static function and actionWriter work with no MainLog at
    // hand.
    Singleton<MainLog>::instance()->logWrite(code, loglevel::Info, source, text, true);
}

std::function<void(int, const QString &, const QString &)> MainLog::actionWriter()
{
    return &MainLog::writeAction;
}

void MainLog::logWrite(int code, int level, const QString &source, const QString &message, bool toOperatorLog)
{
    // The operator log is written before the level test, so an event dropped here still reaches
    // it.
    if (toOperatorLog)
        writeOperatorLog(message);
    // A higher number is less severe: with the threshold at 7, level 8 (Debg1) and above are
    // dropped.
    if (level > m_msgLevelAccess)
        return;

    // With code base 1000, event 13 is written as 1013.
    const QString head = timeStamp() + QStringLiteral(" | ") + QString::number(code + m_codeBase)
                         + QStringLiteral(" | ") + levelName(level) + QStringLiteral(" | ") + m_userName
                         + QStringLiteral(" | ");
    writeWithNotes(head + RotationSource + QStringLiteral(" | "), head + source + QStringLiteral(" | ") + message);
}

void MainLog::start(int argc, char **argv, const QString &appKey)
{
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    m_userName = platform::userName();
    // A non-empty file name makes started() true; only after this does getIntSetting log refused
    // values.
    m_fileName = appKey;
    logWrite(EventStart, loglevel::Info, QStringLiteral("Start"), tr("<b>%1 начал работу</b>").arg(htmlEscaped(m_userName)), true);
}

void MainLog::setVersion(int codeBase)
{
    QCoreApplication::setApplicationVersion(QString::number(233));
    m_appVersion = QCoreApplication::applicationVersion();
    if (m_appVersion.isEmpty())
        m_appVersion = QStringLiteral("Version_Unknown");
    m_codeBase = codeBase;
}

void MainLog::setMsgLevelAccess(int level)
{
    // Only 1..16 is taken. The refusal is logged at Exception level and is itself dropped only
    // when the current threshold is 0.
    if (level < 1 || level > logfiles::LevelCount - 1) {
        logWrite(EventBadLevel, loglevel::Exception, QStringLiteral("setMsgLevelAccess"),
                 tr("%1 Новый уровень доступных сообщений не корректен").arg(timeStamp()), false);
        return;
    }
    if (level == m_msgLevelAccess)
        return;
    // Logged before m_msgLevelAccess changes, so the line is filtered by the old threshold.
    logWrite(EventLevelChanged, loglevel::Info, QStringLiteral("newMsgLevelAccess"),
             tr("Уровень доступных сообщений изменен с %1 на %2").arg(levelName(m_msgLevelAccess), levelName(level)),
             false);
    m_msgLevelAccess = level;
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("msgLevelAccess"), double(level));
}

void MainLog::setMaxFileSize(int bytes)
{
    // A zero or negative size becomes 20000000, and the value in use is the one stored.
    m_maxFileSize = logfiles::sizeLimit(bytes);
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("maxFileSize"), QString::number(m_maxFileSize));
}
