// WAN port statistics answers from a station: the reply parser and the record texts must
// never read outside the frame, whatever its length field says.
#include "commands/wanstatistics.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));
    const wanstatistics::Reply r = wanstatistics::parseReply(frame);
    for (const QByteArray &record : r.records)
        wanstatistics::recordLines(record);
    wanstatistics::recordLines(frame);
    wanstatistics::Reading reading;
    reading.start();
    reading.takeReply(frame, QDateTime());
    return 0;
}
