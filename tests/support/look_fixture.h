#pragma once

// The program's look in a test: its application font (the Tahoma-metric faces the build copied
// beside the resources) at 8 points, and its style, as start-up installs them.

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

namespace lookfixture {

// False when a font file is missing or unreadable.
inline bool applyAppLook()
{
    const QString dir = QStringLiteral(VELMAR_RESOURCES_DIR "/");
    const int id = QFontDatabase::addApplicationFont(dir + QStringLiteral("tahoma.ttf"));
    if (id == -1 || QFontDatabase::addApplicationFont(dir + QStringLiteral("tahomabd.ttf")) == -1)
        return false;
    QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).first(), 8));
    QStyle *style = QStyleFactory::create(QStringLiteral("Plastique"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!style)
        return false;
    QApplication::setStyle(style);
    return true;
}

} // namespace lookfixture
