// SERIALPORTS: the request encoders. The frames come from encoders.h; here the link's own
// members are kept (log masks, log continuation, running operations, long wait, fragment
// sequence) and the frame is queued.

#include "link/serialports.h"

#include "link/encoders.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

namespace {

// Station clocks run in this zone, hours east of UTC.
const char MskTimeZoneKey[] = "MSK_timeZone";
constexpr int MskTimeZoneDefault = 3;

// A parameter write of this component in the ordinary block makes the station rebuild its
// port tables, so its answer is waited for longer.
const char SlowComponent[] = "RTP";

// First byte of a packed parameter message: 1 on the last message of a component block.
constexpr char LastInBlock = 0x01;

} // namespace

void SERIALPORTS::sendReqReadLog(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                                 const QByteArray &firstTime, const QByteArray &secondTime,
                                 int recNumbr, int logFilter, int bitmask)
{
    // The log answer decoder picks its format by the mask of the station's last request.
    const int i = logMaskATCIDents.indexOf(ATCIDent);
    if (i >= 0) {
        logMasks[i] = bitmask;
    } else {
        logMaskATCIDents.append(ATCIDent);
        logMasks.append(bitmask);
    }
    addMsgInQueue(encoders::readLog(slaveAdr, getSvertka(ATCIDent), logName, firstTime, secondTime,
                                    recNumbr, logFilter, bitmask),
                  ATCIDent);
}

void SERIALPORTS::sendReqReadLogPart(quint8 slaveAdr, const QByteArray &ATCIDent, int partCounter,
                                     const QString &logName, int recNumb, int logFilter)
{
    Q_UNUSED(recNumb)   // the station keeps its place itself
    addMsgInQueue(encoders::readLogPart(slaveAdr, getSvertka(ATCIDent), partCounter, logName, logFilter),
                  ATCIDent);
}

void SERIALPORTS::sendReqReadLogNext(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                                     int partCounter, int logFilter)
{
    addMsgInQueue(encoders::readLogNext(slaveAdr, getSvertka(ATCIDent), logName, partCounter, logFilter),
                  ATCIDent);
    // The station's final answer to this request carries nothing to show.
    logContinuation = 1;
}

void SERIALPORTS::sendReqReadStatus(quint8 slaveAdr, const QByteArray &ATCIDent, int partNumber,
                                    bool readCRC, bool readStartTime)
{
    addMsgInQueue(encoders::readStatus(slaveAdr, getSvertka(ATCIDent), partNumber, readCRC, readStartTime),
                  ATCIDent);
}

void SERIALPORTS::sendReqChangeWorkMode(quint8 slaveAdr, const QByteArray &ATCIDent, int newMode)
{
    addMsgInQueue(encoders::changeWorkMode(slaveAdr, getSvertka(ATCIDent), newMode), ATCIDent);
}

void SERIALPORTS::sendReqSetDateTime(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    // Computed in UTC throughout: a detour through local time would jump at a
    // daylight-saving change.
    const int mskTimeZone = Singleton<SettingsService>::instance()
                                ->getSettings(QString::fromLatin1(MskTimeZoneKey), MskTimeZoneDefault)
                                .toInt();
    const QDateTime stationTime = QDateTime::currentDateTimeUtc().addSecs(qint64(mskTimeZone) * 3600);
    addMsgInQueue(encoders::setDateTime(slaveAdr, getSvertka(ATCIDent), stationTime), ATCIDent);
}

void SERIALPORTS::sendReqStatisticSSPD(quint8 slaveAdr, const QByteArray &ATCIDent, int msgCount)
{
    addMsgInQueue(encoders::statisticSSPD(slaveAdr, getSvertka(ATCIDent), msgCount), ATCIDent);
}

void SERIALPORTS::sendReqRegistrAbonents(quint8 slaveAdr, const QByteArray &ATCIDent, int abonentsType,
                                         const QByteArray &abonentsMask)
{
    addMsgInQueue(encoders::registrAbonents(slaveAdr, getSvertka(ATCIDent), abonentsType, abonentsMask),
                  ATCIDent);
}

void SERIALPORTS::sendReqDeleteLog(quint8 slaveAdr, const QByteArray &ATCIDent,
                                   const QString &logNameForDel, const QDate &dateForDel)
{
    addMsgInQueue(encoders::deleteLog(slaveAdr, getSvertka(ATCIDent), logNameForDel, dateForDel),
                  ATCIDent);
}

void SERIALPORTS::sendReqServiceInfo(quint8 slaveAdr, const QByteArray &ATCIDent,
                                     const QByteArray &fileContent, int firstMsgSign,
                                     int msgsCountMarker, int lastMsgSign, int serviceInfoCode)
{
    serviceInfoRunning = true;
    operationATCIDent = ATCIDent;
    if (!addMsgInQueue(encoders::serviceInfo(slaveAdr, getSvertka(ATCIDent), fileContent, firstMsgSign,
                                             msgsCountMarker, lastMsgSign, serviceInfoCode),
                       ATCIDent))
        operationFrameRefused = true;
}

void SERIALPORTS::sendReqRebootDATS(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    addMsgInQueue(encoders::rebootDATS(slaveAdr, getSvertka(ATCIDent)), ATCIDent);
}

void SERIALPORTS::sendReqSetParam(quint8 slaveAdr, const QByteArray &ATCIDent,
                                  const QString &curComponentName, const QString &curParamName,
                                  const QByteArray &curParamValue, int serviceBlock)
{
    configWriteRunning = true;
    operationATCIDent = ATCIDent;
    component = curComponentName;
    const QByteArray frame = encoders::setParam(slaveAdr, getSvertka(ATCIDent), curComponentName,
                                                curParamName, curParamValue, serviceBlock);
    if (curComponentName == QLatin1String(SlowComponent) && serviceBlock == 0)
        longWaitMessage = frame;
    if (!addMsgInQueue(frame, ATCIDent))
        operationFrameRefused = true;
}

void SERIALPORTS::sendReqSetParamFast(quint8 slaveAdr, const QByteArray &ATCIDent, int firstMsgSign,
                                      const QByteArray &curParamValue)
{
    configWriteRunning = true;
    operationATCIDent = ATCIDent;
    if (firstMsgSign == 1)
        fragmentSequence = 0;
    const QByteArray frame = encoders::setParamFast(slaveAdr, getSvertka(ATCIDent), firstMsgSign,
                                                    fragmentSequence & 0xFF, curParamValue);
    // The station applies a component when the last message of its block arrives; that
    // answer may take a while.
    if (!curParamValue.isEmpty() && curParamValue.at(0) == LastInBlock)
        longWaitMessage = frame;
    if (!addMsgInQueue(frame, ATCIDent))
        operationFrameRefused = true;
    fragmentSequence = (fragmentSequence >= 255) ? 0 : fragmentSequence + 1;
}

void SERIALPORTS::sendReqReadAllConfig(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    addMsgInQueue(encoders::readAllConfig(slaveAdr, getSvertka(ATCIDent)), ATCIDent);
}

void SERIALPORTS::sendReqReadConfigNext(quint8 slaveAdr, const QByteArray &ATCIDent, int requestSequence,
                                        int configIndex, int signCurConfig)
{
    addMsgInQueue(encoders::readConfigNext(slaveAdr, getSvertka(ATCIDent), requestSequence, configIndex,
                                           signCurConfig),
                  ATCIDent);
}
