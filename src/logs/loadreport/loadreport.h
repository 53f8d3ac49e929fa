// Traffic-load report over a converted connection log: one call reads the log, rebuilds the
// calls and writes the HTML report. Plain C-style code over the C library; one report at a time.
#ifndef VELMAR_LOADREPORT_H
#define VELMAR_LOADREPORT_H

#include <stdint.h>
#include <stdio.h>

enum {
    LOAD_REPORT_MAX_CALLS = 8192,
    LOAD_REPORT_MAX_COLUMNS = 384,
    LOAD_REPORT_TEXT_SIZE = 1024,   // error text buffer, and the caller's buffer for it
    LOAD_REPORT_FIELD_SIZE = 64,    // A, B, third and date texts of one line
    LOAD_REPORT_NAME_SIZE = 94      // longest channel display name with its terminator
};

// Times are seconds since the epoch in the local time zone, held in 64 bits so that
// reports after 2038 work.
struct LoadReportRequest {
    const char *inputPath;    // converted connection log
    const char *outputPath;   // HTML report, overwritten
    int64_t StartDtTm;        // first moment of the report
    int64_t StopDtTm;         // end of the report
    int64_t creationTime;     // shown in the heading
    int32_t IntegrValue;      // interval code 105 to 110
};

// 0 on success, otherwise an error code with its text in loadReportErrorText.
int32_t buildLoadReport(LoadReportRequest request);
// Copies the text of the last failure (empty after a success) into buf of 1024 bytes.
char *loadReportErrorText(char *buf);

// Every input line is echoed to standard output; tests and benchmarks may point the echo
// elsewhere (nullptr restores standard output).
void loadReportSetEchoStream(FILE *stream);

// Steps of the input pass, callable on their own.
int parseConnectionLogLine(const char *line, char *dateText, int32_t *code, char *aText,
                           char *bText, char *thirdText);
int parseLogDateTime(const char *dateText, int64_t *time);
int32_t RefreshStatistic(int64_t time, int32_t code, const char *aText, const char *bText,
                         const char *thirdText);
int parseChannelName(const char *text, int32_t *channel);
int loadReportChannelClass(int32_t channel, int32_t *lineClass);
int loadReportCallKind(int32_t channelA, int32_t channelB, int32_t *kind);
int NumberChannelToStr(int32_t channel, char *name);
int parseUnsignedField(const char *text, int length, unsigned long *result);
int parseFloatField(const char *text, int length, float *result);

#endif
