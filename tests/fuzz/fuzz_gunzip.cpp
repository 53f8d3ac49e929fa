// Gunzip of received log files: any bytes end in success or a clean error, never past the cap.
#include "logs/gunzip.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {
constexpr qint64 fuzzCap = 1 << 20;     // a small cap, so that bombs are stopped early
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray gz = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QByteArray out;
    const logs::GunzipResult r = logs::gunzipBytes(gz, out, fuzzCap);
    if (out.size() > fuzzCap || (r.code == logs::GunzipOk && r.outputSize != out.size()))
        __builtin_trap();
    return 0;
}
