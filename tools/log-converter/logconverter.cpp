#include "log-converter/logconverter.h"

#include "link/logrecord.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

namespace logconverter {

namespace {

constexpr int checksumLength = 2;

const char *titleOfCode(int code)
{
    switch (code) {
    case 1: return "технического состояния оборудования";
    case 2: return "устанавливаемых соединений";
    case 3: return "взаимодействия с СУ";
    default: return "ЦАТС";
    }
}

} // namespace

bool parseArguments(const QStringList &args, Options &options, QString &why)
{
    if (args.size() < 5 || args.size() > 6) {
        why = QStringLiteral("ожидается 5 или 6 аргументов, получено %1").arg(args.size());
        return false;
    }
    options.logPath = QString(args.at(0)).replace(QLatin1Char('\\'), QLatin1Char('/'));
    options.htmlPath = QString(args.at(1)).replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool ok = false;
    options.mode = args.at(2).toInt(&ok);
    if (!ok || (options.mode != 4 && options.mode != 1)) {
        why = QStringLiteral("режим должен быть 4 или 1: %1").arg(args.at(2));
        return false;
    }
    options.code = args.at(3).toInt(&ok);
    if (!ok || options.code < 1 || options.code > 4) {
        why = QStringLiteral("код журнала должен быть от 1 до 4: %1").arg(args.at(3));
        return false;
    }
    options.day = args.at(4);
    if (!QDate::fromString(options.day, QStringLiteral("ddMMyyyy")).isValid()) {
        why = QStringLiteral("сутки должны быть в виде ddMMyyyy: %1").arg(options.day);
        return false;
    }
    options.timeZone = args.size() > 5 ? args.at(5) : QString();
    if (options.logPath.isEmpty() || options.htmlPath.isEmpty()) {
        why = QStringLiteral("пустой путь к файлу");
        return false;
    }
    return true;
}

LogRecords readRecords(const QByteArray &log)
{
    LogRecords records;
    int pos = 0;
    while (pos < log.size()) {
        const int length = static_cast<quint8>(log.at(pos));
        if (length < checksumLength) {
            records.damaged = QStringLiteral("запись %1 короче контрольной суммы").arg(records.texts.size() + 1);
            break;
        }
        if (pos + 1 + length > log.size()) {
            records.damaged = QStringLiteral("запись %1 обрезана").arg(records.texts.size() + 1);
            break;
        }
        const QByteArray text = log.mid(pos + 1, length - checksumLength);
        const QByteArray checksum = log.mid(pos + 1 + length - checksumLength, checksumLength);
        if (checksum != logrecord::textChecksum(text))
            ++records.badChecksums;
        records.texts.append(text);
        records.checksums.append(checksum);
        pos += 1 + length;
    }
    return records;
}

QByteArray htmlPage(const LogRecords &records, const Options &options)
{
    const QDate day = QDate::fromString(options.day, QStringLiteral("ddMMyyyy"));
    QString zone;
    if (!options.timeZone.isEmpty())
        zone = QStringLiteral(", часовой пояс ЦАТС %1").arg(options.timeZone.toHtmlEscaped());
    QString page = QStringLiteral("<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n");
    page += QStringLiteral("<h3 align = \"center\">\"Журнал %1\" за %2%3</h3>\n")
                .arg(QString::fromUtf8(titleOfCode(options.code)), day.toString(QStringLiteral("dd.MM.yyyy")), zone);
    page += logrecord::tableOpening();
    QByteArray out = page.toUtf8();
    for (int i = 0; i < records.texts.size(); ++i) {
        // One record, one line: the traffic-load report reads the page line by line, and a line
        // break in a station's text would cut an event from its date and code. A browser shows
        // a line break in a cell as a blank, so the row reads as the plain read's.
        QString row = logrecord::recordRow(records.texts.at(i), records.checksums.at(i));
        row.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += row.toUtf8();
        out += '\n';
    }
    out += "</table>\n</body>\n</html>\n";
    return out;
}

int run(const QStringList &args, QString &err)
{
    Options options;
    QString why;
    if (!parseArguments(args, options, why)) {
        err = QStringLiteral("Trelin: %1\nUsage: Trelin.exe <log> <html> <4|1> <1..4> <ddMMyyyy> [time zone]\n").arg(why);
        return Usage;
    }
    QFile in(options.logPath);
    if (!in.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("Trelin: %1 не читается: %2\n").arg(options.logPath, in.errorString());
        return Unreadable;
    }
    const QByteArray log = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        err = QStringLiteral("Trelin: ошибка чтения %1: %2\n").arg(options.logPath, in.errorString());
        return Unreadable;
    }
    const LogRecords records = readRecords(log);
    if (!records.damaged.isEmpty()) {
        err = QStringLiteral("Trelin: %1: %2\n").arg(options.logPath, records.damaged);
        return Damaged;
    }
    // A file whose checksums do not match is refused in both modes: nothing is written.
    if (records.badChecksums > 0) {
        err = QStringLiteral("Trelin: %1: контрольная сумма не совпала в %2 записях\n")
                  .arg(options.logPath).arg(records.badChecksums);
        return Damaged;
    }
    if (options.mode == 4)
        return Ok;
    QSaveFile out(options.htmlPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(htmlPage(records, options)) < 0 || !out.commit()) {
        err = QStringLiteral("Trelin: %1 не записан: %2\n").arg(options.htmlPath, out.errorString());
        return WriteFailed;
    }
    return Ok;
}

} // namespace logconverter
