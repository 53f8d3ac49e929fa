// Request encoders: exact frames with their CRC, and the link members the encoders keep.

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "frame/crc16.h"
#include "link/encoders.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"
#include "link/serialports.h"

namespace {

// User "a", password "1".
QByteArray testDigest()
{
    // The digest is the user name's bytes followed by the 16-byte MD5 of the password, 17 bytes in
    // all; every expected frame below that carries a digest was built from this one value, so
    // changing it changes every such row.
    return QByteArray("a") + QCryptographicHash::hash("1", QCryptographicHash::Md5);
}

// Two idents that differ, so a test can check that a request, its digest or its operation stays
// with the station it was made for and not the other.
const QByteArray Ident = QByteArray::fromHex("7f0000010438" "01");
const QByteArray OtherIdent = QByteArray::fromHex("7f0000010439" "02");

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

} // namespace

// Encoder tests of two sorts: data-driven rows that pin whole frames byte for byte, and link tests
// that send through SERIALPORTS and read back its queue and operations.
class tst_encoders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void frames_data();
    void frames();
    void packedFrameOfTheDocumentedExample();
    void abonentsMaskReadBack_data();
    void abonentsMaskReadBack();

    void readLogKeepsMaskPerStation();
    void closingLogRequestSetsContinuation();
    void requestWithoutDigest();
    void setDateTimeSendsStationZoneTime();
    void parameterWriteMarksOperationAndLongWait_data();
    void parameterWriteMarksOperationAndLongWait();
    void packedWriteSequenceWrapsAndRestarts();
    void serviceInfoMarksTransfer();

private:
    QTemporaryDir dir;
    QString oldCwd;
};

// Runs the whole class inside a temporary folder, so settings a test writes (the time zone below)
// land there; the settings cache is reset after the move so no value read from the old folder is
// served.
void tst_encoders::initTestCase()
{
    QVERIFY(dir.isValid());
    // Kept before the move so cleanupTestCase can put the working folder back; the temporary
    // folder itself goes when the test object is destroyed.
    oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    platform::overrideProgramFolder(dir.path());
    SettingsService::resetCacheForTests();
}

void tst_encoders::cleanupTestCase()
{
    QDir::setCurrent(oldCwd);
    platform::overrideProgramFolder(QString());
}

// Each row pairs a frame as the encoder returns it, without a CRC, with the exact bytes expected
// once the CRC is appended; frames() appends the CRC itself, so the encoders must not.
void tst_encoders::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expectedWithCrc");

    const QByteArray d = testDigest();
    const QByteArray t1 = hex("1a0c09000000");
    // Six-byte times for the first log rows; the next row passes a shorter and a longer time that
    // must encode to this same frame.
    const QByteArray t2 = hex("1a0c09173b3b");

    QTest::newRow("read log, first part")
        << encoders::readLog(1, d, "APP", t1, t2, 5, 0xFF, 7)
        << hex("0146002703415050001a0c090000001a0c09173b3b05ff07001161c4ca4238a0b923820dcc509a6f75849bc4e7");
    // A short time is zero-padded and a long one cut: the length field stays right.
    QTest::newRow("read log, times of 4 and 8 bytes")
        << encoders::readLog(1, d, "APP", hex("1a0c0900"), hex("1a0c09173b3bffff"), 5, 0xFF, 7)
        << hex("0146002703415050001a0c090000001a0c09173b3b05ff07001161c4ca4238a0b923820dcc509a6f75849bc4e7");
    QTest::newRow("read log, next part")
        << encoders::readLogPart(1, d, 3, "SipServer", 0x7F)
        << hex("0146002d0953697053657276657203000000000000000000000000007f00001161c4ca4238a0b923820dcc509a6f75849b43cc");
    QTest::newRow("read log, closing request")
        << encoders::readLogNext(1, d, "SU", 4, 0xFF)
        << hex("014600260253550400000000000000000000000000ff08001161c4ca4238a0b923820dcc509a6f75849b6449");
    QTest::newRow("read status")
        << encoders::readStatus(1, d, 0, false, false)
        << hex("014700150000001161c4ca4238a0b923820dcc509a6f75849bbcef");
    // With both flags set the expected frame differs from the start-time-only row below, which
    // pins which flag the encoder keeps.
    QTest::newRow("read status, checksum wins over start time")
        << encoders::readStatus(1, d, 2, true, true)
        << hex("014700150201001161c4ca4238a0b923820dcc509a6f75849b8ff1");
    QTest::newRow("read status, start time")
        << encoders::readStatus(1, d, 0, false, true)
        << hex("014700150002001161c4ca4238a0b923820dcc509a6f75849b5e96");
    QTest::newRow("change work mode")
        << encoders::changeWorkMode(1, d, 3)
        << hex("014800150300001161c4ca4238a0b923820dcc509a6f75849b4fad");
    // The 999 ms must not carry into the seconds: the frame holds whole seconds only, in the byte
    // layout setDateTimeSendsStationZoneTime reads back.
    QTest::newRow("set date and time")
        << encoders::setDateTime(1, d, QDateTime(QDate(2026, 12, 9), QTime(7, 5, 3, 999), Qt::UTC))
        << hex("014900181a0c090705031161c4ca4238a0b923820dcc509a6f75849bba26");
    QTest::newRow("WAN statistics, first request")
        << encoders::statisticSSPD(1, d, 0)
        << hex("014b001401001161c4ca4238a0b923820dcc509a6f75849bbfa7");
    QTest::newRow("WAN statistics, count 3")
        << encoders::statisticSSPD(1, d, 3)
        << hex("014b001400031161c4ca4238a0b923820dcc509a6f75849b2ade");
    // The subscriber mask takes seven bytes in the frame: the next two rows show a shorter mask
    // zero-padded and a longer one cut to that width.
    QTest::newRow("SIP subscribers, FXS")
        << encoders::registrAbonents(1, d, 1, hex("ffffffff000000"))
        << hex("0154001a1161c4ca4238a0b923820dcc509a6f75849b01ffffffff000000d2c9");
    QTest::newRow("SIP subscribers, short mask padded")
        << encoders::registrAbonents(1, d, 5, hex("ffff"))
        << hex("0154001a1161c4ca4238a0b923820dcc509a6f75849b05ffff000000000021ec");
    QTest::newRow("SIP subscribers, long mask cut")
        << encoders::registrAbonents(1, d, 5, hex("010203040506070809"))
        << hex("0154001a1161c4ca4238a0b923820dcc509a6f75849b050102030405060750f1");
    QTest::newRow("delete log of 9 December 2026")
        << encoders::deleteLog(1, d, "APP", QDate(2026, 12, 9))
        << hex("015600191a0c09034150501161c4ca4238a0b923820dcc509a6f75849b51a5");
    QTest::newRow("service information fragment")
        << encoders::serviceInfo(1, d, "xyz", 1, 0, 1, 2)
        << hex("0158001d0100011161c4ca4238a0b923820dcc509a6f75849b020000000378797a93ae");
    // A station byte other than 1 shows that the frame's first byte follows the argument; every
    // other row uses 1.
    QTest::newRow("reboot, station byte 123")
        << encoders::rebootDATS(0x7B, d)
        << hex("7b5900121161c4ca4238a0b923820dcc509a6f75849b4543");
    QTest::newRow("set one parameter")
        << encoders::setParam(1, d, "RTP", "p1", hex("0102"), 0)
        << hex("0141001f000352545002703102010200001161c4ca4238a0b923820dcc509a6f75849b86cb");
    QTest::newRow("packed parameters")
        << encoders::setParamFast(1, d, 1, 0, hex("b0b1b2b3"))
        << hex("014200180100b0b11161c4ca4238a0b923820dcc509a6f75849bb2b3a4b0");
    // A one-byte value gets a blank after it, so the digest still goes in after two value bytes,
    // as in the documented example below.
    QTest::newRow("packed parameters, 1-byte value padded with a blank")
        << encoders::setParamFast(1, d, 0, 255, hex("01"))
        << hex("0142001600ff01201161c4ca4238a0b923820dcc509a6f75849b8741");
    QTest::newRow("read configuration, first block")
        << encoders::readAllConfig(1, d)
        << hex("014400180000010000001161c4ca4238a0b923820dcc509a6f75849ba468");
    QTest::newRow("read configuration, next block")
        << encoders::readConfigNext(1, d, 5, 2, 1)
        << hex("014400180201000500001161c4ca4238a0b923820dcc509a6f75849bcb99");
    // With an empty digest the frame shrinks to header and payload; the length field must follow
    // it, as the short expected frames show.
    QTest::newRow("reboot without digest")
        << encoders::rebootDATS(1, QByteArray())
        << hex("0159000100cc0a");
    QTest::newRow("read status without digest")
        << encoders::readStatus(1, QByteArray(), 0, false, false)
        << hex("01470004000000000347");
}

void tst_encoders::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expectedWithCrc);
    // Compared as hex so a failing row prints both frames readably instead of raw bytes.
    QCOMPARE((frame + CRC16::getCRC16(frame)).toHex(), expectedWithCrc.toHex());
}

// A three-byte digest, unlike the 17-byte test digest, keeps the whole frame short enough that the
// insertion point after the first two value bytes is plain to see.
void tst_encoders::packedFrameOfTheDocumentedExample()
{
    // Value b0 b1 b2 b3 with a 3-byte digest: the digest goes in after the first two bytes.
    const QByteArray f = encoders::setParamFast(1, "abc", 1, 0, hex("b0b1b2b3"));
    QCOMPARE(f.toHex(), hex("0142000a0100b0b103616263b2b3").toHex());
}

// The slot mask a SIP subscribers request asks for, read back from the frame as the link does to
// check that an answer fits it. The bytes at the mask's ends differ from each other and from the
// type byte before it, so a read one byte off either way shows.
void tst_encoders::abonentsMaskReadBack_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("mask");      // empty: the frame asks for none

    const QByteArray d = testDigest();
    QTest::newRow("FXS, the dialog's first mask")
        << encoders::registrAbonents(1, d, 1, hex("ffffffff000000")) << hex("ffffffff000000");
    QTest::newRow("external IP, the dialog's first mask")
        << encoders::registrAbonents(1, d, 5, hex("ffffffffffffff")) << hex("ffffffffffffff");
    QTest::newRow("FXS, long mask cut, distinct ends")
        << encoders::registrAbonents(1, d, 1, hex("a1020304050607b7")) << hex("a1020304050607");
    QTest::newRow("external IP, long mask cut, distinct ends")
        << encoders::registrAbonents(1, d, 5, hex("c1000000000000d7")) << hex("c1000000000000");
    QTest::newRow("full width, distinct ends")
        << encoders::registrAbonents(1, d, 5, hex("e10203040506f7")) << hex("e10203040506f7");
    QTest::newRow("short mask padded to the width")
        << encoders::registrAbonents(1, d, 1, hex("c3d4")) << hex("c3d40000000000");
    QTest::newRow("empty mask padded")
        << encoders::registrAbonents(1, d, 1, QByteArray()) << hex("00000000000000");
    QTest::newRow("without digest: the least frame to hold a mask")
        << encoders::registrAbonents(1, QByteArray(), 5, hex("f1f2f3f4f5f6f7")) << hex("f1f2f3f4f5f6f7");
    {
        // Built inside its own block so the link and its queue are gone before the rows that
        // follow; the digest is set first so the queued frame carries it like the dialog's.
        SERIALPORTS link;
        link.setDigest(Ident, d);
        link.sendReqRegistrAbonents(1, Ident, 1, hex("0f0000000000f0"));
        // QList::value gives an empty frame if nothing was queued, so a missing request fails this
        // row on its mask instead of crashing.
        QTest::newRow("as the link queues it") << link.queue().frames().value(0) << hex("0f0000000000f0");
    }
    // Frames too short to hold a mask, or of another request, ask for none; nothing past the frame
    // is read.
    QTest::newRow("empty frame") << QByteArray() << QByteArray();
    QTest::newRow("header only") << hex("01540009") << QByteArray();
    // One byte short of the least frame that holds a mask: the reader must answer empty rather
    // than read past the end.
    QTest::newRow("without digest, a byte short")
        << encoders::registrAbonents(1, QByteArray(), 5, hex("f1f2f3f4f5f6f7")).chopped(1) << QByteArray();
    QTest::newRow("count and type only") << hex("015400090001") << QByteArray();
    // A status request long enough to hold a mask, so only its request type makes the reader
    // answer empty.
    QTest::newRow("another request") << encoders::readStatus(1, d, 0, false, false) << QByteArray();
}

void tst_encoders::abonentsMaskReadBack()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, mask);
    QCOMPARE(encoders::abonentsMask(frame).toHex(), mask.toHex());
}

// logAsks is keyed by the frame's bytes; the two first-part requests differ in their range, so
// their frames differ and both keep an entry.
void tst_encoders::readLogKeepsMaskPerStation()
{
    // Each first-part request keeps its own mask and range for the answers to it, whatever the
    // station or another station asks after it.
    SERIALPORTS link;
    link.sendReqReadLog(1, Ident, "APP", hex("1a0c09000000"), hex("1a0c09173b3b"), 0, 0xFF, 7);
    link.sendReqReadLog(1, Ident, "APP", hex("1a0c0a000000"), hex("1a0c0b000000"), 0, 0xFF, 22);
    const QList<QByteArray> frames = link.queue().frames();
    QCOMPARE(frames.size(), 2);
    // QHash::value gives a default operation when the id is unknown, so a missing operation shows
    // as an empty logAsks and fails the size check.
    const auto asks = link.operations.value(link.ownerOf(Ident, SERIALPORTS::OperationKind::LogRead)).logAsks;
    QCOMPARE(asks.size(), 2);
    QCOMPARE(asks.value(frames[0]).mask, 7);
    // The six time bytes sent are read back as a date and time; a to-time of 23:59:59 shows the
    // seconds byte is kept, not rounded.
    QCOMPARE(asks.value(frames[0]).from, QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
    QCOMPARE(asks.value(frames[0]).to, QDateTime(QDate(2026, 12, 9), QTime(23, 59, 59)));
    QCOMPARE(asks.value(frames[1]).mask, 22);
    QCOMPARE(asks.value(frames[1]).to, QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
    // One read at a time: another station's read ends this one, whose requests leave with it.
    link.sendReqReadLog(2, OtherIdent, "SU", hex("1a0c09000000"), hex("1a0c09173b3b"), 0, 0xFF, 1);
    // Only the other station's first request is left: the first station's two frames left the
    // queue with its read.
    QCOMPARE(link.queue().frames().size(), 1);
    QVERIFY(!link.operationRunning(Ident, SERIALPORTS::OperationKind::LogRead));
    const auto other = link.operations.value(link.ownerOf(OtherIdent, SERIALPORTS::OperationKind::LogRead)).logAsks;
    QCOMPARE(other.size(), 1);
    QCOMPARE(other.value(link.queue().frames().at(0)).mask, 1);
}

// The closing request follows a next-part request in the same queue; both must keep the order they
// were sent in and the digest set for the station.
void tst_encoders::closingLogRequestSetsContinuation()
{
    SERIALPORTS link;
    link.setDigest(Ident, testDigest());
    link.sendReqReadLogPart(1, Ident, 3, "SipServer", 99, 0x7F);
    link.sendReqReadLogNext(1, Ident, "SU", 4, 0xFF);
    QCOMPARE(link.queue().frames().last(), encoders::readLogNext(1, testDigest(), "SU", 4, 0xFF));
    QCOMPARE(link.queue().frames().first(), encoders::readLogPart(1, testDigest(), 3, "SipServer", 0x7F));
}

void tst_encoders::requestWithoutDigest()
{
    // The digest is set for the other station only, so the request for Ident goes without one.
    SERIALPORTS link;
    link.setDigest(OtherIdent, testDigest());
    link.sendReqRebootDATS(1, Ident);
    // The frame as queued, with no CRC yet, unlike the "reboot without digest" row, which compares
    // the frame with its CRC.
    QCOMPARE(link.queue().frames(), QList<QByteArray>{hex("0159000100")});
    QCOMPARE(link.queue().idents(), QList<QByteArray>{Ident});
}

void tst_encoders::setDateTimeSendsStationZoneTime()
{
    // A zone of 5 means the link should send UTC plus five hours; the setting is put back to 3
    // right after the send, before any check can fail and leave 5 for later tests.
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), QStringLiteral("5"));
    SERIALPORTS link;
    // Taken before and after the call, so the sent time must fall between them however long the
    // call took.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(5 * 3600);
    link.sendReqSetDateTime(1, Ident);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(5 * 3600);
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), QStringLiteral("3"));

    QCOMPARE(link.queue().frames().size(), 1);
    const QByteArray f = link.queue().frames().first();
    // Bytes 4 to 9 hold year since 2000, month, day, hour, minute and second, read as UTC.
    const QDateTime sent(QDate(2000 + quint8(f.at(4)), quint8(f.at(5)), quint8(f.at(6))),
                         QTime(quint8(f.at(7)), quint8(f.at(8)), quint8(f.at(9))), Qt::UTC);
    // before is cut to whole seconds because the frame has no milliseconds: for example at
    // 10:00:00.700 a sent 10:00:00 must still pass.
    QVERIFY2(sent >= before.addMSecs(-before.time().msec()) && sent <= after,
             qPrintable(sent.toString(Qt::ISODate)));
}

void tst_encoders::parameterWriteMarksOperationAndLongWait_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("serviceBlock");
    QTest::addColumn<bool>("longWait");
    // Only an RTP write in the ordinary block asks for the long wait of 20 s; a service block or
    // another component waits as usual.
    QTest::newRow("RTP, ordinary block") << "RTP" << 0 << true;
    QTest::newRow("RTP, service block") << "RTP" << 1 << false;
    QTest::newRow("other component") << "ATC" << 0 << false;
}

void tst_encoders::parameterWriteMarksOperationAndLongWait()
{
    QFETCH(QString, component);
    QFETCH(int, serviceBlock);
    QFETCH(bool, longWait);
    SERIALPORTS link;
    link.sendReqSetParam(1, Ident, component, "p1", hex("0102"), serviceBlock);
    QVERIFY(link.operationRunning(Ident, SERIALPORTS::OperationKind::ConfigWrite));
    // The write is the only request queued, so the first entry is the one that carries the wait.
    QCOMPARE(link.queue().queued().first().minWaitMs, longWait ? 20000 : 0);
}

// The sequence is byte 5 of a packed frame and counts within a block; the third argument of
// sendReqSetParamFast marks a block's first message and the first value byte set to 1 marks its
// last.
void tst_encoders::packedWriteSequenceWrapsAndRestarts()
{
    SERIALPORTS link;
    link.setDigest(Ident, testDigest());

    // 258 messages of one block: sequences 0 .. 255, 0, 1.
    for (int i = 0; i < 258; ++i) {
        QByteArray msg = hex("0000") + QByteArray::number(i);
        if (i == 257)
            msg[0] = 1;   // last of the block
        // Only message 0 opens the block, so messages 256 and 257 wrap to sequences 0 and 1
        // without starting a new block.
        link.sendReqSetParamFast(1, Ident, i == 0 ? 1 : 0, msg);
    }
    QCOMPARE(link.queue().frames().size(), 258);
    QCOMPARE(link.queue().frames().at(255),
             encoders::setParamFast(1, testDigest(), 0, 255, hex("0000") + "255"));
    QCOMPARE(link.queue().frames().at(256),
             encoders::setParamFast(1, testDigest(), 0, 0, hex("0000") + "256"));
    QCOMPARE(quint8(link.queue().frames().at(257).at(5)), quint8(1));
    QVERIFY(link.operationRunning(Ident, SERIALPORTS::OperationKind::ConfigWrite));
    // The last message of a block is the one whose answer may be slow.
    QCOMPARE(link.queue().queued().at(257).minWaitMs, 20000);
    QCOMPARE(link.queue().queued().at(256).minWaitMs, 0);

    // A new block starts over at 0.
    link.sendReqSetParamFast(1, Ident, 1, hex("0100") + "next");
    // Opening a new block resets the sequence to 0 even though the previous block ended at 1.
    QCOMPARE(quint8(link.queue().frames().last().at(5)), quint8(0));
    link.sendReqSetParamFast(1, Ident, 0, hex("0000") + "after");
    QCOMPARE(quint8(link.queue().frames().last().at(5)), quint8(1));
}

// A service information transfer runs as an operation of its own kind and does not start a
// configuration write, though it also sends data to the station.
void tst_encoders::serviceInfoMarksTransfer()
{
    SERIALPORTS link;
    link.sendReqServiceInfo(1, Ident, "abc", 1, 0, 0, 1);
    QVERIFY(link.operationRunning(Ident, SERIALPORTS::OperationKind::ServiceInfo));
    QVERIFY(!link.operationRunning(Ident, SERIALPORTS::OperationKind::ConfigWrite));
    // Only the one fragment is queued.
    QCOMPARE(link.queue().frames().size(), 1);
}

QTEST_GUILESS_MAIN(tst_encoders)
#include "tst_encoders.moc"
