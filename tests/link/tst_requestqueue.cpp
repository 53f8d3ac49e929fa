// The queue rule on its own: duplicates, the head's sends and resends, loss, and which request
// an answer answers.

#include "link/requestqueue.h"

#include <QtTest>

namespace {

const QByteArray A = QByteArray::fromHex("7f000001138801");      // 127.0.0.1:5000, station 1
const QByteArray A2 = QByteArray::fromHex("7f000001138809");     // same place, station byte 9
const QByteArray B = QByteArray::fromHex("7f000001138902");      // 127.0.0.1:5001, station 2

QByteArray frame(quint8 code, char tag = 0)
{
    return QByteArray::fromHex("01") + char(code) + QByteArray::fromHex("0001") + tag;
}

}   // namespace

namespace QTest {
template <>
char *toString(const RequestQueue::Step &step)
{
    return qstrdup(QByteArray::number(int(step)).constData());
}
}   // namespace QTest

namespace {

using Step = RequestQueue::Step;

QList<Step> ticks(RequestQueue &q, int n)
{
    QList<Step> out;
    for (int i = 0; i < n; ++i)
        out << q.next().step;
    return out;
}

} // namespace

class tst_requestqueue : public QObject
{
    Q_OBJECT

private slots:
    void duplicates_data();
    void duplicates();
    void resendThenLoss();
    void pairing_data();
    void pairing();
    void slowStationKeepsStep();
    void newHeadGetsFullAllowance();
};

void tst_requestqueue::duplicates_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<QByteArray>>("idents");
    QTest::addColumn<int>("queued");
    const QByteArray s = frame(0x47), s2 = frame(0x47, 1), f = frame(0x58, 7);
    QTest::newRow("same frame, same station") << QList<QByteArray>{s, s} << QList<QByteArray>{A, A} << 1;
    QTest::newRow("same frame, other station") << QList<QByteArray>{s, s} << QList<QByteArray>{A, B} << 2;
    QTest::newRow("copy behind another station's") << QList<QByteArray>{s, s, s} << QList<QByteArray>{B, A, A} << 2;
    QTest::newRow("other frames") << QList<QByteArray>{s, s2} << QList<QByteArray>{A, A} << 2;
    QTest::newRow("service fragments repeat") << QList<QByteArray>{f, f, f} << QList<QByteArray>{A, A, A} << 3;
}

void tst_requestqueue::duplicates()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<QByteArray>, idents);
    QFETCH(int, queued);
    RequestQueue q;
    for (int i = 0; i < frames.size(); ++i)
        q.add(frames.at(i), idents.at(i));
    QCOMPARE(q.size(), queued);
}

void tst_requestqueue::resendThenLoss()
{
    RequestQueue q;
    QCOMPARE(q.next().step, Step::Idle);
    q.add(frame(0x47), A);
    q.add(frame(0x48), A);
    q.add(frame(0x47), B);
    QCOMPARE(ticks(q, 4), (QList<Step>{Step::Send, Step::Resend, Step::Resend, Step::Resend}));
    QCOMPARE(q.resends(), 3);
    const RequestQueue::Decision lost = q.next();
    QCOMPARE(lost.step, Step::Lost);
    QCOMPARE(lost.request.ATCIDent, A);
    QCOMPARE(q.idents(), QList<QByteArray>{B});     // all of A's requests are gone
}

// A script of queue events, one letter each, and what every answer paired with:
//   a/b/s  queue a 0x46 for A (a, b: two requests told apart by a tag) or a 0x47 for A (s)
//   B      queue a 0x47 for B
//   t      send tick, u unwritten send tick (no connection), n step after an answer
//   1/2/3  an answer from A of 0x46 / 0x47 / exception 0xC6; 9 a 0x46 from A's place, byte 9
//   4      an answer of 0x47 from B
//   L      drop every request of A (lost); x close A's connection; +N the clock moves N ms
// Pairings: T taken, D duplicate, L late, U unasked; the tag of the request taken in ().
void tst_requestqueue::pairing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("pairings");
    QTest::addColumn<int>("left");      // requests left in the queue
    QTest::newRow("answer takes the request sent") << "at1" << "T(a)" << 0;
    QTest::newRow("never sent: nothing to take") << "a1" << "U" << 1;
    QTest::newRow("unwritten send: nothing to take") << "au1" << "U" << 1;
    QTest::newRow("other function") << "at2" << "U" << 1;
    QTest::newRow("other station byte") << "at9" << "U" << 1;
    QTest::newRow("other station") << "atB4" << "U" << 2;
    QTest::newRow("exception of the function") << "at3" << "T(a)" << 0;
    QTest::newRow("resent, both answered, next waits") << "abtt1n1n" << "T(a)D" << 1;
    QTest::newRow("resent: second answer never taken by the next") << "abtt1+6000tn1" << "T(a)D" << 1;
    QTest::newRow("late answer after a loss") << "atttt" "L" "bt" "1111" "1" << "LLLLT(b)" << 0;
    QTest::newRow("skipped send forgotten") << "stL" "at1" << "T(a)" << 0;
    QTest::newRow("closed connection forgets its sends") << "atxL" "bt1" << "T(b)" << 0;
    QTest::newRow("old sends forgotten") << "atttt" "L+61000" "bt1" << "T(b)" << 0;
}

void tst_requestqueue::pairing()
{
    QFETCH(QString, script);
    RequestQueue q;
    q.setInterval(5000);
    qint64 now = 0;
    QString got;
    auto step = [&](RequestQueue::Trigger trigger, bool written) {
        const RequestQueue::Decision d = q.next(trigger, now);
        if (written && (d.step == Step::Send || d.step == Step::Resend))
            q.sent(d.request, now);
    };
    auto answer = [&](const QByteArray &from, quint8 function) {
        const RequestQueue::Answer a = q.answer(from, function, now);
        static const char letters[] = "TDLU";
        got += QLatin1Char(letters[int(a.pairing)]);
        if (a.pairing == RequestQueue::Pairing::Taken)
            got += QStringLiteral("(%1)").arg(QLatin1Char(a.request.frame.at(4)));
    };
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('+')) {
            int j = i + 1;
            while (j < script.size() && script.at(j).isDigit())
                ++j;
            now += script.mid(i + 1, j - i - 1).toLongLong();
            i = j - 1;
            continue;
        }
        switch (c.toLatin1()) {
        case 'a': q.add(frame(0x46, 'a'), A); break;
        case 'b': q.add(frame(0x46, 'b'), A); break;
        case 's': q.add(frame(0x47, 's'), A); break;
        case 'B': q.add(frame(0x47, 'B'), B); break;
        case 't': step(RequestQueue::Trigger::Timer, true); break;
        case 'u': step(RequestQueue::Trigger::Timer, false); break;
        case 'n': step(RequestQueue::Trigger::Answer, true); break;
        case '1': answer(A, 0x46); break;
        case '2': answer(A, 0x47); break;
        case '3': answer(A, 0xC6); break;
        case '9': answer(A2, 0x46); break;
        case '4': answer(B, 0x47); break;
        case 'L': q.dropStation(A); break;
        case 'x': q.forgetSends(A); break;
        default: QFAIL("bad script");
        }
    }
    QTEST(got, "pairings");
    QTEST(q.size(), "left");
}

// A station slower than the send interval: each request is resent and both copies are answered.
// The next request waits for the second answer, or for the next tick, and is never answered by it.
void tst_requestqueue::slowStationKeepsStep()
{
    RequestQueue q;
    q.setInterval(5000);
    q.add(frame(0x46, 'a'), A);
    q.add(frame(0x46, 'b'), A);
    auto sendAt = [&q](qint64 now, Step expected) {
        const RequestQueue::Decision d = q.next(RequestQueue::Trigger::Timer, now);
        QCOMPARE(d.step, expected);
        q.sent(d.request, now);
    };
    sendAt(0, Step::Send);
    sendAt(5000, Step::Resend);
    QCOMPARE(q.answer(A, 0x46, 6000).pairing, RequestQueue::Pairing::Taken);
    // Right after the answer, b must wait: a's resend is still to be answered.
    QCOMPARE(q.next(RequestQueue::Trigger::Answer, 6000).step, Step::Idle);
    QCOMPARE(q.answer(A, 0x46, 11000).pairing, RequestQueue::Pairing::Duplicate);
    QCOMPARE(q.awaitedSends(A), 0);
    const RequestQueue::Decision d = q.next(RequestQueue::Trigger::Answer, 11000);
    QCOMPARE(d.step, Step::Send);
    QCOMPARE(d.request.frame, frame(0x46, 'b'));
}

void tst_requestqueue::newHeadGetsFullAllowance()
{
    RequestQueue q;
    q.add(frame(0x47), A);
    QCOMPARE(q.next().step, Step::Send);            // sent, never answered
    q.dropStation(A);                               // the operator cancels
    q.add(frame(0x48), A);
    QCOMPARE(ticks(q, 5), (QList<Step>{Step::Send, Step::Resend, Step::Resend, Step::Resend, Step::Lost}));
    QVERIFY(q.isEmpty());
    QVERIFY(!q.contains(A));
}

QTEST_GUILESS_MAIN(tst_requestqueue)
#include "tst_requestqueue.moc"
