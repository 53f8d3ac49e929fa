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
//
// A value that does not fit its length field (a digest, name or value over 255 bytes, a
// payload over 65535 bytes) is refused: the builder returns an empty frame and, when fault is
// given, the reason as the console line to show. Nothing is ever cut or wrapped.
namespace encoders {

// Widths fixed by the protocol: a time argument and a subscriber slot mask.
constexpr int TimeFieldSize = 6;
constexpr int AbonentsMaskSize = 7;

// Cut or zero-padded to exactly size bytes, so that a fixed-width field never shifts the rest.
QByteArray fixedWidth(const QByteArray &bytes, int size);

// 0x46, first part of a log read.
QByteArray readLog(quint8 station, const QByteArray &digest, const QString &logName,
                   const QByteArray &firstTime, const QByteArray &secondTime,
                   int recNumbr, int logFilter, int bitmask,
                   QString *fault = nullptr);
// 0x46, next part of the current log read.
QByteArray readLogPart(quint8 station, const QByteArray &digest, int partCounter,
                       const QString &logName, int logFilter,
                   QString *fault = nullptr);
// 0x46, closing request after a final part.
QByteArray readLogNext(quint8 station, const QByteArray &digest, const QString &logName,
                       int partCounter, int logFilter,
                   QString *fault = nullptr);
// Whether a frame is such a closing request (its part fields zero, then 0x08).
bool isReadLogNext(const QByteArray &frame);
// A 6-byte time field of a log request (year within the century, month, day, hour, minute,
// second) as a date-time; invalid when the bytes name none.
QDateTime logTime(const QByteArray &field);
// 0x47; the data selector: 1 checksums, else 2 start time, else 0 the status record.
QByteArray readStatus(quint8 station, const QByteArray &digest, int partNumber,
                      bool readCRC, bool readStartTime,
                   QString *fault = nullptr);
// The data selector of such a request; -1 when the frame is none.
int statusSelector(const QByteArray &frame);
// 0x48
QByteArray changeWorkMode(quint8 station, const QByteArray &digest, int newMode,
                   QString *fault = nullptr);
// 0x49; stationTime is the clock reading to set (the station's own zone).
QByteArray setDateTime(quint8 station, const QByteArray &digest, const QDateTime &stationTime,
                   QString *fault = nullptr);
// 0x4B
QByteArray statisticSSPD(quint8 station, const QByteArray &digest, int msgCount,
                   QString *fault = nullptr);
// 0x54
QByteArray registrAbonents(quint8 station, const QByteArray &digest, int abonentsType,
                           const QByteArray &abonentsMask,
                   QString *fault = nullptr);
// The slot mask such a request asks for (its last 7 bytes); empty when the frame is none.
QByteArray abonentsMask(const QByteArray &frame);
// 0x56
QByteArray deleteLog(quint8 station, const QByteArray &digest, const QString &logName,
                     const QDate &date,
                   QString *fault = nullptr);
// 0x58, one fragment of a service information file.
QByteArray serviceInfo(quint8 station, const QByteArray &digest, const QByteArray &fragment,
                       int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode,
                   QString *fault = nullptr);
// 0x59
QByteArray rebootDATS(quint8 station, const QByteArray &digest,
                   QString *fault = nullptr);
// 0x41, one configuration parameter.
QByteArray setParam(quint8 station, const QByteArray &digest, const QString &componentName,
                    const QString &paramName, const QByteArray &value, int serviceBlock,
                   QString *fault = nullptr);
// 0x42, one packed parameter message; the digest goes in after the message's first two bytes.
QByteArray setParamFast(quint8 station, const QByteArray &digest, int firstMsgSign, int sequence,
                        const QByteArray &packedMessage,
                   QString *fault = nullptr);
// 0x44, first block of a configuration read.
QByteArray readAllConfig(quint8 station, const QByteArray &digest,
                   QString *fault = nullptr);
// Whether a frame is such a first request (its first-request mark set).
bool isReadAllConfig(const QByteArray &frame);
// 0x44, next block.
QByteArray readConfigNext(quint8 station, const QByteArray &digest, int requestSequence,
                          int configIndex, int signCurConfig,
                   QString *fault = nullptr);

} // namespace encoders
