// The indexes SERIALPORTS keeps beside its queue and its client list, so that a fleet of
// thousands costs no walk over either: they must agree with the lists after every change.

#include <QtTest>

#include "frame/datsmsg.h"
#include "link/client.h"
#include "link/requestqueue.h"
#include "sim_fixture.h"

using namespace simfixture;

namespace {

const QByteArray IdentA = QByteArray::fromHex("7f000001138801");     // 127.0.0.1:5000, station 1
const QByteArray IdentB = QByteArray::fromHex("7f000001138902");     // 127.0.0.1:5001, station 2

// A request frame (no CRC) with an empty digest: code, tag, two bytes, count byte 0.
QByteArray request(quint8 code, quint8 tag = 0)
{
    QByteArray f;
    f.append(char(1)).append(char(code));
    const QByteArray payload = QByteArray(1, char(tag)) + QByteArray::fromHex("0000") + QByteArray(1, '\0');
    return f + SERIALPORTS::shortToByteArray(payload.size()) + payload;
}

} // namespace

class tst_queueindex : public QObject
{
    Q_OBJECT

private slots:
    void queueIndexFollowsQueue();
    void operationIndexFollowsQueue();
    void clientIndexFollowsConnections();

private:
    static void verifyQueueIndex(const RequestQueue &queue);
    static void verifyClientIndex(const SERIALPORTS &link);
};

void tst_queueindex::verifyQueueIndex(const RequestQueue &queue)
{
    QHash<RequestQueue::Request, int> pairs;
    QHash<QByteArray, int> stations;
    const QList<QByteArray> frames = queue.frames();
    const QList<QByteArray> idents = queue.idents();
    for (int i = 0; i < frames.size(); ++i) {
        ++pairs[RequestQueue::Request{frames.at(i), idents.at(i)}];
        ++stations[idents.at(i)];
    }
    QCOMPARE(queue.queuedCount, pairs);
    QCOMPARE(queue.queuedPerStation, stations);
}

void tst_queueindex::verifyClientIndex(const SERIALPORTS &link)
{
    int byIdent = 0;
    for (auto it = link.clientsByIdent.cbegin(); it != link.clientsByIdent.cend(); ++it) {
        QVERIFY(!it.value().isEmpty());
        for (const Client *c : it.value()) {
            QVERIFY(link.clients.contains(const_cast<Client *>(c)));
            QCOMPARE(c->atcIdent(), it.key());
            ++byIdent;
        }
    }
    int byPlace = 0;
    for (auto it = link.clientsByPlace.cbegin(); it != link.clientsByPlace.cend(); ++it) {
        QVERIFY(!it.value().isEmpty());
        for (const Client *c : it.value()) {
            QCOMPARE(c->hostName() + QLatin1Char(':') + c->portName(), it.key());
            ++byPlace;
        }
    }
    QCOMPARE(byIdent, link.clients.size());
    QCOMPARE(byPlace, link.clients.size());
}

// Requests queued, answered, refused as duplicates, lost, dropped and queued again.
void tst_queueindex::queueIndexFollowsQueue()
{
    RequestQueue queue;
    const QByteArray s = request(0x47), w = request(0x48);

    QVERIFY(queue.add(s, IdentA));
    QVERIFY(queue.add(s, IdentB));
    QVERIFY(queue.add(w, IdentA));
    QVERIFY(!queue.add(s, IdentA));     // a duplicate
    QCOMPARE(queue.size(), 3);
    verifyQueueIndex(queue);

    // The head answered: the same request may be queued again, behind the others.
    const RequestQueue::Decision d = queue.next();
    QCOMPARE(d.step, RequestQueue::Step::Send);
    queue.sent(d.request);
    QCOMPARE(queue.answer(IdentA, 0x47).pairing, RequestQueue::Pairing::Taken);
    verifyQueueIndex(queue);
    QVERIFY(queue.add(s, IdentA));
    QCOMPARE(queue.idents(), (QList<QByteArray>{IdentB, IdentA, IdentA}));
    verifyQueueIndex(queue);

    // B never answers: lost after its resends, and all of it leaves.
    RequestQueue::Step step = RequestQueue::Step::Idle;
    for (int i = 0; i <= RequestQueue::MaxResends + 1 && step != RequestQueue::Step::Lost; ++i) {
        const RequestQueue::Decision tried = queue.next(i * queue.interval());
        step = tried.step;
        if (step == RequestQueue::Step::Send || step == RequestQueue::Step::Resend)
            queue.sent(tried.request, i * queue.interval());
    }
    QCOMPARE(step, RequestQueue::Step::Lost);
    QVERIFY(!queue.contains(IdentB));
    verifyQueueIndex(queue);
    QVERIFY(queue.add(s, IdentB));

    // Everything of station A goes; its requests are new again, B's still refused.
    queue.dropStation(IdentA);
    QCOMPARE(queue.idents(), QList<QByteArray>{IdentB});
    verifyQueueIndex(queue);
    QVERIFY(queue.add(s, IdentA));
    QVERIFY(!queue.add(s, IdentB));
    QCOMPARE(queue.size(), 2);
    verifyQueueIndex(queue);
}

// Operations of one request by their frames, several of one kind at a station: the look-up names
// the operation that queued the frame, not the newest of its kind, before and after one ends.
void tst_queueindex::operationIndexFollowsQueue()
{
    ProgramFolder folder;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    link.sendReqReadStatus(1, IdentA, 0, true, false);      // checksums
    link.sendReqReadStatus(1, IdentA, 0, false, true);      // start time
    link.sendReqReadStatus(1, IdentA, 0, false, false);     // a poll
    link.sendReqReadStatus(1, IdentB, 0, true, false);      // the same frame, another station
    // The queued requests whose frame the look-up gives another operation.
    auto misnamed = [&link] {
        QStringList out;
        for (const RequestQueue::Request &r : link.queue().queued())
            if (link.operationOf(r.ATCIDent, r.frame) != r.owner)
                out << QStringLiteral("%1 of %2").arg(QString::fromLatin1(r.frame.toHex())).arg(r.owner);
        return out;
    };
    QCOMPARE(misnamed(), QStringList());
    const RequestQueue::Request checksums = link.queue().queued().first();

    // The checksums request is refused: its operation ends, the others stay theirs.
    link.writeByTimer();
    link.slot_insertInBuf(DATSMsg::withCRC(DATSMsg::build(1, 0xC7, QByteArray(1, char(4)))), IdentA, 104);
    QVERIFY(!link.queue().queued().contains(checksums));
    QCOMPARE(link.operationOf(IdentA, checksums.frame), 0);
    QCOMPARE(misnamed(), QStringList());
    link.sendReqReadStatus(1, IdentA, 0, true, false);
    QCOMPARE(misnamed(), QStringList());
}

// Connections made, dropped by the station, by the operator and by a failed attempt.
void tst_queueindex::clientIndexFollowsConnections()
{
    ProgramFolder folder;
    SERIALPORTS link;
    StationSim first;
    StationSim second;
    QVERIFY(listenAndConnect(link, first));
    QVERIFY(listenAndConnect(link, second));
    QCOMPARE(link.clients.size(), 2);
    verifyClientIndex(link);

    // The station closes: its place is unlisted and reported once.
    QSignalSpy down(&link, &SERIALPORTS::disconnectTCPIP);
    first.closeConnections();
    QVERIFY(down.wait(5000));
    QCOMPARE(link.clients.size(), 1);
    QCOMPARE(link.clientsByIdent.value(second.atcIdent()).size(), 1);
    verifyClientIndex(link);

    // A place nobody listens on fails and leaves nothing behind.
    QSignalSpy failed(&link, &SERIALPORTS::errTCPIP);
    quint16 port = 0;
    QByteArray ident;
    {
        StationSim gone;
        QVERIFY(gone.listen());
        port = gone.port();
        ident = gone.atcIdent();
    }
    link.connectToDATS(QStringLiteral("127.0.0.1"), QString::number(port), ident, 102);
    QVERIFY(failed.count() > 0 || failed.wait(5000));
    QCOMPARE(link.clients.size(), 1);
    verifyClientIndex(link);

    // The operator disconnects the other one.
    link.disconnectFromDATS(second.host(), QString::number(second.port()), second.atcIdent());
    QVERIFY(link.clients.isEmpty());
    QVERIFY(link.clientsByIdent.isEmpty());
    QVERIFY(link.clientsByPlace.isEmpty());
}

QTEST_GUILESS_MAIN(tst_queueindex)
#include "tst_queueindex.moc"
