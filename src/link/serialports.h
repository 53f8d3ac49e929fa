#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

#include "link/requestqueue.h"

class QTimer;
namespace statusrecord { struct StatusOutput; }
class Client;

// The one protocol object through which every station is reached over TCP: one request
// queue for all stations driven by the send timer, the connections, the receive dispatcher,
// the request encoders and the answer decoders. Every result leaves by one of its 35 signals.
//
// The class is split across files by concern:
//   serialports.cpp           construction, queue, send timer, send step, digests
//   serialports_connect.cpp   connections to stations
//   serialports_dispatch.cpp  receive dispatcher and exception answers
//   serialports_encoders.cpp  request encoders (pure frame builders live in encoders.h)
//   serialports_answers.cpp   ordinary answer decoders
//   serialports_status.cpp    status, detailed status record and log answers
class SERIALPORTS : public QObject
{
    Q_OBJECT

public:
    SERIALPORTS();
    ~SERIALPORTS() override;

    // ---- queue, send timer, digests, connections ----
    // False when the frame was refused (a level-3 console line says why); a duplicate of a
    // queued request is dropped silently.
    bool addMsgInQueue(const QByteArray &msg, const QByteArray &ATCIDent);
    const RequestQueue &queue() const { return requests; }
    // The station's login digest, kept from the log-in (a later log-in replaces it); the
    // encoders put it into every request. Empty for a station never logged in.
    void setDigest(const QByteArray &ATCIDent, const QByteArray &svertka);
    QByteArray getSvertka(const QByteArray &ATCIDent) const;
    void restartTimer(int interval);
    int sendTimerInterval() const;
    // True when the frame went out on at least one connection that is up.
    bool writeMsg(const QByteArray &msg, const QByteArray &ATCIDent);
    void clearATCQueue(const QByteArray &ATCIDent);
    void connectToDATS(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);
    void disconnectFromDATS(const QString &host, const QString &port, const QByteArray &ATCIDent);
    // Whether the station has a connection listed (up or being opened).
    bool hasConnection(const QByteArray &ATCIDent) const { return clientsByIdent.contains(ATCIDent); }
    // True while lostConnection reports a station whose connection closed, false while it
    // reports one that stopped answering.
    bool lostByClose() const { return closeLoss; }
    static QByteArray shortToByteArray(int value);

    // ---- operations ----
    // A configuration read or write, a service information transfer and a log read are
    // operations: bound to one station (all 7 bytes) and to their own requests, and ended exactly
    // once. An answer or an exception answer counts only for the request it answers (see
    // RequestQueue); an exception ends the operation whose request it refuses and nothing of
    // another station's or another operation's.
    enum class OperationKind { LogRead, ConfigRead, ConfigWrite, ServiceInfo };
    bool operationRunning(const QByteArray &ATCIDent, OperationKind kind) const { return ownerOf(ATCIDent, kind) != 0; }
    // Ends the station's operation of that kind from outside (the operator's cancel): its queued
    // requests leave, except one in flight, whose answer is awaited before the station's next
    // request goes out. No notice follows.
    void endOperation(const QByteArray &ATCIDent, OperationKind kind);
    // While takeAll or a Cancel signal is emitted: the station whose operation it ends.
    QByteArray noticeStation() const { return notice; }
    // While an answer is handled: how it paired with the requests sent (its request, operation).
    const RequestQueue::Answer &answerInHand() const { return inHand; }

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
    // The configuration read lists, one entry per received parameter; the configuration side
    // takes them when a read is complete and empties them. sendReqReadAllConfig starts a read:
    // it empties them, and only answers to that read's own requests are taken until the read is
    // complete, answered with an error, or grows past ConfigReadMaxParams parameters
    // (default 20000), which ends it as cancelled (CancelReadConfFromDATS).
    const QStringList &readConfigComponentNames() const { return cfgComponentNames; }
    const QStringList &readConfigParamNames() const { return cfgParamNames; }
    const QList<QByteArray> &readConfigParamValues() const { return cfgParamValues; }
    void clearReadConfigLists();

    // ---- log reads ----
    // A log read is bound to one station (all 7 bytes) and to its own requests: log answers are
    // taken only when they answer a request the running read sent; any other (a cancelled read's
    // late answer, another station's) is dropped with a level-3 line; the answer to a finished
    // read's closing request is expected, and written at level 5.
    // beginLogRead starts a new read (a first-part request to a station no read is bound to
    // starts one by itself); endLogRead ends it: with keepQueued false (cancelled, refused,
    // lost) its queued requests leave the queue, except one already sent, whose answer is
    // waited for before that station's next request goes out.
    void beginLogRead(const QByteArray &ATCIDent);
    void endLogRead(const QByteArray &ATCIDent, bool keepQueued);
    // Test seam: a frame for a station without a connection counts as written, so that the
    // dispatcher can be driven without one.
    void setWriteWithoutConnection(bool on) { writeWithoutConnection = on; }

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
    void CancelReadLogFromDATS(QString msg);
    void CancelSendConfInDATS(QString msg);
    void CancelReadConfFromDATS(QString msg);
    void lostConnection(QByteArray ATCIDent);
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
    // The tick's work: after an answer the head goes out only when its station may be asked.
    void sendStep(RequestQueue::Trigger trigger);
    void parseMsg(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType);
    void createClient(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);
    void parseErrorAnswer(const QByteArray &msg, const QByteArray &ATCIDent);
    int sendInterval() const;                               // SendMessageTimer, positive
    void finishOperations();                                // end notices of drained operations
    // An operation of the station has not ended yet: a configuration read or write, a service
    // transfer or a log read.
    bool operationRunning(const QByteArray &ATCIDent) const;
    struct Operation {
        OperationKind kind = OperationKind::ConfigWrite;
        QByteArray station;
        int queued = 0;             // requests queued for it
        int answered = 0;           // and answered
        bool frameRefused = false;  // a frame of it was not queued
    };
    int ownerOf(const QByteArray &ATCIDent, OperationKind kind) const;
    int beginOperation(const QByteArray &ATCIDent, OperationKind kind);
    int operationFor(const QByteArray &ATCIDent, OperationKind kind);   // the running one, or a new one
    void dropOperation(int owner);      // out of the table; its queued requests leave
    bool ownerRunning(int owner) const;
    // Queues a frame of an operation, or reports the encoder's fault and marks the operation.
    void queueOperationFrame(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent, int owner);
    // Emits an end or cancel notice with noticeStation() set.
    template <typename Emit>
    void emitNotice(const QByteArray &ATCIDent, Emit e)
    {
        const QByteArray outer = std::exchange(notice, ATCIDent);
        e();
        notice = outer;
    }
    void dropUnasked(const QByteArray &msg, const QByteArray &ATCIDent);
    // The station is lost: its requests and running operations end as after the resend
    // allowance, and every listener of lostConnection learns it.
    void loseStation(const QByteArray &ATCIDent);
    // A connection of the station closed: what it still waited for can never be answered.
    void connectionClosed(const QByteArray &ATCIDent);
    // Queues an encoder's frame, or reports its fault (an empty frame).
    bool queueEncoded(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent);
    // The client list grows and shrinks only here, with its indexes kept in step.
    void listClient(Client *c, const QString &host, const QString &port, const QByteArray &ATCIDent);
    bool unlistClient(Client *c);           // false when it was not listed (by its own place and identifier)
    QList<Client *> clientsAt(const QString &host, const QString &port) const;
    QStringList placesClosing;          // "host:port" whose clients slot_disconnect is closing
    QList<QByteArray> identsClosing;    // stations disconnectFromDATS is closing
    bool closeLoss = false;             // see lostByClose
    void loseClosedStation(const QByteArray &ATCIDent, const QString &why);
    friend class tst_link_e2e;          // the clients of a place
    friend class tst_queueindex;        // the client list's indexes

    RequestQueue requests;
    QHash<QByteArray, QByteArray> digests;
    int logContinuation = 0;
    QHash<int, Operation> operations;   // running configuration and service operations by owner
    int lastOwner = 0;                  // owners of every kind come from one count
    QByteArray notice;                  // see noticeStation
    RequestQueue::Answer inHand;        // see answerInHand
    QElapsedTimer clock;                // the queue's time
    bool writeWithoutConnection = false;
    QByteArray logReadATCIDent;         // station whose log read runs; empty: none
    int logReadNumber = 0;              // owner of the running read's requests; 0: none yet
    bool logReadOpen = false;           // the read takes answers (not ended)
    bool ofLogRead(const QByteArray &ATCIDent) const;
    void queueLogRequest(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent);
    QStringList cfgComponentNames;      // configuration read lists, one entry per parameter
    QStringList cfgParamNames;
    QList<QByteArray> cfgParamValues;
    QTimer *sendTimer = nullptr;
    int retryCounter = 0;
    QList<QByteArray> logMaskATCIDents;
    QList<int> logMasks;
    QByteArray longWaitMessage;
    QList<Client *> clients;
    QHash<QByteArray, QList<Client *>> clientsByIdent;  // the same clients by station identifier
    QHash<QString, QList<Client *>> clientsByPlace;     // and by "host:port"
    int fragmentSequence = 0;

    // ---- encoders ----
    friend class tst_encoders;      // the encoders' own bookkeeping (log masks, long wait)

    // ---- ordinary answer decoders ----
    void parseSetParamAnswer(const QByteArray &msg, const QByteArray &ATCIDent);       // 0x41
    void parseSetParamFastAnswer(const QByteArray &msg, const QByteArray &ATCIDent);   // 0x42
    void parseReadConfig(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType); // 0x44
    void parseChangeWorkModeAnswer(const QByteArray &msg, const QByteArray &ATCIDent); // 0x48
    void parseStatisticSSPD(const QByteArray &msg, const QByteArray &ATCIDent);        // 0x4B
    void parseRegistrAbonents(const QByteArray &msg, const QByteArray &ATCIDent);      // 0x54
    void parseDeleteLogAnswer(const QByteArray &msg, const QByteArray &ATCIDent);      // 0x56
    void parseServiceInfoAnswer(const QByteArray &msg, const QByteArray &ATCIDent);    // 0x58
    void parseRebootAnswer(const QByteArray &msg, const QByteArray &ATCIDent);         // 0x59

    // ---- status and log answers ----
    void parseReadLog(const QByteArray &msg, const QByteArray &ATCIDent);              // 0x46
    void parseReadStatus(const QByteArray &msg, const QByteArray &ATCIDent);           // 0x47
    void parseSetDateTimeAnswer(const QByteArray &msg, const QByteArray &ATCIDent);    // 0x49
    void emitStatusOutputs(const QVector<statusrecord::StatusOutput> &outputs, const QByteArray &ATCIDent);
    friend class tst_logs;          // the log read's state around one answer
};
