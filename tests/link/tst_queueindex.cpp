// The indexes SERIALPORTS keeps beside its queue and its client list, so that a fleet of
// thousands costs no walk over either: they must agree with the lists after every change.

#include <QtTest>

#include "link/client.h"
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
    void clientIndexFollowsConnections();

private:
    static void verifyQueueIndex(const SERIALPORTS &link);
    static void verifyClientIndex(const SERIALPORTS &link);
};

void tst_queueindex::verifyQueueIndex(const SERIALPORTS &link)
{
    QHash<QPair<QByteArray, QByteArray>, int> pairs;
    QHash<QByteArray, int> stations;
    for (int i = 0; i < link.queueMessages.size(); ++i) {
        ++pairs[qMakePair(link.queueMessages.at(i), link.queueATCIDents.at(i))];
        ++stations[link.queueATCIDents.at(i)];
    }
    QCOMPARE(link.queuedCount, pairs);
    QCOMPARE(link.queuedPerStation, stations);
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

// Requests queued, answered, refused as duplicates, dropped by a disconnect and queued again.
void tst_queueindex::queueIndexFollowsQueue()
{
    ProgramFolder folder(QStringLiteral("100000"));
    SERIALPORTS link;
    const QByteArray s = request(0x47), w = request(0x48);

    QVERIFY(link.addMsgInQueue(s, IdentA));
    QVERIFY(link.addMsgInQueue(s, IdentB));
    QVERIFY(link.addMsgInQueue(w, IdentA));
    QVERIFY(link.addMsgInQueue(s, IdentA));     // a duplicate: accepted, not queued
    QCOMPARE(link.queueMessages.size(), 3);
    verifyQueueIndex(link);

    // The head answered: the same request may be queued again, behind the others.
    link.slot_insertInBuf(QByteArray::fromHex("01470001") + QByteArray(1, '\1') + QByteArray(2, '\0'), IdentA, 102);
    QCOMPARE(link.queueMessages.size(), 2);
    verifyQueueIndex(link);
    QVERIFY(link.addMsgInQueue(s, IdentA));
    QCOMPARE(link.queueMessages.size(), 3);
    QCOMPARE(link.queueATCIDents.last(), IdentA);
    verifyQueueIndex(link);

    // Everything of station A goes with the operator's disconnect; its requests are new again.
    link.disconnectFromDATS(QStringLiteral("127.0.0.1"), QStringLiteral("5000"), IdentA);
    QCOMPARE(link.queueATCIDents, QList<QByteArray>{IdentB});
    verifyQueueIndex(link);
    QVERIFY(link.addMsgInQueue(s, IdentA));
    QVERIFY(link.addMsgInQueue(s, IdentB));     // still queued for B: refused as a duplicate
    QCOMPARE(link.queueMessages.size(), 2);
    verifyQueueIndex(link);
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
