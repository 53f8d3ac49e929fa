#pragma once

#include "link/sipreply.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The reading of the registered SIP subscribers slot mask by slot mask (the answer itself:
// link/sipreply.h). Pure: bytes in, texts and the next mask out.
namespace sipabonents {

constexpr int FxsType = 1;
constexpr int IpType = 5;

QByteArray fxsMask();                   // FF FF FF FF 00 00 00
QByteArray ipMask();                    // FF FF FF FF FF FF FF

QString abonentStateText(quint8 state);
// Six bytes (year - 2000, month, day, hour, minute, second) as "yyyy.MM.dd hh:mm:ss";
// year 0 gives "не определено", a date that does not exist an empty text.
QString decodeRegDate(const QByteArray &six);
// The three lines of a record for the rich text view; the name is HTML-escaped.
QStringList recordLines(const Record &record);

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
