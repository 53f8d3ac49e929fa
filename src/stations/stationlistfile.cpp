#include "stations/stationlistfile.h"

#include "stations/atc.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "initServices/wholefile.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

const char *const StationListFile::fileName = "cfg/atcConfig.txt";
const char *const StationListFile::unreadableName = "cfg/atcConfig.txt.unreadable";

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventListMissing = 107;      // "Файл с конфигурациями не существует"
constexpr int EventListNotOpened = 108;    // "Файл с конфигурациями не открылся", a failed write
constexpr int EventListRead = 109;         // "Чтение файла с конфигурациями завершилось успешно"
constexpr int EventListEmpty = 110;        // "Файл с конфигурациями пуст"
constexpr int EventListUnreadable = 112;   // "Файл с конфигурациями не читается (%1) ..."
constexpr int EventListNotKept = 114;      // "Нечитаемый файл с конфигурациями не удалось сохранить ..."
constexpr int EventListKept = 113;         // "Нечитаемый файл с конфигурациями сохранен как '%1'"
constexpr int EventListWritten = 111;      // "Запись в файл с конфигурациями завершилась успешно"

constexpr int defaultMaxMsgLength = 16000;
constexpr int RefusedEntryCode = 115;
constexpr int UnknownTypeCode = 116;
const char *const defaultPort = "1080";

void logEvent(int code, int level, const char *source, const QString &message)
{
    Singleton<MainLog>::instance()->logWrite(code, level, QString::fromLatin1(source), message, true);
}

// XML 1.0 cannot carry these even as character references; a file holding one would not
// load again, so they are left out.
bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Refused in an address or a station number: the writer could not keep it (or a blank would
// take its place), so the entry would mean another station after a save.
bool hasControlChar(const QString &value)
{
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.category() == QChar::Other_Control || c.isSurrogate() || !isXmlChar(c.unicode()))
            return true;
    }
    return false;
}

// The text for a log line, control characters shown as \uXXXX.
QString visible(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c.isSurrogate() || !isXmlChar(c.unicode()))
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return MainLog::htmlEscaped(out);
}

QString attr(const char *name, const QString &value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), StationListFile::escapeAttribute(value));
}

} // namespace

QString StationListFile::escapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    const QVector<uint> codes = value.toUcs4();
    for (uint c : codes) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        // As the DOM writer does: '>' only where it would close "]]>".
        case '>': out += out.endsWith(QLatin1String("]]")) ? QLatin1String("&gt;") : QLatin1String(">"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // Line breaks and tabs as references, or the reader would turn them into blanks.
        case 0x9: out += QLatin1String("&#x9;"); break;
        case 0xA: out += QLatin1String("&#xa;"); break;
        case 0xD: out += QLatin1String("&#xd;"); break;
        default:
            if (isXmlChar(c))
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString StationListFile::toXml(const QList<ATC *> &stations)
{
    // Written line by line so that the attributes keep their order from run to run.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    if (stations.isEmpty())
        return text + QStringLiteral("<data/>\n");
    text += QStringLiteral("<data>\n");
    for (const ATC *station : stations) {
        text += QStringLiteral(" <atc");
        text += attr("id", station->getId());
        text += attr("ip", station->getIP() + QLatin1Char(':') + station->getPort());
        text += attr("slaveadr", QString::number(station->getSlaveAdr()));
        text += attr("type", QString::number(station->getType()));
        text += attr("lasttime", station->getLastTime());
        text += attr("stat", QString::number(station->getStat()));
        text += attr("settingtransspeed", QLatin1String(station->getSettingTransSpeed() ? "1" : "0"));
        text += attr("maxmsglength", QString::number(station->maxmsglength));
        text += attr("additionInfo", station->getAdditionInfo());
        text += QStringLiteral("/>\n");
    }
    text += QStringLiteral("</data>\n");
    return text;
}

bool StationListFile::fromXml(const QString &text, QList<ATC *> *stations, QString *error,
                              QList<StationListNote> *notes)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("%1 (%2:%3)").arg(message).arg(line).arg(column);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("data")) {
        if (error)
            *error = QStringLiteral("root element '%1'").arg(root.tagName());
        return false;
    }
    if (!stations)
        return true;

    for (QDomElement e = root.firstChildElement(QStringLiteral("atc")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("atc"))) {
        if (!e.hasAttribute(QStringLiteral("id")))
            continue;
        const QString id = e.attribute(QStringLiteral("id"));
        const QString address = e.attribute(QStringLiteral("ip"));
        if (hasControlChar(id) || hasControlChar(address)) {
            if (notes)
                notes->append({RefusedEntryCode, loglevel::Error,
                               QObject::tr("ЦАТС %1 (адрес '%2') не загружена: номер или адрес в файле "
                                           "с конфигурациями содержит управляющий символ; файл будет "
                                           "сохранен перед записью нового списка")
                                   .arg(visible(id), visible(address))});
            continue;
        }
        auto *station = new ATC;
        stations->append(station);
        station->setId(id);

        // "address:port"; files written by the program always have the colon. The port is
        // trimmed: before a hand-written second colon it keeps blanks a save would drop.
        const QStringList ip = address.trimmed().split(QLatin1Char(':'), Qt::KeepEmptyParts);
        station->setIP(ip.value(0));
        station->setPort(ip.size() > 1 ? ip.at(1).trimmed() : QString::fromLatin1(defaultPort));
        station->setConnected(false);
        station->setSlaveAdr(quint8(e.attribute(QStringLiteral("slaveadr")).trimmed().toUInt() & 0xFF));
        const QString typeText = e.attribute(QStringLiteral("type")).trimmed();
        bool typeOk = false;
        const uint type = typeText.toUInt(&typeOk, 10);
        typeOk = typeOk && type <= uint(MaxType);
        station->setType(typeOk ? int(type) : 0);
        if (!typeOk && !typeText.isEmpty() && notes)
            notes->append({UnknownTypeCode, loglevel::Warning,
                           QObject::tr("ЦАТС %1: тип '%2' в файле с конфигурациями не является числом "
                                       "от 0 до %3, тип ЦАТС не задан")
                               .arg(visible(id), visible(typeText), QString::number(MaxType))});
        station->setStat(4);

        // The packed settings transfer splits its messages by this size: never read 0 for
        // a value that is missing or not a number.
        bool ok = false;
        const int maxLength = e.attribute(QStringLiteral("maxmsglength")).trimmed().toInt(&ok, 10);
        station->maxmsglength = ok ? maxLength : defaultMaxMsgLength;

        station->setSettingTransSpeed(e.attribute(QStringLiteral("settingtransspeed")).trimmed() == QLatin1String("1"));
        station->setAdditionInfo(e.attribute(QStringLiteral("additionInfo")));
        station->setATCIDent(ATC::makeATCIDent(station->getIP(), station->getPort(), station->getSlaveAdr()));
    }
    return true;
}

QString StationListFile::readXMLFromFile()
{
    QFile file(QString::fromLatin1(fileName));
    if (!file.exists()) {
        logEvent(EventListMissing, loglevel::Error, "readXMLFromFile", QObject::tr("Файл с конфигурациями не существует"));
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logEvent(EventListNotOpened, loglevel::Error, "readXMLFromFile", QObject::tr("Файл с конфигурациями не открылся"));
        return QString();
    }
    const QByteArray bytes = file.readAll();
    file.close();
    logEvent(EventListRead, loglevel::Info, "readXMLFromFile", QObject::tr("Чтение файла с конфигурациями завершилось успешно"));
    if (bytes.isEmpty())
        return QString();
    return QString::fromUtf8(bytes);
}

QList<ATC *> StationListFile::LoadFromCfg()
{
    QList<ATC *> stations;
    const QString text = readXMLFromFile();
    if (text.isNull()) {
        logEvent(EventListEmpty, loglevel::Error, "LoadFromCfg", QObject::tr("Файл с конфигурациями пуст"));
        return stations;
    }
    QString error;
    QList<StationListNote> notes;
    if (!fromXml(text, &stations, &error, &notes)) {
        logEvent(EventListUnreadable, loglevel::Error, "LoadFromCfg",
                 QObject::tr("Файл с конфигурациями не читается (%1), список ЦАТС пуст; "
                             "файл будет сохранен перед записью нового списка").arg(MainLog::htmlEscaped(error)));
        return stations;
    }
    for (const StationListNote &note : qAsConst(notes))
        logEvent(note.code, note.level, "LoadFromCfg", note.text);
    for (ATC *station : qAsConst(stations))
        station->setupLog();
    return stations;
}

bool StationListFile::keepUnreadableFile()
{
    const QString path = QString::fromLatin1(fileName);
    QFile file(path);
    if (!file.exists())
        return true;
    bool readable = false;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray bytes = file.readAll();
        file.close();
        // A refused entry is in no list: the file that still holds it is kept like an unreadable one.
        QList<ATC *> stations;
        QList<StationListNote> notes;
        readable = !bytes.isEmpty() && fromXml(QString::fromUtf8(bytes), &stations, nullptr, &notes);
        qDeleteAll(stations);
        for (const StationListNote &note : qAsConst(notes))
            readable = readable && note.code != RefusedEntryCode;
    }
    if (readable)
        return true;

    // Never overwrite a copy kept earlier.
    QString copy = QString::fromLatin1(unreadableName);
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = QStringLiteral("%1.%2").arg(QLatin1String(unreadableName)).arg(n);
    if (!QFile::copy(path, copy)) {
        writeError = QObject::tr("Нечитаемый файл с конфигурациями не удалось сохранить в '%1'").arg(copy);
        logEvent(EventListNotKept, loglevel::Error, "WriteXMLInFile",
                 QObject::tr("Нечитаемый файл с конфигурациями не удалось сохранить в '%1'; список ЦАТС не записан")
                     .arg(MainLog::htmlEscaped(copy)));
        return false;
    }
    logEvent(EventListKept, loglevel::Warning, "WriteXMLInFile",
             QObject::tr("Нечитаемый файл с конфигурациями сохранен как '%1'").arg(MainLog::htmlEscaped(copy)));
    return true;
}

bool StationListFile::WriteXMLInFile(const QString &text)
{
    writeError.clear();
    if (!keepUnreadableFile())
        return false;
    const wholefile::Result saved = wholefile::write(QString::fromLatin1(fileName), text.toUtf8());
    writeError = saved.error;
    if (!saved.opened) {
        if (writeError.isEmpty())
            writeError = QObject::tr("Файл для конфигураций не открылся");
        logEvent(EventListNotOpened, loglevel::Error, "WriteXMLInFile", QObject::tr("Файл для конфигураций не открылся"));
        return false;
    }
    if (!saved.written) {
        logEvent(EventListNotOpened, loglevel::Error, "WriteXMLInFile", QObject::tr("Запись в файл с конфигурациями не удалась: %1")
                                               .arg(MainLog::htmlEscaped(saved.error)));
        return false;
    }
    logEvent(EventListWritten, loglevel::Info, "WriteXMLInFile", QObject::tr("Запись в файл с конфигурациями завершилась успешно"));
    return true;
}

bool StationListFile::SaveToCfg(const QList<ATC *> &stations)
{
    return WriteXMLInFile(toXml(stations));
}
