#pragma once

// Shared set-up of the command dialog tests: screenshots and the operator action log rows.

#include "forms_fixture.h"

#include <QDir>
#include <QWidget>

namespace dialogsfixture {

// Saves the widget's picture as <VELMAR_SCREENSHOT_DIR>/<name>.png when that variable is set
// (resolved against the folder the test was started from), else into `fallbackDir`.
inline bool saveShot(QWidget &w, const QString &startDir, const QString &fallbackDir, const QString &name)
{
    QString dir = qEnvironmentVariable("VELMAR_SCREENSHOT_DIR");
    dir = dir.isEmpty() ? fallbackDir : QDir(startDir).absoluteFilePath(dir);
    return w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")), "PNG");
}

// Operator action log rows that contain `text`.
inline int operatorRowsWith(const QString &text)
{
    return formsfixture::operatorLogRows(QDir::currentPath()).filter(text).size();
}

} // namespace dialogsfixture
