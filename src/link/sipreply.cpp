/*
 * Parses a SIP subscriber answer frame into its 7-byte slot mask and the records that follow, and
 * checks whether that reply fits a request's slot mask. Records are read one after another up to
 * the payload end; one that would run past it stops the walk and marks the reply truncated.
 */
#include "link/sipreply.h"

#include "frame/bytereader.h"

#include <QTextCodec>

namespace sipabonents {

namespace {

constexpr int DateSize = 6;

} // namespace

QString decodeName(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    const QByteArray name = zero >= 0 ? bytes.left(zero) : bytes;
    QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    return codec ? codec->toUnicode(name) : QString::fromLatin1(name);
}

Reply parseReply(const QByteArray &frame)
{
    Reply r;
    // Zero mask first, so a frame too short for one is seen by answersAsked as naming no slot.
    r.mask = QByteArray(MaskSize, '\0');
    const int end = frame::payloadEnd(frame);
    if (end < RecordsOffset)
        return r;
    r.hasMask = true;
    r.mask = frame.mid(MaskOffset, MaskSize);
    int at = RecordsOffset;
    while (at < end) {
        if (end - at < RecordHeadSize) {
            r.truncated = true;
            break;
        }
        // The length byte ends the head: a record at 12 has its length at 19 and its name from 20.
        const int n = frame::byteAt(frame, at + RecordHeadSize - 1);
        if (end - at - RecordHeadSize < n) {
            r.truncated = true;
            break;
        }
        Record rec;
        rec.state = frame::byteAt(frame, at);
        rec.date = frame.mid(at + 1, DateSize);
        rec.name = decodeName(frame.mid(at + RecordHeadSize, n));
        r.records << rec;
        at += RecordHeadSize + n;
    }
    return r;
}

bool answersAsked(const Reply &reply, const QByteArray &asked)
{
    bool namesAny = false;
    for (int i = 0; i < reply.mask.size(); ++i) {
        const quint8 named = quint8(reply.mask.at(i));
        // Mask bytes past the end of the asked mask count as not asked.
        if (named & (i < asked.size() ? quint8(asked.at(i)) : 0))
            return true;
        namesAny = namesAny || named != 0;
    }
    return !namesAny;
}

} // namespace sipabonents
