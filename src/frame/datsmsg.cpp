/*
 * Builds and reads station frames as plain byte arrays. build assembles the header and payload,
 * withCRC appends the checksum, and the readers and isValidFrame take received frames apart.
 * digestOffset walks a request payload to the login digest. functionName, exceptionRoute and
 * exceptionErrorText turn codes into console texts through one table of names. Nothing is kept
 * between calls.
 */
#include "frame/datsmsg.h"

#include "frame/crc16.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DATSMsg", text);
}

struct FunctionEntry {
    quint8 code;
    const char *name;   // nullptr: no name text
};

// Every function code with the text shown for it.
constexpr FunctionEntry Functions[] = {
    {0x41, "Установка пользовательских настроек"},
    {0x42, "Установка пользовательских настроек (новый вариант)"},
    {0x43, "Замещение всех настроек"},
    {0x44, "Чтение всех настроек"},
    {0x46, "Чтение журнала"},
    {0x47, "Чтение статуса ЦАТС"},
    {0x48, "Смена режима работы ЦАТС"},
    {0x49, "Установка даты и времени"},
    {0x4B, "Чтение статистики СПД"},
    {0x4C, "Чтение информации от блока БИТ"},
    {0x4D, "Сброс контроля коммутации блока БИТ"},
    {0x54, "Чтение зарегистрированных абонентов ЦАТС"},
    {0x56, "Удаление журнала"},
    {0x57, "Сброс состояния НСД"},
    {0x58, "Передача в ЦАТС служебной информации"},
    {0x59, nullptr},
};

// Linear search. A code outside the table and 0x59, whose entry holds nullptr, both give nullptr,
// so callers see no name either way.
const char *nameOf(quint8 function)
{
    for (const auto &f : Functions)
        if (f.code == function)
            return f.name;
    return nullptr;
}

} // namespace

// Only the low 16 bits are kept; build limits payloads to MaxPayload, so the field never wraps
// there. Example: 300 gives 01 2C.
QByteArray DATSMsg::lengthBytes(int value)
{
    QByteArray out(2, Qt::Uninitialized);
    out[0] = static_cast<char>((value >> 8) & 0xFF);
    out[1] = static_cast<char>(value & 0xFF);
    return out;
}

QByteArray DATSMsg::build(quint8 station, quint8 function, const QByteArray &payload, QString *fault)
{
    // Never a frame with a wrapped length field.
    if (payload.size() > MaxPayload) {
        if (fault)
            *fault = tr("Сообщение не отправлено: длина данных %1 байт не помещается в поле длины").arg(payload.size());
        return QByteArray();
    }
    // Example: station 1, function 0x47 and three payload bytes give 01 47 00 03 followed by the
    // payload, seven bytes. withCRC adds two more, nine in all, which is length + 6.
    QByteArray frame;
    frame.reserve(HeaderSize + payload.size() + CrcSize);
    frame.append(static_cast<char>(station));
    frame.append(static_cast<char>(function));
    frame.append(lengthBytes(payload.size()));
    frame.append(payload);
    return frame;
}

QByteArray DATSMsg::withCRC(const QByteArray &frameWithoutCrc)
{
    return frameWithoutCrc + CRC16::getCRC16(frameWithoutCrc);
}

quint8 DATSMsg::stationByte(const QByteArray &frame)
{
    return frame.size() > 0 ? static_cast<quint8>(frame.at(0)) : 0;
}

quint8 DATSMsg::functionCode(const QByteArray &frame)
{
    return frame.size() > 1 ? static_cast<quint8>(frame.at(1)) : 0;
}

int DATSMsg::payloadLength(const QByteArray &frame)
{
    if (frame.size() < HeaderSize)
        return 0;
    return (static_cast<quint8>(frame.at(2)) << 8) | static_cast<quint8>(frame.at(3));
}

QByteArray DATSMsg::payload(const QByteArray &frame)
{
    if (frame.size() < HeaderSize)
        return QByteArray();
    // mid stops at the frame's end, so a short frame yields fewer bytes than announced. On a
    // received frame, taking only length bytes also keeps the CRC out.
    return frame.mid(HeaderSize, payloadLength(frame));
}

int DATSMsg::expectedFrameLength(const QByteArray &buf)
{
    if (buf.size() < HeaderSize)
        return -1;
    // Example: a buffer starting 01 47 00 03 announces 3 + 6 = 9 bytes.
    return payloadLength(buf) + Overhead;
}

bool DATSMsg::isValidFrame(const QByteArray &frame)
{
    // The length check comes first, so a frame with extra or missing bytes fails without its CRC
    // being tried.
    return expectedFrameLength(frame) == frame.size() && CRC16::checkCRC16(frame);
}

int DATSMsg::digestOffset(quint8 functionCode, const QByteArray &p)
{
    // at gives -1 for indexes outside the payload, and each step below passes -1 on, so a payload
    // cut short anywhere ends in -1 instead of a read past its end.
    auto at = [&p](int i) { return i >= 0 && i < p.size() ? int(static_cast<quint8>(p.at(i))) : -1; };
    int off = -1;
    switch (static_cast<DATSFunction>(functionCode)) {
    // Component, parameter and value each carry a length byte. Example: c = 2, n = 1, v = 4 put n
    // at index 4, v at 6 and the digest at 2 + 1 + 4 + 6 = 13.
    case DATSFunction::SetParam: {          // 0, component, parameter, value, block, 0, digest
        const int c = at(1);
        const int n = c < 0 ? -1 : at(c + 2);
        const int v = n < 0 ? -1 : at(c + n + 3);
        off = v < 0 ? -1 : c + n + v + 6;
        break;
    }
    case DATSFunction::SetParamFast: off = 4; break;     // inside the packed value
    case DATSFunction::ReadAllConfig: off = 6; break;
    // ReadLog and DeleteLog place the digest behind a length byte read from the payload, at index
    // 0 and 3 respectively.
    case DATSFunction::ReadLog: off = at(0) < 0 ? -1 : at(0) + 18; break;
    case DATSFunction::ReadStatus:
    case DATSFunction::ChangeWorkMode:
    case DATSFunction::ServiceInfo: off = 3; break;
    case DATSFunction::SetDateTime: off = 6; break;
    case DATSFunction::StatisticSSPD: off = 2; break;
    case DATSFunction::RegistrAbonents:
    case DATSFunction::RebootDATS: off = 0; break;
    case DATSFunction::DeleteLog: off = at(3) < 0 ? -1 : at(3) + 4; break;
    // Codes not listed, such as ReplaceAllConfig and ResetNSD, carry no digest and stay -1.
    default: break;
    }
    // Every offset is checked against the payload, so even a fixed offset such as 6 gives -1 for a
    // four-byte payload.
    return off >= 0 && off < p.size() ? off : -1;
}

QString DATSMsg::functionName(quint8 function)
{
    // Masking the exception bit maps 0xC7 to 0x47, so an exception answer gets the name of its
    // request.
    const char *name = nameOf(function & ~ExceptionBit);
    return name ? tr(name) : QString();
}

DATSMsg::ExceptionRoute DATSMsg::exceptionRoute(quint8 exceptionCode)
{
    ExceptionRoute route;
    const bool routed = exceptionCode == 0xC1 || exceptionCode == 0xC2 || exceptionCode == 0xC4
                        || (exceptionCode >= 0xC6 && exceptionCode <= 0xCD)
                        || (exceptionCode >= 0xD4 && exceptionCode <= 0xD9);
    if (!routed)
        return route;
    route.routed = true;
    // 0xD9 ends up unnamed through the nullptr entry of 0x59. Example: 0xC7 gives "Функция:'Чтение
    // статуса ЦАТС'" with named true, while 0xCA gives "Ошибка".
    const char *name = (exceptionCode == 0xCA || exceptionCode == 0xD5) ? nullptr
                                                                         : nameOf(exceptionCode & ~ExceptionBit);
    if (name) {
        route.named = true;
        route.name = tr("Функция:'%1'").arg(tr(name));
    } else {
        route.name = tr("Ошибка");
    }
    // Only these four codes cancel an operation; every other routed code leaves cancel at None and
    // cancelText empty.
    switch (exceptionCode) {
    case 0xC1:
    case 0xC2:
        route.cancel = CancelKind::SendConfig;
        route.cancelText = tr("Отправка конфигурации прервана");
        break;
    case 0xC4:
        route.cancel = CancelKind::ReadConfig;
        route.cancelText = tr("Чтение конфигурации прервано");
        break;
    case 0xC6:
        route.cancel = CancelKind::ReadLog;
        route.cancelText = tr("Чтение журнала прервано");
        break;
    default:
        break;
    }
    return route;
}

QString DATSMsg::exceptionErrorText(quint8 error)
{
    switch (error) {
    case 1: return tr("Неподдерживаемая функция");
    case 2: return tr("Содержимое поля данных недопустимо");
    case 3: return tr("Аварийная ситуация");
    case 4: return tr("Устройство занято");
    case 5: return tr("Отказ выполнения запроса");
    case 6: return tr("Нет доступа");
    case 12: return tr("Перезагрузка");
    // Values 7 to 11 and everything above 12 land here; for example, 7 gives "Код ошибки не
    // определен: 7".
    default: return tr("Код ошибки не определен: %1").arg(error);
    }
}
