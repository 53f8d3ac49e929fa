#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include "station-sim/sim_ordinary.h"
#include "station-sim/sim_status.h"
#include "station-sim/sim_worktimes.h"

class QTcpServer;
class QTcpSocket;
class SimOutbox;

// A simulated station on a TCP port: cuts the byte stream into frames by the length field,
// checks each frame's CRC and login digest, records what it received and answers. Used in
// process by the tests and by the station-sim program for the demo run.
//
// Answers come from simAnswerOrdinary() and simAnswerStatus(); any other function code gets
// the default answer: station byte, code, length 1, status byte 1. A wrong or missing login
// digest gets exception answer 6 ("no access"). A connection's answers go out in the order its
// requests came, each frame as a write of its own unless a failure mode says otherwise: an
// answer that is late (Delay) or held (Hold) keeps every later answer behind it.
//
// Lost requests are recorded and counted (droppedCount) but get no answer, and reach neither
// the failure mode nor a code's rule:
//   dropRequest(n)        the nth request from now is lost, once
//   dropEvery(k)          every kth request from now is lost
//   busyFor(ms)           every request arriving in the next ms is lost
//   setIgnoreRepeats(on)  a request equal, CRC included, to the connection's previous one is lost
// setAnswerTime(ms) makes the station work on one answered request at a time, ms each, so
// requests that come faster build a backlog; lost requests take no time. setAnswerTime(ms, code)
// gives one function code a time of its own (a slow spell of the log reads, say).
// BadCrcJoined writes each answer behind a copy with a spoiled CRC, both in one write.
//
// Busy is a station that works one request at a time, each for value ms, in the order they came
// over all its connections, copies of a request too; a request that comes meanwhile waits its
// turn, whatever its treatment, and so keeps its connection's answers in order. A request is
// answered, and takes effect (a parameter written, a mode set), when its work ends. A closed
// connection does not stop the work: its requests still take their time and their effects, only
// their answers are written nowhere. The code rules of failOnRequest apply at the end of the
// work: a refusal, a closed connection, an answer written twice or held then; a silent request
// takes its time too. Lost requests take none. A request's answer time (setAnswerTime) does not
// add to the work of a request in the queue.
//
// workTimes sets the work of each request, one by one (a script by arrival order, a rule, or a
// random time drawn anew for every copy): a request it sets a time for is worked one at a time
// as Busy works, for that time, whatever the failure mode; the others as before. refuseParam
// makes the station refuse every write of one parameter (a copy too) when its work ends.
class StationSim : public QObject
{
    Q_OBJECT

public:
    // How the station misbehaves (see setFailure).
    enum class Failure {
        None,
        Silent,         // receives and records, never answers
        Exception,      // answers code | 0x80 with error byte = value
        BadCrc,         // the answer's CRC is spoiled
        Split,          // each answer frame is written in value pieces (default 3), one write each
        Joined,         // every answer frame is written twice, both copies in one write
        WrongStation,   // the answer's station byte is the station byte + 1
        Close,          // the connection is closed instead of answering
        Delay,          // the answer is written value ms later
        Twice,          // every answer frame is written twice, the second copy value ms after the first
        Hold,           // answers are held: from the first held one for value ms (0: until releaseHeld())
        BadCrcJoined,   // each answer written in one write behind a copy of it with a spoiled CRC
        Busy,           // answers after value ms of work, one request at a time, and keeps working after a close
    };
    Q_ENUM(Failure)

    static constexpr quint8 DefaultStationByte = 1;
    static constexpr int DefaultStationType = 102;

    explicit StationSim(QObject *parent = nullptr);
    ~StationSim() override;

    // Listens on address:port (port 0 = any free port). Returns false when that fails.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;
    QString host() const;                   // the listening address as text, "127.0.0.1"

    // The station identifier the workstation builds for this station: IPv4 address (4 bytes),
    // port (2 bytes), station byte, all big-endian.
    QByteArray atcIdent() const;

    void setStationByte(quint8 stationByte);
    quint8 stationByte() const;
    void setStationType(int type);
    int stationType() const;

    // Fills the station as the demo's stations are: three days of records in each log and one
    // compressed file a day, every log holding those days until a deletion takes one away; the
    // WAN statistics and SIP subscribers of the commands; a small configuration of its type.
    void fillDemo();

    // Users allowed to log in. The demo user "admin" / "admin" is there from construction.
    void addUser(const QString &name, const QString &password);
    // The login digest of a user: name as UTF-8, then the 16 MD5 bytes of the Windows-1251 password.
    static QByteArray loginDigest(const QString &name, const QString &password);
    // Digest checking can be switched off (e.g. for raw benchmarks); on by default.
    void setCheckDigest(bool on);

    // The failure mode for the next `count` requests that reach the answer stage
    // (-1: until changed). value: exception error code, number of split pieces, or delay,
    // gap (Twice), hold (Hold) or work on each request (Busy) in ms.
    void setFailure(Failure mode, int value = 0, int count = -1);
    Failure failure() const;

    // Failures per function code, for the tests of multi-request operations (a configuration
    // write, a service transfer): the nth request of `code` (1 = the next one; counted among
    // the requests of that code with a good CRC from this call on) and the `times - 1` after
    // it (times -1: every one from the nth on) are answered with exception `error`
    // (CodeFailure::Exception), not at all (CodeFailure::Silent), by closing the connection
    // instead of answering (CodeFailure::Close), with the answer written twice, one write
    // after the other (CodeFailure::Twice), or with the answer held, and every later answer
    // of the connection behind it, until releaseHeld() (CodeFailure::Hold). Other codes and
    // other requests are answered as usual. A rule for a code replaces the code's earlier
    // rule and goes before the failure mode of setFailure.
    //
    //   sim.failOnRequest(0x41, 3, StationSim::CodeFailure::Exception, 4);  // 3rd write: busy
    //   sim.failOnRequest(0x58, 2, StationSim::CodeFailure::Silent);        // 2nd fragment lost
    //   sim.failOnRequest(0x44, 2, StationSim::CodeFailure::Close);         // link drops mid-read
    //   sim.failOnRequest(0x47, 1, StationSim::CodeFailure::Twice);         // a stray second copy
    //   sim.failOnRequest(0x46, 2, StationSim::CodeFailure::Hold);          // late from the 2nd on
    //
    // Command line: --fail-code CODE:NTH:exception:ERROR[:TIMES] or
    // CODE:NTH:silent|close|twice|hold[:TIMES].
    enum class CodeFailure { Exception, Silent, Close, Twice, Hold };
    void failOnRequest(quint8 code, int nth, CodeFailure how, quint8 error = 0, int times = 1);
    void clearCodeFailures();
    // Parses one --fail-code value and applies it; false (nothing applied) when it is not one.
    bool failOnRequest(const QString &rule);

    // Lost requests, for the tests of a workstation getting back in step. Counted are the
    // requests with a good CRC and an accepted login digest (or none needed), of any code,
    // from the call on; a request counts whether or not something else loses it.
    // The nth request (1 = the next) is lost; once. nth <= 0 cancels it.
    void dropRequest(int nth);
    // Requests k, 2k, 3k, ... are lost until changed; k <= 0 switches it off.
    void dropEvery(int k);
    // Every request arriving in the next ms is lost (the station is busy with something else);
    // afterwards it answers at once. ms <= 0 ends it now.
    void busyFor(int ms);
    // The station works on one request at a time: an answer is written ms after the station
    // starts on its request, which is when the request arrives or the answer before it is
    // due, whichever is later; Delay comes on top and holds up no work. 0: answers at once.
    // Sets the time of every function code, dropping the times set per code.
    void setAnswerTime(int ms);
    // The answer time of one function code only, in place of the common one; the other codes
    // keep theirs. Either may change during a run: requests arriving from then on take it.
    void setAnswerTime(int ms, quint8 code);
    // Every answer reaches the workstation ms later than the station is done with it, as over a
    // slow line: it holds up no work, and the answers keep their order. Counted from when the
    // request came (or its work was due), however late the station's thread takes the request
    // up. 0: at once.
    void setLineDelay(int ms);
    // A request equal byte for byte (CRC included) to the previous good-CRC frame of its
    // connection is lost.
    void setIgnoreRepeats(bool on);
    // The next answer to a request of `code` (armed from frameReceived, the one received) is
    // written once more gapMs after it went out, out of turn: the answers queued behind it do not
    // wait for the copy, which may come after them.
    void repeatNextAnswer(quint8 code, int gapMs);
    // The next request of `code` is answered as usual, and the connection is closed right behind
    // that answer, in one go (a station that restarts once it has answered).
    void closeAfterNextAnswer(quint8 code);
    // The answer to a copy of a request of `code` (a frame equal to the connection's request of
    // that code before it) is held until the connection's next other request of `code` comes, and
    // then written ahead of that one's answer: a copy answered only once the workstation has moved
    // on to its next request. Every later answer of the connection waits behind it.
    void holdCopiesUntilNext(quint8 code);
    // Every write (0x41) of the parameter `name`, copies too, is refused with exception `error`
    // once its work ends, and changes nothing; other requests are answered as before. An empty
    // name ends every such refusal. Command line: --refuse-param NAME[:ERROR].
    void refuseParam(const QString &name, quint8 error = SimRefusalError);
    // Every answer is written a random time from minMs to maxMs (inclusive) after it would have
    // gone out, drawn from `seed`'s sequence; a connection's answers still go out in the order
    // their requests came. maxMs <= 0 switches it off.
    void setRandomDelay(int minMs, int maxMs, quint32 seed);

    // Answer frames queued for writing, exceptions included (one each, however many copies a
    // failure mode writes); not those of a Busy station whose connection closed meanwhile.
    int answeredCount() const;
    // Requests lost to dropRequest, dropEvery, busyFor or setIgnoreRepeats.
    int droppedCount() const;
    // Requests received and not yet done by a Busy station: the one worked on and those waiting.
    int workQueued() const;

    // Every complete frame received, exact bytes with CRC, in order (bad CRC ones included).
    QList<QByteArray> received() const;
    // Only the received frames of one function code.
    QList<QByteArray> receivedWithCode(quint8 code) const;
    int badDigestCount() const;             // requests refused for their login digest

    int connectionCount() const;            // connections open now

    // Writes raw bytes to every open connection, as one write, at once (ahead of any answer
    // still waiting to go out).
    void sendRaw(const QByteArray &bytes);
    // Writes one well-formed frame that answers no request (station byte, code, length,
    // payload of at most 65535 bytes, CRC) to every open connection, as sendRaw does.
    void sendUnasked(quint8 stationByte, quint8 code, const QByteArray &payload);
    // Writes every held answer now, in order, each as a write of its own (Hold,
    // CodeFailure::Hold); so are the answers that waited behind them, as far as they are due.
    void releaseHeld();
    // Answers held now over the open connections, with those waiting behind them. Held answers
    // go only to the connection their request came on; when it closes they are dropped.
    int heldCount() const;
    // Closes every open connection from the station's side.
    void closeConnections();

    // The default answer to a function code: station byte, code, length 1, status 1 (no CRC).
    static QByteArray defaultAnswer(quint8 stationByte, quint8 code);
    // An exception answer (no CRC).
    static QByteArray exceptionAnswer(quint8 stationByte, quint8 code, quint8 error);
    // Frame with its CRC appended (high byte first).
    static QByteArray withCrc(const QByteArray &frameWithoutCrc);

    // The answer state of the subsystems (filled by their own code).
    SimOrdinaryState ordinary;
    SimStatusState status;
    // The work of each request where set (sim_worktimes.h); counted from the request it is set
    // for on, lost requests aside.
    SimWorkTimes workTimes;

signals:
    void frameReceived(QByteArray frame);   // every complete frame, as recorded
    void clientConnected();
    void clientDisconnected();

private:
    // How one request is answered: the failure mode and its value.
    struct Treatment
    {
        Failure mode = Failure::None;
        int value = 0;
        int workMs = -1;                    // Busy: the request's work; -1: not worked one at a time
    };
    struct Connection
    {
        QByteArray buffer;                  // bytes of a frame not yet complete
        SimOutbox *outbox = nullptr;        // answers on their way out
        QByteArray lastRequest;             // the previous good-CRC frame, for setIgnoreRepeats
        int id = 0;                         // a request outliving its connection finds no other by it
        QHash<quint8, QByteArray> lastOfCode;   // holdCopiesUntilNext: the last request of each code
        qint64 lastRead = 0;                // when its bytes were last read, in ns of clock
    };
    // A request on its way to its answer.
    struct Job
    {
        int connection = 0;                 // Connection::id it came on
        QByteArray request;                 // without CRC
        Treatment how;
        int repeatMs = -1;                  // repeatNextAnswer, armed when it came
        bool closeAfter = false;            // closeAfterNextAnswer, armed when it came
        qint64 due = 0;                     // Busy: when its work ends, in ns of clock
        qint64 arrived = 0;                 // when it came, in ns of clock
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleFrame(QTcpSocket *socket, const QByteArray &frame, qint64 arrived);
    // When the bytes the socket holds now came, in ns of clock, as near as the system tells and
    // never sooner than they did: a thread busy elsewhere, or a process held up, takes them up
    // late. Not before the connection's previous read, nor after now.
    qint64 arrivalOf(QTcpSocket *socket, qint64 previousRead) const;
    bool digestAccepted(const QByteArray &request) const;
    // Whether the request is lost to a drop, busy time or a repeat; counts it for them.
    bool lost(Connection &c, const QByteArray &frame);
    // Books the station's work on one answered request that came at `arrived`: when its answer
    // is due, in ns of clock.
    qint64 workDoneAt(quint8 code, qint64 arrived);
    // Counts the request for the failure mode and for its code's rule, which goes first.
    Treatment treatmentFor(quint8 code);
    // The answers of a sound station to the request (frames without CRC).
    QList<QByteArray> answer(const QByteArray &request, bool &closeAfter);
    // Answers the request, on its connection if that is still open; its effects happen now.
    // timed: the answer time (setAnswerTime) applies.
    void respond(const Job &job, bool timed);
    // Answers every request in the work queue whose work has ended, and waits for the next.
    void workOn();
    // Queues the answer frames (with CRC) on the connection, written as the failure mode writes them.
    // Nothing goes out before workMs from now. repeatMs: the last frame is written again that long
    // after it (repeatNextAnswer); -1: not.
    void deliver(SimOutbox *outbox, const QList<QByteArray> &frames, Treatment how, bool closeAfter, int workMs,
                 int repeatMs = -1);

    QTcpServer *server = nullptr;
    QHash<QTcpSocket *, Connection> connections;
    QList<QByteArray> receivedFrames;
    QList<QByteArray> users;                // accepted login digests
    quint8 station = DefaultStationByte;
    int type = DefaultStationType;
    bool checkDigest = true;
    struct CodeRule {
        int nth = 1;
        int times = 1;
        CodeFailure how = CodeFailure::Exception;
        quint8 error = 0;
        int seen = 0;
    };
    // The rule for the code that applies to this request, counting it; nullptr when none.
    const CodeRule *codeRuleFor(quint8 code);
    QHash<quint8, CodeRule> codeRules;
    Failure mode = Failure::None;
    int modeValue = 0;
    int modeCount = -1;
    int badDigest = 0;
    QElapsedTimer clock;                    // times below in ns of it
    int counted = 0;                        // requests counted for the drops
    int dropAt = 0;                         // the count that is lost next; 0: none
    int dropStep = 0;
    int dropFrom = 0;                       // the count when dropEvery was called
    qint64 busyUntil = -1;
    int answerTime = 0;                     // ms
    int lineDelayMs = 0;
    QHash<quint8, int> codeAnswerTimes;     // ms, per function code, in place of answerTime
    qint64 workFreeAt = 0;                  // when the last answer booked is due
    bool ignoreRepeats = false;
    QHash<quint8, int> answerRepeats;       // repeatNextAnswer: gap in ms by function code
    QList<quint8> closingCodes;             // closeAfterNextAnswer
    QList<quint8> holdCopyCodes;            // holdCopiesUntilNext
    QHash<QString, quint8> refusedParams;   // refuseParam: error by parameter name
    int randomMinMs = 0;                    // setRandomDelay; randomMaxMs <= 0: off
    int randomMaxMs = 0;
    QRandomGenerator random;
    int answered = 0;
    int dropped = 0;
    int lastConnectionId = 0;
    QQueue<Job> work;                       // Busy: requests in the order they are worked on
    qint64 workQueueFreeAt = 0;             // when the last of them is done
    QTimer workTimer;
};
