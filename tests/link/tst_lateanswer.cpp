// A station that says nothing to a write's first frame and answers its resend at once, then, long
// after, writes an answer to that first frame on the connection open by then, and refuses the next
// parameter: the late answer must not be taken for the next parameter's success. The write ends
// red (in doubt, or refused), never "Запись конфигурации в ЦАТС завершена" with the station
// holding the old value.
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
        QObject::connect(&link, &SERIALPORTS::operationEnded, &link, [this](const SERIALPORTS::OperationEnd &e) {
            note(QStringLiteral("end of #%1: outcome %2, %3").arg(e.id).arg(int(e.outcome)).arg(e.text));
            ends.insert(e.id, e);
        });
    }

    QList<QByteArray> frames;           // the write's requests, in order
    QHash<int, SERIALPORTS::OperationEnd> ends;
    qint64 lateAt = -1;                 // the late answer to the first frame is written then

    void lateAnswer()
    {
        note(QStringLiteral("station writes its answer to the first frame, late"));
        link.slot_insertInBuf(StationSim::withCrc(firstAnswer), ident, heldclock::StationType);
        lateAt = -1;
    }

protected:
    qint64 workFor(const QByteArray &frame) override
    {
        // The second parameter's first frame is worked until it is refused, 2 s after the late
        // answer to the first frame.
        if (frame == frames.value(1) && !std::any_of(works.cbegin(), works.cend(),
                                                     [&](const Work &w) { return w.frame == frame; }))
            return std::max<qint64>(AnswerMs, works.first().start + lateAfterMs + refuseAfterMs - now);
        return AnswerMs;
    }
    QByteArray answerTo(const Work &w) override
    {
        if (w.frame == frames.value(0) && !silentDone) {
            // Silent to the first frame for now; its answer is written long after.
            silentDone = true;
            firstAnswer = heldclock::Station::answerTo(w);
            lateAt = w.start + lateAfterMs;
            return QByteArray();
        }
        if (w.frame == frames.value(1))
            return StationSim::exceptionAnswer(StationByte, quint8(w.frame.at(1)), 5);
        return heldclock::Station::answerTo(w);
    }
    qint64 nextStop() override { return lateAt; }

private:
    const qint64 lateAfterMs;
    const qint64 refuseAfterMs;
    bool silentDone = false;
    QByteArray firstAnswer;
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
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "late", 0);
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SULogDeep"), "12", 0);
    s.link.sendReqSetParam(StationByte, s.ident, QStringLiteral("ATC"), QStringLiteral("SUSecDeep"), "3", 0);
    for (const RequestQueue::Request &r : s.link.queue().queued())
        s.frames << r.frame;
    QCOMPARE(s.frames.size(), 3);
    const int write = s.link.operationId(s.ident, Kind::ConfigWrite);
    QVERIFY(write != 0);
    while (s.now < 240000 && !s.ends.contains(write)) {
        s.runUntil(240000, [&] { return s.ends.contains(write) || (s.lateAt >= 0 && s.now >= s.lateAt); });
        if (s.lateAt >= 0 && s.now >= s.lateAt)
            s.lateAnswer();
    }
    QVERIFY2(s.ends.contains(write), "the write never ended");
    const SERIALPORTS::OperationEnd end = s.ends.value(write);
    QVERIFY2(end.outcome != Outcome::Done,
             qPrintable(QStringLiteral("done over a refused parameter: %1").arg(end.text)));
}

QTEST_GUILESS_MAIN(tst_lateanswer)
#include "tst_lateanswer.moc"
