// The receive path over real TCP on loopback: a station socket writes the input's stream in
// pieces cut where the input says, the transport (Client) cuts frames and checks their CRC,
// and every good frame goes through the dispatcher and its decoders (SERIALPORTS).
//
// Input: station type, number of cuts, the cuts (two bytes each, taken modulo the stream
// length), then the stream.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzzsupport.h"
#include "link/client.h"
#include "link/serialports.h"

namespace {

constexpr int FirstType = 102;
constexpr int TypeCount = 5;
constexpr int MaxCuts = 16;
constexpr int WaitMs = 2000;

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_receive: %s\n", what);
    std::abort();
}

// One station socket and one transport, connected afresh for every input so that nothing of
// one input's stream is left for the next.
struct Loopback
{
    QTcpServer server;
    Client client;
    QTcpSocket *station = nullptr;

    Loopback()
    {
        if (!server.listen(QHostAddress::LocalHost))
            fail("cannot listen on loopback");
    }

    QTcpSocket *reconnect(int type)
    {
        delete station;
        station = nullptr;
        client.openConnection(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()),
                              QByteArray("ident"), type);
        // The transport's previous socket goes now, so that its only child is the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!server.waitForNewConnection(WaitMs))
            fail("no connection");
        station = server.nextPendingConnection();
        QElapsedTimer t;
        t.start();
        while (!client.isConnected() && t.elapsed() < WaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!client.isConnected())
            fail("transport not connected");
        return client.findChild<QTcpSocket *>();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::setUp("SendMessageTimer=100000\n");
    static Loopback *loop = new Loopback;
    fuzzsupport::Input in(data, size);
    const int type = FirstType + in.byte() % TypeCount;
    const int cutCount = in.byte() % (MaxCuts + 1);
    std::vector<int> cuts;
    for (int i = 0; i < cutCount; ++i)
        cuts.push_back(in.word());
    const QByteArray stream = in.rest();
    if (stream.isEmpty())
        return 0;
    for (int &c : cuts)
        c %= stream.size();
    cuts.push_back(0);
    cuts.push_back(stream.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QTcpSocket *transportSocket = loop->reconnect(type);
    auto link = std::make_unique<SERIALPORTS>();
    QObject::connect(&loop->client, &Client::newDataInBufTCP, link.get(), &SERIALPORTS::slot_insertInBuf);
    // Each piece is written, then read by the transport before the next one is written.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        loop->station->write(stream.mid(cuts[i], cuts[i + 1] - cuts[i]));
        loop->station->waitForBytesWritten(WaitMs);
        if (transportSocket && loop->client.isConnected())
            transportSocket->waitForReadyRead(WaitMs);
    }
    QObject::disconnect(&loop->client, &Client::newDataInBufTCP, link.get(), &SERIALPORTS::slot_insertInBuf);
    return 0;
}
