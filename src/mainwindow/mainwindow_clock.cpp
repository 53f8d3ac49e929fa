// Clock and the daily removal of old operator action logs.

#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventOperatorLogRemoved = 311;      // "Автоматическое удаление журнала действий оператора: '%1' выполнено успешно"
constexpr int EventOperatorLogNotRemoved = 312;   // "Ошибка автоматического удаления журнала действий оператора: '%1'"

const qint64 secondsPerDay = 86400;
const int defaultUserLogLifeDays = 31;

} // namespace

void MAINWINDOW::slotOutputMainTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    ui->curTime->setText(now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")));

    const quint32 sinceCleanup = quint32(now.toSecsSinceEpoch() - lastLogCleanup.toSecsSinceEpoch());
    if (sinceCleanup > secondsPerDay) {
        removeOldOperatorLogs(now.date());
        lastLogCleanup = now;
    }
}

void MAINWINDOW::removeOldOperatorLogs(const QDate &today)
{
    SettingsService *settings = Singleton<SettingsService>::instance();
    const QString folder = MainLog::operatorLogFolder();
    // Only the daily logs themselves: "yyyy_MM_dd.html".
    static const QRegularExpression dailyLogName(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}\\.html$"));

    const QStringList names = QDir(folder).entryList(QStringList() << QStringLiteral("*.html"), QDir::Files);
    for (const QString &name : names) {
        if (!dailyLogName.match(name).hasMatch())
            continue;
        const QDate date = QDate::fromString(name.left(10), QStringLiteral("yyyy_MM_dd"));
        if (!date.isValid())
            continue;
        // Anything but a positive number of days would wipe the whole history.
        const int life = settings->getPositiveSetting(QStringLiteral("userLog_lifeTime"), defaultUserLogLifeDays);

        if (today.daysTo(date) >= -life)
            continue;
        if (QFile::remove(folder + name))
            Singleton<MainLog>::instance()->logWrite(EventOperatorLogRemoved, loglevel::Info, QStringLiteral("Automatic userlog deleting"),
                tr("Автоматическое удаление журнала действий оператора: '%1' выполнено успешно").arg(name), false);
        else
            Singleton<MainLog>::instance()->logWrite(EventOperatorLogNotRemoved, loglevel::Error, QStringLiteral("Automatic userlog deleting error"),
                tr("Ошибка автоматического удаления журнала действий оператора: '%1'").arg(name), false);
    }
}
