#include "link/logrecord.h"

#include "frame/bytereader.h"

#include <QTextCodec>

namespace logrecord {

namespace {

// Level codes in a record start at or after this character (behind its time stamp).
constexpr int levelSearchStart = 23;

struct Level { int code; const char *text; const char *rowStart; };
const Level levels[] = {
    {1, "Фатальная ошибка", "<tr bgcolor='magenta'><td>"},
    {2, "Ошибка", "<tr bgcolor='red'><td>"},
    {4, "Предупреждение", "<tr bgcolor='yellow'><td>"},
    {8, "Сообщение", "<tr><td>"},
    {16, "Информация", "<tr><td>"},
    {32, "Отладочная информация", "<tr><td>"},
    {64, "Подробная отладочная информация", "<tr><td>"},
};

QString koi8(const QByteArray &bytes)
{
    static QTextCodec *const codec = QTextCodec::codecForName("KOI8-R");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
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
    QByteArray hex(2, '0');
    hex[0] = digits[value >> 4];
    hex[1] = digits[value & 0x0F];
    return hex;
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
    for (QChar &c : row)
        if (c == QLatin1Char('|') && bars++ >= 3)
            c = QLatin1Char(' ');
    row += QLatin1Char(bars < 3 ? '|' : ' ');

    const char *rowStart = "<tr><td>";
    const int bar = row.indexOf(QLatin1Char('|'), levelSearchStart);
    if (bar >= 0) {
        bool ok = false;
        const int code = row.midRef(bar + 1, 2).toInt(&ok, 10);
        for (const Level &level : levels) {
            if (!ok || level.code != code)
                continue;
            row.replace(bar + 1, 2, QString::fromUtf8(level.text));
            rowStart = level.rowStart;
            break;
        }
    }
    if (checksum != textChecksum(text))
        rowStart = "<tr bgcolor='orange'><td>";

    QString html;
    html.reserve(row.size() + 64);
    html += QLatin1String(rowStart);
    for (const QChar c : qAsConst(row)) {
        switch (c.unicode()) {
        case '|': html += QLatin1String("</td><td>"); break;
        case '&': html += QLatin1String("&amp;"); break;
        case '<': html += QLatin1String("&lt;"); break;
        case '>': html += QLatin1String("&gt;"); break;
        default: html += c; break;
        }
    }
    html += QLatin1String("</td></tr>");
    return html;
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

} // namespace logrecord
