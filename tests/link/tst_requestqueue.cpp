// The queue rule on its own, on a clock of its own: duplicates, sends, resends and loss, the
// station's learned wait, and which request an answer answers.

#include "link/requestqueue.h"

#include <QtTest>

#include <functional>
#include <map>
#include <tuple>

namespace {

const QByteArray A = QByteArray::fromHex("7f000001138801");      // 127.0.0.1:5000, station 1
const QByteArray A2 = QByteArray::fromHex("7f000001138809");     // same place, station byte 9
const QByteArray B = QByteArray::fromHex("7f000001138902");      // 127.0.0.1:5001, station 2
constexpr int Interval = 5000;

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
using Pairing = RequestQueue::Pairing;

// A queue on a clock of its own: `at` runs its steps at a time, writing every send.
struct Clocked {
    RequestQueue q;
    qint64 now = 0;
    int written = 0;
    Clocked() { q.setInterval(Interval); }
    // The steps due at `t`, every send written; the steps taken, in order.
    QList<Step> at(qint64 t, bool write = true)
    {
        now = t;
        QList<Step> steps;
        for (RequestQueue::Decision d = q.next(now); d.step != Step::Idle; d = q.next(now)) {
            steps << d.step;
            if (write && d.step != Step::Lost && d.step != Step::Reopen) {
                q.sent(d.request, now);
                ++written;
            }
        }
        return steps;
    }
    Pairing answer(qint64 t, const QByteArray &from, quint8 function)
    {
        now = t;
        return q.answer(from, function, now).pairing;
    }
};


// A station on the fake clock: it answers every copy it receives, in order, one at a time, each
// after the answer time its function has at that moment; a frame can be lost on the way. It
// counts the answers the queue takes for a request they do not answer.
struct StationModel {
    Clocked c;
    std::function<int(quint8 function, int number)> answerTime;   // by function and request number
    QSet<int> lostCopies;                   // numbers of the frames (counted from 1) lost on the way
    QSet<int> ignored;                      // requests it never answers (nor works on)
    qint64 lostAt = -1;                     // when the queue gave the station up last
    std::multimap<qint64, QByteArray> answers;
    qint64 free = 0;
    int received = 0;
    int taken = 0;
    int misfiled = 0;
    int lost = 0;
    int reopens = 0;
    qint64 last = 0;                        // the time run() ended at
    QList<qint64> sendTimes;                // of every frame written, with its request number
    QList<int> sendNumbers;

    static QByteArray request(quint8 function, int number)
    {
        return QByteArray::fromHex("01") + char(function) + QByteArray::fromHex("0002") + char(number >> 8)
               + char(number & 0xFF);
    }
    static int numberOf(const QByteArray &f) { return (quint8(f.at(4)) << 8) | quint8(f.at(5)); }

    void receive(const QByteArray &f, qint64 t)
    {
        sendTimes << t;
        sendNumbers << numberOf(f);
        if (lostCopies.contains(++received) || ignored.contains(numberOf(f)))
            return;
        const qint64 done = std::max(t, free) + answerTime(quint8(f.at(1)), numberOf(f));
        free = done;
        answers.emplace(done, f);
    }
    void steps(qint64 t)
    {
        for (RequestQueue::Decision d = c.q.next(t); d.step != Step::Idle; d = c.q.next(t)) {
            if (d.step == Step::Lost) {
                ++lost;
                lostAt = t;
                continue;
            }
            if (d.step == Step::Reopen) {
                answers.clear();        // what the station owes on the old connection never comes
                ++reopens;
                continue;
            }
            c.q.sent(d.request, t);
            receive(d.request.frame, t);
        }
    }
    // Requests (function, number) added at their times; runs until everything is answered.
    void run(const QList<std::tuple<qint64, quint8, int>> &adds, qint64 from = 0)
    {
        int nextAdd = 0;
        qint64 t = from;
        for (int guard = 0; guard < 100000; ++guard) {
            while (nextAdd < adds.size() && std::get<0>(adds.at(nextAdd)) <= t) {
                c.q.add(request(std::get<1>(adds.at(nextAdd)), std::get<2>(adds.at(nextAdd))), A);
                ++nextAdd;
            }
            while (!answers.empty() && answers.begin()->first <= t) {
                const QByteArray f = answers.begin()->second;
                answers.erase(answers.begin());
                const RequestQueue::Answer a = c.q.answer(A, quint8(f.at(1)), t);
                if (a.pairing == Pairing::Taken) {
                    ++taken;
                    if (a.request.frame != f)
                        ++misfiled;
                }
            }
            steps(t);
            last = t;
            qint64 next = c.q.wakeAt();
            if (!answers.empty())
                next = next < 0 ? answers.begin()->first : std::min(next, answers.begin()->first);
            if (nextAdd < adds.size())
                next = next < 0 ? std::get<0>(adds.at(nextAdd)) : std::min(next, std::get<0>(adds.at(nextAdd)));
            if (next < 0)
                return;
            t = std::max(next, t + 1);
        }
    }
};
} // namespace

class tst_requestqueue : public QObject
{
    Q_OBJECT

private slots:
    void duplicates_data();
    void duplicates();
    void resendThenLoss();
    void stalledStationHoldsNoOneBack();
    void lostFrameHoldsTheFleetBriefly();
    void pairing_data();
    void pairing();
    void slowStationGetsOneCopy();
    void waitFollowsAnswerTime_data();
    void waitFollowsAnswerTime();
    void longWaitIsKept();
    void answerTimeChanges_data();
    void answerTimeChanges();
    void cancelThenRetry_data();
    void cancelThenRetry();
    void retryWhileTheStationWorks_data();
    void retryWhileTheStationWorks();
    void cancelledCopyPastItsAllowance_data();
    void cancelledCopyPastItsAllowance();
    void guardFollowsTheFunctionsLastAnswer();
    void busyStationIsNeverGivenUp_data();
    void busyStationIsNeverGivenUp();
    void silentStationGivenUpWithinTheBound_data();
    void silentStationGivenUpWithinTheBound();
    void statusAnswersDoNotMoveALinger();
    void lateCopyStartsTheQuietAgain();
    void owedWorkRules();
    void silentAfterCancelAndRetryCycles_data();
    void silentAfterCancelAndRetryCycles();
    void guardBeforeAFirstCleanSample_data();
    void guardBeforeAFirstCleanSample();
    void droppedFramesCostTheSameEachTime_data();
    void droppedFramesCostTheSameEachTime();
    void lateAnswerBehindOwedWorkGuards_data();
    void lateAnswerBehindOwedWorkGuards();
    void rejectedAnswerSettlesNothing_data();
    void rejectedAnswerSettlesNothing();
    void droppedFrameCostsTwoWaits();
    void unreachableStationHoldsNoOne();
    void cleanSampleEndsBackoff();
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

// A silent station: a send and three resends one wait apart, then it is lost, all of it leaves,
// and nothing sent to it is awaited any more. Nothing is resent before its wait has run out.
void tst_requestqueue::resendThenLoss()
{
    Clocked c;
    QCOMPARE(c.at(0), QList<Step>());
    c.q.add(frame(0x47), A);
    c.q.add(frame(0x48), A);
    QCOMPARE(c.at(0), QList<Step>{Step::Send});
    QCOMPARE(c.at(Interval - 1), QList<Step>());
    QCOMPARE(c.q.wakeAt(), qint64(Interval));
    QCOMPARE(c.at(Interval), QList<Step>{Step::Resend});
    QCOMPARE(c.at(2 * Interval), QList<Step>{Step::Resend});
    QCOMPARE(c.at(3 * Interval), QList<Step>{Step::Resend});
    QCOMPARE(c.at(4 * Interval - 1), QList<Step>());
    QCOMPARE(c.at(4 * Interval), QList<Step>{Step::Lost});
    QVERIFY(c.q.isEmpty());
    QCOMPARE(c.q.awaitedSends(A), 0);
    // Its next request gets the full allowance again.
    c.q.add(frame(0x47), A);
    QCOMPARE(c.at(4 * Interval), QList<Step>{Step::Send});
    QCOMPARE(c.answer(4 * Interval + 10, A, 0x47), Pairing::Taken);
}

// One request is fresh in flight at a time; one whose wait ran out is resent on its own time and
// no longer holds the other stations back, which keep their own order.
void tst_requestqueue::stalledStationHoldsNoOneBack()
{
    Clocked c;
    c.q.add(frame(0x47), A);
    c.q.add(frame(0x48), A);
    c.q.add(frame(0x47), B);
    c.q.add(frame(0x48), B);
    QCOMPARE(c.at(0), QList<Step>{Step::Send});                     // A's first
    QCOMPARE(c.at(100), QList<Step>());                             // B waits for it
    QCOMPARE(c.at(Interval), (QList<Step>{Step::Resend, Step::Send}));     // A again, then B's first
    QCOMPARE(c.q.frames().at(2), frame(0x47));
    QCOMPARE(c.answer(Interval + 10, B, 0x47), Pairing::Taken);
    QCOMPARE(c.at(Interval + 10), QList<Step>{Step::Send});         // B's second, not A's
    RequestQueue::Request flying;
    QVERIFY(c.q.inFlightTo(B, &flying));
    QCOMPARE(flying.frame, frame(0x48));
    QCOMPARE(c.answer(Interval + 20, B, 0x48), Pairing::Taken);
    QCOMPARE(c.at(2 * Interval), QList<Step>{Step::Resend});
    QCOMPARE(c.at(3 * Interval), QList<Step>{Step::Resend});
    QCOMPARE(c.at(4 * Interval), QList<Step>{Step::Lost});
    QVERIFY(c.q.isEmpty());
}

// A station with a known answer time (10 ms) loses a request: the others go on once it is over
// that time by four variations and the margin; the lost request is resent after its whole wait.
void tst_requestqueue::lostFrameHoldsTheFleetBriefly()
{
    Clocked c;
    c.q.add(frame(0x47), A);
    c.at(0);
    QCOMPARE(c.answer(10, A, 0x47), Pairing::Taken);
    c.q.add(frame(0x48), A);
    c.q.add(frame(0x47), B);
    QCOMPARE(c.at(10), QList<Step>{Step::Send});
    const int hold = 10 + 4 * 5 + RequestQueue::LingerMarginMs;
    QCOMPARE(c.q.wakeAt(), qint64(10 + hold));
    QCOMPARE(c.at(10 + hold - 1), QList<Step>());
    QCOMPARE(c.at(10 + hold), QList<Step>{Step::Send});             // B's, A's still awaited
    QCOMPARE(c.q.wakeAt(), qint64(10 + Interval));                  // A's resend, due before B's
    QCOMPARE(c.answer(10 + hold + 5, B, 0x47), Pairing::Taken);
    QCOMPARE(c.at(10 + Interval - 1), QList<Step>());
    QCOMPARE(c.at(10 + Interval), QList<Step>{Step::Resend});       // never sooner than the interval
    QCOMPARE(c.answer(10 + Interval + 10, A, 0x48), Pairing::Taken);
    QVERIFY(c.q.isEmpty());
}

// A script of queue events, one letter each, on the clock, and what every answer paired with:
//   a/b/c/d  queue a 0x46 for A, told apart by a tag; s a 0x47 for A; B a 0x47 for B
//   t        the steps due now, every send written; u the same, nothing written (no connection)
//   1/2/3    an answer from A of 0x46 / 0x47 / exception 0xC6; 9 a 0x46 from A's place, byte 9
//   4        an answer of 0x47 from B
//   L        drop every request of A (the operator); k the operation of A's requests ends
//   g        the 0x46 answer just taken is in doubt (an empty last part): A's 0x46 is guarded
//   x        A's connection closes; +N the clock moves
// Pairings: T taken, D duplicate, L late, U unasked; the tag of the request taken in ().
void tst_requestqueue::pairing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("pairings");
    QTest::addColumn<int>("left");      // requests left in the queue
    QTest::addColumn<int>("written");   // frames written
    QTest::newRow("answer takes the request sent") << "at1" << "T(a)" << 0 << 1;
    QTest::newRow("never sent: nothing to take") << "a1" << "U" << 1 << 0;
    QTest::newRow("unwritten send: nothing to take") << "au1" << "U" << 1 << 0;
    QTest::newRow("other function") << "at2" << "U" << 1 << 1;
    QTest::newRow("other station byte") << "at9" << "U" << 1 << 1;
    QTest::newRow("other station") << "atB4" << "U" << 2 << 1;
    QTest::newRow("exception of the function") << "at3" << "T(a)" << 0 << 1;
    // Before any sample: the copy lingers one (doubled) wait; its answer is a duplicate.
    QTest::newRow("resent, both answered, next waits") << "abt+5000t1t+1000t1t1" << "T(a)DT(b)" << 0 << 3;
    // The other copy is awaited as long as the answer took from the first send, and a margin;
    // after that its function's next request goes out on a new connection (R).
    QTest::newRow("resent, one answered, next after the linger")
        << "abt+5000t1t+5250t1" << "T(a)RT(b)" << 0 << 3;
    QTest::newRow("resent, one answered, next held until then")
        << "abt+5000t1t+5249t1" << "T(a)D" << 1 << 2;
    // After a sample (1000 ms, variation 500) the copy is awaited four variations longer: the
    // answer took 5010 ms from the first send, so 5010 + 2000 + 250 from it.
    QTest::newRow("resent after a sample, next held four variations longer")
        << "at+1000 1" "bt+5000t+10 1" "ct+7259t1" << "T(a)T(b)D" << 1 << 3;
    QTest::newRow("resent after a sample, next after the linger")
        << "at+1000 1" "bt+5000t+10 1" "ct+7260t1" << "T(a)T(b)RT(c)" << 0 << 4;
    // The backoff after an answer to a resent log request is the log function's own: a status
    // request is still resent after one plain wait, counted from when the station can have
    // answered the log request's other copy (as long as the answer took, and the margin).
    QTest::newRow("backoff of one function leaves the other's wait")
        << "at+5000t1" "st+5249 1" "+5000t" "+1t2" << "T(a)DT(s)" << 0 << 4;
    // That copy still unanswered then lapses: the station is slower at it than the answer told,
    // and it is owed its whole allowance (four doubled waits, and the margin). The status request
    // is resent one plain wait after that, and not given up while the station may work on it.
    QTest::newRow("a lapsed copy owes its whole allowance")
        << "at+5000t1" "st+45249t" "+1t2" << "T(a)T(s)" << 0 << 4;
    // A station answering at once: one dropped frame costs two waits, the margin and a reconnect.
    QTest::newRow("dropped frame, back in step")
        << "at1" "bt+5000t1" "ct+5249t+1t1" "dt1" << "T(a)T(b)RT(c)T(d)" << 0 << 5;
    QTest::newRow("first copy late, second within its linger")
        << "at1" "bt+5000t+100 1" "ct+50 1t1" << "T(a)T(b)DT(c)" << 0 << 4;
    QTest::newRow("every copy's answer pairs once")
        << "at+5000t+5000t1111" << "T(a)DDU" << 0 << 3;
    QTest::newRow("closed connection forgets its sends") << "atxL" "bt1" << "T(b)" << 0 << 2;
    QTest::newRow("lost: nothing sent before is awaited")
        << "at+5000t+5000t+5000t+5000t" "bt1" << "T(b)" << 0 << 5;
    // Tries that reached no connection count for nothing: never lost by them.
    QTest::newRow("unwritten tries: not lost")
        << "au+5000u+5000u+5000u+5000u+5000t1" << "T(a)" << 0 << 1;
    // An operation's end takes its requests out, tried or not; a written copy is only awaited.
    QTest::newRow("cancelled before written: nothing goes out") << "auk+5000t+5000t1" << "U" << 0 << 0;
    QTest::newRow("cancelled after written: never resent") << "atk+5000t+5000t" << "" << 0 << 1;
    QTest::newRow("cancelled after written: its answer is late") << "atk+4999t1" << "L" << 0 << 1;
    // A cancelled copy may be answered as long as the station could answer it at all (four
    // waits from its first send): a request of its function meanwhile goes out on a connection
    // opened anew (R), where no answer of the old one can come; another function needs none.
    QTest::newRow("cancelled copy answered before the next") << "atk1bt1" << "LT(b)" << 0 << 2;
    QTest::newRow("cancelled copy, next of its function: reopened") << "atkbt1t1" << "RT(b)U" << 0 << 2;
    QTest::newRow("cancelled copy, next a while later: reopened") << "atk+19999bt1" << "RT(b)" << 0 << 2;
    // Unanswered past its allowance it is lost like any request: its answer may still come on
    // that connection, so the next request goes out on a new one, and meanwhile it is late.
    QTest::newRow("cancelled copy past the allowance: reopened") << "atk+20000bt1" << "RT(b)" << 0 << 2;
    QTest::newRow("cancelled copy past the allowance, another function: reopened")
        << "atk+20250st2" << "RT(s)" << 0 << 2;
    QTest::newRow("cancelled copy past the allowance: its answer is late") << "atk+25000 1" << "L" << 0 << 1;
    // Answered at the end of its allowance (the station's whole allowance for a request and the
    // margin, nothing being known of its answer time), it was answered: no reopen for it.
    QTest::newRow("cancelled copy answered at its allowance's end: no reopen")
        << "atk+20250 1bt1" << "LT(b)" << 0 << 2;
    QTest::newRow("cancelled copy, other function: no reopen") << "atkst2" << "T(s)" << 0 << 2;
    QTest::newRow("cancelled resent copy: allowance from the first send")
        << "at+5000tk+14999bt1" << "RT(b)" << 0 << 3;
    // A guard after a sample of 100 ms (variation 50): nothing of the function is asked for its
    // allowance (100 + 4 * 50) or twice its recent answers, whichever is less, and 250 ms; an
    // answer meanwhile pairs with no request.
    QTest::newRow("guarded: nothing of the function asked meanwhile")
        << "at+100 1gbt+449t1" << "T(a)U" << 1 << 1;
    QTest::newRow("guard ends after twice the recent answers and the margin")
        << "at+100 1gbt+450t1" << "T(a)T(b)" << 0 << 2;
    // One slow answer (2 s) before four of 100 ms: its allowance is still 6.6 s, the guard 0.45 s.
    QTest::newRow("guard after one slow answer long ago follows the recent ones")
        << "at+2000 1bt+100 1ct+100 1dt+100 1at+100 1gbt+450t1" << "T(a)T(b)T(c)T(d)T(a)T(b)" << 0 << 6;
    // Answers of 300 ms, then 100 ms (allowance 925 ms): the longest of the recent ones, not the
    // latest, sets the guard: 600 + 250 ms.
    QTest::newRow("guard follows the longest recent answer, not the latest")
        << "at+300 1bt+100 1gct+849t1" << "T(a)T(b)U" << 1 << 2;
    QTest::newRow("guard after the longest recent answer ends then")
        << "at+300 1bt+100 1gct+850t1" << "T(a)T(b)T(c)" << 0 << 3;
}

void tst_requestqueue::pairing()
{
    QFETCH(QString, script);
    Clocked c;
    QString got;
    auto answer = [&](const QByteArray &from, quint8 function) {
        const RequestQueue::Answer a = c.q.answer(from, function, c.now);
        static const char letters[] = "TDLU";
        got += QLatin1Char(letters[int(a.pairing)]);
        if (a.pairing == Pairing::Taken)
            got += QStringLiteral("(%1)").arg(QLatin1Char(a.request.frame.at(4)));
    };
    for (int i = 0; i < script.size(); ++i) {
        const QChar ch = script.at(i);
        if (ch == QLatin1Char('+')) {
            int j = i + 1;
            while (j < script.size() && script.at(j).isDigit())
                ++j;
            c.now += script.mid(i + 1, j - i - 1).toLongLong();
            i = j - 1;
            continue;
        }
        switch (ch.toLatin1()) {
        case 'a': case 'b': case 'c': case 'd': c.q.add(frame(0x46, ch.toLatin1()), A); break;
        case 's': c.q.add(frame(0x47, 's'), A); break;
        case 'B': c.q.add(frame(0x47, 'B'), B); break;
        case 't': got += QString(c.at(c.now).count(Step::Reopen), QLatin1Char('R')); break;
        case 'u': got += QString(c.at(c.now, false).count(Step::Reopen), QLatin1Char('R')); break;
        case '1': answer(A, 0x46); break;
        case '2': answer(A, 0x47); break;
        case '3': answer(A, 0xC6); break;
        case '9': answer(A2, 0x46); break;
        case '4': answer(B, 0x47); break;
        case 'L': c.q.dropStation(A); break;
        case 'k': c.q.dropOwned(A, 0, c.now); break;
        case 'x': c.q.forgetSends(A); break;
        case 'g': c.q.guard(A, 0x46, c.now); break;
        case ' ': break;
        default: QFAIL("bad script");
        }
    }
    QTEST(got, "pairings");
    QTEST(c.q.size(), "left");
    QTEST(c.written, "written");
}

// A station that answers in 6 s, sent every 5 s: its first request goes out twice, both copies
// are answered and the second is a duplicate; from then on its wait is learned and every request
// goes out once.
void tst_requestqueue::slowStationGetsOneCopy()
{
    Clocked c;
    for (char tag : {'a', 'b', 'c', 'd'})
        c.q.add(frame(0x46, tag), A);
    QCOMPARE(c.at(0), QList<Step>{Step::Send});
    QCOMPARE(c.at(5000), QList<Step>{Step::Resend});
    QCOMPARE(c.answer(6000, A, 0x46), Pairing::Taken);
    QCOMPARE(c.at(6000), QList<Step>());                            // b waits for the copy's answer
    QCOMPARE(c.answer(11000, A, 0x46), Pairing::Duplicate);
    qint64 t = 11000;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(c.at(t), QList<Step>{Step::Send});
        QCOMPARE(c.at(t + 5999), QList<Step>());                    // never resent while it works
        QCOMPARE(c.answer(t + 6000, A, 0x46), Pairing::Taken);
        t += 6000;
    }
    QCOMPARE(c.written, 5);
    QVERIFY(c.q.isEmpty());
}

// The wait is the answer time plus four variations (RFC 6298), never less than the interval,
// learned per function: a log read's slow answers and the status requests' fast ones leave each
// other's waits alone.
void tst_requestqueue::waitFollowsAnswerTime_data()
{
    QTest::addColumn<int>("logAnswer");             // ms of a log answer first; 0: none
    QTest::addColumn<QList<int>>("answerTimes");    // status answers then
    QTest::addColumn<int>("function");              // whose wait; 0: the station's
    QTest::addColumn<int>("wait");
    QTest::newRow("none yet") << 0 << QList<int>{} << 0 << Interval;
    QTest::newRow("fast station") << 0 << QList<int>{10, 12, 9} << 0 << Interval;
    QTest::newRow("6 s") << 0 << QList<int>{6000} << 0 << 18000;
    QTest::newRow("steady 6 s") << 0 << QList<int>{6000, 6000, 6000, 6000} << 0 << 11063;     // variation 3000 * 0.75^3
    QTest::newRow("40 s: a minute at most") << 0 << QList<int>{40000} << 0 << RequestQueue::MaxWaitMs;
    const QList<int> fast{10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    QTest::newRow("slow log, fast status: the log's wait") << 6000 << fast << 0x46 << 18000;
    QTest::newRow("slow log, fast status: the status wait") << 6000 << fast << 0x47 << Interval;
}

void tst_requestqueue::waitFollowsAnswerTime()
{
    QFETCH(int, logAnswer);
    QFETCH(QList<int>, answerTimes);
    QFETCH(int, function);
    Clocked c;
    qint64 t = 0;
    if (logAnswer > 0) {
        c.q.add(frame(0x46), A);
        c.at(t);
        QCOMPARE(c.answer(t + logAnswer, A, 0x46), Pairing::Taken);
        t += logAnswer;
    }
    for (int ms : answerTimes) {
        c.q.add(frame(0x47), A);
        c.at(t);
        QCOMPARE(c.answer(t + ms, A, 0x47), Pairing::Taken);
        t += ms;
    }
    QTEST(c.q.waitMs(A, quint8(function)), "wait");
}

// A write whose answer is slow is given its long wait, whatever the interval.
void tst_requestqueue::longWaitIsKept()
{
    Clocked c;
    c.q.add(frame(0x41), A, 1, 20000);
    QCOMPARE(c.at(0), QList<Step>{Step::Send});
    QCOMPARE(c.at(19999), QList<Step>());
    QCOMPARE(c.answer(19999, A, 0x41), Pairing::Taken);
    QCOMPARE(c.written, 1);
}


// A station whose answer time changes, for one function or for one while the other stays fast,
// answers every request in order: none of its answers is taken by a request it does not answer,
// whatever the answer time was before, however far above the send interval it rises.
void tst_requestqueue::answerTimeChanges_data()
{
    QTest::addColumn<int>("normal");        // ms
    QTest::addColumn<int>("slow");          // ms, during the spells
    QTest::addColumn<int>("spacing");       // ms between requests queued
    QTest::addColumn<bool>("statusBetween");    // a fast status request between the slow ones
    QTest::newRow("0.1 -> 7 -> 0.1 s") << 100 << 7000 << 0 << false;
    QTest::newRow("log slow, status fast") << 100 << 6000 << 0 << true;
    for (int normal : {150, 400, 1000})
        for (int slow : {4500, 6000, 9000, 15000})
            for (int spacing : {5000, 15000})
                QTest::addRow("%d ms, spells of %d ms, every %d ms", normal, slow, spacing)
                    << normal << slow << spacing << false;
}

void tst_requestqueue::answerTimeChanges()
{
    QFETCH(int, normal);
    QFETCH(int, slow);
    QFETCH(int, spacing);
    QFETCH(bool, statusBetween);
    StationModel m;
    // Requests 10-19 (and, in the sweeps, 40-47) are answered slowly; status always at once.
    m.answerTime = [&](quint8 function, int number) {
        if (function == 0x47)
            return normal;
        const bool spell = (number >= 10 && number < 20) || (spacing > 0 && number >= 40 && number < 48);
        return spell ? slow : normal;
    };
    QList<std::tuple<qint64, quint8, int>> adds;
    const int count = spacing > 0 ? 60 : 30;
    for (int i = 0; i < count; ++i) {
        adds << std::make_tuple(qint64(i) * spacing, quint8(0x46), i);
        if (statusBetween)
            adds << std::make_tuple(qint64(i) * spacing, quint8(0x47), 1000 + i);
    }
    m.run(adds);
    QCOMPARE(m.lost, 0);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.taken, adds.size());
    QVERIFY(m.c.q.isEmpty());
}

// A station that answers at once loses one frame: its request is resent one wait later, and the
// next request of that function goes out after the resend's answer and a linger of as long: two
// waits and the margin.
// A slow station's written request is cancelled, and the operator asks the same again at once:
// the new request never takes the cancelled one's answer, however slow the station and whenever
// the cancel came.
void tst_requestqueue::cancelThenRetry_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("cancelAt");
    for (int answerMs : {5500, 8000, 12000})
        for (int cancelAt : {500, 1500, 3000})
            QTest::addRow("answers in %d ms, cancel at %d ms", answerMs, cancelAt) << answerMs << cancelAt;
}

void tst_requestqueue::cancelThenRetry()
{
    QFETCH(int, answerMs);
    QFETCH(int, cancelAt);
    StationModel m;
    m.answerTime = [&](quint8, int) { return answerMs; };
    m.run({{0, 0x41, 100}, {0, 0x41, 101}, {0, 0x41, 102}, {0, 0x41, 103}});
    QVERIFY(m.c.q.waitMs(A, 0x41) > answerMs);  // its answer time is known
    const qint64 t0 = m.last + 1;
    m.c.q.add(StationModel::request(0x41, 1), A, 1);
    m.steps(t0);
    m.c.q.dropOwned(A, 1, t0 + cancelAt);
    m.c.q.add(StationModel::request(0x41, 2), A, 2);
    m.c.q.add(StationModel::request(0x41, 3), A, 2);
    m.taken = 0;
    m.run({}, t0 + cancelAt);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.taken, 2);
    QCOMPARE(m.reopens, 1);
    QVERIFY(m.c.q.isEmpty());
}

// A station that works one request at a time, its answer time for writes not learned yet: the
// operator cancels a write after its parameter went out and writes again at once. The retry goes
// out on a new connection while the station still works on the cancelled parameter, and then
// takes the station its own answer time: it is not given up meanwhile.
void tst_requestqueue::retryWhileTheStationWorks_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("answerMs");
    QTest::newRow("5 s answers, 2 s interval") << 2000 << 5000;
    QTest::newRow("8 s answers, 2 s interval") << 2000 << 8000;
    QTest::newRow("12 s answers, 5 s interval") << 5000 << 12000;
}

void tst_requestqueue::retryWhileTheStationWorks()
{
    QFETCH(int, interval);
    QFETCH(int, answerMs);
    constexpr qint64 CancelAt = 1500;
    StationModel m;
    m.c.q.setInterval(interval);
    m.answerTime = [&](quint8, int) { return answerMs; };
    m.c.q.add(StationModel::request(0x41, 1), A, 1);
    m.steps(0);
    m.c.q.dropOwned(A, 1, CancelAt);
    for (int number : {2, 3, 4})
        m.c.q.add(StationModel::request(0x41, number), A, 2);
    m.run({}, CancelAt);
    QCOMPARE(m.lost, 0);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.taken, 3);
    QCOMPARE(m.reopens, 1);
}

// A write sent four times and never answered is cancelled; the next request comes once the
// cancelled copies' whole allowance has passed. The station answers them only now: the next
// request goes out on a new connection, so that none of those answers is taken for it.
void tst_requestqueue::cancelledCopyPastItsAllowance_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("nextAt");
    for (int answerMs : {21000, 25000, 30000})
        for (int nextAt : {20000, 22000})
            QTest::addRow("answered in %d ms, next at %d ms", answerMs, nextAt) << answerMs << nextAt;
}

void tst_requestqueue::cancelledCopyPastItsAllowance()
{
    QFETCH(int, answerMs);
    QFETCH(int, nextAt);
    StationModel m;
    m.answerTime = [&](quint8, int number) { return number == 1 ? answerMs : 100; };
    m.c.q.add(StationModel::request(0x41, 1), A, 1);
    for (qint64 t = 0; t <= 3 * Interval; t += Interval)
        m.steps(t);
    QCOMPARE(m.received, 4);
    m.c.q.dropOwned(A, 1, 3 * Interval + 1000);
    m.run({{nextAt, 0x41, 2}, {nextAt, 0x41, 3}}, 3 * Interval + 1000);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.reopens, 1);
}

// The guard after an operation's last answer ends its guard time after the station's last
// answer of the function, however that answer paired; answers of other functions do not move it.
void tst_requestqueue::guardFollowsTheFunctionsLastAnswer()
{
    Clocked c;
    c.q.add(frame(0x46, 'a'), A);
    c.at(0);
    QCOMPARE(c.answer(100, A, 0x46), Pairing::Taken);      // 100 ms: twice that, under its allowance
    c.q.add(frame(0x46, 'b'), A);
    c.at(100);
    c.at(100 + Interval);                                   // resent
    QCOMPARE(c.answer(5110, A, 0x46), Pairing::Taken);     // its first copy still awaited
    const qint64 guardMs = 200 + RequestQueue::LingerMarginMs;
    QCOMPARE(c.q.guard(A, 0x46, 5110), 5110 + guardMs);
    QCOMPARE(c.q.guardEnd(A, 0x46, 5110), 5110 + guardMs);
    QCOMPARE(c.answer(5500, A, 0x46), Pairing::Duplicate);
    QCOMPARE(c.q.guardEnd(A, 0x46, 5500), 5500 + guardMs);
    c.q.add(frame(0x47, 's'), A);                          // a status poll meanwhile
    c.at(5550);
    QCOMPARE(c.answer(5600, A, 0x47), Pairing::Taken);
    QCOMPARE(c.q.guardEnd(A, 0x46, 5600), 5500 + guardMs);
    QCOMPARE(c.q.guardEnd(A, 0x46, 5500 + guardMs), qint64(-1));
}

// A station that works one request at a time, each copy after the copies before it, its answer
// time not learned: the link's own copies (resends, a cancelled write's) keep it busy, and no
// request is given up while it works them off, whatever its function; none takes another's answer.
void tst_requestqueue::busyStationIsNeverGivenUp_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("cancelAt");          // the write cancelled then; -1: a second parameter
    QTest::addColumn<QList<int>>("then");       // the functions asked next
    QTest::addColumn<int>("statusFirst");       // status answers (30 ms) before the write
    const QList<int> poll{0x47}, retry{0x41, 0x41, 0x41};
    QTest::newRow("write, poll behind it, 5 s at 2 s") << 2000 << 5000 << -1 << poll << 0;
    QTest::newRow("write, poll behind it, 8 s at 2 s") << 2000 << 8000 << -1 << poll << 0;
    QTest::newRow("write, poll behind it, 12 s at 5 s") << 5000 << 12000 << -1 << poll << 0;
    QTest::newRow("cancel, then a read and a poll, 12 s at 5 s") << 5000 << 12000 << 1500 << QList<int>{0x44, 0x47} << 0;
    QTest::newRow("cancel, then a poll, 8 s at 2 s") << 2000 << 8000 << 1500 << poll << 0;
    QTest::newRow("cancel after a resend at 3 s, retry, 8 s at 2 s") << 2000 << 8000 << 3000 << retry << 0;
    QTest::newRow("cancel after resends at 6 s, retry, 8 s at 2 s") << 2000 << 8000 << 6000 << retry << 0;
    QTest::newRow("cancel after resends at 6 s, retry, 5 s at 2 s") << 2000 << 5000 << 6000 << retry << 0;
    // As the window meets a station: its status asked at connect and answered at once, which
    // says nothing of how long it takes for a write.
    const struct { int interval, answerMs; } speeds[] = {{2000, 5000}, {2000, 8000}, {5000, 12000}};
    for (const auto &sp : speeds)
        for (int cancelAt : {500, 1500, 3000, 6000})
            QTest::addRow("status first, cancel at %d, retry, %d s at %d s", cancelAt, sp.answerMs / 1000,
                          sp.interval / 1000)
                << sp.interval << sp.answerMs << cancelAt << retry << 3;
}

void tst_requestqueue::busyStationIsNeverGivenUp()
{
    QFETCH(int, interval);
    QFETCH(int, answerMs);
    QFETCH(int, cancelAt);
    QFETCH(QList<int>, then);
    QFETCH(int, statusFirst);
    StationModel m;
    m.c.q.setInterval(interval);
    m.answerTime = [&](quint8 function, int) { return function == 0x47 ? 30 : answerMs; };
    qint64 t0 = 0;
    if (statusFirst > 0) {
        QList<std::tuple<qint64, quint8, int>> polls;
        for (int i = 0; i < statusFirst; ++i)
            polls << std::make_tuple(qint64(i) * 1000, quint8(0x47), 900 + i);
        m.run(polls);
        t0 = m.last + 1;
        m.taken = 0;
    }
    m.c.q.add(StationModel::request(0x41, 1), A, 1);
    if (cancelAt < 0)
        m.c.q.add(StationModel::request(0x41, 2), A, 1);
    qint64 from = t0;
    if (cancelAt >= 0) {
        for (qint64 t = t0; t <= t0 + cancelAt; t += 100)
            m.steps(t);
        m.c.q.dropOwned(A, 1, t0 + cancelAt);
        from = t0 + cancelAt;
    }
    int number = 10;
    for (int function : then)
        m.c.q.add(StationModel::request(quint8(function), number++), A, 2);
    m.run({}, from);
    QCOMPARE(m.lost, 0);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.taken, then.size() + (cancelAt < 0 ? 2 : 0));
}

// A station whose writes the operator cancels and asks again, then falls silent for good: it is
// given up four waits after the last request's first send, and at most a minute later while it
// may still work on the cancelled copies, however many came before. Each wait is the function's:
// the send interval or its learned answer time with four variations, whichever is longer, doubled
// after each request of it answered only after its resend (to at most four times), at most a
// minute. The bound is computed here from that rule, not from the queue's constants: a station
// that owes nothing is given up at four waits exactly, one that owes a minute or more at the bound.
void tst_requestqueue::silentStationGivenUpWithinTheBound_data()
{
    QTest::addColumn<QList<int>>("cleanMs");        // clean answers of the function first, in ms
    QTest::addColumn<int>("learnedMs");             // what they teach: smoothed time and four variations
    QTest::addColumn<int>("resendAnswered");        // then requests of it answered only after their resend
    QTest::addColumn<int>("cycles");                // then cancel-and-retry cycles never answered
    QTest::addColumn<bool>("owesAMinute");          // what those cycles leave owed reaches a minute
    for (int cycles : {0, 1, 5, 10})
        QTest::addRow("%d cancel-and-retry cycles", cycles) << QList<int>() << 0 << 0 << cycles << (cycles >= 5);
    QTest::newRow("after a write answered only after its resend")
        << QList<int>() << 0 << 1 << 0 << false;
    QTest::newRow("after a write answered only after its resend, 5 cycles")
        << QList<int>() << 0 << 1 << 5 << true;
    // Two clean answers of 8 s: smoothed 8 s, variation 3 s.
    const QList<int> eight{8000, 8000};
    QTest::newRow("learned wait 20 s") << eight << 20000 << 0 << 0 << false;
    QTest::newRow("learned wait 20 s, 1 cycle") << eight << 20000 << 0 << 1 << true;
    QTest::newRow("learned wait 20 s, doubled") << eight << 20000 << 1 << 1 << true;
    QTest::newRow("learned wait 20 s, doubled twice: a minute") << eight << 20000 << 2 << 1 << true;
}

void tst_requestqueue::silentStationGivenUpWithinTheBound()
{
    QFETCH(QList<int>, cleanMs);
    QFETCH(int, learnedMs);
    QFETCH(int, resendAnswered);
    QFETCH(int, cycles);
    QFETCH(bool, owesAMinute);
    constexpr qint64 Minute = 60000;
    constexpr int SlowWriteMs = 20000;      // a slow write's own long wait: its answers are clean
    StationModel m;
    QHash<int, int> answerMs;
    m.answerTime = [&](quint8, int number) { return answerMs.value(number, 100); };
    qint64 t = 0;
    int number = 0;
    for (int ms : cleanMs) {
        answerMs.insert(++number, ms);
        m.c.q.add(StationModel::request(0x41, number), A, number, SlowWriteMs);
        m.run({}, t);
        t = m.last;
    }
    for (int i = 0; i < resendAnswered; ++i) {
        m.lostCopies.insert(m.received + 1);
        ++number;
        m.c.q.add(StationModel::request(0x41, number), A, number);
        m.run({}, t);
        t = m.last;
    }
    QCOMPARE(m.taken, cleanMs.size() + resendAnswered);
    QCOMPARE(m.lost, 0);
    t += Minute;                            // every copy's linger has passed
    const qint64 backoff = std::min(qint64(1) << resendAnswered, qint64(4));
    const qint64 wait = std::min(std::max<qint64>(Interval, learnedMs) * backoff, Minute);
    QCOMPARE(qint64(m.c.q.waitMs(A, 0x41)), wait);
    for (int i = 0; i < cycles; ++i) {
        m.ignored.insert(100 + i);
        m.c.q.add(StationModel::request(0x41, 100 + i), A, 100 + i);
        for (qint64 end = t + 1500; t <= end; t += 100)
            m.steps(t);
        m.c.q.dropOwned(A, 100 + i, t);
    }
    m.ignored.insert(1000);
    m.c.q.add(StationModel::request(0x41, 1000), A, 1000);
    m.run({}, t);
    QCOMPARE(m.lost, 1);
    const qint64 givenUp = m.lostAt - m.sendTimes.at(m.sendNumbers.indexOf(1000));
    const qint64 waits = qint64(RequestQueue::MaxResends + 1) * wait;
    const qint64 bound = waits + Minute;
    if (cycles == 0)
        QCOMPARE(givenUp, waits);
    else if (owesAMinute)
        QCOMPARE(givenUp, bound);
    QVERIFY2(givenUp >= waits && givenUp <= bound,
             qPrintable(QStringLiteral("given up %1 ms after the first send; bound %2 ms").arg(givenUp).arg(bound)));
}

// Unanswered, a request is awaited until its resend (or loss) is due. A copy left unanswered once
// another was answered lingers as long as its request's answer took, from the station's last
// answer of its own function: status answers meanwhile do not move it on, so an operation waiting
// for that copy is not held a minute by a polled station.
void tst_requestqueue::statusAnswersDoNotMoveALinger()
{
    Clocked c;
    c.q.add(frame(0x41), A, 1);
    c.at(0);
    QCOMPARE(c.q.awaitedUntil(A, 1, 0), qint64(Interval));
    c.at(Interval);                                         // resent
    QCOMPARE(c.q.awaitedUntil(A, 1, Interval), qint64(2 * Interval));
    QCOMPARE(c.answer(6000, A, 0x41), Pairing::Taken);     // the first copy's answer, say
    const qint64 end = 6000 + 6000 + RequestQueue::LingerMarginMs;
    QCOMPARE(c.q.awaitedUntil(A, 1, 6000), end);
    for (qint64 t = 6500; t < end; t += 1000) {
        c.q.add(frame(0x47, char(t / 1000)), A, 2);
        c.at(t);
        QCOMPARE(c.answer(t + 50, A, 0x47), Pairing::Taken);
        QCOMPARE(c.q.awaitedUntil(A, 1, t + 50), end);
    }
    QCOMPARE(c.q.awaitedUntil(A, 1, end), qint64(-1));
}

// The guard's quiet passed while a copy of the function could still be answered: when that copy
// is answered, the quiet starts again from its answer, so that an answer a shift leaves over
// about one answer time later is still seen.
void tst_requestqueue::lateCopyStartsTheQuietAgain()
{
    Clocked c;
    c.q.add(frame(0x46, 'a'), A);
    c.at(0);
    QCOMPARE(c.answer(100, A, 0x46), Pairing::Taken);
    c.q.add(frame(0x46, 'b'), A);
    c.at(100);
    c.at(100 + Interval);                                   // resent
    QCOMPARE(c.answer(5110, A, 0x46), Pairing::Taken);
    const qint64 guardMs = c.q.guardTime(A, 0x46);
    QCOMPARE(c.q.guard(A, 0x46, 5110), 5110 + guardMs);
    QCOMPARE(c.q.guardEnd(A, 0x46, 6000), qint64(-1));     // its quiet passed; the copy may come
    QVERIFY(c.q.awaitedSends(A) > 0);
    QCOMPARE(c.answer(8000, A, 0x46), Pairing::Duplicate);
    QCOMPARE(c.q.guardEnd(A, 0x46, 8000), 8000 + guardMs);
    QCOMPARE(c.answer(8000 + guardMs - 1, A, 0x46), Pairing::Unasked);     // left over by a shift
}

// Once a request was answered, what its other copies owe is counted at that answer's time, and the
// margin with it, or the function's usual answer time where that is longer; a request that waited
// behind owed work teaches nothing of the answer time; a station given up still owes what it was
// sent.
void tst_requestqueue::owedWorkRules()
{
    {   // a copy of a request answered after its resend owes as long as that answer took, and
        // the margin; still unanswered then, it lapses and owes its whole allowance (four
        // doubled waits, and the margin): a silent station's next request, of another function,
        // is given up four waits after that
        StationModel m;
        m.answerTime = [](quint8, int) { return 100; };
        m.lostCopies = {1};
        m.ignored = {2};
        m.c.q.add(StationModel::request(0x41, 1), A, 1);
        m.c.q.add(StationModel::request(0x47, 2), A, 2);
        m.run({});
        QCOMPARE(m.taken, 1);
        QCOMPARE(m.lost, 1);
        const qint64 answeredAt = Interval + 100;           // the resend's answer, taken for the first copy
        QCOMPARE(m.sendTimes.at(m.sendNumbers.indexOf(2)), answeredAt);
        QCOMPARE(m.lostAt, answeredAt + 4 * 2 * Interval + RequestQueue::LingerMarginMs + 4 * Interval);
    }
    {   // the other copy of a request answered owes the function's usual answer time where that
        // is longer than the answer took: writes learned at 3 s (one clean answer of 1 s), a
        // write that waited behind a log read's other copy (which lapsed) answered 0.5 s after
        // that copy; a status request then goes out at once, its wait counted from 3.25 s after
        // that answer
        constexpr quint8 Log = 0x44, Write = 0x41, Status = 0x47;
        Clocked c;
        c.q.setInterval(1000);
        c.q.add(frame(Log, 'a'), A);
        c.at(0);
        QCOMPARE(c.answer(2000, A, Log), Pairing::Taken);   // 2 s, variation 1 s: waited 6 s
        c.q.add(frame(Write, 'a'), A);
        c.at(2000);
        QCOMPARE(c.answer(3000, A, Write), Pairing::Taken);
        QCOMPARE(c.q.waitMs(A, Write), 3000);
        c.q.add(frame(Log, 'b'), A);
        c.at(3000);
        QCOMPARE(c.at(9000), QList<Step>{Step::Resend});
        QCOMPARE(c.answer(9100, A, Log), Pairing::Taken);   // its copy lingers 10.35 s, owes 6.35 s
        c.q.add(frame(Write, 'b'), A);
        c.q.add(frame(Status, 's'), A);
        QCOMPARE(c.at(9100), QList<Step>{Step::Send});
        // The write is resent one wait after the copy's usual end; unanswered by then, the copy
        // is overdue and owes its whole allowance (four doubled 6 s waits) from the log's answer:
        // the write is resent at its usual times, and given up no sooner than four waits after that.
        const qint64 usualEnd = 9100 + 6350;
        const qint64 overdueEnd = 9100 + 4 * 2 * 6000 + RequestQueue::LingerMarginMs;
        QCOMPARE(c.q.wakeAt(), usualEnd + 3000);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(c.at(usualEnd + i * 3000), QList<Step>{Step::Resend});
        QCOMPARE(c.at(usualEnd + 4 * 3000), QList<Step>{});
        QCOMPARE(c.q.wakeAt(), overdueEnd + 4 * 3000);
        QCOMPARE(c.answer(overdueEnd + 2650, A, Log), Pairing::Duplicate);
        const qint64 t = overdueEnd + 3150;
        QCOMPARE(c.answer(t, A, Write), Pairing::Taken);
        QCOMPARE(c.at(t), QList<Step>{Step::Send});
    }
    {   // a request that waited behind owed work is no sample
        StationModel m;
        m.answerTime = [](quint8, int number) { return number == 1 ? 4000 : 3000; };
        m.c.q.add(StationModel::request(0x41, 1), A, 1);
        m.steps(0);
        m.c.q.dropOwned(A, 1, 500);
        m.c.q.add(StationModel::request(0x41, 2), A, 2);
        m.run({}, 500);
        QCOMPARE(m.taken, 1);
        QCOMPARE(m.c.q.waitMs(A, 0x41), Interval);
    }
    {   // given up: what it still owed delays the next request, at most a minute (a slow station
        // may still be working on the copies it was given up for)
        StationModel m;
        m.answerTime = [](quint8, int) { return 0; };
        m.ignored = {1, 2, 3};
        m.c.q.add(StationModel::request(0x41, 1), A, 1);
        for (qint64 t = 0; t <= 3 * Interval; t += Interval)
            m.steps(t);
        QCOMPARE(m.received, 4);
        m.c.q.dropOwned(A, 1, 3 * Interval + 1000);
        m.c.q.add(StationModel::request(0x47, 2), A, 2);
        m.run({}, 3 * Interval + 1000);
        QCOMPARE(m.lost, 1);
        const qint64 t = m.lostAt;
        m.c.q.add(StationModel::request(0x47, 3), A, 3);
        m.run({}, t);
        QCOMPARE(m.lost, 2);
        QCOMPARE(m.lostAt - m.sendTimes.at(m.sendNumbers.indexOf(3)), 4 * Interval + RequestQueue::MaxOwedMs);
    }
}

// Cancel-and-retry cycles, each retry answered at once, then the station falls silent: a retry
// answered leaves nothing owed, so its next request is given up after the rule's four waits.
void tst_requestqueue::silentAfterCancelAndRetryCycles_data()
{
    QTest::addColumn<int>("cycles");
    for (int cycles : {1, 3, 5})
        QTest::addRow("%d cycles", cycles) << cycles;
}

void tst_requestqueue::silentAfterCancelAndRetryCycles()
{
    QFETCH(int, cycles);
    StationModel m;
    m.answerTime = [](quint8, int number) { return number >= 1000 ? 1000000000 : 100; };
    qint64 t = 0;
    for (int i = 0; i < cycles; ++i) {
        const int cancelled = 100 + i;
        m.ignored.insert(cancelled);
        m.c.q.add(StationModel::request(0x41, cancelled), A, 2 * i + 1);
        m.steps(t);
        m.c.q.dropOwned(A, 2 * i + 1, t + 1500);
        m.c.q.add(StationModel::request(0x41, 200 + i), A, 2 * i + 2);
        m.run({}, t + 1500);
        t = m.last + 1;
    }
    QCOMPARE(m.taken, cycles);
    QCOMPARE(m.lost, 0);
    m.c.q.add(StationModel::request(0x47, 1000), A, 99);
    m.run({}, t);
    QCOMPARE(m.lost, 1);
    QCOMPARE(m.lostAt - m.sendTimes.constLast(), qint64(Interval));
    QCOMPARE(m.lostAt - t, qint64(RequestQueue::MaxResends + 1) * Interval);
}

// Before a function's first clean sample (its answer came only after a resend), the guard after
// its last answer lasts as long as that answer took from the first send, and the margin: the
// resend's doubled wait has nothing to do with it, nor has another function's speed. A station
// that answers its status in 20 ms may take 6 s for a write: the guard, the other copy's linger
// and what that copy owes follow the write's own 6 s.
void tst_requestqueue::guardBeforeAFirstCleanSample_data()
{
    QTest::addColumn<int>("statusAnswers");     // of 20 ms, before the write
    QTest::newRow("nothing else known") << 0;
    QTest::newRow("after three 20 ms status answers") << 3;
}

void tst_requestqueue::guardBeforeAFirstCleanSample()
{
    QFETCH(int, statusAnswers);
    constexpr quint8 Write = 0x41;
    Clocked c;
    qint64 t = 0;
    for (int i = 0; i < statusAnswers; ++i, t += 20) {
        c.q.add(frame(0x47, char('0' + i)), A, 2);
        c.at(t);
        QCOMPARE(c.answer(t + 20, A, 0x47), Pairing::Taken);
    }
    c.q.add(frame(Write), A, 1);
    c.at(t);
    c.at(t + Interval);                                     // resent
    const qint64 answered = t + 6000;
    QCOMPARE(c.answer(answered, A, Write), Pairing::Taken);
    const qint64 linger = 6000 + RequestQueue::LingerMarginMs;
    QCOMPARE(c.q.guardTime(A, Write), linger);
    QCOMPARE(c.q.awaitedUntil(A, 1, answered), answered + linger);
    // A status request then goes out at once; its wait counts from when the station can have
    // answered the write's other copy. Answered in time, the status request's wait stands.
    c.q.add(frame(0x47, 's'), A, 2);
    QCOMPARE(c.at(answered), QList<Step>{Step::Send});
    QCOMPARE(c.q.wakeAt(), answered + linger + Interval);
    QCOMPARE(c.q.awaitedUntil(A, 2, answered), answered + linger + Interval);
    QCOMPARE(c.answer(answered + linger - 1, A, Write), Pairing::Duplicate);
    QCOMPARE(c.q.wakeAt(), answered + linger + Interval);
    QCOMPARE(c.q.awaitedUntil(A, 2, answered + linger - 1), answered + linger + Interval);
}

// A station that drops a write's first frame pays the same each time: the resend one wait after
// the first copy, however often it happened before. Each dropped frame leaves a copy the station
// answered owed past its answer's time (pairing by order takes the answer for the dropped copy);
// that overdue copy neither pushes the next write's resend back nor keeps its clean answer from
// ending the backoff. Two answers after a resend in a row double the wait (no clean sample).
void tst_requestqueue::droppedFramesCostTheSameEachTime_data()
{
    QTest::addColumn<QList<int>>("lostFrames");         // counted from 1, copies too
    QTest::addColumn<QList<int>>("resent");             // the requests resent, in order
    QTest::addColumn<QList<int>>("after");              // and their resends' waits
    QTest::newRow("every other write") << QList<int>{1, 4, 7, 10} << QList<int>{1, 3, 5, 7}
                                       << QList<int>{Interval, Interval, Interval, Interval};
    QTest::newRow("the write sent behind the overdue copy too") << QList<int>{1, 3} << QList<int>{1, 2}
                                                                << QList<int>{Interval, 2 * Interval};
}

void tst_requestqueue::droppedFramesCostTheSameEachTime()
{
    QFETCH(QList<int>, lostFrames);
    QFETCH(QList<int>, resent);
    QFETCH(QList<int>, after);
    StationModel m;
    m.answerTime = [](quint8, int) { return 100; };
    m.lostCopies = QSet<int>(lostFrames.cbegin(), lostFrames.cend());
    QList<std::tuple<qint64, quint8, int>> adds;
    for (int i = 1; i <= 8; ++i)
        adds << std::make_tuple(qint64(0), quint8(0x41), i);
    m.run(adds);
    QCOMPARE(m.taken, 8);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.lost, 0);
    for (int i = 0; i < resent.size(); ++i) {
        const int first = m.sendNumbers.indexOf(resent.at(i));
        QVERIFY(first >= 0 && first + 1 < m.sendNumbers.size() && m.sendNumbers.at(first + 1) == resent.at(i));
        QCOMPARE(m.sendTimes.at(first + 1) - m.sendTimes.at(first), qint64(after.at(i)));
    }
}

// A request sent once behind a cancelled write's copy is answered only after longer than its wait:
// but for that owed work it would have been resent, and its answer may be the cancelled copy's,
// come late. Its function is guarded as long as that answer took, as after a resent request: the
// next write waits, and a write answer meanwhile pairs with nothing. Answered within its wait, the
// next write goes out at once.
void tst_requestqueue::lateAnswerBehindOwedWorkGuards_data()
{
    QTest::addColumn<int>("answeredAt");
    QTest::addColumn<bool>("guarded");
    QTest::newRow("answered past its wait") << 24000 << true;
    QTest::newRow("answered within its wait") << 4000 << false;
}

void tst_requestqueue::lateAnswerBehindOwedWorkGuards()
{
    QFETCH(int, answeredAt);
    QFETCH(bool, guarded);
    constexpr quint8 Write = 0x41;
    Clocked c;
    c.q.add(frame(Write, 'a'), A, 1);
    c.at(0);
    c.q.dropOwned(A, 1, 100);
    c.q.add(frame(Write, 'b'), A, 2);
    QCOMPARE(c.at(100), (QList<Step>{Step::Reopen, Step::Send}));
    QCOMPARE(c.answer(answeredAt, A, Write), Pairing::Taken);
    c.q.add(frame(Write, 'c'), A, 3);
    QCOMPARE(c.at(answeredAt), guarded ? QList<Step>{} : QList<Step>{Step::Send});
    QCOMPARE(c.answer(answeredAt + 1000, A, Write), guarded ? Pairing::Unasked : Pairing::Taken);
}

// An answer the link does not take as its request's (its content does not fit, or it contradicts
// the answer taken) is not the station's word that it finished what came before it: the write's
// copy is owed again, and the next request's wait counts from when the station can have worked
// it off (its whole allowance, as a copy of a request not answered), not from that answer.
void tst_requestqueue::rejectedAnswerSettlesNothing_data()
{
    QTest::addColumn<bool>("rejected");
    QTest::newRow("taken") << false;
    QTest::newRow("rejected") << true;
}

void tst_requestqueue::rejectedAnswerSettlesNothing()
{
    QFETCH(bool, rejected);
    constexpr quint8 Write = 0x41, Status = 0x47;
    Clocked c;
    c.q.add(frame(Write, 'a'), A, 1);
    c.at(0);
    const qint64 owedEnd = qint64(RequestQueue::MaxResends + 1) * c.q.waitMs(A, Write) + RequestQueue::LingerMarginMs;
    QCOMPARE(c.answer(100, A, Write), Pairing::Taken);
    if (rejected)
        c.q.rejected(A);
    c.q.add(frame(Status, 's'), A, 2);
    QCOMPARE(c.at(100), QList<Step>{Step::Send});
    QCOMPARE(c.q.busyBefore(A, 100), rejected);
    QCOMPARE(c.q.wakeAt(), (rejected ? owedEnd : 100) + c.q.waitMs(A, Status));
}

void tst_requestqueue::droppedFrameCostsTwoWaits()
{
    StationModel m;
    m.answerTime = [](quint8, int) { return 20; };
    m.lostCopies = {3};
    QList<std::tuple<qint64, quint8, int>> adds;
    for (int i = 0; i < 6; ++i)
        adds << std::make_tuple(qint64(0), quint8(0x46), i);
    m.run(adds);
    QCOMPARE(m.misfiled, 0);
    QCOMPARE(m.taken, 6);
    QCOMPARE(m.sendNumbers, (QList<int>{0, 1, 2, 2, 3, 4, 5}));
    const qint64 wait = Interval;
    const qint64 cost = m.sendTimes.at(4) - m.sendTimes.at(2);
    QVERIFY2(cost <= 2 * wait + 20 + 4 * 10 + RequestQueue::LingerMarginMs + 20, QByteArray::number(cost));
    QVERIFY2(cost >= 2 * wait, QByteArray::number(cost));
}


// Station A has no connection: its tries go out nowhere. B's requests go out one after the other
// as each is answered, as if A were not there, and A is tried again one interval later.
void tst_requestqueue::unreachableStationHoldsNoOne()
{
    Clocked c;
    c.q.add(frame(0x47, 'a'), A);
    for (char tag : {'1', '2', '3', '4', '5'})
        c.q.add(frame(0x47, tag), B);
    qint64 t = 0;
    int triesA = 0;
    for (int i = 0; i < 5; ++i, t += 10) {
        for (RequestQueue::Decision d = c.q.next(t); d.step != Step::Idle; d = c.q.next(t)) {
            QCOMPARE(d.step, Step::Send);
            if (d.request.ATCIDent == A) {
                ++triesA;           // not written
                continue;
            }
            c.q.sent(d.request, t);
        }
        QCOMPARE(c.answer(t + 5, B, 0x47), Pairing::Taken);
    }
    QCOMPARE(triesA, 1);
    QVERIFY(!c.q.contains(B));
    QCOMPARE(c.q.wakeAt(), qint64(Interval));
    QCOMPARE(c.at(Interval), QList<Step>{Step::Send});
    QCOMPARE(c.answer(Interval + 5, A, 0x47), Pairing::Taken);
}


// An answer after a resend doubles the function's wait; the next clean answer ends that, so a
// station that then falls silent is given up after four plain waits, not doubled ones. A request
// sent on a connection opened anew behind the other copy, which lapsed and is overdue, is answered
// cleanly: no other copy's answer can come there, and work the station still had on that copy
// could only have made the sample longer (at a station that drops frames, the overdue copy is
// the one it answered, and counting no sample kept every later write's wait doubled).
void tst_requestqueue::cleanSampleEndsBackoff()
{
    Clocked c;
    c.q.add(frame(0x47, 'a'), A);
    c.at(0);
    c.at(Interval);                                                 // resent
    QCOMPARE(c.answer(Interval + 100, A, 0x47), Pairing::Taken);
    QCOMPARE(c.q.waitMs(A, 0x47), 2 * Interval);
    c.q.add(frame(0x47, 'b'), A);
    const qint64 b = 3 * Interval;                                  // after the copy's linger
    QCOMPARE(c.at(b), (QList<Step>{Step::Reopen, Step::Send}));
    QCOMPARE(c.answer(b + 100, A, 0x47), Pairing::Taken);
    QCOMPARE(c.q.waitMs(A, 0x47), Interval);
    c.q.add(frame(0x47, 'c'), A);
    QCOMPARE(c.at(b + 100), QList<Step>{Step::Send});
    QCOMPARE(c.answer(b + 200, A, 0x47), Pairing::Taken);
    QCOMPARE(c.q.waitMs(A, 0x47), Interval);
    c.q.add(frame(0x47, 'd'), A);
    const qint64 t = b + 200;
    QCOMPARE(c.at(t), QList<Step>{Step::Send});
    for (int i = 1; i <= RequestQueue::MaxResends; ++i)
        QCOMPARE(c.at(t + i * Interval), QList<Step>{Step::Resend});
    QCOMPARE(c.at(t + (RequestQueue::MaxResends + 1) * Interval), QList<Step>{Step::Lost});
}

QTEST_GUILESS_MAIN(tst_requestqueue)
#include "tst_requestqueue.moc"
