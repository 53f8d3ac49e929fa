#pragma once

#include "config/configparam.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// The one in-memory configuration table. Its order is the configuration's order everywhere:
// in the file, on the wire and in the checksum. A parameter keeps the place where it was
// first given a non-null value; setting it again changes its value and tag, not its place.
// Reach it through ConfigParamTable::instance() (== Singleton<ConfigParamTable>::instance()).
class ConfigParamTable
{
public:
    static ConfigParamTable *instance();

    int count() const { return m_params.size(); }
    ConfigParam at(int position) const { return m_params.at(position); }
    // Null byte array when the key is not in the table.
    QByteArray value(const QString &componentName, const QString &paramName) const;

    void clear();
    void set(const QString &componentName, const QString &paramName, const QByteArray &value, int serviceBlock);
    // The text's UTF-8 bytes; a null text gives a null value, an empty text an empty one.
    void setText(const QString &componentName, const QString &paramName, const QString &value, int serviceBlock = 0);
    void setBytes(const QString &componentName, const QString &paramName, const QByteArray &value);

    // MD5 (16 raw bytes) over componentName, paramName and value of every entry in order,
    // skipping every entry named "CFGCRCVALUE" so that storing the checksum does not change it.
    QByteArray checksum() const;

    static constexpr const char *ChecksumParamName = "CFGCRCVALUE";

private:
    using Key = QPair<QString, QString>;      // component, parameter: never joined into one text
    static Key key(const QString &componentName, const QString &paramName);

    QList<ConfigParam> m_params;
    QMap<Key, int> m_index;
};
