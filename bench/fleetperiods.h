#pragma once

// Whether every station of a fleet was asked in every status period, from the times the status
// timer ticked, each station's status requests were sent and its answers came. Times in
// seconds on one clock. Pure, for bench_fleet and its test.

#include <algorithm>
#include <limits>
#include <vector>

namespace fleetperiods {

using Times = std::vector<double>;      // ascending

struct Check {
    int periods = 0;            // periods looked at
    int completePeriods = 0;    // periods in which every station was asked
    int missed = 0;             // (station, period) pairs without a request
    int stationsMissed = 0;     // stations missed in one period or more
    double longestGap = 0;      // longest time a station went without a request, up to the last boundary
};

// boundaries: the ticks that open and close the periods looked at (n + 1 for n periods).
// sends: per station, the times its status requests were sent. A request before the first
// boundary only starts the first gap; a station with none starts it at the first boundary.
inline Check check(const Times &boundaries, const std::vector<Times> &sends)
{
    Check c;
    if (boundaries.size() < 2)
        return c;
    c.periods = int(boundaries.size()) - 1;
    std::vector<int> askedIn(size_t(c.periods), 0);
    for (const Times &s : sends) {
        bool missedOnce = false;
        for (int k = 0; k < c.periods; ++k) {
            const auto first = std::lower_bound(s.begin(), s.end(), boundaries[size_t(k)]);
            if (first != s.end() && *first < boundaries[size_t(k) + 1]) {
                ++askedIn[size_t(k)];
            } else {
                ++c.missed;
                missedOnce = true;
            }
        }
        if (missedOnce)
            ++c.stationsMissed;
        const auto from = std::lower_bound(s.begin(), s.end(), boundaries.front());
        double previous = from == s.begin() ? boundaries.front() : *(from - 1);
        for (auto it = from; it != s.end() && *it < boundaries.back(); ++it) {
            c.longestGap = std::max(c.longestGap, *it - previous);
            previous = *it;
        }
        c.longestGap = std::max(c.longestGap, boundaries.back() - previous);
    }
    c.completePeriods = int(std::count(askedIn.begin(), askedIn.end(), int(sends.size())));
    return c;
}

// One period's round: the requests sent in it, one station after another.
struct Round {
    int asked = 0;              // stations sent a request in the period
    double wait = 0;            // from the tick to the first request
    // From the first request to the answer of the last one sent in the period; infinite when
    // that answer never came.
    double span = 0;
    double perStation() const { return asked > 0 ? span / asked : 0; }
};

// The round of the period [boundaries[k], boundaries[k + 1]); answers: per station, the times
// its status answers came.
inline Round round(const Times &boundaries, size_t k, const std::vector<Times> &sends,
                   const std::vector<Times> &answers)
{
    Round r;
    const double start = boundaries[k];
    const double end = boundaries[k + 1];
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    size_t lastStation = 0;
    for (size_t i = 0; i < sends.size(); ++i) {
        const auto from = std::lower_bound(sends[i].begin(), sends[i].end(), start);
        const auto to = std::lower_bound(from, sends[i].end(), end);
        if (from == to)
            continue;
        ++r.asked;
        first = std::min(first, *from);
        if (*(to - 1) > last) {
            last = *(to - 1);
            lastStation = i;
        }
    }
    if (r.asked == 0)
        return r;
    r.wait = first - start;
    const Times &a = answers[lastStation];
    const auto answer = std::upper_bound(a.begin(), a.end(), last);
    r.span = answer == a.end() ? std::numeric_limits<double>::infinity() : *answer - first;
    return r;
}

} // namespace fleetperiods
