#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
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
    void addMsgInQueue(const QByteArray &msg, const QByteArray &ATCIDent);
    QByteArray getSvertka(const QByteArray &ATCIDent) const;
    void restartTimer(int interval);
    void writeMsg(const QByteArray &msg, const QByteArray &ATCIDent);
    void clearATCQueue(const QByteArray &ATCIDent);
    void connectToDATS(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);
    void disconnectFromDATS(const QString &host, const QString &port, const QByteArray &ATCIDent);
    static QByteArray shortToByteArray(int value);

    // Per-station login digests, kept by the main window's authorization slot.
    QList<QByteArray> svertkaATCIDents;
    QList<QByteArray> svertkaList;

    // ---- request encoders ----

    // ---- ordinary answer decoders ----

    // ---- status and log answers ----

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
    void parseMsg(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType);
    void createClient(const QString &host, const QString &port, const QByteArray &ATCIDent, int ATCType);

    QByteArray nibbleTable;
    int logContinuation = 0;
    QStringList cfgComponentNames;      // configuration read lists, one entry per parameter
    QStringList cfgParamNames;
    QList<QByteArray> cfgParamValues;
    QTimer *sendTimer = nullptr;
    int retryCounter = 0;
    QList<QByteArray> logMaskATCIDents;
    QList<int> logMasks;
    QByteArray longWaitMessage;
    bool configWriteRunning = false;
    bool serviceInfoRunning = false;
    QByteArray operationATCIDent;
    QString component;
    QList<QByteArray> answeredATCIDents;
    QList<bool> answeredFlags;
    QList<QByteArray> queueMessages;
    QList<QByteArray> queueATCIDents;
    QList<Client *> clients;
    int fragmentSequence = 0;

    // ---- encoders ----

    // ---- ordinary answer decoders ----

    // ---- status and log answers ----
};
