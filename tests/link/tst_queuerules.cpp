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

// A write written `copies` times one wait apart (from 0), then cancelled; or, with copies 0, its
// first copy written only after the cancel, at 0.
void cancelWrite(RequestQueue &q, int copies)
{
    q.setInterval(Interval);
    q.add(frame(Write, 'a'), A, Cancelled);
    if (copies == 0) {
        const RequestQueue::Decision d = q.next(0);
        q.dropOwned(A, Cancelled, 0);
        q.sent(d.request, 0);
        return;
    }
    for (int i = 0; i < copies; ++i) {
        const RequestQueue::Decision d = q.next(qint64(i) * Interval);
        q.sent(d.request, qint64(i) * Interval);
    }
    q.dropOwned(A, Cancelled, qint64(copies - 1) * Interval);
}

// The station could answer a request at all within its whole resend allowance: four waits.
qint64 allowanceOf(const RequestQueue &q)
{
    return qint64(RequestQueue::MaxResends + 1) * q.waitMs(A, Write);
}

} // namespace

class tst_queuerules : public QObject
{
    Q_OBJECT

private slots:
    void cancelledCopyHeldUntilItsAllowance_data();
    void cancelledCopyHeldUntilItsAllowance();
    void retryWaitsFromTheFirstSend();
};

// Until the cancelled write's allowance, counted from its first copy, has passed, the station may
// still answer it, and a request of another function goes out on the same connection. Once it
// has passed unanswered, the write is lost like any request: the next request waits for the
// connection to be opened anew. A copy written only after the cancel counts its allowance from
// its own writing.
void tst_queuerules::cancelledCopyHeldUntilItsAllowance_data()
{
    QTest::addColumn<int>("copies");        // written before the cancel; 0: one, just after it
    QTest::addColumn<int>("askedAt");       // ms from the end of the allowance
    QTest::addColumn<QString>("step");      // for the status request asked then
    QTest::newRow("sent once, asked at the allowance's last moment") << 1 << -1 << "send";
    QTest::newRow("sent once, asked at its end") << 1 << 0 << "reopen";
    QTest::newRow("resent, asked at the first copy's allowance's last moment") << 2 << -1 << "send";
    QTest::newRow("resent, asked at its end") << 2 << 0 << "reopen";
    QTest::newRow("written after the cancel, asked at the allowance's last moment") << 0 << -1 << "send";
    QTest::newRow("written after the cancel, asked at its end") << 0 << 0 << "reopen";
}

void tst_queuerules::cancelledCopyHeldUntilItsAllowance()
{
    QFETCH(int, copies);
    QFETCH(int, askedAt);
    RequestQueue q;
    cancelWrite(q, copies);
    QVERIFY(q.isEmpty());
    const qint64 at = allowanceOf(q) + askedAt;
    q.add(frame(Status, 's'), A, Retry);
    QTEST(nameOf(q.next(at).step), "step");
}

// A write resent once is cancelled and written again at once. The retry goes out on a connection
// opened anew, but a station that works one request at a time may still be busy with the
// cancelled copies until their allowance ends, counted from the first copy: the retry's own wait
// runs from then, not from the end of an allowance counted from the later copy.
void tst_queuerules::retryWaitsFromTheFirstSend()
{
    RequestQueue q;
    cancelWrite(q, 2);
    const qint64 allowance = allowanceOf(q);
    const qint64 wait = q.waitMs(A, Write);
    q.add(frame(Write, 'b'), A, Retry);
    const qint64 retryAt = Interval + 10;
    QCOMPARE(nameOf(q.next(retryAt).step), QStringLiteral("reopen"));
    const RequestQueue::Decision d = q.next(retryAt);
    QCOMPARE(nameOf(d.step), QStringLiteral("send"));
    q.sent(d.request, retryAt);
    const qint64 resentAt = q.wakeAt();
    QVERIFY2(resentAt >= allowance + wait, QByteArray::number(resentAt));
    QVERIFY2(resentAt < Interval + allowance + wait, QByteArray::number(resentAt));
    QCOMPARE(nameOf(q.next(resentAt - 1).step), QStringLiteral("idle"));
    QCOMPARE(nameOf(q.next(resentAt).step), QStringLiteral("resend"));
}

QTEST_GUILESS_MAIN(tst_queuerules)
#include "tst_queuerules.moc"
