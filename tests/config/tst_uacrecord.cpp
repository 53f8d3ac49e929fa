/*
 * Checks the 77-byte port record that the config code builds from a Source and reads back from hex
 * text. It covers the order of the port list, the bytes written for each port kind, how a WAN cell
 * is split into address and SIP port, and a build-then-parse round trip. The helper record()
 * assembles each expected record field by field, apart from the code under test, so a shifted
 * offset shows as a hex mismatch. buildRecord is always given "742", which the IP phone row
 * expects in place of a password of "defaultValue".
 */
#include "config/uacrecord.h"

#include <QtTest>

using namespace uacrecord;

// Lets Source serve as a QTest data column; addColumn<Source> and QFETCH need this declaration.
Q_DECLARE_METATYPE(uacrecord::Source)

class TestUacRecord : public QObject
{
    Q_OBJECT

private slots:
    void portOrder();
    void records_data();
    void records();
    void wanAddressAndPort_data();
    void wanAddressAndPort();
    void readBackByPosition_data();
    void readBackByPosition();
    void shortTextReadsEmpty();
};

// Builds the expected 77 bytes field by field.
static QByteArray record(int kind, int number, int codec, const QByteArray &login, const QByteArray &password,
                         const QByteArray &address, const QByteArray &mac, int blocked, int peerType, int sipPort)
{
    // Pads with zero bytes up to n but never cuts b, so callers keep each field within n bytes. A
    // longer value would push every later field out of its offset.
    auto pad = [](QByteArray b, int n) { return b.append(QByteArray(n - b.size(), '\0')); };
    QByteArray r;
    // Offset 0 is the kind, and offsets 1–2 hold the port number high byte first: 512 gives 02 00.
    r.append(char(kind)).append(char(number >> 8)).append(char(number));
    r.append(QByteArray(12, '\0'));
    // The codec lands at offset 15, after twelve zero bytes, and is followed by one zero byte.
    // Login then fills offsets 17–36 and password 37–56.
    r.append(char(codec)).append('\0');
    r.append(pad(login, 20)).append(pad(password, 20));
    r.append(pad(address, 4)).append(pad(mac, 6));
    // Address is at 57–60 and MAC at 61–66, so blocked is at 67, a zero at 68 and peer type at 69.
    r.append(char(blocked)).append('\0').append(char(peerType));
    // The SIP port is high byte first at 70–71; five zeros close the record at 77 bytes.
    r.append(char(sipPort >> 8)).append(char(sipPort));
    r.append(QByteArray(5, '\0'));
    return r;
}

void TestUacRecord::portOrder()
{
    const QStringList names = uacPortNames();
    // 605 = 32 FXS + 56 IP phones + 4 FXO + 1 E1 + 512 WAN ports, in that order.
    QCOMPARE(names.size(), 605);
    QCOMPARE(names.at(0), QString("FXS1"));
    QCOMPARE(names.at(31), QString("FXS32"));
    QCOMPARE(names.at(32), QString("IP1"));
    QCOMPARE(names.at(87), QString("IP56"));
    QCOMPARE(names.at(88), QString("FXO1"));
    QCOMPARE(names.at(92), QString("E1"));
    QCOMPARE(names.at(93), QString("СПД 1"));
    QCOMPARE(names.at(604), QString("СПД 512"));
    // Each group's first and last position is checked, so an off-by-one at any boundary shows. FXO
    // runs 88–91, E1 is 92, WAN is 93–604.
    const struct { int position; Kind kind; int number; } ports[] = {
        {0, Fxs, 1}, {31, Fxs, 32}, {32, IpPhone, 1}, {87, IpPhone, 56}, {88, Fxo, 1},
        {91, Fxo, 4}, {92, E1, 1}, {93, Wan, 1}, {604, Wan, 512}};
    for (const auto &p : ports) {
        QCOMPARE(int(portAt(p.position).kind), int(p.kind));
        QCOMPARE(portAt(p.position).number, p.number);
    }
}

void TestUacRecord::records_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("bytes");

    Source fxs;
    // A default Source is FXS number 1 with empty texts, and still carries codec byte 8.
    QTest::newRow("FXS 1 empty") << fxs << record(0, 1, 8, {}, {}, {}, {}, 0, 0, 0);

    Source fxs2;
    fxs2.number = 32;
    fxs2.login = "1032";
    fxs2.password = "secret";
    fxs2.codecIndex = 4;            // FXS always carries codec 8
    fxs2.address = "10.0.0.1";      // and no address
    fxs2.blocked = true;
    // The address and codecIndex set above are expected to leave no trace in the FXS record.
    QTest::newRow("FXS 32 blocked") << fxs2 << record(0, 32, 8, "1032", "secret", {}, {}, 1, 0, 0);

    Source ip;
    ip.kind = IpPhone;
    ip.number = 56;
    ip.login = "2056";
    ip.password = "defaultValue";
    ip.codecIndex = 3;
    // codecIndex 3 is expected as codec byte 121.
    QTest::newRow("IP phone, default password") << ip << record(2, 56, 121, "2056", "742", {}, {}, 0, 0, 0);

    Source ipNoCodec = ip;
    ipNoCodec.password = "pw";
    ipNoCodec.codecIndex = 9;
    // codecIndex 9 is expected as codec byte 127.
    QTest::newRow("IP phone without codec") << ipNoCodec << record(2, 56, 127, "2056", "pw", {}, {}, 0, 0, 0);

    Source fxo;
    fxo.kind = Fxo;
    fxo.number = 4;
    fxo.login = "ignored";
    // FXO writes no login, so the login set above must not appear.
    QTest::newRow("FXO 4") << fxo << record(1, 4, 8, {}, {}, {}, {}, 0, 0, 0);

    Source e1;
    e1.kind = E1;
    e1.codecIndex = 5;
    // E1 ignores codecIndex 5, and its number defaults to 1.
    QTest::newRow("E1") << e1 << record(3, 1, 8, {}, {}, {}, {}, 0, 0, 0);

    Source wan;
    wan.kind = Wan;
    wan.number = 512;
    wan.login = "a";
    wan.password = "b";
    wan.address = "10.0.0.5";
    wan.mac = "0A:1b:2C:3d:4E:5f";
    wan.peerType = 2;
    wan.codecIndex = 2;
    // The address is written first octet first, and MAC digits of either case become six bytes. A
    // cell with no colon gives SIP port 5060, and codecIndex 2 gives 18.
    QTest::newRow("WAN default SIP port")
        << wan << record(4, 512, 18, "a", "b", QByteArray::fromHex("0a000005"), QByteArray::fromHex("0a1b2c3d4e5f"), 0, 2, 5060);

    Source wanPort = wan;
    wanPort.address = "10.0.0.5:5070";
    wanPort.mac = "abc";            // odd digits: the first one is a byte of its own
    QTest::newRow("WAN with port")
        << wanPort << record(4, 512, 18, "a", "b", QByteArray::fromHex("0a000005"), QByteArray::fromHex("0abc"), 0, 2, 5070);

    Source wanNoLogin = wanPort;
    wanNoLogin.login.clear();
    // With no login the SIP port is 0 even though the cell names 5070.
    QTest::newRow("WAN SIP port 0 without login")
        << wanNoLogin << record(4, 512, 18, {}, "b", QByteArray::fromHex("0a000005"), QByteArray::fromHex("0abc"), 0, 2, 0);

    Source wanBad = wan;
    wanBad.address = "not an address:";
    wanBad.mac = "0102030405060708";     // more than six bytes: the field keeps six
    // An unparsable address gives four zero bytes. A colon followed by nothing gives port 0.
    QTest::newRow("WAN bad address, empty port")
        << wanBad << record(4, 512, 18, "a", "b", {}, QByteArray::fromHex("010203040506"), 0, 2, 0);

    Source longLogin = fxs;
    longLogin.login = "абвгдежзийк";         // 22 bytes: cut after the tenth letter
    longLogin.password = "12345678901234567890";
    // The cut falls only between whole characters: these letters take two UTF-8 bytes each. The
    // password of exactly 20 bytes is kept whole with no terminating zero.
    QTest::newRow("login cut at a character")
        << longLogin << record(0, 1, 8, QString("абвгдежзий").toUtf8(), "12345678901234567890", {}, {}, 0, 0, 0);
}

void TestUacRecord::records()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, bytes);
    const QByteArray r = buildRecord(source, QStringLiteral("742"));
    // Size is checked first so a length error is reported as a count, before the hex comparison
    // points at a differing byte.
    QCOMPARE(r.size(), RecordSize);
    QCOMPARE(r.toHex(), bytes.toHex());
}

void TestUacRecord::wanAddressAndPort_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("login");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("address") << "10.0.0.5" << "a" << 0x0A000005u << 5060;
    QTest::newRow("address:port") << "10.0.0.5:5070" << "a" << 0x0A000005u << 5070;
    QTest::newRow("empty port") << "10.0.0.5:" << "a" << 0x0A000005u << 0;
    QTest::newRow("no login") << "10.0.0.5:5070" << "" << 0x0A000005u << 0;
    QTest::newRow("empty") << "" << "a" << 0u << 5060;
    // A third piece after another colon is ignored.
    QTest::newRow("two colons keep the second piece") << "1.2.3.4:7:8" << "a" << 0x01020304u << 7;
}

void TestUacRecord::wanAddressAndPort()
{
    QFETCH(QString, cell);
    QFETCH(QString, login);
    QFETCH(uint, address);
    QFETCH(int, port);
    QCOMPARE(uint(wanAddress(cell)), address);
    QCOMPARE(wanSipPort(cell, login), port);
}

void TestUacRecord::readBackByPosition_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("blocking");
    QTest::addColumn<int>("peerType");
    QTest::addColumn<int>("sipPort");

    Source fxs;
    fxs.number = 7;
    fxs.login = "12345678901234567890";      // exactly 20: no terminating zero, reads back whole
    fxs.password = "пароль";
    fxs.blocked = true;
    QTest::newRow("FXS") << fxs << 0 << 7 << 8 << fxs.login << fxs.password << "0.0.0.0" << "000000000000" << 1 << 0 << 0;

    Source ip;
    ip.kind = IpPhone;
    ip.number = 40;
    ip.login = "2040";
    ip.codecIndex = 8;
    // An empty password stays empty; only "defaultValue" is replaced. codecIndex 8 reads back as
    // 126.
    QTest::newRow("IP phone") << ip << 2 << 40 << 126 << "2040" << "" << "0.0.0.0" << "000000000000" << 0 << 0 << 0;

    Source wan;
    wan.kind = Wan;
    wan.number = 300;
    wan.login = "gw";
    wan.password = "pw";
    wan.address = "192.168.1.200:5080";
    wan.mac = "a0b1c2d3e4f5";
    wan.peerType = 1;
    wan.codecIndex = 0;
    // The MAC reads back in upper case, the port comes from the cell's second piece, and
    // codecIndex 0 gives codec 8.
    QTest::newRow("WAN") << wan << 4 << 300 << 8 << "gw" << "pw" << "192.168.1.200" << "A0B1C2D3E4F5" << 0 << 1 << 5080;
}

void TestUacRecord::readBackByPosition()
{
    QFETCH(Source, source);
    // The record goes through hex text because that is the form parseRecordHex reads.
    const Fields f = parseRecordHex(QString::fromLatin1(buildRecord(source, "742").toHex()));
    // QTEST compares each field with the current row's column of the given name.
    QTEST(f.kind, "kind");
    QTEST(f.number, "number");
    QTEST(f.codec, "codec");
    QTEST(f.login, "login");
    QTEST(f.password, "password");
    QTEST(f.address, "address");
    QTEST(f.mac, "mac");
    QTEST(f.blocking, "blocking");
    QTEST(f.peerType, "peerType");
    QTEST(f.sipPort, "sipPort");
}

void TestUacRecord::shortTextReadsEmpty()
{
    // A value too short for its fields gives 0 or empty text for them, never a crash.
    const Fields f = parseRecordHex(QStringLiteral("04012c"));
    QCOMPARE(f.kind, 4);
    // "04012c" covers only kind and number: 0x012c is 300.
    QCOMPARE(f.number, 0x12c);
    QCOMPARE(f.codec, 0);
    QVERIFY(f.login.isEmpty());
    QCOMPARE(f.address, QString("0.0.0.0"));
    QVERIFY(f.mac.isEmpty());
    QCOMPARE(f.sipPort, 0);
    const Fields empty = parseRecordHex(QString());
    // Empty text gives kind 0.
    QCOMPARE(empty.kind, 0);
}

QTEST_GUILESS_MAIN(TestUacRecord)
#include "tst_uacrecord.moc"
