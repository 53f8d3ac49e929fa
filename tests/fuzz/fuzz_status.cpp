// The status answer decoder (function code 0x47) on any bytes. The clock settings come from the
// input too, within the range the settings give it.

#include <QDateTime>

#include "fuzzsupport.h"
#include "link/statusrecord.h"

namespace {

constexpr int ZoneLow = -12;
constexpr int ZoneCount = 27;               // -12 .. 14
constexpr qint64 BaseTime = 1767225600;     // 2026-01-01 00:00 UTC

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::setUp();
    fuzzsupport::Input in(data, size);
    statusrecord::ClockSettings clock;
    clock.mskTimeZone = ZoneLow + in.byte() % ZoneCount;
    clock.timingError = in.word();
    clock.nowUtc = QDateTime::fromSecsSinceEpoch(BaseTime + qint64(in.word()) * 3600 * 24, Qt::UTC);
    statusrecord::readStatus(in.rest(), clock);
    return 0;
}
