/*
 * Decides whether the answer to a repeated request can stand beside the answer already taken. Both
 * function codes must match once the exception bit is cleared. Refusals are weighed by their error
 * byte. Each success is compared by a rule for its function that looks only at the decoded fields
 * the station does not change between answers. Every helper is pure and takes the taken frame
 * first and the copy second.
 */
#include "link/answercopies.h"

#include "frame/datsmsg.h"
#include "frame/logrecord.h"
#include "link/answerfields.h"
#include "link/configanswer.h"
#include "link/sipreply.h"
#include "link/statusrecord.h"
#include "link/wanreply.h"

#include <algorithm>

namespace answercopies {

namespace {

constexpr quint8 BusyError = 4;         // "Устройство занято"

// A request that changes nothing at the station: a busy refusal of its copy undoes nothing.
bool isReading(DATSFunction function)
{
    // Only these five functions count as readings; every other function code, unknown ones
    // included, is treated as changing the station.
    switch (function) {
    case DATSFunction::ReadAllConfig:
    case DATSFunction::ReadLog:
    case DATSFunction::ReadStatus:
    case DATSFunction::StatisticSSPD:
    case DATSFunction::RegistrAbonents:
        return true;
    default:
        return false;
    }
}

// Whether the payload reaches the station's status: one that does not is cut short.
bool sameStatusPresence(const QByteArray &taken, const QByteArray &copy)
{
    // Only whether the status byte exists is compared, never its value, so two answers with
    // different states still agree.
    return answerfields::stationStatus(taken).present == answerfields::stationStatus(copy).present;
}

bool sameConfig(const QByteArray &taken, const QByteArray &copy, int stationType)
{
    const configanswer::Answer t = configanswer::read(taken, stationType);
    const configanswer::Answer c = configanswer::read(copy, stationType);
    // Six decoded fields must all match, the truncated flag included, so a copy cut shorter than
    // the taken answer disagrees.
    return t.hasStatus == c.hasStatus && t.hasContinuation == c.hasContinuation
           && t.firstPartSign == c.firstPartSign && t.continuation == c.continuation
           && t.truncated == c.truncated && t.components == c.components;
}

bool samePiece(const logrecord::Part &t, const logrecord::Part &c)
{
    return t.countOrFile == c.countOrFile && t.body == c.body && t.complete == c.complete;
}

bool sameLogPart(const QByteArray &taken, const QByteArray &copy, int mask)
{
    const logrecord::Part t = logrecord::readPart(taken);
    const logrecord::Part c = logrecord::readPart(copy);
    // A part that reaches its head in one answer and not in the other never agrees.
    if (t.hasHead != c.hasHead)
        return false;
    if (!t.hasHead)
        return true;        // neither is read past its status
    if (t.lastPart != c.lastPart)
        return false;
    // Without the mask the layout is unknown, so only the count or file number, the body and
    // completeness are compared.
    if (mask < 0)
        return samePiece(t, c);
    switch (logrecord::formatForMask(mask)) {
    case logrecord::LogFormat::Records: {
        const logrecord::RecordWalk tw = logrecord::walkRecords(taken);
        const logrecord::RecordWalk cw = logrecord::walkRecords(copy);
        // Example: taken holds rows A, B with last part 1 and the copy holds A, B, C. The row
        // lists differ, but both walked without error, the copy is longer and starts with A, B, so
        // they agree; a copy holding B, C, D would not.
        if (tw.rows == cw.rows && tw.error == cw.error)
            return true;
        // The last part answered again after the log grew: it holds the records taken, then more.
        return t.lastPart == 1 && tw.error.isEmpty() && cw.error.isEmpty() && cw.rows.size() > tw.rows.size()
               && std::equal(tw.rows.cbegin(), tw.rows.cend(), cw.rows.cbegin());
    }
    case logrecord::LogFormat::Gzip:
        return samePiece(t, c);
    case logrecord::LogFormat::Ignored:
        // Parts of an ignored format agree whatever they hold.
        return true;
    }
    return false;
}

// The status answer's data that stays: the part marker, the checksums, the start time. The
// station's state and log data are live.
bool sameStatus(const QByteArray &taken, const QByteArray &copy)
{
    using statusrecord::StatusOutput;
    // Keeps the three lasting kinds in the order readStatus gives them; the frames are then
    // compared pair by pair, so the same items in another order disagree.
    auto lasting = [](const QByteArray &frame) {
        QVector<StatusOutput> kept;
        for (const StatusOutput &o : statusrecord::readStatus(frame, statusrecord::ClockSettings()))
            if (o.kind == StatusOutput::StatusMarker || o.kind == StatusOutput::Checksums
                || o.kind == StatusOutput::StartTime)
                kept << o;
        return kept;
    };
    const QVector<StatusOutput> t = lasting(taken);
    const QVector<StatusOutput> c = lasting(copy);
    if (t.size() != c.size())
        return false;
    for (int i = 0; i < t.size(); ++i)
        if (t[i].kind != c[i].kind || t[i].number != c[i].number || t[i].bytes != c[i].bytes
            || t[i].dateTime != c[i].dateTime)
            return false;
    return true;
}

bool sameWanStations(const QByteArray &taken, const QByteArray &copy)
{
    const wanstatistics::Reply t = wanstatistics::parseReply(taken);
    const wanstatistics::Reply c = wanstatistics::parseReply(copy);
    // Records are matched by position, so the same remote stations in a different order disagree.
    if (!sameStatusPresence(taken, copy) || t.hasLastFlag != c.hasLastFlag || t.last != c.last || t.records.size() != c.records.size())
        return false;
    for (int i = 0; i < t.records.size(); ++i)
        if (wanstatistics::remoteStation(t.records.at(i)) != wanstatistics::remoteStation(c.records.at(i)))
            return false;
    return true;
}

bool sameSipNumbers(const QByteArray &taken, const QByteArray &copy)
{
    const sipabonents::Reply t = sipabonents::parseReply(taken);
    const sipabonents::Reply c = sipabonents::parseReply(copy);
    if (!sameStatusPresence(taken, copy) || t.hasMask != c.hasMask || t.mask != c.mask || t.truncated != c.truncated
        || t.records.size() != c.records.size())
        return false;
    // Only each subscriber's name is compared, position by position.
    for (int i = 0; i < t.records.size(); ++i)
        if (t.records.at(i).name != c.records.at(i).name)
            return false;
    return true;
}

// What the service information answer tells: the data refused ('*' or '+'), taken, or no result.
int serviceInfoResult(const QByteArray &frame)
{
    const answerfields::Field f = answerfields::serviceInfoResult(frame);
    if (!f.present)
        return -1;
    // Any result byte other than '*' or '+' maps to 0, so 'A' and 'B' agree while '*' and '+' do
    // not; an absent byte gives -1 and agrees only with another absent one.
    return f.value == '*' || f.value == '+' ? f.value : 0;
}

} // namespace

bool agree(const QByteArray &taken, const QByteArray &copy, const Asked &asked)
{
    const quint8 takenFunction = DATSMsg::functionCode(taken);
    const quint8 copyFunction = DATSMsg::functionCode(copy);
    // The exception bit is cleared before comparing, so an answer to function F and a refusal of F
    // both count as answers to F.
    const quint8 function = takenFunction & quint8(~DATSMsg::ExceptionBit);
    if (function != (copyFunction & quint8(~DATSMsg::ExceptionBit)))
        return false;
    const DATSFunction asFunction = static_cast<DATSFunction>(function);
    const bool takenRefused = (takenFunction & DATSMsg::ExceptionBit) != 0;
    const bool copyRefused = (copyFunction & DATSMsg::ExceptionBit) != 0;
    if (takenRefused || copyRefused) {
        const answerfields::Field copyError = answerfields::errorCode(copy);
        if (takenRefused && copyRefused)
            return answerfields::errorCode(taken) == copyError;
        // Only one is refused: they agree only when that one is the copy, its error byte is
        // BusyError and the request only reads. A refused taken answer with a successful copy
        // never agrees.
        return copyRefused && copyError.present && copyError.value == BusyError && isReading(asFunction);
    }
    switch (asFunction) {
    case DATSFunction::ReadAllConfig:
        return sameConfig(taken, copy, asked.stationType);
    case DATSFunction::ReadLog:
        return sameLogPart(taken, copy, asked.logMask);
    case DATSFunction::ReadStatus:
        return sameStatus(taken, copy);
    case DATSFunction::ChangeWorkMode:
        return answerfields::workMode(taken) == answerfields::workMode(copy);
    case DATSFunction::StatisticSSPD:
        return sameWanStations(taken, copy);
    case DATSFunction::RegistrAbonents:
        return sameSipNumbers(taken, copy);
    case DATSFunction::DeleteLog:
        return answerfields::deleteLogResult(taken) == answerfields::deleteLogResult(copy);
    case DATSFunction::ServiceInfo:
        return serviceInfoResult(taken) == serviceInfoResult(copy);
    default:
        // A write, the clock or a reboot: their answers say only the station's status.
        return sameStatusPresence(taken, copy);
    }
}

} // namespace answercopies
