#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Function codes of the station protocol (frame byte 1). An exception answer carries the
// request's code with bit 7 set (see DATSMsg::ExceptionBit).
enum class DATSFunction : quint8 {
    SetParam = 0x41,
    SetParamFast = 0x42,
    ReplaceAllConfig = 0x43,
    ReadAllConfig = 0x44,
    ReadLog = 0x46,
    ReadStatus = 0x47,
    ChangeWorkMode = 0x48,
    SetDateTime = 0x49,
    StatisticSSPD = 0x4B,
    ReadBITInfo = 0x4C,
    ResetBITSwitchControl = 0x4D,
    RegistrAbonents = 0x54,
    DeleteLog = 0x56,
    ResetNSD = 0x57,
    ServiceInfo = 0x58,
    RebootDATS = 0x59,
};

inline constexpr quint8 code(DATSFunction f) { return static_cast<quint8>(f); }

// One protocol frame:
//   [0] station byte, [1] function code, [2..3] payload length (big-endian),
//   [4 .. 3+length] payload, then the CRC-16 of everything before it, high byte first.
// A frame is exactly length + 6 bytes; there are no markers and no escaping.
// Above the transport a request is kept WITHOUT its CRC (the transport appends it when
// writing); a received frame handed up by the transport still carries its CRC.
// Pure helpers only: bytes in, values out.
struct DATSMsg
{
    static constexpr int HeaderSize = 4;
    static constexpr int CrcSize = 2;
    static constexpr int Overhead = HeaderSize + CrcSize;   // frame length = length field + 6
    // The largest payload the 16-bit length field can announce; the frame then has 65541 bytes.
    static constexpr int MaxPayload = 0xFFFF;
    static constexpr quint8 ExceptionBit = 0x80;

    // Header and payload, no CRC (the form the queue keeps). The one check of the payload
    // size: a payload over MaxPayload gives no frame (empty), and the reason in fault as the
    // console line to show.
    static QByteArray build(quint8 station, quint8 function, const QByteArray &payload,
                            QString *fault = nullptr);
    static QByteArray build(quint8 station, DATSFunction function, const QByteArray &payload,
                            QString *fault = nullptr)
    { return build(station, code(function), payload, fault); }

    // frame followed by its two CRC bytes.
    static QByteArray withCRC(const QByteArray &frameWithoutCrc);

    // A 16-bit value as two bytes, high byte first (the length field's form).
    static QByteArray lengthBytes(int value);

    // Readers; each returns 0 / empty when the frame is too short to hold the field.
    static quint8 stationByte(const QByteArray &frame);
    static quint8 functionCode(const QByteArray &frame);
    static int payloadLength(const QByteArray &frame);          // the length field
    static QByteArray payload(const QByteArray &frame);         // at most length bytes after the header

    // Whole frame length announced by the first four bytes of buf (length + 6),
    // or -1 when fewer than four bytes are there yet.
    static int expectedFrameLength(const QByteArray &buf);

    // True when frame is complete (exactly length + 6 bytes) and its CRC verifies.
    static bool isValidFrame(const QByteArray &frame);

    // Where the login digest's count byte stands in a request's payload (the frame's bytes
    // from offset 4, without CRC), or -1 for a code that carries none or a payload too
    // short to hold it. The workstation masks the digest in its traces by it, the simulator
    // checks the login by it.
    static int digestOffset(quint8 functionCode, const QByteArray &payload);

    // Name shown for a function code, e.g. "Чтение статуса ЦАТС" for 0x47; empty for codes
    // without a name (0x59 and codes outside the table). Accepts the exception form as well.
    static QString functionName(quint8 functionCode);

    // ---- exception answers ----
    enum class CancelKind { None, SendConfig, ReadConfig, ReadLog };
    struct ExceptionRoute {
        bool routed = false;     // handed to the exception handler at all
        QString name;            // "Функция:'<name>'", or "Ошибка" for routed codes without a name
        bool named = false;      // name came from the table (console level 5); else "Ошибка" (level 3)
        CancelKind cancel = CancelKind::None;
        QString cancelText;      // text of the cancel signal, empty when none
    };
    // Routed: 0xC1, 0xC2, 0xC4, 0xC6..0xCD, 0xD4..0xD9. 0xCA, 0xD5, 0xD9 are routed unnamed.
    static ExceptionRoute exceptionRoute(quint8 exceptionCode);
    static bool isRoutedException(quint8 exceptionCode) { return exceptionRoute(exceptionCode).routed; }

    // Text of an exception answer's error byte (frame byte 4); unknown values give
    // "Код ошибки не определен: <value>".
    static QString exceptionErrorText(quint8 error);
};
