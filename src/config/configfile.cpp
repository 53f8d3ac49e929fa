/*
 * Converts a configuration table to and from its text file and checks a loaded file before its
 * table is used. Saving builds one line per parameter plus trailer elements and a CRC16 of
 * everything before the checksum. It then turns LF into CRLF and encodes with the file codec.
 * Loading is size-bounded, stops at the first NUL byte and drops CRs, so the CRC is recomputed
 * over the same LF form it was taken from. loadConfigText stops at the first failing check in a
 * fixed order. Only the fields read before that point are filled. Attributes are found by a small
 * quote-aware scanner rather than an XML parser.
 */
#include "config/configfile.h"

#include "config/configformats.h"
#include "frame/crc16.h"
#include "initServices/wholefile.h"

#include <QFile>
#include <QTextCodec>

namespace configfile {

namespace {

// A stored content checksum of any other length is rejected, even when it equals the computed one.
constexpr int Md5Size = 16;
// A full configuration is a few hundred kilobytes; anything far larger is not one.
constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

// A name containing any of these parts is hex-coded, whatever its component. For example, any name
// starting with "ULA_" qualifies.
const char *const HexNamesContaining[] = {"TypeTest", "EchoCtrlPorts", "ULA_", "DIRCALL_TIMEOUT"};
// These names are hex-coded only on an exact, case-sensitive match.
const char *const HexNamesEqual[] = {
    "SPDMAC", "CFGCRCVALUE", "Revision", "SerialAddress", "ATCTimeShift", "ATCRegRestart",
    "ATCTimeWaitHook", "EchoManager", "NTPPeriod", "ATCRestartHour", "SLIC_DIAL_TIMEOUT",
    "SLIC_DIAL_NUMBER_COUNT", "SLIC_COUNT", "SLIC_CH_COUNT", "SLIC_TYPE", "SIPSupp100rel",
    "Dump_SIP_Packet", "DumpSP", "DVO_break", "ls_static_forward_count", "FXSPeriodTest",
    "BlockingPorts"};

// The codec is looked up on the first call and kept in a function-local static for later calls.
QTextCodec *fileCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName(FileCodec);
    return codec;
}

// ASCII always fits; only other text goes to the codec (a converter per call is slow).
bool fitsCodec(QTextCodec *codec, const QString &text)
{
    // Only the first non-ASCII character triggers a codec check, and that check covers the whole
    // string. For example, "abc" returns true without the codec, while "aé" asks canEncode once.
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return codec->canEncode(text);
    }
    return true;
}

// Only these four characters separate attributes. Other Unicode spaces count as part of a name.
bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// One XML reference starting at text[at] ('&'); appends its character and returns the length
// consumed, or 0 when it is not a reference this format knows (then the '&' stands as it is).
int decodeReference(const QString &text, int at, QString &out)
{
    // The name between '&' and ';' may be at most 11 characters. For example, "&amp;" has semi -
    // at = 4 and is accepted. Anything longer, or with no ';', leaves the '&' literal.
    const int semi = text.indexOf(QLatin1Char(';'), at);
    if (semi < 0 || semi - at > 12)
        return 0;
    const QStringRef name = text.midRef(at + 1, semi - at - 1);
    static const struct { const char *name; char ch; } named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &n : named) {
        if (name == QLatin1String(n.name)) {
            out.append(QLatin1Char(n.ch));
            return semi - at + 1;
        }
    }
    // Numeric references need '#' and at least one more character. "#x" selects hex, for example
    // "&#x41;" gives 'A' and consumes 6 characters. "&#;" and "&#x;" fail and stay literal.
    if (!name.startsWith(QLatin1Char('#')) || name.size() < 2)
        return 0;
    bool ok = false;
    const uint code = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
    // Zero, values past U+10FFFF and surrogate halves are refused. fromUcs4 therefore always
    // receives one valid code point, which becomes two UTF-16 units above 0xFFFF.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    const char32_t c = code;
    out.append(QString::fromUcs4(&c, 1));
    return semi - at + 1;
}

// Unknown references stay as written, so "a&b" returns "a&b" while "&lt;x" returns "<x". Text
// without '&' is returned unchanged.
QString unescape(const QString &raw)
{
    if (!raw.contains(QLatin1Char('&')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == QLatin1Char('&')) {
            const int used = decodeReference(raw, i, out);
            if (used > 0) {
                // One less than the length is added because the loop's ++i adds the last one. For
                // "&lt;", used is 4, so i goes from 0 to 3 and then to 4.
                i += used - 1;
                continue;
            }
        }
        out.append(raw.at(i));
    }
    return out;
}

// The occurrence starts an attribute: not inside a quoted value, after a blank or at the start
// (an attribute given with its element begins with '<' and needs no blank), followed by '='.
bool atBoundary(const QString &text, int at, const QString &attribute)
{
    // This rejects a match that ends another name; for example, searching "id" in "param_id="
    // fails on '_'. A search string starting with '<' carries its own start.
    if (!attribute.startsWith(QLatin1Char('<')) && at > 0 && !isSpace(text.at(at - 1)))
        return false;
    if (attribute.endsWith(QLatin1Char('=')))
        return true;
    // Blanks may separate the name from '=', as in id = "3". A longer name fails, though; for
    // example, "id" inside idx="1" is followed by 'x'.
    int i = at + attribute.size();
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    return i < text.size() && text.at(i) == QLatin1Char('=');
}

// Every attribute is escaped, including newlines, so each parameter occupies exactly one line.
// readParams depends on that, because it splits on '\n'.
QString paramLine(int id, const ConfigParam &p)
{
    return QStringLiteral(" <param param_value=\"%1\" param_name=\"%2\" id=\"%3\" component_name=\"%4\"/>\n")
        .arg(escapeAttribute(valueText(p)), escapeAttribute(p.paramName), QString::number(id),
             escapeAttribute(p.componentName));
}

} // namespace

// The same test decides both how a value is written and how it is read back, so a hex-written
// parameter returns as the same bytes. The whole RTP component is hex-coded, and so are B2B names
// containing "UAC".
bool isHexCoded(const QString &component, const QString &name)
{
    if (component == QLatin1String("RTP"))
        return true;
    if (component == QLatin1String("B2B") && name.contains(QLatin1String("UAC")))
        return true;
    for (const char *part : HexNamesContaining) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    for (const char *whole : HexNamesEqual) {
        if (name == QLatin1String(whole))
            return true;
    }
    return false;
}

// Hex-coded values are written as lowercase hex digits of their bytes; for example, bytes 0x0A
// 0xFF become "0aff".
QString valueText(const ConfigParam &param)
{
    if (isHexCoded(param.componentName, param.paramName))
        return QString::fromLatin1(param.paramValue.toHex());
    return configformats::textToZero(param.paramValue);
}

// Escapes what would end or corrupt a double-quoted value. Tab, LF and CR become numeric
// references so that a value never breaks its line. The apostrophe is left alone because values
// are always double-quoted. For example, a"b becomes a&quot;b, and unescape reverses each of
// these.
QString escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#x9;"); break;
        case '\n': out += QLatin1String("&#xa;"); break;
        case '\r': out += QLatin1String("&#xd;"); break;
        case '>':
            // '>' is escaped only when it completes "]]>"; for example, "x]]>" becomes "x]]&gt;"
            // while "a>b" stays.
            if (i >= 2 && text.at(i - 1) == QLatin1Char(']') && text.at(i - 2) == QLatin1Char(']'))
                out += QLatin1String("&gt;");
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// The CRC is taken over the LF text built so far, before the checksum element is appended. It is
// computed as UTF-8, not in the file codec, so a load must recompute it on decoded text with CRs
// removed.
QString configToXml(const ConfigParamTable &table, int stationType, const QString &build,
                    const QDateTime &modified)
{
    QString text;
    // This only reserves capacity, roughly 120 characters per parameter plus 256. It is not a
    // limit.
    text.reserve(table.count() * 120 + 256);
    text += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<params>\n");
    for (int i = 0; i < table.count(); ++i)
        text += paramLine(i + 1, table.at(i));
    text += QStringLiteral("<modificationDate date=\"%1\"/>\n").arg(modified.toString(QLatin1String(DateFormat)));
    text += QStringLiteral("<doc_type type=\"%1\"/>\n").arg(QLatin1String(DocType));
    text += QStringLiteral("<velmar build=\"%1\"/>\n").arg(build);
    text += QStringLiteral("<dats_type type=\"%1\"/>\n").arg(stationType);
    text += QStringLiteral("<chcksum crc16=\"%1\"/>\n</params>\n").arg(fileChecksum(text));
    return text;
}

// Returns the first occurrence that truly starts an attribute. Quote parity is advanced
// incrementally through scanned, so the text is walked once across all candidates. A name inside a
// value is skipped because escaped quotes do not toggle parity; for example, id=&quot;7&quot;
// inside param_value. Not found or unterminated quotes give a null string.
QString xmlAttributeValue(const QString &text, const QString &attribute)
{
    if (attribute.isEmpty())
        return QString();
    bool inQuote = false;
    int scanned = 0;
    for (int at = text.indexOf(attribute); at >= 0; at = text.indexOf(attribute, at + 1)) {
        for (; scanned < at; ++scanned) {
            if (text.at(scanned) == QLatin1Char('"'))
                inQuote = !inQuote;
        }
        if (inQuote || !atBoundary(text, at, attribute))
            continue;
        // Values are taken between the next two '"' characters after the name. Single-quoted
        // values are not recognised.
        const int q1 = text.indexOf(QLatin1Char('"'), at);
        if (q1 < 0)
            return QString();
        const int q2 = text.indexOf(QLatin1Char('"'), q1 + 1);
        if (q2 < 0)
            return QString();
        QString value = unescape(text.mid(q1 + 1, q2 - q1 - 1));
        // A present but empty value must be non-null so that callers can tell it from a missing
        // attribute.
        if (value.isNull())
            value = QLatin1String("");
        return value;
    }
    return QString();
}

// The fields come back in the order value, name, id, component, and readParams indexes them as 0
// to 3.
QStringList parseParamLine(const QString &line)
{
    return {xmlAttributeValue(line, QStringLiteral("param_value")),
            xmlAttributeValue(line, QStringLiteral("param_name")),
            xmlAttributeValue(line, QStringLiteral("id")),
            xmlAttributeValue(line, QStringLiteral("component_name"))};
}

// Coverage ends at the first plain-search occurrence of ChecksumAttribute, or covers the whole
// text when it is absent.
QString fileChecksum(const QString &text)
{
    const int at = text.indexOf(QLatin1String(ChecksumAttribute));
    const QString covered = at < 0 ? text : text.left(at);
    return QString::fromLatin1(CRC16::getCRC16(covered.toUtf8()).toHex());
}

// A missing checksum fails. Comparison is exact, so an uppercase hex value fails against toHex's
// lowercase.
bool fileChecksumPasses(const QString &text)
{
    const QString stored = xmlAttributeValue(text, QLatin1String(ChecksumAttribute));
    return !stored.isNull() && stored == fileChecksum(text);
}

// Returns the index of the first entry whose written value, name or component the codec cannot
// encode, or -1 when all fit. Refusing these keeps the saved text decodable to the same characters
// that the file CRC was computed over.
int firstUnencodableEntry(const ConfigParamTable &table)
{
    QTextCodec *codec = fileCodec();
    for (int i = 0; i < table.count(); ++i) {
        const ConfigParam p = table.at(i);
        if (!fitsCodec(codec, valueText(p)) || !fitsCodec(codec, p.paramName)
            || !fitsCodec(codec, p.componentName))
            return i;
    }
    return -1;
}

// For example, "a\nb" is written as "a\r\nb".
QByteArray encodeFileText(const QString &text)
{
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return fileCodec()->fromUnicode(crlf);
}

// Bytes after the first NUL are ignored. Every CR is removed, but values are unaffected because
// their CRs were written as &#xd;.
QString decodeFileBytes(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    QString text = fileCodec()->toUnicode(zero < 0 ? bytes : bytes.left(zero));
    text.remove(QLatin1Char('\r'));
    return text;
}

// The table is cleared first. A line counts only if it contains "param_name" and yields that
// attribute. Names and components are trimmed; values are not.
void readParams(const QString &text, ConfigParamTable &table)
{
    table.clear();
    for (const QStringRef &lineRef : text.splitRef(QLatin1Char('\n'))) {
        const QString line = lineRef.toString();
        if (!line.contains(QLatin1String("param_name")))
            continue;
        const QStringList f = parseParamLine(line);
        // A null name means the text "param_name" appeared without being an attribute, and such a
        // line is skipped.
        if (f.at(1).isNull())
            continue;
        const QString component = f.at(3).trimmed();
        const QString name = f.at(1).trimmed();
        // Values stand as written: trimming would change their checksum.
        const QString value = f.at(0).isNull() ? QStringLiteral("") : f.at(0);
        if (isHexCoded(component, name))
            table.setBytes(component, name, configformats::hexToBytes(value));
        else
            table.setText(component, name, value, 0);
    }
}

// Checks run in this order: document type, file CRC, station type, then content checksum. A
// station-type failure still sets stationType for the caller's message. A content-checksum failure
// leaves the table, date and both checksums filled.
Loaded loadConfigText(const QString &text, int expectedStationType)
{
    Loaded l;
    if (!text.contains(QStringLiteral("type=\"%1\"").arg(QLatin1String(DocType)))) {
        l.error = LoadError::NotConfiguration;
        return l;
    }
    if (!fileChecksumPasses(text)) {
        l.error = LoadError::FileChecksum;
        return l;
    }
    // Station type is checked before any parameters are parsed, so a mismatched file is never read
    // into a table.
    l.stationType = configformats::decimalOrZero(xmlAttributeValue(text, QLatin1String(StationTypeAttribute)));
    if (l.stationType != expectedStationType) {
        l.error = LoadError::StationType;
        return l;
    }
    readParams(text, l.table);
    l.modificationDate = xmlAttributeValue(text, QLatin1String(DateAttribute));
    if (l.modificationDate.isNull())
        l.modificationDate = QLatin1String("");
    l.storedChecksum = l.table.value(QStringLiteral("ATC"), QLatin1String(ConfigParamTable::ChecksumParamName));
    l.computedChecksum = l.table.checksum();
    if (l.storedChecksum.size() != Md5Size || l.storedChecksum != l.computedChecksum)
        l.error = LoadError::ContentChecksum;
    return l;
}

// error is written only on failure, and it must then be non-null. Permissions are owner read and
// write only.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // The file holds SIP and DISA passwords in clear.
    const wholefile::Result saved = wholefile::write(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!saved.written)
        *error = saved.error;
    return saved.written;
}

// Whatever error occurs, error must be non-null.
bool readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // The size is checked before reading; for example, a 40 MiB file is refused unread.
    if (file.size() > MaxFileSize) {
        *error = QStringLiteral("file too large");
        return false;
    }
    *bytes = file.readAll();
    // readAll can return short data on a read error, so the device's error state decides the
    // outcome.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace configfile
