#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// One entry of the simulated station's configuration table.
struct SimConfigParam
{
    QString component;
    QString name;
    QByteArray value;
};

// A registered SIP subscriber as the station reports it.
struct SimSipAbonent
{
    quint8 state = 3;               // 3 registered
    QByteArray registered;          // 6 bytes: year - 2000, month, day, hour, minute, second
    QByteArray name;                // 8-bit text
};

// The simulated station's answers to the ordinary requests (configuration read and write,
// work mode, date and time, WAN statistics, SIP subscribers, log deletion, service
// information, reboot), from its own state.
struct SimOrdinaryState
{
    quint8 status = 1;              // station status byte of every answer
    int stationType = 102;          // 103 counts a component's parameters in one byte, others in two

    // Configuration table, served by the read in blocks of configBlockSize parameters and
    // updated by parameter writes, one by one (0x41) and packed (0x42). A packed component
    // block is taken in whole: its messages are collected from the one with the first-message
    // sign (sequence 0) through consecutive sequences (255 wraps to 0) to the one that ends
    // the block, then applied; a gap or a stray continuation is refused and the block dropped.
    // A workstation that hears no answer in time sends the same message again: a message equal
    // byte for byte to the last one accepted (so of the same sequence number) is such a repeat,
    // answered again as before and not applied twice; it is counted in fastRepeats and kept out
    // of the per-message lists below. Any other message out of sequence, one that repeats an
    // older sequence number or the last one with other content, is refused.
    // A write whose checksum entry CFGCRCVALUE comes with apply mode 4 (packed) or service
    // block 4 (one by one) makes the station restart: it answers, then closes the link.
    // A read request names its block by its sequence byte (the first request, with the first sign,
    // is block 0 whatever its byte; each later sequence one block on, 255 wrapping to 0): a copy of
    // a request, sent again when its answer was slow, gets that request's block once more.
    QList<SimConfigParam> config;
    int configBlockSize = 16;
    int configBlock = -1;                       // the block last served; -1: none yet
    int configSequence = 0;                     // the sequence byte that asked for it
    QList<int> configReadSequences;             // request sequence byte of every read request
    QList<int> setParamServiceBlocks;           // service block of every 0x41 write
    QList<int> fastSequences;                   // sequence byte of every packed message but repeats
    QList<int> fastFirstSigns;                  // first-message sign of every packed message but repeats
    QList<int> fastApplyModes;                  // apply mode of every packed message but repeats
    QList<int> fastLastInBlock;                 // block-end sign of every packed message but repeats
    QString fastComponent;                      // the packed block being collected
    QList<QPair<QString, QByteArray>> fastBlock;
    int fastNextSequence = -1;                  // -1: no block open
    int fastRefused = 0;                        // packed messages refused for their sequence
    QByteArray fastLastTaken;                   // the last packed message accepted, as received
    QByteArray fastLastAnswer;                  // and the answer it got
    int fastRepeats = 0;                        // repeats of it answered again
    int configRestarts = 0;                     // restarts after a write that changed the network

    quint8 workMode = 3;
    QDateTime clock;                            // the last time set, as the station reads it

    // WAN statistics: 42-byte records, served wanRecordsPerAnswer at a time; a request's part
    // counter names the part it gets (0 the first), a copy's too.
    QList<QByteArray> wanRecords;
    int wanRecordsPerAnswer = 2;
    int wanPart = -1;                           // the part last served; -1: none yet

    // A faulty station: every configuration read request and every WAN statistics request but a
    // first one gets the block or part after the one served last, whatever it asks, so a copy of
    // a request gets the next block or part.
    bool servesNextPart = false;

    // SIP subscribers by slot (0 .. 55; slot 0 is the high bit of the first mask byte).
    // One answer covers at most sipSlotsPerAnswer of the requested slots.
    QMap<int, SimSipAbonent> sipAbonents;
    int sipSlotsPerAnswer = 16;
    // A faulty station: every answer after the first repeats the first one (same slots, same
    // records), whatever is asked.
    bool sipRepeatFirstAnswer = false;
    QByteArray sipFirstAnswer;                  // payload of the first answer (kept by the simulator)
    // A station that stops short: every answer after the first names no slot and no subscriber.
    bool sipStopsShort = false;

    // Logs present per log name and day; days not yet read completely cannot be deleted. A
    // deleted day is gone from the list, and a compressed read of it gets nothing.
    QMap<QString, QList<QDate>> logDays;
    QMap<QString, QList<QDate>> unreadLogDays;
    QList<QPair<QString, QDate>> deletedLogs;

    // Service information: fragments are joined in counter order; a complete file must end
    // in the 32 hex digits of the MD5 of the rest. serviceApplyFails makes a sound file fail
    // to apply. A fragment equal byte for byte to the last one taken is a resend, answered as
    // before and joined once, as with the packed parameter messages.
    QByteArray serviceBuffer;
    int serviceNextMarker = 0;
    bool serviceApplyFails = false;
    QList<QByteArray> serviceFiles;             // files received whole and sound
    QList<int> serviceFileCodes;
    QByteArray serviceLastTaken;                // the last fragment taken, as received
    QByteArray serviceLastAnswer;               // and the answer it got
    int serviceRepeats = 0;                     // repeats of it answered again

    int rebootCount = 0;
};

// The station error bytes of a service information answer.
constexpr char SimServiceChecksumError = '*';
constexpr char SimServiceApplyError = '+';

// Something to show in the demo run: two remote stations in the WAN statistics (one per
// answer) and a few registered SIP subscribers with Cyrillic names.
void simFillDemoCommands(SimOrdinaryState &state);

// request: a received request frame without its CRC. Returns true when the function code is
// one of these; the answer frames (without CRC) are appended to answers, and closeAfter is set
// when the station closes the connection after answering.
// A small configuration of a station type with its checksum entry, for the demo run.
QList<SimConfigParam> simDefaultConfig(int stationType);
// The checksum a configuration carries as CFGCRCVALUE: MD5 over component, name and value of
// every other entry, in order.
QByteArray simConfigChecksum(const QList<SimConfigParam> &config);

bool simAnswerOrdinary(SimOrdinaryState &state, const QByteArray &request,
                       QList<QByteArray> &answers, bool &closeAfter);

// The parameter a one-parameter write (0x41, without CRC) sets; empty for any other request.
QString simSetParamName(const QByteArray &request);
