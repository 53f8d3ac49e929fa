// SERIALPORTS: the request encoders. The frames come from encoders.h; here the link's own
// members are kept (log masks, log continuation, running operations, long wait, fragment
// sequence) and the frame is queued.

#include "link/serialports.h"

#include "link/encoders.h"
#include "initServices/loglevel.h"
#include "initServices/appsettings.h"

namespace {

// A parameter write of this component in the ordinary block makes the station rebuild its
// port tables, so its answer is waited for longer.
const char SlowComponent[] = "RTP";

// First byte of a packed parameter message: 1 on the last message of a component block.
constexpr char LastInBlock = 0x01;

} // namespace

void SERIALPORTS::beginLogRead(const QByteArray &ATCIDent)
{
    logReadATCIDent = ATCIDent;
    logReadNumber = ++lastOwner;
    logReadOpen = true;
    logContinuation = 0;
}

void SERIALPORTS::endLogRead(const QByteArray &ATCIDent, bool keepQueued)
{
    if (ATCIDent.isEmpty() || ATCIDent != logReadATCIDent || logReadNumber == 0)
        return;
    logReadOpen = false;
    if (keepQueued)
        return;     // a finished read's closing request still goes out and its answer is awaited
    requests.dropOwned(ATCIDent, logReadNumber);
    logContinuation = 0;
}

void SERIALPORTS::queueLogRequest(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent)
{
    if (frame.isEmpty()) {
        queueEncoded(frame, fault, ATCIDent);     // reports the fault
        return;
    }
    // Owned by the running read when it is that station's: its answers are taken, no other.
    const bool owned = logReadOpen && ATCIDent == logReadATCIDent;
    requests.add(frame, ATCIDent, owned ? logReadNumber : 0);
}

void SERIALPORTS::sendReqReadLog(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                                 const QByteArray &firstTime, const QByteArray &secondTime,
                                 int recNumbr, int logFilter, int bitmask)
{
    if (!logReadOpen || ATCIDent != logReadATCIDent)
        beginLogRead(ATCIDent);
    // The log answer decoder picks its format by the mask of the station's last request.
    const int i = logMaskATCIDents.indexOf(ATCIDent);
    if (i >= 0) {
        logMasks[i] = bitmask;
    } else {
        logMaskATCIDents.append(ATCIDent);
        logMasks.append(bitmask);
    }
    QString fault;
    const QByteArray frame = encoders::readLog(slaveAdr, getSvertka(ATCIDent), logName, firstTime, secondTime,
                                    recNumbr, logFilter, bitmask, &fault);
    queueLogRequest(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqReadLogPart(quint8 slaveAdr, const QByteArray &ATCIDent, int partCounter,
                                     const QString &logName, int recNumb, int logFilter)
{
    Q_UNUSED(recNumb)   // the station keeps its place itself
    QString fault;
    const QByteArray frame = encoders::readLogPart(slaveAdr, getSvertka(ATCIDent),
                                                   partCounter, logName, logFilter, &fault);
    queueLogRequest(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqReadLogNext(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                                     int partCounter, int logFilter)
{
    QString fault;
    const QByteArray frame = encoders::readLogNext(slaveAdr, getSvertka(ATCIDent),
                                                   logName, partCounter, logFilter, &fault);
    queueLogRequest(frame, fault, ATCIDent);
    // The station's final answer to this request carries nothing to show.
    logContinuation = 1;
}

void SERIALPORTS::sendReqReadStatus(quint8 slaveAdr, const QByteArray &ATCIDent, int partNumber,
                                    bool readCRC, bool readStartTime)
{
    QString fault;
    const QByteArray frame = encoders::readStatus(slaveAdr, getSvertka(ATCIDent),
                                                  partNumber, readCRC, readStartTime, &fault);
    queueEncoded(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqChangeWorkMode(quint8 slaveAdr, const QByteArray &ATCIDent, int newMode)
{
    QString fault;
    queueEncoded(encoders::changeWorkMode(slaveAdr, getSvertka(ATCIDent), newMode, &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqSetDateTime(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    // Computed in UTC throughout: a detour through local time would jump at a
    // daylight-saving change.
    const int mskTimeZone = appsettings::mskTimeZone();
    const QDateTime stationTime = QDateTime::currentDateTimeUtc().addSecs(qint64(mskTimeZone) * 3600);
    QString fault;
    queueEncoded(encoders::setDateTime(slaveAdr, getSvertka(ATCIDent), stationTime, &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqStatisticSSPD(quint8 slaveAdr, const QByteArray &ATCIDent, int msgCount)
{
    QString fault;
    queueEncoded(encoders::statisticSSPD(slaveAdr, getSvertka(ATCIDent), msgCount, &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqRegistrAbonents(quint8 slaveAdr, const QByteArray &ATCIDent, int abonentsType,
                                         const QByteArray &abonentsMask)
{
    QString fault;
    const QByteArray frame = encoders::registrAbonents(slaveAdr, getSvertka(ATCIDent),
                                                       abonentsType, abonentsMask, &fault);
    queueEncoded(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqDeleteLog(quint8 slaveAdr, const QByteArray &ATCIDent,
                                   const QString &logNameForDel, const QDate &dateForDel)
{
    QString fault;
    const QByteArray frame = encoders::deleteLog(slaveAdr, getSvertka(ATCIDent),
                                                 logNameForDel, dateForDel, &fault);
    queueEncoded(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqServiceInfo(quint8 slaveAdr, const QByteArray &ATCIDent,
                                     const QByteArray &fileContent, int firstMsgSign,
                                     int msgsCountMarker, int lastMsgSign, int serviceInfoCode)
{
    const int owner = operationFor(ATCIDent, OperationKind::ServiceInfo);
    QString fault;
    queueOperationFrame(encoders::serviceInfo(slaveAdr, getSvertka(ATCIDent), fileContent, firstMsgSign,
                                              msgsCountMarker, lastMsgSign, serviceInfoCode, &fault),
                        fault, ATCIDent, owner);
}

void SERIALPORTS::sendReqRebootDATS(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    QString fault;
    queueEncoded(encoders::rebootDATS(slaveAdr, getSvertka(ATCIDent), &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqSetParam(quint8 slaveAdr, const QByteArray &ATCIDent,
                                  const QString &curComponentName, const QString &curParamName,
                                  const QByteArray &curParamValue, int serviceBlock)
{
    const int owner = operationFor(ATCIDent, OperationKind::ConfigWrite);
    QString fault;
    const QByteArray frame = encoders::setParam(slaveAdr, getSvertka(ATCIDent), curComponentName,
                                                curParamName, curParamValue, serviceBlock, &fault);
    if (!frame.isEmpty() && curComponentName == QLatin1String(SlowComponent) && serviceBlock == 0)
        longWaitMessage = frame;
    queueOperationFrame(frame, fault, ATCIDent, owner);
}

void SERIALPORTS::sendReqSetParamFast(quint8 slaveAdr, const QByteArray &ATCIDent, int firstMsgSign,
                                      const QByteArray &curParamValue)
{
    const int owner = operationFor(ATCIDent, OperationKind::ConfigWrite);
    if (firstMsgSign == 1)
        fragmentSequence = 0;
    QString fault;
    const QByteArray frame = encoders::setParamFast(slaveAdr, getSvertka(ATCIDent), firstMsgSign,
                                                    fragmentSequence & 0xFF, curParamValue, &fault);
    // The station applies a component when the last message of its block arrives; that
    // answer may take a while.
    if (!frame.isEmpty() && !curParamValue.isEmpty() && curParamValue.at(0) == LastInBlock)
        longWaitMessage = frame;
    queueOperationFrame(frame, fault, ATCIDent, owner);
    fragmentSequence = (fragmentSequence >= 255) ? 0 : fragmentSequence + 1;
}

void SERIALPORTS::sendReqReadAllConfig(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    // A read starts with empty lists, and only the answers to its own requests go into them.
    clearReadConfigLists();
    dropOperation(ownerOf(ATCIDent, OperationKind::ConfigRead));
    const int owner = beginOperation(ATCIDent, OperationKind::ConfigRead);
    QString fault;
    queueOperationFrame(encoders::readAllConfig(slaveAdr, getSvertka(ATCIDent), &fault), fault, ATCIDent, owner);
}

void SERIALPORTS::sendReqReadConfigNext(quint8 slaveAdr, const QByteArray &ATCIDent, int requestSequence,
                                        int configIndex, int signCurConfig)
{
    // A block is asked for only by the read that runs: an ended read asks for nothing more.
    const int owner = ownerOf(ATCIDent, OperationKind::ConfigRead);
    if (owner == 0) {
        emit WriteInConsole(loglevel::Warning, tr("Запрос блока конфигурации без чтения не отправлен"), ATCIDent);
        return;
    }
    QString fault;
    const QByteArray frame = encoders::readConfigNext(slaveAdr, getSvertka(ATCIDent), requestSequence, configIndex,
                                                      signCurConfig, &fault);
    queueOperationFrame(frame, fault, ATCIDent, owner);
}
