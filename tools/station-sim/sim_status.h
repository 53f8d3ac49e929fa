#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>

// The error byte a refusal answers with where none is asked for: the request refused ("Отказ
// выполнения запроса"), never "busy" (4), which reads as a station that may take it later.
constexpr quint8 SimRefusalError = 5;

// One block descriptor of the detailed status record (the ПСС block has its detail too).
struct SimBlock
{
    quint8 id = 2;
    quint8 characteristic = 1;
    quint8 currentMode = 3;
    quint8 prescribedMode = 3;
    quint8 state = 8;
};

// The simulated station's answers to status requests (0x47: detailed record, checksums,
// start time) and log reads (0x46: KOI8-R records or gzip pieces), from its own state.
struct SimStatusState
{
    static QByteArray defaultLamps()
    {
        QByteArray codes(38, char(0x02));
        codes[0] = char(0x12);      // green, blinking to black once a second
        codes[3] = char(0x00);      // failure lamp: dark
        codes[5] = char(0x22);      // WAN: green, blinking fast
        return codes;
    }

    // ---- status answer head ----
    quint8 stationStatus = 1;
    // Data code of each part of a plain status read, in order; the last part carries the
    // last-part marker. Code 1 parts carry logInfo, code 4 parts the detailed record.
    QList<int> statusDataCodes = {4};
    QByteArray logInfo = QByteArray::fromHex("0102030405");

    // ---- detailed record, fixed fields ----
    QByteArray serialNumber = QByteArray::fromHex("001aff03");
    quint8 revision = 6;            // what the workstation expects of types 104-106 (103: 5)
    qint8 temperature = 37;
    quint8 currentMode = 3;
    quint8 prescribedMode = 3;
    quint8 schedulerState = 1;
    quint8 notices = 0x07;          // a 0 bit announces an unread log
    quint8 timeZone = 3;            // hours east of UTC, sent in bits 7..2
    quint8 controlSystem = 1;
    quint8 sipServer = 1;
    int stationType = 102;          // keep equal to the StationSim's type
    // The clock reads UTC + clockZoneHours + clockSkewSecs, unless clockBytes (6 raw bytes) is set.
    int clockZoneHours = 3;
    int clockSkewSecs = 0;
    QByteArray clockBytes;

    // ---- detailed record, block descriptors ----
    bool withPss = true;
    SimBlock pssBlock = SimBlock{1, 1, 3, 3, 16};
    // Lamp codes in lamp order 0..37: steady green, but the first lamp blinks slowly, the
    // failure lamp is dark and the WAN lamp blinks fast, so that a demo shows all three kinds.
    QByteArray lamps = defaultLamps();
    QByteArray errorCode = "00";                    // two characters
    quint8 relays = 0x01;                           // bits 1..0 relay 1, bits 5..4 relay 3
    QByteArray packets = "1F";                      // hexadecimal texts of the counters
    QByteArray kbytes = "00C8";
    QByteArray lost = "05";
    QList<SimBlock> blocks;                         // 5-byte descriptors after the ПСС one

    // ---- checksums (data code 6) and start time (data code 7) ----
    QByteArray checksums = QByteArray(96, char(0xA5));
    int checksumsSent = 96;         // fewer: a short answer that holds only the first bytes
    QByteArray startTime = QByteArray::fromHex("17030c080509");

    // ---- logs ----
    QStringList logRecords;         // record texts, sent in KOI8-R
    // Records per log name ("APP", "SipServer", ...); a name listed here is served from its own
    // list instead of logRecords.
    QMap<QString, QStringList> logRecordsByName;
    // Serve only the records inside the request's range [first, second) (equal times: the
    // calendar day of first) whose level bit is in the request's level mask; a record's text
    // starts "dd.MM.yyyy hh:mm:ss|id|level|".
    bool filterByRequest = false;
    QSet<int> badChecksumRecords;   // indexes of records sent with a wrong checksum
    int recordsPerPart = 10;
    QList<QByteArray> gzipFiles;    // plain contents; each is sent gzip-compressed (file index = position)
    QList<QByteArray> gzipRawFiles; // sent as they are instead (already compressed, or spoiled on purpose)
    // Plain contents per day; when set, a compressed read is served the files of the day its
    // range starts on (none for a day not listed, nor for a day its log does not hold: see
    // simAnswerStatus) instead of gzipFiles.
    QMap<QDate, QList<QByteArray>> gzipFilesByDay;
    int gzipPieceSize = 1000;
    // A compressed read's last piece goes without the last-part marker, and an answer of its own
    // with the marker and no piece ends the read.
    bool gzipEmptyLastPart = false;
    // Days whose first-part log request is refused with exception answer refuseLogError (the
    // day a request's range starts on).
    QSet<QDate> refuseLogDays;
    quint8 refuseLogError = SimRefusalError;

    // ---- what happened (for tests) ----
    QList<int> statusPartNumbers;   // part number byte of every plain status request
    QList<int> logMasks;            // mask of every first-part log request
    QStringList logNames;           // log name of every first-part log request
    QList<QByteArray> logRanges;    // the 12 time bytes of every first-part log request
    QList<int> logLevelMasks;       // level mask of every first-part log request
    int logNextRequests = 0;        // next-part log requests answered
    int logClosingRequests = 0;     // closing log requests answered

    // ---- progress (kept by the simulator) ----
    int nextStatusPart = 0;
    int logMask = -1;
    int nextLogPart = 0;
    // The last log request and its answer: a resent request (the same bytes again) is answered
    // as it was the first time, not with the next part.
    QByteArray lastLogRequest;
    QByteArray lastLogAnswer;
    QList<QPair<int, QByteArray>> gzipPieces;
    QStringList servedRecords;      // the records of the running read
    QList<int> servedBad;           // their indexes in the source list
};

// request: a received request frame without its CRC. Returns true when the function code is
// one of these; the answer frames (without CRC) are appended to answers.
// heldLogDays: the days each log holds, by log name (SimOrdinaryState::logDays, which a
// deletion shrinks); a compressed read of a listed log is served gzipFilesByDay only for the
// days it holds. Logs not listed are served every day.
bool simAnswerStatus(SimStatusState &state, const QByteArray &request, QList<QByteArray> &answers,
                     const QMap<QString, QList<QDate>> &heldLogDays = {});

// An answer frame without its CRC: station byte, function code, payload length, payload.
QByteArray simAnswerFrame(quint8 station, quint8 code, const QByteArray &payload);

// The head of a status or log answer: station status, unread byte, last-part marker, then the
// data code (status) or the record count / gzip file index (log).
QByteArray simAnswerHead(quint8 stationStatus, quint8 lastMarker, quint8 fourth);

// A date-time as the six clock bytes of the detailed record (year - 2000 first).
QByteArray simClockBytes(const QDateTime &t);

// The detailed status data (the bytes after the length byte N) as the station would send it now.
QByteArray simDetailedRecord(const SimStatusState &state, const QDateTime &nowUtc);

// One log record as sent: [R][KOI8-R text][two hex digits of its byte sum], spoiled if asked.
QByteArray simLogRecord(const QString &text, bool badChecksum = false);

// A gzip file (RFC 1952) of data, made with zlib.
QByteArray simGzip(const QByteArray &data);

// Demo logs: records of the last three days of the station's clock in each of the three logs
// (served by requested range and level mask), and for the compressed reads one file a day.
// at: the station's present moment by its own clock (invalid: its clock now), for a run that
// must come out the same whatever the time of day.
void simFillDemoLogs(SimStatusState &status, const QDateTime &at = QDateTime());
