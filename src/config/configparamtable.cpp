/*
 * Keeps configuration parameters as an ordered list with a hash index from (component, name) to a
 * list position. Writes go through set, which either replaces the indexed entry or appends a new
 * one. Lookups read through the index, while checksum walks the full list in order. One shared
 * table is reached through instance().
 */
#include "config/configparamtable.h"

#include "initServices/singleton.h"

#include <QCryptographicHash>

ConfigParamTable *ConfigParamTable::instance()
{
    return Singleton<ConfigParamTable>::instance();
}

ConfigParamTable::Key ConfigParamTable::key(const QString &componentName, const QString &paramName)
{
    return Key(componentName, paramName);
}

QByteArray ConfigParamTable::value(const QString &componentName, const QString &paramName) const
{
    const auto it = m_index.constFind(key(componentName, paramName));
    // A missing entry returns a null array, the same as a value never given.
    return it == m_index.constEnd() ? QByteArray() : m_params.at(*it).paramValue;
}

void ConfigParamTable::clear()
{
    m_params.clear();
    // List and index are cleared together so no index position can point past the list.
    m_index.clear();
}

void ConfigParamTable::set(const QString &componentName, const QString &paramName, const QByteArray &value,
                           int serviceBlock)
{
    const Key k = key(componentName, paramName);
    const auto it = m_index.constFind(k);
    // An indexed entry with a null value is not overwritten. A new entry is appended and the index
    // moves to it, leaving the older entry in the list.
    if (it != m_index.constEnd() && !m_params.at(*it).paramValue.isNull()) {
        // Replace the indexed entry: an older entry of the same name that holds a null value
        // must not take the new value, or the stale indexed one would be sent after it.
        m_params[*it] = ConfigParam{componentName, paramName, value, serviceBlock};
        return;
    }
    m_params.append(ConfigParam{componentName, paramName, value, serviceBlock});
    m_index.insert(k, m_params.size() - 1);
}

void ConfigParamTable::setText(const QString &componentName, const QString &paramName, const QString &value,
                               int serviceBlock)
{
    QByteArray bytes;
    // A null string stays a null value. An empty string is forced to a non-null empty array so it
    // stays a present value.
    if (!value.isNull()) {
        bytes = value.toUtf8();
        if (bytes.isNull())
            bytes = QByteArray("");
    }
    set(componentName, paramName, bytes, serviceBlock);
}

void ConfigParamTable::setBytes(const QString &componentName, const QString &paramName, const QByteArray &value)
{
    set(componentName, paramName, value, 0);
}

QByteArray ConfigParamTable::checksum() const
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const ConfigParam &p : m_params) {
        // Entries named ChecksumParamName are skipped so the stored digest does not feed into
        // itself.
        if (p.paramName == QLatin1String(ChecksumParamName))
            continue;
        // Parts are hashed back to back without separators in list order, so reordering entries
        // changes the digest.
        md5.addData(p.componentName.toUtf8());
        md5.addData(p.paramName.toUtf8());
        md5.addData(p.paramValue);
    }
    return md5.result();
}
