#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Files that hold the operator's data are replaced whole or not at all.
namespace wholefile {

struct Result
{
    bool opened = false;    // the temporary file beside the target could be made
    bool written = false;   // and now stands in the target's place
    QString error;          // why not
};

// Writes bytes to path through QSaveFile, unbuffered and every write checked: commit() does
// not see a write that fails in its own last flush (a full disk) and would put a cut file in
// the old one's place. permissions, when not 0, are set before the first byte goes in. On
// failure the old file stays as it was and no temporary file is left.
Result write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

} // namespace wholefile
