#pragma once

#include <QByteArray>
#include <QList>

// The simulated station's answers to status requests (0x47: detailed record, checksums,
// start time) and log reads (0x46: KOI8-R records or gzip pieces), from its own state.
struct SimStatusState
{
};

// request: a received request frame without its CRC. Returns true when the function code is
// one of these; the answer frames (without CRC) are appended to answers.
bool simAnswerStatus(SimStatusState &state, const QByteArray &request, QList<QByteArray> &answers);
