// SERIALPORTS: the receive dispatcher and the exception answers.
//
// An answer counts only for the request it answers (RequestQueue::answer): the first answer to a
// request sent to that station, of that function, is decoded and delivered to the operation that
// asked; any other (a resend's second answer, the late answer of a request given up, a frame
// nobody asked for) is dropped with one line in the station's log. A status answer still shows
// the station's state on the panel whatever it pairs with.
//
// Some answers also say what kind of request they answer: a status answer its data code, a
// configuration block whether it answers the read's first request, a SIP subscribers answer the
// slots it covers, a WAN statistics part whether it is a part the reading took already.
// One that pairs with a request of another kind is not that request's answer: it is filed
// nowhere, and since the station's answers can then no longer be told apart by order, the station
// is resynchronised.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include "frame/bytereader.h"
#include "frame/datsmsg.h"
#include "link/answercopies.h"
#include "link/answerfields.h"
#include "link/encoders.h"
#include "link/linktrace.h"
#include "link/sipreply.h"
#include "link/wanreply.h"

namespace {

constexpr int ConfigFirstPartByte = 5;  // a configuration block: 1 when it answers the first request
constexpr int StatusDataCodeByte = 7;   // a status answer: the kind of data it carries
constexpr int ChecksumsCode = 6;        // asked for by data selector 1
constexpr int StartTimeCode = 7;        // asked for by data selector 2

// Whether an answer's own mark fits the request it pairs with. An answer too short to carry its
// mark is left to its decoder, which says so.
bool answerFits(const QByteArray &answer, const QByteArray &request)
{
    quint8 mark = 0;
    switch (static_cast<DATSFunction>(DATSMsg::functionCode(answer))) {
    case DATSFunction::ReadStatus: {
        if (!frame::ByteReader::payloadOf(answer, StatusDataCodeByte).byte(mark))
            return true;
        const int selector = encoders::statusSelector(request);
        const int asked = selector == 1 ? ChecksumsCode : selector == 2 ? StartTimeCode : 0;
        return asked != 0 ? mark == asked : mark != ChecksumsCode && mark != StartTimeCode;
    }
    case DATSFunction::ReadAllConfig:
        if (!frame::ByteReader::payloadOf(answer, ConfigFirstPartByte).byte(mark))
            return true;
        return (mark == 1) == encoders::isReadAllConfig(request);
    case DATSFunction::RegistrAbonents: {
        // Slots the request did not ask for are another request's answer; no slot at all is the
        // station's own answer that it has no more. A request too short to ask slots tells nothing.
        const QByteArray asked = encoders::abonentsMask(request);
        return asked.isEmpty() || sipabonents::answersAsked(sipabonents::parseReply(answer), asked);
    }
    default:
        return true;
    }
}

QString functionText(quint8 function)
{
    const QString name = DATSMsg::functionName(function);
    const QString hex = QStringLiteral("0x%1").arg(int(function), 2, 16, QLatin1Char('0'));
    return name.isEmpty() ? hex : QStringLiteral("%1 (%2)").arg(name, hex);
}

} // namespace

void SERIALPORTS::slot_insertInBuf(QByteArray msg, QByteArray ATCIDent, int ATCType)
{
    parseMsg(msg, ATCIDent, ATCType, now(), true);
}

void SERIALPORTS::takeReadFrame(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType)
{
    // Work done for one frame (a log day converted, say) must not make the answer read with it
    // look late, nor let the next request go out before that answer is taken: a resend's second
    // answer would be taken for it.
    if (readFramesAt < 0) {
        readFramesAt = now();
        QMetaObject::invokeMethod(
            this,
            [this] {
                readFramesAt = -1;
                sendStep();
            },
            Qt::QueuedConnection);
    }
    parseMsg(msg, ATCIDent, ATCType, readFramesAt, false);
}

void SERIALPORTS::parseMsg(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType, qint64 at, bool step)
{
    const quint8 function = DATSMsg::functionCode(msg);
    const RequestQueue::Answer a = requests.answer(ATCIDent, function, at, msg);
    static const char *const pairings[] = {"taken", "duplicate", "late", "unasked"};
    qCDebug(lcLink) << "answer function" << function << "from" << ATCIDent.toHex() << "at" << at << "pairs"
                    << pairings[int(a.pairing)] << "request" << a.request.id << "owner" << a.request.owner;

    emit WriteInConsole(loglevel::Info,
                        tr("<b> Принято сообщение: </b> ") + QString::fromLatin1(msg.toHex()), ATCIDent);

    // Every decoded answer stamps the station's last contact first.
    auto stamp = [this, &ATCIDent] { emit takeDataFromIPPort(QDateTime::currentDateTime(), ATCIDent); };
    const quint8 asked = DATSMsg::isRoutedException(function) ? quint8(function & 0x7F) : function;
    if (a.pairing != RequestQueue::Pairing::Taken) {
        // What comes for a reading the operator cancelled is late: not compared with what it
        // took, no doubt of it and no reopen.
        const bool cancelled = a.pairing != RequestQueue::Pairing::Unasked && cancelledByOperator(a.request.owner);
        // A request answered two ways: which answer was the station's own cannot be told. A
        // command of one request has ended with the answer taken: its operator is told.
        answercopies::Asked what;
        what.stationType = ATCType;
        const auto op = operations.constFind(a.request.owner);
        if (op != operations.constEnd() && op.value().kind == OperationKind::LogRead)
            what.logMask = op.value().logAsks.value(a.request.frame, op.value().logAsk).mask;
        const bool contradicts = !cancelled && a.pairing == RequestQueue::Pairing::Duplicate && !a.taken.isEmpty()
                                 && !answercopies::agree(a.taken, msg, what);
        // When the answer puts an operation in doubt, its line says what came, and the doubt
        // is the one line at Error: the event is told once.
        if (contradicts) {
            requests.rejected(ATCIDent);
            const bool many = ofManyRequests(operationKindOf(asked));
            const bool running = many && ownerRunning(a.request.owner);
            emit WriteInConsole(running || inDoubtBy(ATCIDent, asked) ? loglevel::Warning : loglevel::Error,
                                tr("Повторный ответ ЦАТС расходится с ответом, принятым на тот же запрос: %1")
                                    .arg(functionText(function)),
                                ATCIDent);
            if (running)
                reopenInStep(ATCIDent, answerInDoubtText());
            else if (many)
                answerInDoubt(ATCIDent, asked);
        } else {
            dropUnasked(msg, ATCIDent, a,
                        a.pairing == RequestQueue::Pairing::Unasked && inDoubtBy(ATCIDent, asked), cancelled);
        }
        if (function == code(DATSFunction::ReadStatus)) {
            stamp();
            parseReadStatus(msg, ATCIDent, false);
        }
        // A duplicate, or the answer to a request whose operation ended, pairs with what it answers.
        if (a.pairing == RequestQueue::Pairing::Unasked)
            answerInDoubt(ATCIDent, asked);
    } else if (!answerFits(msg, a.request.frame) || !readingPartFits(a.request.owner, msg)) {
        requests.rejected(ATCIDent);
        if (cancelledByOperator(a.request.owner)) {
            // An earlier request's answer on its way to a reading the operator cancelled: late, and
            // the reading, which would list it as the part asked, ends here.
            dropUnasked(msg, ATCIDent, a, false, true);
            dropOperation(a.request.owner);
        } else {
            // Not this request's answer, and not counted as one: the panel may still show the state.
            if (function == code(DATSFunction::ReadStatus)) {
                stamp();
                parseReadStatus(msg, ATCIDent, false);
            }
            reopenInStep(ATCIDent, answerInDoubtText());
        }
    } else {
        const int owner = a.request.owner;
        const auto op = operations.find(owner);
        if (op != operations.end() && !DATSMsg::isRoutedException(function)) {
            ++op.value().answered;
            op.value().weightAnswered += op.value().weights.value(a.request.id, 1);
        }
        if (DATSMsg::isRoutedException(function)) {
            stamp();
            parseErrorAnswer(msg, ATCIDent, a);
        } else {
            switch (static_cast<DATSFunction>(function)) {
            case DATSFunction::SetParam: stamp(); parseSetParamAnswer(msg, ATCIDent); break;
            case DATSFunction::SetParamFast: stamp(); parseSetParamFastAnswer(msg, ATCIDent); break;
            case DATSFunction::ReadAllConfig: stamp(); parseReadConfig(msg, ATCIDent, ATCType, owner); break;
            case DATSFunction::ReadLog: stamp(); parseReadLog(msg, ATCIDent, a.request); break;
            case DATSFunction::ReadStatus: stamp(); parseReadStatus(msg, ATCIDent, true); break;
            case DATSFunction::ChangeWorkMode: stamp(); parseChangeWorkModeAnswer(msg, ATCIDent); break;
            case DATSFunction::SetDateTime: stamp(); parseSetDateTimeAnswer(msg, ATCIDent); break;
            case DATSFunction::StatisticSSPD: stamp(); parseStatisticSSPD(msg, ATCIDent); break;
            case DATSFunction::RegistrAbonents: stamp(); parseRegistrAbonents(msg, ATCIDent); break;
            case DATSFunction::DeleteLog: stamp(); parseDeleteLogAnswer(msg, ATCIDent); break;
            case DATSFunction::ServiceInfo: stamp(); parseServiceInfoAnswer(msg, ATCIDent, owner); break;
            case DATSFunction::RebootDATS: stamp(); parseRebootAnswer(msg, ATCIDent); break;
            default: break;     // no decoder: logged above and otherwise ignored
            }
        }
        // An operation of one request is done with its answer.
        const auto still = operations.constFind(owner);
        if (still != operations.constEnd() && !still.value().single.isEmpty())
            endOperation(owner, Outcome::Done, QString());
    }

    // The next request goes out at once when its station may be asked.
    if (step)
        sendStep();
}

QString SERIALPORTS::answerInDoubtText()
{
    return tr("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
}

bool SERIALPORTS::inDoubtBy(const QByteArray &ATCIDent, quint8 function) const
{
    const OperationKind kind = operationKindOf(function);
    if (!ofManyRequests(kind))
        return false;
    // Only an operation that has asked something can have its answers shifted by it; one in its
    // guard after its last answer is what the guard is for. A reading the operator cancelled is
    // doubted by nothing.
    RequestQueue::Request flying;
    const bool anyInFlight = requests.inFlightTo(ATCIDent, &flying);
    for (int owner : operationsByStation.value(ATCIDent)) {
        const Operation &op = operations[owner];
        if (op.kind == kind && !op.cancelled && ((anyInFlight && flying.owner == owner) || op.answered > 0))
            return true;
    }
    return false;
}

bool SERIALPORTS::readingPartFits(int owner, const QByteArray &msg)
{
    const auto op = operations.find(owner);
    if (op == operations.end() || op.value().kind != OperationKind::Statistic || !op.value().single.isEmpty()
        || DATSMsg::functionCode(msg) != code(DATSFunction::StatisticSSPD))
        return true;
    if (wanstatistics::repeatsPart(msg, op.value().parts))
        return false;
    op.value().parts.append(msg);
    return true;
}

void SERIALPORTS::answerInDoubt(const QByteArray &ATCIDent, quint8 function)
{
    if (inDoubtBy(ATCIDent, function))
        reopenInStep(ATCIDent, answerInDoubtText());
}

bool SERIALPORTS::logReadInDoubt(const QByteArray &ATCIDent, const QString &why)
{
    if (ownerOf(ATCIDent, OperationKind::LogRead) == 0)
        return false;
    // What the reader found is the doubt's cause; the doubt is the line at Error.
    if (!why.isEmpty())
        emit WriteInConsole(loglevel::Warning, why, ATCIDent);
    reopenInStep(ATCIDent, answerInDoubtText());
    return true;
}

void SERIALPORTS::dropUnasked(const QByteArray &msg, const QByteArray &ATCIDent, const RequestQueue::Answer &a,
                              bool doubtFollows, bool cancelled)
{
    const quint8 function = DATSMsg::functionCode(msg);
    const QString what = functionText(function);
    QString line;
    int level = loglevel::Error;
    if (a.again) {
        // Another copy of a request whose late answer was told already: the event is told once.
        level = loglevel::Info;
        line = tr("Повторный ответ ЦАТС на уже отвеченный запрос отброшен: %1").arg(what);
    } else if (cancelled) {
        // Nothing changed at the station by it: the reading changes nothing.
        level = loglevel::Warning;
        line = tr("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен: %1").arg(what);
    } else if (a.pairing == RequestQueue::Pairing::Duplicate) {
        // A resend's answer: expected from a slow station.
        level = loglevel::Info;
        line = tr("Повторный ответ ЦАТС на уже отвеченный запрос отброшен: %1").arg(what);
    } else if (function == code(DATSFunction::ReadLog)) {
        // Log and configuration answers keep the lines their reads have always written.
        line = tr("Ответ на чтение журнала без запроса отброшен");
    } else if (function == code(DATSFunction::ReadAllConfig)) {
        line = tr("Ответ на чтение конфигурации без запроса отброшен");
    } else if (a.pairing == RequestQueue::Pairing::Late) {
        line = tr("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен: %1").arg(what);
    } else {
        line = tr("Ответ ЦАТС без запроса отброшен: %1").arg(what);
    }
    if (doubtFollows && level == loglevel::Error)
        level = loglevel::Warning;
    emit WriteInConsole(level, line, ATCIDent);
    if (a.pairing == RequestQueue::Pairing::Unasked)
        emit unaskedFrame(ATCIDent, function);
}

void SERIALPORTS::parseErrorAnswer(const QByteArray &msg, const QByteArray &ATCIDent, const RequestQueue::Answer &a)
{
    const quint8 function = DATSMsg::functionCode(msg);
    // A frame without payload carries no error byte; its CRC must not be read as one.
    const quint8 error = answerfields::errorCode(msg).value;
    const DATSMsg::ExceptionRoute route = DATSMsg::exceptionRoute(function);

    if (route.named) {
        emit WriteInConsole(loglevel::Info, route.name, ATCIDent);
    } else {
        emit WriteInConsole(loglevel::Error, route.name, ATCIDent);
    }
    const QString errorText = DATSMsg::exceptionErrorText(error);

    // A read that has all it asked for is not undone by a refusal of its closing request: that
    // refusal is its closing answer. Any other refusal belongs to the request it answers, and ends
    // that request's operation only: its other requests leave, those of the station's other
    // operations stay.
    const auto op = operations.find(a.request.owner);
    const bool closingRefused = op != operations.end() && op.value().kind == OperationKind::LogRead
                                && encoders::isReadLogNext(a.request.frame);
    // The end of an operation of many requests is told with the station's error at Error by its
    // window ("ЦАТС ответила ошибкой"): the bare error is no second line there. A reading the
    // operator cancelled has no window left to tell it.
    const bool toldByEnd = !closingRefused && op != operations.end() && op.value().single.isEmpty()
                           && ofManyRequests(op.value().kind) && !op.value().cancelled;
    emit WriteInConsole(toldByEnd ? loglevel::Warning : loglevel::Error, errorText, ATCIDent);
    if (closingRefused)
        ++op.value().answered;
    else
        endOperation(a.request.owner, Outcome::Refused, route.cancelText.isEmpty() ? errorText : route.cancelText,
                     errorText);
    emit openErrorWindow(ATCIDent, route.name, errorText, error);
}
