// Module-wide state of the traffic-load report, shared by its input, statistics and HTML parts.
#ifndef VELMAR_LOADREPORT_P_H
#define VELMAR_LOADREPORT_P_H

#include <stddef.h>
#include <stdint.h>

#include "logs/loadreport/loadreport.h"

enum {
    EV_NO_ANSWER = 22001, EV_ACCESS_RULES = 22002, EV_OVERLOAD = 22003, EV_ATTEMPT = 22004,
    EV_ANSWER = 22005, EV_DONE = 22006, EV_DONE_VALUE = 22007, EV_ERROR = 22016,
    EV_SERVER_END = 22017, EV_SERVICE_END = 22018, EV_BUSY = 22019, EV_SUBSCRIBER_END = 22020,
    EV_NO_REPLY = 22029
};

enum { KIND_INTERNAL = 1, KIND_EXTERNAL = 2, KIND_TRANSIT = 3 };
enum { CLASS_FXS = 1, CLASS_FXO = 2, CLASS_LIP = 3, CLASS_WAN = 4, CLASS_E1 = 5 };
enum { WAN_CHANNEL = 45, E1_FIRST = 46, E1_SLOTS = 30 };

struct RingRecord {
    int64_t begin;
    int64_t end;
    int32_t state;
    int32_t kind;
    uint8_t answered;
    char aText[LOAD_REPORT_FIELD_SIZE];
    int32_t aChannel;
    char bText[LOAD_REPORT_FIELD_SIZE];
    int32_t bChannel;
};

extern RingRecord RingList[LOAD_REPORT_MAX_CALLS];
extern int32_t SizeRingList;

// Empties the call list and its index of open calls.
void loadReportResetCalls();

// Line recognition for the input pass: ready the phrase tables and forget cached hours
// (the time zone may have changed), then recognise a piece of known length (it ends at its
// first NUL) and give its time.
void loadReportPrepareLines();
int loadReportParseLine(const char *line, size_t len, char *dateText, int32_t *code, char *aText,
                        char *bText, char *thirdText);
int loadReportLineTime(const char *dateText, int64_t *time);

// Sets the error text with a bounded write (cut at 1023 bytes).
void loadReportSetError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "%02d.%02d.%04d %02d:%02d:%02d" of a local time.
void loadReportFormatTime(int64_t time, char *out, int size);

// Statistics arrays: every cell carries its column's begin, end and hour flag.
struct ColumnHead {
    int64_t begin;
    int64_t end;
    uint8_t hour;
};

struct BaseCell {
    ColumnHead column;
    uint32_t calls, internalIn, internalOut, externalIn, externalOut, transitIn, transitOut;
    uint32_t seconds;
    float erlangs;
};

struct SummaryCell {
    ColumnHead column;
    uint32_t calls, internalIn, internalOut, externalIn, externalOut, transitIn, transitOut;
    uint32_t seconds;
    float erlangs;
    uint32_t fill;   // E1: timeslot mask, then the number of timeslots; WAN: simultaneous calls
};

struct BusyHourCell {
    ColumnHead column;
    uint32_t seconds;
};

struct LineDetailCell {
    ColumnHead column;
    uint32_t attempts;   // trunks: the average connection time once the line's pass is done
    uint32_t outCalls, outAnswered, outBusy, outLost, outNoAnswer;
    uint32_t inCalls, inAnswered, inBusy, inLost, inNoAnswer;
    uint32_t outSeconds;
    float outErlangs;
    uint32_t inSeconds;
    float inErlangs;
};

struct CallKindCell {
    ColumnHead column;
    uint32_t calls, answered, busy, noAnswer, lost, seconds;
    float erlangs;
};

enum {
    BASE_LINES = 16,
    DETAIL_FXO = 16, DETAIL_E1 = 20, DETAIL_WAN = 50, DETAIL_LINES = 51,
    CALL_KINDS = 3
};

extern BaseCell BaseArray[LOAD_REPORT_MAX_COLUMNS][BASE_LINES];
extern SummaryCell SummaryArray[LOAD_REPORT_MAX_COLUMNS];
extern BusyHourCell BusyHourArray[LOAD_REPORT_MAX_COLUMNS];
extern LineDetailCell LineDetailArray[LOAD_REPORT_MAX_COLUMNS][DETAIL_LINES];
extern CallKindCell CallKindArray[LOAD_REPORT_MAX_COLUMNS][CALL_KINDS];

// Number of report columns from the rounded start and stop and the interval length.
int64_t loadReportColumnCount(int64_t start, int64_t stop, int32_t interval);
int CreateBaseArray(int64_t start, int64_t stop, int32_t interval);
int CreateSummaryArray(int64_t start, int64_t stop, int32_t interval);
int InitSummaryLocalArray(int64_t start, int64_t stop, int32_t interval);
int InitBaseArray();
int InitSummaryArray();
int ExecuteRingType(int32_t channel, int64_t start, int64_t stop, int32_t interval);
// Values derived after the passes of one group: Erlangs, busy-hour seconds, E1 and WAN fill.
void finishGroup(int32_t lineClass, int columns);
// Lost calls and Erlangs of the call-kind totals.
void finishCallKinds(int columns);
// Column index of the busy hour.
int busyHourColumn(int columns);

// Writes the report after the input pass; returns 0 or an error code with its text set.
int32_t writeLoadReport(const char *outputPath, int64_t start, int64_t stop, int64_t created,
                        int32_t interval);

#endif
