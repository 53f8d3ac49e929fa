#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>


class QTcpSocket;
class QTimer;

// One TCP connection to one station: writes request frames with their CRC-16 appended, cuts
// the received stream into frames by the length field, checks each CRC and hands good frames
// up with the identifier of the station that sent them.
class Client : public QObject
{
    Q_OBJECT

public:
    Client();
    ~Client() override;

    void openConnection(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);
    void closeConnection();
    // Drops the connection without a notice and opens a new one to the same place; the new one
    // reports itself as connectSignal, or its failure as errorNotOpen, also when it is not up
    // within timeoutMs (a host that drops the attempt; 0: as long as the system tries).
    void reopen(int timeoutMs = 0);
    // Returns true when the frame was handed to a connected socket.
    bool writeMsg(const QByteArray &msg);
    // Reads now what the station has already sent and the event loop has not delivered yet (a
    // process held back a while): its frames go up before the caller decides anything by time.
    void readWaiting();

    QString hostName() const { return host; }
    QString portName() const { return port; }
    QByteArray atcIdent() const { return ATCIDent; }
    int atcType() const { return ATCType; }
    bool isConnected() const { return connected; }

    // Lower-case hex of a request frame (with or without CRC) for traces and console lines,
    // the login digest shown as "**" per byte: it is a credential.
    static QString maskedHex(const QByteArray &request);
    // The sender's identifier: peer IPv4 address (4 bytes), peer port (2 bytes), station byte.
    static QByteArray senderIdent(quint32 peerAddress, quint16 peerPort, quint8 stationByte);
    // Port text as the connection uses it: decimal, truncated to 16 bits, 0 when not a number.
    static quint16 portNumber(const QString &port);

signals:
    void newDataInBufTCP(QByteArray msg, QByteArray ATCIDent, int ATCType);
    void errorNotOpen(QString curHostName, QString curPortName, QByteArray curATCID, int errCode);
    void connectSignal(QString curHostName, QString curPortName, QByteArray curATCID);
    void disconnectSignal(QString curHostName, QString curPortName, QByteArray curATCID);
    // A frame came whose CRC did not match: an answer that cannot be read (the station's own
    // identifier, since the frame's station byte cannot be trusted). It is skipped by its length.
    void unreadableFrame(QByteArray curATCID);

private slots:
    void slotReadyRead();
    void slotError(QAbstractSocket::SocketError socketError);
    void slotConnected();
    void slotDisconnected();

private:
    void releaseSocket();

    QTcpSocket *socket = nullptr;
    QTimer *openTimer = nullptr;        // the time a reopened connection has to come up
    QByteArray buffer;
    QString host;
    QString port;
    QByteArray ATCIDent;
    int ATCType = 0;
    bool connected = false;
    bool settled = false;
};
