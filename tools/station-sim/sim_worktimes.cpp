/*
 * Parses and serves per-request work times from three sources. The setters fill the script list,
 * the rule or the random range, and take() tries them in that order for each arriving frame,
 * returning -1 when none applies. The text forms check every field before they call a setter, so a
 * bad text leaves the earlier settings untouched.
 */
#include "station-sim/sim_worktimes.h"

#include <QStringList>

#include <utility>

void SimWorkTimes::setScript(const QList<int> &ms, int code)
{
    script = ms;
    scriptCode = code;
}

void SimWorkTimes::setRule(Rule r) { rule = std::move(r); }

void SimWorkTimes::setRandom(int minMs, int maxMs, quint32 seed, int code)
{
    // A negative max switches random times off, and a max below min is raised to min:
    // setRandom(50, 20, …) always draws 50.
    randomMin = qMax(0, minMs);
    randomMax = maxMs < 0 ? -1 : qMax(randomMin, maxMs);
    randomCode = code;
    random.seed(seed);
}

void SimWorkTimes::clear()
{
    script.clear();
    // taken is not reset here, so a rule's nth keeps counting across a clear.
    rule = nullptr;
    randomMax = -1;
    seen.clear();
}

bool SimWorkTimes::isSet() const { return !script.isEmpty() || rule || randomMax >= 0; }

bool SimWorkTimes::codeMatches(int code, const QByteArray &request)
{
    return code == AnyCode || (request.size() > 1 && quint8(request.at(1)) == code);
}

int SimWorkTimes::take(const QByteArray &request)
{
    // Every request is counted, including those the script serves, so nth is the request's place
    // among all requests asked about.
    const int nth = ++taken;
    // Only a rule asks how often a frame came: without one nothing is kept.
    const int copy = rule ? seen.value(request) : 0;
    if (rule)
        seen.insert(request, copy + 1);
    // An entry is used up only by a request of the script's code; other codes go on to the rule
    // and to random.
    if (!script.isEmpty() && codeMatches(scriptCode, request))
        return qMax(0, script.takeFirst());
    if (rule) {
        const int ms = rule(request, nth, copy);
        if (ms >= 0)
            return ms;
    }
    if (randomMax >= 0 && codeMatches(randomCode, request))
        return random.bounded(randomMin, randomMax + 1);
    return -1;
}

namespace {

// A function code as the command line writes it (0x41 or 65).
bool parseCode(const QString &text, int &code)
{
    bool ok = false;
    const uint c = text.trimmed().toUInt(&ok, 0);
    code = int(c);
    // code is written even on failure; every caller gives up on false.
    return ok && c <= 0xFF;
}

} // namespace

bool SimWorkTimes::setScript(const QString &text)
{
    int code = AnyCode;
    QString times = text;
    // "0x46:100,0,250" gives code 0x46 and times 100, 0, 250; "100,200" applies to any code.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (!parseCode(text.left(colon), code))
            return false;
        times = text.mid(colon + 1);
    }
    QList<int> ms;
    for (const QString &t : times.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (!ok || v < 0)
            return false;
        ms << v;
    }
    setScript(ms, code);
    return true;
}

bool SimWorkTimes::setRandom(const QString &text)
{
    // "10:50" gives 10..50 ms with seed 1 for any code; "10:50:7:0x47" gives seed 7 for code 0x47
    // only.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 4)
        return false;
    bool ok = false;
    const int minMs = parts.at(0).toInt(&ok);
    if (!ok || minMs < 0)
        return false;
    const int maxMs = parts.at(1).toInt(&ok);
    if (!ok || maxMs < minMs)
        return false;
    quint32 seed = 1;
    if (parts.size() > 2) {
        seed = parts.at(2).toUInt(&ok);
        if (!ok)
            return false;
    }
    int code = AnyCode;
    if (parts.size() > 3 && !parseCode(parts.at(3), code))
        return false;
    setRandom(minMs, maxMs, seed, code);
    return true;
}
