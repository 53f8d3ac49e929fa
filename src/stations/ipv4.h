#ifndef STATIONS_IPV4_H
#define STATIONS_IPV4_H

#include <QString>

namespace stations {

// Dotted IPv4 text read as exactly four decimal numbers 0..255 (white space
// around a number and a sign are allowed; no octal, no short forms).
// Returns false and leaves *address untouched when the text is not such an address.
bool parseIPv4(const QString &text, quint32 *address);

} // namespace stations

#endif // STATIONS_IPV4_H
