#pragma once

// Shared set-up of the command dialog tests: a private folder, the bundled font and style for
// screenshots, and the operator action log rows.

#include "../mainwindow/forms_fixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace dialogsfixture {

// The start-up font and style, so that a grabbed window looks as the program shows it.
inline void useProgramLook()
{
    const QString resources = QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                              + QStringLiteral("/../../src/resources/");
    const int id = QFontDatabase::addApplicationFont(resources + QStringLiteral("DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(resources + QStringLiteral("DejaVuSans-Bold.ttf"));
    if (id != -1)
        QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).first(), 8));
    QStyle *style = QStyleFactory::create(QStringLiteral("Plastique"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(style);
}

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
