#include "link/client.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

#include <sys/ioctl.h>

#include "frame/bytereader.h"
#include "frame/crc16.h"
#include "frame/datsmsg.h"

namespace {

using frame::byteAt;

constexpr int HeadSize = DATSMsg::HeaderSize;
// Longer frames are traced by their first digits: written and spoiled frames above 199
// bytes, good received frames only above 19999.
constexpr int TraceLimit = 199;
constexpr int ReadTraceLimit = 19999;
constexpr int BigTraceDigits = 100;

QString traceTime(const char *format)
{
    return QTime::currentTime().toString(QLatin1String(format));
}

void traceFrame(const char *tag, const char *timeFormat, const QString &hex, int frameSize, int limit)
{
    if (frameSize > limit)
        qDebug() << tag << traceTime(timeFormat) << ":VERY BIG:" << hex.left(BigTraceDigits);
    else
        qDebug() << tag << traceTime(timeFormat) << hex;
}

} // namespace

Client::Client() = default;

Client::~Client()
{
    // The socket goes with this object as its child; its last notifications must not come back.
    if (socket)
        socket->disconnect(this);
}

quint16 Client::portNumber(const QString &port)
{
    bool ok = false;
    const int value = port.toInt(&ok, 10);
    return ok ? quint16(value) : 0;
}

QByteArray Client::senderIdent(quint32 peerAddress, quint16 peerPort, quint8 stationByte)
{
    QByteArray id;
    id.append(char(peerAddress >> 24)).append(char(peerAddress >> 16));
    id.append(char(peerAddress >> 8)).append(char(peerAddress));
    id.append(char(peerPort >> 8)).append(char(peerPort));
    id.append(char(stationByte));
    return id;
}

QString Client::maskedHex(const QByteArray &request)
{
    QString hex = QString::fromLatin1(request.toHex());
    if (request.size() <= HeadSize)
        return hex;
    const QByteArray payload = request.mid(HeadSize);
    const int off = DATSMsg::digestOffset(byteAt(request, 1), payload);
    if (off < 0)
        return hex;
    const int first = HeadSize + off + 1;
    const int count = qMin(int(byteAt(payload, off)), request.size() - first);
    hex.replace(2 * first, 2 * count, QString(2 * count, QLatin1Char('*')));
    return hex;
}

void Client::openConnection(const QString &hostName, const QString &portName, const QByteArray &ident, int type)
{
    releaseSocket();
    socket = new QTcpSocket(this);
    settled = false;
    connected = false;
    buffer.clear();
    host = hostName;
    port = portName;
    ATCIDent = ident;
    ATCType = type;
    // Linked before connecting, so that no notification of the attempt is missed.
    connect(socket, &QTcpSocket::readyRead, this, &Client::slotReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &Client::slotError);
    connect(socket, &QTcpSocket::connected, this, &Client::slotConnected);
    connect(socket, &QTcpSocket::disconnected, this, &Client::slotDisconnected);
    socket->connectToHost(host, portNumber(port), QIODevice::ReadWrite);
}

void Client::reopen(int timeoutMs)
{
    // The old socket goes quietly: nothing it still receives is read, and its close is no end.
    openConnection(host, port, ATCIDent, ATCType);
    if (timeoutMs <= 0)
        return;
    if (!openTimer) {
        openTimer = new QTimer(this);
        openTimer->setSingleShot(true);
        connect(openTimer, &QTimer::timeout, this, [this] {
            if (!connected && socket)
                slotError(QAbstractSocket::SocketTimeoutError);
        });
    }
    openTimer->start(timeoutMs);
}

void Client::closeConnection()
{
    if (!socket || (settled && !connected))
        return;
    // Taken first: closing may re-enter through the disconnected notification.
    QTcpSocket *s = socket;
    socket = nullptr;
    settled = true;
    s->disconnectFromHost();
    if (s->state() != QAbstractSocket::UnconnectedState)
        s->abort();
    s->disconnect(this);
    s->close();
    s->deleteLater();
}

void Client::releaseSocket()
{
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
}

bool Client::writeMsg(const QByteArray &msg)
{
    if (!socket || !socket->isOpen() || !connected)
        return false;
    const QByteArray frame = msg + CRC16::getCRC16(msg);
    traceFrame("WRITE |", "hh:mm:ss.zzz", maskedHex(frame), frame.size(), TraceLimit);
    const qint64 written = socket->write(frame);
    socket->flush();
    return written == frame.size();
}

void Client::readWaiting()
{
    if (!socket || !connected)
        return;
    // Only when bytes are there: waiting on an empty socket would report a timeout as an error.
    int pending = 0;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0 || ::ioctl(int(fd), FIONREAD, &pending) != 0 || pending <= 0)
        return;
    socket->waitForReadyRead(0);
}

void Client::slotReadyRead()
{
    while (socket && socket->bytesAvailable() > 0)
        buffer.append(socket->readAll());

    // Every complete frame of the buffer goes up in order; a partial rest waits for more.
    while (socket) {
        const int frameSize = DATSMsg::expectedFrameLength(buffer);     // -1 until 4 bytes are there
        if (frameSize < 0 || buffer.size() < frameSize)
            return;
        const QByteArray frame = buffer.left(frameSize);
        const QString hex = QString::fromLatin1(frame.toHex());
        if (!CRC16::checkCRC16(frame)) {
            traceFrame("READ CRC ERROR |", "hh:mm:ss.zzz: ", hex, frame.size(), TraceLimit);
            // Skipped by its length: a good frame after it in the same read is still taken. When
            // the length itself was spoiled, what follows fails its check too and goes the same way.
            buffer.remove(0, frameSize);
            emit unreadableFrame(ATCIDent);
            continue;
        }
        buffer.remove(0, frameSize);
        traceFrame("READ |", "hh:mm:ss.zzz: ", hex, frame.size(), ReadTraceLimit);
        const QByteArray sender = senderIdent(socket->peerAddress().toIPv4Address(),
                                              socket->peerPort(), byteAt(frame, 0));
        emit newDataInBufTCP(frame, sender, ATCType);
    }
}

void Client::slotError(QAbstractSocket::SocketError socketError)
{
    connected = false;
    qDebug() << "ERROR:" << int(socketError);
    closeConnection();
    emit errorNotOpen(host, port, ATCIDent, int(socketError));
}

void Client::slotConnected()
{
    if (openTimer)
        openTimer->stop();
    settled = true;
    qDebug() << "CONNECTED";
    connected = true;
    emit connectSignal(host, port, ATCIDent);
}

void Client::slotDisconnected()
{
    connected = false;
    qDebug() << "DISCONNECTED";
    emit disconnectSignal(host, port, ATCIDent);
}
