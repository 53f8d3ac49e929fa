#include "initServices/initservices.h"

#include "initServices/appsettings.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "platform/programinfo.h"
#include "initServices/singleton.h"

void InitServices::init(int argc, char **argv, const QString &key, int codeBase)
{
    readLogSettings();
    initServices();
    Singleton<SettingsService>::instance()->loadAll();
    Singleton<MainLog>::instance()->start(argc, argv, key);
    Singleton<MainLog>::instance()->setVersion(codeBase);
    // Read before the log had a file, a refused value of its own settings is logged now, with
    // the code base as every other refusal.
    appsettings::mainLogMaxSize();
    appsettings::mainLogLevelLimit();
}

void InitServices::readLogSettings()
{
    MainLog *log = Singleton<MainLog>::instance();
    log->setLogPath(appsettings::logPath());
    log->setMaxFileSizeText(QString::number(appsettings::mainLogMaxSize()));
    log->setMsgLevelAccessText(QString::number(appsettings::mainLogLevelLimit()));
}
