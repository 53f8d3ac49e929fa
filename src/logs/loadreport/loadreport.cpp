// Entry of the traffic-load report: the request, the input pass over the connection log in
// line pieces with their echo, then the report.

#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

#include "logs/loadreport/loadreport_p.h"

namespace {

// Filled by loadReportSetError, cleared at the start of buildLoadReport, and copied out by
// loadReportErrorText.
char errorText[LOAD_REPORT_TEXT_SIZE];
// When null, echo goes to stdout.
FILE *echoStream = nullptr;

// fgets into a 1024-byte buffer takes at most 1022 characters at a time.
const size_t PIECE_MAX = 1022;
const size_t BLOCK_SIZE = 1 << 20;
// The extra PIECE_MAX bytes let a refill keep the unprocessed tail, which is shorter than one
// piece, in front of a full BLOCK_SIZE read.
char block[BLOCK_SIZE + PIECE_MAX];

} // namespace

void loadReportSetError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf truncates messages longer than the buffer and always ends them with a NUL.
    vsnprintf(errorText, sizeof errorText, format, args);
    va_end(args);
}

void loadReportFormatTime(int64_t time, char *out, int size)
{
    time_t t = (time_t)time;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    localtime_r(&t, &tm);
    snprintf(out, (size_t)size, "%02d.%02d.%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
             tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void loadReportSetEchoStream(FILE *stream)
{
    echoStream = stream;
}

char *loadReportErrorText(char *buf)
{
    // buf must hold LOAD_REPORT_TEXT_SIZE bytes. With no error set it comes back as an empty
    // string.
    buf[0] = 0;
    if (errorText[0])
        strcpy(buf, errorText);
    return buf;
}

namespace {

void writeEcho(const char *from, size_t len)
{
    if (len)
        fwrite(from, 1, len, echoStream ? echoStream : stdout);
}

// Reads the input in large blocks, cut into the pieces fgets would give; every piece is echoed
// (as printed with "%s": up to its first NUL) and, when it is an event line, applied to the
// call list.
int32_t readConnectionLog(FILE *in, const char *path)
{
    loadReportPrepareLines();
    char dateText[LOAD_REPORT_FIELD_SIZE];
    char aText[LOAD_REPORT_FIELD_SIZE], bText[LOAD_REPORT_FIELD_SIZE],
        thirdText[LOAD_REPORT_FIELD_SIZE];
    memset(dateText, 0, sizeof dateText);

    size_t pos = 0, len = 0, echoFrom = 0, nextNul = 0;
    bool atEnd = false;
    int32_t result = 0;
    for (;;) {
        // Refills once less than one full piece is left. Bytes already cut but not yet echoed are
        // written first, since memmove is about to overwrite them.
        if (len - pos < PIECE_MAX && !atEnd) {
            writeEcho(block + echoFrom, pos - echoFrom);
            memmove(block, block + pos, len - pos);
            len -= pos;
            pos = echoFrom = 0;
            size_t want = BLOCK_SIZE + PIECE_MAX - len;
            size_t got = fread(block + len, 1, want, in);
            len += got;
            // A short read means end of input or an error; ferror after the loop tells which.
            if (got < want)
                atEnd = true;
            const char *nul = (const char *)memchr(block, 0, len);
            nextNul = nul ? (size_t)(nul - block) : len;
        }
        if (pos == len)
            break;
        size_t limit = len - pos < PIECE_MAX ? len - pos : PIECE_MAX;
        const char *nl = (const char *)memchr(block + pos, '\n', limit);
        // A piece ends just after a newline or at PIECE_MAX bytes, as fgets would cut it. For
        // example, a 2000-byte line gives pieces of 1022 and 978 bytes.
        size_t piece = nl ? (size_t)(nl - (block + pos)) + 1 : limit;
        size_t text = piece;
        // A NUL inside the piece cuts the text passed to the parser there. The echo stops at the
        // NUL and resumes at the next piece, as "%s" printing of fgets pieces would.
        if (nextNul < pos + piece) {
            text = nextNul - pos;
            writeEcho(block + echoFrom, nextNul - echoFrom);
            echoFrom = pos + piece;
            const char *nul = (const char *)memchr(block + echoFrom, 0, len - echoFrom);
            nextNul = nul ? (size_t)(nul - block) : len;
        }
        const char *line = block + pos;
        pos += piece;

        int32_t code = 0;
        memset(aText, 0, sizeof aText);
        memset(bText, 0, sizeof bText);
        memset(thirdText, 0, sizeof thirdText);
        // Lines that do not parse as events, or whose time does not parse, are skipped without an
        // error.
        if (loadReportParseLine(line, text, dateText, &code, aText, bText, thirdText) != 0)
            continue;
        int64_t time;
        if (loadReportLineTime(dateText, &time) != 0)
            continue;
        int32_t rc = RefreshStatistic(time, code, aText, bText, thirdText);
        // The first non-zero return from RefreshStatistic stops the read with 1000004.
        if (rc != 0) {
            loadReportSetError("Вызов RefreshStatistic=%d", rc);
            result = 1000004;
            break;
        }
    }
    // If pos is behind echoFrom (the last piece held a NUL), the length is zero.
    writeEcho(block + echoFrom, (pos > echoFrom ? pos : echoFrom) - echoFrom);
    fflush(echoStream ? echoStream : stdout);
    // A read error replaces a success only; an earlier RefreshStatistic failure keeps its own
    // code.
    if (result == 0 && ferror(in)) {
        loadReportSetError("Вызов fgets для %s: %s", path, strerror(errno));
        result = 1000003;
    }
    return result;
}

// Sets minutes and seconds to zero in local time, so 10:45:12 becomes 10:00:00.
int64_t roundStartHour(int64_t time)
{
    time_t t = (time_t)time;
    struct tm tm;
    localtime_r(&t, &tm);
    tm.tm_min = 0;
    tm.tm_sec = 0;
    return (int64_t)mktime(&tm);
}

int64_t roundStopHour(int64_t time)
{
    time_t t = (time_t)time;
    struct tm tm;
    localtime_r(&t, &tm);
    // Only a non-zero minute moves the time to the next hour: 10:20 becomes 11:00, while 10:00:30
    // becomes 10:00.
    if (tm.tm_min > 0) {
        t += 3600;
        localtime_r(&t, &tm);
    }
    tm.tm_min = 0;
    tm.tm_sec = 0;
    return (int64_t)mktime(&tm);
}

} // namespace

int32_t buildLoadReport(LoadReportRequest request)
{
    int64_t start = roundStartHour(request.StartDtTm);
    int64_t stop = roundStopHour(request.StopDtTm);
    errorText[0] = 0;
    // Compared after rounding: a start of 10:00:00 and a stop of 10:00:00 give equal hours and
    // error 1000012.
    if (start >= stop) {
        char a[32], b[32];
        loadReportFormatTime(start, a, sizeof a);
        loadReportFormatTime(stop, b, sizeof b);
        loadReportSetError("StartDtTm(%s) > StopDtTm(%s)", a, b);
        return 1000012;
    }
    if (stop - start < 3600)
        stop = start + 3600;

    // Maps IntegrValue codes to interval lengths in seconds: 105 gives 300, and so on up to 110,
    // which gives 3600. Any other code returns 1000013.
    static const int32_t INTERVALS[][2] = {
        {105, 300}, {106, 600}, {107, 900}, {108, 1200}, {109, 1800}, {110, 3600}};
    int32_t interval = 0;
    for (const auto &row : INTERVALS)
        if (row[0] == request.IntegrValue)
            interval = row[1];
    if (interval == 0) {
        loadReportSetError("IntegrValue(%d)", request.IntegrValue);
        return 1000013;
    }

    FILE *in = fopen(request.inputPath, "r");
    if (!in) {
        loadReportSetError("Вызов fopen для %s: %s", request.inputPath, strerror(errno));
        return 1000001;
    }
    if (fseek(in, 0, SEEK_SET) != 0) {
        loadReportSetError("Вызов fseek для %s: %s", request.inputPath, strerror(errno));
        fclose(in);
        return 1000002;
    }
    // The call list is emptied before each read, so calls from an earlier report do not count.
    loadReportResetCalls();
    int32_t rc = readConnectionLog(in, request.inputPath);
    fclose(in);
    if (rc != 0)
        return rc;
    // SizeRingList is checked after the read; with no calls no report is written.
    if (SizeRingList == 0) {
        loadReportSetError("Нет записей о разговорах. SizeRingList=%d", SizeRingList);
        return 1000011;
    }
    return writeLoadReport(request.outputPath, start, stop, request.creationTime, interval);
}
