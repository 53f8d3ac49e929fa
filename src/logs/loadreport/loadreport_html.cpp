// HTML writer of the traffic-load report: drives the statistics group by group and prints
// each group right after its passes. The document is built in a large buffer and written in
// big blocks; the bytes are those of one fragment after the other.

#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

#include "logs/loadreport/loadreport_p.h"

namespace {

// Writes the HTML traffic-load report. writeLoadReport opens the file, resets the shared output
// state and calls writeDocument, which prints the heading and colour legend, sizes and initialises
// the arrays, then for each of five channel groups runs runGroup and prints that group's rows
// straight away, because the next group's runGroup zeroes BaseArray and SummaryArray again. After
// the groups come the per-line tables and the call-kind tables. Every byte goes through put into
// the out buffer, which flushOut writes to the file; after the first failed write, later fragments
// are dropped.
const char *const GREEN = "33DD33";
const char *const YELLOW = "FFFF00";
const char *const BUSY_HOUR = "3399FF";
// Colouring thresholds. A subscriber cell is green when its Erlangs reach 0.25 and its successful
// calls reach 5; a trunk cell is green from 0.8 Erlangs. The legend text in writeDocument states
// these same numbers, so changing a value means changing that text too.
const float SUBSCRIBER_ERLANGS = 0.25f;
const uint32_t SUBSCRIBER_CALLS = 5;
const float TRUNK_ERLANGS = 0.8f;

const char *const TABLE = "<table align=\"left\" border=\"2\" cellspacing=\"2\" cellpadding=\"5\">";

// Output: fragments are formatted into the buffer (each at most 1023 bytes, as a 1024-byte
// fragment buffer allows) and the buffer goes to the file whenever it fills.
const size_t FRAGMENT_SIZE = 1024;
// put flushes whenever outLen + FRAGMENT_SIZE would pass OUT_SIZE. Every fragment therefore starts
// with at least 1024 free bytes, and vsnprintf can never write past the buffer.
const size_t OUT_SIZE = 1 << 20;
char out[OUT_SIZE + FRAGMENT_SIZE];
size_t outLen = 0;
// outFile and outPath are set only while writeLoadReport runs. outFailed stays set until the next
// report, so one failed write stops all later output of this report.
FILE *outFile = nullptr;
const char *outPath = nullptr;
bool outFailed = false;

// Writes the buffered bytes and empties the buffer even when the write falls short. A short write
// records the error text once; from then on every call returns false at once.
bool flushOut()
{
    if (outFailed)
        return false;
    if (outLen && fwrite(out, 1, outLen, outFile) != outLen) {
        outFailed = true;
        loadReportSetError("Не удалось выполнить запись в файл отчет: %s", outPath);
    }
    outLen = 0;
    return !outFailed;
}

// Formats one fragment at the end of the buffer. vsnprintf returns the full length even when it
// cuts the text, so a 1500-byte fragment adds only 1023 bytes (the 1024th holds the terminator). A
// negative result adds nothing. The terminator left after each fragment is overwritten by the next
// one.
__attribute__((format(printf, 1, 2))) void put(const char *format, ...)
{
    if (outFailed)
        return;
    if (outLen + FRAGMENT_SIZE > OUT_SIZE && !flushOut())
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out + outLen, FRAGMENT_SIZE, format, args);
    va_end(args);
    if (n > 0)
        outLen += (size_t)n < FRAGMENT_SIZE ? (size_t)n : FRAGMENT_SIZE - 1;
}

void putText(const char *text)
{
    // Passing the text as a "%s" argument keeps any percent sign in it from being read as a
    // format. Texts longer than 1023 bytes are cut, like every other fragment.
    put("%s", text);
}

struct Clock {
    int hours, minutes;
};

// Local hour and minute of a report time. tm is zeroed first, so if localtime_r fails the heading
// shows 00:00 rather than garbage.
Clock clockOf(int64_t time)
{
    time_t t = (time_t)time;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    localtime_r(&t, &tm);
    return Clock{tm.tm_hour, tm.tm_min};
}

// Rounded to four decimals, half away from zero, before printing.
double erlangsShown(float erlangs)
{
    // Example: 0.26 Erlangs becomes 2600 after scaling, stays 2600 after round, and divides back
    // to 0.26. The callers then print it with two or three decimals.
    return round((double)erlangs * 10000.0) / 10000.0;
}

double fillPercent(uint32_t fill)
{
    // Fill is counted out of 30 timeslots and given as a percent with one decimal. Example: 12
    // gives 12 / 30 * 1000 = 400, which prints as 40.0; 7 gives 233.33, rounded to 233, which
    // prints as 23.3.
    return round((double)fill / 30.0 * 1000.0) / 10.0;
}

// Set by writeDocument. Columns 0 to columnCount - 2 are the intervals and the last is the total
// column. reportStart and reportStop label that total column.
int columnCount = 0;
int64_t reportStart = 0, reportStop = 0;

// Hour columns are the only cells that get a background colour, and they print Erlangs with two
// decimals.
bool isHour(int j) { return SummaryArray[j].column.hour != 0; }

void putColumnHeadings(bool summary)
{
    // One heading per interval column. In the summary table the hour headings also carry the class
    // styleNmax, so the single style rule written after that table colours only the column that
    // busyHourColumn picks. The total column's heading comes from the report bounds and closes
    // thead.
    putText("<tr>");
    for (int j = 0; j < columnCount - 1; ++j) {
        const ColumnHead &c = SummaryArray[j].column;
        Clock b = clockOf(c.begin), e = clockOf(c.end);
        if (c.hour && summary)
            put("<th class=style%dmax>За час %02d:%02d - %02d:%02d</th>", j, b.hours, b.minutes,
                e.hours, e.minutes);
        else if (c.hour)
            put("<th>За час %02d:%02d - %02d:%02d</th>", b.hours, b.minutes, e.hours, e.minutes);
        else
            put("<th>%02d:%02d - %02d:%02d</th>", b.hours, b.minutes, e.hours, e.minutes);
    }
    Clock b = clockOf(reportStart), e = clockOf(reportStop);
    put("<th>%02d:%02d - %02d:%02d</th></tr></thead><tfoot></tfoot>", b.hours, b.minutes,
        e.hours, e.minutes);
}

void putSeparator()
{
    // colspan covers the two label columns (lines and parameter) plus every interval and total
    // column.
    put("<tr><td bgcolor=\"grey\" colspan=\"%d\"><table border=1></table></td></tr>",
        columnCount + 2);
}

uint32_t subscriberSuccess(const BaseCell &c)
{
    // Successful calls of a line: the four answered counts, internal and external, outgoing and
    // incoming. The total call count is not part of it.
    return c.internalOut + c.internalIn + c.externalOut + c.externalIn;
}

template <typename Cell>
void putCallCell(int j, const Cell &c, const char *colour)
{
    // Total calls first, then the four successful counts, in the order of the "*" footnote. Only
    // hour columns get the colour.
    if (isHour(j))
        put("<td bgcolor=#%s>%d&nbsp;|&nbsp;%d&nbsp;|&nbsp;%d&nbsp;|&nbsp;%d&nbsp;|&nbsp;%d</td>",
            colour, (int)c.calls, (int)c.internalOut, (int)c.internalIn, (int)c.externalOut,
            (int)c.externalIn);
    else
        put("<td>%d&nbsp;|&nbsp;%d&nbsp;|&nbsp;%d&nbsp;|&nbsp;%d&nbsp;|&nbsp;%d</td>", (int)c.calls,
            (int)c.internalOut, (int)c.internalIn, (int)c.externalOut, (int)c.externalIn);
}

template <typename Cell>
void putTrunkCallCell(const Cell &c)
{
    // Trunk cells show total calls and, as the "**" footnote says, the successful calls, taken as
    // the sum of external and transit, in and out.
    put("<td>%d&nbsp;|&nbsp;%d</td>", (int)c.calls,
        (int)(c.externalIn + c.externalOut + c.transitIn + c.transitOut));
}

void putLoadCell(int j, uint32_t seconds, float erlangs, const char *colour)
{
    // Hour and total columns print two decimals, plain intervals three. Only hour columns are
    // coloured.
    if (isHour(j))
        put("<td bgcolor=#%s>%d&nbsp;|&nbsp;%.2f</td>", colour, (int)seconds, erlangsShown(erlangs));
    else if (j == columnCount - 1)
        put("<td>%d&nbsp;|&nbsp;%.2f</td>", (int)seconds, erlangsShown(erlangs));
    else
        put("<td>%d&nbsp;|&nbsp;%.3f</td>", (int)seconds, erlangsShown(erlangs));
}

const char *colour(bool green) { return green ? GREEN : YELLOW; }

// Group and line rows of a subscriber group (analogue lines or IP phones).
int putSubscriberGroup(const char *groupCell, int32_t firstChannel, int lines, int32_t nameError)
{
    // A group cell is green only when every line of the group meets the threshold in that column.
    // It reads BaseArray[j][x] for x below lines, so the matching runGroup must run right before
    // this. If a name lookup fails, the rows already put stay in the buffer and writeLoadReport
    // still writes them out.
    putText(groupCell);
    putText("<td>Кол-во вызовов *</td>");
    for (int j = 0; j < columnCount; ++j) {
        bool green = true;
        for (int x = 0; x < lines; ++x)
            green = green && subscriberSuccess(BaseArray[j][x]) >= SUBSCRIBER_CALLS;
        putCallCell(j, SummaryArray[j], colour(green));
    }
    putText("</tr><tr><td>Нагрузка (с | Эрл)</td>");
    for (int j = 0; j < columnCount; ++j) {
        bool green = true;
        for (int x = 0; x < lines; ++x)
            green = green && BaseArray[j][x].erlangs >= SUBSCRIBER_ERLANGS;
        putLoadCell(j, SummaryArray[j].seconds, SummaryArray[j].erlangs, colour(green));
    }
    putText("</tr>");
    putSeparator();
    for (int x = 0; x < lines; ++x) {
        char name[LOAD_REPORT_NAME_SIZE];
        // Lines are consecutive channels, for example 1 to 16 for the analogue lines and 37 to 44
        // for the IP phones.
        int rc = NumberChannelToStr(firstChannel + x, name);
        if (rc != 0) {
            loadReportSetError("Вызов NumberChannelToStr=%d", rc);
            return nameError;
        }
        put("<tr><td rowspan=\"2\">%s</td><td>Кол-во вызовов *</td>", name);
        for (int j = 0; j < columnCount; ++j)
            putCallCell(j, BaseArray[j][x],
                        colour(subscriberSuccess(BaseArray[j][x]) >= SUBSCRIBER_CALLS));
        putText("</tr><tr><td>Нагрузка (с | Эрл)</td>");
        for (int j = 0; j < columnCount; ++j)
            putLoadCell(j, BaseArray[j][x].seconds, BaseArray[j][x].erlangs,
                        colour(BaseArray[j][x].erlangs >= SUBSCRIBER_ERLANGS));
        putText("</tr>");
    }
    return 0;
}

// Analogue trunks are the four channels 33 to 36. Only the load rows are coloured; a group load
// cell is green when all four lines reach 0.8 Erlangs in that column.
int putAnalogueTrunks()
{
    const int lines = 4;
    putText("<tr><td rowspan=\"2\">Аналоговые СЛ</td>");
    putText("<td>Кол-во вызовов **</td>");
    for (int j = 0; j < columnCount; ++j)
        putTrunkCallCell(SummaryArray[j]);
    putText("</tr><tr><td>Нагрузка (с | Эрл)</td>");
    for (int j = 0; j < columnCount; ++j) {
        bool green = true;
        for (int x = 0; x < lines; ++x)
            green = green && BaseArray[j][x].erlangs >= TRUNK_ERLANGS;
        putLoadCell(j, SummaryArray[j].seconds, SummaryArray[j].erlangs, colour(green));
    }
    putText("</tr>");
    putSeparator();
    for (int x = 0; x < lines; ++x) {
        char name[LOAD_REPORT_NAME_SIZE];
        int rc = NumberChannelToStr(33 + x, name);
        if (rc != 0) {
            loadReportSetError("Вызов NumberChannelToStr=%d", rc);
            return 1000097;
        }
        put("<tr><td rowspan=\"2\">%s</td><td>Кол-во вызовов **</td>", name);
        for (int j = 0; j < columnCount; ++j)
            putTrunkCallCell(BaseArray[j][x]);
        putText("</tr><tr><td>Нагрузка (с | Эрл)</td>");
        for (int j = 0; j < columnCount; ++j)
            putLoadCell(j, BaseArray[j][x].seconds, BaseArray[j][x].erlangs,
                        colour(BaseArray[j][x].erlangs >= TRUNK_ERLANGS));
        putText("</tr>");
    }
    return 0;
}

// Group rows of the E1 or WAN trunk, with their fill row.
void putDigitalTrunk(const char *groupCell, bool e1)
{
    // rowspan 3 covers the calls, load and fill rows. The load colour comes from the summary
    // Erlangs, not from each line. The E1 fill row adds the percent of 30 slots; the WAN row
    // prints the raw fill.
    putText(groupCell);
    putText("<td>Кол-во вызовов **</td>");
    for (int j = 0; j < columnCount; ++j)
        putTrunkCallCell(SummaryArray[j]);
    putText("</tr><tr><td>Нагрузка (с | Эрл)</td>");
    for (int j = 0; j < columnCount; ++j)
        putLoadCell(j, SummaryArray[j].seconds, SummaryArray[j].erlangs,
                    colour(SummaryArray[j].erlangs >= TRUNK_ERLANGS));
    if (e1) {
        putText("</tr><tr><td>Заполнение тайм-слотов <br>(максимальное | в процентах)</td>");
        for (int j = 0; j < columnCount; ++j)
            put("<td>%d&nbsp;|&nbsp;%.1f</td>", (int)SummaryArray[j].fill,
                fillPercent(SummaryArray[j].fill));
    } else {
        putText("</tr><tr><td>Заполнение канала</td>");
        for (int j = 0; j < columnCount; ++j)
            put("<td>%d</td>", (int)SummaryArray[j].fill);
    }
    putText("</tr>");
}

// Per-line and call-kind tables: heading, then rows of counts and Erlangs.
void putTableHead(const char *caption)
{
    // The caption already holds the TABLE opening tag. The heading spans columnCount - 1 interval
    // columns plus the total column, and passes false so that no busy-hour class is emitted here.
    putText("<tr><td>");
    putText(caption);
    putText("<thead><tr><th rowspan=\"2\">Параметры</th>");
    put("<th colspan=\"%d\" align=\"center\">Интервал наблюдения</th><th>Всего</th></tr>",
        columnCount - 1);
    putColumnHeadings(false);
}

template <typename Cell>
void putCountRow(const char *label, const Cell *cells, size_t stride, uint32_t Cell::*field)
{
    putText(label);
    for (int j = 0; j < columnCount; ++j) {
        const Cell &c = *(const Cell *)((const char *)cells + stride * (size_t)j);
        put("<td>%d</td>", (int)(c.*field));
    }
    putText("</tr>");
}

template <typename Cell>
void putErlangRow(const char *label, const Cell *cells, size_t stride, float Cell::*field)
{
    putText(label);
    for (int j = 0; j < columnCount; ++j) {
        const Cell &c = *(const Cell *)((const char *)cells + stride * (size_t)j);
        // Same decimals rule as putLoadCell: two for hour and total columns, three otherwise, with
        // no colouring.
        if (isHour(j) || j == columnCount - 1)
            put("<td>%.2f</td>", erlangsShown(c.*field));
        else
            put("<td>%.3f</td>", erlangsShown(c.*field));
    }
    putText("</tr>");
}

void putSubscriberTable(int dx)
{
    // dx is the detail index of one subscriber line, 0 to 15 as putLineTables passes it.
    const LineDetailCell *cells = &LineDetailArray[0][dx];
    const size_t stride = sizeof LineDetailArray[0];
    putCountRow("<tr><td>Количество попыток вызовов</td>", cells, stride, &LineDetailCell::attempts);
    putCountRow("<tr><td>Количество абонентских исходящих вызовов</td>", cells, stride,
                &LineDetailCell::outCalls);
    putCountRow("<tr><td>Количество абонентских исходящих вызовов с ответом</td>", cells, stride,
                &LineDetailCell::outAnswered);
    putCountRow("<tr><td>Количество исходящих абонентских вызовов к занятому абоненту</td>", cells,
                stride, &LineDetailCell::outBusy);
    putCountRow("<tr><td>Количество исходящих абонентских вызовов без ответа</td>", cells, stride,
                &LineDetailCell::outNoAnswer);
    putCountRow("<tr><td>Количество исходящих абонентских вызовов потерянных из-за внутренних сбоев "
                "и перегрузок в системе коммутации</td>",
                cells, stride, &LineDetailCell::outLost);
    putCountRow("<tr><td>Количество абонентских входящих вызовов</td>", cells, stride,
                &LineDetailCell::inCalls);
    putCountRow("<tr><td>Количество входящих абонентских вызовов с ответом</td>", cells, stride,
                &LineDetailCell::inAnswered);
    putCountRow("<tr><td>Количество входящих абонентских вызовов к занятому абоненту</td>", cells,
                stride, &LineDetailCell::inBusy);
    putCountRow("<tr><td>Количество входящих абонентских вызовов без ответа</td>", cells, stride,
                &LineDetailCell::inNoAnswer);
    putCountRow("<tr><td>Количество входящих абонентских вызовов потерянных из-за внутренних сбоев "
                "и перегрузок в системе коммутации</td>",
                cells, stride, &LineDetailCell::inLost);
    putErlangRow("<tr><td>Исходящая абонентская нагрузка (Эрл)</td>", cells, stride,
                 &LineDetailCell::outErlangs);
    putErlangRow("<tr><td>Входящая абонентская нагрузка (Эрл)</td>", cells, stride,
                 &LineDetailCell::inErlangs);
}

void putTrunkTable(int dx)
{
    // Trunk rows read outAnswered, inAnswered, attempts and the two Erlang fields of detail index
    // dx.
    const LineDetailCell *cells = &LineDetailArray[0][dx];
    const size_t stride = sizeof LineDetailArray[0];
    putCountRow("<tr><td>Количество исходящих соединений</td>", cells, stride,
                &LineDetailCell::outAnswered);
    putCountRow("<tr><td>Количество входящих соединений</td>", cells, stride,
                &LineDetailCell::inAnswered);
    putCountRow("<tr><td>Среднее время соединения (с)</td>", cells, stride,
                &LineDetailCell::attempts);
    putErlangRow("<tr><td>Исходящая нагрузка (Эрл)</td>", cells, stride,
                 &LineDetailCell::outErlangs);
    putErlangRow("<tr><td>Входящая нагрузка (Эрл)</td>", cells, stride,
                 &LineDetailCell::inErlangs);
}

void putCallKindTable(int kind)
{
    // kind indexes the second dimension of CallKindArray, from 0 to CALL_KINDS - 1, in the same
    // order as KIND_CAPTIONS.
    const CallKindCell *cells = &CallKindArray[0][kind];
    const size_t stride = sizeof CallKindArray[0];
    putCountRow("<tr><td>Количество попыток вызовов</td>", cells, stride, &CallKindCell::calls);
    putCountRow("<tr><td>Количество вызовов с ответом</td>", cells, stride, &CallKindCell::answered);
    putCountRow("<tr><td>Количество вызовов к занятому вызываемому абоненту</td>", cells, stride,
                &CallKindCell::busy);
    putCountRow("<tr><td>Количество вызовов без ответа от абонента</td>", cells, stride,
                &CallKindCell::noAnswer);
    putCountRow("<tr><td>Количество вызовов, потерянных из-за внутренних сбоев и перегрузок в "
                "системе коммутации</td>",
                cells, stride, &CallKindCell::lost);
    putErlangRow("<tr><td>Внутристанционная нагрузка (Эрл)</td>", cells, stride,
                 &CallKindCell::erlangs);
}

// Prints the tables in order: 16 subscriber lines (channels 1 to 16, detail 0 to 15), 4 analogue
// trunks (channels 33 to 36, DETAIL_FXO onward), then each E1 slot, named after channel
// WAN_CHANNEL + s and stored at DETAIL_E1 + s - 1, and finally the WAN channel itself. Any failed
// name lookup returns 1000036. snprintf cuts captions to 1023 bytes, the same limit put applies.
int putLineTables()
{
    char name[LOAD_REPORT_NAME_SIZE];
    char caption[FRAGMENT_SIZE];
    for (int x = 0; x < 16; ++x) {
        if (int rc = NumberChannelToStr(1 + x, name)) {
            loadReportSetError("Вызов NumberChannelToStr=%d", rc);
            return 1000036;
        }
        snprintf(caption, sizeof caption, "%s<caption><STRONG>Абонентская линия %s</STRONG></caption>",
                 TABLE, name);
        putTableHead(caption);
        putSubscriberTable(x);
        putText("</table>&nbsp;</td></tr>");
    }
    for (int x = 0; x < 4; ++x) {
        if (int rc = NumberChannelToStr(33 + x, name)) {
            loadReportSetError("Вызов NumberChannelToStr=%d", rc);
            return 1000036;
        }
        snprintf(caption, sizeof caption,
                 "%s<caption><STRONG>Соединительная линия %s</STRONG></caption>", TABLE, name);
        putTableHead(caption);
        putTrunkTable(DETAIL_FXO + x);
        putText("</table>&nbsp;</td></tr>");
    }
    for (int s = 1; s <= E1_SLOTS; ++s) {
        if (int rc = NumberChannelToStr(WAN_CHANNEL + s, name)) {
            loadReportSetError("Вызов NumberChannelToStr=%d", rc);
            return 1000036;
        }
        snprintf(caption, sizeof caption, "%s<caption><STRONG>%s слот %d</STRONG></caption>", TABLE,
                 name, s);
        putTableHead(caption);
        putTrunkTable(DETAIL_E1 + s - 1);
        putText("</table>&nbsp;</td></tr>");
    }
    if (int rc = NumberChannelToStr(WAN_CHANNEL, name)) {
        loadReportSetError("Вызов NumberChannelToStr=%d", rc);
        return 1000036;
    }
    snprintf(caption, sizeof caption, "%s<caption><STRONG>%s</STRONG></caption>", TABLE, name);
    putTableHead(caption);
    putTrunkTable(DETAIL_WAN);
    putText("</table>&nbsp;</td></tr>");
    return 0;
}

// Zeroes the arrays before a group (not before the first) and runs its channel passes;
// firstError is the code of the group's first channel.
struct Group {
    // errorPerChannel makes the returned code name the failing channel. For the FXS group, channel
    // 3 is x = 2 and returns 1000022; groups without it always return firstError.
    int32_t lineClass;
    int32_t firstChannel;
    int lines;
    int32_t initBaseError, initSummaryError, firstError;
    bool errorPerChannel;
};

int32_t runGroup(const Group &g, bool first, int64_t start, int64_t stop, int32_t interval)
{
    // The first group skips zeroing because writeDocument has just initialised the arrays.
    // finishGroup runs only after every channel pass of the group succeeds.
    if (!first) {
        if (int rc = InitBaseArray()) {
            loadReportSetError("Вызов InitBaseArray=%d", rc);
            return g.initBaseError;
        }
        if (int rc = InitSummaryArray()) {
            loadReportSetError("Вызов InitSummaryArray=%d", rc);
            return g.initSummaryError;
        }
    }
    for (int x = 0; x < g.lines; ++x) {
        if (int rc = ExecuteRingType(g.firstChannel + x, start, stop, interval)) {
            loadReportSetError("Вызов ExecuteRingType=%d", rc);
            return g.errorPerChannel ? g.firstError + x : g.firstError;
        }
    }
    finishGroup(g.lineClass, columnCount);
    return 0;
}

// Channel ranges: FXS 1 to 16, LIP 37 to 44, FXO 33 to 36, E1 from E1_FIRST for E1_SLOTS slots,
// and the single WAN channel.
const Group FXS_GROUP = {CLASS_FXS, 1, 16, 1000046, 1000047, 1000020, true};
const Group LIP_GROUP = {CLASS_LIP, 37, 8, 1000080, 1000081, 1000082, true};
const Group FXO_GROUP = {CLASS_FXO, 33, 4, 1000091, 1000092, 1000093, true};
const Group E1_GROUP = {CLASS_E1, E1_FIRST, E1_SLOTS, 1000098, 1000099, 1000100, false};
const Group WAN_GROUP = {CLASS_WAN, WAN_CHANNEL, 1, 1000101, 1000102, 1000103, false};

int32_t writeDocument(int64_t start, int64_t stop, int64_t created, int32_t interval)
{
    putText("<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"></HEAD><BODY>");
    putText("<h3 align=\"center\">Отчетные формы ЦАТС по телефонной нагрузке абонентских линий (АЛ) и "
            "соединительных линий (СЛ)</h3>");
    {
        char a[32], b[32];
        loadReportFormatTime(start, a, sizeof a);
        loadReportFormatTime(stop, b, sizeof b);
        time_t t = (time_t)created;
        struct tm tm;
        memset(&tm, 0, sizeof tm);
        localtime_r(&t, &tm);
        put("<h3 align=\"center\">c %s до %s (созданы %02d.%02d.%04d %02d:%02d:%02d)</h3>", a, b,
            tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    putText("<table align=\"left\" border=\"0\"><tr><td>");
    put("%s<caption><STRONG>Правила цветовой раскраски отчетных форм</STRONG></caption>", TABLE);
    putText("<thead><tr><th>Цвет</th><th>Описание</th></tr></thead>");
    put("<tr><td bgcolor=#%s>&nbsp;</td><td>Нагрузка на одну абонентскую линию 0.25 Эрл или более и "
        "удачных вызовов 5 или более.<br>Нагрузка на одну соединительную линию 0.8 Эрл или "
        "более.</td></tr>",
        GREEN);
    put("<tr><td bgcolor=#%s>&nbsp;</td><td>Нагрузка на одну абонентскую линию менее 0.25 Эрл или "
        "удачных вызовов менее 5.<br>Нагрузка на одну соединительную линию менее 0.8 Эрл.</td></tr>",
        YELLOW);
    put("<tr><td bgcolor=#%s>&nbsp;</td><td>Час наибольшей нагрузки (ЧНН).</td></tr>", BUSY_HOUR);
    putText("</table></td></tr>");

    putText("<tr><td>");
    put("%s<caption><STRONG>Статистика нагрузок ЦАТС</STRONG></caption>", TABLE);
    putText("<thead><tr><th rowspan=\"2\">Линии</th><th rowspan=\"2\">Параметр</th>");
    // Checked before any array is created, so a report asking for more than 384 columns fails with
    // 1000017 and leaves only the heading in the file.
    int64_t needed = loadReportColumnCount(start, stop, interval);
    if (needed > LOAD_REPORT_MAX_COLUMNS) {
        loadReportSetError("Требуемый размер массива для отчетной формы больше допустимого. "
                           "Требуемый: %lld, допустимый: %d",
                           (long long)needed, (int)LOAD_REPORT_MAX_COLUMNS);
        return 1000017;
    }
    columnCount = (int)needed;
    put("<th colspan=\"%d\" align=\"center\">Интервал наблюдения</th><th>Всего</th></tr>",
        columnCount - 1);

    // The arrays are created for the report's bounds and interval, then zeroed once. The FXS group
    // relies on this because it skips its own zeroing.
    if (int rc = CreateBaseArray(start, stop, interval)) {
        loadReportSetError("Вызов CreateBaseArray=%d", rc);
        return 1000018;
    }
    if (int rc = CreateSummaryArray(start, stop, interval)) {
        loadReportSetError("Вызов CreateSummaryArray=%d", rc);
        return 1000019;
    }
    if (int rc = InitBaseArray()) {
        loadReportSetError("Вызов InitBaseArray=%d", rc);
        return 1000046;
    }
    if (int rc = InitSummaryArray()) {
        loadReportSetError("Вызов InitSummaryArray=%d", rc);
        return 1000047;
    }
    if (int rc = InitSummaryLocalArray(start, stop, interval)) {
        loadReportSetError("Вызов InitSummaryLocalArray=%d", rc);
        return 1000037;
    }
    if (int32_t rc = runGroup(FXS_GROUP, true, start, stop, interval))
        return rc;
    // The summary headings are printed only once, after the FXS pass, and serve every group in
    // this table.
    putColumnHeadings(true);
    putSeparator();
    if (int32_t rc = putSubscriberGroup("<tbody><tr><td rowspan=\"2\">Аналоговые АЛ</td>", 1, 16,
                                        1000036))
        return rc;

    if (int32_t rc = runGroup(LIP_GROUP, false, start, stop, interval))
        return rc;
    putSeparator();
    if (int32_t rc = putSubscriberGroup("<tr><td rowspan=\"2\">Цифровые АЛ</td>", 37, 8, 1000090))
        return rc;

    if (int32_t rc = runGroup(FXO_GROUP, false, start, stop, interval))
        return rc;
    putSeparator();
    if (int32_t rc = putAnalogueTrunks())
        return rc;

    if (int32_t rc = runGroup(E1_GROUP, false, start, stop, interval))
        return rc;
    putSeparator();
    putDigitalTrunk("<tr><td rowspan=\"3\">Цифровая СЛ E1 с потоковой передачей</td>", true);

    if (int32_t rc = runGroup(WAN_GROUP, false, start, stop, interval))
        return rc;
    putSeparator();
    putDigitalTrunk("<tr><td rowspan=\"3\">Цифровая СЛ Ethernet с пакетной передачей (WAN)</td>",
                    false);

    put("<tr><th colspan=\"%d\" align=\"left\">* - Всего | удачных внутр.исход. | удачных внутр.вход. | "
        "удачных внеш.исход. | удачных внеш.вход.<br> ** - Всего | удачных</th>",
        columnCount + 2);
    putText("</tbody></table>&nbsp;</td></tr>");
    // The busy-hour style rule comes after the table and colours the heading of the column whose
    // index busyHourColumn returns for this table.
    put("<style type=\"text/css\">.style%dmax {background-color: %s}</style>",
        busyHourColumn(columnCount), BUSY_HOUR);

    if (int32_t rc = putLineTables())
        return rc;

    // finishCallKinds runs after every group pass and the line tables, right before the call-kind
    // tables are printed.
    finishCallKinds(columnCount);
    static const char *const KIND_CAPTIONS[CALL_KINDS] = {
        "<caption><STRONG>Внутристанционные вызовы</STRONG></caption>",
        "<caption><STRONG>Вызовы к абонентам других АТС</STRONG></caption>",
        "<caption><STRONG>Транзитные вызовы</STRONG></caption>"};
    for (int k = 0; k < CALL_KINDS; ++k) {
        char caption[FRAGMENT_SIZE];
        snprintf(caption, sizeof caption, "%s%s", TABLE, KIND_CAPTIONS[k]);
        putTableHead(caption);
        putCallKindTable(k);
        putText(k + 1 < CALL_KINDS ? "</table>&nbsp;</td></tr>" : "</table></td></tr></table>");
    }
    putText("</BODY></HTML>");
    return 0;
}

} // namespace

int32_t writeLoadReport(const char *outputPath, int64_t start, int64_t stop, int64_t created,
                        int32_t interval)
{
    // Mode "w" truncates any earlier report. The shared output state is reset for each report so
    // that a failure in a previous run does not stop this one.
    FILE *f = fopen(outputPath, "w");
    if (!f) {
        loadReportSetError("Вызов fopen для %s: %s", outputPath, strerror(errno));
        return 1000014;
    }
    if (fseek(f, 0, SEEK_SET) != 0) {
        loadReportSetError("Вызов fseek для %s: %s", outputPath, strerror(errno));
        fclose(f);
        return 1000015;
    }
    outFile = f;
    outPath = outputPath;
    outLen = 0;
    outFailed = false;
    reportStart = start;
    reportStop = stop;

    // The buffer is flushed even when writeDocument failed, so the partial report reaches the
    // file.
    int32_t rc = writeDocument(start, stop, created, interval);
    // What was built before a failure still goes to the file.
    bool written = flushOut();
    // A full disk shows only when the last block leaves the stream: that is a failed write too.
    bool closed = fflush(f) == 0;
    closed = fclose(f) == 0 && closed;
    outFile = nullptr;
    // writeDocument's own code takes precedence. A failed buffered write and a failed flush or
    // close both return 16; only the close case sets the error text here, because flushOut has
    // already set it for a failed write.
    if (rc != 0)
        return rc;
    if (!written)
        return 16;
    if (!closed) {
        loadReportSetError("Не удалось выполнить запись в файл отчет: %s", outputPath);
        return 16;
    }
    return 0;
}
