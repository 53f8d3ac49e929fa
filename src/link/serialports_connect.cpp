// SERIALPORTS: the connections to stations.
//
// Closing a Client that is up delivers its disconnected notification at once, which re-enters
// slot_disconnect and changes the client list; every loop below therefore walks a snapshot of
// the place's clients and checks that the Client is still listed there. Unlisted Clients are
// released with deleteLater, after the notification that is being delivered has returned.

#include "link/serialports.h"

#include "link/client.h"
#include "initServices/loglevel.h"

#include <utility>

namespace {

QString placeOf(const QString &host, const QString &port)
{
    return host + QLatin1Char(':') + port;
}

} // namespace

void SERIALPORTS::listClient(Client *c, const QString &host, const QString &port, const QByteArray &ATCIDent)
{
    clients.append(c);
    clientsByIdent[ATCIDent].append(c);
    clientsByPlace[placeOf(host, port)].append(c);
}

bool SERIALPORTS::unlistClient(Client *c)
{
    const QString place = placeOf(c->hostName(), c->portName());
    auto at = clientsByPlace.find(place);
    if (at == clientsByPlace.end() || !at.value().removeOne(c))
        return false;
    if (at.value().isEmpty())
        clientsByPlace.erase(at);
    auto byIdent = clientsByIdent.find(c->atcIdent());
    if (byIdent != clientsByIdent.end()) {
        byIdent.value().removeOne(c);
        if (byIdent.value().isEmpty())
            clientsByIdent.erase(byIdent);
    }
    clients.removeOne(c);
    return true;
}

QList<Client *> SERIALPORTS::clientsAt(const QString &host, const QString &port) const
{
    return clientsByPlace.value(placeOf(host, port));
}

void SERIALPORTS::connectToDATS(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType)
{
    for (const Client *c : clientsAt(host, port))
        if (c->atcIdent() == ATCIDent && c->atcType() == ATCType)
            return;
    createClient(host, port, ATCIDent, ATCType);
}

void SERIALPORTS::createClient(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType)
{
    auto *c = new Client;
    // Nothing sent on an earlier connection is answered on this one.
    requests.forgetSends(ATCIDent);
    // Listed first: the attempt may report its failure before openConnection returns.
    listClient(c, host, port, ATCIDent);
    connect(c, &Client::newDataInBufTCP, this, &SERIALPORTS::takeReadFrame);
    connect(c, &Client::errorNotOpen, this, &SERIALPORTS::slot_error);
    connect(c, &Client::connectSignal, this, &SERIALPORTS::slot_connect);
    connect(c, &Client::disconnectSignal, this, &SERIALPORTS::slot_disconnect);
    connect(c, &Client::unreadableFrame, this, [this](const QByteArray &ATCID) {
        // Not taken as anyone's answer: the request it may have answered is asked again.
        emit WriteInConsole(loglevel::Error, tr("Кадр ЦАТС с неверной контрольной суммой отброшен"), ATCID);
    });
    c->openConnection(host, port, ATCIDent, ATCType);
}

void SERIALPORTS::slot_connect(QString curStrHost, QString curPort, QByteArray ATCID)
{
    // A connection opened anew after a loss is the same link to the operator: the station counts
    // as back when it answers.
    if (reopening.removeOne(ATCID)) {
        emit WriteInConsole(loglevel::Info, tr("Соединение с ЦАТС открыто заново"), ATCID);
        // What waited for the new connection goes out now.
        requests.reachable(ATCID, now());
        wakeSoon();
        return;
    }
    emit openTCPIP(curStrHost, curPort, ATCID);
}

void SERIALPORTS::slot_disconnect(QString curStrHost, QString curPort, QByteArray ATCID)
{
    // Closing one client of the place re-enters here; the outer call closes them all and
    // reports the place once.
    const QString place = placeOf(curStrHost, curPort);
    if (placesClosing.contains(place))
        return;
    placesClosing.append(place);
    QList<QByteArray> closed;
    for (Client *c : clientsAt(curStrHost, curPort)) {
        if (!clientsByPlace.value(place).contains(c))
            continue;
        c->closeConnection();
        c->disconnect(this);
        unlistClient(c);
        c->deleteLater();
        if (!closed.contains(c->atcIdent()))
            closed.append(c->atcIdent());
    }
    placesClosing.removeOne(place);
    for (const QByteArray &ident : qAsConst(closed))
        connectionClosed(ident);
    emit disconnectTCPIP(curStrHost, curPort, ATCID);
}

void SERIALPORTS::slot_error(QString curHostName, QString curPort, QByteArray ATCID, int errCode)
{
    const QString place = placeOf(curHostName, curPort);
    QList<QByteArray> closed;
    for (Client *c : clientsAt(curHostName, curPort)) {
        if (!clientsByPlace.value(place).contains(c))
            continue;
        c->closeConnection();
        unlistClient(c);
        // Still linked until released: a connection that was up reports its disconnect
        // right after the error, and that still reaches slot_disconnect.
        c->deleteLater();
        if (!closed.contains(c->atcIdent()))
            closed.append(c->atcIdent());
    }
    for (const QByteArray &ident : qAsConst(closed)) {
        reopening.removeOne(ident);
        connectionClosed(ident);
    }
    emit errTCPIP(curHostName, curPort, ATCID, errCode);
}

// A closed connection answers nothing: a station that still waited for answers, or ran an
// operation, ends it now, instead of leaving its requests queued for a connection that is gone.
// The console line says why.
void SERIALPORTS::connectionClosed(const QByteArray &ATCIDent)
{
    if (identsClosing.contains(ATCIDent) || hasConnection(ATCIDent))
        return;
    reopening.removeOne(ATCIDent);
    requests.forgetSends(ATCIDent);
    requests.forgetOwed(ATCIDent);
    if (!requests.contains(ATCIDent) && !operationRunning(ATCIDent))
        return;
    closeStation(ATCIDent, tr("Соединение с ЦАТС закрыто: ожидаемые ответы не придут"));
}

void SERIALPORTS::closeStation(const QByteArray &ATCIDent, const QString &why)
{
    emit WriteInConsole(loglevel::Warning, why, ATCIDent);
    resetStation(ATCIDent, Outcome::Closed, tr("Соединение с ЦАТС закрыто"), true);
}

void SERIALPORTS::disconnectFromDATS(const QString &host, const QString &port, const QByteArray &ATCIDent)
{
    // An operation cut off here would wait for ever: it ends as closed.
    const bool running = operationRunning(ATCIDent);
    const QString place = placeOf(host, port);
    identsClosing.append(ATCIDent);
    for (Client *c : clientsAt(host, port)) {
        if (!clientsByPlace.value(place).contains(c) || c->atcIdent() != ATCIDent)
            continue;
        c->closeConnection();   // an up connection is unlisted by slot_disconnect meanwhile
        if (unlistClient(c)) {
            c->disconnect(this);
            c->deleteLater();
        }
    }
    identsClosing.removeOne(ATCIDent);
    if (hasConnection(ATCIDent)) {
        clearATCQueue(ATCIDent);
        return;
    }
    reopening.removeOne(ATCIDent);
    requests.forgetSends(ATCIDent);
    if (running) {
        closeStation(ATCIDent, tr("Соединение с ЦАТС закрыто: операция прервана"));
        return;
    }
    // The operator's disconnect ends everything queued for the station.
    clearATCQueue(ATCIDent);
}

void SERIALPORTS::reopenInStep(const QByteArray &ATCIDent, const QString &text)
{
    // Whatever the station still owes would be taken for later requests: its operations end, and
    // a new connection carries nothing sent before. No loss is shown: the station did answer.
    emit WriteInConsole(loglevel::Error, text, ATCIDent);
    resetStation(ATCIDent, Outcome::Failed, text, true, true);
    reopenStation(ATCIDent, tr("Ответы ЦАТС сбились с порядка: соединение открывается заново"));
}
