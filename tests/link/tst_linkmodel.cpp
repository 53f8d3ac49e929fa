// The model check of the link (linkmodel.h) over a fixed set of random seeds, rows that lean on
// one rule each, and how long a silent station takes to be given up.

#include <QtTest>

#include <algorithm>
#include <iterator>
#include <memory>

#include "linkmodel.h"
#include "sim_fixture.h"

using namespace linkmodel;

namespace {

// How much of a failing run's timeline is shown (LINKMODEL_LINES, default 120).
int reportLines()
{
    const int lines = qEnvironmentVariableIntValue("LINKMODEL_LINES");
    return lines > 0 ? lines : 120;
}

// The fixed set of random seeds: the program runs the first half, a second ctest entry the other
// (LINKMODEL_SEEDS=301-600), each well inside its time limit.
constexpr quint32 FixedFirst = 1, FixedLast = 600, FixedHalf = 300;
// Seeds beyond it that the program runs too, for what no seed of it reaches: a silent station
// behind more than a minute of owed work (what a request waits for is counted at most a minute),
// one of them with its copies held back by the program's stalls (each wait counts from its
// copy's real send).
const quint32 KeptSeeds[] = {3137, 3587, 7164};

bool judged(quint32 seed)
{
    return (seed >= FixedFirst && seed <= FixedLast) || std::count(std::begin(KeptSeeds), std::end(KeptSeeds), seed);
}

// The seeds of the fixed set whose run meets a limit of the link (linkmodel.h: Limit), where an
// invariant would fail but for it. Each must still meet that limit, and no other seed of the set
// may meet one. None does: a station behind copies it works longer than their first answer took
// is given up no more (89, 188, 226, 351, 496, 574 and 593 were, before such a copy lapsed to its
// whole allowance).
struct ExpectedLimit {
    quint32 seed;
    Limit limit;
    const char *what;
};
const QList<ExpectedLimit> ExpectedLimits;

QSet<Limit> expectedLimits(quint32 seed)
{
    QSet<Limit> out;
    for (const auto &e : ExpectedLimits)
        if (e.seed == seed)
            out.insert(e.limit);
    return out;
}

QString limitList(const QSet<Limit> &limits)
{
    QStringList out;
    for (Limit l : limits)
        out << limitName(l) + QStringLiteral(" (\"") + limitWords(l) + QStringLiteral("\")");
    out.sort();
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral("; "));
}

} // namespace

class tst_linkmodel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { folder = std::make_unique<simfixture::ProgramFolder>(); }
    void cleanupTestCase() { folder.reset(); }
    void seeds_data();
    void seeds();
    void rows_data();
    void rows();
    void silentStationGivenUp_data();
    void silentStationGivenUp();
    void writeWithinReadCaught();

private:
    std::unique_ptr<simfixture::ProgramFolder> folder;
};

void tst_linkmodel::seeds_data()
{
    QTest::addColumn<quint32>("seed");
    // LINKMODEL_SEEDS=first-last runs those seeds instead: the other half of the fixed set, or a
    // search beyond it.
    quint32 first = FixedFirst, last = FixedHalf;
    const QStringList range = qEnvironmentVariable("LINKMODEL_SEEDS").split(QLatin1Char('-'));
    if (range.size() == 2) {
        first = range.at(0).toUInt();
        last = range.at(1).toUInt();
    }
    for (quint32 seed = first; seed <= last; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    if (range.size() != 2)
        for (quint32 seed : KeptSeeds)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void tst_linkmodel::seeds()
{
    QFETCH(quint32, seed);
    const Pick pick = seeded(seed);
    Model m(randomScenario(pick), pick);
    m.run();
    // LINKMODEL_SUMMARY=file: one line of counts per seed appended to it, for a sweep.
    const QString summaryFile = qEnvironmentVariable("LINKMODEL_SUMMARY");
    if (!summaryFile.isEmpty()) {
        QFile out(summaryFile);
        if (out.open(QIODevice::Append | QIODevice::Text)) {
            QStringList lines{QStringLiteral("seed %1 %2").arg(seed).arg(m.summary())};
            if (!m.faults.isEmpty())
                lines << QStringLiteral("seed %1   %2").arg(seed).arg(m.faults.first());
            for (const QString &l : qAsConst(m.workingLossNotes))
                lines << QStringLiteral("seed %1   %2").arg(seed).arg(l);
            out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
    }
    for (const QString &l : qAsConst(m.limits))
        qInfo("seed %u %s", seed, qPrintable(l));
    if (qEnvironmentVariableIsSet("LINKMODEL_TRACE"))     // the whole run, passing or not
        qInfo("%s", qPrintable(m.report(reportLines())));
    if (!m.faults.isEmpty())
        QFAIL(qPrintable(QStringLiteral("seed %1\n").arg(seed) + m.report(reportLines())));
    // Outside the fixed set a limit met is told above; within it, it is the one expected.
    if (judged(seed) && m.limitsMet != expectedLimits(seed))
        QFAIL(qPrintable(QStringLiteral("seed %1 meets %2, expected %3\n%4")
                             .arg(seed).arg(limitList(m.limitsMet), limitList(expectedLimits(seed)),
                                            m.limits.join(QLatin1Char('\n')))));
}

namespace {

// Scenarios that lean on one rule each: the operations of one kind, answers and behaviours
// chosen to reach it. The station works every copy anew, as any frame (the rows were found so).
Scenario leaning(const QString &name)
{
    Scenario s;
    s.changePm = 0;
    s.cancelPm = 0;
    s.operations = 6;
    s.varyPm = 1000;
    if (name == QLatin1String("retry after cancel")) {
        s.kinds = {Kind::ConfigWrite};
        s.cancelPm = 1000;
        s.retryPm = 1000;
        s.slowPm = 300;
        s.fastMaxMs = 50;
    } else if (name == QLatin1String("busy refusal")) {
        s.kinds = {Kind::ConfigWrite};
        s.operations = 12;
        s.refusePm = 200;
        s.errors = {4};
        s.slowPm = 500;
    } else if (name == QLatin1String("grown log part")) {
        s.kinds = {Kind::LogRead};
        s.changePm = 1000;
        s.slowPm = 400;
    } else if (name == QLatin1String("SIP state changed")) {
        s.kinds = {Kind::Abonents};
        s.changePm = 1000;
        s.slowPm = 400;
    } else if (name == QLatin1String("dropped copy")) {
        s.kinds = {Kind::ConfigWrite};
        s.intervalMs = 5000;
        s.dropPm = 300;
        s.slowPm = 300;
    } else if (name == QLatin1String("late copy")) {
        s.kinds = {Kind::ConfigWrite};
        s.pollMs = 15000;
        s.slowPm = 500;
    } else if (name == QLatin1String("second operation")) {
        // A reading started while another runs: its requests wait behind the other's.
        s.kinds = {Kind::LogRead, Kind::Statistic, Kind::ConfigRead, Kind::Abonents, Kind::ConfigWrite};
        s.operations = 10;
        s.secondPm = 1000;
        s.slowPm = 300;
        s.changePm = 500;
        s.varyPm = 0;
    } else if (name == QLatin1String("station closes")) {
        s.kinds = {Kind::ConfigWrite, Kind::LogRead, Kind::Statistic};
        s.operations = 9;
        s.closePm = 500;
        s.slowPm = 300;
        s.varyPm = 0;
    } else if (name == QLatin1String("answer sent twice")) {
        // Writes whose last parameter the station refuses, busy as often as not, and answers sent
        // a second time: one taken for a later parameter, whose own refusal then comes as a copy.
        s.kinds = {Kind::ConfigWrite};
        s.operations = 8;
        s.twicePm = 300;
        s.lastRefusePm = 1000;
        s.slowPm = 300;
        s.varyPm = 0;
    } else if (name == QLatin1String("stalls")) {
        // The program held now and then while the station answers copies worked unevenly: what
        // waits on the socket is read before a step its timer made due.
        s.kinds = {Kind::ConfigWrite, Kind::ConfigRead, Kind::Abonents};
        s.operations = 8;
        s.slowPm = 400;
        s.varyPm = 0;
        s.shorterPm = 200;
        s.longerPm = 300;
        s.muchLongerPm = 100;
        s.stallEveryMs = 1500;
        s.stallMinMs = 300;
        s.stallMaxMs = 800;
    } else if (name == QLatin1String("status in parts")) {
        s.kinds = {Kind::ConfigRead, Kind::ConfigWrite};
        s.statusParts = 3;
        s.slowPm = 300;
        s.changePm = 500;
        s.varyPm = 0;
    }
    return s;
}

} // namespace

// Each row: a scenario and the seed of its choices. A row named after a fault found the link
// breaking a rule once (mended since); the others pass too.
void tst_linkmodel::rows_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("limit");         // the limit it meets (-1: none)
    constexpr int None = -1;
    const struct { const char *scenario; quint32 seed; const char *shows; int limit; } rows[] = {
        // A retry after a cancel is given up while the station still works the cancelled copies:
        // status answers taught the link it is fast, and owed work is counted at that time.
        {"retry after cancel", 7, "owed copies counted at the fast status time", None},
        {"retry after cancel", 1, "holds", None},
        {"retry after cancel", 2, "holds", None},
        // A parameter's copy answered late is taken by the next parameter, whose own busy refusal
        // then comes as a copy and is dropped as harmless: the write ends done over a refusal.
        {"busy refusal", 991, "write done over a busy refusal", None},
        {"busy refusal", 1, "holds", None},
        {"busy refusal", 2, "holds", None},
        // Honest copies called a doubt.
        {"grown log part", 1, "grown last log part in doubt", None},
        {"grown log part", 2, "holds", None},
        {"SIP state changed", 1, "changed SIP subscriber state in doubt", None},
        {"SIP state changed", 2, "holds", None},
        // A copy never answered while status polls come: the write is done a minute after its answer.
        {"dropped copy", 6, "done a minute late", None},
        {"dropped copy", 1, "holds", None},
        // Resent copies the station still works on are owed at the fast status time: the status
        // request after them is given up, and the write in its guard ends done by that loss. Its
        // station now works the last copy longer than the first: that copy lapses, and the next
        // parameter goes out on a new connection, where nothing of the old one can be taken for
        // it (its answer was taken by the next parameter, and the write ended done before the
        // station applied that parameter).
        {"late copy", 85, "given up behind resent copies; a lapsed copy taken by the next parameter", None},
        {"late copy", 1, "holds", None},
        {"late copy", 2, "holds", None},
        // The station as it also is: a second operation queued behind the first, the connection
        // closed by the station, the status in parts that the main window asks for.
        {"second operation", 1, "holds", None},
        {"second operation", 2, "holds", None},
        {"station closes", 1, "holds", None},
        {"station closes", 2, "holds", None},
        {"status in parts", 1, "holds", None},
        {"status in parts", 2, "holds", None},
        // A stall holds the program past a resend's or a loss's time while the copy's answer waits
        // on the socket: read only after the step, the request was given up though answered.
        {"stalls", 136, "a loss decided while the answer waits on the socket", None},
        {"stalls", 57, "an operation ended while its copy's answer waits on the socket", None},
        {"stalls", 1, "holds", None},
        {"stalls", 2, "holds", None},
        // An answer sent twice is taken for the write's last parameter, which the station refuses
        // as busy; that refusal then comes as the copy's answer and must not pass for the success
        // taken (the shift itself is the link's stated limit).
        {"answer sent twice", 70, "busy refusal of a copy after a success taken", None},
        {"answer sent twice", 4, "a shift past the guard", int(Limit::AnsweredTwice)},
        {"answer sent twice", 1, "holds", None},
    };
    // LINKMODEL_ROW=scenario with LINKMODEL_SEEDS=first-last runs that scenario over those seeds
    // instead: a search for a row.
    const QString searched = qEnvironmentVariable("LINKMODEL_ROW");
    const QStringList range = qEnvironmentVariable("LINKMODEL_SEEDS").split(QLatin1Char('-'));
    if (!searched.isEmpty() && range.size() == 2) {
        for (quint32 seed = range.at(0).toUInt(); seed <= range.at(1).toUInt(); ++seed)
            QTest::newRow(qPrintable(QStringLiteral("%1, seed %2").arg(searched).arg(seed))) << searched << seed << -2;
        return;
    }
    for (const auto &r : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1, seed %2: %3").arg(QLatin1String(r.scenario)).arg(r.seed)
                                     .arg(QLatin1String(r.shows))))
            << QString::fromLatin1(r.scenario) << r.seed << r.limit;
}

void tst_linkmodel::rows()
{
    QFETCH(QString, scenario);
    QFETCH(quint32, seed);
    QFETCH(int, limit);
    Model m(leaning(scenario), seeded(seed));
    m.run();
    if (!m.faults.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1, seed %2\n").arg(scenario).arg(seed) + m.report()));
    if (limit == -2) {      // a search: the limits met are told
        for (const QString &l : qAsConst(m.limits))
            qInfo("%s, seed %u %s", qPrintable(scenario), seed, qPrintable(l));
        return;
    }
    const QSet<Limit> expected = limit < 0 ? QSet<Limit>() : QSet<Limit>{Limit(limit)};
    if (m.limitsMet != expected)
        QFAIL(qPrintable(QStringLiteral("meets %1, expected %2\n").arg(limitList(m.limitsMet), limitList(expected))
                         + m.report()));
}

// A station that falls silent after some cancel-and-retry cycles of a configuration write, its
// status polled every second: the time from its silence to its loss is printed. Its answers
// before are fast (2 .. 60 ms) or slow (half an interval up to the allowance).
void tst_linkmodel::silentStationGivenUp_data()
{
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("slow");
    for (bool slow : {false, true})
        for (int interval : {1000, 5000})
            for (int cycles : {0, 1, 5, 10})
                QTest::newRow(qPrintable(QStringLiteral("%1 cycles, interval %2, %3").arg(cycles).arg(interval)
                                             .arg(slow ? QStringLiteral("slow") : QStringLiteral("fast"))))
                    << cycles << interval << slow;
}

void tst_linkmodel::silentStationGivenUp()
{
    QFETCH(int, cycles);
    QFETCH(int, intervalMs);
    QFETCH(bool, slow);
    Scenario sc;
    sc.intervalMs = intervalMs;
    sc.pollMs = 1000;
    sc.operations = 0;
    sc.slowPm = slow ? 1000 : 0;
    sc.changePm = 0;
    sc.cancelPm = 0;
    Model m(sc, seeded(quint32(cycles * 7 + intervalMs)));
    m.advanceTo(3000);
    for (int i = 0; i < cycles; ++i) {
        m.startOperation(Kind::ConfigWrite);
        m.advanceTo(m.clock() + intervalMs + 500);
        m.cancelOperation();
        m.advanceTo(m.clock() + 200);
    }
    m.startOperation(Kind::ConfigWrite);
    m.fallSilent();
    m.advanceTo(m.clock() + m.silentBound() + 60000);
    if (qEnvironmentVariableIsSet("LINKMODEL_TRACE"))
        qInfo("%s", qPrintable(m.report(reportLines())));
    qInfo("%d cycles, interval %d ms, %s answers: silent station given up after %lld ms", cycles, intervalMs,
          slow ? "slow" : "fast", m.silentGiveUpMs);
    QVERIFY2(m.silentGiveUpMs >= 0, qPrintable(m.report()));
    QVERIFY2(m.silentGiveUpMs <= m.silentBound(), qPrintable(m.report()));
    QVERIFY2(m.faults.isEmpty(), qPrintable(m.report()));
}

// Invariant 7 is alive: with a read seam that hands each answer over on its own, the link stepping
// inside its read before a timed step, some of the first hundred seeds write a request within that
// read (7 of them when it was written), and the model must say so. Which seeds do moves with the
// link's rules, so the test asks for several of a range, not for named ones.
void tst_linkmodel::writeWithinReadCaught()
{
    QStringList caught;
    for (quint32 seed = 1; seed <= 100; ++seed) {
        const Pick pick = seeded(seed);
        Model m(randomScenario(pick), pick);
        m.stepWithinRead = true;
        m.run();
        if (std::any_of(m.faults.cbegin(), m.faults.cend(),
                        [](const QString &f) { return f.contains(QLatin1String(WrittenWithinRead)); }))
            caught << QString::number(seed);
    }
    qInfo("a write within the read seen in seeds %s", qPrintable(caught.join(QLatin1Char(' '))));
    QVERIFY2(caught.size() >= 3, "a write within the read went unseen in seeds 1-100");
}

QTEST_GUILESS_MAIN(tst_linkmodel)
#include "tst_linkmodel.moc"
