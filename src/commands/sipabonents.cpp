/*
 * Keeps one reading of registered SIP subscribers and turns its replies into text. start sets the
 * outstanding slot mask, and each reply's mask clears the bits it answers. Each record becomes
 * three lines, and the reading ends when no bit is left or when a reply clears nothing. The state
 * names, registration dates and mask helpers are free functions that Reading::takeReply uses.
 */
#include "commands/sipabonents.h"

#include <QDateTime>

namespace sipabonents {

namespace {

constexpr int DateSize = 6;

// The table is indexed by the state byte, 0 to 8; states 4 and 5 share the same text.
const char *const StateTexts[] = {"не определено",   "блокирован",      "отключен",
                                  "зарегистрирован", "не используется", "не используется",
                                  "инициализация вызова", "разговор",    "ошибка канала"};

} // namespace

QByteArray fxsMask()
{
    return QByteArray::fromHex("ffffffff000000");
}

QByteArray ipMask()
{
    return QByteArray::fromHex("ffffffffffffff");
}

QString abonentStateText(quint8 state)
{
    // State 7 gives "разговор"; 9 or above gives the fallback below.
    if (state < sizeof(StateTexts) / sizeof(StateTexts[0]))
        return QString::fromUtf8(StateTexts[state]);
    return QStringLiteral("состояние не определено!");
}

QString decodeRegDate(const QByteArray &six)
{
    if (six.size() < DateSize)
        return QString();
    // A zero first byte, which would be year 2000, is taken as no registration.
    if (quint8(six.at(0)) == 0)
        return QStringLiteral("не определено");
    QStringList parts;
    for (int i = 0; i < DateSize; ++i)
        parts << QString::number(quint8(six.at(i)));
    // Bytes 24 3 5 14 7 9 become "2024 3 5 14 7 9" and then "2024.03.05 14:07:09"; a month byte of
    // 13 fails to parse and gives an empty text.
    const QString text = QStringLiteral("20") + parts.join(QLatin1Char(' '));
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy M d h m s"));
    return t.isValid() ? t.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")) : QString();
}

QStringList recordLines(const Record &record)
{
    return {QStringLiteral("<b>Имя SIP-абонента:</b> %1").arg(record.name.toHtmlEscaped()),
            // The first letter is a Latin capital T, as the station's operators know the line.
            QStringLiteral("Tекущее состояние SIP-абонента: %1").arg(abonentStateText(record.state)),
            QStringLiteral("Дата и время последней регистрации: %1\n").arg(decodeRegDate(record.date))};
}

bool clearReceived(QByteArray &outstanding, const QByteArray &received)
{
    bool cleared = false;
    for (int i = 0; i < outstanding.size(); ++i) {
        // A received mask shorter than the outstanding one counts as zero bits there, so those
        // bytes stay outstanding; extra received bytes are ignored.
        const quint8 got = i < received.size() ? quint8(received.at(i)) : 0;
        const quint8 before = quint8(outstanding.at(i));
        const quint8 after = before & quint8(~got);
        // Outstanding FF and received 0F leave F0 and report a clear. Bits that were already clear
        // change nothing.
        cleared = cleared || after != before;
        outstanding[i] = char(after);
    }
    return cleared;
}

bool isEmptyMask(const QByteArray &mask)
{
    for (char c : mask)
        if (c != '\0')
            return false;
    return true;
}

QByteArray Reading::start(bool fxs)
{
    // info is reset so that infoReceived speaks of this reading only.
    active = true;
    info = false;
    type = fxs ? FxsType : IpType;
    mask = fxs ? fxsMask() : ipMask();
    return mask;
}

QString Reading::kindName() const
{
    return type == FxsType ? QStringLiteral("FXS") : QStringLiteral("IP (внешних)");
}

Reading::Step Reading::takeReply(const QByteArray &frame)
{
    Step s;
    if (!active)
        return s;
    const Reply r = parseReply(frame);
    // The mask is updated in place before its result is looked at.
    if (!clearReceived(mask, r.mask)) {
        // A reply that answers nothing still outstanding would be asked again for ever. Its
        // subscribers are of slots answered before (a part answered twice): not listed again.
        s.outcome = Outcome::Incomplete;
        active = false;
        return s;
    }
    for (const Record &rec : r.records)
        s.lines << recordLines(rec);
    // info stays true once any reply of this reading carried records.
    info = info || !r.records.isEmpty();
    s.truncated = r.truncated;
    if (isEmptyMask(mask)) {
        s.outcome = Outcome::Finished;
        active = false;
    } else {
        s.outcome = Outcome::Next;
        // nextMask is what is still outstanding: fxsMask answered by FF FF 00 00 00 00 00 leaves
        // 00 00 FF FF 00 00 00.
        s.nextMask = mask;
    }
    return s;
}

} // namespace sipabonents
