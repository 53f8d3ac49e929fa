/*
 * Decodes WAN port statistics replies into display lines and numbers the parts of one reading.
 * takeReply parses a frame, turns each record into its lines, and either ends the reading or asks
 * for the next part number; start resets that number to 0.
 */
#include "commands/wanstatistics.h"

namespace wanstatistics {

namespace {

// Reads an unsigned big-endian value: bytes 01 02 with width 2 give 258. It does no bounds check;
// recordLines returns early for records under 42 bytes, and the last counter ends at byte 41.
quint32 be(const QByteArray &b, int at, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// Offset and width (2 or 4 bytes) within a record, and the text that takes the value as %1.
struct Counter {
    int offset;
    int width;
    const char *text;
};

// Bytes 22-23 are reserved and not shown.
constexpr Counter Counters[] = {
    {4, 4, " - принято пакетов %1"},
    {8, 2, " - скорость приема пакетов в секунду %1"},
    {10, 4, " - принято байт %1"},
    {14, 2, " - скорость приема данных, байт/с %1"},
    {16, 4, " - потеряно пакетов %1"},
    {20, 2, " - потерянных пакетов в секунду %1"},
    {24, 4, " - запоздавших пакетов %1"},
    {28, 2, " - запоздавших пакетов в секунду %1"},
    {30, 4, " - передано пакетов %1"},
    {34, 2, " - скорость передачи пакетов в секунду %1"},
    {36, 4, " - передано байт %1"},
    {40, 2, " - скорость передачи данных, байт/с %1\n"},
};

// The table is indexed by record byte 2.
const char *const Directions[] = {" - направление вызова: нет данных",
                                  " - направление вызова: входящий",
                                  " - направление вызова: исходящий"};
// The table is indexed by record byte 3.
const char *const States[] = {" - состояние вызова: нет данных или разговор прекращен",
                              " - состояние вызова: инициализация вызова",
                              " - состояние вызова: разговор"};

} // namespace

QStringList recordLines(const QByteArray &record)
{
    QStringList lines;
    if (record.size() < RecordSize)
        return lines;
    lines << QStringLiteral(" Номер удаленной АТС %1").arg(remoteStation(record));
    const quint8 direction = quint8(record.at(2));
    // A value of 3 or more adds no line, but the record still gives its counters.
    if (direction < 3)
        lines << QString::fromUtf8(Directions[direction]);
    const quint8 state = quint8(record.at(3));
    if (state < 3)
        lines << QString::fromUtf8(States[state]);
    for (const Counter &c : Counters)
        lines << QString::fromUtf8(c.text).arg(be(record, c.offset, c.width));
    return lines;
}

int Reading::start()
{
    count = 0;
    return count;
}

Reading::Step Reading::takeReply(const QByteArray &frame, const QDateTime &now)
{
    Step s;
    // Every step starts with the request time line, a NoData one too.
    s.lines << QStringLiteral(" <b>Время запроса: </b> %1").arg(now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    const Reply r = parseReply(frame);
    if (!r.hasLastFlag) {
        // Too short to say whether more follows: asking again could go on for ever.
        s.lines << QStringLiteral("Нет данных для отображения");
        s.outcome = Outcome::NoData;
        return s;
    }
    for (const QByteArray &record : r.records)
        s.lines << recordLines(record);
    // Without the last flag the counter goes on: the first such reply asks for part 1, the next
    // for part 2, until start resets it.
    if (r.last) {
        s.outcome = Outcome::Finished;
    } else {
        s.outcome = Outcome::Next;
        s.nextCount = ++count;
    }
    return s;
}

} // namespace wanstatistics
