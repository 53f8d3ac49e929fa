#include "frame/logrecord.h"

#include "frame/bytereader.h"

#include <QTextCodec>

#include <array>

namespace logrecord {

namespace {

// Level codes in a record start at or after this character (behind its time stamp).
constexpr int levelSearchStart = 23;

// The texts are literals, so a row takes them without a conversion of its own.
struct Level { int code; QString text; const char *rowStart; };
const Level levels[] = {
    {1, QStringLiteral("Фатальная ошибка"), "<tr bgcolor='magenta'><td>"},
    {2, QStringLiteral("Ошибка"), "<tr bgcolor='red'><td>"},
    {4, QStringLiteral("Предупреждение"), "<tr bgcolor='yellow'><td>"},
    {8, QStringLiteral("Сообщение"), "<tr><td>"},
    {16, QStringLiteral("Информация"), "<tr><td>"},
    {32, QStringLiteral("Отладочная информация"), "<tr><td>"},
    {64, QStringLiteral("Подробная отладочная информация"), "<tr><td>"},
};

// KOI8-R is one byte a character: the codec decodes each byte once, into a table, since a
// codec call per record costs more than the rest of its row (a converted log has millions).
QString koi8(const QByteArray &bytes)
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars;
        QTextCodec *const codec = QTextCodec::codecForName("KOI8-R");
        for (int b = 0; b < 256; ++b) {
            const QString c = codec ? codec->toUnicode(QByteArray(1, char(b))) : QString(QChar(b));
            chars[size_t(b)] = c.size() == 1 ? c.at(0) : QChar(QChar::ReplacementCharacter);
        }
        return chars;
    }();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes)
        *out++ = table[quint8(c)];
    return text;
}

} // namespace

LogFormat formatForMask(int mask)
{
    switch (mask) {
    case 0: case 1: return LogFormat::Records;
    case 6: case 7: case 22: case 23: return LogFormat::Gzip;
    default: return LogFormat::Ignored;
    }
}

QByteArray byteToHex(quint8 value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char hex[2] = {digits[value >> 4], digits[value & 0x0F]};
    return QByteArray(hex, 2);
}

QByteArray textChecksum(const QByteArray &text)
{
    quint8 sum = 0;
    for (const char c : text)
        sum = quint8(sum + quint8(c));
    return byteToHex(sum);
}

QString recordRow(const QByteArray &text, const QByteArray &checksum)
{
    // Fields 0..2 keep their bar, later ones are joined by blanks (the last field too), so a
    // bar inside the message text does not open a new cell. The level field is found in the
    // station's own text; station text is escaped only afterwards, cell by cell, so that an
    // escape cannot move the place where the level is looked for.
    QString row = koi8(text);
    int bars = 0;
    for (int at = row.indexOf(QLatin1Char('|')); at >= 0; at = row.indexOf(QLatin1Char('|'), at + 1))
        if (bars++ >= 3)
            row[at] = QLatin1Char(' ');
    row += QLatin1Char(bars < 3 ? '|' : ' ');

    const char *rowStart = "<tr><td>";
    const int bar = row.indexOf(QLatin1Char('|'), levelSearchStart);
    if (bar >= 0) {
        bool ok = false;
        const int code = row.midRef(bar + 1, 2).toInt(&ok, 10);
        for (const Level &level : levels) {
            if (!ok || level.code != code)
                continue;
            row.replace(bar + 1, 2, level.text);
            rowStart = level.rowStart;
            break;
        }
    }
    if (checksum != textChecksum(text))
        rowStart = "<tr bgcolor='orange'><td>";

    QString html;
    html.reserve(row.size() + 96);
    html += QLatin1String(rowStart);
    // Plain text goes over in runs, up to each character that needs a markup of its own.
    const QChar *run = row.constData();
    const QChar *const end = run + row.size();
    for (const QChar *c = run; c != end; ++c) {
        const char *markup = nullptr;
        switch (c->unicode()) {
        case '|': markup = "</td><td>"; break;
        case '&': markup = "&amp;"; break;
        case '<': markup = "&lt;"; break;
        case '>': markup = "&gt;"; break;
        default: continue;
        }
        html.append(run, int(c - run)).append(QLatin1String(markup));
        run = c + 1;
    }
    html.append(run, int(end - run));
    html += QLatin1String("</td></tr>");
    return html;
}

QString tableOpening()
{
    QString text = QStringLiteral("<table align = \"center\" border = \"2\" bordercolor = \"grey\" "
                                  "cellpadding = \"5\" cellspacing = \"2\">\n<tr>");
    for (const char *heading : {"<b>Дата/время</b>", "<b>Идентификатор</b>", "<b>Тип</b>", "<b>Сообщение</b>"})
        text += QStringLiteral("<th align = \"center\">") + QString::fromUtf8(heading) + QStringLiteral("</th>");
    text += QStringLiteral("</tr>\n");
    return text;
}

Part readPart(const QByteArray &frame)
{
    Part part;
    const int end = frame::payloadEnd(frame);
    if (end < PartHeadSize)
        return part;
    part.hasHead = true;
    part.status = frame::byteAt(frame, 4);
    part.lastPart = frame::byteAt(frame, 6);
    part.countOrFile = frame::byteAt(frame, 7);
    part.body = frame.mid(PartHeadSize, end - PartHeadSize);
    part.complete = end == DATSMsg::HeaderSize + DATSMsg::payloadLength(frame);
    return part;
}

RecordWalk walkRecords(const QByteArray &frame)
{
    RecordWalk walk;
    const int end = frame::payloadEnd(frame);
    if (end < 8) {
        walk.error = QStringLiteral("Ответ на запрос журнала короче заголовка: %1 байт").arg(end);
        return walk;
    }
    const int count = static_cast<quint8>(frame.at(7));
    int pos = 8;
    for (int i = 0; i < count; ++i) {
        const int length = pos < end ? static_cast<quint8>(frame.at(pos)) : -1;
        if (length < 0 || pos + 1 + length > end) {
            walk.error = QStringLiteral("Запись журнала %1 из %2 выходит за пределы сообщения").arg(i + 1).arg(count);
            return walk;
        }
        const QByteArray record = frame.mid(pos + 1, length);
        const int textLength = qMax(0, length - 2);
        walk.rows.append(recordRow(record.left(textLength), record.mid(textLength)));
        pos += length + 1;
    }
    return walk;
}

QDateTime recordTime(const QByteArray &text)
{
    constexpr int stampLength = 19;
    if (text.size() < stampLength)
        return QDateTime();
    return QDateTime::fromString(QString::fromLatin1(text.constData(), stampLength),
                                 QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString recordsMisfit(const QByteArray &frame, const QDateTime &from, const QDateTime &to)
{
    const int end = frame::payloadEnd(frame);
    if (end < 8 || !from.isValid() || !to.isValid() || to < from)
        return QString();
    // Equal times ask for the calendar day they begin: 00:00 to 24:00 of it.
    const QDateTime first = from == to ? QDateTime(from.date(), QTime(0, 0), from.timeSpec()) : from;
    const QDateTime last = from == to ? first.addDays(1) : to;
    const int count = static_cast<quint8>(frame.at(7));
    int pos = 8;
    for (int i = 0; i < count && pos < end; ++i) {
        const int length = static_cast<quint8>(frame.at(pos));
        if (pos + 1 + length > end)
            break;      // the walk of the rows says so
        const QDateTime at = recordTime(frame.mid(pos + 1, qMax(0, length - 2)));
        pos += length + 1;
        if (at.isValid() && (at < first || at > last))
            return QStringLiteral("Запись журнала %1 вне запрошенного интервала")
                .arg(at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    }
    return QString();
}

bool startsGzipMember(const QByteArray &bytes)
{
    return bytes.size() >= 3 && quint8(bytes.at(0)) == 0x1f && quint8(bytes.at(1)) == 0x8b && quint8(bytes.at(2)) == 8;
}

} // namespace logrecord
