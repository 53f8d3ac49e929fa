#pragma once

#include <QByteArray>
#include <QtGlobal>

// The one-byte fields the ordinary answers are read by. A field the payload does not reach is
// absent: the CRC is never read as one. Pure.
namespace answerfields {

struct Field
{
    bool present = false;
    quint8 value = 0;
    bool operator==(const Field &o) const { return present == o.present && value == o.value; }
    bool operator!=(const Field &o) const { return !(*this == o); }
};

Field stationStatus(const QByteArray &frame);       // every answer but the work mode's
Field errorCode(const QByteArray &frame);           // an exception answer's error
Field workMode(const QByteArray &frame);            // 0x48: the new work mode
Field deleteLogResult(const QByteArray &frame);     // 0x56
Field serviceInfoResult(const QByteArray &frame);   // 0x58: '*' or '+' when the data was refused

} // namespace answerfields
