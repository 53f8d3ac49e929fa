// The log converter's reader of a station .log and its HTML writer: any bytes give records or a
// clean "damaged" reason, and the page of what was read is always built.
#include "log-converter/logconverter.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray log = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const logconverter::LogRecords records = logconverter::readRecords(log);
    if (records.texts.size() != records.checksums.size())
        __builtin_trap();
    logconverter::Options options;
    options.code = 2;
    options.day = QStringLiteral("01032024");
    options.timeZone = QStringLiteral("03");
    const QByteArray page = logconverter::htmlPage(records, options);
    if (!page.endsWith("</html>\n"))
        __builtin_trap();
    return 0;
}
