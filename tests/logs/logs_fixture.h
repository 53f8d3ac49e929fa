#pragma once

// Shared set-up of the log tests: a private working and program folder, and small helpers to
// read files written below it.

#include "workfolder_fixture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace logsfixture {

using testsupport::enterFolder;

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString readText(const QString &path) { return QString::fromUtf8(readAll(path)); }

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace logsfixture
