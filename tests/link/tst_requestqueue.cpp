// The queue rule on its own: duplicates, the head's sends and resends, loss, and which answer
// takes the head off.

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
    void answerTakesOnlyItsStationsHead();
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

void tst_requestqueue::answerTakesOnlyItsStationsHead()
{
    RequestQueue q;
    q.add(frame(0x47), A);
    q.add(frame(0x47), B);
    QCOMPARE(q.next().step, Step::Send);
    QVERIFY(!q.answer(B));                          // out of turn: A keeps the head
    QCOMPARE(q.idents(), (QList<QByteArray>{A, B}));
    QVERIFY(q.answer(A2));                          // same place, other station byte
    QCOMPARE(q.idents(), QList<QByteArray>{B});
    QCOMPARE(q.next().step, Step::Send);            // B answered meanwhile: sent, not resent
    QVERIFY(q.answer(B));
    QVERIFY(q.isEmpty());
    QVERIFY(q.answer(A));                           // nothing waits: go on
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
