/*
 * Tells where the program runs and who runs it. The folder comes from a test's override, else the
 * application's folder, else the working folder. The base name and user name come from the
 * application and the environment.
 */
#include "platform/programinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString &folderOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString programFolder()
{
    QString dir = folderOverride();
    if (dir.isEmpty() && QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    // Trailing slashes are chopped, but a lone "/" is kept: "/opt/x//" becomes "/opt/x".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString programBaseName()
{
    if (!QCoreApplication::instance())
        return QString();
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return name.section(QLatin1Char('.'), 0, 0);
}

void overrideProgramFolder(const QString &dir)
{
    folderOverride() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

} // namespace platform
