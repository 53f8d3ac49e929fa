#pragma once

// Configuration writes over TCP against stations that work one request at a time and take a
// random time for each request, every copy of a resent request a time of its own (longer or
// shorter than its first answer took), at a send interval of 1 s: copies are resent and answered
// late, after the link has moved on. A write is never told done before its station holds every
// value it wrote (read back from the simulator's configuration at that very moment), and each
// ends done, once its station does. Several stations at once, each with a link of its own, so
// that a handful of writes take no longer than the longest of them.

#include <QtTest>

#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <vector>

#include "ends_fixture.h"
#include "sim_fixture.h"

namespace unevencopies {

using Outcome = SERIALPORTS::Outcome;
using Kind = SERIALPORTS::OperationKind;

constexpr int IntervalMs = 1000;
constexpr int WaitMs = 90000;
constexpr int MaxParams = 10;

// One station, its own link, and the writes it runs one after the other: each starts as soon as
// the one before ended, while the station may still be working on that write's copies.
struct Station
{
    StationSim sim;
    SERIALPORTS link;
    endsfixture::Ends ends{link};
    QList<QPair<QString, QByteArray>> running;      // the write running; empty: none
    QList<int> writes;                              // parameters of each write still to come
    QRandomGenerator values;
    QStringList faults;

    Station(quint32 seed, int minMs, int maxMs, const QList<int> &counts)
        : writes(counts), values(seed)
    {
        sim.setStationType(104);
        sim.ordinary.config = simDefaultConfig(104);
        sim.workTimes.setRandom(minMs, maxMs, seed);
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link, [this](const SERIALPORTS::OperationEnd &e) {
            if (e.kind != Kind::ConfigWrite)
                return;
            if (e.outcome == Outcome::Done)
                for (const auto &p : qAsConst(running))
                    if (valueOf(p.first) != p.second)
                        faults << QStringLiteral("write #%1 done while the station holds %2 = \"%3\", not \"%4\"")
                                      .arg(e.id).arg(p.first, QString::fromLatin1(valueOf(p.first)),
                                                     QString::fromLatin1(p.second));
            running.clear();
            QTimer::singleShot(0, &link, [this] { next(); });
        });
    }
    QByteArray valueOf(const QString &name) const
    {
        for (const SimConfigParam &p : sim.ordinary.config)
            if (p.component == QLatin1String("ATC") && p.name == name)
                return p.value;
        return QByteArray();
    }
    void next()
    {
        if (writes.isEmpty())
            return;
        const int count = writes.takeFirst();
        for (int i = 0; i < count; ++i)
            running << qMakePair(QStringLiteral("Uneven%1").arg(i), QByteArray::number(values.bounded(1000000)));
        for (const auto &p : qAsConst(running))
            link.sendReqSetParam(sim.stationByte(), sim.atcIdent(), QStringLiteral("ATC"), p.first, p.second, 0);
    }
    bool finished() const { return writes.isEmpty() && running.isEmpty(); }
};


// Every station runs its writes at once; each write ends done with its station holding its values.
inline void runWrites(quint32 seed, int stations, const QList<int> &writes, int minMs, int maxMs)
{
    simfixture::ProgramFolder folder(QString::number(IntervalMs));
    std::vector<std::unique_ptr<Station>> fleet;
    for (int i = 0; i < stations; ++i) {
        fleet.push_back(std::make_unique<Station>(seed + quint32(i), minMs, maxMs, writes));
        QVERIFY(simfixture::listenAndConnect(fleet.back()->link, fleet.back()->sim));
    }
    for (const auto &s : fleet)
        s->next();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(fleet.cbegin(), fleet.cend(), [](const auto &s) { return s->finished(); }),
                             WaitMs);
    for (const auto &s : fleet) {
        QVERIFY2(s->faults.isEmpty(), qPrintable(s->faults.join(QLatin1Char('\n'))));
        const QList<SERIALPORTS::OperationEnd> ends = s->ends.of(Kind::ConfigWrite);
        QCOMPARE(ends.size(), writes.size());
        for (int i = 0; i < ends.size(); ++i) {
            ENDS_COMPARE_OUTCOME(ends.at(i), Outcome::Done);
            QCOMPARE(ends.at(i).answered, writes.at(i));
        }
    }
}

} // namespace unevencopies
