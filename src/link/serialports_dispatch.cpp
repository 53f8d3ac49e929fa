// SERIALPORTS: the receive dispatcher and the exception answers.

#include "link/serialports.h"

#include "initServices/loglevel.h"

#include "frame/datsmsg.h"

namespace {

constexpr int ErrorByte = 4;

} // namespace

void SERIALPORTS::slot_insertInBuf(QByteArray msg, QByteArray ATCIDent, int ATCType)
{
    parseMsg(msg, ATCIDent, ATCType);
}

void SERIALPORTS::parseMsg(const QByteArray &msg, const QByteArray &ATCIDent, int ATCType)
{
    // Answers are matched to requests by order, so only the head's own station takes it off.
    RequestQueue::Request taken;
    const bool fromHeadStation = requests.answer(ATCIDent, &taken);
    answeredOwner = taken.owner;

    emit WriteInConsole(loglevel::Info,
                        tr("<b> Принято сообщение: </b> ") + QString::fromLatin1(msg.toHex()), ATCIDent);

    const quint8 function = DATSMsg::functionCode(msg);
    // Every decoded answer stamps the station's last contact first.
    auto stamp = [this, &ATCIDent] { emit takeDataFromIPPort(QDateTime::currentDateTime(), ATCIDent); };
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

    // An answer of another station leaves the head waiting for its own.
    if (fromHeadStation)
        writeByTimer();
}

void SERIALPORTS::parseErrorAnswer(const QByteArray &msg, const QByteArray &ATCIDent)
{
    const quint8 function = DATSMsg::functionCode(msg);
    // A frame without payload carries no error byte; its CRC must not be read as one.
    const quint8 error = DATSMsg::payloadLength(msg) > 0 ? quint8(msg.at(ErrorByte)) : 0;
    const DATSMsg::ExceptionRoute route = DATSMsg::exceptionRoute(function);
    const bool ofRead = ofLogRead(ATCIDent);

    if (route.named) {
        emit WriteInConsole(loglevel::Info, route.name, ATCIDent);
        switch (route.cancel) {
        case DATSMsg::CancelKind::SendConfig: emit CancelSendConfInDATS(route.cancelText); break;
        case DATSMsg::CancelKind::ReadConfig:
            configReadATCIDent.clear();     // the read is over: later answers are not taken
            emit CancelReadConfFromDATS(route.cancelText);
            break;
        case DATSMsg::CancelKind::ReadLog:
            // Another station's refusal does not end the read that runs.
            if (ofRead) {
                logReadOpen = false;        // the read is over: later answers are not taken
                emit CancelReadLogFromDATS(route.cancelText);
            }
            break;
        case DATSMsg::CancelKind::None: break;
        }
    } else {
        emit WriteInConsole(loglevel::Error, route.name, ATCIDent);
    }
    const QString errorText = DATSMsg::exceptionErrorText(error);
    emit WriteInConsole(loglevel::Error, errorText, ATCIDent);

    // The log read is over (its requests are dropped below): a pending closing answer must not
    // be waited for. Another station's exception leaves the read's closing answer to come.
    if (ofRead)
        logContinuation = 0;
    clearATCQueue(ATCIDent);
    emit openErrorWindow(ATCIDent, route.name, errorText, error);
}
