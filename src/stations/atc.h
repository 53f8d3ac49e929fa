#ifndef ATC_H
#define ATC_H

#include "stations/diodrecord.h"
#include "initServices/stationlog.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// One station (digital exchange): identity and address as kept in the station
// list file, the identifier that keys every link message, link state, the last
// data shown on the panel, multi-part request bookkeeping, lamps and own log.
class ATC : public QObject
{
    Q_OBJECT

public:
    // Link state codes.
    enum LinkStateCode {
        LinkPresent = 1,
        LinkTemporarilyLost = 2,
        LinkLost = 3,
        NotConnected = 4,
        Connecting = 5,
        Connected = 6
    };

    ATC();
    ~ATC() override;

    // The 7-byte station identifier: IPv4 address (big-endian), the decimal port
    // text cut to 16 bits (big-endian), slave address. An address that is not
    // IPv4 gives four zero bytes, a port that is not a number gives 00 00.
    static QByteArray makeATCIDent(const QString &ip, const QString &port, quint8 slaveadr);

    QString getId() const { return id; }
    void setId(const QString &value) { id = value; }
    QString getIP() const { return ip; }
    void setIP(const QString &value) { ip = value; }
    QString getPort() const { return port; }
    void setPort(const QString &value) { port = value; }
    quint8 getSlaveAdr() const { return slaveadr; }
    void setSlaveAdr(quint8 value) { slaveadr = value; }
    int getType() const { return type; }
    void setType(int value) { type = value; }
    QByteArray getATCIDent() const { return ATCIDent; }
    void setATCIDent(const QByteArray &value) { ATCIDent = value; }
    bool isConnected() const { return connected; }
    void setConnected(bool value) { connected = value; }
    bool getSettingTransSpeed() const { return settingtransspeed; }
    void setSettingTransSpeed(bool value) { settingtransspeed = value; }
    QString getAdditionInfo() const { return additionInfo; }
    void setAdditionInfo(const QString &value) { additionInfo = value.trimmed(); }
    quint8 getStat() const { return stat; }
    void setStat(quint8 value) { stat = value; }
    QString getLastTime() const { return lasttime; }
    void setLastTime(const QString &value);
    int getLinkState() const { return linkState; }
    void setLinkState(int value) { linkState = value; }
    int getPrevLinkState() const { return prevLinkState; }
    int getWorkMode() const { return workMode; }
    void setWorkMode(int value) { workMode = value; }
    QString getTimeZone() const { return timeZone; }
    void setTimeZone(quint8 value);
    QString getTemperature() const { return temperature; }
    void setTemperature(const QString &value) { temperature = value; }
    QString getDATSTime() const { return datsTime; }
    void setDATSTime(const QString &value) { datsTime = value; }
    QString getSerialNumber() const { return serialNumber; }
    void setSerialNumber(const QString &value) { serialNumber = value; }
    QString getRevision() const { return revision; }
    void setRevision(const QString &value) { revision = value; }
    QString getCurError() const { return curError; }
    void setCurError(const QString &value) { curError = value; }
    QString getInWorkRelayText() const { return inWorkRelayText; }
    void setInWorkRelayText(const QString &value) { inWorkRelayText = value; }
    QString getFailureRelayText() const { return failureRelayText; }
    void setFailureRelayText(const QString &value) { failureRelayText = value; }
    QStringList getNeedReadLogList() const { return needReadLogList; }
    void setNeedReadLogList(const QStringList &value) { needReadLogList = value; }
    bool isReadSettingsCancelled() const { return readSettingsCancelled != 0; }
    void setReadSettingsCancelled(bool value) { readSettingsCancelled = value ? 1 : 0; }

    // Counters of multi-part requests.
    int nextStatusMsgCounter();   // returns the value, then adds 1
    void setStatusMsgCounter(int value) { statusMsgCounter = value; }
    int nextSettingsReqSeq();     // 1, 2, ... 255, 0, 1, ...
    void setSettingsReqSeq(int value) { settingsReqSeq = value; }
    int nextSendSettingsSeq();    // as nextSettingsReqSeq
    void setSendSettingsSeq(int value) { sendSettingsSeq = value; }

    QString linkStateText() const;
    QString linkStateHtml() const;
    static QString linkStateText(int state);
    static QString linkStateHtml(int state);

    void setupLog();
    void writeLog(int level, const QString &message);
    // A station console line: into the station's own log, time-stamped in bold, unless its
    // level is above the setting msgLevelAccess_ATClog.
    void writeConsole(int level, const QString &message);

private:
    StationLog log;

public:
    QVector<DiodRecord> lamps;
    bool NTPResetFlag = false;
    quint32 rezTime = 0;
    // When the current connection came up (seconds since 1970; 0 when never): link
    // supervision measures silence from it too, not only from the last reply.
    qint64 linkUpTime = 0;
    QMap<int, QString> typeDesignations;
    int maxmsglength = 16000;

private:
    static int nextWrapped(int &counter);

    QString temperature;
    QString id;
    QString timeZone;
    QString ip;
    QString port;
    quint8 slaveadr = 0;
    QByteArray ATCIDent;
    int workMode = 0;
    QString additionInfo;
    QString lasttime;
    quint8 stat = 0;
    QString datsTime;
    int statusMsgCounter = 0;
    int settingsReqSeq = 0;
    int readSettingsCancelled = 0;
    int sendSettingsSeq = 0;
    int linkState = NotConnected;
    int prevLinkState = 0;
    bool connected = false;
    bool settingtransspeed = true;
    QString inWorkRelayText;
    QString failureRelayText;
    QString curError;
    QString serialNumber;
    QString revision;
    QStringList needReadLogList;
    int type = 0;
};

#endif // ATC_H
