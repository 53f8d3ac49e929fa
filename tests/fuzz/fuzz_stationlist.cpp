// The station list reader on any text, and the write-and-read-back check: a list read from a
// file, written and read again, gives the same stations (nothing changes meaning on a save),
// and a second save changes nothing at all.

#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "fuzzsupport.h"
#include "stations/atc.h"
#include "stations/stationlistfile.h"

namespace {

void mismatch(int index, const char *field, const QString &before, const QString &after)
{
    std::fprintf(stderr, "station %d: %s '%s' reads back as '%s'\n", index, field,
                 qPrintable(before), qPrintable(after));
    std::abort();
}

// The free text as the first save keeps it: without what XML cannot carry, and trimmed again
// (the station trims it when it is set, and a dropped character may have hidden a blank).
QString savedText(const QString &text)
{
    QString kept;
    for (uint c : text.toUcs4()) {
        const bool xmlChar = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
                             || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (xmlChar)
            kept += QString::fromUcs4(&c, 1);
    }
    return kept.trimmed();
}

void compare(int i, const ATC &a, const ATC &b, bool firstSave)
{
    auto same = [i](const char *field, const QString &x, const QString &y) {
        if (x != y)
            mismatch(i, field, x, y);
    };
    same("id", a.getId(), b.getId());
    same("ip", a.getIP(), b.getIP());
    same("port", a.getPort(), b.getPort());
    same("slaveadr", QString::number(a.getSlaveAdr()), QString::number(b.getSlaveAdr()));
    same("type", QString::number(a.getType()), QString::number(b.getType()));
    same("maxmsglength", QString::number(a.maxmsglength), QString::number(b.maxmsglength));
    same("settingtransspeed", QString::number(a.getSettingTransSpeed()), QString::number(b.getSettingTransSpeed()));
    if (firstSave)
        same("additionInfo", savedText(a.getAdditionInfo()), savedText(b.getAdditionInfo()));
    else
        same("additionInfo", a.getAdditionInfo(), b.getAdditionInfo());
    if (a.getATCIDent() != b.getATCIDent())
        mismatch(i, "ATCIDent", QString::fromLatin1(a.getATCIDent().toHex()),
                 QString::fromLatin1(b.getATCIDent().toHex()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::setUp();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QList<ATC *> lists[3];
    if (StationListFile::fromXml(text, &lists[0])) {
        for (int save = 1; save < 3; ++save) {
            const QString written = StationListFile::toXml(lists[save - 1]);
            if (!StationListFile::fromXml(written, &lists[save])) {
                std::fprintf(stderr, "the written list does not read back:\n%s\n", qPrintable(written));
                std::abort();
            }
            if (lists[save].size() != lists[save - 1].size()) {
                std::fprintf(stderr, "%d stations read back as %d\n", int(lists[save - 1].size()),
                             int(lists[save].size()));
                std::abort();
            }
            for (int i = 0; i < lists[save].size(); ++i)
                compare(i, *lists[save - 1].at(i), *lists[save].at(i), save == 1);
        }
    }
    for (QList<ATC *> &list : lists)
        qDeleteAll(list);
    return 0;
}
