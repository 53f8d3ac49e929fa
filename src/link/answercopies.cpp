#include "link/answercopies.h"

#include "frame/bytereader.h"
#include "frame/datsmsg.h"

namespace answercopies {

namespace {

constexpr int StatusByte = 4;           // an answer's status code; an exception answer's error
constexpr quint8 BusyError = 4;         // "Устройство занято"
constexpr int LogLastPartByte = 6;      // a log part: 1 on the last one
constexpr int LogRecordsOffset = 8;
// WAN statistics: records from frame offset 8, 42 bytes each, led by the remote station's number
// (two bytes); the rest of a record is the call's state and live counters.
constexpr int WanRecordsOffset = 8;
constexpr int WanRecordSize = 42;
constexpr int WanRecordKey = 2;

// The payload without the status byte.
QByteArray contentOf(const QByteArray &frame)
{
    const int end = frame::payloadEnd(frame);
    return end > StatusByte + 1 ? frame.mid(StatusByte + 1, end - StatusByte - 1) : QByteArray();
}

bool sameWanRecords(const QByteArray &taken, const QByteArray &copy)
{
    const int end = frame::payloadEnd(taken);
    if (end != frame::payloadEnd(copy) || taken.left(WanRecordsOffset).mid(StatusByte + 1)
                                              != copy.left(WanRecordsOffset).mid(StatusByte + 1))
        return false;
    for (int at = WanRecordsOffset; at < end; at += WanRecordSize)
        if (taken.mid(at, WanRecordKey) != copy.mid(at, WanRecordKey))
            return false;
    return true;
}

bool grownLastLogPart(const QByteArray &taken, const QByteArray &copy)
{
    const int takenEnd = frame::payloadEnd(taken);
    return frame::byteOrZero(taken, LogLastPartByte) == 1 && takenEnd >= LogRecordsOffset
           && frame::payloadEnd(copy) > takenEnd
           && copy.mid(StatusByte + 1, takenEnd - StatusByte - 1) == taken.mid(StatusByte + 1, takenEnd - StatusByte - 1);
}

} // namespace

bool agree(const QByteArray &taken, const QByteArray &copy)
{
    if (taken == copy)
        return true;
    const quint8 takenFunction = DATSMsg::functionCode(taken);
    const quint8 copyFunction = DATSMsg::functionCode(copy);
    const bool takenRefused = (takenFunction & DATSMsg::ExceptionBit) != 0;
    const bool copyRefused = (copyFunction & DATSMsg::ExceptionBit) != 0;
    const quint8 copyError = frame::byteOrZero(copy, StatusByte);
    if (takenRefused || copyRefused) {
        if (takenRefused && copyRefused)
            return frame::byteOrZero(taken, StatusByte) == copyError;
        return copyRefused && copyError == BusyError;
    }
    switch (static_cast<DATSFunction>(takenFunction)) {
    case DATSFunction::StatisticSSPD:
        return sameWanRecords(taken, copy);
    case DATSFunction::ReadLog:
        return contentOf(taken) == contentOf(copy) || grownLastLogPart(taken, copy);
    default:
        return contentOf(taken) == contentOf(copy);
    }
}

} // namespace answercopies
