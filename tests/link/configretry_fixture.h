// A configuration write cancelled after its first parameter went out (before its resend, or after
// one or two), and a second write of three parameters started at once, over TCP. The station
// answers a write 2 s or more after it came and the send interval is 0.8 s, so the second write's
// requests are resent, and the cancelled parameter's answer is still on its way as the second
// write begins: no answer of the first write may count for the second. A station that only delays
// its answers works on many requests side by side; one that works one request at a time (copies
// too) is still busy with the cancelled parameter when the second write begins, and keeps at it
// after its connection was opened anew, so the second write waits for it too: it must not be
// given up meanwhile. The second write is done only when the station answered every one of its
// parameters and holds them; when it refuses the last, the write ends refused with two of three
// answered, and the write is never told complete. (Times are 0.4 of a station answering in 5 or
// 8 s at a 2 s interval.)
#pragma once

#include "ends_fixture.h"
#include "sim_fixture.h"

#include <QElapsedTimer>
#include <QTimer>

namespace configretry {

constexpr int SendTimerMs = 800;
constexpr int CancelAfterMs = 600;      // after the first parameter went out, before its resend
constexpr int Status = 0x47;
constexpr int ReadAllConfig = 0x44;
constexpr int SetParam = 0x41;
constexpr int WaitMs = 90000;

struct Param {
    QString name;
    QByteArray value;
};

void write(SERIALPORTS &link, const QByteArray &ident, const QList<Param> &params)
{
    for (const Param &p : params)
        link.sendReqSetParam(1, ident, QStringLiteral("ATC"), p.name, p.value, 0);
}

QByteArray valueOf(const StationSim &sim, const QString &name)
{
    for (const SimConfigParam &p : sim.ordinary.config)
        if (p.component == QLatin1String("ATC") && p.name == name)
            return p.value;
    return QByteArray();
}

// What the station received, what the link told the station's log and how operations ended,
// in ms from its start; printed when the test fails, so that a failure shows its timeline.
class Timeline
{
public:
    Timeline(StationSim &sim, SERIALPORTS &link)
    {
        clock.start();
        QObject::connect(&sim, &StationSim::frameReceived, &context, [this](const QByteArray &frame) {
            add(QStringLiteral("station got 0x%1").arg(quint8(frame.at(1)), 2, 16, QLatin1Char('0')));
        });
        QObject::connect(&link, &SERIALPORTS::WriteInConsole, &context, [this](int level, const QString &msg) {
            add(QStringLiteral("log %1: %2").arg(level).arg(msg));
        });
        QObject::connect(&link, &SERIALPORTS::operationEnded, &context, [this](const SERIALPORTS::OperationEnd &e) {
            add(QStringLiteral("end of kind %1: outcome %2, %3 of %4, \"%5\"")
                    .arg(int(e.kind)).arg(int(e.outcome)).arg(e.answered).arg(e.queued).arg(e.text));
        });
        QObject::connect(&link, &SERIALPORTS::lostConnection, &context, [this] { add(QStringLiteral("lost")); });
    }
    ~Timeline()
    {
        if (QTest::currentTestFailed())
            for (const QString &line : qAsConst(lines))
                qInfo().noquote() << line;
    }
    void add(const QString &what) { lines << QStringLiteral("%1 ms %2").arg(clock.elapsed(), 6).arg(what); }

private:
    QObject context;                    // the connections end with the timeline
    QElapsedTimer clock;
    QStringList lines;
};

// A station of type 104 with its own configuration, taking its time as `failure` says, and the
// link connected to it at a send interval of SendTimerMs (or the one given), with what the link
// tells.
struct Bench
{
    simfixture::ProgramFolder folder;
    StationSim sim;
    SERIALPORTS link;
    QByteArray ident;
    endsfixture::Ends ends{link};
    QSignalSpy notices{&link, &SERIALPORTS::takeAll};
    QSignalSpy lost{&link, &SERIALPORTS::lostConnection};
    Timeline timeline{sim, link};

    explicit Bench(int sendTimerMs = SendTimerMs)
        : folder(QString::number(sendTimerMs))
    {
        sim.setStationType(104);
        sim.ordinary.config = simDefaultConfig(104);
    }
    // Connects, then the station takes its time: nothing of its answer time is learned before,
    // but for `statusFirst` status answers it gives at once first, as the window asks a station
    // just connected (they say nothing of how long it takes for a write).
    bool start(int failure, int answerMs, int statusFirst = 0)
    {
        if (!simfixture::listenAndConnect(link, sim))
            return false;
        ident = sim.atcIdent();
        for (int i = 0; i < statusFirst; ++i) {
            const int before = ends.of(endsfixture::Kind::Status).size();
            link.sendReqReadStatus(1, ident, 0, false, false);
            if (!QTest::qWaitFor([&] { return ends.of(endsfixture::Kind::Status).size() > before; }, 5000))
                return false;
        }
        sim.setFailure(StationSim::Failure(failure), answerMs);
        return true;
    }
    QStringList told() const
    {
        QStringList out;
        for (const QList<QVariant> &notice : notices)
            out << notice.at(0).toString();
        return out;
    }
    // No operation ended lost, and the station was never given up.
    bool neverLost() const
    {
        for (const SERIALPORTS::OperationEnd &e : ends.all)
            if (e.outcome == endsfixture::Outcome::Lost)
                return false;
        return lost.isEmpty();
    }
};

// The first parameter of the first write (CustomName "first") reached the station.
inline bool firstOfFirst(const QByteArray &frame)
{
    return quint8(frame.at(1)) == SetParam && frame.contains("CustomName") && frame.contains("first");
}

inline void cancelThenWriteAgain(QObject *context, int failure, int answerMs, bool refuseLast,
                                 int cancelAfterMs = CancelAfterMs, int statusFirst = 0)
{
    Bench b;
    QVERIFY(b.start(failure, answerMs, statusFirst));
    SERIALPORTS &link = b.link;
    StationSim &sim = b.sim;
    const QByteArray ident = b.ident;
    const endsfixture::Ends &ends = b.ends;

    const QList<Param> first = {{"CustomName", "first"}, {"SULogDeep", "11"}, {"SULogMask", "01"}};
    const QList<Param> second = {{"CustomName", "second"}, {"SULogDeep", "22"}, {"SULogMask", "02"}};
    bool cancelled = false;
    QObject::connect(&sim, &StationSim::frameReceived, context, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != SetParam)
            return;
        if (firstOfFirst(frame) && !cancelled) {
            cancelled = true;
            // Bound to the link: a test that ended before it fires leaves nothing behind.
            QTimer::singleShot(cancelAfterMs, Qt::PreciseTimer, &link, [&] {
                link.endOperation(ident, SERIALPORTS::OperationKind::ConfigWrite);
                write(link, ident, second);
            });
        }
        if (refuseLast && frame.contains("SULogMask"))
            sim.failOnRequest(0x41, 1, StationSim::CodeFailure::Exception, 4, -1);
    });
    write(link, ident, first);

    QTRY_VERIFY_WITH_TIMEOUT(!ends.of(endsfixture::Kind::ConfigWrite).isEmpty(), WaitMs);
    QVERIFY(cancelled);
    const QList<SERIALPORTS::OperationEnd> writes = ends.of(endsfixture::Kind::ConfigWrite);
    QCOMPARE(writes.size(), 1);             // the cancelled write ends without a notice
    const SERIALPORTS::OperationEnd end = writes.first();
    QCOMPARE(end.queued, 3);
    QVERIFY(b.neverLost());
    const QStringList told = b.told();
    if (refuseLast) {
        ENDS_COMPARE_OUTCOME(end, endsfixture::Outcome::Refused);
        QCOMPARE(end.answered, 2);
        QVERIFY(!told.contains(SERIALPORTS::configWriteDoneText()));
        return;
    }
    ENDS_COMPARE_OUTCOME(end, endsfixture::Outcome::Done);
    QCOMPARE(end.answered, 3);
    QCOMPARE(told, QStringList{SERIALPORTS::configWriteDoneText()});
    for (const Param &p : second)
        QCOMPARE(valueOf(sim, p.name), p.value);
}

} // namespace configretry
