#pragma once

#include <QString>

namespace platform {

// Folder of the running executable, without a trailing separator (or the override).
QString programFolder();

// File name of the running executable up to its first dot ("velmar"); empty when unknown.
QString programBaseName();

// Tests point the program folder at their own temporary folder; an empty text clears it.
void overrideProgramFolder(const QString &dir);

// The operator's system user name: USER, or USERNAME when USER is empty.
QString userName();

} // namespace platform
