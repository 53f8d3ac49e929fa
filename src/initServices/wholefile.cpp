/*
 * Replaces a file whole through QSaveFile, and reports separately whether the temporary file
 * opened and whether it took the target's place.
 */
#include "initServices/wholefile.h"

#include <QSaveFile>

namespace wholefile {

Result write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    Result result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    result.opened = true;
    // An empty permission set leaves the permissions as QSaveFile creates them.
    if (permissions != QFileDevice::Permissions() && !file.setPermissions(permissions)) {
        result.error = file.errorString();
        return result;          // uncommitted: the temporary file goes with `file`
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        // A short write is continued from where it stopped; a write of 0 or -1 bytes returns
        // before commit, so the target stays untouched.
        if (n <= 0) {
            result.error = file.errorString();
            return result;
        }
        done += n;
    }
    result.written = file.commit();
    if (!result.written)
        result.error = file.errorString();
    return result;
}

} // namespace wholefile
