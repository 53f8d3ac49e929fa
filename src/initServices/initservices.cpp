#include "initServices/initservices.h"

#include "initServices/appsettings.h"
#include "initServices/mainlog.h"
#include "platform/programinfo.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

void InitServices::init(int argc, char **argv, const QString &key, int codeBase)
{
    readLogSettings();
    initServices();
    Singleton<SettingsService>::instance()->loadAll();
    Singleton<MainLog>::instance()->start(argc, argv, key);
    Singleton<MainLog>::instance()->setVersion(codeBase);
}

void InitServices::readLogSettings()
{
    SettingsService *settings = Singleton<SettingsService>::instance();
    MainLog *log = Singleton<MainLog>::instance();
    log->setLogPath(appsettings::logPath());
    log->setMaxFileSizeText(settings->getSettings(QStringLiteral("maxFileSize"), QStringLiteral("20000000")));
    log->setMsgLevelAccessText(settings->getSettings(QStringLiteral("msgLevelAccess"), QStringLiteral("7")));
}
