/*
 * Builds the simulated station's answers to status reads and log reads from SimStatusState, and
 * records what was asked in the same state. simAnswerStatus picks the request by function code.
 * Status reads either return one fixed item or step through the configured data codes, one part
 * per request. A log read's first-part request selects text records, or cuts gzip files into
 * pieces. Later requests serve those one part at a time by an internal counter. An identical
 * repeated later-part request gets the cached answer again. Every answer is framed as station,
 * code, a two-byte big-endian length and the payload.
 */
#include "station-sim/sim_status.h"

#include "frame/bytereader.h"

#include <QTextCodec>

#include <zlib.h>

namespace {

constexpr quint8 codeReadLog = 0x46;
constexpr quint8 codeReadStatus = 0x47;
constexpr quint8 closingLogRequest = 0x08;
// Capping the text at 253 bytes keeps text plus two checksum characters within one length byte.
constexpr int maxRecordText = 253;      // the record length byte counts text and checksum
constexpr int maxDetailedSize = 255;    // the record length is one byte

// Missing request bytes read as zero.
using frame::byteOrZero;

// Status and log answers open alike; the fourth byte is the data code, the record count or
// the gzip file index.
QByteArray answerHead(const SimStatusState &state, bool last, quint8 fourth)
{
    return simAnswerHead(state.stationStatus, last ? 1 : 0, fourth);
}

QByteArray fixedWidth(const QByteArray &bytes, int width)
{
    // Truncates, or pads on the right with the character '0', not a zero byte: "7" at width 2
    // becomes "70".
    return bytes.left(width).leftJustified(width, '0');
}

QByteArray descriptor(const SimBlock &block)
{
    // Five bytes per block. simDetailedRecord stops adding these when the record would pass 255
    // bytes.
    QByteArray d;
    d.append(char(block.id));
    d.append(char(block.characteristic));
    d.append(char(block.currentMode));
    d.append(char(block.prescribedMode));
    d.append(char(block.state));
    return d;
}

QByteArray pssDetail(const SimStatusState &state)
{
    QByteArray detail(96, '\0');
    const bool paired = state.stationType == 104 || state.stationType == 105 || state.stationType == 106;
    const QByteArray lamps = state.lamps.left(38).leftJustified(38, '\0');
    for (int n = 0; n < 38; ++n) {
        // Lamps 0 to 3 keep their positions, lamp 4 goes to 52 and lamp 5 to 50. For a paired
        // type, even lamps from 6 fill 4, 5, … and odd lamps from 7 fill 20, 21, …; for example, 6
        // goes to 4, 7 to 20 and 37 to 35. Other types shift by two, so 6 goes to 4 and 37 to 35.
        int index = n;
        if (n == 4)
            index = 52;
        else if (n == 5)
            index = 50;
        else if (n >= 6)
            index = paired ? ((n % 2 == 0) ? 4 + (n - 6) / 2 : 20 + (n - 7) / 2) : n - 2;
        detail[index] = lamps.at(n);
    }
    detail.replace(68, 2, fixedWidth(state.errorCode, 2));
    detail[87] = char(state.relays);
    detail.replace(88, 2, fixedWidth(state.packets, 2));
    detail.replace(90, 4, fixedWidth(state.kbytes, 4));
    detail.replace(94, 2, fixedWidth(state.lost, 2));
    return detail;
}

QByteArray clockNow(const SimStatusState &state, const QDateTime &nowUtc)
{
    // Fixed clock bytes, when set, replace the computed time.
    if (!state.clockBytes.isEmpty())
        return fixedWidth(state.clockBytes, 6);
    return simClockBytes(nowUtc.addSecs(qint64(state.clockZoneHours) * 3600 + state.clockSkewSecs));
}

QByteArray statusAnswer(SimStatusState &state, quint8 station, const QByteArray &payload)
{
    // Byte 0 of the payload is the part number and byte 1 the selector. Missing bytes read as
    // zero.
    const int partNumber = byteOrZero(payload, 0);
    const int selector = byteOrZero(payload, 1);
    if (selector == 1) {
        QByteArray p = answerHead(state, true, 6);
        // checksumsSent limits how much of the 96 bytes is sent. A negative count sends none.
        p.append(fixedWidth(state.checksums, 96).left(qMax(0, state.checksumsSent)));
        return simAnswerFrame(station, codeReadStatus, p);
    }
    if (selector == 2) {
        QByteArray p = answerHead(state, true, 7);
        p.append(fixedWidth(state.startTime, 6));
        return simAnswerFrame(station, codeReadStatus, p);
    }

    state.statusPartNumbers.append(partNumber);
    // A read asks for part 0, then 0, 1, 2 ... (the follow-up counter starts at 0).
    if (partNumber == 0 && state.nextStatusPart != 1)
        state.nextStatusPart = 0;
    const QList<int> codes = state.statusDataCodes.isEmpty() ? QList<int>{0} : state.statusDataCodes;
    // Past the end, the last code is served again. Serving the last part resets the counter. With
    // codes {1, 4}, the first request gets code 1 and sets next to 1. The second request, also
    // part 0, gets code 4, marked last, and next returns to 0.
    const int index = qMin(state.nextStatusPart, codes.size() - 1);
    const bool last = index == codes.size() - 1;
    state.nextStatusPart = last ? 0 : index + 1;

    const quint8 dataCode = quint8(codes.at(index));
    QByteArray p = answerHead(state, last, dataCode);
    // Code 1 carries the log info and code 4 a detailed record, each behind a length byte. Any
    // other code sends the head alone.
    if (dataCode == 1) {
        p.append(char(state.logInfo.size()));
        p.append(state.logInfo);
    } else if (dataCode == 4) {
        const QByteArray record = simDetailedRecord(state, QDateTime::currentDateTimeUtc());
        p.append(char(record.size()));
        p.append(record);
    }
    return simAnswerFrame(station, codeReadStatus, p);
}

QByteArray logPart(SimStatusState &state, quint8 station, int part)
{
    // Masks 6, 7, 22 and 23 are served as gzip pieces and 0 and 1 as text records. Any other mask
    // gets one empty last answer.
    const bool gzip = state.logMask == 6 || state.logMask == 7 || state.logMask == 22 || state.logMask == 23;
    const bool records = state.logMask == 0 || state.logMask == 1;
    if (gzip) {
        const int pieces = state.gzipPieces.size();
        const int parts = pieces + (state.gzipEmptyLastPart ? 1 : 0);
        // gzipEmptyLastPart adds one empty part that is marked last. With 3 pieces it gives 4
        // parts: a request for part 3 or beyond gets the empty answer, and piece 2 is not marked
        // last. With no pieces at all, the answer is always empty.
        if (pieces == 0 || qMin(part, parts - 1) == pieces)
            return simAnswerFrame(station, codeReadLog, answerHead(state, true, 0));
        const int index = qMin(part, parts - 1);
        const auto &piece = state.gzipPieces.at(index);
        // The fourth head byte names the file the piece belongs to.
        QByteArray p = answerHead(state, index == parts - 1, quint8(piece.first));
        p.append(piece.second);
        return simAnswerFrame(station, codeReadLog, p);
    }
    if (!records)
        return simAnswerFrame(station, codeReadLog, answerHead(state, true, 0));

    const QStringList &served = state.servedRecords;
    const int perPart = qBound(1, state.recordsPerPart, 255);
    // At least one part, so an empty selection still gets one last answer. For example, 23 records
    // at 10 per part make 3 parts, and part 2 carries records 20 to 22 with a count of 3, marked
    // last.
    const int parts = qMax(1, (served.size() + perPart - 1) / perPart);
    const int index = qMin(part, parts - 1);
    const int first = index * perPart;
    const int count = qBound(0, served.size() - first, perPart);
    QByteArray p = answerHead(state, index == parts - 1, quint8(count));
    for (int i = first; i < first + count; ++i)
        p.append(simLogRecord(served.at(i), state.badChecksumRecords.contains(state.servedBad.at(i))));
    return simAnswerFrame(station, codeReadLog, p);
}

QDateTime requestTime(const QByteArray &payload, int at)
{
    // Six bytes: year minus 2000, month, day, hour, minute, second. Impossible values give an
    // invalid time.
    const QDate day(2000 + frame::byteAt(payload, at), frame::byteAt(payload, at + 1), frame::byteAt(payload, at + 2));
    return QDateTime(day, QTime(frame::byteAt(payload, at + 3), frame::byteAt(payload, at + 4), frame::byteAt(payload, at + 5)));
}

// The records a first-part request asks for: of its log name, inside its range and level mask
// when the simulator is told to honour them.
void selectRecords(SimStatusState &state, const QByteArray &payload)
{
    // The request holds the name length and name, the part byte, two 6-byte times starting at
    // nameLength + 2, then the level mask at nameLength + 15.
    const int nameLength = frame::byteAt(payload, 0);
    const QString name = QString::fromLatin1(payload.mid(1, nameLength));
    const int times = nameLength + 2;
    const int levelMask = frame::byteAt(payload, times + 13);
    state.logNames.append(name);
    state.logRanges.append(payload.mid(times, 12));
    state.logLevelMasks.append(levelMask);
    // Records kept under this log name come first; otherwise the common list is used.
    const QStringList &source = state.logRecordsByName.contains(name) ? state.logRecordsByName[name]
                                                                       : state.logRecords;
    QDateTime from = requestTime(payload, times);
    QDateTime to = requestTime(payload, times + 6);
    if (from == to) {       // equal times ask for the calendar day they begin
        from = QDateTime(from.date(), QTime(0, 0));
        to = from.addDays(1);
    }
    state.servedRecords.clear();
    state.servedBad.clear();
    for (int i = 0; i < source.size(); ++i) {
        const QString &text = source.at(i);
        if (state.filterByRequest) {
            // Each record starts with a 19-character timestamp, and its third '|' field is the
            // level. With filtering on, an unreadable timestamp, a time outside [from, to) or a
            // level outside the mask leaves the record out.
            const QDateTime at = QDateTime::fromString(text.left(19), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            const int level = text.section(QLatin1Char('|'), 2, 2).toInt();
            if (!at.isValid() || at < from || at >= to || (level & levelMask) == 0)
                continue;
        }
        state.servedRecords.append(text);
        state.servedBad.append(i);
    }
}

// The plain files a compressed read starting on day is served.
QList<QByteArray> gzipFilesOf(const SimStatusState &state, const QString &logName, const QDate &day,
                              const QMap<QString, QList<QDate>> &heldLogDays)
{
    // Without per-day files, every day gets the same files.
    if (state.gzipFilesByDay.isEmpty())
        return state.gzipFiles;
    const auto held = heldLogDays.constFind(logName);
    // A log listed in heldLogDays is served only for the days it still lists, so a deleted day
    // gets no files. A day missing from gzipFilesByDay gets none either.
    if (held != heldLogDays.constEnd() && !held->contains(day))
        return {};
    return state.gzipFilesByDay.value(day);
}

QByteArray logAnswer(SimStatusState &state, quint8 station, const QByteArray &payload,
                     const QMap<QString, QList<QDate>> &heldLogDays)
{
    const int nameLength = byteOrZero(payload, 0);
    // The part byte follows the name and the kind byte sits at nameLength + 16. The kind becomes
    // the log mask of a first-part request.
    const int part = byteOrZero(payload, nameLength + 1);
    const int kind = byteOrZero(payload, nameLength + 16);
    // A closing request is only counted. The read's state stays as it is.
    if (kind == closingLogRequest) {
        ++state.logClosingRequests;
        return simAnswerFrame(station, codeReadLog, answerHead(state, true, 0));
    }
    // A refused first-part request gets an error frame: the code with its high bit set and one
    // error byte. Its range is still recorded.
    if (part == 0 && state.refuseLogDays.contains(requestTime(payload, nameLength + 2).date())) {
        state.logRanges.append(payload.mid(nameLength + 2, 12));
        return simAnswerFrame(station, codeReadLog | 0x80, QByteArray(1, char(state.refuseLogError)));
    }
    if (part == 0) {
        state.logMask = kind;
        state.logMasks.append(kind);
        selectRecords(state, payload);
        state.nextLogPart = 0;
        state.gzipPieces.clear();
        // Each file is cut into pieces of this size. For example, 130000 bytes at 60000 give
        // pieces of 60000, 60000 and 10000, all with the same file index.
        const int pieceSize = qBound(1, state.gzipPieceSize, 60000);
        // Raw files are sent as given, in place of the compressed plain files.
        const bool raw = !state.gzipRawFiles.isEmpty();
        const QList<QByteArray> plain = gzipFilesOf(state, QString::fromLatin1(payload.mid(1, nameLength)),
                                                    requestTime(payload, nameLength + 2).date(), heldLogDays);
        const int files = raw ? state.gzipRawFiles.size() : plain.size();
        for (int f = 0; f < files; ++f) {
            const QByteArray gz = raw ? state.gzipRawFiles.at(f) : simGzip(plain.at(f));
            for (int pos = 0; pos < gz.size(); pos += pieceSize)
                state.gzipPieces.append(qMakePair(f, gz.mid(pos, pieceSize)));
        }
    } else {
        ++state.logNextRequests;
    }
    // The counter, not the request's part byte, picks what is served. The part byte only marks a
    // first request.
    return logPart(state, station, state.nextLogPart++);
}

} // namespace

// The length is big-endian, so a 300-byte payload gives the bytes 0x01 0x2C.
QByteArray simAnswerFrame(quint8 station, quint8 code, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(station));
    f.append(char(code));
    f.append(char((payload.size() >> 8) & 0xFF));
    f.append(char(payload.size() & 0xFF));
    f.append(payload);
    return f;
}

QByteArray simAnswerHead(quint8 stationStatus, quint8 lastMarker, quint8 fourth)
{
    QByteArray p;
    p.append(char(stationStatus));
    p.append(char(0));
    p.append(char(lastMarker));
    p.append(char(fourth));
    return p;
}

QByteArray simClockBytes(const QDateTime &t)
{
    QByteArray c;
    // The year is stored as one byte counted from 2000.
    c.append(char(t.date().year() - 2000));
    c.append(char(t.date().month()));
    c.append(char(t.date().day()));
    c.append(char(t.time().hour()));
    c.append(char(t.time().minute()));
    c.append(char(t.time().second()));
    return c;
}

QByteArray simDetailedRecord(const SimStatusState &state, const QDateTime &nowUtc)
{
    QByteArray d = fixedWidth(state.serialNumber, 4);
    d.append(char(state.revision));
    d.append(char(state.temperature));
    d.append(char(state.currentMode));
    d.append(char(state.prescribedMode));
    d.append(char(state.schedulerState));
    d.append(char(state.notices));
    // The low six bits of the zone, shifted up two: zone 3 gives 12.
    d.append(char((state.timeZone & 0x3F) << 2));
    d.append(char(state.controlSystem));
    d.append(char(state.sipServer));
    d.append(char(state.stationType));
    d.append(clockNow(state, nowUtc));
    if (state.withPss) {
        d.append(descriptor(state.pssBlock));
        d.append(pssDetail(state));
    }
    for (const SimBlock &block : state.blocks) {
        // Blocks that would push the record past 255 bytes, the limit of its one-byte length, are
        // left out.
        if (d.size() + 5 > maxDetailedSize)
            break;
        d.append(descriptor(block));
    }
    return d;
}

QByteArray simLogRecord(const QString &text, bool badChecksum)
{
    // KOI8-R when Qt has that codec, Latin-1 otherwise. The codec is looked up once.
    static QTextCodec *const koi8 = QTextCodec::codecForName("KOI8-R");
    const QByteArray bytes = (koi8 ? koi8->fromUnicode(text) : text.toLatin1()).left(maxRecordText);
    quint8 sum = 0;
    // The checksum is the byte sum mod 256. badChecksum adds one so it no longer matches.
    for (const char c : bytes)
        sum = quint8(sum + quint8(c));
    if (badChecksum)
        sum = quint8(sum + 1);
    QByteArray record;
    // The length counts the text and two uppercase hex digits. For example, 40 bytes summing to
    // 0x0A give a length of 42 and end in "0A".
    record.append(char(bytes.size() + 2));
    record.append(bytes);
    record.append(QByteArray::number(sum, 16).toUpper().rightJustified(2, '0'));
    return record;
}

QByteArray simGzip(const QByteArray &data)
{
    z_stream zs{};
    // Window bits 15 + 16 produce a gzip wrapper. A failed init returns an empty array.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound plus a margin lets one Z_FINISH call finish the stream. Any other result
    // returns an empty array.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

bool simAnswerStatus(SimStatusState &state, const QByteArray &request, QList<QByteArray> &answers,
                     const QMap<QString, QList<QDate>> &heldLogDays)
{
    if (request.size() < 4)
        return false;
    const quint8 station = byteOrZero(request, 0);
    const quint8 code = byteOrZero(request, 1);
    // The payload is everything after the first four header bytes.
    const QByteArray payload = request.mid(4);
    if (code == codeReadStatus) {
        answers.append(statusAnswer(state, station, payload));
        return true;
    }
    if (code == codeReadLog) {
        // A first-part request starts the read afresh anyway.
        const bool firstPart = byteOrZero(payload, byteOrZero(payload, 0) + 1) == 0;
        // A later-part request equal to the previous one is a resend. It gets the cached answer
        // without moving the part counter, so a repeated part-1 request gets part 1 again, not
        // part 2.
        if (firstPart || payload != state.lastLogRequest || state.lastLogAnswer.isEmpty()) {
            state.lastLogRequest = payload;
            state.lastLogAnswer = logAnswer(state, station, payload, heldLogDays);
        }
        answers.append(state.lastLogAnswer);
        return true;
    }
    return false;
}

void simFillDemoLogs(SimStatusState &status, const QDateTime &at)
{
    // Dated by the station's own clock, and the current day's records before its present moment:
    // a read "for the current day" asks from the station's midnight up to now.
    const QDateTime now = at.isValid() ? at
                                       : QDateTime::currentDateTimeUtc().addSecs(qint64(status.clockZoneHours) * 3600
                                                                                 + status.clockSkewSecs);
    const QDate today = now.date();
    const int secsToday = now.time().msecsSinceStartOfDay() / 1000;
    const char *const texts[][2] = {
        {"08", "Попытка установления связи между <FXS001> и <FXS002>"},
        {"16", "Абонент <FXS002> ответил"},
        {"04", "Температура платы выше нормы"},
        {"02", "Потеря синхронизации потока <PRI001>"},
        {"08", "Вызов <FXS001> завершен"},
    };
    for (const char *name : {"APP", "SipServer", "SU"}) {
        QStringList records;
        // Three days, twelve records each, per log name, oldest first.
        for (int day = 2; day >= 0; --day)
            for (int i = 0; i < 12; ++i) {
                // On earlier days, and today after 20:00, times run from 08:00. Otherwise they are
                // spread from midnight to now: with secsToday 3600 they fall at 00:00, 00:05, …
                // 00:55.
                const QTime time = day > 0 || secsToday > 20 * 3600
                                       ? QTime(8 + i, (7 * i) % 60, (13 * i) % 60)
                                       : QTime(0, 0).addSecs(i * secsToday / 12);
                const QDateTime at(today.addDays(-day), time);
                const auto &t = texts[i % 5];
                records << QStringLiteral("%1|%2|%3|%4")
                               .arg(at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), QString::fromLatin1(name),
                                    QString::fromLatin1(t[0]), QString::fromUtf8(t[1]));
            }
        status.logRecordsByName.insert(QString::fromLatin1(name), records);
    }
    status.filterByRequest = true;
    status.recordsPerPart = 10;
    // A compressed read gets each day's records as that day's file.
    const QStringList records = status.logRecordsByName.value(QStringLiteral("APP"));
    for (int day = 2; day >= 0; --day) {
        const QString date = today.addDays(-day).toString(QStringLiteral("dd.MM.yyyy"));
        QByteArray file;
        for (const QString &record : records)
            if (record.startsWith(date))
                file += simLogRecord(record);
        status.gzipFilesByDay.insert(today.addDays(-day), {file});
    }
}
