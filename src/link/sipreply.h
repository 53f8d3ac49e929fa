#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The registered SIP subscribers answer (function 0x54) as the program reads it: the slots it
// answers and the subscribers. Pure.
namespace sipabonents {

constexpr int MaskSize = 7;
constexpr int MaskOffset = 5;           // frame offset of the reply's slot mask
constexpr int RecordsOffset = 12;       // frame offset of the first record
constexpr int RecordHeadSize = 8;       // state, six date bytes, name length

// An 8-bit Windows-1251 name, cut at its first zero byte.
QString decodeName(const QByteArray &bytes);

struct Record {
    quint8 state = 0;
    QByteArray date;                // six bytes: the last registration
    QString name;                   // decoded, not escaped: the subscriber's number
};

struct Reply {
    bool hasMask = false;           // the payload holds the whole 7-byte mask
    QByteArray mask;                // 7 bytes, zero when absent
    QList<Record> records;          // whole records inside the payload
    bool truncated = false;         // a record ran past the end of the payload
};
// frame: the whole answer as received, CRC included. Nothing past the payload is read.
Reply parseReply(const QByteArray &frame);

// Whether the reply can answer a request for the slots `asked` (a 7-byte mask): it names a slot
// asked, or no slot at all (a station with nothing more to send). One that names slots, none of
// them asked, answers another request.
bool answersAsked(const Reply &reply, const QByteArray &asked);

} // namespace sipabonents
