/*
 * Reads dotted-decimal IPv4 text into one 32-bit number, first octet in the highest byte.
 */
#include "stations/ipv4.h"

#include <QStringList>

namespace stations {

bool parseIPv4(const QString &text, quint32 *address)
{
    // Empty parts are kept so that "1..2.3" fails on the empty number.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok, 10);
        if (!ok || n < 0 || n > 255)
            return false;
        value = (value << 8) | quint32(n);
    }
    *address = value;
    return true;
}

} // namespace stations
