// The simulator's times per request (SimWorkTimes): a script by arrival order, a rule, a random
// time drawn anew for each copy, and their command-line forms; over TCP, a station worked one
// request at a time for the times set, each taking effect when its work ends, and a parameter
// refused, its copy too; a slow line's delay counted from when each request came, not from when
// a held thread took it up.

#include <QThread>
#include <QtTest>

#include "link/encoders.h"
#include "rawclient.h"
#include "station-sim/sim_worktimes.h"
#include "station-sim/stationsim.h"

namespace {

QByteArray frame(quint8 code, char tag)
{
    return QByteArray::fromHex("01") + char(code) + QByteArray::fromHex("0001") + tag;
}

QByteArray setParam(const QString &name, const QByteArray &value)
{
    return encoders::setParam(1, rawclient::adminDigest(), QStringLiteral("ATC"), name, value, 0);
}

QByteArray valueOf(const StationSim &sim, const QString &name)
{
    for (const SimConfigParam &p : sim.ordinary.config)
        if (p.component == QLatin1String("ATC") && p.name == name)
            return p.value;
    return QByteArray();
}

} // namespace

class tst_simworktimes : public QObject
{
    Q_OBJECT

private slots:
    void scriptByArrival();
    void ruleSeesCopies();
    void randomPerCopy();
    void commandLine_data();
    void commandLine();
    void oneAtATimeAsScripted();
    void refusedParameter();
    void lineDelayFromArrival_data();
    void lineDelayFromArrival();
};

// The script's entries go to the requests of its code in arrival order, then nothing is set;
// other codes never take an entry.
void tst_simworktimes::scriptByArrival()
{
    SimWorkTimes t;
    QVERIFY(!t.isSet());
    QCOMPARE(t.take(frame(0x41, 'a')), -1);
    t.setScript({2600, 3200}, 0x41);
    QVERIFY(t.isSet());
    QCOMPARE(t.take(frame(0x47, 's')), -1);
    QCOMPARE(t.take(frame(0x41, 'a')), 2600);
    QCOMPARE(t.take(frame(0x47, 's')), -1);
    QCOMPARE(t.take(frame(0x41, 'a')), 3200);
    QCOMPARE(t.take(frame(0x41, 'b')), -1);
    QVERIFY(!t.isSet());
}

// A rule is asked for what the script leaves, with the request's place and how often it came.
void tst_simworktimes::ruleSeesCopies()
{
    SimWorkTimes t;
    t.setScript({5}, 0x41);
    QList<int> nths;
    t.setRule([&nths](const QByteArray &request, int nth, int copy) {
        nths << nth;
        return request.endsWith('x') ? -1 : 1000 + 100 * copy;
    });
    QCOMPARE(t.take(frame(0x41, 'a')), 5);
    QCOMPARE(t.take(frame(0x41, 'a')), 1100);
    QCOMPARE(t.take(frame(0x41, 'b')), 1000);
    QCOMPARE(t.take(frame(0x41, 'x')), -1);
    QCOMPARE(t.take(frame(0x41, 'a')), 1200);
    QCOMPARE(nths, (QList<int>{2, 3, 4, 5}));
}

// Each copy draws a time of its own within the range, the same sequence for the same seed.
void tst_simworktimes::randomPerCopy()
{
    SimWorkTimes a;
    SimWorkTimes b;
    a.setRandom(500, 3000, 7);
    b.setRandom(500, 3000, 7);
    QSet<int> seen;
    for (int i = 0; i < 50; ++i) {
        const int ms = a.take(frame(0x41, 'a'));
        QVERIFY(ms >= 500 && ms <= 3000);
        QCOMPARE(b.take(frame(0x41, 'a')), ms);
        seen.insert(ms);
    }
    QVERIFY(seen.size() > 10);
    a.setRandom(100, 200, 1, 0x41);
    QCOMPARE(a.take(frame(0x47, 's')), -1);
}

void tst_simworktimes::commandLine_data()
{
    QTest::addColumn<bool>("random");           // --random-work, else --work-times
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("taken");      // by a 0x41 request and a 0x47 one; empty: refused
    QTest::newRow("times of any code") << false << "2600,3200" << QList<int>{2600, 3200};
    QTest::newRow("times of one code") << false << "0x41:2600,3200" << QList<int>{2600, -1};
    QTest::newRow("times, code in decimal") << false << "65:10" << QList<int>{10, -1};
    QTest::newRow("a negative time") << false << "10,-5" << QList<int>{};
    QTest::newRow("not a number") << false << "10,x" << QList<int>{};
    QTest::newRow("a code past a byte") << false << "0x141:10" << QList<int>{};
    QTest::newRow("random of any code") << true << "40:40:3" << QList<int>{40, 40};
    QTest::newRow("random of one code") << true << "40:40:3:0x47" << QList<int>{-1, 40};
    QTest::newRow("random without a seed") << true << "0:0" << QList<int>{0, 0};
    QTest::newRow("random, max below min") << true << "50:40" << QList<int>{};
    QTest::newRow("random, one number") << true << "50" << QList<int>{};
    QTest::newRow("random, too many parts") << true << "1:2:3:4:5" << QList<int>{};
}

void tst_simworktimes::commandLine()
{
    QFETCH(bool, random);
    QFETCH(QString, text);
    QFETCH(QList<int>, taken);
    SimWorkTimes t;
    const bool ok = random ? t.setRandom(text) : t.setScript(text);
    QCOMPARE(ok, !taken.isEmpty());
    QCOMPARE(t.isSet(), ok);
    if (ok)
        QCOMPARE((QList<int>{t.take(frame(0x41, 'a')), t.take(frame(0x47, 's'))}), taken);
}

// Two writes sent together: the second waits for the first's work, and each parameter is held by
// the station only once its own work has ended.
void tst_simworktimes::oneAtATimeAsScripted()
{
    constexpr int FirstMs = 300;
    constexpr int SecondMs = 600;
    StationSim sim;
    QVERIFY(sim.listen());
    sim.ordinary.config = simDefaultConfig(104);
    sim.workTimes.setScript({FirstMs, SecondMs}, 0x41);
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    QElapsedTimer since;        // started before the send: its times are never short
    since.start();
    client.sendAll({setParam(QStringLiteral("SULogDeep"), "11"), setParam(QStringLiteral("SULogMask"), "02")});
    QTRY_COMPARE_WITH_TIMEOUT(valueOf(sim, QStringLiteral("SULogDeep")), QByteArray("11"), 10000);
    QVERIFY2(since.elapsed() >= FirstMs, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(valueOf(sim, QStringLiteral("SULogMask")), QByteArray("ff"));
    QTRY_COMPARE_WITH_TIMEOUT(valueOf(sim, QStringLiteral("SULogMask")), QByteArray("02"), 10000);
    QVERIFY2(since.elapsed() >= FirstMs + SecondMs, qPrintable(QString::number(since.elapsed())));
    QVERIFY(client.waitFrames(2));
    QCOMPARE(sim.workQueued(), 0);
}

// A refused parameter is refused with the error asked, a copy of its request too, and the station
// keeps its value; another parameter is written as usual.
void tst_simworktimes::refusedParameter()
{
    StationSim sim;
    QVERIFY(sim.listen());
    sim.ordinary.config = simDefaultConfig(104);
    sim.refuseParam(QStringLiteral("SULogMask"), 5);
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    const QByteArray refused = setParam(QStringLiteral("SULogMask"), "02");
    client.sendAll({setParam(QStringLiteral("SULogDeep"), "11"), refused, refused});
    QVERIFY(client.waitFrames(3));
    QCOMPARE(quint8(client.frames.at(0).at(1)), quint8(0x41));
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(quint8(client.frames.at(i).at(1)), quint8(0xC1));
        QCOMPARE(quint8(client.frames.at(i).at(4)), quint8(5));
    }
    QCOMPARE(valueOf(sim, QStringLiteral("SULogDeep")), QByteArray("11"));
    QCOMPARE(valueOf(sim, QStringLiteral("SULogMask")), QByteArray("ff"));
    sim.refuseParam(QString());
    client.send(refused);
    QVERIFY(client.waitFrames(4));
    QCOMPARE(quint8(client.frames.at(3).at(1)), quint8(0x41));
    QCOMPARE(valueOf(sim, QStringLiteral("SULogMask")), QByteArray("02"));
}

void tst_simworktimes::lineDelayFromArrival_data()
{
    QTest::addColumn<int>("busyMs");        // Busy: work on each request, one at a time; 0: not
    QTest::addColumn<int>("answerMs");      // the answer time; 0: none
    QTest::addColumn<QList<int>>("due");    // when each answer is due, ms after the requests went out
    // A slow line of 1.2 s; the thread is held 1.5 s right after the requests went out.
    QTest::newRow("answered at once") << 0 << 0 << QList<int>{1200};
    QTest::newRow("worked 300 ms each, one at a time") << 300 << 0 << QList<int>{1500, 1800, 2100};
    QTest::newRow("answer time 400 ms") << 0 << 400 << QList<int>{1600, 2000};
}

// The station's thread (the test's own) is held for a while right after the requests went out,
// as a loaded test process is: each answer still comes when its line delay after its request's
// arrival (or its work) says, or at once when the thread is free again if that time has passed;
// never later, and never sooner.
void tst_simworktimes::lineDelayFromArrival()
{
    QFETCH(int, busyMs);
    QFETCH(int, answerMs);
    QFETCH(QList<int>, due);
    constexpr int LineMs = 1200;
    constexpr int HeldMs = 1500;
    // Room for a loaded machine; an answer timed from when the held thread took its request up
    // comes LineMs later than due at least.
    constexpr int SlackMs = 900;
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setLineDelay(LineMs);
    if (busyMs > 0)
        sim.setFailure(StationSim::Failure::Busy, busyMs);
    sim.setAnswerTime(answerMs);
    rawclient::RawClient client;
    QVERIFY(client.connectTo(sim));
    QList<QByteArray> requests;
    for (int i = 0; i < due.size(); ++i)
        requests << frame(0x50, char('a' + i));     // no login digest: answered as asked
    client.sendAll(requests);
    QThread::msleep(HeldMs);                        // the thread held: nothing runs meanwhile
    QVERIFY(client.waitFrames(due.size()));
    QStringList times;
    for (int i = 0; i < due.size(); ++i)
        times << QString::number(client.arrivedAt.at(i) - client.sentAt);
    for (int i = 0; i < due.size(); ++i) {
        const qint64 at = client.arrivedAt.at(i) - client.sentAt;
        QVERIFY2(at >= due.at(i), qPrintable(times.join(", ")));
        QVERIFY2(at <= qMax(due.at(i), HeldMs) + SlackMs, qPrintable(times.join(", ")));
    }
}

QTEST_GUILESS_MAIN(tst_simworktimes)
#include "tst_simworktimes.moc"
