// A station that says nothing to a write's first frame and answers its resend at once, then, long
// after, writes an answer to that first frame on the connection open by then, and refuses the next
// parameter (every copy of it, its refusals held until after the late answer, while the third
// parameter is answered at once): the late answer must not be taken for the next parameter's
// success. The write ends red (in doubt, or refused), never "Запись конфигурации в ЦАТС
// завершена" with the station holding the old value. With the next parameter's resends and its
// sample counted from the work before it as the answers allowed, the late answer is taken after a
// resend and a refusal is a copy's answer that contradicts it; the guard an answer past its wait
// behind owed work sets catches the later rows on its own. Before either, every row ended done.
//
// On the link's own clock, against a station of the test's own (heldclock_fixture.h) answering in
// 0.1 s, at the default 5 s interval. A failing row prints its timeline.

#include <QtTest>

#include <algorithm>

#include "heldclock_fixture.h"
#include "station-sim/stationsim.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using heldclock::StationByte;
constexpr int IntervalMs = 5000;
constexpr int AnswerMs = 100;

class LateStation : public heldclock::Station
{
public:
    LateStation(qint64 lateAfterMs, qint64 refuseAfterMs)
        : heldclock::Station(IntervalMs)
        , lateAfterMs(lateAfterMs)
        , refuseAfterMs(refuseAfterMs)
    {
        QObject::connect(&link, &SERIALPORTS::WriteInConsole, &link, [this](int level, const QString &line) {
            note(QStringLiteral("  link (%1): %2").arg(level).arg(line.left(140)));
        });
    }

    QList<QByteArray> frames;           // the write's requests, in order
    qint64 lateAt = -1;                 // the late answer to the first frame is written then
    qint64 refuseAt = -1;               // and the second parameter's refusals then

    // What is due at the clock's stop: the late answer, then the refusals held until their time.
    void due()
    {
        if (lateAt >= 0 && now >= lateAt) {
            note(QStringLiteral("station writes its answer to the first frame, late"));
            link.slot_insertInBuf(StationSim::withCrc(firstAnswer), ident, heldclock::StationType);
            refuseAt = lateAt + refuseAfterMs;
            lateAt = -1;
        }
        if (refuseAt >= 0 && now >= refuseAt) {
            note(QStringLiteral("station refuses the second parameter, %1 copies").arg(refusals.size()));
            for (const QByteArray &r : std::exchange(refusals, {}))
                link.slot_insertInBuf(StationSim::withCrc(r), ident, heldclock::StationType);
            refuseAt = -1;
        }
    }
    bool isDue() const { return (lateAt >= 0 && now >= lateAt) || (refuseAt >= 0 && now >= refuseAt); }

protected:
    qint64 workFor(const QByteArray &) override { return AnswerMs; }
    QByteArray answerTo(const Work &w) override
    {
        if (w.frame == frames.value(0) && !silentDone) {
            // Silent to the first frame for now; its answer is written long after.
            silentDone = true;
            firstAnswer = heldclock::Station::answerTo(w);
            lateAt = w.start + lateAfterMs;
            return QByteArray();
        }
        if (w.frame == frames.value(1)) {
            // Every copy of the second parameter refused, but only after the late answer.
            refusals << StationSim::exceptionAnswer(StationByte, quint8(w.frame.at(1)), 5);
            return QByteArray();
        }
        return heldclock::Station::answerTo(w);
    }
    qint64 nextStop() override { return lateAt >= 0 ? lateAt : refuseAt; }

private:
    const qint64 lateAfterMs;
    const qint64 refuseAfterMs;
    bool silentDone = false;
    QByteArray firstAnswer;
    QList<QByteArray> refusals;
};

} // namespace

class tst_lateanswer : public QObject
{
    Q_OBJECT

private slots:
    void lateAnswerNeverDoneOverARefusal_data();
    void lateAnswerNeverDoneOverARefusal();
};

void tst_lateanswer::lateAnswerNeverDoneOverARefusal_data()
{
    QTest::addColumn<int>("lateAfterMs");       // from the first frame
    QTest::addColumn<int>("refuseAfterMs");     // from the late answer
    QTest::newRow("answered 30 s late, refused 2 s after") << 30000 << 2000;
    QTest::newRow("answered 20 s late, refused 2 s after") << 20000 << 2000;
    QTest::newRow("answered 45 s late, refused 1 s after") << 45000 << 1000;
}

void tst_lateanswer::lateAnswerNeverDoneOverARefusal()
{
    QFETCH(int, lateAfterMs);
    QFETCH(int, refuseAfterMs);
    LateStation s(lateAfterMs, refuseAfterMs);
    // Writes answered at once before: the station's answer time is learned, so the guard after the
    // write is short (a fifth of a second and the margin), as it is at a station known for a while.
    for (const char *value : {"10", "11", "12"}) {
        s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SUSecDeep"), value, 0);
        const int earlier = s.link.operationId(s.ident, Kind::ConfigWrite);
        s.runUntil(s.now + 30000, [&] { return s.ends.contains(earlier); });
        QCOMPARE(s.ends.value(earlier).outcome, Outcome::Done);
    }
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "late", 0);
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SULogDeep"), "12", 0);
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SUSecDeep"), "3", 0);
    for (const RequestQueue::Request &r : s.link.queue().queued())
        s.frames << r.frame;
    QCOMPARE(s.frames.size(), 3);
    const int write = s.link.operationId(s.ident, Kind::ConfigWrite);
    QVERIFY(write != 0);
    while (s.now < 240000 && !s.ends.contains(write)) {
        s.runUntil(240000, [&] {
            return s.ends.contains(write) || s.isDue();
        });
        s.due();
    }
    QVERIFY2(s.ends.contains(write), "the write never ended");
    const SERIALPORTS::OperationEnd end = s.ends.value(write);
    QVERIFY2(end.outcome != Outcome::Done,
             qPrintable(QStringLiteral("done over a refused parameter: %1").arg(end.text)));
}

QTEST_GUILESS_MAIN(tst_lateanswer)
#include "tst_lateanswer.moc"
