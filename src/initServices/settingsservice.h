#pragma once

#include <QString>
#include <QStringList>

// The program's settings: text values by text key in the INI file
// "<program folder>/cfg/<program name>.cfg", with an in-memory cache in front of it.
// A setting asked for and missing is written to the file with the caller's default, so after
// one run the file lists every setting the run used. Reach it through
// Singleton<SettingsService>::instance(). Instances carry no data: all of them share one cache.
// Diagnostics go to the standard error stream as " | a | b | source | message\r\n".
class SettingsService
{
public:
    // The cached value when non-empty; else the file's value (cached), or the default,
    // which is then written to the file. A key present with an empty value yields "".
    QString getSettings(const QString &key, const QString &def);
    // As above, the default written in the shortest form with at most 6 significant digits.
    QString getSettings(const QString &key, double def);
    // getSettings with "true"/"false"; true when the value reads "true".
    bool getSettingsBool(const QString &key, bool def);
    // The one rule for whole-number settings: a whole number within min..max, anything else
    // (not a number, out of range) gives def, with a line in the main log naming the key, the
    // value and def (once per run and value, from the main log's start on). Missing, def is
    // written in full digits.
    int getIntSetting(const QString &key, int def, int min, int max);
    // The rule itself, on a text.
    static int intFromText(const QString &text, int def, int min, int max);
    // A count, size or period that must be a positive whole number: anything else (0 would
    // busy-loop a timer or empty a log) gives def.
    int getPositiveSetting(const QString &key, int def);

    // Into the cache and the file (written out at once).
    void setSettings(const QString &key, const QString &value);
    void setSettings(const QString &key, double value);

    // Fills the cache from the file's root-group keys, or creates the file when missing.
    void loadAll();

    // Cache access without the file.
    QString cacheValue(const QString &key) const;
    QStringList dump() const;                         // "key : value" per cached key, in key order
    void setCacheOnly(const QString &key, const QString &value);
    void setCacheOnly(const QString &key, int value);

    // "<program folder>/cfg/<program base name>.cfg"; the name is "velmar" when the
    // program's own name cannot be read.
    static QString configFilePath();
    static void createFileIfMissing();
    static QString readValue(const QString &key, const QString &def);
    static void writeValue(const QString &key, const QString &value);
    static void trace(int a, int b, const QString &source, const QString &message);

    // Default file name when the program's own name is unknown.
    static constexpr const char *FallbackName = "velmar";

    // Test support: forget the cache (a fresh program run).
    static void resetCacheForTests();
};
