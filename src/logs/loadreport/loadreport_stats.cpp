// Statistics of the traffic-load report: report columns and one pass over the call list per
// channel.

#include <string.h>

#include "logs/loadreport/loadreport_p.h"

// Lays out the report's columns and fills the shared statistics arrays from the call list.
// CreateBaseArray, CreateSummaryArray or InitSummaryLocalArray lays out the columns and stamps
// their heads into the cells, and InitBaseArray and InitSummaryArray zero the counters while
// keeping those heads. ExecuteRingType then makes one pass over RingList for one channel. It adds
// each call to its interval column, its hour column and the total column, and spreads the call's
// seconds over every interval it covers. After the passes, finishGroup and finishCallKinds derive
// Erlangs, fill and lost calls, and busyHourColumn picks the hour column with the most seconds.
BaseCell BaseArray[LOAD_REPORT_MAX_COLUMNS][BASE_LINES];
SummaryCell SummaryArray[LOAD_REPORT_MAX_COLUMNS];
BusyHourCell BusyHourArray[LOAD_REPORT_MAX_COLUMNS];
LineDetailCell LineDetailArray[LOAD_REPORT_MAX_COLUMNS][DETAIL_LINES];
CallKindCell CallKindArray[LOAD_REPORT_MAX_COLUMNS][CALL_KINDS];

namespace {

// Seconds in one Erlang-hour: 1800 seconds of use in a column give 0.5 Erlang.
const float SECONDS_PER_ERLANG_HOUR = 3600.0f;
// Low 30 bits, one per E1 timeslot; channel 46 is slot 1, which is bit 0.
const uint32_t E1_SLOT_MASK = (1u << E1_SLOTS) - 1;

// Layout from the last successful layOutColumns call; ExecuteRingType reads it and columnCount, so
// a layout must come before any pass.
ColumnHead columns[LOAD_REPORT_MAX_COLUMNS];
int columnCount = 0;

// Interval columns [t, t + I), an hour column [t - 3600, t] after each hour, the total
// column [start, stop] last. 1 when the layout does not end in the total column.
int layOutColumns(int64_t start, int64_t stop, int32_t interval)
{
    // Trace for start 0, stop 7200 and interval 1800: [0,1800), [1800,3600), hour [0,3600],
    // [3600,5400), [5400,7200), hour [3600,7200], and then the column that would be [7200,9000)
    // becomes the total [0,7200].
    int64_t n64 = loadReportColumnCount(start, stop, interval);
    if (n64 < 1 || n64 > LOAD_REPORT_MAX_COLUMNS)
        return 1;
    int n = (int)n64;
    // k counts columns since the last hour column; once perHour interval columns are laid, the
    // next column covers the hour just ended and t does not advance.
    int perHour = 3600 / interval;
    int64_t t = start;
    int k = 1;
    for (int j = 0; j < n; ++j) {
        ColumnHead &c = columns[j];
        if (k > perHour) {
            c.begin = t - 3600;
            c.end = t;
            c.hour = 1;
            k = 0;
        } else {
            c.begin = t;
            c.end = t + interval;
            c.hour = 0;
            t += interval;
        }
        // The column that passes stop is taken over as the total column; if this happens before
        // the last index, the count and the walk disagree and the layout fails.
        if (stop < t) {
            if (j != n - 1)
                return 1;
            c.begin = start;
            c.end = stop;
            c.hour = 0;
        }
        ++k;
    }
    if (!(columns[n - 1].begin == start && columns[n - 1].end == stop && !columns[n - 1].hour))
        return 1;
    columnCount = n;
    return 0;
}

// Row in BaseArray: FXS from channel 1, FXO from channel 33 and LIP from channel 37 each start at
// row 0, and every other class shares row 0.
int lineIndex(int32_t channel, int32_t lineClass)
{
    switch (lineClass) {
    case CLASS_FXS: return channel - 1;
    case CLASS_FXO: return channel - 33;
    case CLASS_LIP: return channel - 37;
    default: return 0;
    }
}

// Row in LineDetailArray: FXS rows from 0, FXO rows from 16, E1 channels 46 on at rows from 20
// (channel 75 gives 49), and the WAN trunk at row 50. -1 (LIP and any other class) means there is
// no detail row.
int detailIndex(int32_t channel, int32_t lineClass)
{
    switch (lineClass) {
    case CLASS_FXS: return channel - 1;
    case CLASS_FXO: return DETAIL_FXO + channel - 33;
    case CLASS_E1: return DETAIL_E1 + channel - E1_FIRST;
    case CLASS_WAN: return DETAIL_WAN;
    default: return -1;
    }
}

bool isTrunk(int32_t lineClass)
{
    return lineClass == CLASS_FXO || lineClass == CLASS_WAN || lineClass == CLASS_E1;
}

enum Outcome { OUT_NONE, OUT_ANSWERED, OUT_BUSY, OUT_NO_ANSWER };

// Only these final states count as answered, busy or no answer; every other state counts under
// none of them.
Outcome outcomeOf(int32_t state)
{
    switch (state) {
    case EV_DONE: case EV_DONE_VALUE: return OUT_ANSWERED;
    case EV_BUSY: return OUT_BUSY;
    case EV_NO_ANSWER: case EV_NO_REPLY: return OUT_NO_ANSWER;
    default: return OUT_NONE;
    }
}

// Only a call marked answered that ended by subscriber end or a done state counts toward
// connected-call kinds and occupied seconds.
bool successful(const RingRecord &r)
{
    return r.answered
           && (r.state == EV_SUBSCRIBER_END || r.state == EV_DONE || r.state == EV_DONE_VALUE);
}

// Later calls on the WAN trunk that overlap this one, plus the call itself.
uint32_t simultaneousCalls(int32_t call, int32_t channel)
{
    const RingRecord &r = RingList[call];
    uint32_t count = 1;
    for (int32_t i = call + 1; i < SizeRingList; ++i) {
        const RingRecord &o = RingList[i];
        if ((o.aChannel == channel || o.bChannel == channel) && o.begin < r.end && r.begin < o.end)
            ++count;
    }
    return count;
}

// Turns per-interval fill into maxima. Each hour column takes the largest fill among the interval
// columns since the previous hour column, and the total column (n - 1) takes the largest fill of
// all. For example, intervals with 2 and 5 followed by an hour column give that hour 5.
void maxFillPerHour(int n)
{
    uint32_t hourMax = 0, allMax = 0;
    for (int j = 0; j < n - 1; ++j) {
        SummaryCell &c = SummaryArray[j];
        if (c.column.hour) {
            c.fill = hourMax;
            hourMax = 0;
        } else if (c.fill > hourMax) {
            hourMax = c.fill;
        }
        if (c.fill > allMax)
            allMax = c.fill;
    }
    SummaryArray[n - 1].fill = allMax;
}

} // namespace

// Intervals, plus completed hours, plus one total column: 7200 seconds at 1800 give 4 + 2 + 1 = 7.
int64_t loadReportColumnCount(int64_t start, int64_t stop, int32_t interval)
{
    return (stop - start) / interval + (stop - start) / 3600 + 1;
}

// Stamps column heads into every base row without touching the counters; InitBaseArray zeroes
// those afterwards.
int CreateBaseArray(int64_t start, int64_t stop, int32_t interval)
{
    if (layOutColumns(start, stop, interval) != 0)
        return 1;
    for (int j = 0; j < columnCount; ++j)
        for (int x = 0; x < BASE_LINES; ++x)
            BaseArray[j][x].column = columns[j];
    return 0;
}

// Busy-hour seconds are zeroed only here, so finishGroup can add several groups into them
// afterwards.
int CreateSummaryArray(int64_t start, int64_t stop, int32_t interval)
{
    if (layOutColumns(start, stop, interval) != 0)
        return 1;
    for (int j = 0; j < columnCount; ++j) {
        SummaryArray[j].column = columns[j];
        BusyHourArray[j].column = columns[j];
        BusyHourArray[j].seconds = 0;
    }
    return 0;
}

// Detail and call-kind cells are zeroed and stamped in a single step.
int InitSummaryLocalArray(int64_t start, int64_t stop, int32_t interval)
{
    if (layOutColumns(start, stop, interval) != 0)
        return 1;
    for (int j = 0; j < columnCount; ++j) {
        for (int x = 0; x < DETAIL_LINES; ++x) {
            memset(&LineDetailArray[j][x], 0, sizeof(LineDetailCell));
            LineDetailArray[j][x].column = columns[j];
        }
        for (int k = 0; k < CALL_KINDS; ++k) {
            memset(&CallKindArray[j][k], 0, sizeof(CallKindCell));
            CallKindArray[j][k].column = columns[j];
        }
    }
    return 0;
}

// Zeroes every cell up to LOAD_REPORT_MAX_COLUMNS, not only the laid-out ones, while keeping each
// cell's column head.
int InitBaseArray()
{
    for (int j = 0; j < LOAD_REPORT_MAX_COLUMNS; ++j)
        for (int x = 0; x < BASE_LINES; ++x) {
            ColumnHead head = BaseArray[j][x].column;
            memset(&BaseArray[j][x], 0, sizeof(BaseCell));
            BaseArray[j][x].column = head;
        }
    return 0;
}

int InitSummaryArray()
{
    for (int j = 0; j < LOAD_REPORT_MAX_COLUMNS; ++j) {
        ColumnHead head = SummaryArray[j].column;
        memset(&SummaryArray[j], 0, sizeof(SummaryCell));
        SummaryArray[j].column = head;
    }
    return 0;
}

// Returns 9 for a channel outside 1..75 or one with no class. It returns 1, 5, 6, 7 or 8 when a
// call cannot be placed in the layout, 4 for a call kind outside 1..3, and otherwise 0.
int ExecuteRingType(int32_t a, int64_t start, int64_t stop, int32_t interval)
{
    int32_t lineClass;
    if (a < 1 || a > 75 || loadReportChannelClass(a, &lineClass) != 0)
        return 9;
    const int n = columnCount;
    const int perHour = 3600 / interval;
    const int x = lineIndex(a, lineClass);
    const int dx = detailIndex(a, lineClass);
    // Channel 46 gives slot 1 and channel 75 gives slot 30; the slot is used only for E1.
    const int slot = a - WAN_CHANNEL;   // E1 timeslot

    for (int32_t i = 0; i < SizeRingList; ++i) {
        const RingRecord &r = RingList[i];
        if (r.aChannel != a && r.bChannel != a)
            continue;
        // Only calls that begin in [start, stop) count; a call is outgoing on this channel when
        // the channel is its A side.
        if (r.begin < start || r.begin >= stop)
            continue;
        const bool outgoing = r.aChannel == a;

        // Each completed hour adds one hour column before the start column. With interval 1800 and
        // begin at start + 4000: h = 1 and 4000 / 1800 = 2, so c = 3, the column [3600,5400). Its
        // hour column is (1 + 1) * (2 + 1) - 1 = 5.
        int64_t secs = r.begin - start;
        int64_t h = secs / 3600;
        int64_t c64 = h + secs / interval;
        if (c64 >= LOAD_REPORT_MAX_COLUMNS)
            return 1;
        int c = (int)c64;
        int64_t hc64 = (h + 1) * (perHour + 1) - 1;
        // Codes 5 to 8 mean the computed columns do not match the layout.
        if (c >= n || columns[c].hour)
            return 5;
        if (columns[c].begin > r.begin)
            return 6;
        if (columns[c].end < r.begin)
            return 7;
        if (hc64 >= n || !columns[hc64].hour)
            return 8;
        int hc = (int)hc64;
        // Every count goes to the interval column, its hour column and the total column.
        const int three[3] = {c, hc, n - 1};

        for (int col : three) {
            ++BaseArray[col][x].calls;
            ++SummaryArray[col].calls;
        }
        if (r.kind < KIND_INTERNAL || r.kind > KIND_TRANSIT)
            return 4;
        // Kinds 1 to 3 become call-kind rows 0 to 2; only outgoing calls count as calls of a kind.
        const int kind = r.kind - 1;
        if (outgoing)
            for (int col : three)
                ++CallKindArray[col][kind].calls;

        const Outcome outcome = outcomeOf(r.state);
        // Every state except the two done states counts as lost in the line details, so a busy
        // call counts both as busy and as lost.
        const bool lost = r.state != EV_DONE && r.state != EV_DONE_VALUE;
        if (dx >= 0) {
            for (int col : three) {
                LineDetailCell &d = LineDetailArray[col][dx];
                ++d.attempts;
                if (outgoing) {
                    ++d.outCalls;
                    d.outAnswered += outcome == OUT_ANSWERED;
                    d.outBusy += outcome == OUT_BUSY;
                    d.outNoAnswer += outcome == OUT_NO_ANSWER;
                    d.outLost += lost;
                } else {
                    ++d.inCalls;
                    d.inAnswered += outcome == OUT_ANSWERED;
                    d.inBusy += outcome == OUT_BUSY;
                    d.inNoAnswer += outcome == OUT_NO_ANSWER;
                    d.inLost += lost;
                }
            }
        }

        // Outcomes of a kind come from external calls on a trunk in either direction, or from
        // other kinds on the calling side.
        if ((r.kind == KIND_EXTERNAL && isTrunk(lineClass))
            || (r.kind != KIND_EXTERNAL && outgoing)) {
            for (int col : three) {
                CallKindCell &k = CallKindArray[col][kind];
                k.answered += outcome == OUT_ANSWERED;
                k.busy += outcome == OUT_BUSY;
                k.noAnswer += outcome == OUT_NO_ANSWER;
            }
        }

        // From here on only successful calls count: first connected calls by kind and direction,
        // then occupied seconds.
        if (!successful(r))
            continue;
        for (int col : three) {
            BaseCell &b = BaseArray[col][x];
            SummaryCell &s = SummaryArray[col];
            switch (r.kind) {
            case KIND_INTERNAL:
                if (outgoing) { ++b.internalOut; ++s.internalOut; } else { ++b.internalIn; ++s.internalIn; }
                break;
            case KIND_EXTERNAL:
                if (outgoing) { ++b.externalOut; ++s.externalOut; } else { ++b.externalIn; ++s.externalIn; }
                break;
            default:
                if (outgoing) { ++b.transitOut; ++s.transitOut; } else { ++b.transitIn; ++s.transitIn; }
                break;
            }
        }

        // A call that ends before it begins (lines out of order) occupies nothing.
        if (r.end <= r.begin)
            continue;
        // WAN fill becomes the largest overlap count found at any call start in that column.
        const uint32_t simultaneous = lineClass == CLASS_WAN ? simultaneousCalls(i, a) : 0;
        // Walks the interval columns from the start column while they overlap the call. With
        // interval 1800 and a call from 1700 to 2000, column 0 gets 100 s, column 1 gets 200 s,
        // and the hour and total columns get 300 s.
        int col = c;
        for (;;) {
            const ColumnHead &head = columns[col];
            if (head.end <= r.begin || r.end <= head.begin)
                break;
            int64_t from = head.begin > r.begin ? head.begin : r.begin;
            int64_t to = head.end < r.end ? head.end : r.end;
            uint32_t overlap = (uint32_t)(to - from);
            const int spread[3] = {col, hc, n - 1};
            for (int sc : spread) {
                BaseArray[sc][x].seconds += overlap;
                SummaryArray[sc].seconds += overlap;
                if (outgoing)
                    CallKindArray[sc][kind].seconds += overlap;
                if (dx >= 0) {
                    if (outgoing)
                        LineDetailArray[sc][dx].outSeconds += overlap;
                    else
                        LineDetailArray[sc][dx].inSeconds += overlap;
                }
            }
            // E1 fill stays a bit mask of the timeslots busy in the interval column until
            // finishGroup counts its bits.
            if (lineClass == CLASS_E1)
                SummaryArray[col].fill |= 1u << (slot - 1);
            if (lineClass == CLASS_WAN && simultaneous > SummaryArray[col].fill)
                SummaryArray[col].fill = simultaneous;

            ++col;
            // The walk never enters the total column. An hour column between intervals is skipped,
            // and the hour column for the following seconds moves perHour + 1 further on.
            if (col >= n - 1)
                break;
            if (columns[col].hour) {
                ++col;
                hc += perHour + 1;
                if (col >= n - 1)
                    break;
            }
        }
    }

    // Derived values for this channel's rows over all columns, hour and total included.
    for (int j = 0; j < n; ++j) {
        BaseCell &b = BaseArray[j][x];
        b.erlangs = (float)b.seconds / SECONDS_PER_ERLANG_HOUR;
        if (dx < 0)
            continue;
        LineDetailCell &d = LineDetailArray[j][dx];
        d.outErlangs = (float)d.outSeconds / SECONDS_PER_ERLANG_HOUR;
        d.inErlangs = (float)d.inSeconds / SECONDS_PER_ERLANG_HOUR;
        if (isTrunk(lineClass)) {
            uint32_t answered = d.outAnswered + d.inAnswered;
            // On trunks, attempts is replaced by the average seconds per answered call: 600 s over
            // 3 answered calls gives 200, and it is 0 when no call was answered.
            d.attempts = answered ? (d.outSeconds + d.inSeconds) / answered : 0;
        }
    }
    return 0;
}

// Summary cells are shared by all channels of a group, so this runs once after all of the group's
// passes. For E1, the mask has collected the distinct timeslots busy in each column, and its bit
// count becomes the fill before the hourly maxima are taken.
void finishGroup(int32_t lineClass, int n)
{
    for (int j = 0; j < n; ++j) {
        SummaryCell &s = SummaryArray[j];
        s.erlangs = (float)s.seconds / SECONDS_PER_ERLANG_HOUR;
        if (s.column.hour)
            BusyHourArray[j].seconds += s.seconds;
        if (lineClass == CLASS_E1)
            s.fill = (uint32_t)__builtin_popcount(s.fill & E1_SLOT_MASK);
    }
    if (lineClass == CLASS_E1 || lineClass == CLASS_WAN)
        maxFillPerHour(n);
}

void finishCallKinds(int n)
{
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < CALL_KINDS; ++k) {
            CallKindCell &c = CallKindArray[j][k];
            // Lost is whatever remains of the calls after answered, busy and no answer are taken
            // away.
            c.lost = c.calls - c.answered - c.busy - c.noAnswer;
            c.erlangs = (float)c.seconds / SECONDS_PER_ERLANG_HOUR;
        }
}

// When seconds are equal the earlier hour wins; returns 0 when there is no hour column.
int busyHourColumn(int n)
{
    int best = -1;
    for (int j = 0; j < n; ++j) {
        if (!BusyHourArray[j].column.hour)
            continue;
        if (best < 0 || BusyHourArray[j].seconds > BusyHourArray[best].seconds)
            best = j;
    }
    return best < 0 ? 0 : best;
}
