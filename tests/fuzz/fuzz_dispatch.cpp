// The receive dispatcher and every answer decoder behind it, fed with well-formed frames (right
// length field and CRC) of every function code and its exception form, so that the decoders,
// not the frame check, see the bytes. A configuration read and a log read may be running.
//
// Input: station type, read flags, log mask, then frames: selector byte, payload length (two
// bytes), payload.

#include <memory>

#include "fuzzsupport.h"
#include "link/client.h"
#include "frame/datsmsg.h"
#include "link/serialports.h"

namespace {

const quint8 Codes[] = {0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49,
                        0x4B, 0x4C, 0x4D, 0x54, 0x56, 0x57, 0x58, 0x59};
constexpr quint8 StationByte = 1;
constexpr quint8 AnyCode = 0xE0;           // selectors from here on take the next byte as the code
constexpr int FirstType = 102;             // station types 102 .. 106
constexpr int TypeCount = 5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::setUp("SendMessageTimer=100000\n");
    fuzzsupport::Input in(data, size);
    const int type = FirstType + in.byte() % TypeCount;
    const quint8 flags = in.byte();
    const quint8 mask = in.byte();
    const QByteArray ident = Client::senderIdent(0x7F000001, 50101, StationByte);

    auto link = std::make_unique<SERIALPORTS>();
    if (flags & 1)
        link->sendReqReadAllConfig(StationByte, ident);
    if (flags & 2)
        link->sendReqReadLog(StationByte, ident, QStringLiteral("Журнал"), QByteArray(6, '\0'),
                             QByteArray(6, '\0'), 10, flags >> 4, mask);
    while (!in.atEnd()) {
        const quint8 selector = in.byte();
        quint8 function = Codes[selector % sizeof(Codes)];
        if (selector & 0x10)
            function |= DATSMsg::ExceptionBit;
        if (selector >= AnyCode)
            function = in.byte();
        const QByteArray payload = in.take(in.word());
        link->slot_insertInBuf(DATSMsg::withCRC(DATSMsg::build(StationByte, function, payload)), ident, type);
    }
    return 0;
}
