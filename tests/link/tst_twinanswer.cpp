// A station that writes one answer twice while it works on the next request of the same function
// starts a shift: the second copy is taken for that request, and the link sees it does not fit (a
// WAN statistics part that repeats an earlier one) and ends the reading red in doubt. That answer
// is not the station's word that it finished the request it was taken for: the station may still
// work on it, and an operation started then waits for that work before it can be given up. The
// station answers it within its allowance counted from that work: it is never given up.
//
// On the link's own clock, against a station of the test's own (heldclock_fixture.h), at a 2 s
// interval. A failing row prints its timeline.

#include <QtTest>

#include "heldclock_fixture.h"
#include "station-sim/stationsim.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using heldclock::StationByte;
constexpr int IntervalMs = 2000;
constexpr qint64 TwinAfterMs = 200;

class TwinStation : public heldclock::Station
{
public:
    explicit TwinStation(qint64 secondPartMs)
        : heldclock::Station(IntervalMs)
        , secondPartMs(secondPartMs)
    {
        // The reading asks for its second part when the first comes.
        QObject::connect(&link, &SERIALPORTS::takeStatisticSSPD, &link, [this](const QByteArray &) {
            if (++parts == 1)
                link.sendReqStatisticSSPD(StationByte, ident, 1);
        });
    }

    qint64 twinAt = -1;
    QByteArray twin;

    void sendTwin()
    {
        note(QStringLiteral("station writes its first part's answer again"));
        link.slot_insertInBuf(StationSim::withCrc(twin), ident, heldclock::StationType);
        twinAt = -1;
    }

protected:
    qint64 workFor(const QByteArray &frame) override
    {
        // The reading's second part takes long; everything else 0.1 s.
        if (quint8(frame.at(1)) == 0x4B && ++wanFrames == 2)
            return secondPartMs;
        return 100;
    }
    void onAnswered(const Work &w, bool arrives) override
    {
        if (arrives && quint8(w.frame.at(1)) == 0x4B && twin.isEmpty()) {
            twin = answerTo(w);
            twinAt = now + TwinAfterMs;
        }
    }
    qint64 nextStop() override { return twinAt; }

private:
    const qint64 secondPartMs;
    int parts = 0;
    int wanFrames = 0;
};

} // namespace

class tst_twinanswer : public QObject
{
    Q_OBJECT

private slots:
    void notGivenUpBehindARejectedAnswer_data();
    void notGivenUpBehindARejectedAnswer();
};

void tst_twinanswer::notGivenUpBehindARejectedAnswer_data()
{
    QTest::addColumn<int>("secondPartMs");
    // Past four waits of the operation started after the doubt, counted from the doubt.
    QTest::newRow("second part worked 9 s") << 9000;
    QTest::newRow("second part worked 12 s") << 12000;
}

void tst_twinanswer::notGivenUpBehindARejectedAnswer()
{
    QFETCH(int, secondPartMs);
    TwinStation s(secondPartMs);
    const int reading = heldclock::startOperation(s, Kind::Statistic);
    s.runUntil(30000, [&] { return s.ends.contains(reading) || (s.twinAt >= 0 && s.now >= s.twinAt); });
    QVERIFY2(s.twinAt >= 0 && s.now >= s.twinAt, "the first part was never answered");
    s.sendTwin();
    QVERIFY2(s.ends.contains(reading), "the repeated part did not end the reading");
    QVERIFY(s.ends.value(reading).doubt);
    // The operator reads the log now; the station still works on the reading's second part.
    const int read = heldclock::startOperation(s, Kind::LogRead);
    s.runUntil(s.now + 60000, [&] { return s.ends.contains(read); });
    QVERIFY2(!s.ends.contains(read) || s.ends.value(read).outcome != Outcome::Lost,
             "given up while the station worked on the reading's second part");
    // And the station did answer it, behind that part.
    bool answered = false;
    for (const heldclock::Station::Work &w : s.works)
        answered = answered || (w.owner == read && w.worked);
    QVERIFY(answered);
}

QTEST_GUILESS_MAIN(tst_twinanswer)
#include "tst_twinanswer.moc"
