// SERIALPORTS: the receive dispatcher and the exception answers.
//
// An answer counts only for the request it answers (RequestQueue::answer): the first answer to a
// request sent to that station, of that function, is decoded and delivered to the operation that
// asked; any other (a resend's second answer, the late answer of a request given up, a frame
// nobody asked for) is dropped with one line in the station's log. A status answer still shows
// the station's state on the panel whatever it pairs with.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include "frame/datsmsg.h"

namespace {

constexpr int ErrorByte = 4;

QString functionText(quint8 function)
{
    const QString name = DATSMsg::functionName(function);
    const QString hex = QStringLiteral("0x%1").arg(int(function), 2, 16, QLatin1Char('0'));
    return name.isEmpty() ? hex : QStringLiteral("%1 (%2)").arg(name, hex);
}

} // namespace

void SERIALPORTS::slot_insertInBuf(QByteArray msg, QByteArray ATCIDent, int ATCType)
{
    parseMsg(msg, ATCIDent, ATCType);
}

void SERIALPORTS::parseMsg(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType)
{
    const quint8 function = DATSMsg::functionCode(msg);
    const RequestQueue::Answer outer = std::exchange(inHand, requests.answer(ATCIDent, function, clock.elapsed()));

    emit WriteInConsole(loglevel::Info,
                        tr("<b> Принято сообщение: </b> ") + QString::fromLatin1(msg.toHex()), ATCIDent);

    // Every decoded answer stamps the station's last contact first.
    auto stamp = [this, &ATCIDent] { emit takeDataFromIPPort(QDateTime::currentDateTime(), ATCIDent); };
    if (inHand.pairing != RequestQueue::Pairing::Taken) {
        dropUnasked(msg, ATCIDent);
        if (function == code(DATSFunction::ReadStatus)) {
            stamp();
            parseReadStatus(msg, ATCIDent);
        }
    } else {
        const auto op = operations.find(inHand.request.owner);
        if (op != operations.end() && !DATSMsg::isRoutedException(function))
            ++op.value().answered;
        if (DATSMsg::isRoutedException(function)) {
            stamp();
            parseErrorAnswer(msg, ATCIDent);
        } else {
            switch (static_cast<DATSFunction>(function)) {
            case DATSFunction::SetParam: stamp(); parseSetParamAnswer(msg, ATCIDent); break;
            case DATSFunction::SetParamFast: stamp(); parseSetParamFastAnswer(msg, ATCIDent); break;
            case DATSFunction::ReadAllConfig: stamp(); parseReadConfig(msg, ATCIDent, ATCType); break;
            case DATSFunction::ReadLog: stamp(); parseReadLog(msg, ATCIDent); break;
            case DATSFunction::ReadStatus: stamp(); parseReadStatus(msg, ATCIDent); break;
            case DATSFunction::ChangeWorkMode: stamp(); parseChangeWorkModeAnswer(msg, ATCIDent); break;
            case DATSFunction::SetDateTime: stamp(); parseSetDateTimeAnswer(msg, ATCIDent); break;
            case DATSFunction::StatisticSSPD: stamp(); parseStatisticSSPD(msg, ATCIDent); break;
            case DATSFunction::RegistrAbonents: stamp(); parseRegistrAbonents(msg, ATCIDent); break;
            case DATSFunction::DeleteLog: stamp(); parseDeleteLogAnswer(msg, ATCIDent); break;
            case DATSFunction::ServiceInfo: stamp(); parseServiceInfoAnswer(msg, ATCIDent); break;
            case DATSFunction::RebootDATS: stamp(); parseRebootAnswer(msg, ATCIDent); break;
            default: break;     // no decoder: logged above and otherwise ignored
            }
        }
    }
    inHand = outer;

    // The next request goes out at once when its station may be asked.
    sendStep(RequestQueue::Trigger::Answer);
}

void SERIALPORTS::dropUnasked(const QByteArray &msg, const QByteArray &ATCIDent)
{
    const quint8 function = DATSMsg::functionCode(msg);
    const QString what = functionText(function);
    QString line;
    int level = loglevel::Error;
    if (inHand.pairing == RequestQueue::Pairing::Duplicate) {
        // A resend's answer: expected from a slow station.
        level = loglevel::Info;
        line = tr("Повторный ответ ЦАТС на уже отвеченный запрос отброшен: %1").arg(what);
    } else if (function == code(DATSFunction::ReadLog)) {
        // Log and configuration answers keep the lines their reads have always written.
        line = tr("Ответ на чтение журнала без запроса отброшен");
    } else if (function == code(DATSFunction::ReadAllConfig)) {
        line = tr("Ответ на чтение конфигурации без запроса отброшен");
    } else if (inHand.pairing == RequestQueue::Pairing::Late) {
        line = tr("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен: %1").arg(what);
    } else {
        line = tr("Ответ ЦАТС без запроса отброшен: %1").arg(what);
    }
    emit WriteInConsole(level, line, ATCIDent);
}

void SERIALPORTS::parseErrorAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    const quint8 function = DATSMsg::functionCode(msg);
    // A frame without payload carries no error byte; its CRC must not be read as one.
    const quint8 error = DATSMsg::payloadLength(msg) > 0 ? quint8(msg.at(ErrorByte)) : 0;
    const DATSMsg::ExceptionRoute route = DATSMsg::exceptionRoute(function);
    // The refusal belongs to the request it answers, and ends that request's operation only.
    const int owner = inHand.request.owner;
    const bool ofRunning = ownerRunning(owner);
    const bool ofRead = logReadOpen && owner == logReadNumber;
    const Operation op = operations.value(owner);

    if (route.named) {
        emit WriteInConsole(loglevel::Info, route.name, ATCIDent);
    } else {
        emit WriteInConsole(loglevel::Error, route.name, ATCIDent);
    }
    const QString errorText = DATSMsg::exceptionErrorText(error);
    emit WriteInConsole(loglevel::Error, errorText, ATCIDent);

    if (ofRead) {
        // The read is over, and a pending closing answer is not waited for.
        logReadOpen = false;
        logContinuation = 0;
        emitNotice(ATCIDent, [this, &route] { emit CancelReadLogFromDATS(route.cancelText); });
    } else if (ofRunning) {
        operations.remove(owner);
        if (op.kind == OperationKind::ConfigRead) {
            emitNotice(ATCIDent, [this, &route] { emit CancelReadConfFromDATS(route.cancelText); });
        } else if (op.kind == OperationKind::ConfigWrite) {
            emitNotice(ATCIDent, [this, &route] { emit CancelSendConfInDATS(route.cancelText); });
        }
    }
    // The station's requests leave, but those of its other running operations: a refused status
    // poll ends no read or write.
    requests.dropUnless(ATCIDent, [this](int o) { return ownerRunning(o); });
    emit openErrorWindow(ATCIDent, route.name, errorText, error);
}
