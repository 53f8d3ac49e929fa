#include "initServices/settingsservice.h"

#include "initServices/logfiles.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include "platform/programinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QTextStream>

#include <limits>
#include <memory>

namespace {

// Shared by every SettingsService instance, ordered by key.
QMap<QString, QString> &cache()
{
    static QMap<QString, QString> values;
    return values;
}

QTextStream &diagnostics()
{
    static QTextStream stream(stderr);
    return stream;
}

// Main log event of a whole-number setting whose value is refused.
constexpr int EventSettingRefused = 14;    // "Настройка %1: значение '%2' не принято, взято %3"

// The refused "key=value" pairs already written to the main log in this run.
QSet<QString> &refusedReported()
{
    static QSet<QString> reported;
    return reported;
}

// A whole number within min..max, blanks around it allowed.
bool wholeNumberIn(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok && *value >= min && *value <= max;
}

// Marks a key that is absent from the file.
const QString Absent = QStringLiteral("-NULL-");

// No translation is ever installed, so this is the identity; kept as the one place where
// texts cross into and out of the file.
QString toSettingsText(const QString &text)
{
    return text;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

std::unique_ptr<QSettings> openSettings()
{
    auto settings = std::make_unique<QSettings>(SettingsService::configFilePath(), QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

} // namespace

QString SettingsService::configFilePath()
{
    QString name = platform::programBaseName();
    if (name.isEmpty())
        name = QString::fromLatin1(FallbackName);
    return QStringLiteral("%1/cfg/%2.cfg").arg(platform::programFolder(), name);
}

void SettingsService::createFileIfMissing()
{
    const QString path = configFilePath();
    if (QFile::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.close();
}

QString SettingsService::readValue(const QString &key, const QString &def)
{
    createFileIfMissing();
    const auto settings = openSettings();
    return toSettingsText(settings->value(toSettingsText(key), toSettingsText(def)).toString());
}

void SettingsService::writeValue(const QString &key, const QString &value)
{
    createFileIfMissing();
    const auto settings = openSettings();
    settings->setValue(toSettingsText(key), toSettingsText(value));
    settings->sync();
}

void SettingsService::trace(int a, int b, const QString &source, const QString &message)
{
    QTextStream &out = diagnostics();
    out << " | " << a << " | " << b << " | " << source << " | " << message << "\r\n";
    out.flush();
}

QString SettingsService::getSettings(const QString &key, const QString &def)
{
    const QString cached = cache().value(key);
    if (!cached.isEmpty())
        return cached;
    const QString stored = readValue(key, Absent);
    if (stored == Absent) {
        setSettings(key, def);
        trace(59, 3, QStringLiteral("getSettings"), QStringLiteral(" Can't take value ") + key);
    } else {
        cache().insert(key, stored);
    }
    return cache().value(key);
}

QString SettingsService::getSettings(const QString &key, double def)
{
    return getSettings(key, numberText(def));
}

bool SettingsService::getSettingsBool(const QString &key, bool def)
{
    return getSettings(key, def ? QStringLiteral("true") : QStringLiteral("false")) == QLatin1String("true");
}

int SettingsService::getIntSetting(const QString &key, int def, int min, int max)
{
    // In full digits: the six significant digits of the number form would write 536870912 as
    // "5.36871e+08", which this rule then refuses.
    const QString text = getSettings(key, QString::number(def));
    int value = 0;
    if (wholeNumberIn(text, min, max, &value))
        return value;
    // Once per run and value: the setting is read again at every use. The main log's own
    // settings are read before it has a file: their refusal is told at their next read.
    MainLog *log = Singleton<MainLog>::instance();
    if (log->started() && !refusedReported().contains(key + QLatin1Char('=') + text)) {
        refusedReported().insert(key + QLatin1Char('=') + text);
        log->logWrite(
            EventSettingRefused, loglevel::Error, QStringLiteral("getIntSetting"),
            QCoreApplication::translate("SettingsService", "Настройка %1: значение '%2' не принято, взято %3")
                .arg(key, text, QString::number(def)),
            false);
    }
    return def;
}

int SettingsService::intFromText(const QString &text, int def, int min, int max)
{
    int value = 0;
    return wholeNumberIn(text, min, max, &value) ? value : def;
}

int SettingsService::getPositiveSetting(const QString &key, int def)
{
    return getIntSetting(key, def, 1, std::numeric_limits<int>::max());
}

void SettingsService::setSettings(const QString &key, const QString &value)
{
    cache().insert(key, value);
    writeValue(key, value);
}

void SettingsService::setSettings(const QString &key, double value)
{
    setSettings(key, numberText(value));
}

void SettingsService::loadAll()
{
    const QString path = configFilePath();
    if (QFile::exists(path)) {
        const auto settings = openSettings();
        const QStringList keys = settings->childKeys();
        for (const QString &key : keys)
            getSettings(toSettingsText(key), QString());
    } else {
        createFileIfMissing();
        trace(54, 3, QStringLiteral("getSettings"), QStringLiteral(" Can't find file ") + path);
    }
}

QString SettingsService::cacheValue(const QString &key) const
{
    return cache().value(key);
}

QStringList SettingsService::dump() const
{
    QStringList out;
    for (auto it = cache().cbegin(); it != cache().cend(); ++it)
        out << it.key() + QStringLiteral(" : ") + it.value();
    return out;
}

void SettingsService::setCacheOnly(const QString &key, const QString &value)
{
    cache().insert(key, value);
}

void SettingsService::setCacheOnly(const QString &key, int value)
{
    cache().insert(key, QString::number(value));
}

void SettingsService::resetCacheForTests()
{
    cache().clear();
    refusedReported().clear();
}
