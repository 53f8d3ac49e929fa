#pragma once

#include <QString>
#include <memory>

class QApplication;
class QWidget;

// The steps of the program's start, in the order main runs them.

// "Plastique" when the style plugin is there, else "Fusion".
void applyAppStyle(QApplication &app);
// UTF-8 for everything; on Qt 5 the locale codec only has to stay UTF-8 (no Windows-1251).
void setUtf8Codecs();
// Qt's own Russian texts (qtbase_ru.qm from Qt's translations folder) for the file chooser and
// the standard buttons; the program's texts are Russian already. False when not found.
bool installQtTranslations(QApplication &app);
// Application font ":/tahoma.ttf" at 8 points and the window icon ":/icon.png"; when the font
// cannot be added, a warning box and neither font nor icon. The bold face ":/tahomabd.ttf" is
// added beside it. The resource names are for tests.
bool installAppFont(const QString &fontResource = QStringLiteral(":/tahoma.ttf"),
                    const QString &boldResource = QStringLiteral(":/tahomabd.ttf"));
// True when this is the only running copy; otherwise shows the warning box and returns false.
// A segment left behind by a crashed copy is cleared first.
bool checkSingleInstance();
// Creates and shows the main window; main keeps it until the event loop returns.
std::unique_ptr<QWidget> showMainWindow();

// The whole start after the application object exists: returns main's exit code.
int runApplication(QApplication &app, int argc, char **argv);

namespace startup {
constexpr const char *SemaphoreKey = "velmar";
constexpr const char *SharedMemoryKey = "velmar 2";
constexpr const char *AppKey = "velmar";
constexpr int CodeBase = 1000;
constexpr int FontPointSize = 8;
}
