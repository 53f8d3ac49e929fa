/*
 * Builds the request frames of the station protocol and reads a few of them back. Each builder
 * fills a Payload field by field in the order its request needs, and Payload remembers the first
 * field that overflowed its length; frame() then either hands the bytes to DATSMsg::build or
 * returns an empty frame with that reason. The inspectors isReadLogNext, statusSelector,
 * abonentsMask and isReadAllConfig look at a built frame at fixed offsets counted from
 * DATSMsg::HeaderSize, where the payload starts.
 */
#include "link/encoders.h"

#include "frame/datsmsg.h"

#include <QCoreApplication>

namespace encoders {

namespace {

constexpr int MaxCounted = 0xFF;        // behind a one-byte count
constexpr int MaxWord = 0xFFFF;         // in a two-byte length

QString tr(const char *text)
{
    return QCoreApplication::translate("encoders", text);
}

// Keeps the low 8 bits, so 300 (0x12C) goes out as 44 (0x2C).
char low8(int value) { return static_cast<char>(value & 0xFF); }

// A payload being built; the first field that does not fit its length is remembered, and the
// frame is then refused with it.
class Payload
{
public:
    void byte(int value) { bytes.append(low8(value)); }
    void raw(const QByteArray &data) { bytes.append(data); }
    void zeros(int n) { bytes.append(QByteArray(n, '\0')); }
    // High byte first: 0x1234 goes out as 0x12 then 0x34. An overflowing value is still appended;
    // only the failure recorded by fail makes frame() refuse the payload.
    void word(int value)
    {
        if (value > MaxWord)
            fail(tr("Сообщение не отправлено: поле длины в данных переполнено"));
        byte(value >> 8);
        byte(value);
    }
    // A count byte, then the bytes.
    void counted(const QByteArray &data)
    {
        // A field over 255 bytes is still appended whole while the failure is recorded, so later
        // fields go in too, but the frame is never built.
        if (data.size() > MaxCounted)
            fail(tr("Сообщение не отправлено: поле длины в данных переполнено"));
        byte(data.size());
        raw(data);
    }
    // Log, component and parameter names are plain ASCII.
    void name(const QString &text) { counted(text.toLatin1()); }
    void digest(const QByteArray &d)
    {
        if (d.size() > MaxCounted)
            fail(tr("Сообщение не отправлено: свертка длиной %1 байт не помещается в поле длины").arg(d.size()));
        byte(d.size());
        raw(d);
    }
    QByteArray &data() { return bytes; }

    // The frame builder checks the payload's own length.
    QByteArray frame(quint8 station, DATSFunction function, QString *fault) const
    {
        if (failure.isEmpty())
            return DATSMsg::build(station, function, bytes, fault);
        if (fault)
            *fault = failure;
        return QByteArray();
    }

private:
    void fail(const QString &why)
    {
        // Only the first failure is kept, so fault names the earliest field that did not fit.
        if (failure.isEmpty())
            failure = why;
    }

    QByteArray bytes;
    QString failure;
};

// The continuation of a log read: the part counter, thirteen zero bytes, the level filter,
// then the request kind (0 next part, 8 closing request) and a zero byte.
QByteArray logContinuation(quint8 station, const QByteArray &digest, const QString &logName,
                           int partCounter, int logFilter, char kind, QString *fault)
{
    // Layout from the payload start: the name's count byte and the name, the counter, 13 zeros,
    // the filter, the kind, one zero, then the digest; isReadLogNext reads this layout back.
    Payload p;
    p.name(logName);
    p.byte(partCounter);
    p.zeros(13);
    p.byte(logFilter);
    p.byte(kind);
    p.zeros(1);
    p.digest(digest);
    return p.frame(station, DATSFunction::ReadLog, fault);
}

} // namespace

// Shorter input is padded with zero bytes and longer input is cut: "abc" at size 6 becomes abc and
// three zeros, and 8 bytes at size 6 keep their first 6.
QByteArray fixedWidth(const QByteArray &bytes, int size)
{
    QByteArray out = bytes.left(size);
    if (out.size() < size)
        out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

QByteArray readLog(quint8 station, const QByteArray &digest, const QString &logName,
                   const QByteArray &firstTime, const QByteArray &secondTime,
                   int recNumbr, int logFilter, int bitmask, QString *fault)
{
    Payload p;
    p.name(logName);
    // A zero byte follows the name here, so the two time fields start two bytes after the name,
    // where a continuation has its run of zeros.
    p.zeros(1);
    p.raw(fixedWidth(firstTime, TimeFieldSize));
    p.raw(fixedWidth(secondTime, TimeFieldSize));
    p.byte(recNumbr);
    p.byte(logFilter);
    p.byte(bitmask);
    p.zeros(1);
    p.digest(digest);
    return p.frame(station, DATSFunction::ReadLog, fault);
}

QByteArray readLogPart(quint8 station, const QByteArray &digest, int partCounter,
                       const QString &logName, int logFilter, QString *fault)
{
    return logContinuation(station, digest, logName, partCounter, logFilter, 0x00, fault);
}

QByteArray readLogNext(quint8 station, const QByteArray &digest, const QString &logName,
                       int partCounter, int logFilter, QString *fault)
{
    return logContinuation(station, digest, logName, partCounter, logFilter, 0x08, fault);
}

bool isReadLogNext(const QByteArray &frame)
{
    constexpr int Payload = DATSMsg::HeaderSize;
    if (DATSMsg::functionCode(frame) != code(DATSFunction::ReadLog) || frame.size() <= Payload)
        return false;
    // name is the log name's count byte; with a name of n bytes the part counter is at
    // Payload+n+1, the 13 zeros at Payload+n+2 to Payload+n+14, the filter at +15 and the kind at
    // +16.
    const int name = quint8(frame.at(Payload));
    const int sign = Payload + name + 16;
    // Checking sign against the size first also covers every index the zero loop reads, since
    // those all lie below sign.
    if (sign >= frame.size() || quint8(frame.at(sign)) != 0x08)
        return false;
    // A first-part request has its times where these have zeros.
    for (int i = Payload + name + 2; i <= Payload + name + 14; ++i)
        if (frame.at(i) != 0)
            return false;
    return true;
}

QDateTime logTime(const QByteArray &field)
{
    // Any other width gives an invalid date-time rather than reading past the field.
    if (field.size() != TimeFieldSize)
        return QDateTime();
    auto at = [&field](int i) { return int(quint8(field.at(i))); };
    const QDate day(2000 + at(0), at(1), at(2));
    const QTime time(at(3), at(4), at(5));
    // Bytes that name no calendar day or clock time, such as a month byte of 13 or an hour byte of
    // 24, give an invalid date-time.
    return day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
}

QByteArray readStatus(quint8 station, const QByteArray &digest, int partNumber,
                      bool readCRC, bool readStartTime, QString *fault)
{
    Payload p;
    p.byte(partNumber);
    // readCRC wins: both flags set give selector 1, only readStartTime gives 2, neither gives 0.
    p.byte(readCRC ? 1 : (readStartTime ? 2 : 0));
    p.zeros(1);
    p.digest(digest);
    return p.frame(station, DATSFunction::ReadStatus, fault);
}

int statusSelector(const QByteArray &frame)
{
    constexpr int Selector = DATSMsg::HeaderSize + 1;
    // Payload byte 1 is the selector written by readStatus; a frame of another function, or one
    // too short to hold it, gives -1.
    if (DATSMsg::functionCode(frame) != code(DATSFunction::ReadStatus) || frame.size() <= Selector)
        return -1;
    return quint8(frame.at(Selector));
}

QByteArray changeWorkMode(quint8 station, const QByteArray &digest, int newMode, QString *fault)
{
    Payload p;
    p.byte(newMode);
    p.zeros(2);
    p.digest(digest);
    return p.frame(station, DATSFunction::ChangeWorkMode, fault);
}

QByteArray setDateTime(quint8 station, const QByteArray &digest, const QDateTime &stationTime, QString *fault)
{
    const QDate d = stationTime.date();
    const QTime t = stationTime.time();
    Payload p;
    // Only the year within the century goes out, the counterpart of the 2000 that logTime adds
    // back.
    p.byte(d.year() % 100);
    p.byte(d.month());
    p.byte(d.day());
    p.byte(t.hour());
    p.byte(t.minute());
    p.byte(t.second());
    p.digest(digest);
    return p.frame(station, DATSFunction::SetDateTime, fault);
}

QByteArray statisticSSPD(quint8 station, const QByteArray &digest, int msgCount, QString *fault)
{
    Payload p;
    // The first byte is 1 only when msgCount is zero, and msgCount itself follows it.
    p.byte(msgCount == 0 ? 1 : 0);
    p.byte(msgCount);
    p.digest(digest);
    return p.frame(station, DATSFunction::StatisticSSPD, fault);
}

QByteArray registrAbonents(quint8 station, const QByteArray &digest, int abonentsType,
                           const QByteArray &abonentsMask, QString *fault)
{
    Payload p;
    // Here the digest comes first, ahead of the type byte and the mask, so the mask ends the
    // payload.
    p.digest(digest);
    p.byte(abonentsType);
    p.raw(fixedWidth(abonentsMask, AbonentsMaskSize));
    return p.frame(station, DATSFunction::RegistrAbonents, fault);
}

QByteArray abonentsMask(const QByteArray &frame)
{
    // The digest's count byte, the type byte and the mask at least.
    constexpr int Least = DATSMsg::HeaderSize + 2 + AbonentsMaskSize;
    if (DATSMsg::functionCode(frame) != code(DATSFunction::RegistrAbonents) || frame.size() < Least)
        return QByteArray();
    // The mask is the last field the builder writes, so the last 7 bytes of a frame as built here
    // are the mask.
    return frame.right(AbonentsMaskSize);
}

QByteArray deleteLog(quint8 station, const QByteArray &digest, const QString &logName,
                     const QDate &date, QString *fault)
{
    Payload p;
    // The year as an offset from 2000, cut to its low 8 bits by byte().
    p.byte(date.year() - 2000);
    p.byte(date.month());
    p.byte(date.day());
    p.name(logName);   // no zero byte after the name here
    p.digest(digest);
    return p.frame(station, DATSFunction::DeleteLog, fault);
}

QByteArray serviceInfo(quint8 station, const QByteArray &digest, const QByteArray &fragment,
                       int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode,
                       QString *fault)
{
    Payload p;
    p.byte(firstMsgSign);
    p.byte(msgsCountMarker);
    p.byte(lastMsgSign);
    p.digest(digest);
    p.byte(serviceInfoCode);
    p.zeros(2);
    // The fragment's length as a two-byte word; a fragment over 65535 bytes is refused.
    p.word(fragment.size());
    p.raw(fragment);
    return p.frame(station, DATSFunction::ServiceInfo, fault);
}

QByteArray rebootDATS(quint8 station, const QByteArray &digest, QString *fault)
{
    Payload p;
    p.digest(digest);
    return p.frame(station, DATSFunction::RebootDATS, fault);
}

QByteArray setParam(quint8 station, const QByteArray &digest, const QString &componentName,
                    const QString &paramName, const QByteArray &value, int serviceBlock, QString *fault)
{
    Payload p;
    p.zeros(1);
    p.name(componentName);
    p.name(paramName);
    p.counted(value);
    p.byte(serviceBlock);
    p.zeros(1);
    p.digest(digest);
    return p.frame(station, DATSFunction::SetParam, fault);
}

QByteArray setParamFast(quint8 station, const QByteArray &digest, int firstMsgSign, int sequence,
                        const QByteArray &packedMessage, QString *fault)
{
    // The digest goes in after the packed message's first two bytes.
    QByteArray head = packedMessage.left(2);
    // A message shorter than two bytes is padded with blanks, so a one-byte message A gives head
    // "A " and nothing after the digest.
    if (head.size() < 2)
        head.append(QByteArray(2 - head.size(), ' '));
    Payload p;
    p.byte(firstMsgSign);
    p.byte(sequence);
    p.raw(head);
    p.digest(digest);
    p.raw(packedMessage.mid(2));
    return p.frame(station, DATSFunction::SetParamFast, fault);
}

QByteArray readAllConfig(quint8 station, const QByteArray &digest, QString *fault)
{
    Payload p;
    p.zeros(6);
    // Payload byte 2 is the first-request mark that isReadAllConfig checks.
    p.data()[2] = 0x01;   // first request
    p.digest(digest);
    return p.frame(station, DATSFunction::ReadAllConfig, fault);
}

bool isReadAllConfig(const QByteArray &frame)
{
    constexpr int FirstMark = DATSMsg::HeaderSize + 2;
    return DATSMsg::functionCode(frame) == code(DATSFunction::ReadAllConfig) && frame.size() > FirstMark
           && frame.at(FirstMark) == 0x01;
}

QByteArray readConfigNext(quint8 station, const QByteArray &digest, int requestSequence,
                          int configIndex, int signCurConfig, QString *fault)
{
    Payload p;
    p.byte(configIndex);
    p.byte(signCurConfig);
    // Payload byte 2 stays zero here, so a next-block request never passes isReadAllConfig.
    p.zeros(1);
    p.byte(requestSequence);
    p.zeros(2);
    p.digest(digest);
    return p.frame(station, DATSFunction::ReadAllConfig, fault);
}

} // namespace encoders
