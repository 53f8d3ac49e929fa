#pragma once

#include <QByteArray>
#include <QList>

// The simulated station's answers to the ordinary requests (configuration read and write,
// work mode, date and time, WAN statistics, SIP subscribers, log deletion, service
// information, reboot), from its own state.
struct SimOrdinaryState
{
};

// request: a received request frame without its CRC. Returns true when the function code is
// one of these; the answer frames (without CRC) are appended to answers, and closeAfter is set
// when the station closes the connection after answering.
bool simAnswerOrdinary(SimOrdinaryState &state, const QByteArray &request,
                       QList<QByteArray> &answers, bool &closeAfter);
