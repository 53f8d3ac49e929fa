// The queue's rules for the copies of a request whose operation ended (a cancel), on a clock of
// its own: how long the station may still be answering such a copy, counted from when.

#include "link/requestqueue.h"

#include <QtTest>

namespace {

const QByteArray A = QByteArray::fromHex("7f000001138801");      // 127.0.0.1:5000, station 1
constexpr int Interval = 5000;
constexpr quint8 Write = 0x41;
constexpr quint8 Status = 0x47;
constexpr int Cancelled = 1;
constexpr int Retry = 2;
constexpr int Behind = 10;

using Step = RequestQueue::Step;

QByteArray frame(quint8 function, char tag)
{
    return QByteArray::fromHex("01") + char(function) + QByteArray::fromHex("0001") + tag;
}

QString nameOf(Step step)
{
    static const char *const names[] = {"idle", "send", "resend", "lost", "reopen"};
    return QString::fromLatin1(names[int(step)]);
}

// The step that puts the station's next request out at `t`: a connection opened anew first when a
// cancelled copy of its function may still be answered.
RequestQueue::Decision sendAt(RequestQueue &q, qint64 t)
{
    const RequestQueue::Decision d = q.next(t);
    return d.step == Step::Reopen ? q.next(t) : d;
}

// `behind` writes, each written once at 0 and cancelled at once, which the station may still be
// working on; then a write written `copies` times one wait apart (from 0), then cancelled; or,
// with copies 0, its first copy written only after the cancel, at 0. Behind others, one copy at
// most: its resend would wait for their work.
void cancelWrite(RequestQueue &q, int copies, int behind = 0)
{
    q.setInterval(Interval);
    for (int i = 0; i < behind; ++i) {
        q.add(frame(Write, char('b' + i)), A, Behind + i);
        q.sent(sendAt(q, 0).request, 0);
        q.dropOwned(A, Behind + i, 0);
    }
    q.add(frame(Write, 'a'), A, Cancelled);
    if (copies == 0) {
        const RequestQueue::Decision d = sendAt(q, 0);
        q.dropOwned(A, Cancelled, 0);
        q.sent(d.request, 0);
        return;
    }
    for (int i = 0; i < copies; ++i)
        q.sent(sendAt(q, qint64(i) * Interval).request, qint64(i) * Interval);
    q.dropOwned(A, Cancelled, qint64(copies - 1) * Interval);
}

// The station could answer a request at all within its whole resend allowance: four waits. Of
// a station whose answer time is not known, each copy is owed that long and the quarter-second
// margin, one after the other, since it works one request at a time.
qint64 allowanceOf(const RequestQueue &q)
{
    return qint64(RequestQueue::MaxResends + 1) * q.waitMs(A, Write);
}

qint64 owedEndOf(const RequestQueue &q, int copies)
{
    return qMax(copies, 1) * (allowanceOf(q) + RequestQueue::LingerMarginMs);
}

// Until when the cancelled write's copies are awaited: its whole allowance from when the station
// can have worked off the writes before it, or while the station may still owe it, counted at
// most a minute from its first copy, whichever is later.
qint64 heldUntilOf(const RequestQueue &q, int copies, int behind)
{
    const qint64 work = allowanceOf(q) + RequestQueue::LingerMarginMs;
    const qint64 start = behind * work;
    const qint64 owed = start + qMax(copies, 1) * work;
    return qMax(start + allowanceOf(q), qMin(owed, qint64(RequestQueue::MaxOwedMs)));
}

} // namespace

class tst_queuerules : public QObject
{
    Q_OBJECT

private slots:
    void cancelledCopyHeldUntilItsAllowance_data();
    void cancelledCopyHeldUntilItsAllowance();
    void retryWaitsFromTheFirstSend_data();
    void retryWaitsFromTheFirstSend();
};

// Until the cancelled write's copies have had their time (each its whole allowance after the one
// before it), the station may still answer them, and a request of another function goes out on
// the same connection. Once that has passed unanswered, the write is lost like any request: the
// next request waits for the connection to be opened anew. A copy written only after the cancel
// counts from its own writing. Behind two cancelled writes (the station owes 40.5 s), a copy's
// allowance counts from when the station can have worked them off, and what it owes is counted at
// most a minute: its copy is awaited until 60.5 s, not 60.75 s.
void tst_queuerules::cancelledCopyHeldUntilItsAllowance_data()
{
    QTest::addColumn<int>("copies");        // written before the cancel; 0: one, just after it
    QTest::addColumn<int>("behind");        // cancelled writes before it
    QTest::addColumn<int>("askedAt");       // ms from the end of the allowance
    QTest::addColumn<QString>("step");      // for the status request asked then
    QTest::newRow("sent once, asked at the allowance's last moment") << 1 << 0 << -1 << "send";
    QTest::newRow("sent once, asked at its end") << 1 << 0 << 0 << "reopen";
    QTest::newRow("resent, asked at the second copy's last moment") << 2 << 0 << -1 << "send";
    QTest::newRow("resent, asked at its end") << 2 << 0 << 0 << "reopen";
    QTest::newRow("written after the cancel, asked at the allowance's last moment") << 0 << 0 << -1 << "send";
    QTest::newRow("written after the cancel, asked at its end") << 0 << 0 << 0 << "reopen";
    QTest::newRow("behind two, asked at the allowance's last moment") << 1 << 2 << -1 << "send";
    QTest::newRow("behind two, asked at its end") << 1 << 2 << 0 << "reopen";
    QTest::newRow("behind two, written after the cancel, asked at the last moment") << 0 << 2 << -1 << "send";
    QTest::newRow("behind two, written after the cancel, asked at its end") << 0 << 2 << 0 << "reopen";
}

void tst_queuerules::cancelledCopyHeldUntilItsAllowance()
{
    QFETCH(int, copies);
    QFETCH(int, behind);
    QFETCH(int, askedAt);
    RequestQueue q;
    cancelWrite(q, copies, behind);
    QVERIFY(q.isEmpty());
    const qint64 at = heldUntilOf(q, copies, behind) + askedAt;
    q.add(frame(Status, 's'), A, Retry);
    QTEST(nameOf(q.next(at).step), "step");
}

// A write resent once is cancelled and written again. The retry goes out on a connection opened
// anew, but a station that works one request at a time may still be busy with both cancelled
// copies, one after the other: the retry's own wait runs from then, also once the first copy's time
// has passed (the second's counts from the end of the first's, not from its own writing). Its
// answer, taken behind that work, took at most a request's whole allowance: the guard before the
// write's first clean answer follows that, not how long after the retry's writing it came.
void tst_queuerules::retryWaitsFromTheFirstSend_data()
{
    QTest::addColumn<int>("retryAt");
    QTest::newRow("retried at once") << Interval + 10;
    QTest::newRow("retried once the first copy's time passed") << 25000;
}

void tst_queuerules::retryWaitsFromTheFirstSend()
{
    QFETCH(int, retryAt);
    RequestQueue q;
    cancelWrite(q, 2);
    const qint64 owed = owedEndOf(q, 2);
    QVERIFY(retryAt < owed);
    const qint64 wait = q.waitMs(A, Write);
    const qint64 allowance = allowanceOf(q);
    q.add(frame(Write, 'b'), A, Retry);
    QCOMPARE(nameOf(q.next(retryAt).step), QStringLiteral("reopen"));
    const RequestQueue::Decision d = q.next(retryAt);
    QCOMPARE(nameOf(d.step), QStringLiteral("send"));
    q.sent(d.request, retryAt);
    const qint64 resentAt = q.wakeAt();
    QCOMPARE(resentAt, owed + wait);
    QCOMPARE(nameOf(q.next(resentAt - 1).step), QStringLiteral("idle"));
    QCOMPARE(nameOf(q.next(resentAt).step), QStringLiteral("resend"));
    QVERIFY(q.answer(A, Write, resentAt + 100).pairing == RequestQueue::Pairing::Taken);
    QCOMPARE(qint64(q.guardTime(A, Write)), allowance + RequestQueue::LingerMarginMs);
}

QTEST_GUILESS_MAIN(tst_queuerules)
#include "tst_queuerules.moc"
