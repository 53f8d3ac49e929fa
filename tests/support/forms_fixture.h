#pragma once

// Shared set-up of the small window tests: a private working and program folder, the test
// seam for boxes, and a reader for the operator action log written under that folder.

#include "workfolder_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace formsfixture {

using testsupport::enterFolder;

// Every row of the operator action log files below `root`, in file name order.
inline QStringList operatorLogRows(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QStringList() << QStringLiteral("*.html"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("Журнал действий операторов")))
            files << path;
    }
    files.sort();
    QStringList rows;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines)
            if (line.startsWith(QStringLiteral("<tr><td>")))
                rows << line;
    }
    return rows;
}

} // namespace formsfixture
