#pragma once

#include <QByteArray>
#include <QString>

// One configuration parameter. paramValue is raw bytes: a null byte array means "never
// given a value", an empty non-null one is a present, empty value.
struct ConfigParam
{
    QString componentName;
    QString paramName;
    QByteArray paramValue;
    int serviceBlock = 0;     // passed on unchanged to the station by one-by-one sending
};
