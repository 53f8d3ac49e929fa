// The receive dispatcher and every answer decoder behind it, fed with well-formed frames (right
// length field and CRC) of every function code and its exception form, so that the decoders,
// not the frame check, see the bytes. Configuration reads and writes, service transfers and log
// reads of two stations at one address and port (station bytes 1 and 2) are started, cancelled
// and finished while answers come: duplicate, late, stray and refused ones, and requests go out
// in between (a send counts as written: no connection is needed).
//
// Input: station type, read flags, log mask, then steps. A step is a frame: selector byte (bit
// 0x40: from the second station), payload length (two bytes), payload; or, with a selector from
// 0xF0 on, an action: send tick, cancel the read, start a read of either station, finish the
// read, start a configuration read, write or service transfer of either station, cancel one. A
// marker of the running read queues its next request, as the log reader does.
//
// Checked: every operation ends exactly once. An end notice (operationEnded) comes only for an
// operation that runs, by its number, for its own station and kind; when the input is spent, the
// stations fall silent and every operation still running ends by the loss of its station (a
// configuration read still waiting for its next block may stay).

#include <QSet>

#include <cstdlib>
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
    link->setWriteWithoutConnection(true);
    using Kind = SERIALPORTS::OperationKind;
    // The operations the harness believes run, by number, with their station and kind; each end
    // must name one of them, once.
    struct Running { QByteArray station; Kind kind; };
    QHash<int, Running> running;
    auto started = [&](const QByteArray &station, Kind kind) {
        const int id = link->operationId(station, kind);
        if (id != 0)
            running.insert(id, {station, kind});
    };
    auto dropped = [&](const QByteArray &station, Kind kind) {     // left without an end notice
        for (auto it = running.begin(); it != running.end();)
            it = it.value().station == station && it.value().kind == kind ? running.erase(it) : std::next(it);
    };
    QByteArray reading;     // the station whose read runs here
    QObject::connect(link.get(), &SERIALPORTS::operationEnded, [&](const SERIALPORTS::OperationEnd &end) {
        if (end.kind != Kind::LogRead && end.kind != Kind::ConfigRead && end.kind != Kind::ConfigWrite
            && end.kind != Kind::ServiceInfo)
            return;
        const auto it = running.constFind(end.id);
        if (it == running.constEnd() || it.value().station != end.station || it.value().kind != end.kind)
            std::abort();       // an end notice for an operation that is not running: ended twice
        running.erase(it);
        if (end.kind == Kind::LogRead && end.station == reading)
            reading.clear();
    });
    auto startRead = [&](const QByteArray &station) {
        // One read at a time: a new read replaces any other, without a notice.
        dropped(ident, Kind::LogRead);
        dropped(other, Kind::LogRead);
        reading = station;
        link->beginLogRead(station);
        link->sendReqReadLog(quint8(station.at(6)), station, QStringLiteral("Журнал"), QByteArray(6, '\0'),
                             QByteArray(6, '\0'), 10, flags >> 4, mask);
        started(station, Kind::LogRead);
    };
    // All asked (keepQueued): the link still ends the read, once, done or not. Cancelled: it ends
    // without a notice.
    auto endRead = [&](bool keepQueued) {
        if (reading.isEmpty())
            return;
        if (!keepQueued)
            running.remove(link->operationId(reading, Kind::LogRead));
        link->endLogRead(reading, keepQueued);
        if (!keepQueued)
            reading.clear();
    };
    auto startOperation = [&](const QByteArray &station, Kind kind, int count) {
        const quint8 st = quint8(station.at(6));
        if (kind == Kind::ConfigRead) {
            dropped(station, kind);     // a new read replaces the station's earlier one, without a notice
            link->sendReqReadAllConfig(st, station);
        } else {
            for (int i = 0; i < count; ++i) {
                if (kind == Kind::ConfigWrite)
                    link->sendReqSetParam(st, station, QStringLiteral("SipServer"), QStringLiteral("P%1").arg(i), "v", 1);
                else
                    link->sendReqServiceInfo(st, station, QByteArray(1, char(i)), i == 0, i, i == count - 1, 1);
            }
        }
        started(station, kind);
    };
    // A send tick a whole wait after the last: resends and losses that are due happen.
    auto tick = [&] {
        link->advanceClock(100000);
        link->writeByTimer();
    };
    int part = 0;
    QObject::connect(link.get(), &SERIALPORTS::takeAllSettStatusMarker, [&](quint8) {
        for (const QByteArray &station : {ident, other})
            if (link->operationRunning(station, Kind::ConfigRead))
                link->sendReqReadConfigNext(quint8(station.at(6)), station, 1, 0, 0);
    });
    QObject::connect(link.get(), &SERIALPORTS::takeLogStatusMarker, [&](int lastMsg) {
        if (reading.isEmpty())
            return;
        if (lastMsg == 1)
            link->sendReqReadLogNext(quint8(reading.at(6)), reading, QStringLiteral("Журнал"), ++part, 0xFF);
        else
            link->sendReqReadLogPart(quint8(reading.at(6)), reading, ++part, QStringLiteral("Журнал"), 0, 0xFF);
    });
    if (flags & 1)
        startOperation(ident, Kind::ConfigRead, 1);
    if (flags & 2)
        startRead(ident);
    while (!in.atEnd()) {
        const quint8 selector = in.byte();
        if (selector >= FirstAction) {
            const QByteArray &station = selector & 1 ? other : ident;
            switch (selector % 10) {
            case 0: tick(); break;
            case 1: endRead(false); break;
            case 2: startRead(ident); break;
            case 3: startRead(other); break;
            case 4: endRead(true); break;
            case 5: startOperation(station, Kind::ConfigRead, 1); break;
            case 6: startOperation(station, Kind::ConfigWrite, 1 + in.byte() % 4); break;
            case 7: startOperation(station, Kind::ServiceInfo, 1 + in.byte() % 4); break;
            case 8:
            case 9: {
                // The operator cancels a configuration operation.
                const Kind kind = selector % 10 == 8 ? Kind::ConfigRead : Kind::ConfigWrite;
                running.remove(link->operationId(station, kind));
                link->endOperation(station, kind);
                break;
            }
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
    // The stations fall silent: whatever still runs ends with their loss, once.
    endRead(false);
    for (int i = 0; i < 10000 && !link->queue().isEmpty(); ++i)
        tick();
    // Drained operations of many requests settle, and end once their guard has passed (after a
    // resend, as long as the last answer took).
    for (int i = 0; i < 10 && !running.isEmpty(); ++i)
        tick();
    for (const Running &r : qAsConst(running))
        if (r.kind != Kind::ConfigRead || !link->operationRunning(r.station, r.kind))
            std::abort();
    return 0;
}
