/*
 * Reads a service information file whole, checks its MD5 hex trailer and turns a size into
 * fragment descriptions; the functions share no state.
 */
#include "commands/serviceinfo.h"

#include <QCryptographicHash>
#include <QFile>

namespace serviceinfo {

bool readWhole(const QString &path, QByteArray &content)
{
    content.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The size is checked before reading, so an oversized file is never loaded.
    const qint64 size = f.size();
    if (size > MaxFileSize)
        return false;
    QByteArray data = f.readAll();
    // A short read (an I/O error, a file cut while reading) is not the file.
    if (f.error() != QFileDevice::NoError || data.size() != size)
        return false;
    content = data;
    return true;
}

bool trailerMatches(const QByteArray &file)
{
    if (file.size() < TrailerSize)
        return false;
    // fromRawData makes body a view on file's bytes without a copy; it lives only while file does,
    // which holds inside this call.
    const QByteArray body = QByteArray::fromRawData(file.constData(), file.size() - TrailerSize);
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    return file.right(TrailerSize) == digest;
}

QVector<Fragment> fragmentPlan(int size)
{
    QVector<Fragment> plan;
    int offset = 0;
    int counter = 0;
    for (;;) {
        Fragment f;
        f.offset = offset;
        f.firstMsgSign = offset == 0 ? 1 : 0;
        f.msgsCountMarker = counter;
        // The sum is done in qint64 so that it cannot overflow near the int limit. Exactly 15000
        // bytes left still makes the last fragment, so 30000 bytes give two fragments.
        if (qint64(offset) + FragmentSize >= size) {
            f.size = size - offset;
            f.lastMsgSign = 1;
            plan << f;
            return plan;
        }
        f.size = FragmentSize;
        plan << f;
        offset += FragmentSize;
        // The 257th fragment wraps back to marker 0.
        counter = counter + 1 > MaxCounter ? 0 : counter + 1;
    }
}

} // namespace serviceinfo
