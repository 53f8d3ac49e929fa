// The call list of the traffic-load report and the events that build it.

#include <string.h>

#include "logs/loadreport/loadreport_p.h"

RingRecord RingList[LOAD_REPORT_MAX_CALLS];
int32_t SizeRingList = 0;

namespace {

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

void loadReportResetCalls()
{
    SizeRingList = 0;
    memset(keySlots, 0, sizeof keySlots);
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
