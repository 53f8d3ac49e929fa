// SERIALPORTS: the request encoders. The frames come from encoders.h; here each frame is queued
// as a request of its operation (with its long wait, where it has one); a log read keeps what each
// of its first-part requests asked (mask and range), for the answers to it.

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

constexpr int LongWaitMs = 20000;       // answers to slow configuration writes

// How many parameters a packed parameter message carries: its count (two bytes, high first)
// follows the last-in-block and apply-mode bytes and the counted component name. A message
// that does not hold one counts as one parameter.
int packedParamCount(const QByteArray &message)
{
    if (message.size() < 3)
        return 1;
    const int at = 3 + quint8(message.at(2));
    if (message.size() < at + 2)
        return 1;
    return (quint8(message.at(at)) << 8) | quint8(message.at(at + 1));
}

} // namespace

void SERIALPORTS::beginLogRead(const QByteArray &ATCIDent)
{
    // One read at a time: an earlier one still running ends here without a notice.
    QList<int> reads;
    for (auto it = operations.constBegin(); it != operations.constEnd(); ++it)
        if (it.value().kind == OperationKind::LogRead)
            reads.append(it.key());
    for (int owner : qAsConst(reads))
        dropOperation(owner);
    beginOperation(ATCIDent, OperationKind::LogRead);
}

void SERIALPORTS::endLogRead(const QByteArray &ATCIDent, bool keepQueued)
{
    const int owner = ownerOf(ATCIDent, OperationKind::LogRead);
    if (owner == 0)
        return;
    if (!keepQueued) {
        dropOperation(owner);
        return;
    }
    // Done once its closing request is answered and the guard after it has passed.
    draining.insert(owner);
    wakeSoon();
}

void SERIALPORTS::askedAll(const QByteArray &ATCIDent, OperationKind kind, const QString &doneText,
                           const QString &shortText)
{
    const int owner = ownerOf(ATCIDent, kind);
    if (owner == 0 || settling.contains(owner))
        return;
    if (operations[owner].cancelled) {
        dropOperation(owner);
        return;
    }
    operations[owner].doneText = doneText;
    operations[owner].shortText = shortText;
    draining.insert(owner);
    wakeSoon();
}

void SERIALPORTS::cancelReading(const QByteArray &ATCIDent, OperationKind kind)
{
    const int owner = ownerOf(ATCIDent, kind);
    if (owner == 0)
        return;
    operations[owner].cancelled = true;
    if (settling.contains(owner) || draining.contains(owner))
        dropOperation(owner);
}

void SERIALPORTS::sendReqReadLog(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                                 const QByteArray &firstTime, const QByteArray &secondTime,
                                 int recNumbr, int logFilter, int bitmask)
{
    if (!operationRunning(ATCIDent, OperationKind::LogRead))
        beginLogRead(ATCIDent);
    QString fault;
    const QByteArray frame = encoders::readLog(slaveAdr, getSvertka(ATCIDent), logName, firstTime, secondTime,
                                    recNumbr, logFilter, bitmask, &fault);
    const int owner = ownerOf(ATCIDent, OperationKind::LogRead);
    // The answers to this request are decoded by its own mask and checked against its range,
    // whatever another read or station asked meanwhile.
    if (!frame.isEmpty())
        operations[owner].logAsks.insert(frame, {bitmask, encoders::logTime(firstTime), encoders::logTime(secondTime)});
    queueOperationFrame(frame, fault, ATCIDent, owner);
}

void SERIALPORTS::sendReqReadLogPart(quint8 slaveAdr, const QByteArray &ATCIDent, int partCounter,
                                     const QString &logName, int recNumb, int logFilter)
{
    Q_UNUSED(recNumb)   // the station keeps its place itself
    QString fault;
    const QByteArray frame = encoders::readLogPart(slaveAdr, getSvertka(ATCIDent),
                                                   partCounter, logName, logFilter, &fault);
    queueLogFrame(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqReadLogNext(quint8 slaveAdr, const QByteArray &ATCIDent, const QString &logName,
                                     int partCounter, int logFilter)
{
    QString fault;
    const QByteArray frame = encoders::readLogNext(slaveAdr, getSvertka(ATCIDent),
                                                   logName, partCounter, logFilter, &fault);
    const auto op = operations.find(ownerOf(ATCIDent, OperationKind::LogRead));
    if (op != operations.end())
        op.value().closingAsked = true;
    queueLogFrame(frame, fault, ATCIDent);
}

void SERIALPORTS::queueLogFrame(const QByteArray &frame, const QString &fault, const QByteArray &ATCIDent)
{
    // A continuation belongs to the station's running read; without one it is a request of its own.
    const int owner = ownerOf(ATCIDent, OperationKind::LogRead);
    if (owner != 0)
        queueOperationFrame(frame, fault, ATCIDent, owner);
    else
        queueSingle(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqReadStatus(quint8 slaveAdr, const QByteArray &ATCIDent, int partNumber,
                                    bool readCRC, bool readStartTime)
{
    QString fault;
    const QByteArray frame = encoders::readStatus(slaveAdr, getSvertka(ATCIDent),
                                                  partNumber, readCRC, readStartTime, &fault);
    queueSingle(frame, fault, ATCIDent);
}

void SERIALPORTS::sendReqChangeWorkMode(quint8 slaveAdr, const QByteArray &ATCIDent, int newMode)
{
    QString fault;
    queueSingle(encoders::changeWorkMode(slaveAdr, getSvertka(ATCIDent), newMode, &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqSetDateTime(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    // Computed in UTC throughout: a detour through local time would jump at a
    // daylight-saving change.
    const int mskTimeZone = appsettings::mskTimeZone();
    const QDateTime stationTime = QDateTime::currentDateTimeUtc().addSecs(qint64(mskTimeZone) * 3600);
    QString fault;
    queueSingle(encoders::setDateTime(slaveAdr, getSvertka(ATCIDent), stationTime, &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqStatisticSSPD(quint8 slaveAdr, const QByteArray &ATCIDent, int msgCount)
{
    QString fault;
    queueOperationFrame(encoders::statisticSSPD(slaveAdr, getSvertka(ATCIDent), msgCount, &fault), fault, ATCIDent,
                        operationFor(ATCIDent, OperationKind::Statistic));
}

void SERIALPORTS::sendReqRegistrAbonents(quint8 slaveAdr, const QByteArray &ATCIDent, int abonentsType,
                                         const QByteArray &abonentsMask)
{
    QString fault;
    const QByteArray frame = encoders::registrAbonents(slaveAdr, getSvertka(ATCIDent),
                                                       abonentsType, abonentsMask, &fault);
    queueOperationFrame(frame, fault, ATCIDent, operationFor(ATCIDent, OperationKind::Abonents));
}

void SERIALPORTS::sendReqDeleteLog(quint8 slaveAdr, const QByteArray &ATCIDent,
                                   const QString &logNameForDel, const QDate &dateForDel)
{
    QString fault;
    const QByteArray frame = encoders::deleteLog(slaveAdr, getSvertka(ATCIDent),
                                                 logNameForDel, dateForDel, &fault);
    queueSingle(frame, fault, ATCIDent);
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
    queueSingle(encoders::rebootDATS(slaveAdr, getSvertka(ATCIDent), &fault), fault, ATCIDent);
}

void SERIALPORTS::sendReqSetParam(quint8 slaveAdr, const QByteArray &ATCIDent,
                                  const QString &curComponentName, const QString &curParamName,
                                  const QByteArray &curParamValue, int serviceBlock)
{
    const int owner = operationFor(ATCIDent, OperationKind::ConfigWrite);
    QString fault;
    const QByteArray frame = encoders::setParam(slaveAdr, getSvertka(ATCIDent), curComponentName,
                                                curParamName, curParamValue, serviceBlock, &fault);
    const bool slow = curComponentName == QLatin1String(SlowComponent) && serviceBlock == 0;
    queueOperationFrame(frame, fault, ATCIDent, owner, slow ? LongWaitMs : 0);
}

void SERIALPORTS::sendReqSetParamFast(quint8 slaveAdr, const QByteArray &ATCIDent, int firstMsgSign,
                                      const QByteArray &curParamValue)
{
    const int owner = operationFor(ATCIDent, OperationKind::ConfigWrite);
    int &sequence = operations[owner].fragmentSequence;
    if (firstMsgSign == 1)
        sequence = 0;
    QString fault;
    const QByteArray frame = encoders::setParamFast(slaveAdr, getSvertka(ATCIDent), firstMsgSign,
                                                    sequence & 0xFF, curParamValue, &fault);
    sequence = (sequence >= 255) ? 0 : sequence + 1;
    // The station applies a component when the last message of its block arrives; that
    // answer may take a while.
    const bool slow = !curParamValue.isEmpty() && curParamValue.at(0) == LastInBlock;
    queueOperationFrame(frame, fault, ATCIDent, owner, slow ? LongWaitMs : 0, packedParamCount(curParamValue));
}

void SERIALPORTS::sendReqReadAllConfig(quint8 slaveAdr, const QByteArray &ATCIDent)
{
    // A read starts with empty lists of its own, and only the answers to its own requests go
    // into them; they are the ones shown from now on.
    dropOperation(ownerOf(ATCIDent, OperationKind::ConfigRead));
    const int owner = beginOperation(ATCIDent, OperationKind::ConfigRead);
    listedRead = owner;
    handedOver.clear();
    QString fault;
    queueOperationFrame(encoders::readAllConfig(slaveAdr, getSvertka(ATCIDent), &fault), fault, ATCIDent, owner);
}

void SERIALPORTS::sendReqReadConfigNext(quint8 slaveAdr, const QByteArray &ATCIDent, int requestSequence,
                                        int configIndex, int signCurConfig)
{
    // A block is asked for only by the read that runs: an ended read, or one that has its last
    // block, asks for nothing more.
    const int owner = ownerOf(ATCIDent, OperationKind::ConfigRead);
    if (owner == 0 || settling.contains(owner)) {
        emit WriteInConsole(loglevel::Warning, tr("Запрос блока конфигурации без чтения не отправлен"), ATCIDent);
        return;
    }
    QString fault;
    const QByteArray frame = encoders::readConfigNext(slaveAdr, getSvertka(ATCIDent), requestSequence, configIndex,
                                                      signCurConfig, &fault);
    queueOperationFrame(frame, fault, ATCIDent, owner);
}
