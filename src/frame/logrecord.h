#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Pure decoding of the plain records of a log answer (function code 0x46): each record is
// [R][R - 2 bytes of KOI8-R text][2 upper-case hex digits of the text's byte sum] and becomes
// one HTML table row.
namespace logrecord {

// How the answers of a log read are laid out, chosen by the mask of its first request.
enum class LogFormat { Records, Gzip, Ignored };
LogFormat formatForMask(int mask);

// The value's two nibbles as upper-case hexadecimal digits, high first.
QByteArray byteToHex(quint8 value);

// The checksum a record's text must carry: its byte sum modulo 256 as two hex digits.
QByteArray textChecksum(const QByteArray &text);

// One record's text and checksum to its table row; orange when the checksum does not match.
QString recordRow(const QByteArray &text, const QByteArray &checksum);

// The opening of the table the rows go in, with its heading row (a page of a plain read and a
// converted log page alike), ending in a line break.
QString tableOpening();

// A log answer as far as its head goes: [4] the station's status, [6] 1 on the last part, [7]
// the record count (plain records) or the file's index (compressed), then from byte 8 the
// records or the file's piece, up to the payload's end.
constexpr int PartHeadSize = 8;
struct Part
{
    bool hasHead = false;           // the payload reaches the records; nothing else is set without
    quint8 status = 0;
    quint8 lastPart = 0;            // 1 on the last part
    quint8 countOrFile = 0;
    QByteArray body;
    bool complete = false;          // the frame holds the whole payload its length announces
};
Part readPart(const QByteArray &frame);

// The records of a record-mode answer frame (count at byte 7, records from byte 8), decoded
// only as far as they lie inside the frame. error is empty when every record was present.
struct RecordWalk
{
    QStringList rows;
    QString error;
};
RecordWalk walkRecords(const QByteArray &frame);

// When a record was written: the time stamp its text begins with, "dd.MM.yyyy hh:mm:ss";
// invalid for a record without one.
QDateTime recordTime(const QByteArray &text);

// Whether an answer's records fit the request they answer: every dated record lies in
// [from, to], both ends included (when both are valid and from is not after to; equal times ask
// for the calendar day from falls on, 00:00 to 24:00). Records are not
// checked against each other, nor against earlier parts: a station's clock may be set back, and
// its log may hold the same records twice. Returns the misfit line, or empty.
QString recordsMisfit(const QByteArray &frame, const QDateTime &from, const QDateTime &to);

// Whether bytes begin as a gzip member does (RFC 1952: ID1 0x1f, ID2 0x8b, CM 8 = deflate).
bool startsGzipMember(const QByteArray &bytes);

} // namespace logrecord
