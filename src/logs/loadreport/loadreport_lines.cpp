// Recognition of the connection log's event lines: key phrases, fields, dates, numbers and
// channel names.

#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "logs/loadreport/loadreport_p.h"

namespace {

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

// The event codes the report knows; any other code skips its line.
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

} // namespace

void loadReportPrepareLines()
{
    preparePhrases();
    hourCache.valid = false;
}

// Line recognition over a piece of known length (the piece ends at its first NUL).
int loadReportParseLine(const char *line, size_t len, char *dateText, int32_t *code,
                        char *aText, char *bText, char *thirdText)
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

int loadReportLineTime(const char *dateText, int64_t *time)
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

// The digits of a number field without its leading zeros (one digit kept), as a C string.
// 0, or the field's error: 3 empty, 1 longer than a number field can be.
static int fieldDigits(const char *text, int length, char (&digits)[16])
{
    if (length == 0)
        return 3;
    if (length > 16 || length < 0)
        return 1;
    int i = 0;
    while (i < length - 2 && text[i] == '0')
        ++i;
    memcpy(digits, text + i, (size_t)(length - 1 - i));
    digits[length - 1 - i] = 0;
    return 0;
}

int parseUnsignedField(const char *text, int length, unsigned long *result)
{
    char digits[16];
    if (int error = fieldDigits(text, length, digits))
        return error;
    char *end = nullptr;
    unsigned long value = strtoul(digits, &end, 10);
    if (*end != 0)
        return 2;
    *result = value;
    return 0;
}

int parseFloatField(const char *text, int length, float *result)
{
    char digits[16];
    if (int error = fieldDigits(text, length, digits))
        return error;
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
    return loadReportParseLine(line, strlen(line), dateText, code, aText, bText, thirdText);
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
