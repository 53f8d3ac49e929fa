#pragma once

// Shared pieces of the fuzz targets: the process set-up and a reader of the fuzz input.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "initServices/settingsservice.h"
#include "platform/programinfo.h"

namespace fuzzsupport {

// Once per process: the application object, and a temporary folder that is the working folder
// and the program folder, so that settings and logs land there. settingsLines go into its
// settings file under [General].
template <class App = QCoreApplication>
void setUp(const QByteArray &settingsLines = QByteArray())
{
    static App *app = nullptr;
    if (app)
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    app = new App(argc, argv);
    // The frame traces would cost more than the decoding; fatal messages still abort.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("cfg"));
    platform::overrideProgramFolder(dir.path());
    QDir::setCurrent(dir.path());
    QFile cfg(SettingsService::configFilePath());
    if (cfg.open(QIODevice::WriteOnly))
        cfg.write("[General]\n" + settingsLines);
    cfg.close();
    SettingsService::resetCacheForTests();
}

// Takes the fuzz input apart front to back; an exhausted input reads as zeros.
class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size))) {}

    bool atEnd() const { return at >= bytes.size(); }
    quint8 byte() { return atEnd() ? 0 : quint8(bytes.at(at++)); }
    quint16 word() { const quint16 hi = byte(); return quint16(hi << 8 | byte()); }
    // Up to n bytes (fewer when the input ends).
    QByteArray take(int n)
    {
        const QByteArray part = bytes.mid(at, n);
        at += part.size();
        return QByteArray(part.constData(), part.size());     // a deep copy: the input goes away
    }
    QByteArray rest() { return take(bytes.size() - at); }

private:
    QByteArray bytes;
    int at = 0;
};

} // namespace fuzzsupport
