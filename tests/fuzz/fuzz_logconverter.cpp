// The log converter's streaming check and conversion of a station .log: any bytes give a page or
// a clean "damaged" reason, the same whether the log is read in one piece or a few bytes at a
// time, and the check alone comes to the same verdict.
#include "log-converter/logconverter.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

int convert(const QByteArray &log, bool writePage, int bufferSize, QByteArray &page)
{
    logconverter::Options options;
    options.code = 2;
    options.day = QStringLiteral("01032024");
    options.timeZone = QStringLiteral("03");
    QBuffer in;
    in.setData(log);
    in.open(QIODevice::ReadOnly);
    QBuffer out(&page);
    out.open(QIODevice::WriteOnly);
    QString why;
    const int code = logconverter::convertLog(in, writePage ? &out : nullptr, options, why, bufferSize);
    if ((code == logconverter::Ok) != why.isEmpty())
        __builtin_trap();
    return code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray log = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QByteArray page, piecewisePage, none;
    const int code = convert(log, true, logconverter::defaultBufferSize, page);
    if (code != logconverter::Ok && code != logconverter::Damaged)
        __builtin_trap();
    if (code == logconverter::Ok && !page.endsWith("</html>\n"))
        __builtin_trap();
    if (convert(log, true, 3, piecewisePage) != code || (code == logconverter::Ok && piecewisePage != page))
        __builtin_trap();
    if (convert(log, false, 7, none) != code || !none.isEmpty())
        __builtin_trap();
    return 0;
}
