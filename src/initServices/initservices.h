#pragma once

#include <QString>

// Starts the services in a fixed order, once, from main: the main log's settings, the
// settings cache, the main log's first entry of the run and the event code base.
class InitServices
{
public:
    virtual ~InitServices() = default;

    void init(int argc, char **argv, const QString &key, int codeBase);
    // logPath, maxFileSize and msgLevelAccess from the settings into the main log.
    void readLogSettings();

    // Hook called during init; empty here.
    virtual void initServices() {}
};
