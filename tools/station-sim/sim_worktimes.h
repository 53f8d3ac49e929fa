#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <functional>

// How long a station that works one request at a time takes for each request it is sent, where
// a test or the command line sets it; where nothing is set the station's own times hold (the
// failure mode Busy, the answer time). The station asks once per request, in the order they
// arrive, copies of a request included, so a copy may take a time of its own, longer or shorter
// than the first copy took. Pure: the station simulator and a test's own station on a held clock
// take their times from it alike.
//
// Three sources, tried in this order for each request:
//   script  the requests (of one function code, or of any) take these times in arrival order,
//           one entry each, until the list is used up
//   rule    a function of the request, its place in arrival order and how many times the same
//           frame came before; a negative result leaves the request to the next source
//   random  each request (of one function code, or of any) a time from min to max ms drawn anew
//           from the seed's sequence, whatever an earlier copy of it took
//
// Command line: --work-times [CODE:]MS,MS,... and --random-work MIN:MAX[:SEED[:CODE]].
class SimWorkTimes
{
public:
    // request: the frame without CRC; nth: 1 for the first request asked about; copy: how often
    // the same frame came before (0: the first time). Returns ms, or < 0: not set here.
    using Rule = std::function<int(const QByteArray &request, int nth, int copy)>;
    static constexpr int AnyCode = -1;

    void setScript(const QList<int> &ms, int code = AnyCode);
    void setRule(Rule rule);
    void setRandom(int minMs, int maxMs, quint32 seed, int code = AnyCode);
    void clear();
    bool isSet() const;

    // The work of the request arriving now, counting it; -1: none set for it.
    int take(const QByteArray &request);

    // The command line's forms; false (nothing set) when the text is not one.
    bool setScript(const QString &text);
    bool setRandom(const QString &text);

private:
    static bool codeMatches(int code, const QByteArray &request);

    QList<int> script;
    int scriptCode = AnyCode;
    Rule rule;
    int randomMin = 0;
    int randomMax = -1;                 // < 0: no random times
    int randomCode = AnyCode;
    QRandomGenerator random;
    int taken = 0;
    QHash<QByteArray, int> seen;        // frames by how often they came
};
