#include "log-converter/logconverter.h"

#include "frame/logrecord.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace logconverter {

namespace {

constexpr int checksumLength = 2;
// The length byte counts at most 255 bytes of text and checksum.
constexpr int maxRecordSize = 1 + 255;

const char *titleOfCode(int code)
{
    switch (code) {
    case 1: return "технического состояния оборудования";
    case 2: return "устанавливаемых соединений";
    case 3: return "взаимодействия с СУ";
    default: return "ЦАТС";
    }
}

QByteArray pageHead(const Options &options)
{
    const QDate day = QDate::fromString(options.day, QStringLiteral("ddMMyyyy"));
    QString zone;
    if (!options.timeZone.isEmpty())
        zone = QStringLiteral(", часовой пояс ЦАТС %1").arg(options.timeZone.toHtmlEscaped());
    QString head = QStringLiteral("<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n");
    head += QStringLiteral("<h3 align = \"center\">\"Журнал %1\" за %2%3</h3>\n")
                .arg(QString::fromUtf8(titleOfCode(options.code)), day.toString(QStringLiteral("dd.MM.yyyy")), zone);
    head += logrecord::tableOpening();
    return head.toUtf8();
}

// Collects the page and hands it to the device in large pieces; after the first failed write
// it drops what it is given and keeps the device's reason.
class PageWriter
{
public:
    PageWriter(QIODevice *device, int pieceSize) : device(device), pieceSize(pieceSize)
    {
        chunk.reserve(pieceSize + 4 * maxRecordSize);
    }

    bool writing() const { return device != nullptr; }
    QString error() const { return reason; }

    void add(const QByteArray &bytes)
    {
        chunk += bytes;
        flushWhenFull();
    }

    void addRow(const QByteArray &text, const QByteArray &checksum)
    {
        // One record, one line: the traffic-load report reads the page line by line, and a line
        // break in a station's text would cut an event from its date and code. A browser shows
        // a line break in a cell as a blank, so the row reads as the plain read's.
        const int start = chunk.size();
        chunk += logrecord::recordRow(text, checksum).toUtf8();
        char *const end = chunk.data() + chunk.size();
        for (const char lineBreak : {'\r', '\n'}) {
            for (char *c = chunk.data() + start; (c = static_cast<char *>(std::memchr(c, lineBreak, size_t(end - c)))); )
                *c++ = ' ';
        }
        chunk += '\n';
        flushWhenFull();
    }

    void flush()
    {
        if (!device || chunk.isEmpty())
            return;
        const qint64 written = device->write(chunk);
        if (written != chunk.size()) {
            // A write cut short (a full disk) leaves no error of its own.
            reason = written < 0 ? device->errorString()
                                 : QStringLiteral("записано %1 байт из %2").arg(written).arg(chunk.size());
            device = nullptr;
        }
        chunk.truncate(0);
    }

private:
    void flushWhenFull()
    {
        if (chunk.size() >= pieceSize)
            flush();
    }

    QIODevice *device;
    const int pieceSize;
    QByteArray chunk;
    QString reason;
};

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

int convertLog(QIODevice &in, QIODevice *page, const Options &options, QString &why, int bufferSize)
{
    bufferSize = qMax(1, bufferSize);
    PageWriter out(page, bufferSize);
    if (out.writing())
        out.add(pageHead(options));
    // A read and the start of a record that the read before cut off.
    QByteArray buffer(bufferSize + maxRecordSize, Qt::Uninitialized);
    int kept = 0;
    const qint64 expected = in.isSequential() ? -1 : in.size() - in.pos();
    qint64 total = 0;
    qint64 records = 0;
    qint64 badChecksums = 0;
    QString damaged;
    while (damaged.isEmpty()) {
        const qint64 got = in.read(buffer.data() + kept, bufferSize);
        if (got < 0) {
            why = QStringLiteral("ошибка чтения %1: %2").arg(options.logPath, in.errorString());
            return Unreadable;
        }
        if (got == 0)
            break;
        total += got;
        const char *at = buffer.constData();
        const char *const end = at + kept + got;
        while (at < end) {
            const int length = static_cast<quint8>(*at);
            if (length < checksumLength) {
                damaged = QStringLiteral("запись %1 короче контрольной суммы").arg(records + 1);
                break;
            }
            if (end - at < 1 + length)
                break;
            const QByteArray text = QByteArray::fromRawData(at + 1, length - checksumLength);
            const QByteArray checksum = QByteArray::fromRawData(at + 1 + length - checksumLength, checksumLength);
            if (checksum != logrecord::textChecksum(text))
                ++badChecksums;
            else if (badChecksums == 0 && out.writing())
                out.addRow(text, checksum);
            ++records;
            at += 1 + length;
        }
        kept = int(end - at);
        std::memmove(buffer.data(), at, size_t(kept));
    }
    if (expected >= 0 && total < expected && damaged.isEmpty()) {
        why = QStringLiteral("ошибка чтения %1: прочитано %2 байт из %3").arg(options.logPath).arg(total).arg(expected);
        return Unreadable;
    }
    if (damaged.isEmpty() && kept > 0)
        damaged = QStringLiteral("запись %1 обрезана").arg(records + 1);
    if (!damaged.isEmpty()) {
        why = QStringLiteral("%1: %2").arg(options.logPath, damaged);
        return Damaged;
    }
    if (badChecksums > 0) {
        why = QStringLiteral("%1: контрольная сумма не совпала в %2 записях").arg(options.logPath).arg(badChecksums);
        return Damaged;
    }
    if (out.writing()) {
        out.add("</table>\n</body>\n</html>\n");
        out.flush();
    }
    if (page && !out.writing()) {
        why = QStringLiteral("%1 не записан: %2").arg(options.htmlPath, out.error());
        return WriteFailed;
    }
    return Ok;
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
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        err = QStringLiteral("Trelin: %1 не читается: %2\n").arg(options.logPath, in.errorString());
        return Unreadable;
    }
    // The page goes into a temporary file beside the .html, which it replaces only on commit;
    // a page not committed is removed with its QSaveFile, and an old .html stays as it was.
    QSaveFile page(options.htmlPath);
    const bool convert = options.mode == 1;
    // A page that cannot be opened is reported only after the check, as a damaged log comes first.
    // Unbuffered, so that every write is checked as it is made: commit() misses a write that
    // fails in its own last flush (a full disk) and would put a cut page in place.
    const bool opened = convert && page.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    int code = convertLog(in, opened ? &page : nullptr, options, why);
    if (code == Ok && convert && (!opened || !page.commit())) {
        why = QStringLiteral("%1 не записан: %2").arg(options.htmlPath, page.errorString());
        code = WriteFailed;
    }
    if (code != Ok)
        err = QStringLiteral("Trelin: %1\n").arg(why);
    return code;
}

} // namespace logconverter
