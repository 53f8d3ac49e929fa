/*
 * Simulates a station over TCP. Each connection's bytes are cut into frames by the expected frame
 * length, and every frame is recorded, but only frames with a correct CRC go on to handleFrame.
 * There lost() decides whether the request is dropped (a repeat, a scheduled drop, the busy
 * window), and the treatment is chosen from the failure mode, per-code rules, refused parameters
 * and held copies, together with the work time. A request with no work time meets an empty queue
 * and is answered at once; the others queue one at a time with a due time, and workOn serves them
 * from a single-shot timer. respond builds the answer frames and sets the station byte and CRC,
 * and deliver hands them to the connection's SimOutbox, shaped by the failure mode.
 */
#include "station-sim/stationsim.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>

#include <algorithm>
#include <iterator>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "frame/bytereader.h"
#include "frame/crc16.h"
#include "frame/datsmsg.h"
#include "station-sim/sim_outbox.h"

namespace {

constexpr int HeadSize = DATSMsg::HeaderSize;
// The exception error sent when a request's digest matches no registered user.
constexpr quint8 ErrorNoAccess = 6;
constexpr int DefaultSplitPieces = 3;
constexpr int SplitGapMs = 30;              // long enough for each piece to arrive in a read of its own
constexpr qint64 NsPerMs = 1000000;
// The system tells when a connection last received data in ticks of its own clock (4 ms at
// 250 Hz, 10 ms at 100 Hz): a request is taken as come up to this much later, never sooner.
constexpr qint64 ArrivalTickNs = 10 * NsPerMs;

using frame::byteAt;

// The requests the workstation sends; each carries the login digest.
bool carriesDigest(quint8 code)
{
    // Only these codes have their digest checked, both in lost() and in answer(); other codes are
    // counted and answered without a check.
    switch (code) {
    case 0x41: case 0x42: case 0x44: case 0x46: case 0x47: case 0x48:
    case 0x49: case 0x4B: case 0x54: case 0x56: case 0x58: case 0x59:
        return true;
    default:
        return false;
    }
}

// The frame with its CRC spoiled: the workstation must throw it away.
QByteArray spoiled(QByteArray frame)
{
    // XORing the last byte with 0x5A makes the CRC check fail; the frame is taken by value, so the
    // caller's copy stays intact.
    frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x5A);
    return frame;
}

} // namespace

StationSim::StationSim(QObject *parent)
    : QObject(parent)
    , server(new QTcpServer(this))
{
    // The admin/admin login always exists, and addUser only adds to it.
    addUser(QStringLiteral("admin"), QStringLiteral("admin"));
    // Every nanosecond time (arrival, due, busyUntil, workFreeAt) is measured on this clock.
    clock.start();
    connect(server, &QTcpServer::newConnection, this, &StationSim::onNewConnection);
    workTimer.setSingleShot(true);
    // A precise timer lets workOn fire on the millisecond that the head job is due.
    workTimer.setTimerType(Qt::PreciseTimer);
    connect(&workTimer, &QTimer::timeout, this, &StationSim::workOn);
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
    // Each named log is made to hold every day the compressed demo files cover, so compressed
    // reads serve all of them until logDays shrinks.
    for (const QString &log : status.logRecordsByName.keys())
        ordinary.logDays.insert(log, status.gzipFilesByDay.keys());
}

void StationSim::addUser(const QString &name, const QString &password)
{
    users.append(loginDigest(name, password));
}

QByteArray StationSim::loginDigest(const QString &name, const QString &password)
{
    // The digest is the name's UTF-8 bytes followed by the 16-byte MD5 of the password in
    // Windows-1251, or in Latin-1 when that codec is missing; digestAccepted compares the whole
    // field with these.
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
    // A second rule for the same code replaces the first.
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

namespace {

// The kinds of --fail-code, by name; only an exception takes an error code.
struct CodeFailureName
{
    const char *name;
    StationSim::CodeFailure how;
};
constexpr CodeFailureName codeFailureNames[] = {
    {"exception", StationSim::CodeFailure::Exception}, {"silent", StationSim::CodeFailure::Silent},
    {"close", StationSim::CodeFailure::Close},         {"twice", StationSim::CodeFailure::Twice},
    {"hold", StationSim::CodeFailure::Hold},
};

} // namespace

bool StationSim::failOnRequest(const QString &rule)
{
    const QStringList parts = rule.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return false;
    bool ok = false;
    // "0x47:2:exception:5:3" fails the 2nd, 3rd and 4th 0x47 requests with error 5;
    // "0x46:1:silent" fails only the first; a times of -1 means for ever. Any field beyond these
    // is rejected.
    const uint code = parts.at(0).toUInt(&ok, 0);       // 0x41 or 65
    if (!ok || code > 0xFF)
        return false;
    const int nth = parts.at(1).toInt(&ok);
    if (!ok || nth < 1)
        return false;
    const QString name = parts.at(2).trimmed().toLower();
    const auto kind = std::find_if(std::begin(codeFailureNames), std::end(codeFailureNames),
                                   [&name](const CodeFailureName &k) { return name == QLatin1String(k.name); });
    if (kind == std::end(codeFailureNames))
        return false;
    int error = 0;
    int next = 3;
    if (kind->how == CodeFailure::Exception) {
        // value() returns an empty string when the field is missing, so toInt fails and an
        // exception rule without an error code is refused.
        error = parts.value(next++).toInt(&ok, 0);
        if (!ok || error < 0 || error > 0xFF)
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
    failOnRequest(quint8(code), nth, kind->how, quint8(error), times);
    return true;
}

const StationSim::CodeRule *StationSim::codeRuleFor(quint8 code)
{
    const auto it = codeRules.find(code);
    if (it == codeRules.end())
        return nullptr;
    // seen counts every request of this code that reaches treatmentFor, whether or not the rule
    // fires; the rule applies while seen lies in [nth, nth + times), e.g. nth 2 and times 3 cover
    // requests 2, 3 and 4.
    const int seen = ++it->seen;
    const bool applies = seen >= it->nth && (it->times < 0 || seen < it->nth + it->times);
    return applies ? &*it : nullptr;
}

void StationSim::dropRequest(int nth)
{
    // dropAt is an absolute count: nth 1 drops the next counted request, and 0 disables it.
    dropAt = nth > 0 ? counted + nth : 0;
}

void StationSim::dropEvery(int k)
{
    // Counting starts now: with k = 3 the 3rd, 6th, … counted requests after this call are
    // dropped; 0 turns it off.
    dropStep = qMax(0, k);
    dropFrom = counted;
}

void StationSim::busyFor(int ms)
{
    // A non-positive ms clears the window, because -1 is never later than the elapsed time.
    busyUntil = ms > 0 ? clock.nsecsElapsed() + ms * NsPerMs : -1;
}

void StationSim::setLineDelay(int ms)
{
    lineDelayMs = qMax(0, ms);
}

void StationSim::setAnswerTime(int ms)
{
    answerTime = qMax(0, ms);
    // Setting the global time discards the per-code overrides.
    codeAnswerTimes.clear();
}

void StationSim::setAnswerTime(int ms, quint8 code) { codeAnswerTimes.insert(code, qMax(0, ms)); }
void StationSim::setIgnoreRepeats(bool on) { ignoreRepeats = on; }
void StationSim::repeatNextAnswer(quint8 code, int gapMs) { answerRepeats.insert(code, qMax(0, gapMs)); }

void StationSim::closeAfterNextAnswer(quint8 code)
{
    if (!closingCodes.contains(code))
        closingCodes.append(code);
}

void StationSim::holdCopiesUntilNext(quint8 code)
{
    if (!holdCopyCodes.contains(code))
        holdCopyCodes.append(code);
}

void StationSim::refuseParam(const QString &name, quint8 error)
{
    // An empty name clears every refusal.
    if (name.isEmpty())
        refusedParams.clear();
    else
        refusedParams.insert(name, error);
}

void StationSim::setRandomDelay(int minMs, int maxMs, quint32 seed)
{
    randomMinMs = qMax(0, minMs);
    // A max of 0 or less switches the extra random delay off in respond, and a max below min is
    // raised to min there.
    randomMaxMs = maxMs;
    random.seed(seed);
}

int StationSim::answeredCount() const { return answered; }
int StationSim::droppedCount() const { return dropped; }
int StationSim::workQueued() const { return work.size(); }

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
int StationSim::connectionCount() const { return connections.size(); }

void StationSim::sendRaw(const QByteArray &bytes)
{
    for (QTcpSocket *s : connections.keys()) {
        s->write(bytes);
        s->flush();
    }
}

void StationSim::sendUnasked(quint8 stationByte, quint8 code, const QByteArray &payload)
{
    sendRaw(withCrc(simAnswerFrame(stationByte, code, payload)));
}

void StationSim::releaseHeld()
{
    // A write may find its connection closed, which leaves the table at once: go over a copy.
    const QList<Connection> open = connections.values();
    for (const Connection &c : open)
        c.outbox->release();
}

int StationSim::heldCount() const
{
    int n = 0;
    for (const Connection &c : connections)
        n += c.outbox->heldCount();
    return n;
}

void StationSim::closeConnections()
{
    for (QTcpSocket *s : connections.keys())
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
        // Each answer leaves as it is written: with Nagle's algorithm an answer written right
        // behind another would wait for the workstation to acknowledge the first.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Jobs refer to their connection by this id rather than by the socket, so a job that
        // outlives its socket finds no connection in respond.
        connections.insert(s, Connection{QByteArray(), new SimOutbox(s), QByteArray(), ++lastConnectionId, {},
                                         clock.nsecsElapsed()});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // Only a socket still in the table emits clientDisconnected, so the signal comes once
            // per connection.
            if (connections.remove(s) > 0)
                emit clientDisconnected();
            s->deleteLater();
        });
        emit clientConnected();
    }
}

void StationSim::onReadyRead(QTcpSocket *socket)
{
    if (!connections.contains(socket))
        return;
    Connection &c = connections[socket];
    // The arrival time is taken before reading, so every frame in this read shares it.
    const qint64 arrived = arrivalOf(socket, c.lastRead);
    c.lastRead = clock.nsecsElapsed();
    c.buffer.append(socket->readAll());
    // Answering, or a receiver of frameReceived, may close the connection: look it up anew.
    while (connections.contains(socket)) {
        QByteArray &buf = connections[socket].buffer;
        const int frameSize = DATSMsg::expectedFrameLength(buf);        // -1 until 4 bytes are there
        if (frameSize < 0 || buf.size() < frameSize)
            break;
        const QByteArray frame = buf.left(frameSize);
        buf.remove(0, frameSize);
        // Frames with a wrong CRC are recorded and emitted too.
        receivedFrames.append(frame);
        emit frameReceived(frame);
        // A frame with a wrong CRC is recorded but not answered.
        if (!CRC16::checkCRC16(frame))
            continue;
        // Checked again because a frameReceived receiver may have closed the connection.
        if (connections.contains(socket))
            handleFrame(socket, frame, arrived);
    }
}

qint64 StationSim::arrivalOf(QTcpSocket *socket, qint64 previousRead) const
{
    const qint64 now = clock.nsecsElapsed();
#ifdef Q_OS_LINUX
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size) == 0
        && size >= socklen_t(offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)) {
        // tcpi_last_data_recv is the number of ms since data last came in. One tick is subtracted
        // so the estimate is never earlier than the real arrival: 25 ms ago gives an arrival 15 ms
        // before now, and 10 ms or less gives now. qMax keeps the arrival from predating the
        // previous read.
        const qint64 since = qint64(info.tcpi_last_data_recv) * NsPerMs - ArrivalTickNs;
        if (since > 0)
            return qMax(previousRead, now - since);
    }
#else
    Q_UNUSED(socket)
    Q_UNUSED(previousRead)
#endif
    return now;
}

bool StationSim::digestAccepted(const QByteArray &request) const
{
    // The digest's place depends on the code; it is a length byte followed by that many bytes. A
    // missing offset or a length that runs past the payload refuses the request.
    const QByteArray payload = request.mid(HeadSize);
    const int off = DATSMsg::digestOffset(byteAt(request, 1), payload);
    if (off < 0)
        return false;
    const int n = byteAt(payload, off);
    if (off + 1 + n > payload.size())
        return false;
    return users.contains(payload.mid(off + 1, n));
}

bool StationSim::lost(Connection &c, const QByteArray &frame)
{
    // Every check runs: each counts the request whatever the others decide.
    const bool repeat = ignoreRepeats && frame == c.lastRequest;
    c.lastRequest = frame;
    bool drop = false;
    const QByteArray request = frame.left(frame.size() - 2);
    const quint8 code = byteAt(request, 1);
    // Only requests that pass the digest check count towards the drop schedule; a bad digest goes
    // on and is refused with an exception in answer().
    if (!checkDigest || !carriesDigest(code) || digestAccepted(request)) {
        ++counted;
        if (counted == dropAt) {
            drop = true;
            dropAt = 0;
        }
        // With dropFrom 10 and dropStep 3, counted requests 13, 16, 19 … are dropped.
        if (dropStep > 0 && (counted - dropFrom) % dropStep == 0)
            drop = true;
    }
    // While busyUntil lies ahead, every request is dropped, whatever its digest.
    const bool busy = busyUntil > clock.nsecsElapsed();
    return repeat || drop || busy;
}

qint64 StationSim::workDoneAt(quint8 code, qint64 arrived)
{
    const int ms = codeAnswerTimes.value(code, answerTime);
    // With no work time and the station free, the answer is done on arrival. Otherwise the work
    // starts when the station frees up: arrival at 100 ms, free at 120 ms and 50 ms of work give
    // done at 170 ms, and workFreeAt becomes 170 ms.
    if (ms <= 0 && workFreeAt <= arrived)
        return arrived;
    workFreeAt = qMax(arrived, workFreeAt) + ms * NsPerMs;
    return workFreeAt;
}

StationSim::Treatment StationSim::treatmentFor(quint8 code)
{
    // A busy station works on every request, whatever its code's rule does with the answer.
    const int workMs = mode == Failure::Busy ? qMax(0, modeValue) : -1;
    const Treatment byMode{mode, modeValue, workMs};
    // A count of 0 or less keeps the mode for ever; the request that brings the count to zero
    // still gets the mode, because byMode was taken first.
    if (modeCount > 0 && --modeCount == 0)
        mode = Failure::None;
    // A per-code rule replaces the mode's treatment but keeps a busy mode's work time.
    const CodeRule *rule = codeRuleFor(code);
    if (!rule)
        return byMode;
    switch (rule->how) {
    case CodeFailure::Exception: return {Failure::Exception, rule->error, workMs};
    case CodeFailure::Silent:    return {Failure::Silent, 0, workMs};
    case CodeFailure::Close:     return {Failure::Close, 0, workMs};
    case CodeFailure::Twice:     return {Failure::Twice, 0, workMs};
    case CodeFailure::Hold:      return {Failure::Hold, 0, workMs};
    }
    return byMode;
}

QList<QByteArray> StationSim::answer(const QByteArray &request, bool &closeAfter)
{
    const quint8 code = byteAt(request, 1);
    QList<QByteArray> answers;
    // A request whose digest is refused is counted in badDigest and answered with error 6, and no
    // module sees it.
    if (checkDigest && carriesDigest(code) && !digestAccepted(request)) {
        ++badDigest;
        answers.append(exceptionAnswer(station, code, ErrorNoAccess));
    } else if (simAnswerOrdinary(ordinary, request, answers, closeAfter)) {
        // A mode the station took is what its later status answers report.
        if (code == 0x48 && ordinary.workMode != status.currentMode)
            status.currentMode = status.prescribedMode = ordinary.workMode;
    } else if (!simAnswerStatus(status, request, answers, ordinary.logDays)) {
        // The fallback for codes that neither module answers.
        answers.append(defaultAnswer(station, code));
    }
    return answers;
}

void StationSim::handleFrame(QTcpSocket *socket, const QByteArray &frame, qint64 arrived)
{
    Job job;
    job.request = frame.left(frame.size() - 2);
    job.arrived = arrived;
    const quint8 code = byteAt(job.request, 1);
    // A dropped request never reaches treatmentFor or workTimes, so it neither uses up a mode
    // count, a code rule nor a script entry.
    if (lost(connections[socket], frame)) {
        ++dropped;
        return;
    }
    job.connection = connections.value(socket).id;
    job.how = treatmentFor(code);
    // A work time set in workTimes replaces a busy mode's.
    const int setMs = workTimes.take(job.request);
    if (setMs >= 0)
        job.how.workMs = setMs;
    if (!refusedParams.isEmpty() && job.how.mode != Failure::Silent && job.how.mode != Failure::Close) {
        const auto refused = refusedParams.constFind(simSetParamName(job.request));
        if (refused != refusedParams.constEnd())
            job.how = Treatment{Failure::Exception, refused.value(), job.how.workMs};
    }
    if (holdCopyCodes.contains(code)) {
        Connection &c = connections[socket];
        // A copy is the same frame as the last one of this code on this connection: its answer is
        // held in the outbox. A different frame first releases what was held.
        const bool copy = c.lastOfCode.value(code) == frame;
        c.lastOfCode.insert(code, frame);
        if (copy)
            job.how = Treatment{Failure::Hold, 0, job.how.workMs};
        else
            c.outbox->release();        // the copy held for it goes out ahead of its answer
    }
    // Armed for the request received now, not for one still waiting for its work to end.
    if (job.how.mode != Failure::Silent && job.how.mode != Failure::Close) {
        if (answerRepeats.contains(code))
            job.repeatMs = answerRepeats.take(code);
        job.closeAfter = closingCodes.removeOne(code);
    }
    if (job.how.workMs < 0 && work.isEmpty()) {
        // Only an immediate answer has timed set, so respond computes its done time with
        // workDoneAt.
        respond(job, true);
        return;
    }
    // One request at a time: the work ahead goes first, and any request behind it waits too.
    job.due = qMax(arrived, workQueueFreeAt) + qMax(0, job.how.workMs) * NsPerMs;
    workQueueFreeAt = job.due;
    work.enqueue(job);
    // A queue that already held jobs is being served by the timer, so workOn starts only for the
    // first job.
    if (work.size() == 1)
        workOn();
}

void StationSim::workOn()
{
    workTimer.stop();
    while (!work.isEmpty()) {
        const qint64 now = clock.nsecsElapsed();
        if (work.head().due > now) {
            // Rounded up: an answer is never written before its work is done.
            workTimer.start(int((work.head().due - now + NsPerMs - 1) / NsPerMs));
            return;
        }
        // A queued job's done time is its due time.
        respond(work.dequeue(), false);
    }
}

void StationSim::respond(const Job &job, bool timed)
{
    QTcpSocket *socket = nullptr;
    // The socket is found by the job's connection id, and it stays null when the connection has
    // closed.
    for (auto it = connections.cbegin(); it != connections.cend(); ++it)
        if (it->id == job.connection)
            socket = it.key();
    const quint8 code = byteAt(job.request, 1);
    const Treatment how = job.how;
    // A silent job writes nothing and counts nothing.
    if (how.mode == Failure::Silent)
        return;
    if (how.mode == Failure::Close) {
        if (socket)
            socket->disconnectFromHost();
        return;
    }

    bool closeAfter = job.closeAfter;
    // An exception answer skips the modules, so their state does not change; any other answer runs
    // them even when the connection is gone, so their state advances.
    const QList<QByteArray> answers = how.mode == Failure::Exception
                                          ? QList<QByteArray>{exceptionAnswer(station, code, quint8(how.value))}
                                          : answer(job.request, closeAfter);
    if (!socket)
        return;         // worked for a connection that is gone: the answer goes nowhere
    // A wrong-station answer comes from station + 1, which wraps to 0 for station 255.
    const quint8 from = how.mode == Failure::WrongStation ? quint8(station + 1) : station;
    QList<QByteArray> frames;
    for (QByteArray a : answers) {
        if (a.isEmpty())
            continue;
        // Every answer's first byte is overwritten, so the station byte each module put in is
        // replaced.
        a[0] = char(from);
        const QByteArray bytes = withCrc(a);
        frames.append(how.mode == Failure::BadCrc ? spoiled(bytes) : bytes);
    }
    // answered counts frames, not requests.
    answered += frames.size();
    // When the answer leaves the station: once its work is done, counted from when the request
    // came, or when the work before it was due (only a request that is answered keeps the station
    // at work); the line's delay counts from then. A thread that takes the request up late, or a
    // timer that fires late, does not add to either.
    const qint64 done = !timed ? job.due : frames.isEmpty() ? job.arrived : workDoneAt(code, job.arrived);
    // Done at 100 ms, a 20 ms line delay and now at 105 ms give 15 ms left to wait.
    const qint64 aheadNs = done + lineDelayMs * NsPerMs - clock.nsecsElapsed();
    // Rounded up: an answer is never written before its time.
    int workMs = aheadNs > 0 ? int((aheadNs + NsPerMs - 1) / NsPerMs) : 0;
    if (randomMaxMs > 0 && !frames.isEmpty())
        workMs += random.bounded(randomMinMs, qMax(randomMinMs, randomMaxMs) + 1);
    deliver(connections.value(socket).outbox, frames, how, closeAfter, workMs, job.repeatMs);
}

void StationSim::deliver(SimOutbox *outbox, const QList<QByteArray> &frames, Treatment how, bool closeAfter,
                         int workMs, int repeatMs)
{
    for (const QByteArray &f : frames) {
        switch (how.mode) {
        case Failure::Delay:
            outbox->add(f, workMs + how.value);
            break;
        case Failure::Split: {
            // Split cuts each frame into how.value pieces, or 3 by default: an 11-byte frame is
            // cut with step 4 into 4, 4 and 3 bytes, and every piece after the first waits
            // SplitGapMs.
            const int pieces = how.value > 1 ? how.value : DefaultSplitPieces;
            const int step = qMax(1, (f.size() + pieces - 1) / pieces);
            for (int at = 0; at < f.size(); at += step)
                outbox->add(f.mid(at, step), workMs, at > 0 ? SplitGapMs : 0);
            break;
        }
        case Failure::Joined:
            // Joined sends the frame twice in one write; BadCrcJoined puts a spoiled copy ahead of
            // the good one.
            outbox->add(f + f, workMs);
            break;
        case Failure::BadCrcJoined:
            outbox->add(spoiled(f) + f, workMs);
            break;
        case Failure::Twice:
            outbox->add(f, workMs);
            // The second copy goes how.value ms after the first, as Split spaces its pieces.
            outbox->add(f, workMs, how.value);
            break;
        case Failure::Hold:
            // A held frame stays in the outbox until releaseHeld, or until a new request of the
            // same code, releases it.
            outbox->addHeld(f, how.value, workMs);
            break;
        default:
            // Only the answer's last frame is repeated; comparing addresses works because the loop
            // binds each list element by reference.
            if (repeatMs >= 0 && &f == &frames.last())
                outbox->addRepeated(f, repeatMs, workMs);
            else
                outbox->add(f, workMs);
            break;
        }
    }
    // The connection is closed once the last frame queued here has gone out.
    if (closeAfter)
        outbox->closeAfterLast();
}
