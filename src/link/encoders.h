#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Builders of every request frame of the station protocol. Pure: each takes the station
// byte, the station's login digest and the request's values and returns the frame without
// its CRC (the transport appends it). Integer arguments go out as their low 8 bits unless a
// width is given. The digest travels as one count byte followed by its bytes, at a place
// fixed per request.
namespace encoders {

// Widths fixed by the protocol: a time argument and a subscriber slot mask.
constexpr int TimeFieldSize = 6;
constexpr int AbonentsMaskSize = 7;

// The digest as it stands in a payload: count byte, then the digest bytes.
QByteArray digestTrailer(const QByteArray &digest);

// Cut or zero-padded to exactly size bytes, so that a fixed-width field never shifts the rest.
QByteArray fixedWidth(const QByteArray &bytes, int size);

// 0x46, first part of a log read.
QByteArray readLog(quint8 station, const QByteArray &digest, const QString &logName,
                   const QByteArray &firstTime, const QByteArray &secondTime,
                   int recNumbr, int logFilter, int bitmask);
// 0x46, next part of the current log read.
QByteArray readLogPart(quint8 station, const QByteArray &digest, int partCounter,
                       const QString &logName, int logFilter);
// 0x46, closing request after a final part.
QByteArray readLogNext(quint8 station, const QByteArray &digest, const QString &logName,
                       int partCounter, int logFilter);
// 0x47; the data selector: 1 checksums, else 2 start time, else 0 the status record.
QByteArray readStatus(quint8 station, const QByteArray &digest, int partNumber,
                      bool readCRC, bool readStartTime);
// 0x48
QByteArray changeWorkMode(quint8 station, const QByteArray &digest, int newMode);
// 0x49; stationTime is the clock reading to set (the station's own zone).
QByteArray setDateTime(quint8 station, const QByteArray &digest, const QDateTime &stationTime);
// 0x4B
QByteArray statisticSSPD(quint8 station, const QByteArray &digest, int msgCount);
// 0x54
QByteArray registrAbonents(quint8 station, const QByteArray &digest, int abonentsType,
                           const QByteArray &abonentsMask);
// 0x56
QByteArray deleteLog(quint8 station, const QByteArray &digest, const QString &logName,
                     const QDate &date);
// 0x58, one fragment of a service information file.
QByteArray serviceInfo(quint8 station, const QByteArray &digest, const QByteArray &fragment,
                       int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode);
// 0x59
QByteArray rebootDATS(quint8 station, const QByteArray &digest);
// 0x41, one configuration parameter.
QByteArray setParam(quint8 station, const QByteArray &digest, const QString &componentName,
                    const QString &paramName, const QByteArray &value, int serviceBlock);
// 0x42, one packed parameter message; the digest goes in after the message's first two bytes.
QByteArray setParamFast(quint8 station, const QByteArray &digest, int firstMsgSign, int sequence,
                        const QByteArray &packedMessage);
// 0x44, first block of a configuration read.
QByteArray readAllConfig(quint8 station, const QByteArray &digest);
// 0x44, next block.
QByteArray readConfigNext(quint8 station, const QByteArray &digest, int requestSequence,
                          int configIndex, int signCurConfig);

} // namespace encoders
