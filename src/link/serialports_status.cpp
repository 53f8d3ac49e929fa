// Status answers (0x47) with the detailed status record, log answers (0x46) and the answer to
// the set-date-and-time request (0x49). The decoding itself is pure (statusrecord.h,
// logrecord.h); these members read the settings and turn the decoded outputs into signals.
#include "link/serialports.h"

#include "frame/logrecord.h"
#include "link/encoders.h"
#include "link/statusrecord_p.h"

#include "initServices/appsettings.h"

#include <algorithm>

using statusrecord::detail::byteAt;

namespace {

statusrecord::ClockSettings clockSettings()
{
    statusrecord::ClockSettings clock;
    clock.mskTimeZone = appsettings::mskTimeZone();
    clock.timingError = uint(appsettings::timingError());
    clock.nowUtc = QDateTime::currentDateTimeUtc();
    return clock;
}

} // namespace

QString SERIALPORTS::decodeCP1251Text(const QByteArray &bytes)
{
    return statusrecord::decodeCP1251Text(bytes);
}

void SERIALPORTS::emitStatusOutputs(const QVector<statusrecord::StatusOutput> &outputs, const QByteArray &ATCIDent)
{
    using statusrecord::StatusOutput;
    for (const StatusOutput &o : outputs) {
        switch (o.kind) {
        case StatusOutput::Console: emit WriteInConsole(o.level, o.text, ATCIDent); break;
        case StatusOutput::StatusMarker: emit takeStatusMarker(quint8(o.number), ATCIDent); break;
        case StatusOutput::StationStatus: emit changeDATCStat(quint8(o.number), ATCIDent); break;
        case StatusOutput::SerialNumber: emit WriteDATSSN(o.text, ATCIDent); break;
        case StatusOutput::Revision: emit WriteDATSRevision(o.text, ATCIDent); break;
        case StatusOutput::InsideTemp: emit DATCInsideTemp(o.text, ATCIDent); break;
        case StatusOutput::WorkMode: emit current_WorkMode(quint8(o.number), ATCIDent); break;
        case StatusOutput::TimeZone: emit setDATSTimeZone(ATCIDent, quint8(o.number)); break;
        case StatusOutput::LogNotice: emit WriteLogNotice(o.list, ATCIDent); break;
        case StatusOutput::StationType: emit checkCATSType(o.number, ATCIDent); break;
        case StatusOutput::StationClock:
            emit setLastTimeInDATS(o.text, ATCIDent, o.hint, o.reset, o.clockError);
            break;
        case StatusOutput::Diod:
            emit setDiodNewValue(ATCIDent, o.number, o.backColor, o.frontColor, o.blink, o.period);
            break;
        case StatusOutput::CurError: emit WriteCurError(o.text, ATCIDent); break;
        case StatusOutput::Relay: emit relayState(o.text, ATCIDent, o.number); break;
        case StatusOutput::Checksums: emit takeATSCRC(o.bytes, ATCIDent); break;
        case StatusOutput::StartTime: emit takeDATSStartTime(o.dateTime, ATCIDent); break;
        }
    }
}

void SERIALPORTS::parseReadStatus(const QByteArray &msg, const QByteArray &ATCIDent, bool taken)
{
    // An answer that answers no request, or not the one it pairs with, only shows the station's
    // state: it asks for no further part, and its checksums or start time, which nobody asked
    // for, are not decoded as what was asked.
    QVector<statusrecord::StatusOutput> outputs = statusrecord::readStatus(msg, clockSettings(), taken);
    if (!taken) {
        using statusrecord::StatusOutput;
        outputs.erase(std::remove_if(outputs.begin(), outputs.end(),
                                     [](const StatusOutput &o) { return o.kind == StatusOutput::StatusMarker; }),
                      outputs.end());
    }
    emitStatusOutputs(outputs, ATCIDent);
}

void SERIALPORTS::parseSetDateTimeAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    const int end = frame::payloadEnd(msg);
    if (end < 5) {
        emit WriteInConsole(loglevel::Error, QStringLiteral("Ответ на установку даты и времени без статуса ЦАТС"), ATCIDent);
        return;
    }
    const quint8 status = byteAt(msg, 4);
    emit changeDATCStat(status, ATCIDent);
    // The same lines as the status answer's, but a warning is reported as one here.
    const statusrecord::StatusOutput line = statusrecord::stationStatusLine(status);
    emit WriteInConsole(status == 2 ? loglevel::Warning : line.level, line.text, ATCIDent);
}

QString SERIALPORTS::logAnswerMisfit(Operation &op, const QByteArray &msg, const RequestQueue::Request &asked)
{
    // The answer to a first-part request starts its day (or range) afresh.
    const auto first = op.logAsks.constFind(asked.frame);
    const bool firstPart = first != op.logAsks.constEnd();
    const Operation::LogAsk ask = firstPart ? first.value() : op.logAsk;
    const int lastFile = firstPart ? -1 : op.lastFileIndex;
    const logrecord::Part part = logrecord::readPart(msg);

    // The closing request is answered with the head alone: so is an empty last part, and the two
    // cannot be told apart once a closing request of the read has gone out. The empty answer is
    // taken (a day without records is no fault), but nothing more of the log is asked until a
    // copy of the closing answer would have come: one that comes fails the read.
    if (part.hasHead && part.body.isEmpty() && part.lastPart == 1 && op.closingAsked)
        requests.guard(asked.ATCIDent, code(DATSFunction::ReadLog), now());

    // A repeated part cannot be told from a log that really holds the same records twice, nor a
    // station whose clock was set back from a part that came a place late: the guard at the
    // read's end sees such a shift by the answer it leaves over. What the content does tell is
    // checked here, at once.
    int file = lastFile;
    switch (logrecord::formatForMask(ask.mask)) {
    case logrecord::LogFormat::Records: {
        const QString misfit = logrecord::recordsMisfit(msg, ask.from, ask.to);
        if (!misfit.isEmpty())
            return misfit;
        break;
    }
    case logrecord::LogFormat::Gzip:
        // A piece cut short leaves its file broken: what the read takes can no longer be whole.
        if (!part.complete)
            return QStringLiteral("Часть архива журнала неполная: %1 байт из %2")
                .arg(part.body.size())
                .arg(DATSMsg::payloadLength(msg) + DATSMsg::HeaderSize - logrecord::PartHeadSize);
        if (!part.body.isEmpty()) {
            file = part.countOrFile;
            const bool opens = logrecord::startsGzipMember(part.body.left(3));
            if (file != lastFile && !opens)
                return tr("Часть архива журнала без заголовка gzip там, где начинается файл");
            if (file == lastFile && opens)
                return tr("Заголовок gzip посреди файла журнала");
        }
        break;
    case logrecord::LogFormat::Ignored:
        break;
    }
    op.logAsk = ask;
    op.lastFileIndex = file;
    return QString();
}

void SERIALPORTS::parseReadLog(const QByteArray &msg, const QByteArray &ATCIDent, const RequestQueue::Request &asked)
{
    // Only an answer to a request of a read still running drives it: any other (a late one of a
    // read that ended) would move that read on and land in its files.
    const int end = frame::payloadEnd(msg);
    const int owner = asked.owner;
    const auto read = operations.constFind(owner);
    const bool ofRead = owner != 0 && read != operations.constEnd() && read.value().kind == OperationKind::LogRead;
    // The answer to a closing request carries nothing more, also when its read has ended meanwhile:
    // an expected answer, not an error.
    const bool closingAnswer = encoders::isReadLogNext(asked.frame);
    // A closing request is answered with the head alone: one with content is a read's answer
    // that came a place late, so what that read took cannot be trusted.
    if (closingAnswer && end > logrecord::PartHeadSize) {
        if (ofRead)
            reopenInStep(ATCIDent, answerInDoubtText());
        else
            emit WriteInConsole(loglevel::Error, answerInDoubtText(), ATCIDent);
        return;
    }
    if (closingAnswer && !ofRead) {
        emit WriteInConsole(loglevel::Info, tr("Ответ на завершающий запрос законченного чтения журнала"), ATCIDent);
        return;
    }
    if (!ofRead) {
        emit WriteInConsole(loglevel::Error, tr("Ответ на чтение журнала без запроса отброшен"), ATCIDent);
        return;
    }
    // An answer the read cannot take would leave it waiting for ever: it ends, keeping what came.
    Operation &op = operations[owner];
    const int mask = op.logAsks.value(asked.frame, op.logAsk).mask;
    QString unreadable;
    const logrecord::Part part = logrecord::readPart(msg);
    if (!part.hasHead)
        unreadable = QStringLiteral("Ответ на запрос журнала короче заголовка: %1 байт").arg(end);
    else if (!closingAnswer && mask < 0)
        unreadable = tr("Ответ на чтение журнала неизвестного вида отброшен");
    if (!unreadable.isEmpty()) {
        emit WriteInConsole(loglevel::Error, unreadable, ATCIDent);
        endOperation(owner, Outcome::Failed, unreadable);
        return;
    }
    // An answer that does not fit its request is not filed: the answers have shifted.
    if (!closingAnswer) {
        const QString misfit = logAnswerMisfit(op, msg, asked);
        if (!misfit.isEmpty()) {
            emit WriteInConsole(loglevel::Warning, misfit, ATCIDent);     // the doubt is the Error
            reopenInStep(ATCIDent, answerInDoubtText());
            return;
        }
    }
    emit changeDATCStat(part.status, ATCIDent);
    const statusrecord::StatusOutput line = statusrecord::stationStatusLine(part.status);
    emit WriteInConsole(line.level, line.text, ATCIDent);

    // The answer to the closing request of a read carries nothing more.
    if (closingAnswer)
        return;
    emit takeLogStatusMarker(part.lastPart);

    switch (logrecord::formatForMask(mask)) {
    case logrecord::LogFormat::Gzip:
        // Whole: one cut short did not fit its request.
        if (!part.body.isEmpty())
            emit writeInATCLogZIP(part.countOrFile, part.body);
        break;
    case logrecord::LogFormat::Records: {
        const logrecord::RecordWalk walk = logrecord::walkRecords(msg);
        for (const QString &row : walk.rows)
            emit writeInATCLog(row);
        if (!walk.error.isEmpty())
            emit WriteInConsole(loglevel::Error, walk.error, ATCIDent);
        break;
    }
    case logrecord::LogFormat::Ignored:
        break;
    }
}
