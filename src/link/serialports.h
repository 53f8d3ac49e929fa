#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <utility>

#include "link/requestqueue.h"

class QTimer;
namespace statusrecord { struct StatusOutput; }
class Client;

// The one protocol object through which every station is reached over TCP: one request
// queue for all stations driven by the send timer, the connections, the receive dispatcher,
// the request encoders and the answer decoders. Every result leaves by one of its signals.
//
// Which answer answers which request, how long a station is waited for, what it still owes (the
// copies written and not answered, which a station working one request at a time works off
// first) and the guard after an operation's last answer are the request queue's rule
// (requestqueue.h); whether a copy's answer contradicts the answer taken is answercopies.h.
//
// The class is split across files by concern:
//   serialports.cpp           construction, queue, send timer, send step, digests; operations:
//                             their begin and end, settle and the guard's end (guardUntil,
//                             finishOperations), the reset of a station (resetStation,
//                             loseStation, reopenStation)
//   serialports_connect.cpp   connections to stations; reopenInStep, connectionClosed
//   serialports_dispatch.cpp  receive dispatcher, copies that contradict, answers in doubt
//                             (answerInDoubt, logReadInDoubt, a reading's part that is not the
//                             part asked) and exception answers
//   serialports_encoders.cpp  request encoders (pure frame builders live in encoders.h); the log
//                             read's and the long readings' bounds (beginLogRead, endLogRead,
//                             askedAll)
//   serialports_answers.cpp   ordinary answer decoders (a long reading's part cut short ends it:
//                             readingCutShort)
//   serialports_status.cpp    status, detailed status record and log answers (the log answer's
//                             fit to its request)
class SERIALPORTS : public QObject
{
    Q_OBJECT

public:
    SERIALPORTS();
    ~SERIALPORTS() override;

    // ---- queue, send timer, digests, connections ----
    // False when the frame was refused (a level-3 console line says why); a duplicate of a
    // queued request is dropped silently. The frame is an operation of its own (Other).
    bool addMsgInQueue(const QByteArray &msg, const QByteArray &ATCIDent);
    const RequestQueue &queue() const { return requests; }
    // The station's login digest, kept from the log-in (a later log-in replaces it); the
    // encoders put it into every request. Empty for a station never logged in.
    void setDigest(const QByteArray &ATCIDent, const QByteArray &svertka);
    QByteArray getSvertka(const QByteArray &ATCIDent) const;
    // The send tick: new requests go out at it, every SendMessageTimer ms (interval 0), or
    // every `interval` ms; restarted at each write.
    void restartTimer(int interval);
    int sendTimerInterval() const;
    // True when the frame went out on at least one connection that is up.
    bool writeMsg(const QByteArray &msg, const QByteArray &ATCIDent);
    void clearATCQueue(const QByteArray &ATCIDent);
    void connectToDATS(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);
    void disconnectFromDATS(const QString &host, const QString &port, const QByteArray &ATCIDent);
    // Whether the station has a connection listed (up or being opened).
    bool hasConnection(const QByteArray &ATCIDent) const { return clientsByIdent.contains(ATCIDent); }
    static QByteArray shortToByteArray(int value);

    // ---- operations ----
    // Every request belongs to an operation, bound to one station (all 7 bytes): a log read, a
    // configuration read or write and a service information transfer span many requests; every
    // other command and each status request is an operation of one request. An answer counts
    // only for the request it answers (see RequestQueue). Each operation ends exactly once, and
    // its end is told by operationEnded, which names the station, the kind and how it ended: done
    // (all its requests answered; one of many requests only once its station has then stayed
    // quiet on its functions for the guard time, so that no answer left over can doubt it), refused (an exception answer to one of its requests; nothing
    // of another operation ends with it), failed (an answer that cannot be read or trusted, or a
    // station error), lost (no answer within the resend allowance) or closed (its connection
    // closed, or the operator disconnected). Requests of an ended operation leave the queue, the
    // one in flight too; a copy of it already written is awaited (RequestQueue: ended copies).
    enum class OperationKind {
        LogRead, ConfigRead, ConfigWrite, ServiceInfo,
        Status, WorkMode, Clock, Statistic, Abonents, DeleteLog, Reboot, Other
    };
    enum class Outcome { Done, Refused, Failed, Lost, Closed };
    struct OperationEnd {
        int id = 0;             // the operation's own number (operationId), unique in a run
        QByteArray station;
        OperationKind kind = OperationKind::Other;
        Outcome outcome = Outcome::Done;
        QString text;           // the end's own line: done, cancel or reason text
        QString stationError;   // Refused: the station's error text
        // Requests of it answered, of those queued; for a configuration write, the parameters
        // they carry (a packed message carries many).
        int answered = 0;
        int queued = 0;
        // Failed because the station's answers could no longer be paired with its requests (they
        // may have shifted): nothing it received can be trusted, and the station was put back in
        // step.
        bool doubt = false;
    };
    // The kind of operation a request function belongs to, for every function a request encoder
    // builds; Other for any other.
    static OperationKind operationKindOf(quint8 function);
    // The kinds whose operations span many requests and end done only after the guard.
    static bool ofManyRequests(OperationKind kind)
    {
        return kind == OperationKind::LogRead || kind == OperationKind::ConfigRead
               || kind == OperationKind::ConfigWrite || kind == OperationKind::ServiceInfo
               || kind == OperationKind::Statistic || kind == OperationKind::Abonents;
    }
    bool operationRunning(const QByteArray &ATCIDent, OperationKind kind) const { return ownerOf(ATCIDent, kind) != 0; }
    // The number of the station's running operation of that kind (0: none; of several operations
    // of one request, the newest), as its end will name it: a controller keeps it right after
    // queueing the operation's first request and takes only the end that names it.
    int operationId(const QByteArray &ATCIDent, OperationKind kind) const { return ownerOf(ATCIDent, kind); }
    // The running operation of one request that queued this frame (without CRC) for the station;
    // 0: none.
    int operationOf(const QByteArray &ATCIDent, const QByteArray &frame) const;
    // Ends the station's operation of that kind from outside (the operator's cancel): its queued
    // requests leave. No end notice follows. A WAN statistics or SIP subscribers reading so ended
    // is one the operator cancelled (cancelReading).
    void endOperation(const QByteArray &ATCIDent, OperationKind kind);
    // A reading of many parts (WAN statistics, SIP subscribers) has asked for all it needs: it
    // ends done with doneText once every request it queued is answered and the guard after the
    // last answer has passed (operationEnded), or red with the reason. A reading that stopped
    // short (shortText: why) waits out the guard all the same, so that answers in doubt are told
    // as such, and then ends failed with shortText.
    void askedAll(const QByteArray &ATCIDent, OperationKind kind, const QString &doneText,
                  const QString &shortText = QString());
    // The operator's cancel of such a reading whose dialog still takes the parts on their way: one
    // that has asked all it needs ends now, quietly; one still asking goes on and ends so once it
    // has. From the cancel on, whatever comes for it that is not the answer its request takes (a
    // copy's answer, a late one) is dropped with one line at Warning (at Info for a copy of a
    // request whose late answer was told already): never compared with what it took, never a
    // doubt of it, never a reason to reopen. A part that is not the part asked
    // (below) is dropped so too, and ends it.
    void cancelReading(const QByteArray &ATCIDent, OperationKind kind);

    // The end notices takeAll carries: a configuration read, a configuration write and a
    // service information transfer are complete.
    static QString configReadDoneText();
    static QString configWriteDoneText();
    static QString serviceInfoDoneText();

    // ---- request encoders ----
    // Each builds one request frame (without CRC) with the station's login digest and queues it.
    void sendReqReadLog(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                        const QByteArray &firstTime, const QByteArray &secondTime,
                        int recNumbr, int logFilter, int bitmask);
    void sendReqReadLogPart(quint8 slaveAdr, const QByteArray &ATCIDent, int partCounter,
                            const QString &logName, int recNumb, int logFilter);
    void sendReqReadLogNext(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                            int partCounter, int logFilter);
    void sendReqReadStatus(quint8 slaveAdr, const QByteArray &ATCIDent, int partNumber,
                           bool readCRC, bool readStartTime);
    void sendReqChangeWorkMode(quint8 slaveAdr, const QByteArray &ATCIDent, int newMode);
    void sendReqSetDateTime(quint8 slaveAdr, const QByteArray &ATCIDent);
    void sendReqStatisticSSPD(quint8 slaveAdr, const QByteArray &ATCIDent, int msgCount);
    void sendReqRegistrAbonents(quint8 slaveAdr, const QByteArray &ATCIDent, int abonentsType,
                                const QByteArray &abonentsMask);
    void sendReqDeleteLog(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logNameForDel,
                          const QDate &dateForDel);
    void sendReqServiceInfo(quint8 slaveAdr, const QByteArray &ATCIDent, const QByteArray &fileContent,
                            int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode);
    void sendReqRebootDATS(quint8 slaveAdr, const QByteArray &ATCIDent);
    void sendReqSetParam(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &curComponentName,
                         const QString &curParamName, const QByteArray &curParamValue, int serviceBlock);
    void sendReqSetParamFast(quint8 slaveAdr, const QByteArray &ATCIDent, int firstMsgSign,
                             const QByteArray &curParamValue);
    void sendReqReadAllConfig(quint8 slaveAdr, const QByteArray &ATCIDent);
    void sendReqReadConfigNext(quint8 slaveAdr, const QByteArray &ATCIDent, int requestSequence,
                               int configIndex, int signCurConfig);

    // ---- ordinary answer decoders ----
    // The configuration read lists, one entry per received parameter. They belong to the read
    // operation: only answers to that read's own requests grow them, until the read is complete,
    // answered with an error, or grows past ConfigReadMaxParams parameters (default 20000), which
    // ends it as failed. sendReqReadAllConfig starts a read with
    // empty lists; these show the lists of the read it started last while that read runs, and
    // after its end what it handed over (nothing of a read that failed: none of it can be
    // trusted). The configuration side takes them at the read's end and empties them.
    const QStringList &readConfigComponentNames() const { return listedConfig().componentNames; }
    const QStringList &readConfigParamNames() const { return listedConfig().paramNames; }
    const QList<QByteArray> &readConfigParamValues() const { return listedConfig().paramValues; }
    void clearReadConfigLists();

    // ---- log reads ----
    // A log read is an operation: log answers are taken only when they answer a request the
    // running read sent; any other (a cancelled read's late answer, another station's) is dropped
    // with a level-3 line, and one of the reading station that answers nothing ends the read as
    // failed: the answers may have shifted. beginLogRead starts a new read (a first-part request
    // to a station no read is bound to starts one by itself). endLogRead with keepQueued says the
    // read has asked all it needs: it ends done (operationEnded) once its closing request is
    // answered and the guard after it has passed; a doubt meanwhile (an answer in the closing
    // answer's place with content, an answer that pairs with nothing) ends it as failed.
    // endLogRead without keepQueued ends it at once without a notice (the operator's cancel).
    //
    // A log answer is checked by its content before anything of it is passed on: records lie in
    // the asked range; a compressed file's piece is whole, its first piece begins with the gzip
    // header and no later piece does. An answer that does not fit ends the read as failed, and the station is put back
    // in step (reopenInStep). An empty last part after a closing request of the read cannot be told from
    // that closing request's answer: it is taken, and the log function is guarded a moment
    // (RequestQueue::guard), so that a copy of the closing answer meanwhile fails the read.
    void beginLogRead(const QByteArray &ATCIDent);
    void endLogRead(const QByteArray &ATCIDent, bool keepQueued);
    // The reader found what it received in doubt (a day that does not unpack): the station's read
    // ends as failed with `why` and the station is put back in step. False when there was no such
    // read.
    bool logReadInDoubt(const QByteArray &ATCIDent, const QString &why);
    // The line a read in doubt ends with.
    static QString answerInDoubtText();
    // Test seam: a frame for a station without a connection counts as written, so that the
    // dispatcher can be driven without one.
    void setWriteWithoutConnection(bool on) { writeWithoutConnection = on; }
    // Test seam: the queue's clock moves on by ms, as if that much time had passed.
    void advanceClock(qint64 ms) { clockOffset += ms; }
    // Test seam: the queue's clock stands at zero from now on but for advanceClock, so that a run
    // on it does not depend on how fast it runs. Call it before anything is queued.
    void holdClock() { clockOffset = 0; clockHeld = true; }
    // Test seam: for a station without a connection, what the link reads before a step a time
    // made due (a resend, a loss, a linger's end, an operation's end): the frames the station has
    // sent by then, in order, as a socket would hold them. They are taken as a socket's read is:
    // paired as of the read, with no step of their own (the step that read them goes on).
    struct ReadFrame {
        QByteArray frame;
        int ATCType = 0;
    };
    void setReadWaiting(std::function<QList<ReadFrame>(const QByteArray &ATCIDent)> read)
    {
        readWaiting = std::move(read);
    }

    // ---- status and log answers ----
    static QString decodeCP1251Text(const QByteArray &bytes);

signals:
    void takeStatusMarker(quint8 lastMsg, QByteArray ATCIDent);
    void takeLogStatusMarker(int lastMsg);
    void takeAllSettStatusMarker(quint8 signFirstReq);
    void takeAll(QString msg);
    void takeDataFromIPPort(QDateTime lastDateTime, QByteArray ATCIDent);
    void WriteInConsole(int msgLevel, QString msg, QByteArray ATCIDent);
    void checkCATSType(int cats_type, QByteArray ATCIDent);
    void setDATSTimeZone(QByteArray ATCIDent, quint8 DATSTimeZone);
    void WriteCurError(QString msg, QByteArray ATCIDent);
    void WriteDATSSN(QString currSN, QByteArray ATCIDent);
    void WriteDATSRevision(QString currRevision, QByteArray ATCIDent);
    void WriteLogNotice(QStringList needReadLogList, QByteArray ATCIDent);
    void takeATSCRC(QByteArray CRC, QByteArray ATCIDent);
    void takeDATSStartTime(QDateTime datetime, QByteArray ATCIDent);
    void DATCInsideTemp(QString temp, QByteArray ATCIDent);
    void relayState(QString msg, QByteArray ATCIDent, int relayNumb);
    void setLastTimeInDATS(QString datetime, QByteArray ATCIDent, bool hintFlag, bool NTPResetFlag, uint rezTime);
    void MsgWasSend(QByteArray msg, QByteArray ATCIDent);
    void current_WorkMode(quint8 curMode, QByteArray ATCIDent);
    void writeInATCLog(QString msg);
    void writeInATCLogZIP(quint8 fileIndex, QByteArray logRec);
    void openErrorWindow(QByteArray ATCIDent, QString errFunct, QString forErrMsg, quint8 errorCode);
    void openInfoWindow(QByteArray ATCIDent, QString windowTitle, QString msg);
    void changeDATCStat(quint8 newDATCStat, QByteArray ATCIDent);
    void disconnectDATS(QByteArray ATCIDent);
    void takeInfoRegistrAbonents(QByteArray msg);
    void takeStatisticSSPD(QByteArray msg);
    void setDiodNewValue(QByteArray ATCIDent, int diodNumber, QString diod_curBackColor, QString diod_curFrontColor, bool diod_curBlinkValue, int diod_blinkPeriod);
    // The station stopped answering within the resend allowance (not emitted for a closed
    // connection, which its close notices tell); its operations have ended before it.
    void lostConnection(QByteArray ATCIDent);
    // An operation ended; see the operations above.
    void operationEnded(SERIALPORTS::OperationEnd end);
    // An operation of many requests has had all its answers: it ends done once the station has
    // stayed quiet on its functions for the guard time, at most about msLeft from now (a doubt
    // meanwhile ends it failed). Told again whenever the guard's end moves (a later answer of
    // its functions, a copy's, moves it on).
    void operationChecking(int id, QByteArray station, int msLeft);
    // The operation's first request waits while the station may still be working off what an
    // operation interrupted before it left it to do (a cancelled write's parameter, say, which a
    // station working one request at a time finishes first), from the moment it is queued:
    // behind the station's request in flight (a status poll, another operation's), then, once
    // written, until the station can start on it. At most msLeft from now it goes out, or the
    // station can start on it; nothing of it is resent meanwhile. Told again whenever that
    // moves; msLeft 0: it no longer waits so, before the time told.
    void operationHeld(int id, QByteArray station, int msLeft);
    // A frame that answers no request was dropped: its sender and function.
    void unaskedFrame(QByteArray ATCIDent, quint8 function);
    // Test seam (setWriteWithoutConnection): a frame counted as written without a connection, and
    // a station without one whose connection would be opened anew (nothing written before can be
    // answered after it).
    void writtenWithoutConnection(QByteArray msg, QByteArray ATCIDent);
    void reopenedWithoutConnection(QByteArray ATCIDent);
    void errTCPIP(QString curStrHost, QString curnPort, QByteArray ATCID, int errCode);
    void openTCPIP(QString curHostName, QString curPortName, QByteArray ATCID);
    void disconnectTCPIP(QString curHostName, QString curPortName, QByteArray ATCID);

public slots:
    void slot_insertInBuf(QByteArray msg, QByteArray ATCIDent, int ATCType);
    void slot_error(QString curHostName, QString curPort, QByteArray ATCID, int errCode);
    void slot_connect(QString curStrHost, QString curPort, QByteArray ATCID);
    void slot_disconnect(QString curStrHost, QString curPort, QByteArray ATCID);
    void writeByTimer();

private:
    // ---- core (queue, timer, connections, dispatcher) ----
    // Runs the queue's decisions until it has nothing to do now, and sets the wake timer for
    // its next due time (or the end of an operation's guard).
    void sendStep();
    void wakeSoon();                    // the send step runs once control is back in the event loop
    // writeMsg, with the long wait's own console line first.
    bool writeFrame(const QByteArray &msg, const QByteArray &ATCIDent, bool longWait);
    // Dispatches one received frame, paired with the requests as of `at`; the next request goes
    // out after it when `step`.
    void parseMsg(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType, qint64 at, bool step);
    // A frame a connection read. The frames it read together were all there at the reading: they
    // are paired as of that moment, and the next request goes out after the last of them.
    void takeReadFrame(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType);
    qint64 readFramesAt = -1;           // when the frames being dispatched were read; -1: none
    void createClient(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);
    void parseErrorAnswer(const QByteArray &msg, const QByteArray &ATCIDent, const RequestQueue::Answer &a);
    int sendInterval() const;                               // SendMessageTimer, positive
    void finishOperations();                                // end notices of drained and guarded operations
    // All requests of the operation were answered: it ends done with `text` once its station has
    // stayed quiet on its functions for the guard time (RequestQueue::guard).
    void settle(int owner, const QString &text);
    // When the guard of an operation in its guard ends, as things stand; -1: it has ended.
    qint64 guardUntil(int owner);
    // Stations whose operation ended while a request of it was written and not done with (cancelled,
    // given up, failed, or done with a copy still owed): the station may still be working on it.
    // Kept while the station has work before its request in flight, or an operation of it is held
    // (tellHeld).
    QSet<QByteArray> interruptedWork;
    // An operation of the station ends (dropOperation, whatever its outcome): while its request is
    // in flight, or a copy of it is still awaited or owed, the station may be left working on it.
    void noteInterrupted(const QByteArray &station, int owner);
    // After each step: how long each operation of such a station whose first request waits for
    // the work before it is expected to wait still, queued or in flight (operationHeld, an
    // estimate from the station's answer times), told again when that moves by HeldMovesMs or
    // more and before the time told runs out while the wait goes on, and told 0 when it stopped
    // waiting before that time. Returns when to look again (-1: nothing told is waiting).
    qint64 tellHeld();
    static constexpr qint64 HeldMovesMs = 1000;
    // An operation of the station has not ended yet.
    bool operationRunning(const QByteArray &ATCIDent) const;
    // A configuration read's lists, one entry per received parameter.
    struct ConfigLists {
        QStringList componentNames;
        QStringList paramNames;
        QList<QByteArray> paramValues;
        void clear() { componentNames.clear(); paramNames.clear(); paramValues.clear(); }
    };
    struct Operation {
        OperationKind kind = OperationKind::Other;
        QByteArray station;
        int queued = 0;             // requests queued for it
        int answered = 0;           // and answered
        int weightQueued = 0;       // what its queued requests carry (parameters of a write;
        int weightAnswered = 0;     // one a request otherwise), and its answered ones
        QHash<quint64, int> weights;    // by request id, where a request carries other than one
        bool frameRefused = false;  // a frame of it was not queued
        QString stationError;       // a service fragment the station refused
        int fragmentSequence = 0;   // packed parameter messages sent
        QByteArray single;          // an operation of one request: its station and frame
        // A log read: the mask and range of each of its first-part requests (by frame), and what
        // its answers so far say the next one must fit.
        struct LogAsk { int mask = -1; QDateTime from; QDateTime to; };
        QHash<QByteArray, LogAsk> logAsks;
        LogAsk logAsk;              // of the first-part request answered last
        int lastFileIndex = -1;     // the file of the last compressed piece taken since then
        bool closingAsked = false;  // a closing request of it was queued
        ConfigLists config;         // a configuration read: what it received so far
        QSet<quint8> functions;     // of its requests: guarded after its last answer
        QString doneText;
        QString shortText;          // a reading that stopped short: it ends failed with this
        bool cancelled = false;     // a reading the operator cancelled: it ends quietly once it asked all
        QList<QByteArray> parts;    // WAN statistics: the parts it took, as answered
        qint64 toldGuardEnd = -1;   // in its guard: the end operationChecking told last
        qint64 toldHeldEnd = -1;    // held: the end operationHeld told last
    };
    int ownerOf(const QByteArray &ATCIDent, OperationKind kind) const;
    int beginOperation(const QByteArray &ATCIDent, OperationKind kind);
    // The one of that kind still taking requests (not in its guard), or a new one.
    int operationFor(const QByteArray &ATCIDent, OperationKind kind);
    bool ownerRunning(int owner) const { return owner != 0 && operations.contains(owner); }
    // Ends a running operation: out of the table, its queued requests leave (but one in flight,
    // or all when keepQueued), operationEnded and the notice of its kind. Unless silent.
    void endOperation(int owner, Outcome outcome, const QString &text, const QString &stationError = QString(),
                      bool keepQueued = false, bool doubt = false);
    // The same without a notice. The one way every operation ends, with a notice or without:
    // what the station still owes of it is noted here (noteInterrupted).
    void dropOperation(int owner, bool keepQueued = false);
    // Queues a frame of an operation, or reports the encoder's fault and marks the operation.
    // `weight`: what the request carries (the parameters of a packed write message).
    bool queueOperationFrame(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent, int owner,
                             int minWaitMs = 0, int weight = 1);
    // Queues a log request: of the station's running read, or a request of its own.
    void queueLogFrame(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent);
    // Queues a frame as an operation of one request of its function's kind.
    bool queueSingle(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent);
    // doubtFollows: an operation ends in doubt by it next, and that is the line at Error.
    // cancelled: it comes for a reading the operator cancelled, and is late at Warning.
    void dropUnasked(const QByteArray &msg, const QByteArray &ATCIDent, const RequestQueue::Answer &a,
                     bool doubtFollows, bool cancelled = false);
    // A reading the operator cancelled, running or ended while its copies may still be answered.
    bool cancelledByOperator(int owner) const;
    // Whether an answer taken by a WAN statistics reading is the part asked: a part that is the
    // frame of an earlier part of the reading written again is that part again
    // (wanstatistics::repeatsPart). When it fits, the reading keeps it to compare later parts with.
    bool readingPartFits(int owner, const QByteArray &msg);
    // An answer of the station that answered nothing, of the function of an operation of many
    // requests it runs (or guards after its last answer) that has asked something: the
    // operation's answers may have shifted, so it cannot be trusted and ends as failed, and the
    // station is put back in step.
    void answerInDoubt(const QByteArray &ATCIDent, quint8 function);
    // Whether such an answer of that function puts an operation of the station in doubt.
    bool inDoubtBy(const QByteArray &ATCIDent, quint8 function) const;
    // Why a log answer of the running read does not fit the request it answers (empty: it fits);
    // when it fits, the read's state moves on with it.
    QString logAnswerMisfit(Operation &op, const QByteArray &msg, const RequestQueue::Request &asked);
    // Answers of the station no longer pair with its requests: what it still owes would land on
    // later ones. `text` goes to its log; its operations end as failed with it and its connection
    // is opened anew, as after a loss but without a loss shown.
    void reopenInStep(const QByteArray &ATCIDent, const QString &text);
    // The one path that puts a station back in step: every operation of it ends with `outcome`
    // and `text` (one in its guard is done when its connection goes, unless in doubt), its
    // requests leave, and when its connection goes (closed or opened anew) nothing sent on it is
    // awaited any more.
    void resetStation(const QByteArray &ATCIDent, Outcome outcome, const QString &text, bool connectionGoes,
                      bool doubt = false);
    // Opens the station's connection anew after its requests were dropped; `line` says why.
    void reopenStation(const QByteArray &ATCIDent, const QString &line);
    // The station is lost: its requests and running operations end, and its connection is
    // opened anew, so that nothing sent before can be answered.
    void loseStation(const QByteArray &ATCIDent);
    // A connection of the station closed: what it still waited for can never be answered.
    void connectionClosed(const QByteArray &ATCIDent);
    // The client list grows and shrinks only here, with its indexes kept in step.
    void listClient(Client *c, const QString &host, const QString &port, const QByteArray &ATCIDent);
    bool unlistClient(Client *c);           // false when it was not listed (by its own place and identifier)
    QList<Client *> clientsAt(const QString &host, const QString &port) const;
    QStringList placesClosing;          // "host:port" whose clients slot_disconnect is closing
    QList<QByteArray> identsClosing;    // stations disconnectFromDATS is closing
    QList<QByteArray> reopening;        // stations whose connection is being opened anew after a loss
    void closeStation(const QByteArray &ATCIDent, const QString &why);
    friend class tst_link_e2e;          // the clients of a place
    friend class tst_queueindex;        // the client list's indexes

    RequestQueue requests;
    QHash<QByteArray, QByteArray> digests;
    QHash<int, Operation> operations;   // running operations by owner
    QHash<QByteArray, QList<int>> operationsByStation;  // the same owners by station
    QSet<int> draining;                 // operations of many requests that asked all: settled once drained
    QSet<int> settling;                 // operations in their guard after their last answer
    // Readings the operator cancelled that have ended, by owner, with their station: kept while the
    // station may still answer a copy of theirs (the link still awaits one on its connection).
    QHash<int, QByteArray> cancelledReadings;
    QHash<QByteArray, int> singles;     // operations of one request by station and frame
    int lastOwner = 0;                  // owners of every kind come from one count
    QElapsedTimer clock;                // the queue's time, with
    qint64 clockOffset = 0;             // what advanceClock added
    qint64 now() const { return (clockHeld ? 0 : clock.elapsed()) + clockOffset; }
    bool clockHeld = false;
    bool writeWithoutConnection = false;
    std::function<QList<ReadFrame>(const QByteArray &ATCIDent)> readWaiting;
    // Before a resend, a loss, a linger's end or an operation's end is decided for a station, what
    // it has already answered is read: a process held back a while must not take a copy as
    // unanswered, or an operation as quiet, while an answer waits on the socket.
    void readDueAnswers();
    int listedRead = 0;                 // the configuration read started last, while it runs
    ConfigLists handedOver;             // the lists a configuration read left at its end
    const ConfigLists &listedConfig() const;
    QTimer *sendTimer = nullptr;        // the send tick
    QTimer *wakeTimer = nullptr;        // the queue's next due time (resend, loss, linger's end)
    QList<Client *> clients;
    QHash<QByteArray, QList<Client *>> clientsByIdent;  // the same clients by station identifier
    QHash<QString, QList<Client *>> clientsByPlace;     // and by "host:port"

    // ---- encoders ----
    friend class tst_encoders;      // the encoders' own bookkeeping (log requests, long wait)

    // ---- ordinary answer decoders ----
    void parseSetParamAnswer(const QByteArray &msg, const QByteArray &ATCIDent);       // 0x41
    void parseSetParamFastAnswer(const QByteArray &msg, const QByteArray &ATCIDent);   // 0x42
    void parseReadConfig(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType, int owner); // 0x44
    void parseChangeWorkModeAnswer(const QByteArray &msg, const QByteArray &ATCIDent); // 0x48
    void parseStatisticSSPD(const QByteArray &msg, const QByteArray &ATCIDent);        // 0x4B
    void parseRegistrAbonents(const QByteArray &msg, const QByteArray &ATCIDent);      // 0x54
    // A reading's answer too short to hand to its dialog: the reading ends failed.
    void readingCutShort(const QByteArray &ATCIDent, quint8 function);
    void parseDeleteLogAnswer(const QByteArray &msg, const QByteArray &ATCIDent);      // 0x56
    void parseServiceInfoAnswer(const QByteArray &msg, const QByteArray &ATCIDent, int owner); // 0x58
    void parseRebootAnswer(const QByteArray &msg, const QByteArray &ATCIDent);         // 0x59

    // ---- status and log answers ----
    void parseReadLog(const QByteArray &msg, const QByteArray &ATCIDent, const RequestQueue::Request &asked); // 0x46
    void parseReadStatus(const QByteArray &msg, const QByteArray &ATCIDent, bool taken); // 0x47
    void parseSetDateTimeAnswer(const QByteArray &msg, const QByteArray &ATCIDent);    // 0x49
    void emitStatusOutputs(const QVector<statusrecord::StatusOutput> &outputs, const QByteArray &ATCIDent);
    friend class tst_logs;          // the log read's state around one answer
};

Q_DECLARE_METATYPE(SERIALPORTS::OperationEnd)
