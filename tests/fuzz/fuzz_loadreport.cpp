// Traffic-load report over arbitrary log bytes: the input is written to a temporary file and
// the whole generator runs on it (reading, call list, statistics, HTML).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "logs/loadreport/loadreport.h"

namespace {

std::string tempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char name[] = "/tmp/fuzz_loadreport_XXXXXX";
        dir = mkdtemp(name) ? name : "/tmp";
        setenv("TZ", "UTC", 1);
    }
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string in = tempDir() + "/in.log";
    static const std::string out = tempDir() + "/out.html";
    static FILE *echo = fopen("/dev/null", "w");
    FILE *f = fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    loadReportSetEchoStream(echo);
    // 12.03.2026 00:00 to 02:00 UTC in 5-minute intervals; the first byte varies the code
    const int32_t code = 105 + (size ? data[0] % 7 : 0);
    LoadReportRequest request{in.c_str(), out.c_str(), 1773273600, 1773273600 + 7200, 1773273600, code};
    buildLoadReport(request);
    char text[LOAD_REPORT_TEXT_SIZE];
    loadReportErrorText(text);
    return 0;
}
