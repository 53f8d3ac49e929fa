/*
 * Answers the ordinary requests of a simulated station. It dispatches on the function code in byte
 * 1, reads the payload through the bounds-checked Reader, updates a SimOrdinaryState and appends
 * one answer frame, or exception 2 when the payload does not read or a value is refused. Exchanges
 * of several requests (packed writes, configuration and WAN reads and service file fragments) keep
 * their progress in the state between calls, so their requests must come in order. An exact resend
 * of the last taken packed write or service fragment gets the stored answer again.
 * simDefaultConfig and simFillDemoCommands fill a demo station's state.
 */
#include "station-sim/sim_ordinary.h"

#include "frame/bytereader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTextCodec>

namespace {

// The head before the payload: bytes 0 and 1 are echoed in every answer, byte 1 being the function
// code, and answerFrame writes the payload length in bytes 2 and 3.
constexpr int HeadSize = 4;
constexpr quint8 ErrorBadData = 2;          // "the data field is not acceptable"
// The SIP slot mask is 7 bytes, so 56 slots, numbered from the high bit of the first byte: slot 9
// is bit 0x40 of byte 1.
constexpr int MaskSize = 7;
constexpr int SlotCount = MaskSize * 8;
constexpr int Md5HexSize = 32;
constexpr int StationType103 = 103;
// A type 103 station gives a component's parameter count in one byte, so configBlock cuts a run of
// one component at 255 entries and starts a new group with the same name for the rest.
constexpr int MaxCount103 = 255;            // a one-byte parameter count

// Bounds-checked reading of a request payload.
class Reader
{
public:
    explicit Reader(const QByteArray &payload) : reader(payload, 0, payload.size()) {}

    bool ok() const { return good; }
    int byte()
    {
        quint8 v = 0;
        good = reader.byte(v) && good;
        return v;
    }
    int word()
    {
        int v = 0;
        good = reader.word(v) && good;
        return v;
    }
    QByteArray bytes(int n)
    {
        QByteArray out;
        good = reader.bytes(n, out) && good;
        return out;
    }
    QByteArray counted()
    {
        QByteArray out;
        good = reader.counted(out) && good;
        return out;
    }

private:
    frame::ByteReader reader;
    // good only ever goes from true to false, so a handler can read every field in turn and test
    // ok() once at the end.
    bool good = true;
};

// The payload length is written big-endian in two bytes; e.g. a one-byte status answer carries 00
// 01 after the echoed bytes.
QByteArray answerFrame(const QByteArray &request, const QByteArray &payload)
{
    QByteArray f;
    f.append(request.at(0)).append(request.at(1));
    f.append(char(payload.size() >> 8)).append(char(payload.size()));
    f.append(payload);
    return f;
}

// An exception answer sets the high bit of the function code, so 0x41 becomes 0xC1, and carries
// the error as a one-byte payload.
QByteArray exceptionFrame(const QByteArray &request, quint8 error)
{
    QByteArray f;
    f.append(request.at(0)).append(char(quint8(request.at(1)) | 0x80));
    f.append(char(0)).append(char(1)).append(char(error));
    return f;
}

void appendCounted(QByteArray &out, const QByteArray &bytes)
{
    out.append(char(bytes.size()));
    out.append(bytes);
}

// A written entry moves to the end: a whole configuration written reads back in the order it was
// written, the order its checksum was computed in.
void storeParam(SimOrdinaryState &s, const QString &component, const QString &name, const QByteArray &value)
{
    // Only the first entry with the same component and name is removed; the same name under
    // another component is a separate entry.
    for (int i = 0; i < s.config.size(); ++i) {
        if (s.config.at(i).component == component && s.config.at(i).name == name) {
            s.config.removeAt(i);
            break;
        }
    }
    s.config.append(SimConfigParam{component, name, value});
}

// Apply mode 4 on a write of the checksum parameter restarts the station: the write is kept,
// configRestarts grows and the connection closes after the answer.
constexpr int ApplyModeRestart = 4;
const char *const ChecksumName = "CFGCRCVALUE";

// A packed message after the header fields the request carries; false when it must be refused.
bool takePackedMessage(SimOrdinaryState &s, int first, int sequence, int lastInBlock, int applyMode,
                       const QString &component, const QList<QPair<QString, QByteArray>> &entries,
                       bool &restart)
{
    // A first message starts a new block for its component at sequence 0. Each later message must
    // carry the next sequence, mod 256, and the same component; otherwise the block is dropped and
    // fastNextSequence becomes -1, so every message is refused until the next first one. Entries
    // are stored only when the message with lastInBlock 1 arrives, in the order received. E.g.
    // with sequences 0, 1, 3 the third is refused and nothing of the block is stored.
    if (first == 1) {
        s.fastComponent = component;
        s.fastBlock.clear();
        s.fastNextSequence = 0;
    }
    if (s.fastNextSequence < 0 || sequence != s.fastNextSequence || component != s.fastComponent) {
        s.fastNextSequence = -1;
        s.fastBlock.clear();
        ++s.fastRefused;
        return false;
    }
    s.fastNextSequence = (sequence + 1) & 0xFF;
    s.fastBlock.append(entries);
    if (lastInBlock == 1) {
        for (const auto &e : qAsConst(s.fastBlock)) {
            storeParam(s, s.fastComponent, e.first, e.second);
            // Only the apply mode of the block's last message counts here; it restarts when the
            // block holds the checksum entry.
            if (e.first == QLatin1String(ChecksumName) && applyMode == ApplyModeRestart)
                restart = true;
        }
        s.fastBlock.clear();
        // After a complete block, -1 refuses any message that is not a first one.
        s.fastNextSequence = -1;
    }
    return true;
}

// The block or part a read request asks for: the first one, the one its sequence names counted
// from the one served last (a copy names that one again), or for a faulty station the next one.
int askedPart(bool first, int sequence, int lastPart, int lastSequence, bool servesNext)
{
    // With lastPart 2 and lastSequence 10, sequence 11 asks for part 3, sequence 10 (a copy) for
    // part 2 again, and sequence 9 for part 1; from lastSequence 255, sequence 0 is a step of +1.
    // A step below part 0 gives 0, and with nothing served yet (lastPart -1) the answer is always
    // part 0.
    if (first || lastPart < 0)
        return 0;
    if (servesNext)
        return lastPart + 1;
    const int step = qint8(quint8(sequence - lastSequence));     // 255 wraps to 0; a step back too
    return qMax(0, lastPart + step);
}

// 0x44: one block of the table, grouped by component.
QByteArray configBlock(SimOrdinaryState &s, bool first, int sequence)
{
    // The served block and its sequence are stored before the block is built, so the next
    // request's step counts from this one.
    s.configBlock = askedPart(first, sequence, s.configBlock, s.configSequence, s.servesNextPart);
    s.configSequence = sequence;
    // Blocks hold configBlockSize entries, at least 1, and the product is taken in 64 bits before
    // clamping. E.g. 13 entries in blocks of 5: block 2 covers entries 10 to 12 and is flagged
    // last, and block 3 is empty and also flagged last.
    const int size = qMax(1, s.configBlockSize);
    const int from = int(qBound(qint64(0), qint64(s.configBlock) * size, qint64(s.config.size())));
    const int to = qMin(s.config.size(), from + size);

    QByteArray components;
    int count = 0;
    // Adjacent entries of one component form one group: the counted component name, the count (one
    // byte for type 103, two big-endian bytes otherwise), then counted name and value pairs. A
    // component whose entries are not adjacent appears in more than one group.
    for (int i = from; i < to;) {
        const QString comp = s.config.at(i).component;
        int j = i;
        while (j < to && s.config.at(j).component == comp
               && (s.stationType != StationType103 || j - i < MaxCount103))
            ++j;
        appendCounted(components, comp.toUtf8());
        const int n = j - i;
        if (s.stationType == StationType103)
            components.append(char(n));
        else
            components.append(char(n >> 8)).append(char(n));
        for (int k = i; k < j; ++k) {
            appendCounted(components, s.config.at(k).name.toUtf8());
            appendCounted(components, s.config.at(k).value);
        }
        ++count;
        i = j;
    }
    QByteArray p;
    // Answer head: the status, the first flag as 1 or 0, two zero bytes, the last-block flag, then
    // the number of groups.
    p.append(char(s.status)).append(char(first ? 1 : 0)).append(char(0)).append(char(0));
    p.append(char(to >= s.config.size() ? 1 : 0));
    p.append(char(count));
    p.append(components);
    return p;
}

bool isBitSet(const QByteArray &mask, int slot)
{
    return quint8(mask.at(slot / 8)) & (0x80 >> (slot % 8));
}

// 0x54: the first requested slots, at most sipSlotsPerAnswer of them, with their records.
QByteArray sipAnswer(const SimOrdinaryState &s, const QByteArray &requested)
{
    // Slots are scanned from 0 upward until sipSlotsPerAnswer requested slots are taken. Each
    // taken slot is marked in the covered mask even when no subscriber is stored there, in which
    // case it adds no record. Each record is the state byte, the registration time cut or
    // zero-padded to six bytes, and the counted name. E.g. slots 0, 9 and 20 requested with two
    // per answer: covered holds 0 and 9 only.
    QByteArray covered(MaskSize, '\0');
    QByteArray records;
    int taken = 0;
    for (int slot = 0; slot < SlotCount && taken < s.sipSlotsPerAnswer; ++slot) {
        if (!isBitSet(requested, slot))
            continue;
        covered[slot / 8] = char(quint8(covered.at(slot / 8)) | (0x80 >> (slot % 8)));
        ++taken;
        const auto it = s.sipAbonents.constFind(slot);
        if (it == s.sipAbonents.constEnd())
            continue;
        records.append(char(it->state));
        QByteArray when = it->registered.left(6);
        when.append(QByteArray(6 - when.size(), '\0'));
        records.append(when);
        appendCounted(records, it->name);
    }
    QByteArray p;
    p.append(char(s.status)).append(covered).append(records);
    return p;
}

// 0x58: joins the fragment; the error byte answers a broken sequence or checksum.
char serviceFragment(SimOrdinaryState &s, int first, int marker, int last, int fileCode,
                     const QByteArray &fragment)
{
    // Fragments must follow a first one with markers 0, 1, 2 and so on, mod 256. A wrong marker
    // drops what was joined and answers the checksum error. So does a complete file whose last 32
    // characters are not the lowercase hex MD5 of the rest; e.g. in a 100-byte file, bytes 0 to 67
    // are hashed and compared with bytes 68 to 99. A file that checks is refused with
    // SimServiceApplyError when serviceApplyFails is set, and is kept with its file code
    // otherwise.
    if (first == 1) {
        s.serviceBuffer.clear();
        s.serviceNextMarker = 0;
    }
    if (marker != s.serviceNextMarker) {
        s.serviceBuffer.clear();
        return SimServiceChecksumError;
    }
    s.serviceNextMarker = (marker + 1) & 0xFF;
    s.serviceBuffer.append(fragment);
    if (last != 1)
        return 0;

    const QByteArray file = s.serviceBuffer;
    s.serviceBuffer.clear();
    if (file.size() < Md5HexSize)
        return SimServiceChecksumError;
    const QByteArray body = file.left(file.size() - Md5HexSize);
    const QByteArray trailer = file.right(Md5HexSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() != trailer)
        return SimServiceChecksumError;
    if (s.serviceApplyFails)
        return SimServiceApplyError;
    s.serviceFiles.append(file);
    s.serviceFileCodes.append(fileCode);
    return 0;
}

} // namespace

void simFillDemoCommands(SimOrdinaryState &s)
{
    // Two 42-byte WAN records are made, for remotes 104 and 105, with one record per answer, so a
    // full read takes two parts.
    s.wanRecords.clear();
    for (int remote : {104, 105}) {
        QByteArray r(42, '\0');
        r[0] = char(remote >> 8);
        r[1] = char(remote);
        r[2] = char(remote == 104 ? 1 : 2);     // incoming, outgoing
        r[3] = char(2);                         // conversation
        r[7] = char(remote);                    // packets received
        r[9] = char(50);                        // per second
        r[33] = char(remote - 3);               // packets sent
        r[35] = char(50);
        s.wanRecords.append(r);
    }
    s.wanRecordsPerAnswer = 1;

    // Four subscribers go in slots 0, 9, 18 and 27, with names in Windows-1251, or as raw UTF-8
    // bytes when that codec is missing. The registered ones are stamped with the current UTC time
    // as year since 2000, month, day, hour, minute and second, and the one in state 2 with six
    // zero bytes.
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    const QDateTime t = QDateTime::currentDateTimeUtc();
    const QByteArray when = QByteArray()
                                .append(char(t.date().year() - 2000)).append(char(t.date().month()))
                                .append(char(t.date().day())).append(char(t.time().hour()))
                                .append(char(t.time().minute())).append(char(t.time().second()));
    const char *const names[] = {"Дежурный", "Абонент 202", "Абонент 203", "Иванов И.И."};
    const quint8 states[] = {3, 3, 7, 2};
    for (int i = 0; i < 4; ++i)
        s.sipAbonents.insert(i * 9, SimSipAbonent{states[i], states[i] == 2 ? QByteArray(6, '\0') : when,
                                                  cp1251 ? cp1251->fromUnicode(QString::fromUtf8(names[i]))
                                                         : QByteArray(names[i])});
}

// The hash covers component, name and value of every entry except the checksum itself, in list
// order with no separators, so the same entries in another order give another result.
QByteArray simConfigChecksum(const QList<SimConfigParam> &config)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const SimConfigParam &p : config) {
        if (p.name == QLatin1String(ChecksumName))
            continue;
        md5.addData(p.component.toUtf8());
        md5.addData(p.name.toUtf8());
        md5.addData(p.value);
    }
    return md5.result();
}

QList<SimConfigParam> simDefaultConfig(int stationType)
{
    // Types 104 to 106 keep the SIP server address under PAO4K as SIP_SERVER_IP; other types keep
    // it under BAO as SIPServerIP.
    const bool pao4k = stationType >= 104 && stationType <= 106;
    QList<SimConfigParam> c;
    auto add = [&c](const char *component, const char *name, const QByteArray &value) {
        c.append(SimConfigParam{QString::fromLatin1(component), QString::fromLatin1(name), value});
    };
    add("SipServer", "SSPDIP", "127.0.0.1");
    add("SipServer", "SSPD_mask", "255.255.255.0");
    add("SipServer", "servername", "127.0.0.1");
    add("SipServer", "serverport_udp", "5060");
    add("SipServer", "controlTime", "3600");
    // A station reports the MAC of its data network port; a type 103 form cannot be saved or
    // written without one.
    add("SipServer", "SPDMAC", QByteArray::fromHex("02564d000101"));
    add(pao4k ? "PAO4K" : "BAO", pao4k ? "SIP_SERVER_IP" : "SIPServerIP", "127.0.0.1");
    add("B2B", "ONOFF", "OFF");
    add("ATC", "SULogDeep", "30");
    add("ATC", "SULogMask", "ff");
    add("ATC", "CustomName", "Demo");
    add("ATC", "Revision", QByteArray(1, char(stationType == 103 ? 5 : 6)));
    add("ATC", "ULA_0", QByteArray("admin") + QByteArray::fromHex("21232f297a57a5a743894a0e4a801fc3"));
    // The checksum covers the entries added before it and goes in last, so the default list
    // matches simConfigChecksum of itself.
    add("ATC", ChecksumName, simConfigChecksum(c));
    return c;
}

bool simAnswerOrdinary(SimOrdinaryState &s, const QByteArray &request, QList<QByteArray> &answers,
                       bool &closeAfter)
{
    // A request shorter than the head gets no answer from here and returns false, as an unknown
    // code does.
    if (request.size() < HeadSize)
        return false;
    const quint8 code = quint8(request.at(1));
    const QByteArray payload = request.mid(HeadSize);
    Reader r(payload);
    QByteArray answer;       // payload of the answer; empty: the request was malformed

    switch (code) {
    case 0x41: {             // one parameter
        // The request's fields are one skipped byte, then the counted component, name and value,
        // then a service block byte. Nothing is stored unless all of them read.
        r.byte();
        const QString comp = QString::fromUtf8(r.counted());
        const QString name = QString::fromUtf8(r.counted());
        const QByteArray value = r.counted();
        const int serviceBlock = r.byte();
        if (r.ok()) {
            storeParam(s, comp, name, value);
            s.setParamServiceBlocks.append(serviceBlock);
            answer.append(char(s.status));
            if (name == QLatin1String(ChecksumName) && serviceBlock == ApplyModeRestart) {
                ++s.configRestarts;
                closeAfter = true;
            }
        }
        break;
    }
    case 0x42: {             // packed parameters of one component
        // The whole frame, head included, must match byte for byte. A match is answered from
        // fastLastAnswer before any parsing, so sequence and block state stay as they were.
        if (!s.fastLastTaken.isEmpty() && request == s.fastLastTaken) {
            // The workstation's resend of the message just taken: the same answer, nothing applied.
            ++s.fastRepeats;
            answers.append(s.fastLastAnswer);
            return true;
        }
        const int first = r.byte();
        const int sequence = r.byte();
        const int lastInBlock = r.byte();
        const int applyMode = r.byte();
        r.counted();         // login digest
        const QString comp = QString::fromUtf8(r.counted());
        const int n = r.word();
        QList<QPair<QString, QByteArray>> entries;
        for (int i = 0; i < n && r.ok(); ++i) {
            const QString name = QString::fromUtf8(r.counted());
            entries.append(qMakePair(name, r.counted()));
        }
        // The four lists record every message that parses, refused ones too. fastLastTaken is
        // cleared first, so after a refused message or a restart no earlier request counts as a
        // resend.
        if (r.ok()) {
            s.fastSequences.append(sequence);
            s.fastFirstSigns.append(first);
            s.fastApplyModes.append(applyMode);
            s.fastLastInBlock.append(lastInBlock);
            bool restart = false;
            s.fastLastTaken.clear();
            // A refused message leaves answer empty, which the end of the function turns into
            // exception 2.
            if (takePackedMessage(s, first, sequence, lastInBlock, applyMode, comp, entries, restart)) {
                answer.append(char(s.status));
                if (!restart) {     // a restarted station remembers nothing of the write
                    s.fastLastTaken = request;
                    s.fastLastAnswer = answerFrame(request, answer);
                }
            }
            if (restart) {
                ++s.configRestarts;
                closeAfter = true;
            }
        }
        break;
    }
    case 0x44: {             // configuration read
        r.bytes(2);
        const int first = r.byte();
        const int sequence = r.byte();
        if (r.ok()) {
            s.configReadSequences.append(sequence);
            answer = configBlock(s, first == 1, sequence);
        }
        break;
    }
    case 0x48: {             // work mode: the answer carries the new mode
        const int mode = r.byte();
        // A mode outside 1 to 5 leaves answer empty and gets exception 2; the answer echoes the
        // mode now set.
        if (r.ok() && mode >= 1 && mode <= 5) {
            s.workMode = quint8(mode);
            answer.append(char(s.workMode));
        }
        break;
    }
    case 0x49: {             // date and time
        const QByteArray t = r.bytes(6);
        if (r.ok()) {
            // The six bytes are year since 2000, month, day, hour, minute and second, taken as
            // UTC.
            s.clock = QDateTime(QDate(2000 + quint8(t.at(0)), quint8(t.at(1)), quint8(t.at(2))),
                                QTime(quint8(t.at(3)), quint8(t.at(4)), quint8(t.at(5))), Qt::UTC);
            answer.append(char(s.status));
        }
        break;
    }
    case 0x4B: {             // WAN statistics
        const int first = r.byte();
        const int part = r.byte();
        if (r.ok()) {
            // A first request restarts at part 0. Otherwise the part byte is used as it stands,
            // with no copy counting as for configuration reads, or the part after the last one
            // served when servesNextPart is set. With the demo's two records, part 0 gives remote
            // 104 with last flag 0 and part 1 gives remote 105 with flag 1.
            s.wanPart = first == 1 ? 0 : s.servesNextPart ? s.wanPart + 1 : part;
            const int size = qMax(1, s.wanRecordsPerAnswer);
            const int from = int(qBound(qint64(0), qint64(s.wanPart) * size, qint64(s.wanRecords.size())));
            const int to = qMin(s.wanRecords.size(), from + size);
            answer.append(char(s.status)).append(char(0)).append(char(0));
            answer.append(char(to >= s.wanRecords.size() ? 1 : 0));
            for (int i = from; i < to; ++i)
                answer.append(s.wanRecords.at(i));
        }
        break;
    }
    case 0x54: {             // SIP subscribers
        r.counted();         // login digest
        r.byte();            // subscriber type
        const QByteArray mask = r.bytes(MaskSize);
        if (!r.ok())
            break;
        // Once an answer is stored, sipRepeatFirstAnswer replays it for every later request, while
        // sipStopsShort answers as for an empty mask: the status and seven zero bytes with no
        // records.
        if (s.sipRepeatFirstAnswer && !s.sipFirstAnswer.isEmpty()) {
            answer = s.sipFirstAnswer;
        } else if (s.sipStopsShort && !s.sipFirstAnswer.isEmpty()) {
            answer = sipAnswer(s, QByteArray(MaskSize, '\0'));
        } else {
            answer = sipAnswer(s, mask);
            s.sipFirstAnswer = answer;
        }
        break;
    }
    case 0x56: {             // delete a day's log
        const int yy = r.byte();
        const int month = r.byte();
        const int day = r.byte();
        const QString name = QString::fromLatin1(r.counted());
        if (r.ok()) {
            // Years count from 2000. The result is 2 when the day is among that log's
            // unreadLogDays, and 1 when it was one of the log's days and is now removed, every
            // copy of it, and recorded in deletedLogs. It is 0 when the log or the day is not
            // known.
            const QDate date(2000 + yy, month, day);
            char result = 0;
            if (s.unreadLogDays.value(name).contains(date)) {
                result = 2;
            } else if (s.logDays.contains(name) && s.logDays[name].removeAll(date) > 0) {
                s.deletedLogs.append(qMakePair(name, date));
                result = 1;
            }
            answer.append(char(s.status)).append(result);
        }
        break;
    }
    case 0x58: {             // service information fragment
        // As with 0x42, an exact resend of the last fragment is answered again without joining it
        // twice. serviceLastTaken is cleared after any error result, so only a fragment answered
        // with 0 can be resent this way.
        if (!s.serviceLastTaken.isEmpty() && request == s.serviceLastTaken) {
            ++s.serviceRepeats;
            answers.append(s.serviceLastAnswer);
            return true;
        }
        const int first = r.byte();
        const int marker = r.byte();
        const int last = r.byte();
        r.counted();         // login digest
        const int fileCode = r.byte();
        r.bytes(2);
        const QByteArray fragment = r.bytes(r.word());
        if (r.ok()) {
            const char result = serviceFragment(s, first, marker, last, fileCode, fragment);
            // A broken sequence or checksum is reported in the result byte of a normal answer, not
            // as an exception frame.
            answer.append(char(s.status)).append(char(0)).append(result);
            s.serviceLastTaken = result == 0 ? request : QByteArray();
            s.serviceLastAnswer = answerFrame(request, answer);
        }
        break;
    }
    case 0x59:               // reboot: answer, then go down
        // No payload is read; the status answer goes out and the connection then closes.
        s.rebootCount++;
        answer.append(char(s.status));
        closeAfter = true;
        break;
    default:
        return false;
    }

    // Each code handled in the switch appends exactly one frame here: its answer, or exception 2
    // when the answer stayed empty because the payload did not read or a value was refused.
    answers.append(answer.isEmpty() ? exceptionFrame(request, ErrorBadData) : answerFrame(request, answer));
    return true;
}

// Reads the parameter name from a 0x41 request laid out as the 0x41 handler reads it. Any other
// code, a request shorter than the head or a payload that does not read gives an empty string.
QString simSetParamName(const QByteArray &request)
{
    if (request.size() < HeadSize || quint8(request.at(1)) != 0x41)
        return QString();
    const QByteArray payload = request.mid(HeadSize);     // the reader keeps a reference to it
    Reader r(payload);
    r.byte();
    r.counted();             // component
    const QByteArray name = r.counted();
    return r.ok() ? QString::fromUtf8(name) : QString();
}
