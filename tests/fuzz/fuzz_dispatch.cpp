// The receive dispatcher and every answer decoder behind it, fed with well-formed frames (right
// length field and CRC) of every function code and its exception form, so that the decoders,
// not the frame check, see the bytes. A configuration read and a log read may be running, and
// answers come from two stations at one address and port (station bytes 1 and 2), while log
// reads are started, cancelled and finished and requests go out in between.
//
// Input: station type, read flags, log mask, then steps. A step is a frame: selector byte (bit
// 0x40: from the second station), payload length (two bytes), payload; or, with a selector from
// 0xF0 on, an action: send tick, cancel the read, start a read of either station, finish the
// read. A marker of the running read queues its next request, as the log reader does.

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
constexpr quint8 FirstAction = 0xF0;       // selectors from here on are actions
constexpr quint8 OtherStation = 0x40;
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
    const QByteArray other = Client::senderIdent(0x7F000001, 50101, StationByte + 1);

    auto link = std::make_unique<SERIALPORTS>();
    QByteArray reading;     // the station whose read runs here
    auto startRead = [&](const QByteArray &station) {
        reading = station;
        link->beginLogRead(station);
        link->sendReqReadLog(quint8(station.at(6)), station, QStringLiteral("Журнал"), QByteArray(6, '\0'),
                             QByteArray(6, '\0'), 10, flags >> 4, mask);
    };
    int part = 0;
    QObject::connect(link.get(), &SERIALPORTS::takeLogStatusMarker, [&](int lastMsg) {
        if (reading.isEmpty())
            return;
        if (lastMsg == 1)
            link->sendReqReadLogNext(quint8(reading.at(6)), reading, QStringLiteral("Журнал"), ++part, 0xFF);
        else
            link->sendReqReadLogPart(quint8(reading.at(6)), reading, ++part, QStringLiteral("Журнал"), 0, 0xFF);
    });
    if (flags & 1)
        link->sendReqReadAllConfig(StationByte, ident);
    if (flags & 2)
        startRead(ident);
    while (!in.atEnd()) {
        const quint8 selector = in.byte();
        if (selector >= FirstAction) {
            switch (selector % 5) {
            case 0: link->writeByTimer(); break;
            case 1: link->endLogRead(reading, false); reading.clear(); break;
            case 2: startRead(ident); break;
            case 3: startRead(other); break;
            case 4: link->endLogRead(reading, true); reading.clear(); break;
            }
            continue;
        }
        quint8 function = Codes[selector % sizeof(Codes)];
        if (selector & 0x10)
            function |= DATSMsg::ExceptionBit;
        if (selector >= AnyCode)
            function = in.byte();
        const QByteArray &from = (selector & OtherStation) && selector < AnyCode ? other : ident;
        const QByteArray payload = in.take(in.word());
        link->slot_insertInBuf(DATSMsg::withCRC(DATSMsg::build(quint8(from.at(6)), function, payload)), from, type);
    }
    return 0;
}
