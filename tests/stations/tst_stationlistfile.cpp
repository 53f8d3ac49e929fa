/*
 * Tests for StationListFile, which saves a list of ATC stations to cfg/atcConfig.txt as XML and
 * loads it back. Each case makes a WorkFolder from the fixture, then checks written bytes, loaded
 * stations and the log codes gathered by the fixture through logCodes, logEntries and clearLog.
 * Loading builds new ATC objects, so results go into Owned, which deletes them when the case ends.
 * A file that could not be used is copied aside under an ".unreadable" name on the next save, and
 * a failed write leaves the old file as it was.
 */
#include "filesizelimit_fixture.h"
#include "registry_fixture.h"
#include "stations/atc.h"
#include "stations/stationlistfile.h"

#include <QFileInfo>
#include <QtTest>
#include <memory>

using namespace registrytest;

namespace {

// Relative, so it resolves against the current directory each time it is used.
const QString listPath = QStringLiteral("cfg/atcConfig.txt");

// Builds a heap station with slave address 1 and stat 1, and an identifier from the same address
// and port so it matches one rebuilt from those values; the caller owns the result.
ATC *makeStation(const QString &id, const QString &ip, const QString &port, int type)
{
    auto *atc = new ATC;
    atc->setId(id);
    atc->setIP(ip);
    atc->setPort(port);
    atc->setSlaveAdr(1);
    atc->setType(type);
    atc->setStat(1);
    atc->setATCIDent(ATC::makeATCIDent(ip, port, 1));
    return atc;
}

// Holds stations from LoadFromCfg or makeStation and deletes them all at scope end, including when
// a failed QCOMPARE returns early.
struct Owned {
    QList<ATC *> list;
    ~Owned() { qDeleteAll(list); }
};

} // namespace

class TestStationListFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryField();
    void exactLines();
    void emptyListTwoLines();
    void attributeReading_data();
    void attributeReading();
    void entryWithoutIdSkipped();
    void typeOutsideRangeReadsUnknown_data();
    void typeOutsideRangeReadsUnknown();
    void controlCharacterRefusesEntry_data();
    void controlCharacterRefusesEntry();
    void missingFile();
    void zeroByteFileKeptAside();
    void unparsableFileKeptAside_data();
    void unparsableFileKeptAside();
    void earlierCopyNotOverwritten();
    void readableFileNotCopied();
    void writeFailureKeepsOldFile();
    void fullDiskKeepsOldFile();
};

// Every stored field survives a save and load, and runtime state does not. Extra info keeps
// quotes, markup characters, an inner newline and a tab. Log code 111 follows a good save and 109
// a good load.
void TestStationListFile::roundTripKeepsEveryField()
{
    WorkFolder folder;
    Owned saved;
    saved.list << makeStation("101", "10.0.0.1", "1080", 106) << makeStation("2", "192.168.1.10", "5000", 103);
    saved.list[0]->setSlaveAdr(17);
    saved.list[0]->maxmsglength = 4096;
    saved.list[0]->setSettingTransSpeed(false);
    saved.list[0]->setAdditionInfo(" узел \"Север\" <b>&</b>\nвторая строка\tс табуляцией ");
    saved.list[0]->setLastTime("1700000000");
    saved.list[1]->setConnected(true);
    saved.list[1]->setLinkState(1);

    StationListFile file;
    file.SaveToCfg(saved.list);
    QCOMPARE(logCodes(), QList<int>{111});
    clearLog();

    Owned loaded;
    loaded.list = file.LoadFromCfg();
    QCOMPARE(logCodes(), QList<int>{109});
    QCOMPARE(loaded.list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ATC *a = saved.list[i];
        const ATC *b = loaded.list[i];
        QCOMPARE(b->getId(), a->getId());
        QCOMPARE(b->getIP(), a->getIP());
        QCOMPARE(b->getPort(), a->getPort());
        QCOMPARE(b->getSlaveAdr(), a->getSlaveAdr());
        QCOMPARE(b->getType(), a->getType());
        QCOMPARE(b->maxmsglength, a->maxmsglength);
        QCOMPARE(b->getSettingTransSpeed(), a->getSettingTransSpeed());
        QCOMPARE(b->getAdditionInfo(), a->getAdditionInfo());
        // Stat, last time, link state and connection are not restored, so the loaded values are
        // fixed ones (4, empty, 4, false), not the saved 1, "1700000000" or connected state.
        QCOMPARE(b->getStat(), quint8(4));
        QCOMPARE(b->getLastTime(), QString());
        QCOMPARE(b->getLinkState(), 4);
        QVERIFY(!b->isConnected());
        // The identifier is not read from the file; it equals one rebuilt from the loaded address,
        // port and slave address, here 17 for the first station.
        QCOMPARE(b->getATCIDent().toHex(), ATC::makeATCIDent(a->getIP(), a->getPort(), a->getSlaveAdr()).toHex());
    }
    QCOMPARE(loaded.list[0]->getAdditionInfo(), QString("узел \"Север\" <b>&</b>\nвторая строка\tс табуляцией"));

    // Saving what was loaded, loading and saving again gives the same bytes.
    file.SaveToCfg(loaded.list);
    const QByteArray first = readFile(listPath);
    Owned again;
    again.list = file.LoadFromCfg();
    file.SaveToCfg(again.list);
    QCOMPARE(readFile(listPath), first);
}

// toXml is static and checked as an exact string. Each element sits on its own line with a
// one-space indent, ip joins address and port with a colon, and attributes come in a fixed order.
// <, quotes and & are escaped, and a newline becomes &#xa;. A lone > stays literal, but the one in
// "]]>" becomes &gt;. lasttime is written even though loading ignores it.
void TestStationListFile::exactLines()
{
    WorkFolder folder;
    Owned saved;
    saved.list << makeStation("101", "10.0.0.1", "1080", 106);
    // A control character XML cannot carry is left out rather than making the file unreadable.
    saved.list[0]->setAdditionInfo(QString("a<b>\"c\"&\nd") + QChar(0x01) + "e]]>");
    saved.list[0]->setLastTime("17");
    QCOMPARE(StationListFile::toXml(saved.list),
             QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<data>\n"
                     " <atc id=\"101\" ip=\"10.0.0.1:1080\" slaveadr=\"1\" type=\"106\" lasttime=\"17\" stat=\"1\""
                     " settingtransspeed=\"1\" maxmsglength=\"16000\" additionInfo=\"a&lt;b>&quot;c&quot;&amp;&#xa;de]]&gt;\"/>\n"
                     "</data>\n"));
}

// An empty list writes the two-line form with a self-closing root; loading it gives no stations
// and logs only 109, so an empty list is a success, not an error.
void TestStationListFile::emptyListTwoLines()
{
    WorkFolder folder;
    StationListFile file;
    file.SaveToCfg({});
    QCOMPARE(readFile(listPath), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data/>\n"));
    clearLog();
    const QList<ATC *> loaded = file.LoadFromCfg();
    QVERIFY(loaded.isEmpty());
    QCOMPARE(logCodes(), QList<int>{109});
}

// Each row is one atc element in an otherwise valid file, with the values a load must give. Only
// "1" turns settingtransspeed on. A missing maxmsglength gives 16000 while 0 is kept. Blanks
// around numbers are ignored, and slave 258 is cut to 8 bits as 2. The address is the text before
// the first colon and the port the trimmed text after it up to any second colon. With no colon the
// port is 1080, and non-numbers read as 0.
void TestStationListFile::attributeReading_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QByteArray>("ident");
    QTest::newRow("empty port") << "<atc id=\"1\" ip=\"10.1.1.1:\" slaveadr=\"1\" type=\"104\" maxmsglength=\"300\" settingtransspeed=\"1\"/>"
                                << "10.1.1.1" << "" << 1 << 104 << 300 << true << QByteArray::fromHex("0a010101000001");
    QTest::newRow("true is not 1") << "<atc id=\"1\" ip=\"10.1.1.1:1080\" slaveadr=\"1\" type=\"104\" maxmsglength=\"300\" settingtransspeed=\"true\"/>"
                                   << "10.1.1.1" << "1080" << 1 << 104 << 300 << false << QByteArray::fromHex("0a010101043801");
    QTest::newRow("missing maxmsglength") << "<atc id=\"1\" ip=\"10.1.1.1:1080\" slaveadr=\"1\" type=\"105\"/>"
                                          << "10.1.1.1" << "1080" << 1 << 105 << 16000 << false << QByteArray::fromHex("0a010101043801");
    QTest::newRow("maxmsglength 0 kept") << "<atc id=\"1\" ip=\"10.1.1.1:1080\" slaveadr=\"1\" type=\"105\" maxmsglength=\"0\"/>"
                                         << "10.1.1.1" << "1080" << 1 << 105 << 0 << false << QByteArray::fromHex("0a010101043801");
    QTest::newRow("blanks, slave cut to 8 bits") << "<atc id=\"1\" ip=\" 10.1.1.1:2000 \" slaveadr=\" 258 \" type=\" 103 \" maxmsglength=\" 512 \" settingtransspeed=\" 1 \"/>"
                                                 << "10.1.1.1" << "2000" << 2 << 103 << 512 << true << QByteArray::fromHex("0a01010107d002");
    QTest::newRow("second colon, blank before it") << "<atc id=\"1\" ip=\" 10.0.0.9321:1 :\" slaveadr=\"1\" type=\"104\"/>"
                                                   << "10.0.0.9321" << "1" << 1 << 104 << 16000 << false << QByteArray::fromHex("00000000000101");
    QTest::newRow("no colon") << "<atc id=\"1\" ip=\"10.1.1.1\" slaveadr=\"1\" type=\"106\"/>"
                              << "10.1.1.1" << "1080" << 1 << 106 << 16000 << false << QByteArray::fromHex("0a010101043801");
    QTest::newRow("numbers that are not") << "<atc id=\"1\" ip=\"host:x\" slaveadr=\"x\" type=\"y\" maxmsglength=\"z\"/>"
                                          << "host" << "x" << 0 << 0 << 16000 << false << QByteArray::fromHex("00000000000000");
}

// The file is written by hand rather than by SaveToCfg, so inputs the writer never produces can be
// read; QTEST compares against the named column of the current row.
void TestStationListFile::attributeReading()
{
    QFETCH(QString, element);
    WorkFolder folder;
    writeFile(listPath, ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n " + element + "\n</data>\n").toUtf8());
    Owned loaded;
    loaded.list = StationListFile().LoadFromCfg();
    QCOMPARE(loaded.list.size(), 1);
    const ATC *atc = loaded.list[0];
    QTEST(atc->getIP(), "ip");
    QTEST(atc->getPort(), "port");
    QTEST(int(atc->getSlaveAdr()), "slave");
    QTEST(atc->getType(), "type");
    QTEST(atc->maxmsglength, "maxLength");
    QTEST(atc->getSettingTransSpeed(), "fast");
    QFETCH(QByteArray, ident);
    QCOMPARE(atc->getATCIDent().toHex(), ident.toHex());
}

// An element without an id attribute is dropped without stopping the load; the next element still
// loads in its place.
void TestStationListFile::entryWithoutIdSkipped()
{
    WorkFolder folder;
    writeFile(listPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n"
                        " <atc ip=\"10.1.1.1:1080\" type=\"103\"/>\n"
                        " <atc id=\"200\" ip=\"10.1.1.2:1080\" type=\"104\"/>\n"
                        "</data>\n");
    Owned loaded;
    loaded.list = StationListFile().LoadFromCfg();
    QCOMPARE(loaded.list.size(), 1);
    QCOMPARE(loaded.list[0]->getId(), QString("200"));
    QCOMPARE(loaded.list[0]->getIP(), QString("10.1.1.2"));
}

// After trimming, anything not a plain decimal from 0 to 255 reads as 0 and logs 116, while a
// missing attribute also reads as 0 but logs nothing. The first row checks that 4294967295 does
// not wrap to another value.
void TestStationListFile::typeOutsideRangeReadsUnknown_data()
{
    QTest::addColumn<QString>("typeAttribute");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("noted");
    QTest::newRow("all ones, once cast to -1") << "type=\"4294967295\"" << 0 << true;
    QTest::newRow("negative") << "type=\"-1\"" << 0 << true;
    QTest::newRow("past one byte") << "type=\"256\"" << 0 << true;
    QTest::newRow("not a number") << "type=\"ЖУВН\"" << 0 << true;
    QTest::newRow("exponent") << "type=\"1e2\"" << 0 << true;
    QTest::newRow("largest") << "type=\"255\"" << 255 << false;
    QTest::newRow("known, with blanks") << "type=\" 104 \"" << 104 << false;
    QTest::newRow("missing") << "" << 0 << false;
}

// A type that is not a number in range reads as unknown (0), is said in the main log, and a
// save writes that 0 back: it never turns into another number on the way.
void TestStationListFile::typeOutsideRangeReadsUnknown()
{
    QFETCH(QString, typeAttribute);
    QFETCH(int, type);
    QFETCH(bool, noted);
    WorkFolder folder;
    writeFile(listPath, ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n"
                         " <atc id=\"7\" ip=\"10.1.1.7:1080\" slaveadr=\"1\" " + typeAttribute + "/>\n"
                         " <atc id=\"8\" ip=\"10.1.1.8:1080\" slaveadr=\"1\" type=\"105\"/>\n"
                         "</data>\n").toUtf8());
    Owned loaded;
    loaded.list = StationListFile().LoadFromCfg();
    QCOMPARE(loaded.list.size(), 2);
    QCOMPARE(loaded.list[0]->getType(), type);
    // A bad type in one element leaves the next one, type 105, untouched.
    QCOMPARE(loaded.list[1]->getType(), 105);
    QCOMPARE(logCodes().contains(116), noted);
    if (noted) {
        // The 116 entry comes from LoadFromCfg and names the station id and the raw attribute
        // text. For type="-1", the section between the first pair of quotes is "-1".
        const LogEntry e = logEntries().at(logCodes().indexOf(116));
        QCOMPARE(e.source, QString("LoadFromCfg"));
        QVERIFY2(e.message.contains("ЦАТС 7") && e.message.contains(QString(typeAttribute).section('"', 1, 1).trimmed()),
                 qPrintable(e.message));
    }

    // Saving and loading again must keep the same number, and the file must hold it literally, so
    // an unknown type is written back as type="0".
    StationListFile().SaveToCfg(loaded.list);
    Owned again;
    again.list = StationListFile().LoadFromCfg();
    QCOMPARE(again.list.size(), 2);
    QCOMPARE(again.list[0]->getType(), type);
    QVERIFY(readFile(listPath).contains(QStringLiteral("type=\"%1\"").arg(type).toUtf8()));
}

void TestStationListFile::controlCharacterRefusesEntry_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("shown");
    QTest::newRow("U+0001 in the address") << "10" << "5.2.&#x1;8.4:1080" << "5.2.\\u00018.4:1080";
    QTest::newRow("U+001F in the number") << "1&#x1f;1" << "10.1.1.11:1080" << "1\\u001f1";
    QTest::newRow("line break in the port") << "12" << "10.1.1.12:10&#xa;80" << "10.1.1.12:10\\u000a80";
    QTest::newRow("tab in the number") << "&#x9;13" << "10.1.1.13:1080" << "\\u000913";
    QTest::newRow("C1 control in the address") << "14" << "10.1.1.14\u0085:1080" << "10.1.1.14\\u0085:1080";
}

// An address or number the writer could not keep is refused at load, with a main log line;
// the other stations load, a save of what was loaded means the same stations, and the file
// with the refused entry is kept aside.
void TestStationListFile::controlCharacterRefusesEntry()
{
    QFETCH(QString, id);
    QFETCH(QString, ip);
    QFETCH(QString, shown);
    WorkFolder folder;
    writeFile(listPath, ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n"
                         " <atc id=\"5\" ip=\"5.2.8.4:1080\" slaveadr=\"1\" type=\"104\"/>\n"
                         " <atc id=\"" + id + "\" ip=\"" + ip + "\" slaveadr=\"1\" type=\"104\"/>\n"
                         " <atc id=\"6\" ip=\"10.0.0.6:1080\" slaveadr=\"1\" type=\"104\"/>\n"
                         "</data>\n").toUtf8());
    Owned loaded;
    loaded.list = StationListFile().LoadFromCfg();
    // Only the entry holding the control character is dropped; the stations on either side load in
    // their original order.
    QCOMPARE(loaded.list.size(), 2);
    QCOMPARE(loaded.list[0]->getId(), QString("5"));
    QCOMPARE(loaded.list[1]->getId(), QString("6"));
    QVERIFY(logCodes().contains(115));
    const LogEntry e = logEntries().at(logCodes().indexOf(115));
    QCOMPARE(e.source, QString("LoadFromCfg"));
    QVERIFY2(e.message.contains(shown), qPrintable(e.message));

    // The refused entry is not lost: the file that holds it is kept before the new list is written.
    const QByteArray original = readFile(listPath);
    StationListFile().SaveToCfg(loaded.list);
    // The copy must match byte for byte the file as it stood before this save, even though that
    // file parsed.
    QCOMPARE(readFile(StationListFile::unreadableName), original);
    Owned again;
    again.list = StationListFile().LoadFromCfg();
    // The reloaded file holds only the two good stations, with addresses taken from before the
    // colon.
    QCOMPARE(again.list.size(), 2);
    QCOMPARE(again.list[0]->getIP(), QString("5.2.8.4"));
    QCOMPARE(again.list[1]->getIP(), QString("10.0.0.6"));
}

// With no file, load returns an empty list and logs 107 then 110; the order of codes is part of
// the check.
void TestStationListFile::missingFile()
{
    WorkFolder folder;
    const QList<ATC *> loaded = StationListFile().LoadFromCfg();
    QVERIFY(loaded.isEmpty());
    QCOMPARE(logCodes(), (QList<int>{107, 110}));
}

// A zero-byte file counts as read (109) but yields nothing usable (110). The next save copies it
// aside first (113), still empty, and then writes the new list (111).
void TestStationListFile::zeroByteFileKeptAside()
{
    WorkFolder folder;
    writeFile(listPath, QByteArray());
    StationListFile file;
    QVERIFY(file.LoadFromCfg().isEmpty());
    QCOMPARE(logCodes(), (QList<int>{109, 110}));
    clearLog();

    file.SaveToCfg({});
    QCOMPARE(logCodes(), (QList<int>{113, 111}));
    QVERIFY(QFileInfo::exists("cfg/atcConfig.txt.unreadable"));
    QCOMPARE(QFileInfo("cfg/atcConfig.txt.unreadable").size(), qint64(0));
}

// Three ways a file can fail to parse: not XML, cut off inside an element, and a well-formed
// document whose root is not data; each logs 109 then 112.
void TestStationListFile::unparsableFileKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not XML") << QByteArray("id=101 ip=10.0.0.1\n");
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n <atc id=\"101\" ip=\"10.0.0.1:1080\"");
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<stations><atc id=\"101\"/></stations>\n");
}

void TestStationListFile::unparsableFileKeptAside()
{
    QFETCH(QByteArray, content);
    WorkFolder folder;
    writeFile(listPath, content);
    StationListFile file;
    QVERIFY(file.LoadFromCfg().isEmpty());
    QCOMPARE(logCodes(), (QList<int>{109, 112}));
    clearLog();

    Owned list;
    list.list << makeStation("300", "10.3.3.3", "1080", 105);
    file.SaveToCfg(list.list);
    const QList<LogEntry> entries = logEntries();
    // The 113 message names the copy, the copy holds exactly the old bytes, and the new file holds
    // the saved station.
    QCOMPARE(logCodes(), (QList<int>{113, 111}));
    QVERIFY(entries[0].message.contains("cfg/atcConfig.txt.unreadable"));
    QCOMPARE(readFile("cfg/atcConfig.txt.unreadable"), content);
    QVERIFY(readFile(listPath).contains("id=\"300\""));
}

// Earlier copies are never replaced: with .unreadable and .unreadable.1 already present, the
// non-XML list goes to the first free suffix, .2.
void TestStationListFile::earlierCopyNotOverwritten()
{
    WorkFolder folder;
    writeFile("cfg/atcConfig.txt.unreadable", "first");
    writeFile("cfg/atcConfig.txt.unreadable.1", "second");
    writeFile(listPath, "third");
    StationListFile().SaveToCfg({});
    QCOMPARE(readFile("cfg/atcConfig.txt.unreadable"), QByteArray("first"));
    QCOMPARE(readFile("cfg/atcConfig.txt.unreadable.1"), QByteArray("second"));
    QCOMPARE(readFile("cfg/atcConfig.txt.unreadable.2"), QByteArray("third"));
}

// A file written by a save is readable, so a second save replaces it without a copy: each save
// logs 111 once and cfg holds only atcConfig.txt.
void TestStationListFile::readableFileNotCopied()
{
    WorkFolder folder;
    StationListFile file;
    file.SaveToCfg({});
    file.SaveToCfg({});
    QCOMPARE(logCodes(), (QList<int>{111, 111}));
    QCOMPARE(QDir("cfg").entryList({"atcConfig*"}, QDir::Files), QStringList{"atcConfig.txt"});
}

void TestStationListFile::writeFailureKeepsOldFile()
{
    WorkFolder folder;
    Owned list;
    list.list << makeStation("300", "10.3.3.3", "1080", 105);
    StationListFile file;
    // The folder is not created here: without it the write fails and says so.
    QVERIFY(QDir("cfg").removeRecursively());
    file.SaveToCfg(list.list);
    QCOMPARE(logCodes(), QList<int>{108});
    QVERIFY(!QFileInfo::exists(listPath));

    // A list file that cannot even be copied aside is not replaced.
    QVERIFY(QDir().mkpath(listPath));
    clearLog();
    // WriteXMLInFile is called directly with toXml output, so only the copy-aside and write step
    // is tested; it returns false and logs 114.
    QVERIFY(!file.WriteXMLInFile(StationListFile::toXml(list.list)));
    QCOMPARE(logCodes(), QList<int>{114});
    QVERIFY(QFileInfo(listPath).isDir());
}

// No room for the whole list: the old file stays as it was, not cut to what fitted.
void TestStationListFile::fullDiskKeepsOldFile()
{
    WorkFolder folder;
    Owned list;
    list.list << makeStation("300", "10.3.3.3", "1080", 105);
    StationListFile file;
    // A first good save sets the bytes that must still be there after the failed one.
    QVERIFY(file.SaveToCfg(list.list));
    const QByteArray before = readFile(listPath);

    // 2000 characters of extra info make the XML larger than the 1000-byte limit set below.
    list.list.first()->setAdditionInfo(QString(2000, QLatin1Char('x')));
    clearLog();
    {
        // Room for the log line, not for the list.
        testsupport::FileSizeLimit full(1000);
        // The limit object lives only in this block, so the reads and log checks after it run
        // without the limit.
        QVERIFY(!file.SaveToCfg(list.list));
    }
    // The failed save logs only 108, the list file keeps its earlier bytes, and cfg holds no copy
    // or partial file with the atcConfig prefix.
    QCOMPARE(logCodes(), QList<int>{108});
    QCOMPARE(readFile(listPath), before);
    QCOMPARE(QDir("cfg").entryList({"atcConfig*"}, QDir::Files), QStringList{"atcConfig.txt"});
}

// QTEST_MAIN supplies main() and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStationListFile)
#include "tst_stationlistfile.moc"
