#include "link/encoders.h"

#include "frame/datsmsg.h"

namespace encoders {

namespace {

char low8(int value) { return static_cast<char>(value & 0xFF); }

void appendBigEndian16(QByteArray &out, int value)
{
    out.append(low8(value >> 8));
    out.append(low8(value));
}

// Log names are plain ASCII; the count byte precedes them.
void appendName(QByteArray &out, const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    out.append(low8(bytes.size()));
    out.append(bytes);
}

// The continuation of a log read: the part counter, thirteen zero bytes, the level filter,
// then the request kind (0 next part, 8 closing request) and a zero byte.
QByteArray logContinuation(quint8 station, const QByteArray &digest, const QString &logName,
                           int partCounter, int logFilter, char kind)
{
    QByteArray p;
    appendName(p, logName);
    p.append(low8(partCounter));
    p.append(QByteArray(13, '\0'));
    p.append(low8(logFilter));
    p.append(kind);
    p.append('\0');
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::ReadLog, p);
}

} // namespace

QByteArray digestTrailer(const QByteArray &digest)
{
    QByteArray t;
    t.append(low8(digest.size()));
    t.append(digest);
    return t;
}

QByteArray fixedWidth(const QByteArray &bytes, int size)
{
    QByteArray out = bytes.left(size);
    if (out.size() < size)
        out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

QByteArray readLog(quint8 station, const QByteArray &digest, const QString &logName,
                   const QByteArray &firstTime, const QByteArray &secondTime,
                   int recNumbr, int logFilter, int bitmask)
{
    QByteArray p;
    appendName(p, logName);
    p.append('\0');
    p.append(fixedWidth(firstTime, TimeFieldSize));
    p.append(fixedWidth(secondTime, TimeFieldSize));
    p.append(low8(recNumbr));
    p.append(low8(logFilter));
    p.append(low8(bitmask));
    p.append('\0');
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::ReadLog, p);
}

QByteArray readLogPart(quint8 station, const QByteArray &digest, int partCounter,
                       const QString &logName, int logFilter)
{
    return logContinuation(station, digest, logName, partCounter, logFilter, 0x00);
}

QByteArray readLogNext(quint8 station, const QByteArray &digest, const QString &logName,
                       int partCounter, int logFilter)
{
    return logContinuation(station, digest, logName, partCounter, logFilter, 0x08);
}

QByteArray readStatus(quint8 station, const QByteArray &digest, int partNumber,
                      bool readCRC, bool readStartTime)
{
    QByteArray p;
    p.append(low8(partNumber));
    p.append(static_cast<char>(readCRC ? 1 : (readStartTime ? 2 : 0)));
    p.append('\0');
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::ReadStatus, p);
}

QByteArray changeWorkMode(quint8 station, const QByteArray &digest, int newMode)
{
    QByteArray p;
    p.append(low8(newMode));
    p.append(QByteArray(2, '\0'));
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::ChangeWorkMode, p);
}

QByteArray setDateTime(quint8 station, const QByteArray &digest, const QDateTime &stationTime)
{
    const QDate d = stationTime.date();
    const QTime t = stationTime.time();
    QByteArray p;
    p.append(low8(d.year() % 100));
    p.append(low8(d.month()));
    p.append(low8(d.day()));
    p.append(low8(t.hour()));
    p.append(low8(t.minute()));
    p.append(low8(t.second()));
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::SetDateTime, p);
}

QByteArray statisticSSPD(quint8 station, const QByteArray &digest, int msgCount)
{
    QByteArray p;
    p.append(static_cast<char>(msgCount == 0 ? 1 : 0));
    p.append(low8(msgCount));
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::StatisticSSPD, p);
}

QByteArray registrAbonents(quint8 station, const QByteArray &digest, int abonentsType,
                           const QByteArray &abonentsMask)
{
    QByteArray p = digestTrailer(digest);
    p.append(low8(abonentsType));
    p.append(fixedWidth(abonentsMask, AbonentsMaskSize));
    return DATSMsg::build(station, DATSFunction::RegistrAbonents, p);
}

QByteArray deleteLog(quint8 station, const QByteArray &digest, const QString &logName,
                     const QDate &date)
{
    QByteArray p;
    p.append(low8(date.year() - 2000));
    p.append(low8(date.month()));
    p.append(low8(date.day()));
    appendName(p, logName);   // no zero byte after the name here
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::DeleteLog, p);
}

QByteArray serviceInfo(quint8 station, const QByteArray &digest, const QByteArray &fragment,
                       int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode)
{
    QByteArray p;
    p.append(low8(firstMsgSign));
    p.append(low8(msgsCountMarker));
    p.append(low8(lastMsgSign));
    p.append(digestTrailer(digest));
    p.append(low8(serviceInfoCode));
    p.append(QByteArray(2, '\0'));
    appendBigEndian16(p, fragment.size());
    p.append(fragment);
    return DATSMsg::build(station, DATSFunction::ServiceInfo, p);
}

QByteArray rebootDATS(quint8 station, const QByteArray &digest)
{
    return DATSMsg::build(station, DATSFunction::RebootDATS, digestTrailer(digest));
}

QByteArray setParam(quint8 station, const QByteArray &digest, const QString &componentName,
                    const QString &paramName, const QByteArray &value, int serviceBlock)
{
    QByteArray p;
    p.append('\0');
    appendName(p, componentName);
    appendName(p, paramName);
    p.append(low8(value.size()));
    p.append(value);
    p.append(low8(serviceBlock));
    p.append('\0');
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::SetParam, p);
}

QByteArray setParamFast(quint8 station, const QByteArray &digest, int firstMsgSign, int sequence,
                        const QByteArray &packedMessage)
{
    QByteArray value = packedMessage;
    if (value.size() < 2)
        value.append(QByteArray(2 - value.size(), ' '));
    value.insert(2, digestTrailer(digest));

    QByteArray p;
    p.append(low8(firstMsgSign));
    p.append(low8(sequence));
    p.append(value);
    return DATSMsg::build(station, DATSFunction::SetParamFast, p);
}

QByteArray readAllConfig(quint8 station, const QByteArray &digest)
{
    QByteArray p(6, '\0');
    p[2] = 0x01;   // first request
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::ReadAllConfig, p);
}

QByteArray readConfigNext(quint8 station, const QByteArray &digest, int requestSequence,
                          int configIndex, int signCurConfig)
{
    QByteArray p(6, '\0');
    p[0] = low8(configIndex);
    p[1] = low8(signCurConfig);
    p[3] = low8(requestSequence);
    p.append(digestTrailer(digest));
    return DATSMsg::build(station, DATSFunction::ReadAllConfig, p);
}

} // namespace encoders
