#pragma once

// Shared by the station registry tests: a private working folder that is also the
// program folder, and the entries of the main log written there.

#include "workfolder_fixture.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace registrytest {

using testsupport::clearLog;
using testsupport::logCodes;
using testsupport::LogEntry;
using testsupport::logEntries;
using testsupport::WorkFolder;

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace registrytest
