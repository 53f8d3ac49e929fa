// SERIALPORTS: the connections to stations.
//
// Closing a Client that is up delivers its disconnected notification at once, which re-enters
// slot_disconnect and changes the client list; every loop below therefore walks a snapshot
// and checks that the Client is still listed. Unlisted Clients are released with deleteLater,
// after the notification that is being delivered has returned.

#include "link/serialports.h"

#include "link/client.h"

namespace {

bool samePlace(const Client *c, const QString &host, const QString &port)
{
    return c->hostName() == host && c->portName() == port;
}

} // namespace

void SERIALPORTS::connectToDATS(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType)
{
    for (const Client *c : qAsConst(clients))
        if (samePlace(c, host, port) && c->atcIdent() == ATCIDent && c->atcType() == ATCType)
            return;
    createClient(host, port, ATCIDent, ATCType);
}

void SERIALPORTS::createClient(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType)
{
    auto *c = new Client;
    clients.append(c);
    connect(c, &Client::newDataInBufTCP, this, &SERIALPORTS::slot_insertInBuf);
    connect(c, &Client::errorNotOpen, this, &SERIALPORTS::slot_error);
    connect(c, &Client::connectSignal, this, &SERIALPORTS::slot_connect);
    connect(c, &Client::disconnectSignal, this, &SERIALPORTS::slot_disconnect);
    c->openConnection(host, port, ATCIDent, ATCType);
}

void SERIALPORTS::slot_connect(QString curStrHost, QString curPort, QByteArray ATCID)
{
    emit openTCPIP(curStrHost, curPort, ATCID);
}

void SERIALPORTS::slot_disconnect(QString curStrHost, QString curPort, QByteArray ATCID)
{
    // Closing one client of the place re-enters here; the outer call closes them all and
    // reports the place once.
    const QString place = curStrHost + QLatin1Char(':') + curPort;
    if (placesClosing.contains(place))
        return;
    placesClosing.append(place);
    const QList<Client *> snapshot = clients;
    for (Client *c : snapshot) {
        if (!clients.contains(c) || !samePlace(c, curStrHost, curPort))
            continue;
        c->closeConnection();
        c->disconnect(this);
        clients.removeOne(c);
        c->deleteLater();
    }
    placesClosing.removeOne(place);
    emit disconnectTCPIP(curStrHost, curPort, ATCID);
}

void SERIALPORTS::slot_error(QString curHostName, QString curPort, QByteArray ATCID, int errCode)
{
    const QList<Client *> snapshot = clients;
    for (Client *c : snapshot) {
        if (!clients.contains(c) || !samePlace(c, curHostName, curPort))
            continue;
        c->closeConnection();
        clients.removeOne(c);
        // Still linked until released: a connection that was up reports its disconnect
        // right after the error, and that still reaches slot_disconnect.
        c->deleteLater();
    }
    emit errTCPIP(curHostName, curPort, ATCID, errCode);
}

void SERIALPORTS::disconnectFromDATS(const QString &host, const QString &port, const QByteArray &ATCIDent)
{
    const QList<Client *> snapshot = clients;
    for (Client *c : snapshot) {
        if (!clients.contains(c) || !samePlace(c, host, port) || c->atcIdent() != ATCIDent)
            continue;
        c->closeConnection();   // an up connection is unlisted by slot_disconnect meanwhile
        if (clients.removeOne(c)) {
            c->disconnect(this);
            c->deleteLater();
        }
    }
    // The operator's disconnect ends everything queued for the station.
    dropStationRequests(ATCIDent);
}
