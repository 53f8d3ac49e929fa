/*
 * Decodes a station's status answer into an ordered list of outputs. readStatus checks that the
 * header is present and emits the status marker (byte 6) and the station status (byte 4). It then
 * dispatches on the data code in byte 7 to the logging, detailed state, checksum or start time
 * decoder. The detailed state decoder first runs a table of fixed-field decoders, each only once
 * its bytes are present. It then checks the station clock against ClockSettings and walks the
 * block descriptors through decodeBlockDescriptor. Every decoder appends to the same StatusOutputs
 * vector, so the order of the calls is the order of the outputs.
 */
#include "link/statusrecord_p.h"

#include <QTextCodec>

#include <limits>

namespace statusrecord {

using namespace detail;

namespace {

// Clock errors above this many seconds ask the panel for a time reset, whatever the limit.
constexpr uint timeResetLimit = 90;

// Builds an output that carries only a number, for kinds such as StatusMarker, WorkMode, TimeZone
// and StationType.
StatusOutput valueOutput(StatusOutput::Kind kind, int number)
{
    StatusOutput o;
    o.kind = kind;
    o.number = number;
    return o;
}

// Builds an output that carries only text, for the serial number, revision and inside temperature.
StatusOutput textOutput(StatusOutput::Kind kind, const QString &text)
{
    StatusOutput o;
    o.kind = kind;
    o.text = text;
    return o;
}

// Lines of a 1 'В работе' / 2 'Предупреждение' / 3 'Ошибка' state field.
StatusOutput stateLine(const QString &title, quint8 value)
{
    // Unlike stationStatusLine, value 2 is reported here at Warning level. Any value outside 1 to
    // 3 gives an Error line that shows the raw number.
    switch (value) {
    case 1: return console(loglevel::Info, title + QStringLiteral(": 'В работе' (1)"));
    case 2: return console(loglevel::Warning, title + QStringLiteral(": 'Предупреждение' (2)"));
    case 3: return console(loglevel::Error, title + QStringLiteral(": 'Ошибка' (3)"));
    default: return console(loglevel::Error, title + QStringLiteral(" не определено: %1").arg(value));
    }
}

// Zero-pads to two digits, so 7 gives "07". Values of 100 or more keep all their digits.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Year within the century, month, day, hour, minute, second; invalid when they are not a
// date and time of this century.
QDateTime fromSixBytes(const QByteArray &six, Qt::TimeSpec spec)
{
    // A year byte above 99 is rejected because 2000 plus it would leave the century. QDate and
    // QTime check the other fields, so month 13, February 30 or hour 24 each give an invalid
    // QDateTime.
    if (six.size() < clockSize || byteAt(six, 0) > 99)
        return QDateTime();
    const QDate date(2000 + byteAt(six, 0), byteAt(six, 1), byteAt(six, 2));
    const QTime time(byteAt(six, 3), byteAt(six, 4), byteAt(six, 5));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The caller picks the spec: the start time is taken as local time, while the station clock is
    // taken as a UTC label.
    return QDateTime(date, time, spec);
}

} // namespace

StatusOutput stationStatusLine(quint8 status)
{
    // Status 2 is logged at Info here, while stateLine logs the same value at Warning.
    switch (status) {
    case 1: return console(loglevel::Info, QStringLiteral("ЦАТС статус: 'В работе' (1)"));
    case 2: return console(loglevel::Info, QStringLiteral("ЦАТС статус: 'Предупреждение' (2)"));
    case 3: return console(loglevel::Error, QStringLiteral("ЦАТС статус: 'Ошибка' (3)"));
    default: return console(loglevel::Error, QStringLiteral("ЦАТС статус не определен: %1").arg(status));
    }
}

StatusOutputs readStatus(const QByteArray &frame, const ClockSettings &clock, bool asked)
{
    StatusOutputs out;
    // Bytes 4, 6 and 7 are read below, so any payload shorter than 8 bytes stops here with only
    // the error line.
    const int end = payloadEnd(frame);
    if (end < 8) {
        out.append(console(loglevel::Error,
                           QStringLiteral("Ответ на запрос статуса ЦАТС короче заголовка: %1 байт").arg(end)));
        return out;
    }
    // The order is the marker, then the status value, then its console line. A receiver that
    // handles outputs in sequence sees them in this order.
    out.append(valueOutput(StatusOutput::StatusMarker, byteAt(frame, 6)));
    out.append(valueOutput(StatusOutput::StationStatus, byteAt(frame, 4)));
    out.append(stationStatusLine(byteAt(frame, 4)));

    const quint8 code = byteAt(frame, 7);
    switch (code) {
    case 0:
        out.append(console(loglevel::Info, QStringLiteral("Код данных: 'Дополнительные данные отстутствуют' (0)")));
        break;
    case 1:
        out.append(console(loglevel::Info, QStringLiteral("Код данных: 'Информация для протоколирования' (1)")));
        decodeLogInfo(frame, out);
        break;
    case 4:
        out.append(console(loglevel::Info, QStringLiteral("Код данных: 'Подробная информаця о состоянии ЦАТС' (4)")));
        decodeDetailedState(frame, clock, out);
        break;
    case 6:
        out.append(console(loglevel::Info, QStringLiteral("Код данных: 'Контрольная сумма ЦАТС' (6)")));
        // Without asked, checksum and start time answers are named in the console but produce no
        // Checksums or StartTime output.
        if (asked)
            decodeATSCRC(frame, out);
        break;
    case 7:
        out.append(console(loglevel::Info, QStringLiteral("Код данных: 'Дата и время начала работы ЦАТС' (7)")));
        if (asked)
            decodeDATSStartTime(frame, out);
        break;
    default:
        out.append(console(loglevel::Error, QStringLiteral("Код данных не определен: %1").arg(code)));
        break;
    }
    return out;
}

void decodeLogInfo(const QByteArray &frame, StatusOutputs &out)
{
    const int end = payloadEnd(frame);
    // Byte 8 is the declared length n. present is the count of bytes actually there, clamped to
    // the range 0 to n. Example: with end 12 and n 5, present is 3, so three bytes are shown in
    // hex, followed by an "incomplete: 3 of 5" error.
    const int n = end > 8 ? byteAt(frame, 8) : 0;
    const int present = qBound(0, end - 9, n);
    out.append(console(loglevel::Info, QStringLiteral("Данные для протоколирования: ")
                                      + QString::fromLatin1(frame.mid(9, present).toHex())));
    if (present < n)
        out.append(console(loglevel::Error, QStringLiteral("Данные для протоколирования неполные: %1 байт из %2")
                                            .arg(present).arg(n)));
}

void decodeATSCRC(const QByteArray &frame, StatusOutputs &out)
{
    const int end = payloadEnd(frame);
    // A short answer still hands over what it holds: the window shows the blocks present.
    const int present = qBound(0, end - 8, checksumsSize);
    // present is clamped to 0 to 96, so a payload ending at 50 yields 42 bytes. The Checksums
    // output is appended even when the bytes are partial or empty.
    const QByteArray sums = frame.mid(8, present);
    if (present < checksumsSize)
        out.append(console(loglevel::Error, QStringLiteral("Контрольная сумма ЦАТС неполная: %1 байт из %2")
                                            .arg(present).arg(checksumsSize)));
    else
        out.append(console(loglevel::Info, QStringLiteral("Контрольная сумма ЦАТС: ") + QString::fromLatin1(sums.toHex())));
    StatusOutput o;
    o.kind = StatusOutput::Checksums;
    o.bytes = sums;
    out.append(o);
}

QDateTime startTimeFromBytes(const QByteArray &six)
{
    return fromSixBytes(six, Qt::LocalTime);
}

void decodeDATSStartTime(const QByteArray &frame, StatusOutputs &out)
{
    const int end = payloadEnd(frame);
    // Six bytes must follow byte 8. A payload ending at 11 reports "3 of 6", and no StartTime
    // output is produced.
    if (end < 8 + startTimeSize) {
        out.append(console(loglevel::Error, QStringLiteral("Дата и время начала работы ЦАТС неполные: %1 байт из %2")
                                            .arg(qMax(0, end - 8)).arg(startTimeSize)));
        return;
    }
    const QByteArray six = frame.mid(8, startTimeSize);
    const QDateTime start = startTimeFromBytes(six);
    if (start.isValid()) {
        out.append(console(loglevel::Info, QStringLiteral("Дата и время начала работы ЦАТС: ")
                                          + start.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"))));
    } else {
        out.append(console(loglevel::Error, QStringLiteral("Дата и время начала работы ЦАТС недопустимы: %1")
                                            .arg(QString::fromLatin1(six.toHex(' ')))));
    }
    // StartTime is emitted even when the bytes are not a valid date, and its dateTime is then
    // invalid.
    StatusOutput o;
    o.kind = StatusOutput::StartTime;
    o.dateTime = start;
    out.append(o);
}

void decodeDetailedState(const QByteArray &frame, const ClockSettings &clock, StatusOutputs &out)
{
    const int end = payloadEnd(frame);
    // The declared length and its clamping work as in decodeLogInfo. A short record is reported
    // but still decoded as far as its bytes go.
    const int n = end > 8 ? byteAt(frame, 8) : 0;
    const QByteArray data = frame.mid(9, qBound(0, end - 9, n));
    if (data.size() < n)
        out.append(console(loglevel::Error, QStringLiteral("Подробная информация о состоянии ЦАТС неполная: %1 байт из %2")
                                            .arg(data.size()).arg(n)));

    using FieldDecoder = void (*)(const QByteArray &, StatusOutputs &);
    // bytesNeeded is one past the highest data byte its decoder reads. decodeSerialNumber reads
    // bytes 0 to 3 and needs 4. decodeSchedulerNotices reads bytes 9 and 10 and needs 11. The
    // order of the table is the order of the outputs.
    struct Field { int bytesNeeded; FieldDecoder decode; };
    static const Field fields[] = {
        {4, decodeSerialNumber},         {5, decodeRevision},         {6, decodeInsideTemp},
        {7, decodeCurrentMode},          {8, decodePrescribedMode},   {9, decodeSchedulerState},
        {11, decodeSchedulerNotices},    {12, decodeControlSystemExchange},
        {13, decodeSIPServerState},      {14, decodeDATSType},
    };
    for (const Field &field : fields) {
        // The first field whose bytes are missing ends the record. The later fields, the clock
        // check and all block descriptors are then skipped.
        if (data.size() < field.bytesNeeded) {
            out.append(console(loglevel::Error, QStringLiteral("Поля состояния ЦАТС после байта %1 отсутствуют")
                                                .arg(data.size())));
            return;
        }
        field.decode(data, out);
    }
    // The clock occupies bytes 14 to 19, so it needs all 20 fixed bytes. The station type in byte
    // 13 was already checked by the field table.
    if (data.size() < fixedFieldsSize) {
        out.append(console(loglevel::Error, QStringLiteral("Поля состояния ЦАТС после байта %1 отсутствуют")
                                            .arg(data.size())));
        return;
    }
    const quint8 stationType = byteAt(data, 13);
    // The time zone is the upper six bits of byte 10, the same value that decodeSchedulerNotices
    // reports as TimeZone.
    decodeDATSTime(data.mid(14, clockSize), byteAt(data, 10) >> 2, clock, out);

    // Descriptors start right after the fixed fields and fill the rest of the data. Each success
    // advances offset by at least 5, so the loop ends. A descriptor that is cut short stops the
    // walk, and the error names the offset where it began.
    int offset = fixedFieldsSize;
    while (offset < data.size()) {
        if (!decodeBlockDescriptor(data, offset, stationType, out)) {
            out.append(console(loglevel::Error, QStringLiteral("Описатель блока со смещения %1 выходит за пределы данных (%2 байт)")
                                                .arg(offset).arg(data.size())));
            return;
        }
    }
}

void decodeSerialNumber(const QByteArray &data, StatusOutputs &out)
{
    // The four bytes become eight hex digits. The same text goes to the console and to the
    // SerialNumber output.
    const QString sn = QString::fromLatin1(data.left(4).toHex());
    out.append(console(loglevel::Info, QStringLiteral("Серийный номер ЦАТС: ") + sn));
    out.append(textOutput(StatusOutput::SerialNumber, sn));
}

void decodeRevision(const QByteArray &data, StatusOutputs &out)
{
    const quint8 revision = byteAt(data, 4);
    out.append(console(loglevel::Info, QStringLiteral("Ревизия ЦАТС: %1").arg(revision)));
    out.append(textOutput(StatusOutput::Revision, QString::number(revision)));
}

void decodeInsideTemp(const QByteArray &data, StatusOutputs &out)
{
    // Byte 5 is read as signed, so 0xF6 gives "-10". No console line is written for it.
    out.append(textOutput(StatusOutput::InsideTemp, QString::number(static_cast<qint8>(data.at(5)))));
}

void decodeCurrentMode(const QByteArray &data, StatusOutputs &out)
{
    const quint8 mode = byteAt(data, 6);
    // WorkMode is emitted before the range check, so undefined values still reach the receiver.
    out.append(valueOutput(StatusOutput::WorkMode, mode));
    if (mode > 5) {
        out.append(console(loglevel::Error, QStringLiteral("Текущий режим работы не определен: %1").arg(mode)));
        return;
    }
    const int level = (mode == 0 || mode == 5) ? loglevel::Error : loglevel::Info;
    out.append(console(level, QStringLiteral("Текущий режим работы: '%1' (%2)")
                                  .arg(modeName(mode)).arg(mode)));
}

void decodePrescribedMode(const QByteArray &data, StatusOutputs &out)
{
    const quint8 mode = byteAt(data, 7);
    if (mode > 5) {
        out.append(console(loglevel::Error, QStringLiteral("Предписанный режим работы не определен: %1").arg(mode)));
        return;
    }
    const int level = mode == 5 ? loglevel::Error : loglevel::Info;
    // The station's own text lacks the blank before "(2)".
    const QString pattern = mode == 2 ? QStringLiteral("Предписанный режим работы: '%1'(%2)")
                                      : QStringLiteral("Предписанный режим работы: '%1' (%2)");
    out.append(console(level, pattern.arg(modeName(mode)).arg(mode)));
}

void decodeSchedulerState(const QByteArray &data, StatusOutputs &out)
{
    out.append(stateLine(QStringLiteral("Состояние планировщика ПСС"), byteAt(data, 8)));
}

void decodeSchedulerNotices(const QByteArray &data, StatusOutputs &out)
{
    // Bits 0 to 2 of byte 9 each stand for one log. The table runs bit 2, then bit 1, then bit 0,
    // which fixes the order of the notices.
    const quint8 flags = byteAt(data, 9);
    struct Notice { int bit; const char *line; const char *shortName; };
    static const Notice notices[] = {
        {2, "Извещение от планировщика ПСС: 'Извещение о наличие непрочитанного журнала устанавливаемых соединений за прошедшие сутки'",
         "Журнал уст. соединений"},
        {1, "Извещение от планировщика ПСС: 'Извещение о наличие непрочитанного журнала технического состояния оборудования за прошедшие сутки'",
         "Журнал тех. сост. оборуд."},
        {0, "Извещение от планировщика ПСС: 'Извещение о наличие непрочитанного журнала взаимодействия с СУ за прошедшие сутки'",
         "Журнал взаимод. с СУ"},
    };
    QStringList unread;
    for (const Notice &notice : notices) {
        // A notice is added only when its bit is clear, so flags 0x05 add just the bit-1 notice.
        // Bit 1 also drives the closing line, which is written when it is set.
        if (flags & (1 << notice.bit))
            continue;
        out.append(console(loglevel::Info, QString::fromUtf8(notice.line)));
        unread.append(QStringLiteral("<font style='color: black; background-color: yellow'>\"%1\" за прошед. сутки не прочитан</font>")
                          .arg(QString::fromUtf8(notice.shortName)));
    }
    const quint8 zone = byteAt(data, 10) >> 2;
    out.append(valueOutput(StatusOutput::TimeZone, zone));
    // The LogNotice list is always appended. It is empty when bits 0 to 2 are all set.
    StatusOutput list;
    list.kind = StatusOutput::LogNotice;
    list.list = unread;
    out.append(list);
    out.append(console(loglevel::Info, QStringLiteral("Часовой пояс ЦАТС: '%1'").arg(zone)));
    if (flags & 0x02)
        out.append(console(loglevel::Info, QStringLiteral("Извещение от планировщика ПСС: 'Извещение о выполнении сброса регистров контроля коммутации блока БИС'")));
}

void decodeControlSystemExchange(const QByteArray &data, StatusOutputs &out)
{
    out.append(stateLine(QStringLiteral("Состояние обмена с СУ"), byteAt(data, 11)));
}

void decodeSIPServerState(const QByteArray &data, StatusOutputs &out)
{
    out.append(stateLine(QStringLiteral("Состояние SIP сервера"), byteAt(data, 12)));
}

void decodeDATSType(const QByteArray &data, StatusOutputs &out)
{
    const quint8 type = byteAt(data, 13);
    static const char *const designations[] = {
        "ЖУВН.300100.001", "ЖУВН.300100.002-01", "ЖУВН.300100.002-02", "ЖУВН.300100.002-03", "ЖУВН.300100.003",
    };
    // Types 102 to 106 index the designations at type minus 102. The StationType output is
    // appended for undefined types too.
    if (type >= 102 && type <= 106)
        out.append(console(loglevel::Info, QStringLiteral("Тип ЦАТС: '%1' (%2)")
                                          .arg(QString::fromUtf8(designations[type - 102])).arg(type)));
    else
        out.append(console(loglevel::Error, QStringLiteral("Тип ЦАТС не определен: %1").arg(type)));
    out.append(valueOutput(StatusOutput::StationType, type));
}

void decodeDATSTime(const QByteArray &clockBytes, quint8 timeZone, const ClockSettings &clock,
                    StatusOutputs &out)
{
    // The station reading is taken as a UTC label so that its seconds can be compared directly
    // with nowUtc once the msk hours are subtracted.
    const QDateTime station = fromSixBytes(clockBytes, Qt::UTC);

    const int msk = clock.mskTimeZone;
    // shift is the station's zone relative to msk. Zone 5 with msk 3 gives shift 2, the suffix "
    // (МСК+2)", and a displayed time two hours later than the reading.
    const int shift = int(timeZone) - msk;
    QString suffix = QStringLiteral(" (МСК)");
    if (shift > 0)
        suffix = QStringLiteral(" (МСК+%1)").arg(shift);
    else if (shift < 0)
        suffix = QStringLiteral(" (МСК-%1)").arg(-shift);

    // The station clock runs in zone msk: compare its reading, taken as a UTC label, with UTC + msk.
    uint error = std::numeric_limits<uint>::max();
    QString text;
    // An invalid reading keeps error at the largest uint. That sets reset, and it sets hint unless
    // timingError is itself that maximum.
    if (station.isValid()) {
        // Example: msk 3, station reading 12:00:00 and nowUtc 09:00:30 give diff -30 and error 30.
        // With timingError 60 there is no hint, and 30 is under the reset limit. error is clamped
        // to the uint range.
        const qint64 diff = station.toSecsSinceEpoch() - qint64(msk) * 3600 - clock.nowUtc.toSecsSinceEpoch();
        error = uint(qMin<qint64>(qAbs(diff), std::numeric_limits<uint>::max()));
        text = station.addSecs(qint64(shift) * 3600).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")) + suffix;
    } else {
        // Not a date: show what the station sent.
        QString raw = QStringLiteral("20") + twoDigits(clockBytes.size() > 0 ? byteAt(clockBytes, 0) : 0);
        // Missing bytes show as 00. The separators are "." before month and day, a space before
        // the hour, and ":" before minute and second. Bytes 24, 13, 1, 8, 5, 0 show as "2024.13.01
        // 08:05:00".
        for (int i = 1; i < clockSize; ++i) {
            raw += QLatin1String(i < 3 ? "." : (i == 3 ? " " : ":"));
            raw += twoDigits(i < clockBytes.size() ? byteAt(clockBytes, i) : 0);
        }
        text = raw + suffix;
    }

    // hint follows only the configurable timingError and colours the text red. reset, set below,
    // ignores that limit.
    const bool hint = error > clock.timingError;
    if (hint)
        text = QStringLiteral("<font style='color: white; background-color: red'>") + text + QStringLiteral("</font>");
    out.append(console(loglevel::Info, QStringLiteral("Текущие дата и время ПСС: %1").arg(text)));

    StatusOutput o;
    o.kind = StatusOutput::StationClock;
    o.text = text;
    o.hint = hint;
    o.reset = error > timeResetLimit;
    o.clockError = error;
    out.append(o);
}

QString decodeCP1251Text(const QByteArray &bytes)
{
    // The codec is looked up once and shared by all calls. If it is unavailable, bytes fall back
    // to Latin-1.
    static QTextCodec *const codec = QTextCodec::codecForName("Windows-1251");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

} // namespace statusrecord
