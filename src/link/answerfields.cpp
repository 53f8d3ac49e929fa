/*
 * Reads single bytes at fixed payload offsets; a byte the payload does not reach comes back as
 * absent.
 */
#include "link/answerfields.h"

#include "frame/bytereader.h"

namespace answerfields {

namespace {

constexpr int StatusOffset = 4;
constexpr int DeleteLogResultOffset = 5;
constexpr int ServiceInfoResultOffset = 6;

Field at(const QByteArray &frame, int offset)
{
    Field f;
    f.present = frame::ByteReader::payloadOf(frame, offset).byte(f.value);
    return f;
}

} // namespace

// Status, error code and work mode read the same offset: what the byte means depends on which
// answer holds it.
Field stationStatus(const QByteArray &frame) { return at(frame, StatusOffset); }
Field errorCode(const QByteArray &frame) { return at(frame, StatusOffset); }
Field workMode(const QByteArray &frame) { return at(frame, StatusOffset); }
Field deleteLogResult(const QByteArray &frame) { return at(frame, DeleteLogResultOffset); }
Field serviceInfoResult(const QByteArray &frame) { return at(frame, ServiceInfoResultOffset); }

} // namespace answerfields
