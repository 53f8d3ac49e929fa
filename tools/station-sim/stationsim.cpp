#include "station-sim/stationsim.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTimer>

#include "frame/bytereader.h"
#include "frame/crc16.h"
#include "frame/datsmsg.h"

namespace {

constexpr int HeadSize = DATSMsg::HeaderSize;
constexpr quint8 ErrorNoAccess = 6;
constexpr int DefaultSplitPieces = 3;
constexpr int SplitGapMs = 30;              // long enough for each piece to arrive in a read of its own

using frame::byteAt;

// The requests the workstation sends; each carries the login digest.
bool carriesDigest(quint8 code)
{
    switch (code) {
    case 0x41: case 0x42: case 0x44: case 0x46: case 0x47: case 0x48:
    case 0x49: case 0x4B: case 0x54: case 0x56: case 0x58: case 0x59:
        return true;
    default:
        return false;
    }
}

} // namespace

StationSim::StationSim(QObject *parent)
    : QObject(parent)
    , server(new QTcpServer(this))
{
    addUser(QStringLiteral("admin"), QStringLiteral("admin"));
    connect(server, &QTcpServer::newConnection, this, &StationSim::onNewConnection);
}

StationSim::~StationSim() = default;

bool StationSim::listen(quint16 port, const QHostAddress &address)
{
    return server->listen(address, port);
}

quint16 StationSim::port() const
{
    return server->serverPort();
}

QString StationSim::host() const
{
    return server->serverAddress().toString();
}

QByteArray StationSim::atcIdent() const
{
    const quint32 ip = server->serverAddress().toIPv4Address();
    const quint16 p = port();
    QByteArray id;
    id.append(char(ip >> 24)).append(char(ip >> 16)).append(char(ip >> 8)).append(char(ip));
    id.append(char(p >> 8)).append(char(p));
    id.append(char(station));
    return id;
}

void StationSim::setStationByte(quint8 stationByte) { station = stationByte; }
quint8 StationSim::stationByte() const { return station; }
void StationSim::setStationType(int t)
{
    // Both answer modules depend on the type: the status record reports it (with a matching
    // revision), the configuration read counts parameters by it.
    type = t;
    status.stationType = t;
    ordinary.stationType = t;
    status.revision = t == 103 ? 5 : 6;     // the revision the workstation expects of the type
}
int StationSim::stationType() const { return type; }

void StationSim::fillDemo()
{
    simFillDemoLogs(status);
    simFillDemoCommands(ordinary);
    ordinary.config = simDefaultConfig(type);
    for (const QString &log : status.logRecordsByName.keys())
        ordinary.logDays.insert(log, status.gzipFilesByDay.keys());
}

void StationSim::addUser(const QString &name, const QString &password)
{
    users.append(loginDigest(name, password));
}

QByteArray StationSim::loginDigest(const QString &name, const QString &password)
{
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    const QByteArray pw = cp1251 ? cp1251->fromUnicode(password) : password.toLatin1();
    return name.toUtf8() + QCryptographicHash::hash(pw, QCryptographicHash::Md5);
}

void StationSim::setCheckDigest(bool on) { checkDigest = on; }

void StationSim::setFailure(Failure m, int value, int count)
{
    mode = m;
    modeValue = value;
    modeCount = count;
}

StationSim::Failure StationSim::failure() const { return mode; }

void StationSim::failOnRequest(quint8 code, int nth, CodeFailure how, quint8 error, int times)
{
    CodeRule rule;
    rule.nth = qMax(1, nth);
    rule.times = times;
    rule.how = how;
    rule.error = error;
    codeRules.insert(code, rule);
}

void StationSim::clearCodeFailures()
{
    codeRules.clear();
}

bool StationSim::failOnRequest(const QString &rule)
{
    const QStringList parts = rule.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return false;
    bool ok = false;
    const uint code = parts.at(0).toUInt(&ok, 0);       // 0x41 or 65
    if (!ok || code > 0xFF)
        return false;
    const int nth = parts.at(1).toInt(&ok);
    if (!ok || nth < 1)
        return false;
    const QString how = parts.at(2).trimmed().toLower();
    int error = 0;
    int next = 3;
    if (how == QLatin1String("exception")) {
        error = parts.value(next++).toInt(&ok, 0);
        if (!ok || error < 0 || error > 0xFF)
            return false;
    } else if (how != QLatin1String("silent") && how != QLatin1String("close")) {
        return false;
    }
    int times = 1;
    if (parts.size() > next) {
        times = parts.at(next++).toInt(&ok);
        if (!ok || times == 0 || times < -1)
            return false;
    }
    if (parts.size() > next)
        return false;
    const CodeFailure failure = how == QLatin1String("silent") ? CodeFailure::Silent
                                : how == QLatin1String("close")  ? CodeFailure::Close
                                                                 : CodeFailure::Exception;
    failOnRequest(quint8(code), nth, failure, quint8(error), times);
    return true;
}

const StationSim::CodeRule *StationSim::codeRuleFor(quint8 code)
{
    const auto it = codeRules.find(code);
    if (it == codeRules.end())
        return nullptr;
    const int seen = ++it->seen;
    const bool applies = seen >= it->nth && (it->times < 0 || seen < it->nth + it->times);
    return applies ? &*it : nullptr;
}

QList<QByteArray> StationSim::received() const { return receivedFrames; }

QList<QByteArray> StationSim::receivedWithCode(quint8 code) const
{
    QList<QByteArray> out;
    for (const QByteArray &f : receivedFrames)
        if (f.size() > 1 && byteAt(f, 1) == code)
            out.append(f);
    return out;
}

int StationSim::badDigestCount() const { return badDigest; }
int StationSim::connectionCount() const { return buffers.size(); }

void StationSim::sendRaw(const QByteArray &bytes)
{
    for (QTcpSocket *s : buffers.keys()) {
        s->write(bytes);
        s->flush();
    }
}

void StationSim::closeConnections()
{
    for (QTcpSocket *s : buffers.keys())
        s->disconnectFromHost();
}

QByteArray StationSim::defaultAnswer(quint8 stationByte, quint8 code)
{
    QByteArray a;
    a.append(char(stationByte)).append(char(code)).append(char(0)).append(char(1)).append(char(1));
    return a;
}

QByteArray StationSim::exceptionAnswer(quint8 stationByte, quint8 code, quint8 error)
{
    QByteArray a;
    a.append(char(stationByte)).append(char(code | 0x80)).append(char(0)).append(char(1));
    a.append(char(error));
    return a;
}

QByteArray StationSim::withCrc(const QByteArray &frameWithoutCrc)
{
    return DATSMsg::withCRC(frameWithoutCrc);
}

void StationSim::onNewConnection()
{
    while (QTcpSocket *s = server->nextPendingConnection()) {
        buffers.insert(s, QByteArray());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (buffers.remove(s) > 0)
                emit clientDisconnected();
            s->deleteLater();
        });
        emit clientConnected();
    }
}

void StationSim::onReadyRead(QTcpSocket *socket)
{
    if (!buffers.contains(socket))
        return;
    buffers[socket].append(socket->readAll());
    // Answering, or a receiver of frameReceived, may close the connection: look it up anew.
    while (buffers.contains(socket)) {
        QByteArray &buf = buffers[socket];
        const int frameSize = DATSMsg::expectedFrameLength(buf);        // -1 until 4 bytes are there
        if (frameSize < 0 || buf.size() < frameSize)
            break;
        const QByteArray frame = buf.left(frameSize);
        buf.remove(0, frameSize);
        receivedFrames.append(frame);
        emit frameReceived(frame);
        // A frame with a wrong CRC is recorded but not answered.
        if (!CRC16::checkCRC16(frame))
            continue;
        if (buffers.contains(socket))
            handleFrame(socket, frame);
    }
}

bool StationSim::digestAccepted(const QByteArray &request) const
{
    const QByteArray payload = request.mid(HeadSize);
    const int off = DATSMsg::digestOffset(byteAt(request, 1), payload);
    if (off < 0)
        return false;
    const int n = byteAt(payload, off);
    if (off + 1 + n > payload.size())
        return false;
    return users.contains(payload.mid(off + 1, n));
}

void StationSim::handleFrame(QTcpSocket *socket, const QByteArray &frame)
{
    const Failure m = mode;
    const int value = modeValue;
    if (modeCount > 0 && --modeCount == 0)
        mode = Failure::None;

    const QByteArray request = frame.left(frame.size() - 2);
    const quint8 code = byteAt(request, 1);

    if (const CodeRule *rule = codeRuleFor(code)) {
        if (rule->how == CodeFailure::Exception)
            writeAnswers(socket, {withCrc(exceptionAnswer(station, code, rule->error))});
        else if (rule->how == CodeFailure::Close)
            socket->disconnectFromHost();
        return;
    }
    if (m == Failure::Silent)
        return;
    if (m == Failure::Close) {
        socket->disconnectFromHost();
        return;
    }

    QList<QByteArray> answers;
    bool closeAfter = false;
    const bool knownCode = carriesDigest(code);
    if (m == Failure::Exception) {
        answers.append(exceptionAnswer(station, code, quint8(value)));
    } else if (checkDigest && knownCode && !digestAccepted(request)) {
        ++badDigest;
        answers.append(exceptionAnswer(station, code, ErrorNoAccess));
    } else if (simAnswerOrdinary(ordinary, request, answers, closeAfter)) {
        // A mode the station took is what its later status answers report.
        if (code == 0x48 && ordinary.workMode != status.currentMode)
            status.currentMode = status.prescribedMode = ordinary.workMode;
    } else if (!simAnswerStatus(status, request, answers, ordinary.logDays)) {
        answers.append(defaultAnswer(station, code));
    }

    const quint8 from = m == Failure::WrongStation ? quint8(station + 1) : station;
    QList<QByteArray> wire;
    for (QByteArray a : answers) {
        if (a.isEmpty())
            continue;
        a[0] = char(from);
        QByteArray bytes = withCrc(a);
        if (m == Failure::BadCrc)
            bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x5A);
        wire.append(bytes);
    }

    if (m == Failure::Delay) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(value, this, [this, guard, wire, closeAfter] {
            if (guard && buffers.contains(guard)) {
                writeAnswers(guard, wire);
                if (closeAfter)
                    guard->disconnectFromHost();
            }
        });
        return;
    }
    if (m == Failure::Split) {
        for (const QByteArray &w : wire)
            writePieces(socket, w, value > 1 ? value : DefaultSplitPieces);
        return;
    }
    if (m == Failure::Joined) {
        QList<QByteArray> doubled;
        for (const QByteArray &w : wire)
            doubled.append(w + w);
        writeAnswers(socket, doubled);
    } else {
        writeAnswers(socket, wire);
    }
    if (closeAfter)
        socket->disconnectFromHost();
}

void StationSim::writeAnswers(QTcpSocket *socket, const QList<QByteArray> &answers)
{
    for (const QByteArray &a : answers) {
        socket->write(a);
        socket->flush();
    }
}

void StationSim::writePieces(QTcpSocket *socket, const QByteArray &bytes, int pieces)
{
    const int step = qMax(1, (bytes.size() + pieces - 1) / pieces);
    QPointer<QTcpSocket> guard(socket);
    int delay = 0;
    for (int from = 0; from < bytes.size(); from += step, delay += SplitGapMs) {
        const QByteArray piece = bytes.mid(from, step);
        QTimer::singleShot(delay, this, [this, guard, piece] {
            if (guard && buffers.contains(guard)) {
                guard->write(piece);
                guard->flush();
            }
        });
    }
}
