#pragma once

// Helpers of the status and log answer tests: answer frames built byte by byte, and a
// recorder that keeps every signal of a SERIALPORTS in the order it was emitted.

#include "frame/crc16.h"
#include "link/serialports.h"
#include "station-sim/sim_status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace statusfixture {

constexpr quint8 stationByte = 1;

// An answer frame with its CRC: station byte, code, length, payload.
inline QByteArray answerFrame(quint8 code, const QByteArray &payload)
{
    const QByteArray f = simAnswerFrame(stationByte, code, payload);
    return f + CRC16::getCRC16(f);
}

// A status answer: status, unread byte, last-part marker, data code, then the data.
inline QByteArray statusFrame(quint8 status, quint8 lastMsg, quint8 dataCode, const QByteArray &data = QByteArray())
{
    return answerFrame(0x47, simAnswerHead(status, lastMsg, dataCode) + data);
}

// The 20 fixed bytes of a detailed record.
inline QByteArray fixedFields(quint8 type, const QByteArray &clock, quint8 zoneByte = 0x0C, quint8 notices = 0x07)
{
    QByteArray d = QByteArray::fromHex("001aff03");
    d.append(char(7));          // revision
    d.append(char(0xFB));       // -5 degrees
    d.append(char(3));          // current mode
    d.append(char(3));          // prescribed mode
    d.append(char(1));          // scheduler
    d.append(char(notices));
    d.append(char(zoneByte));
    d.append(char(1));          // control system
    d.append(char(2));          // SIP server: warning
    d.append(char(type));
    d.append(clock);
    return d;
}

// Clock bytes of a date-time as the station sends them.
inline QByteArray clockBytes(const QDateTime &t)
{
    return simClockBytes(t);
}

// A ПСС descriptor: head, then 96 detail bytes in which byte i holds i unless overridden.
inline QByteArray pssDescriptor(const QByteArray &errorCode = "00", quint8 relays = 0x11)
{
    QByteArray d = QByteArray::fromHex("0101030310");
    QByteArray detail(96, '\0');
    for (int i = 0; i < 96; ++i)
        detail[i] = char(i);
    detail.replace(68, 2, errorCode);
    detail[87] = char(relays);
    detail.replace(88, 2, "1F");
    detail.replace(90, 4, "00C8");
    detail.replace(94, 2, "05");
    return d + detail;
}

// Keeps every signal as one text line, in order.
class Recorder
{
public:
    explicit Recorder(SERIALPORTS &sp)
    {
        QObject::connect(&sp, &SERIALPORTS::WriteInConsole, [this](int l, QString m, QByteArray) { add(QStringLiteral("console %1 %2").arg(l).arg(m)); });
        QObject::connect(&sp, &SERIALPORTS::takeStatusMarker, [this](quint8 v, QByteArray) { add(QStringLiteral("marker %1").arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::takeLogStatusMarker, [this](int v) { add(QStringLiteral("logmarker %1").arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::changeDATCStat, [this](quint8 v, QByteArray) { add(QStringLiteral("stat %1").arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::WriteDATSSN, [this](QString v, QByteArray) { add(QStringLiteral("sn ") + v); });
        QObject::connect(&sp, &SERIALPORTS::WriteDATSRevision, [this](QString v, QByteArray) { add(QStringLiteral("revision ") + v); });
        QObject::connect(&sp, &SERIALPORTS::DATCInsideTemp, [this](QString v, QByteArray) { add(QStringLiteral("temp ") + v); });
        QObject::connect(&sp, &SERIALPORTS::current_WorkMode, [this](quint8 v, QByteArray) { add(QStringLiteral("mode %1").arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::setDATSTimeZone, [this](QByteArray, quint8 v) { add(QStringLiteral("zone %1").arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::WriteLogNotice, [this](QStringList v, QByteArray) { add(QStringLiteral("notices %1").arg(v.size())); });
        QObject::connect(&sp, &SERIALPORTS::checkCATSType, [this](int v, QByteArray) { add(QStringLiteral("type %1").arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::setLastTimeInDATS, [this](QString t, QByteArray, bool h, bool r, uint e) {
            add(QStringLiteral("clock %1 %2 %3 %4").arg(t).arg(h).arg(r).arg(e)); });
        QObject::connect(&sp, &SERIALPORTS::setDiodNewValue, [this](QByteArray, int n, QString b, QString f, bool v, int p) {
            add(QStringLiteral("diod %1 %2 %3 %4 %5").arg(n).arg(b, f).arg(v).arg(p)); });
        QObject::connect(&sp, &SERIALPORTS::WriteCurError, [this](QString v, QByteArray) { add(QStringLiteral("error ") + v); });
        QObject::connect(&sp, &SERIALPORTS::relayState, [this](QString v, QByteArray, int n) { add(QStringLiteral("relay %1 %2").arg(n).arg(v)); });
        QObject::connect(&sp, &SERIALPORTS::takeATSCRC, [this](QByteArray v, QByteArray) { add(QStringLiteral("crc ") + QString::fromLatin1(v.toHex())); });
        QObject::connect(&sp, &SERIALPORTS::takeDATSStartTime, [this](QDateTime v, QByteArray) {
            add(QStringLiteral("start ") + v.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"))); });
        QObject::connect(&sp, &SERIALPORTS::writeInATCLog, [this](QString v) { add(QStringLiteral("row ") + v); });
        QObject::connect(&sp, &SERIALPORTS::writeInATCLogZIP, [this](quint8 i, QByteArray v) {
            add(QStringLiteral("zip %1 %2").arg(i).arg(QString::fromLatin1(v.toHex()))); });
    }

    QStringList lines;
    // The lines that start with prefix.
    QStringList with(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(prefix))
                out.append(l);
        return out;
    }
    // The first word of every line: the order of the signals.
    QStringList kinds() const
    {
        QStringList out;
        for (const QString &l : lines)
            out.append(l.section(QLatin1Char(' '), 0, 0));
        return out;
    }

private:
    void add(const QString &line) { lines.append(line); }
};

// Hands an answer to the link as the transport does (its public slot) and keeps what the
// decoder reported: the dispatcher's own line about the received frame is dropped.
// Sends a request of the frame's function to the station unless one is in flight, so that the
// frame is taken as its answer. A status request asks for what the answer carries: the
// checksums (data code 6) with data selector 1, the start time (7) with 2, anything else with 0.
inline void ask(SERIALPORTS &sp, const QByteArray &frame, const QByteArray &ident)
{
    sp.setWriteWithoutConnection(true);
    if (sp.queue().inFlightTo(ident))
        return;
    const quint8 function = quint8(frame.at(1)) & 0x7F;
    const quint8 dataCode = frame.size() - 2 > 7 ? quint8(frame.at(7)) : 0;     // the CRC is not one
    const char selector = function == 0x47 && dataCode == 6 ? 1 : function == 0x47 && dataCode == 7 ? 2 : 0;
    sp.addMsgInQueue(QByteArray(1, frame.at(0)) + char(function) + QByteArray::fromHex("0004") + char(0) + selector
                         + QByteArray(2, '\0'),
                     ident);
    sp.writeByTimer();
}

inline void receive(SERIALPORTS &sp, Recorder &rec, const QByteArray &frame, const QByteArray &ident, int type = 102)
{
    const int before = rec.lines.size();
    sp.slot_insertInBuf(frame, ident, type);
    if (rec.lines.size() > before && rec.lines.at(before).startsWith(QStringLiteral("console 5 <b> Принято сообщение")))
        rec.lines.removeAt(before);
}

} // namespace statusfixture
