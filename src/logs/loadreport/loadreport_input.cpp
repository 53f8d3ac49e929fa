// Entry of the traffic-load report and its input pass: line pieces, event recognition,
// dates, channels and the call list.

#include <errno.h>
#include <locale.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "logs/loadreport/loadreport_p.h"

RingRecord RingList[LOAD_REPORT_MAX_CALLS];
int32_t SizeRingList = 0;

namespace {

char errorText[LOAD_REPORT_TEXT_SIZE];
FILE *echoStream = nullptr;

// fgets into a 1024-byte buffer takes at most 1022 characters at a time.
const size_t PIECE_MAX = 1022;
const size_t BLOCK_SIZE = 1 << 20;
char block[BLOCK_SIZE + PIECE_MAX];

// Key phrases in the order they are tested; the first one found decides the line's code.
struct KeyPhrase {
    const char *text;
    int32_t code;   // 0: "завершен", told apart by the code in the line (22006 or 22007)
};
const KeyPhrase PHRASES[] = {
    {"Попытка установления связи между", EV_ATTEMPT},
    {"завершен без ответа", EV_NO_ANSWER},
    {"не установлен из-за ошибки", EV_ERROR},
    {"принудительно завершен сервером", EV_SERVER_END},
    {"разорван по ДВО", EV_SERVICE_END},
    {"Вызываемый канал занят", EV_BUSY},
    {"Нет ответа от", EV_NO_REPLY},
    {"завершен абонентом", EV_SUBSCRIBER_END},
    {"в соответствии с правилами доступа", EV_ACCESS_RULES},
    {"в связи с перегрузкой сервера", EV_OVERLOAD},
    {"Установлена связь между", EV_ANSWER},
    {"завершен", 0},
};
const int PHRASE_COUNT = sizeof(PHRASES) / sizeof(PHRASES[0]);
const int PHRASE_ATTEMPT = 0, PHRASE_ANSWER = 10, PHRASE_DONE = 11;

// Every phrase begins with a Cyrillic letter (UTF-8 lead byte 0xD0 or 0xD1): one pass over
// the line looks up each such byte pair here instead of one substring search per phrase.
uint16_t phrasesByLead[2][256];
size_t phraseLength[PHRASE_COUNT];
uint32_t phraseHead[PHRASE_COUNT];   // first four bytes, compared before the whole phrase
bool phrasesReady = false;

void preparePhrases()
{
    if (phrasesReady)
        return;
    for (int k = 0; k < PHRASE_COUNT; ++k) {
        const unsigned char *p = (const unsigned char *)PHRASES[k].text;
        phraseLength[k] = strlen(PHRASES[k].text);
        memcpy(&phraseHead[k], p, 4);
        phrasesByLead[p[0] & 1][p[1]] |= (uint16_t)(1u << k);
    }
    phrasesReady = true;
}

// Index of the phrase that decides the branch, -1 when none; firstAt receives the first
// occurrence of each phrase that matters.
int findKeyPhrase(const char *line, size_t len, size_t firstAt[PHRASE_COUNT])
{
    unsigned wanted = (1u << PHRASE_COUNT) - 1;
    int decided = -1;
    const unsigned char *bytes = (const unsigned char *)line;
    for (size_t i = 0; i + 1 < len && wanted; ++i) {
        unsigned char c = bytes[i];
        if ((c & 0xFE) != 0xD0)
            continue;
        unsigned m = phrasesByLead[c & 1][bytes[i + 1]] & wanted;
        while (m) {
            int k = __builtin_ctz(m);
            m &= m - 1;
            if (i + phraseLength[k] > len)
                continue;
            uint32_t head;
            memcpy(&head, line + i, 4);
            if (head == phraseHead[k] && memcmp(line + i, PHRASES[k].text, phraseLength[k]) == 0) {
                firstAt[k] = i;
                decided = k;
                // only phrases tested before this one can still change the branch
                wanted &= (1u << k) - 1;
                break;
            }
        }
    }
    return decided;
}

// First "&lt;" or "&gt;" mark at or after from; the marks are short, so a scan for "&"
// beats a general substring search.
const char *findMark(const char *line, size_t len, size_t from, const char *mark)
{
    while (from + 4 <= len) {
        const char *amp = (const char *)memchr(line + from, '&', len - from - 3);
        if (!amp)
            return nullptr;
        if (memcmp(amp, mark, 4) == 0)
            return amp;
        from = (size_t)(amp - line) + 1;
    }
    return nullptr;
}

// Next field between "&lt;" and "&gt;" marks from *from on; 1 to 63 bytes.
bool takeField(const char *line, size_t len, size_t *from, char *out)
{
    const char *lt = findMark(line, len, *from, "&lt;");
    if (!lt)
        return false;
    size_t start = (size_t)(lt - line) + 4;
    const char *gt = findMark(line, len, start, "&gt;");
    if (!gt)
        return false;
    size_t fieldLen = (size_t)(gt - line) - start;
    if (fieldLen < 1 || fieldLen > LOAD_REPORT_FIELD_SIZE - 1)
        return false;
    memcpy(out, line + start, fieldLen);
    out[fieldLen] = 0;
    *from = (size_t)(gt - line) + 4;
    return true;
}

// The code each line code may carry, indexed by code - 22000: the known codes only.
bool knownCode(int32_t code)
{
    switch (code) {
    case EV_NO_ANSWER: case EV_ACCESS_RULES: case EV_OVERLOAD: case EV_ATTEMPT: case EV_ANSWER:
    case EV_DONE: case EV_DONE_VALUE: case EV_ERROR: case EV_SERVER_END: case EV_SERVICE_END:
    case EV_BUSY: case EV_SUBSCRIBER_END: case EV_NO_REPLY:
        return true;
    default:
        return false;
    }
}

// Line recognition over a piece of known length (the piece ends at its first NUL).
int parseLine(const char *line, size_t len, char *dateText, int32_t *code, char *aText,
              char *bText, char *thirdText)
{
    // The date and the code stand at fixed places after the first "."; a line too short to
    // hold them, or whose code is none of the known ones, is dropped before any phrase search.
    const char *dot = (const char *)memchr(line, '.', len);
    if (!dot)
        return 1;
    size_t d = (size_t)(dot - line);
    if (d < 3 || d + 34 > len)
        return 2;
    const char *codeText = dot + 26;
    if (memcmp(codeText, "000220", 6) != 0 || codeText[6] < '0' || codeText[6] > '9'
        || codeText[7] < '0' || codeText[7] > '9')
        return 3;
    int32_t lineCode = 22000 + (codeText[6] - '0') * 10 + (codeText[7] - '0');
    if (!knownCode(lineCode))
        return 3;

    size_t firstAt[PHRASE_COUNT];
    int phrase = findKeyPhrase(line, len, firstAt);
    if (phrase < 0)
        return 4;
    int32_t branch = PHRASES[phrase].code;
    if (branch == 0) {
        if (lineCode != EV_DONE && lineCode != EV_DONE_VALUE)
            return 5;
        branch = lineCode;
    } else if (branch != lineCode) {
        return 5;
    }

    size_t from = 0;
    if (phrase == PHRASE_ATTEMPT || phrase == PHRASE_ANSWER)
        from = firstAt[phrase];
    if (!takeField(line, len, &from, aText) || !takeField(line, len, &from, bText))
        return 6;
    if (branch == EV_ATTEMPT && !takeField(line, len, &from, thirdText))
        return 6;
    if (branch == EV_DONE_VALUE) {
        size_t valueFrom = firstAt[PHRASE_DONE];
        if (!takeField(line, len, &valueFrom, thirdText))
            return 6;
    }

    memcpy(dateText, dot - 2, 19);
    dateText[19] = 0;
    *code = branch;
    return 0;
}

// Converts through mktime letting the system decide daylight saving time.
int64_t localToTime(struct tm *tm)
{
    tm->tm_isdst = -1;
    tm->tm_wday = 0;
    tm->tm_yday = 0;
    return (int64_t)mktime(tm);
}

bool twoDigits(const char *p, int *value)
{
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return false;
    *value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// Lines of one log mostly share their hour: the start of that hour is kept and the minutes
// and seconds added, where the hour is a plain one (no change of the clock inside it).
struct HourCache {
    char key[13];
    int64_t base;
    bool valid;
} hourCache;

int lineTime(const char *dateText, int64_t *time)
{
    int minutes, seconds;
    if (twoDigits(dateText + 14, &minutes) && twoDigits(dateText + 17, &seconds) && minutes < 60
        && seconds < 60) {
        if (!hourCache.valid || memcmp(hourCache.key, dateText, 13) != 0) {
            hourCache.valid = false;
            char hourText[20];
            memcpy(hourText, dateText, 19);
            memcpy(hourText + 13, ":00:00", 7);
            int64_t base, last;
            if (parseLogDateTime(hourText, &base) != 0)
                return 1;
            memcpy(hourText + 13, ":59:59", 7);
            parseLogDateTime(hourText, &last);
            // no change of the clock within an hour either side, where mktime may pick
            // either reading of a time
            struct tm a, before, after;
            time_t ta = (time_t)base, tBefore = ta - 3600, tAfter = (time_t)last + 3600;
            int hour;
            if (last - base == 3599 && localtime_r(&ta, &a) && localtime_r(&tBefore, &before)
                && localtime_r(&tAfter, &after) && a.tm_gmtoff == before.tm_gmtoff
                && a.tm_gmtoff == after.tm_gmtoff && twoDigits(dateText + 11, &hour)
                && a.tm_hour == hour && a.tm_min == 0) {
                memcpy(hourCache.key, dateText, 13);
                hourCache.base = base;
                hourCache.valid = true;
            }
        }
        if (hourCache.valid) {
            *time = hourCache.base + minutes * 60 + seconds;
            return 0;
        }
    }
    return parseLogDateTime(dateText, time);
}

// Index of open calls by their A and B texts: each pair keeps its calls that a later event may
// still change (states 22004, 22005, 22017, 22018, 22020), newest first, so an event finds
// its call without walking the whole list.
const int32_t KEY_SLOTS = 2 * LOAD_REPORT_MAX_CALLS;
struct KeySlot {
    int32_t firstCall;   // any call of the pair (index + 1), 0 for a free slot
    int32_t openHead;    // newest open call, -1 when none
    uint32_t hash;
};
KeySlot keySlots[KEY_SLOTS];
int32_t openNext[LOAD_REPORT_MAX_CALLS];
int32_t openPrev[LOAD_REPORT_MAX_CALLS];
int32_t callSlot[LOAD_REPORT_MAX_CALLS];

uint32_t pairHash(const char *a, const char *b)
{
    uint32_t h = 2166136261u;
    for (; *a; ++a)
        h = (h ^ (unsigned char)*a) * 16777619u;
    h = (h ^ 0xFFu) * 16777619u;
    for (; *b; ++b)
        h = (h ^ (unsigned char)*b) * 16777619u;
    return h;
}

// The slot of the pair, or of the free place where it would go.
int32_t findSlot(const char *a, const char *b, uint32_t h)
{
    int32_t s = (int32_t)(h & (KEY_SLOTS - 1));
    for (;;) {
        const KeySlot &slot = keySlots[s];
        if (slot.firstCall == 0)
            return s;
        const RingRecord &r = RingList[slot.firstCall - 1];
        if (slot.hash == h && strcmp(r.aText, a) == 0 && strcmp(r.bText, b) == 0)
            return s;
        s = (s + 1) & (KEY_SLOTS - 1);
    }
}

void unlinkOpen(int32_t call)
{
    KeySlot &slot = keySlots[callSlot[call]];
    if (openPrev[call] >= 0)
        openNext[openPrev[call]] = openNext[call];
    else
        slot.openHead = openNext[call];
    if (openNext[call] >= 0)
        openPrev[openNext[call]] = openPrev[call];
    openNext[call] = openPrev[call] = -1;
}

bool stateIn(int32_t state, const int32_t *states)
{
    for (; *states; ++states)
        if (*states == state)
            return true;
    return false;
}

const int32_t FROM_ATTEMPT[] = {EV_ATTEMPT, 0};
const int32_t FROM_ATTEMPT_OR_ANSWER[] = {EV_ATTEMPT, EV_ANSWER, 0};
const int32_t FROM_ANSWER[] = {EV_ANSWER, 0};
const int32_t FROM_FORCED_END[] = {EV_SERVER_END, EV_SERVICE_END, EV_SUBSCRIBER_END, 0};

int32_t addAttempt(int64_t time, const char *aText, const char *bText)
{
    int32_t a, b, kind;
    if (parseChannelName(aText, &a) != 0)
        return 1000005;
    if (parseChannelName(bText, &b) != 0)
        return 1000006;
    if (loadReportCallKind(a, b, &kind) != 0)
        return 1000007;
    if (SizeRingList >= LOAD_REPORT_MAX_CALLS)
        return 1000008;
    int32_t i = SizeRingList++;
    RingRecord &r = RingList[i];
    memset(&r, 0, sizeof r);
    r.begin = time;
    r.end = 0;
    r.state = EV_ATTEMPT;
    r.kind = kind;
    r.answered = 0;
    // texts longer than a field (only from a direct call) are cut, never overrun
    strncpy(r.aText, aText, sizeof r.aText - 1);
    r.aChannel = a;
    strncpy(r.bText, bText, sizeof r.bText - 1);
    r.bChannel = b;

    uint32_t h = pairHash(r.aText, r.bText);
    int32_t s = findSlot(r.aText, r.bText, h);
    KeySlot &slot = keySlots[s];
    if (slot.firstCall == 0) {
        slot.firstCall = i + 1;
        slot.openHead = -1;
        slot.hash = h;
    }
    callSlot[i] = s;
    openPrev[i] = -1;
    openNext[i] = slot.openHead;
    if (slot.openHead >= 0)
        openPrev[slot.openHead] = i;
    slot.openHead = i;
    return 0;
}

} // namespace

void loadReportSetError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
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

void loadReportResetCalls()
{
    SizeRingList = 0;
    memset(keySlots, 0, sizeof keySlots);
}

void loadReportSetEchoStream(FILE *stream)
{
    echoStream = stream;
}

char *loadReportErrorText(char *buf)
{
    buf[0] = 0;
    if (errorText[0])
        strcpy(buf, errorText);
    return buf;
}

int parseUnsignedField(const char *text, int length, unsigned long *result)
{
    if (length == 0)
        return 3;
    if (length > 16 || length < 0)
        return 1;
    int i = 0;
    while (i < length - 2 && text[i] == '0')
        ++i;
    char digits[16];
    memcpy(digits, text + i, (size_t)(length - 1 - i));
    digits[length - 1 - i] = 0;
    char *end = nullptr;
    unsigned long value = strtoul(digits, &end, 10);
    if (*end != 0)
        return 2;
    *result = value;
    return 0;
}

int parseFloatField(const char *text, int length, float *result)
{
    if (length == 0)
        return 3;
    if (length > 16 || length < 0)
        return 1;
    int i = 0;
    while (i < length - 2 && text[i] == '0')
        ++i;
    char digits[16];
    memcpy(digits, text + i, (size_t)(length - 1 - i));
    digits[length - 1 - i] = 0;
    // The log writes a decimal point whatever the locale of the process.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    char *end = nullptr;
    double value = cLocale ? strtod_l(digits, &end, cLocale) : strtod(digits, &end);
    if (*end != 0)
        return 2;
    *result = (float)value;
    return 0;
}

int parseChannelName(const char *text, int32_t *channel)
{
    struct Prefix {
        const char *text;
        int32_t offset;
        unsigned long last;
    };
    static const Prefix numbered[] = {
        {"FXS0", 0, 16}, {"FXO0", 32, 4}, {"PRI0", 45, 30}, {"LIP0", 36, 8}};
    for (const Prefix &p : numbered) {
        if (!strstr(text, p.text))
            continue;
        // the number is the prefix's "0" and the two digits after it
        size_t n = strnlen(text, 6);
        size_t have = n > 3 ? n - 3 : 0;
        unsigned long value = 0;
        if (parseUnsignedField(text + 3, (int)have + 1, &value) != 0)
            return 2;
        if (value < 1 || value > p.last)
            return 3;
        *channel = (int32_t)value + p.offset;
        return 0;
    }
    if (strstr(text, "EIP0") || strstr(text, "SPD0")) {
        *channel = WAN_CHANNEL;
        return 0;
    }
    return 1;
}

int loadReportChannelClass(int32_t channel, int32_t *lineClass)
{
    if (channel >= 1 && channel <= 16)
        *lineClass = CLASS_FXS;
    else if (channel >= 33 && channel <= 36)
        *lineClass = CLASS_FXO;
    else if (channel >= 37 && channel <= 44)
        *lineClass = CLASS_LIP;
    else if (channel == WAN_CHANNEL)
        *lineClass = CLASS_WAN;
    else if (channel >= E1_FIRST && channel < E1_FIRST + E1_SLOTS)
        *lineClass = CLASS_E1;
    else
        return 1;
    return 0;
}

int loadReportCallKind(int32_t channelA, int32_t channelB, int32_t *kind)
{
    int32_t ca, cb;
    if (loadReportChannelClass(channelA, &ca) != 0 || loadReportChannelClass(channelB, &cb) != 0)
        return 1;
    bool subscriberA = ca == CLASS_FXS || ca == CLASS_LIP;
    bool subscriberB = cb == CLASS_FXS || cb == CLASS_LIP;
    if (subscriberA && subscriberB)
        *kind = KIND_INTERNAL;
    else if (subscriberA || subscriberB)
        *kind = KIND_EXTERNAL;
    else
        *kind = KIND_TRANSIT;
    return 0;
}

int NumberChannelToStr(int32_t channel, char *name)
{
    int32_t lineClass;
    if (loadReportChannelClass(channel, &lineClass) != 0)
        return 1;
    switch (lineClass) {
    case CLASS_FXS:
        sprintf(name, "FXS%d", channel);
        break;
    case CLASS_FXO:
        sprintf(name, "FXO%d", channel - 32);
        break;
    case CLASS_LIP:
        sprintf(name, "IP телефон %d", channel - 36);
        break;
    case CLASS_WAN:
        strcpy(name, "Соединительная линия Ethernet с пакетной передачей (WAN)");
        break;
    default:
        strcpy(name, "Соединительная линия Е1 с потоковой передачей");
        break;
    }
    return 0;
}

int parseConnectionLogLine(const char *line, char *dateText, int32_t *code, char *aText,
                           char *bText, char *thirdText)
{
    preparePhrases();
    return parseLine(line, strlen(line), dateText, code, aText, bText, thirdText);
}

int parseLogDateTime(const char *dateText, int64_t *time)
{
    unsigned long day, month, year, hours, minutes, seconds;
    if (parseUnsignedField(dateText, 3, &day) || parseUnsignedField(dateText + 3, 3, &month)
        || parseUnsignedField(dateText + 6, 5, &year) || parseUnsignedField(dateText + 11, 3, &hours)
        || parseUnsignedField(dateText + 14, 3, &minutes)
        || parseUnsignedField(dateText + 17, 3, &seconds))
        return 1;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_mday = (int)day;
    tm.tm_mon = (int)month - 1;
    tm.tm_year = (int)year - 1900;
    tm.tm_hour = (int)hours;
    tm.tm_min = (int)minutes;
    tm.tm_sec = (int)seconds;
    *time = localToTime(&tm);
    return 0;
}

int32_t RefreshStatistic(int64_t time, int32_t code, const char *aText, const char *bText,
                         const char *thirdText)
{
    const int32_t *from;
    switch (code) {
    case EV_ATTEMPT:
        return addAttempt(time, aText, bText);
    case EV_NO_ANSWER: case EV_ERROR: case EV_BUSY: case EV_NO_REPLY: case EV_ACCESS_RULES:
    case EV_OVERLOAD: case EV_ANSWER:
        from = FROM_ATTEMPT;
        break;
    case EV_SERVER_END: case EV_SERVICE_END:
        from = FROM_ATTEMPT_OR_ANSWER;
        break;
    case EV_SUBSCRIBER_END:
        from = FROM_ANSWER;
        break;
    case EV_DONE: case EV_DONE_VALUE:
        from = FROM_FORCED_END;
        break;
    default:
        return 0;
    }
    int32_t s = findSlot(aText, bText, pairHash(aText, bText));
    if (keySlots[s].firstCall == 0)
        return 0;
    int32_t i = keySlots[s].openHead;
    while (i >= 0 && !stateIn(RingList[i].state, from))
        i = openNext[i];
    if (i < 0)
        return 0;
    RingRecord &r = RingList[i];
    if (code == EV_ANSWER) {
        r.begin = time;
        r.state = EV_ANSWER;
        r.answered = 1;
        return 0;
    }
    r.end = time;
    r.state = code;
    if (code != EV_SERVER_END && code != EV_SERVICE_END && code != EV_SUBSCRIBER_END)
        unlinkOpen(i);   // no event changes this call any more
    if (code == EV_DONE_VALUE) {
        float value;
        if (parseFloatField(thirdText, (int)strlen(thirdText) + 1, &value) != 0)
            return 110;
    }
    return 0;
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
    preparePhrases();
    hourCache.valid = false;
    char dateText[LOAD_REPORT_FIELD_SIZE];
    char aText[LOAD_REPORT_FIELD_SIZE], bText[LOAD_REPORT_FIELD_SIZE],
        thirdText[LOAD_REPORT_FIELD_SIZE];
    memset(dateText, 0, sizeof dateText);

    size_t pos = 0, len = 0, echoFrom = 0, nextNul = 0;
    bool atEnd = false;
    int32_t result = 0;
    for (;;) {
        if (len - pos < PIECE_MAX && !atEnd) {
            writeEcho(block + echoFrom, pos - echoFrom);
            memmove(block, block + pos, len - pos);
            len -= pos;
            pos = echoFrom = 0;
            size_t want = BLOCK_SIZE + PIECE_MAX - len;
            size_t got = fread(block + len, 1, want, in);
            len += got;
            if (got < want)
                atEnd = true;
            const char *nul = (const char *)memchr(block, 0, len);
            nextNul = nul ? (size_t)(nul - block) : len;
        }
        if (pos == len)
            break;
        size_t limit = len - pos < PIECE_MAX ? len - pos : PIECE_MAX;
        const char *nl = (const char *)memchr(block + pos, '\n', limit);
        size_t piece = nl ? (size_t)(nl - (block + pos)) + 1 : limit;
        size_t text = piece;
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
        if (parseLine(line, text, dateText, &code, aText, bText, thirdText) != 0)
            continue;
        int64_t time;
        if (lineTime(dateText, &time) != 0)
            continue;
        int32_t rc = RefreshStatistic(time, code, aText, bText, thirdText);
        if (rc != 0) {
            loadReportSetError("Вызов RefreshStatistic=%d", rc);
            result = 1000004;
            break;
        }
    }
    writeEcho(block + echoFrom, (pos > echoFrom ? pos : echoFrom) - echoFrom);
    fflush(echoStream ? echoStream : stdout);
    if (result == 0 && ferror(in)) {
        loadReportSetError("Вызов fgets для %s: %s", path, strerror(errno));
        result = 1000003;
    }
    return result;
}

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
    if (start >= stop) {
        char a[32], b[32];
        loadReportFormatTime(start, a, sizeof a);
        loadReportFormatTime(stop, b, sizeof b);
        loadReportSetError("StartDtTm(%s) > StopDtTm(%s)", a, b);
        return 1000012;
    }
    if (stop - start < 3600)
        stop = start + 3600;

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
    loadReportResetCalls();
    int32_t rc = readConnectionLog(in, request.inputPath);
    fclose(in);
    if (rc != 0)
        return rc;
    if (SizeRingList == 0) {
        loadReportSetError("Нет записей о разговорах. SizeRingList=%d", SizeRingList);
        return 1000011;
    }
    return writeLoadReport(request.outputPath, start, stop, request.creationTime, interval);
}
