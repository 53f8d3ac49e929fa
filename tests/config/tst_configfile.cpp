/*
 * Tests the configfile functions that turn a ConfigParamTable into the station's XML configuration
 * text and back. configToXml builds LF text, encodeFileText turns it into the CR LF, Windows-1251
 * bytes that go to disk, decodeFileBytes reverses that, and loadConfigText parses the text and
 * checks the file CRC-16 and the MD5 content checksum stored as CFGCRCVALUE. The helpers build
 * tables whose CFGCRCVALUE matches their entries, and rewrite the CRC-16 line after a text edit so
 * that a test can reach the checks that come later. init and cleanup make a fresh temporary
 * directory the current directory for each test function, so relative names such as "a.cfg" land
 * there and are removed afterwards. The hex-coding rule, attribute escaping and lookup, and
 * writeFile/readFile are also tested on their own, including that a failed write leaves an
 * existing file as it was.
 */
#include "config/configfile.h"
#include "filesizelimit_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace configfile;

// Each slot is a Qt Test case, and a slot with a _data partner runs once for each row of that
// table.
class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exampleIsByteExact_data();
    void exampleIsByteExact();
    void exampleLoadsBack_data();
    void exampleLoadsBack();
    void hexRule_data();
    void hexRule();
    void escapingRoundTrips_data();
    void escapingRoundTrips();
    void textCutAtZeroByte();
    void attributeAtBoundaryOnly();
    void attributeLookup_data();
    void attributeLookup();
    void fileChecksumCovers_data();
    void fileChecksumCovers();
    void valuesAreNotTrimmed();
    void loadStops_data();
    void loadStops();
    void reorderedFailsContentChecksum();
    void idsAreIgnored();
    void unencodableRefused();
    void saveIsOwnerOnly();
    void failedSaveKeepsOldFile();

private:
    // Owned here: created in init and deleted in cleanup, and the delete also removes the
    // directory and everything the test wrote into it.
    QTemporaryDir *dir = nullptr;
    // Saved in init so that cleanup can step out of the temporary directory before it is removed.
    QString oldCwd;
};

// The content checksum of a table that holds only Revision 06, which is the "ascii" example row.
static const QByteArray Md5OfRevision06 = QByteArray::fromHex("3761fec9999d5a85358213658dd6b4fb");
// A fixed save time keeps the modificationDate line, and with it the file's CRC-16, the same on
// every run.
static const QDateTime SavedAt(QDate(2026, 12, 9), QTime(14, 5, 33));

// A table whose CFGCRCVALUE matches its entries.
static ConfigParamTable sealed(ConfigParamTable t)
{
    // The argument is evaluated before set runs, so the checksum covers the entries as they stand,
    // without this CFGCRCVALUE entry, which goes in last.
    t.set("ATC", "CFGCRCVALUE", t.checksum(), 0);
    return t;
}

// The example files: Revision 06, an optional text value, CFGCRCVALUE.
static ConfigParamTable exampleTable(const QString &serverName)
{
    ConfigParamTable t;
    // Revision is hex-coded (see hexRule), so the single byte 0x06 is written as "06".
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    // An empty name gives the two-entry "ascii" table. A name adds a third entry between Revision
    // and CFGCRCVALUE.
    if (!serverName.isEmpty())
        t.setText("SipServer", "servername", serverName, 1);
    return sealed(t);
}

static ConfigParamTable revisionTable() { return exampleTable(QString()); }

// A file text with its CRC-16 line written afresh after an edit.
static QString resealed(QString text)
{
    // The old checksum line and closing tag are dropped first. fileChecksum gives the same value
    // for this shortened text as for the finished file, because it only covers what comes before
    // the checksum line, as the "tail" row of fileChecksumCovers shows.
    text.remove(QRegularExpression("<chcksum[^\n]*\n"));
    text.remove("</params>\n");
    return text + "<chcksum crc16=\"" + fileChecksum(text) + "\"/>\n</params>\n";
}

void TestConfigFile::init()
{
    // The old directory is recorded before switching, and switching happens only after the
    // temporary directory exists.
    oldCwd = QDir::currentPath();
    dir = new QTemporaryDir;
    QDir::setCurrent(dir->path());
}

void TestConfigFile::cleanup()
{
    // The working directory is restored before the delete, so the directory being removed is no
    // longer the current one.
    QDir::setCurrent(oldCwd);
    delete dir;
    dir = nullptr;
}

void TestConfigFile::exampleIsByteExact_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<int>("stationType");
    QTest::addColumn<QByteArray>("md5");
    QTest::addColumn<QByteArray>("file");     // as stored, and as stations and other tools write it
    QTest::addColumn<QString>("crc");

    // Station type 104 with no server name, so the file holds just Revision and CFGCRCVALUE.
    QTest::newRow("ascii") << QString() << 104 << Md5OfRevision06
                           << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                         "<params>\r\n"
                                         " <param param_value=\"06\" param_name=\"Revision\" id=\"1\" component_name=\"ATC\"/>\r\n"
                                         " <param param_value=\"3761fec9999d5a85358213658dd6b4fb\" param_name=\"CFGCRCVALUE\" id=\"2\" component_name=\"ATC\"/>\r\n"
                                         "<modificationDate date=\"09.12.2026 14:05:33\"/>\r\n"
                                         "<doc_type type=\"DATSConfiguration\"/>\r\n"
                                         "<velmar build=\"233\"/>\r\n"
                                         "<dats_type type=\"104\"/>\r\n"
                                         "<chcksum crc16=\"0f38\"/>\r\n"
                                         "</params>\r\n")
                           << "0f38";
    // The value is stored in Windows-1251, but both checksums cover its UTF-8 bytes (MD5 over
    // "ATC" "Revision" 06 "SipServer" "servername" and the value; the CRC-16 over the LF text).
    QTest::newRow("cyrillic value") << QStringLiteral("Станция №1") << 105
                                    << QByteArray::fromHex("a8b13c1b47f558b3064a63a42e7b7abf")
                                    << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                                  "<params>\r\n"
                                                  " <param param_value=\"06\" param_name=\"Revision\" id=\"1\" component_name=\"ATC\"/>\r\n"
                                                  " <param param_value=\"\xd1\xf2\xe0\xed\xf6\xe8\xff \xb9" "1\" param_name=\"servername\" id=\"2\" component_name=\"SipServer\"/>\r\n"
                                                  " <param param_value=\"a8b13c1b47f558b3064a63a42e7b7abf\" param_name=\"CFGCRCVALUE\" id=\"3\" component_name=\"ATC\"/>\r\n"
                                                  "<modificationDate date=\"09.12.2026 14:05:33\"/>\r\n"
                                                  "<doc_type type=\"DATSConfiguration\"/>\r\n"
                                                  "<velmar build=\"233\"/>\r\n"
                                                  "<dats_type type=\"105\"/>\r\n"
                                                  "<chcksum crc16=\"5924\"/>\r\n"
                                                  "</params>\r\n")
                                    << "5924";
}

void TestConfigFile::exampleIsByteExact()
{
    QFETCH(QString, serverName);
    QFETCH(int, stationType);
    QFETCH(QByteArray, md5);
    QFETCH(QByteArray, file);
    QFETCH(QString, crc);
    const ConfigParamTable t = exampleTable(serverName);
    // The MD5 is checked on its own first, so a wrong checksum can be told apart from a wrong byte
    // elsewhere in the file.
    QCOMPARE(t.value("ATC", "CFGCRCVALUE"), md5);
    // stationType goes into the dats_type line, "233" into the build line and SavedAt into
    // modificationDate.
    const QString text = configToXml(t, stationType, "233", SavedAt);
    // The whole file is compared byte for byte, including the CR LF line ends and, in the second
    // row, the Windows-1251 bytes of the value.
    QCOMPARE(encodeFileText(text), file);
    // fileChecksum works on the LF text, not on the encoded bytes, yet it equals the crc16 written
    // into the file.
    QCOMPARE(fileChecksum(text), crc);

    // Through the disk: what is written is what was encoded.
    QString error;
    // The relative name resolves inside the temporary directory that init made current.
    QVERIFY2(writeFile("a.cfg", encodeFileText(text), &error), qPrintable(error));
    QByteArray onDisk;
    QVERIFY(readFile("a.cfg", &onDisk, &error));
    QCOMPARE(onDisk, file);
}

// Reuses the same rows, so the load reads exactly the bytes that the byte-exact test pins down.
void TestConfigFile::exampleLoadsBack_data() { exampleIsByteExact_data(); }

void TestConfigFile::exampleLoadsBack()
{
    QFETCH(QString, serverName);
    QFETCH(int, stationType);
    QFETCH(QByteArray, md5);
    QFETCH(QByteArray, file);
    // The bytes are decoded back to LF text before parsing, and loadConfigText is given the
    // station type the caller expects.
    const Loaded l = loadConfigText(decodeFileBytes(file), stationType);
    QCOMPARE(int(l.error), int(LoadError::None));
    // CFGCRCVALUE stays in the loaded table as an ordinary entry, so the count is 2 for the ascii
    // row and 3 with a server name.
    QCOMPARE(l.table.count(), serverName.isEmpty() ? 2 : 3);
    // The hex-coded Revision comes back as the raw byte 0x06, not as the text "06".
    QCOMPARE(l.table.at(0).paramValue, QByteArray::fromHex("06"));
    QCOMPARE(l.table.at(0).serviceBlock, 0);
    if (!serverName.isEmpty())
        QCOMPARE(l.table.value("SipServer", "servername"), serverName.toUtf8());
    // Both the checksum read from the file and the one recomputed from the loaded entries must
    // equal the expected MD5.
    QCOMPARE(l.storedChecksum, md5);
    QCOMPARE(l.computedChecksum, md5);
    QCOMPARE(l.modificationDate, QString("09.12.2026 14:05:33"));
    QCOMPARE(l.stationType, stationType);
}

// The rows pin the rule case by case. Hex-coded are any name under RTP, a UAC name under B2B,
// names like FXS3TypeTest and UA3_DIRCALL_TIMEOUT, ULA_0, BlockingPorts and Revision. Text are the
// same UAC prefix under SipServer, UA3_DIRCALL without _TIMEOUT, lower-case "revision" and
// servername.
void TestConfigFile::hexRule_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hex");
    QTest::newRow("RTP anything") << "RTP" << "UAC0" << true;
    QTest::newRow("B2B UAC") << "B2B" << "UAC_count" << true;
    QTest::newRow("SipServer UAC is text") << "SipServer" << "UACx" << false;
    QTest::newRow("TypeTest") << "BAO" << "FXS3TypeTest" << true;
    QTest::newRow("DIRCALL_TIMEOUT") << "PAO4K" << "UA3_DIRCALL_TIMEOUT" << true;
    QTest::newRow("DIRCALL is text") << "PAO4K" << "UA3_DIRCALL" << false;
    QTest::newRow("ULA_") << "ATC" << "ULA_0" << true;
    QTest::newRow("BlockingPorts") << "BAO" << "BlockingPorts" << true;
    QTest::newRow("Revision") << "ATC" << "Revision" << true;
    QTest::newRow("revision lower case is text") << "ATC" << "revision" << false;
    QTest::newRow("servername") << "SipServer" << "servername" << false;
}

void TestConfigFile::hexRule()
{
    QFETCH(QString, component);
    QFETCH(QString, name);
    QFETCH(bool, hex);
    // This decides whether a value is written as hex digits, kept whole, or as escaped text that
    // is cut at a zero byte (see textCutAtZeroByte).
    QCOMPARE(isHexCoded(component, name), hex);
}

void TestConfigFile::escapingRoundTrips_data()
{
    // Each row gives a value and the exact attribute text escapeAttribute must produce for it.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("amp lt quote") << "a&b<c\"d" << "a&amp;b&lt;c&quot;d";
    // '>' is escaped only where it would complete "]]>". A lone '>' is written as it is.
    QTest::newRow("gt only after ]]") << "a>b]]>c" << "a>b]]&gt;c";
    // Tab, LF and CR become character references. A raw LF in a value would otherwise be turned
    // into CR LF by encodeFileText, and all three would be normalised to spaces by an XML
    // attribute reader.
    QTest::newRow("tab lf cr") << "a\tb\nc\rd" << "a&#x9;b&#xa;c&#xd;d";
    // Text that only looks like a reference still has its '&' escaped, so loading gives back the
    // literal "&amp;" rather than decoding it a second time.
    QTest::newRow("entity-like text") << "&amp; &#65;" << "&amp;amp; &amp;#65;";
    // Values are written between double quotes, so an apostrophe needs no escape.
    QTest::newRow("apostrophe stays") << "it's" << "it's";
    // Cyrillic stays as characters here. The conversion to Windows-1251 happens later, in
    // encodeFileText.
    QTest::newRow("cyrillic") << "Станция №1" << "Станция №1";
}

void TestConfigFile::escapingRoundTrips()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    // First escapeAttribute alone, then the same value through a whole save and load.
    QCOMPARE(escapeAttribute(value), written);

    ConfigParamTable t;
    t.setText("SipServer", "servername", value, 1);
    t = sealed(t);
    const QString text = configToXml(t, 105, "233", SavedAt);
    // configToXml must use exactly the same escaping in the param line.
    QVERIFY(text.contains("param_value=\"" + written + "\""));
    const Loaded l = loadConfigText(decodeFileBytes(encodeFileText(text)), 105);
    QCOMPARE(int(l.error), int(LoadError::None));
    // The loaded bytes are UTF-8, so decoding them must give back the value as set.
    QCOMPARE(QString::fromUtf8(l.table.value("SipServer", "servername")), value);
}

// A text value is cut at its first zero byte: "ab\0cd" is written as "ab". The hex-coded
// SerialAddress keeps all three bytes and is written as "010002".
void TestConfigFile::textCutAtZeroByte()
{
    ConfigParamTable t;
    // The length 5 is needed because the char-pointer constructor of QByteArray would stop at the
    // zero byte.
    t.set("SipServer", "servername", QByteArray("ab\0cd", 5), 1);
    t.set("ATC", "SerialAddress", QByteArray("\x01\0\x02", 3), 1);   // hex-coded: kept whole
    // Only the written text is inspected, so the table is not sealed.
    const QString text = configToXml(t, 105, "233", SavedAt);
    QVERIFY(text.contains("param_value=\"ab\" param_name=\"servername\""));
    QVERIFY(text.contains("param_value=\"010002\" param_name=\"SerialAddress\""));
}

void TestConfigFile::attributeAtBoundaryOnly()
{
    // A value that spells another attribute must not be taken for it.
    const QString line = QStringLiteral(
        " <param param_value=\"x param_name=&quot;evil&quot; id=&quot;9\" param_name=\"real\" id=\"4\" component_name=\"ATC\"/>");
    // parseParamLine returns the fields as value, name, id and component, whatever their order in
    // the line.
    const QStringList f = parseParamLine(line);
    // The &quot; references are decoded in the value, and the param_name and id spelled inside it
    // stay part of the value text.
    QCOMPARE(f.at(0), QString("x param_name=\"evil\" id=\"9"));
    QCOMPARE(f.at(1), QString("real"));
    QCOMPARE(f.at(2), QString("4"));
    QCOMPARE(f.at(3), QString("ATC"));

    // And a value written by the file writer itself round-trips.
    ConfigParamTable t;
    // A value that imitates the id, param_name and component_name attributes of a param line.
    t.setText("SipServer", "servername", "id=\"1\" param_name=\"x\" component_name=\"y\"", 1);
    t = sealed(t);
    // The LF text from configToXml is loaded directly, without encoding it to bytes first.
    const Loaded l = loadConfigText(configToXml(t, 105, "233", SavedAt), 105);
    QCOMPARE(int(l.error), int(LoadError::None));
    // The first entry keeps the real component and name, not the ones spelled inside its value.
    QCOMPARE(l.table.at(0).componentName, QString("SipServer"));
    QCOMPARE(l.table.at(0).paramName, QString("servername"));
}

void TestConfigFile::attributeLookup_data()
{
    // Each row gives a text, the attribute to look for, the expected value, and whether the
    // attribute is found at all.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain") << "<a b=\"1\" c=\"2\"/>" << "c" << "2" << true;
    QTest::newRow("missing") << "<a b=\"1\"/>" << "c" << "" << false;
    // "id" must match a whole attribute name, so the first match that counts is "id", not the end
    // of "xid".
    QTest::newRow("not a suffix of another name") << "<a xid=\"1\" id=\"2\"/>" << "id" << "2" << true;
    QTest::newRow("only a suffix") << "<a xid=\"1\"/>" << "id" << "" << false;
    // The looked-up name can include the element, as in "<chcksum crc16=", so a whole-file text
    // can be searched for a single attribute.
    QTest::newRow("with element") << "<x/>\n<chcksum crc16=\"abcd\"/>" << "<chcksum crc16=" << "abcd" << true;
    // Blanks on either side of '=' are allowed.
    QTest::newRow("spaces around =") << "<a id = \"7\"/>" << "id" << "7" << true;
    // A present but empty value is still found. It returns an empty string, not a null one.
    QTest::newRow("empty value") << "<a id=\"\"/>" << "id" << "" << true;
    // The five predefined entities and both decimal and hex character references are decoded.
    QTest::newRow("references") << "<a v=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;\"/>" << "v" << "<>&\"'AB" << true;
    // An unknown named entity, a surrogate code point and a zero reference are all left as literal
    // text.
    QTest::newRow("unknown reference kept") << "<a v=\"&nbsp;&#xD800;&#0;\"/>" << "v" << "&nbsp;&#xD800;&#0;" << true;
    // A value with no closing quote counts as not found.
    QTest::newRow("unterminated") << "<a v=\"abc" << "v" << "" << false;
}

void TestConfigFile::attributeLookup()
{
    QFETCH(QString, text);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    QFETCH(bool, found);
    const QString v = xmlAttributeValue(text, attribute);
    // "Found" means a non-null QString, which is what tells an empty value apart from a missing
    // attribute.
    QCOMPARE(!v.isNull(), found);
    if (found)
        QCOMPARE(v, value);
}

void TestConfigFile::fileChecksumCovers_data()
{
    QTest::addColumn<QString>("edit");       // what is done to a good file text
    QTest::addColumn<bool>("passes");
    // An unedited file text passes.
    QTest::newRow("as written") << "" << true;
    // A changed value byte without a new checksum fails.
    QTest::newRow("one digit of a value") << "digit" << false;
    // The same checksum in capitals fails, because the stored digits are compared as lower-case
    // text.
    QTest::newRow("upper-case checksum") << "upper" << false;
    // A text with no checksum line fails instead of passing unchecked.
    QTest::newRow("no checksum line") << "nocrc" << false;
    // Text after the checksum line is not covered, so changing it still passes.
    QTest::newRow("after the checksum line is not covered") << "tail" << true;
}

void TestConfigFile::fileChecksumCovers()
{
    QFETCH(QString, edit);
    QFETCH(bool, passes);
    ConfigParamTable t;
    t.setText("SipServer", "servername", "abc", 1);
    t.set("SipServer", "DumpSP", QByteArray::fromHex("ab"), 1);
    t = sealed(t);
    QString text = configToXml(t, 105, "233", SavedAt);
    // The file checksum is always four lower-case hex digits.
    QVERIFY(fileChecksum(text).contains(QRegularExpression("^[0-9a-f]{4}$")));
    // DumpSP is hex-coded, so its byte 0xab is written as "ab". Changing it to "ac" without
    // resealing must break the CRC-16.
    if (edit == "digit")
        text.replace("param_value=\"ab\"", "param_value=\"ac\"");
    else if (edit == "upper")
        text.replace("crc16=\"" + fileChecksum(text) + "\"", "crc16=\"" + fileChecksum(text).toUpper() + "\"");
    else if (edit == "nocrc")
        text.remove(QRegularExpression("<chcksum[^\n]*\n"));
    else if (edit == "tail")
        text.replace("</params>", "</params >");
    // With no letters a-f in the four digits, the capitals edit changes nothing and the row would
    // prove nothing, so it is skipped.
    if (edit == "upper" && fileChecksum(text) == fileChecksum(text).toUpper())
        QSKIP("this checksum has no letters");
    QCOMPARE(fileChecksumPasses(text), passes);
    // CR LF on disk reads like LF.
    QCOMPARE(fileChecksumPasses(decodeFileBytes(encodeFileText(text))), passes);
}

void TestConfigFile::valuesAreNotTrimmed()
{
    ConfigParamTable t;
    // Leading blanks and a trailing tab in the value must survive the round trip.
    t.setText("SipServer", "servername", "  padded name\t", 1);
    t.setText("  SipServer ", " serverrealm", "x", 1);      // names and components are trimmed
    t = sealed(t);
    const QString text = configToXml(t, 105, "233", SavedAt);
    // The LF text is loaded directly, with the same station type 105 it was written with.
    const Loaded l = loadConfigText(text, 105);
    // The entries can still be read although the load reports an error: ContentChecksum is the
    // error that does not leave the table empty (see loadStops).
    QCOMPARE(l.table.value("SipServer", "servername"), QByteArray("  padded name\t"));
    QCOMPARE(l.table.value("SipServer", "serverrealm"), QByteArray("x"));
    // The trimmed names change the content checksum: the file is refused, not half-loaded.
    QCOMPARE(int(l.error), int(LoadError::ContentChecksum));

    // The same padded value with well-formed names loads without error, so blanks inside a value
    // reach the MD5 unchanged on both sides.
    ConfigParamTable good;
    good.setText("SipServer", "servername", "  padded name\t", 1);
    good = sealed(good);
    QCOMPARE(int(loadConfigText(configToXml(good, 105, "233", SavedAt), 105).error), int(LoadError::None));
}

void TestConfigFile::loadStops_data()
{
    // Each row gives the file text, the station type the caller expects, the resulting LoadError,
    // and the stationType that Loaded reports.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("fileType");
    // A valid file text (LF, sealed, with a correct CRC-16) of station type 104, used as the base
    // for the edited rows.
    const QString good = configToXml(revisionTable(), 104, "233", SavedAt);
    QTest::newRow("good") << good << 104 << int(LoadError::None) << 104;
    // With no doc_type line the text is refused as not a configuration, and the reported type is
    // 0.
    QTest::newRow("not a configuration") << "<params>\n</params>\n" << 104 << int(LoadError::NotConfiguration) << 0;
    QString noType = good;
    // The replacement also breaks the CRC-16, yet NotConfiguration is reported, so the document
    // type is checked before the file checksum.
    noType.replace("DATSConfiguration", "Other");
    QTest::newRow("other document type") << noType << 104 << int(LoadError::NotConfiguration) << 0;
    // Changing the Revision digits breaks the CRC-16. The type still reads 0, so the file checksum
    // is checked before the station type is taken.
    QTest::newRow("file checksum") << QString(good).replace("\"06\"", "\"07\"") << 104 << int(LoadError::FileChecksum) << 0;
    // A good file opened as type 105 is refused, and the type found in it, 104, is still reported.
    QTest::newRow("other station type") << good << 105 << int(LoadError::StationType) << 104;
    ConfigParamTable noTypeLine = revisionTable();
    QString missingType = configToXml(noTypeLine, 104, "233", SavedAt);
    // The dats_type line is removed and the CRC-16 is rewritten, so only the station type check
    // can fail, and a missing type reads as 0.
    missingType = resealed(missingType.remove(QRegularExpression("<dats_type[^\n]*\n")));
    QVERIFY(fileChecksumPasses(missingType));
    QTest::newRow("missing station type reads 0") << missingType << 104 << int(LoadError::StationType) << 0;
    ConfigParamTable wrongMd5;
    wrongMd5.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    // Sixteen 'x' bytes cannot match the MD5 of the entries. The CRC-16 is still right because
    // configToXml writes it afresh.
    wrongMd5.set("ATC", "CFGCRCVALUE", QByteArray(16, 'x'), 0);
    QTest::newRow("content checksum") << configToXml(wrongMd5, 104, "233", SavedAt) << 104
                                      << int(LoadError::ContentChecksum) << 104;
    // A table with no CFGCRCVALUE at all is also refused with ContentChecksum.
    ConfigParamTable noMd5;
    noMd5.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    QTest::newRow("no CFGCRCVALUE") << configToXml(noMd5, 104, "233", SavedAt) << 104
                                    << int(LoadError::ContentChecksum) << 104;
}

void TestConfigFile::loadStops()
{
    QFETCH(QString, text);
    QFETCH(int, expectedType);
    QFETCH(int, error);
    QFETCH(int, fileType);
    const Loaded l = loadConfigText(text, expectedType);
    QCOMPARE(int(l.error), error);
    QCOMPARE(l.stationType, fileType);
    // On every error except ContentChecksum the loaded table must be empty.
    if (error != int(LoadError::None) && error != int(LoadError::ContentChecksum))
        QCOMPARE(l.table.count(), 0);
}

// The same entries in a different order, with the MD5 copied from the first table, fail the
// content check, so the MD5 depends on entry order.
void TestConfigFile::reorderedFailsContentChecksum()
{
    ConfigParamTable t;
    t.setText("SipServer", "servername", "a", 1);
    t.setText("SipServer", "serverrealm", "b", 1);
    t = sealed(t);
    ConfigParamTable swapped;
    swapped.setText("SipServer", "serverrealm", "b", 1);
    swapped.setText("SipServer", "servername", "a", 1);
    // The checksum is copied from t rather than sealed, so it describes the other order.
    swapped.set("ATC", "CFGCRCVALUE", t.value("ATC", "CFGCRCVALUE"), 0);
    // Its CRC-16 is right (written afresh), its MD5 is not.
    QCOMPARE(int(loadConfigText(configToXml(swapped, 105, "233", SavedAt), 105).error), int(LoadError::ContentChecksum));
}

void TestConfigFile::idsAreIgnored()
{
    QString text = configToXml(revisionTable(), 104, "233", SavedAt);
    // The ids are changed, one of them to a non-number, and the CRC-16 is rewritten. The load
    // still succeeds, so ids take no part in loading.
    text.replace("id=\"1\"", "id=\"77\"").replace("id=\"2\"", "id=\"x\"");
    QCOMPARE(int(loadConfigText(resealed(text), 104).error), int(LoadError::None));
}

void TestConfigFile::unencodableRefused()
{
    ConfigParamTable t;
    t.setText("SipServer", "servername", "Станция №1 €", 1);     // all in Windows-1251
    t.set("RTP", "UAC0", QByteArray(77, '\xff'), 1);             // hex-coded: always fits
    // -1 means every entry can be written.
    QCOMPARE(firstUnencodableEntry(t), -1);
    // These characters have no Windows-1251 form. The new entry is the third one, so its index 2
    // is reported.
    t.setText("SipServer", "serverrealm", QString::fromUtf8("日本"), 1);
    QCOMPARE(firstUnencodableEntry(t), 2);
    ConfigParamTable binary;
    binary.set("SipServer", "servername", QByteArray("\xff\xfe", 2), 1);   // not UTF-8 text
    // Bytes that are not valid UTF-8 in a text value also count as unencodable, here at index 0.
    QCOMPARE(firstUnencodableEntry(binary), 0);
}

void TestConfigFile::saveIsOwnerOnly()
{
    ::umask(022);
    QString error;
    QVERIFY(writeFile("owner.cfg", "one", &error));
    struct stat st;
    QCOMPARE(::stat("owner.cfg", &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // Overwriting keeps it owner-only and replaces the content whole.
    QFile::setPermissions("owner.cfg", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QVERIFY(writeFile("owner.cfg", "two", &error));
    QCOMPARE(::stat("owner.cfg", &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QByteArray bytes;
    // Only "two" is read back: the old content is replaced whole, not overwritten in part.
    QVERIFY(readFile("owner.cfg", &bytes, &error));
    QCOMPARE(bytes, QByteArray("two"));
}

void TestConfigFile::failedSaveKeepsOldFile()
{
    QString error;
    QByteArray bytes;
    // A folder that does not exist, and a target that is a folder: nothing is written.
    QVERIFY(!writeFile("nofolder/x.cfg", "data", &error));
    QVERIFY(!error.isEmpty());
    // A directory with something inside sits where the file should go, so writeFile cannot replace
    // it.
    QVERIFY(QDir().mkpath("target.cfg/inside"));
    error.clear();
    QVERIFY(!writeFile("target.cfg", "data", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo("target.cfg").isDir());
    // Hidden files are listed too, so a temporary file left by either failed write would show up
    // here.
    QCOMPARE(QDir(".").entryList(QDir::Files | QDir::Hidden).size(), 0);   // no temporary left behind
    // readFile also reports failure for a file that does not exist.
    QVERIFY(!readFile("missing.cfg", &bytes, &error));

    // A full disk, with a file small enough to sit whole in a write buffer until the commit.
    QVERIFY(writeFile("full.cfg", "old content", &error));
    {
        // The limit holds only inside this block, so the read-back below runs without it.
        testsupport::FileSizeLimit full(100);
        error.clear();
        // 1000 bytes go over the 100-byte limit, so the failure only shows when the data is
        // committed.
        QVERIFY(!writeFile("full.cfg", QByteArray(1000, 'x'), &error));
    }
    QVERIFY(!error.isEmpty());
    QVERIFY(readFile("full.cfg", &bytes, &error));
    QCOMPARE(bytes, QByteArray("old content"));
    // Only the original file remains, with no temporary file beside it.
    QCOMPARE(QDir(".").entryList(QDir::Files | QDir::Hidden), QStringList{"full.cfg"});

    // Root ignores directory permissions, so the read-only part cannot fail for root and is
    // skipped.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QVERIFY(QDir().mkdir("ro"));
    QVERIFY(writeFile("ro/old.cfg", "old content", &error));
    // Read and search only: the old file can still be read, but no entry in the folder can be
    // created or replaced.
    QVERIFY(QFile::setPermissions("ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY(!writeFile("ro/old.cfg", "new content", &error));
    QVERIFY(!error.isEmpty());
    // Creating a new file in the folder must fail as well.
    QVERIFY(!writeFile("ro/new.cfg", "new content", &error));
    // Write permission is restored so that the checks below can run and cleanup can remove the
    // folder.
    QFile::setPermissions("ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(readFile("ro/old.cfg", &bytes, &error));
    QCOMPARE(bytes, QByteArray("old content"));
    QVERIFY(!QFile::exists("ro/new.cfg"));
    // Only old.cfg is left in the folder.
    QCOMPARE(QDir("ro").entryList(QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
