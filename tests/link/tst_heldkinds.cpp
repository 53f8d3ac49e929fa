// Whatever kind of operation ended while the station still works its copies, and however it ended
// (cancelled as its window cancels it, replaced by a new read, cancelled after it had all, done
// with a copy that lapsed), an operation with a wait window queued behind a status poll meanwhile
// is told held (operationHeld) from the moment it is queued. A time told never runs out before its
// request goes out (or the station can start on it) without a new notice, the last one is 0 or
// about when that really happened, and nothing is told held once the station has answered one of
// its requests: also when the request ahead is answered at once, when the poll was written before
// anything was held, and when the operation's next part waits behind polls.
//
// On the link's own clock (heldclock_fixture.h): a 2 s interval, the station takes 6 s for every
// request, and the first operation is cancelled at 3 s while the station is still at its first
// request and that request's resend. A failing row prints its timeline.

#include <QtTest>

#include <limits>

#include "frame/datsmsg.h"
#include "heldclock_fixture.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

using heldclock::StationByte;
constexpr int IntervalMs = 2000;
constexpr int WorkMs = 6000;
constexpr qint64 CancelAtMs = 3000;
constexpr int NoKind = -1;
// The station's second copy of a request, in the rows where it slows down, and its first.
constexpr int QuickMs = 3000;
constexpr int SlowedMs = 16000;

// How the first operation ends.
enum class End {
    Cancelled,      // at 3 s, as its window cancels it
    Replaced,       // at 3 s, by the next operation of its kind (a new log or configuration read)
    // A WAN reading cancelled at 3 s that has all with its first part (6 s): it ends then, and its
    // dialog is closed.
    HasAll,
    // Done while the station still works a copy of it that lapsed: the station answers its first
    // copy in 3 s and takes 16 s for its resend. The operator's cancel of a transfer leaves its
    // fragments going: a service information transfer ends so.
    DoneLapsed,
};

using heldclock::Told;

// When the station got, began on and answered an operation's first request.
struct FirstRequest {
    qint64 sent = -1;
    qint64 begun = -1;
    qint64 answered = -1;
};

// The station, with the WAN statistics and SIP subscribers dialogs as far as the link sees them:
// the WAN dialog asks for a reading's second part when its first comes and then has all, the SIP
// dialog has all with its first answer.
class KindsStation : public heldclock::Station
{
public:
    KindsStation(int pollMs, int pollEveryMs)
        : heldclock::Station(IntervalMs)
        , pollMs(pollMs)
        , pollEveryMs(pollEveryMs)
    {
        QObject::connect(&link, &SERIALPORTS::takeStatisticSSPD, &link, [this](const QByteArray &) {
            if (++wanParts < wanPartsAll)
                link.sendReqStatisticSSPD(StationByte, ident, 1);
            else
                link.askedAll(ident, Kind::Statistic, QStringLiteral("WAN done"));
        });
        QObject::connect(&link, &SERIALPORTS::takeInfoRegistrAbonents, &link, [this](const QByteArray &) {
            link.askedAll(ident, Kind::Abonents, QStringLiteral("SIP done"));
        });
    }

    // Queues the first request of an operation of that kind, as its window does; returns its number.
    int start(Kind kind)
    {
        if (kind == Kind::Statistic) {
            // "Выполнить" ends a reading cancelled before it.
            link.endOperation(ident, Kind::Statistic);
            wanParts = 0;
        }
        return heldclock::startOperation(*this, kind);
    }

    // The operator's cancel of the operation, as its window makes it.
    void cancel(Kind kind)
    {
        note(QStringLiteral("cancel of #%1").arg(link.operationId(ident, kind)));
        switch (kind) {
        case Kind::LogRead:
            link.endLogRead(ident, false);                  // LogReader::cancelReadingLog
            break;
        case Kind::Statistic:
            // Its dialog still takes the parts until the operator closes it, which ends the
            // reading: here at once, unless the reading has all with its first part (End::HasAll).
            link.cancelReading(ident, Kind::Statistic);
            if (wanPartsAll > 1)
                link.endOperation(ident, Kind::Statistic);
            break;
        case Kind::ServiceInfo:
            break;                                          // its fragments still go out
        default:
            link.endOperation(ident, kind);                 // configuration, SIP subscribers
            break;
        }
    }

    void poll()
    {
        link.sendReqReadStatus(StationByte, ident, 0, false, false);
        nextPoll = pollEveryMs > 0 ? now + pollEveryMs : -1;
    }

    QHash<int, FirstRequest> firsts;
    int wanPartsAll = 2;                // the parts the WAN dialog reads
    quint8 slowedFunction = 0;          // the function whose second copy takes SlowedMs

private:
    qint64 workFor(const QByteArray &frame) override
    {
        const quint8 function = DATSMsg::functionCode(frame);
        if (function == slowedFunction)
            return copies[frame]++ == 0 ? QuickMs : SlowedMs;
        return function == code(DATSFunction::ReadStatus) ? pollMs : WorkMs;
    }
    void onWritten(const Work &w) override
    {
        FirstRequest &f = firsts[w.owner];
        if (f.sent < 0) {
            f.sent = now;
            f.begun = w.start;
        }
    }
    void onAnswered(const Work &w, bool arrives) override
    {
        FirstRequest &f = firsts[w.owner];
        if (arrives && f.answered < 0)
            f.answered = now;
    }
    // The status timer polls again at its time.
    qint64 nextStop() override
    {
        if (nextPoll >= 0 && now >= nextPoll)
            poll();
        return nextPoll;
    }

    const int pollMs;
    const int pollEveryMs;
    qint64 nextPoll = -1;
    int wanParts = 0;
    QHash<QByteArray, int> copies;
};


QString kindName(int kind)
{
    switch (Kind(kind)) {
    case Kind::ConfigWrite: return QStringLiteral("configuration write");
    case Kind::ConfigRead: return QStringLiteral("configuration read");
    case Kind::LogRead: return QStringLiteral("log read");
    case Kind::Statistic: return QStringLiteral("WAN statistics");
    case Kind::Abonents: return QStringLiteral("SIP subscribers");
    case Kind::ServiceInfo: return QStringLiteral("service information");
    default: return QStringLiteral("?");
    }
}

} // namespace

class tst_heldkinds : public QObject
{
    Q_OBJECT

private slots:
    void heldBehindInterrupted_data();
    void heldBehindInterrupted();
};

void tst_heldkinds::heldBehindInterrupted_data()
{
    QTest::addColumn<int>("first");         // the operation interrupted
    QTest::addColumn<int>("end");           // and how it ends
    QTest::addColumn<int>("held");          // the operation watched
    QTest::addColumn<int>("behind");        // an operation with a window queued right after it
    QTest::addColumn<int>("pollMs");        // what the station takes for a status poll
    QTest::addColumn<int>("pollEveryMs");   // the status timer (0: one poll, at the cancel)
    QTest::addColumn<bool>("pollFirst");    // the watched operation is queued once the poll is written

    const QList<Kind> kinds{Kind::ConfigWrite, Kind::ConfigRead, Kind::LogRead,
                            Kind::Statistic, Kind::Abonents, Kind::ServiceInfo};
    auto row = [](Kind first, End end, Kind held, const char *how) -> QTestData & {
        const QByteArray name = (kindName(int(held)) + QStringLiteral(" after a ") + QLatin1String(how)
                                 + QLatin1Char(' ') + kindName(int(first))).toUtf8();
        return QTest::newRow(name.constData()) << int(first) << int(end) << int(held);
    };
    for (Kind first : kinds) {
        for (Kind held : kinds) {
            if (first == Kind::ServiceInfo)
                row(first, End::DoneLapsed, held, "done") << NoKind << WorkMs << 0 << false;
            else
                row(first, End::Cancelled, held, "cancelled") << NoKind << WorkMs << 0 << false;
        }
    }
    row(Kind::LogRead, End::Replaced, Kind::LogRead, "replaced") << NoKind << WorkMs << 0 << false;
    row(Kind::ConfigRead, End::Replaced, Kind::ConfigRead, "replaced") << NoKind << WorkMs << 0 << false;
    row(Kind::Statistic, End::HasAll, Kind::Abonents, "complete cancelled") << NoKind << WorkMs << 0 << false;
    row(Kind::Statistic, End::HasAll, Kind::LogRead, "complete cancelled") << NoKind << WorkMs << 0 << false;
    row(Kind::Abonents, End::DoneLapsed, Kind::Statistic, "done") << NoKind << WorkMs << 0 << false;
    // The poll ahead is answered at once: the wait ends long before the time told.
    QTest::newRow("poll answered at once") << int(Kind::LogRead) << int(End::Cancelled) << int(Kind::Abonents)
                                           << NoKind << 100 << 0 << false;
    // The poll is written before anything is held: the cancelled work is still before it.
    QTest::newRow("queued once the poll is written") << int(Kind::LogRead) << int(End::Cancelled)
                                                     << int(Kind::Statistic) << NoKind << WorkMs << 0 << true;
    QTest::newRow("write queued once the poll is written") << int(Kind::ConfigWrite) << int(End::Cancelled)
                                                           << int(Kind::ConfigWrite) << NoKind << WorkMs << 0
                                                           << true;
    // A WAN reading of two parts with the station polled every 2 s, and a SIP reading queued behind
    // it, still held when the WAN reading's second part waits behind a poll.
    QTest::newRow("reading of two parts among polls") << int(Kind::LogRead) << int(End::Cancelled)
                                                      << int(Kind::Statistic) << int(Kind::Abonents) << 500
                                                      << IntervalMs << false;
}

void tst_heldkinds::heldBehindInterrupted()
{
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(int, held);
    QFETCH(int, behind);
    QFETCH(int, pollMs);
    QFETCH(int, pollEveryMs);
    QFETCH(bool, pollFirst);

    KindsStation s(pollMs, pollEveryMs);
    if (End(end) == End::HasAll) {
        s.wanPartsAll = 1;
        s.ordinary.wanRecordsPerAnswer = 2;
    }
    if (End(end) == End::DoneLapsed)
        s.slowedFunction = code(Kind(first) == Kind::ServiceInfo ? DATSFunction::ServiceInfo
                                                                 : DATSFunction::RegistrAbonents);
    const int interrupted = s.start(Kind(first));
    QVERIFY(interrupted != 0);
    s.runUntil(CancelAtMs);
    QVERIFY2(s.firsts.value(interrupted).sent == 0, "the first operation's request did not go out at once");
    switch (End(end)) {
    case End::Cancelled:
        s.cancel(Kind(first));
        break;
    case End::HasAll:
        s.cancel(Kind(first));
        s.runUntil(s.now + 60000, [&] { return !s.link.operationRunning(s.ident, Kind(first)); });
        s.link.endOperation(s.ident, Kind(first));      // its dialog closed
        break;
    case End::DoneLapsed:
        if (Kind(first) == Kind::ServiceInfo)
            s.cancel(Kind(first));                      // which leaves it going
        s.runUntil(s.now + 60000, [&] { return s.ends.contains(interrupted); });
        QVERIFY(s.ends.contains(interrupted));
        QCOMPARE(s.ends.value(interrupted).outcome, Outcome::Done);
        break;
    case End::Replaced:
        break;
    }
    QVERIFY(!s.link.operationRunning(s.ident, Kind(first)) || End(end) == End::Replaced);
    s.poll();
    if (pollFirst)
        s.runUntil(s.now + heldclock::StepMs);
    const int watched = s.start(Kind(held));
    const qint64 queuedAt = s.now;
    QVERIFY(watched != 0 && watched != interrupted);
    QVERIFY(!s.link.operationRunning(s.ident, Kind(first)) || Kind(first) == Kind(held));
    const int second = behind == NoKind ? 0 : s.start(Kind(behind));

    // Until its first request is answered; a WAN reading of two parts, until it ends.
    const bool twoParts = Kind(held) == Kind::Statistic;
    s.runUntil(s.now + 180000, [&] {
        return s.firsts.value(watched).answered >= 0 && (!twoParts || s.ends.contains(watched));
    });

    const FirstRequest f = s.firsts.value(watched);
    QVERIFY2(f.answered >= 0, "the station never answered the operation's first request");
    QVERIFY(!s.ends.contains(watched) || s.ends.value(watched).outcome != Outcome::Lost);
    QVERIFY2(f.begun > queuedAt, "it did not wait for the station");
    const QList<Told> told = s.told.value(watched);
    QVERIFY2(!told.isEmpty(), "never told held");
    QVERIFY2(told.first().at == queuedAt && told.first().ms > 0,
             qPrintable(QStringLiteral("queued at %1 ms, told %2").arg(queuedAt).arg(heldclock::toldText(told))));

    const qint64 slack = IntervalMs + RequestQueue::LingerMarginMs;
    // Nothing is held once the station has answered one of its requests.
    for (const Told &t : told)
        QVERIFY2(t.ms <= 0 || t.at < f.answered,
                 qPrintable(QStringLiteral("told %1 ms at %2 ms, after its first answer at %3 ms")
                                .arg(t.ms).arg(t.at).arg(f.answered)));
    // A time told runs out only with its wait, or with a new notice.
    const QString untold = heldclock::runsOutUntold(told, f.sent, f.begun);
    QVERIFY2(untold.isEmpty(), qPrintable(untold + QStringLiteral(", told ") + heldclock::toldText(told)));
    // The last notice ends about when the wait really ended, or says it is over.
    const Told &last = told.last();
    QVERIFY2(last.ms == 0 || last.at + last.ms <= f.begun + slack,
             qPrintable(QStringLiteral("the station began on it at %1 ms, told %2").arg(f.begun)
                            .arg(heldclock::toldText(told))));
    if (second != 0) {
        // The one behind it was held meanwhile, so the station's interrupted work was still in view.
        QVERIFY(!s.told.value(second).isEmpty());
        QVERIFY2(f.answered <= s.firsts.value(second).sent, "the second operation went first");
    }
}

QTEST_GUILESS_MAIN(tst_heldkinds)
#include "tst_heldkinds.moc"
