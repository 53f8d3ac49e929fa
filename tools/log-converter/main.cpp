// The log converter started by the workstation as "./Trelin.exe" (see logconverter.h).
#include "log-converter/logconverter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString err;
    const int code = logconverter::run(app.arguments().mid(1), err);
    if (!err.isEmpty())
        std::fputs(err.toLocal8Bit().constData(), stderr);
    return code;
}
