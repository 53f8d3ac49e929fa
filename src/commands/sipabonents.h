#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The registered SIP subscribers answer (function 0x54) and the reading of it slot mask by
// slot mask. Pure: bytes in, texts and the next mask out.
namespace sipabonents {

constexpr int MaskSize = 7;
constexpr int MaskOffset = 5;           // frame offset of the reply's slot mask
constexpr int RecordsOffset = 12;       // frame offset of the first record
constexpr int RecordHeadSize = 8;       // state, six date bytes, name length
constexpr int FxsType = 1;
constexpr int IpType = 5;

QByteArray fxsMask();                   // FF FF FF FF 00 00 00
QByteArray ipMask();                    // FF FF FF FF FF FF FF

QString abonentStateText(quint8 state);
// Six bytes (year - 2000, month, day, hour, minute, second) as "yyyy.MM.dd hh:mm:ss";
// year 0 gives "не определено", a date that does not exist an empty text.
QString decodeRegDate(const QByteArray &six);
// An 8-bit Windows-1251 name, cut at its first zero byte.
QString decodeName(const QByteArray &bytes);

struct Record {
    quint8 state = 0;
    QByteArray date;                // six bytes
    QString name;                   // decoded, not escaped
};
// The three lines of a record for the rich text view; the name is HTML-escaped.
QStringList recordLines(const Record &record);

struct Reply {
    bool hasMask = false;           // the payload holds the whole 7-byte mask
    QByteArray mask;                // 7 bytes, zero when absent
    QList<Record> records;          // whole records inside the payload
    bool truncated = false;         // a record ran past the end of the payload
};
// frame: the whole answer as received, CRC included. Nothing past the payload is read.
Reply parseReply(const QByteArray &frame);

// outstanding &= ~received; true when at least one outstanding bit was cleared.
bool clearReceived(QByteArray &outstanding, const QByteArray &received);
bool isEmptyMask(const QByteArray &mask);

// One reading of one subscriber kind.
class Reading
{
public:
    enum class Outcome {
        Next,           // ask for nextMask
        Finished,       // every requested slot answered
        Incomplete,     // the reply cleared no outstanding slot: stopped, its records not listed
        Dropped,        // no reading runs (cancelled or over): the reply is ignored
    };
    struct Step {
        QStringList lines;          // record lines to append, in order
        Outcome outcome = Outcome::Dropped;
        QByteArray nextMask;
        bool truncated = false;     // a record of the reply was cut off
    };

    // Starts a reading of FXS (true) or external IP subscribers; the mask to ask for first.
    QByteArray start(bool fxs);
    Step takeReply(const QByteArray &frame);
    void cancel() { active = false; }

    bool isActive() const { return active; }
    bool infoReceived() const { return info; }
    int abonentsType() const { return type; }
    QString kindName() const;       // "FXS" or "IP (внешних)"
    QByteArray outstanding() const { return mask; }

private:
    bool active = false;
    bool info = false;
    int type = FxsType;
    QByteArray mask;
};

} // namespace sipabonents
