#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Pure decoding of a station's status answer (function code 0x47): the station status, the
// data code and its block (logging data, the detailed status record with its block
// descriptors and ПСС detail, the component checksums, the start time). Bytes go in, an
// ordered list of outputs comes out; SERIALPORTS turns each output into its signal.
namespace statusrecord {

struct StatusOutput
{
    enum Kind {
        Console,        // WriteInConsole(level, text)
        StatusMarker,   // takeStatusMarker(number)
        StationStatus,  // changeDATCStat(number)
        SerialNumber,   // WriteDATSSN(text)
        Revision,       // WriteDATSRevision(text)
        InsideTemp,     // DATCInsideTemp(text)
        WorkMode,       // current_WorkMode(number)
        TimeZone,       // setDATSTimeZone(number)
        LogNotice,      // WriteLogNotice(list)
        StationType,    // checkCATSType(number)
        StationClock,   // setLastTimeInDATS(text, hint, reset, clockError)
        Diod,           // setDiodNewValue(number, backColor, frontColor, blink, period)
        CurError,       // WriteCurError(text)
        Relay,          // relayState(text, number)
        Checksums,      // takeATSCRC(bytes)
        StartTime,      // takeDATSStartTime(dateTime)
    };

    Kind kind = Console;
    int level = 0;
    int number = 0;
    QString text;
    QStringList list;
    QString backColor;
    QString frontColor;
    bool blink = false;
    int period = 0;
    bool hint = false;
    bool reset = false;
    uint clockError = 0;
    QByteArray bytes;
    QDateTime dateTime;
};
using StatusOutputs = QVector<StatusOutput>;

// What the clock check needs from outside: the zone the station clock runs in, the error
// limit, and the current UTC time.
struct ClockSettings
{
    int mskTimeZone = 3;
    uint timingError = 60;
    QDateTime nowUtc;
};

constexpr int fixedFieldsSize = 20;
constexpr int descriptorSize = 5;
constexpr int pssDescriptorSize = 101;
constexpr int pssDetailSize = 96;
constexpr int lampCount = 38;
constexpr int checksumsSize = 96;
constexpr int startTimeSize = 6;
constexpr int clockSize = 6;

// The whole status answer, in the order the workstation reports it. Without `asked` the answer
// is no request's (or not the one it pairs with): it shows the station's state, and the
// checksums or start time it carries are named but not decoded.
StatusOutputs readStatus(const QByteArray &frame, const ClockSettings &clock, bool asked = true);

// The station status line shared by the status and log answers (frame byte 4).
StatusOutput stationStatusLine(quint8 status);

// Data code blocks of the status answer.
void decodeLogInfo(const QByteArray &frame, StatusOutputs &out);
void decodeATSCRC(const QByteArray &frame, StatusOutputs &out);
void decodeDATSStartTime(const QByteArray &frame, StatusOutputs &out);
void decodeDetailedState(const QByteArray &frame, const ClockSettings &clock, StatusOutputs &out);

// The start time from its six bytes (year within the century, month, day, hour, minute,
// second); invalid when they do not form a date and time.
QDateTime startTimeFromBytes(const QByteArray &six);

// Fixed fields of the detailed status data (offsets from its first byte). Each needs its
// bytes to be present; the record walk checks that first.
void decodeSerialNumber(const QByteArray &data, StatusOutputs &out);
void decodeRevision(const QByteArray &data, StatusOutputs &out);
void decodeInsideTemp(const QByteArray &data, StatusOutputs &out);
void decodeCurrentMode(const QByteArray &data, StatusOutputs &out);
void decodePrescribedMode(const QByteArray &data, StatusOutputs &out);
void decodeSchedulerState(const QByteArray &data, StatusOutputs &out);
void decodeSchedulerNotices(const QByteArray &data, StatusOutputs &out);
void decodeControlSystemExchange(const QByteArray &data, StatusOutputs &out);
void decodeSIPServerState(const QByteArray &data, StatusOutputs &out);
void decodeDATSType(const QByteArray &data, StatusOutputs &out);
void decodeDATSTime(const QByteArray &clockBytes, quint8 timeZone, const ClockSettings &clock,
                    StatusOutputs &out);

// Block descriptors (statusblocks.cpp). decodeBlockDescriptor decodes the descriptor at
// offset and advances offset by its length; it returns false (and decodes nothing) when the
// descriptor runs past the end of data.
bool decodeBlockDescriptor(const QByteArray &data, int &offset, quint8 stationType, StatusOutputs &out);
void decodeBlockState(const QByteArray &descriptor, StatusOutputs &out);
void decodePSSBlockState(const QByteArray &descriptor, quint8 stationType, StatusOutputs &out);
void decodeErrorsAndCounters(const QByteArray &detail, quint8 stationType, StatusOutputs &out);

// Lamps: one lamp code to its colours and blinking; the 38 codes of a ПСС detail in lamp order.
StatusOutput decodeDiodes(quint8 code, int diodNumber);
QByteArray lampCodesInOrder(const QByteArray &detail, quint8 stationType);

QString decodeCP1251Text(const QByteArray &bytes);

} // namespace statusrecord
