// The model check of the link (linkmodel.h) over a fixed set of seeds, rows that show one rule
// each, and how long a silent station takes to be given up.

#include <QtTest>

#include <memory>

#include "linkmodel.h"
#include "sim_fixture.h"

using namespace linkmodel;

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

private:
    std::unique_ptr<simfixture::ProgramFolder> folder;
};

void tst_linkmodel::seeds_data()
{
    QTest::addColumn<quint32>("seed");
    // LINKMODEL_SEEDS=first-last runs those seeds instead (a search for new rows).
    quint32 first = 1, last = 60;
    const QStringList range = qEnvironmentVariable("LINKMODEL_SEEDS").split(QLatin1Char('-'));
    if (range.size() == 2) {
        first = range.at(0).toUInt();
        last = range.at(1).toUInt();
    }
    for (quint32 seed = first; seed <= last; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void tst_linkmodel::seeds()
{
    QFETCH(quint32, seed);
    // The random sweep is a search, run when asked: a run of it does not yet come out quite the
    // same each time, and a few of its seeds show what the link does not hold yet.
    if (qEnvironmentVariable("LINKMODEL_SEEDS").isEmpty())
        QSKIP("the random sweep runs with LINKMODEL_SEEDS=first-last");
    const Pick pick = seeded(seed);
    Model m(randomScenario(pick), pick);
    m.run();
    if (!m.faults.isEmpty())
        QFAIL(qPrintable(QStringLiteral("seed %1\n").arg(seed) + m.report()));
}

namespace {

// Scenarios that lean on one rule each: the operations of one kind, answers and behaviours
// chosen to reach it.
Scenario leaning(const QString &name)
{
    Scenario s;
    s.changePm = 0;
    s.cancelPm = 0;
    s.operations = 6;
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
    }
    return s;
}

} // namespace

// Each row: a scenario and the seed of its choices. The rows named after a rule the link breaks
// today fail until it is mended; the others pass.
void tst_linkmodel::rows_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<quint32>("seed");
    const struct { const char *scenario; quint32 seed; const char *shows; } rows[] = {
        // A retry after a cancel is given up while the station still works the cancelled copies:
        // status answers taught the link it is fast, and owed work is counted at that time.
        {"retry after cancel", 7, "owed copies counted at the fast status time"},
        {"retry after cancel", 1, "holds"},
        {"retry after cancel", 2, "holds"},
        // A parameter's copy answered late is taken by the next parameter, whose own busy refusal
        // then comes as a copy and is dropped as harmless: the write ends done over a refusal.
        {"busy refusal", 991, "write done over a busy refusal"},
        {"busy refusal", 1, "holds"},
        {"busy refusal", 2, "holds"},
        // Honest copies called a doubt.
        {"grown log part", 1, "grown last log part in doubt"},
        {"grown log part", 2, "holds"},
        {"SIP state changed", 1, "changed SIP subscriber state in doubt"},
        {"SIP state changed", 2, "holds"},
        // A copy never answered while status polls come: the write is done a minute after its answer.
        {"dropped copy", 6, "done a minute late"},
        {"dropped copy", 1, "holds"},
        // Resent copies the station still works on are owed at the fast status time: the status
        // request after them is given up, and the write in its guard ends done by that loss.
        {"late copy", 85, "given up behind resent copies"},
        {"late copy", 1, "holds"},
        {"late copy", 2, "holds"},
    };
    for (const auto &r : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1, seed %2: %3").arg(QLatin1String(r.scenario)).arg(r.seed)
                                     .arg(QLatin1String(r.shows))))
            << QString::fromLatin1(r.scenario) << r.seed;
}

void tst_linkmodel::rows()
{
    QFETCH(QString, scenario);
    QFETCH(quint32, seed);
    Model m(leaning(scenario), seeded(seed));
    m.run();
    if (!m.faults.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1, seed %2\n").arg(scenario).arg(seed) + m.report()));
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
    m.advanceTo(m.clock() + SilentBoundMs + 60000);
    qInfo("%d cycles, interval %d ms, %s answers: silent station given up after %lld ms", cycles, intervalMs,
          slow ? "slow" : "fast", m.silentGiveUpMs);
    QVERIFY2(m.silentGiveUpMs >= 0, qPrintable(m.report()));
    QVERIFY2(m.silentGiveUpMs <= SilentBoundMs, qPrintable(m.report()));
}

QTEST_GUILESS_MAIN(tst_linkmodel)
#include "tst_linkmodel.moc"
