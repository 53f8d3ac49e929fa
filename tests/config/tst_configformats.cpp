/*
 * Checks the configformats conversions between texts, flag lists and the byte values they become,
 * and back: the per-port echo word, level masks, the blocked-port word, NTP period, fixed 20-byte
 * text fields, revision bytes, how applied values are shown as text, hex and decimal helpers and
 * IPv4 addresses, plus the codec table of configtables. Most cases are data-driven, each _data
 * function supplying rows to the test of the same name. Byte results are compared through toHex,
 * so a failing row prints readable hex on both sides. No widget is built, so it runs under
 * QTEST_GUILESS_MAIN.
 */
#include "config/configformats.h"
#include "config/configtables.h"

#include <QtTest>

using namespace configformats;

class TestConfigFormats : public QObject
{
    Q_OBJECT

private slots:
    void echoWord_data();
    void echoWord();
    void echoWordReadBack();
    void levelMask_data();
    void levelMask();
    void maskToFlags_data();
    void maskToFlags();
    void blockingPorts_data();
    void blockingPorts();
    void ntpPeriod_data();
    void ntpPeriod();
    void textFieldCutsAtCharacter_data();
    void textFieldCutsAtCharacter();
    void revision_data();
    void revision();
    void appliedText_data();
    void appliedText();
    void codecTables();
    void hexDigits_data();
    void hexDigits();
    void numbers();
};

// Builds FxsPortCount zero flags and sets 1 at each listed port, ports being numbered from 1:
// flagsWith({1, 32}) sets indexes 0 and 31. A port outside 1 to FxsPortCount would index past the
// list, so rows keep to that range.
static QList<int> flagsWith(std::initializer_list<int> portsOff)
{
    QList<int> flags;
    for (int i = 0; i < FxsPortCount; ++i)
        flags << 0;
    for (int port : portsOff)
        flags[port - 1] = 1;
    return flags;
}

void TestConfigFormats::echoWord_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QByteArray>("value");
    // The word is six bytes; its last four hold one bit per port, port n at bit n - 1 counted from
    // the right, so ports 1 and 32 give 80000001 and port 9 gives 00000100. In these rows the
    // second byte follows type and dynamic: 0f for 102 and 103, 01 for 104 and 105 with dynamic
    // set, 00 with it clear.
    QTest::newRow("103 all on") << 103 << true << flagsWith({}) << QByteArray::fromHex("ff0f00000000");
    QTest::newRow("104 box, FXS1 and FXS32 off")
        << 104 << true << flagsWith({1, 32}) << QByteArray::fromHex("ff0180000001");
    QTest::newRow("106 box off") << 106 << false << flagsWith({}) << QByteArray::fromHex("ff0000000000");
    QTest::newRow("105 port 1 off") << 105 << true << flagsWith({1}) << QByteArray::fromHex("ff0100000001");
    QTest::newRow("102 is like 103") << 102 << true << flagsWith({9}) << QByteArray::fromHex("ff0f00000100");
    // A flag that is not 0 or 1 still means "off" and never spills into other ports.
    QList<int> odd = flagsWith({});
    odd[1] = 2;
    odd[2] = -1;
    // Indexes 1 and 2 are ports 2 and 3, so the values 2 and -1 each set their own bit and
    // together give 06.
    QTest::newRow("flags not 0 count as set") << 104 << false << odd << QByteArray::fromHex("ff0000000006");
    // A one-entry list flags only port 1; the ports it lacks read 0, giving 01.
    QTest::newRow("missing flags count as 0") << 104 << false << QList<int>{1} << QByteArray::fromHex("ff0000000001");
}

void TestConfigFormats::echoWord()
{
    QFETCH(int, type);
    QFETCH(bool, dynamic);
    QFETCH(QList<int>, flags);
    QFETCH(QByteArray, value);
    QCOMPARE(echoCtrlPortsValue(type, dynamic, flags).toHex(), value.toHex());
}

void TestConfigFormats::echoWordReadBack()
{
    const QList<int> flags = flagsWith({1, 8, 9, 17, 25, 32});
    const QString hex = QString::fromLatin1(echoCtrlPortsValue(104, true, flags).toHex());
    // Six ports spread over all four bytes of the 104 word read back to the same flags.
    QCOMPARE(echoFlagsFromHex(hex), flags);
    QVERIFY(dynamicEchoFromHex(hex));
    // The same flags written as type 103 read as not dynamic, though dynamic was passed.
    QVERIFY(!dynamicEchoFromHex(QString::fromLatin1(echoCtrlPortsValue(103, true, flags).toHex())));
    // Missing digit pairs read 0.
    QCOMPARE(echoFlagsFromHex(QStringLiteral("ff01")), flagsWith({}));
}

void TestConfigFormats::levelMask_data()
{
    QTest::addColumn<QList<bool>>("levels");
    QTest::addColumn<QString>("mask");
    const bool f = false, t = true;
    // Flag i sets bit i of the mask, written in lower-case hex without leading zeros: flags 1, 3,
    // 5 and 7 give 1 + 4 + 16 + 64 = 85, that is 55. All seven set gives ff rather than 7f, while
    // the seventh alone gives 40.
    QTest::newRow("none") << QList<bool>{f, f, f, f, f, f, f} << "0";
    QTest::newRow("fatal and errors") << QList<bool>{t, t, f, f, f, f, f} << "3";
    QTest::newRow("first six") << QList<bool>{t, t, t, t, t, t, f} << "3f";
    QTest::newRow("all seven") << QList<bool>{t, t, t, t, t, t, t} << "ff";
    QTest::newRow("only the seventh") << QList<bool>{f, f, f, f, f, f, t} << "40";
    QTest::newRow("five and seventh") << QList<bool>{t, f, t, f, t, f, t} << "55";
}

void TestConfigFormats::levelMask()
{
    QFETCH(QList<bool>, levels);
    QFETCH(QString, mask);
    QCOMPARE(levelMaskToHex(levels), mask);
}

void TestConfigFormats::maskToFlags_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QList<bool>>("flags");
    const bool f = false, t = true;
    // Bit i of the mask gives flag i. The list has seven flags, and an eighth only when bit 7 is
    // set, as with ff and 80; text that is not hex, or no text, reads as seven false flags.
    QTest::newRow("ff") << "ff" << QList<bool>{t, t, t, t, t, t, t, t};
    QTest::newRow("0") << "0" << QList<bool>{f, f, f, f, f, f, f};
    QTest::newRow("3") << "3" << QList<bool>{t, t, f, f, f, f, f};
    QTest::newRow("3f") << "3f" << QList<bool>{t, t, t, t, t, t, f};
    QTest::newRow("40") << "40" << QList<bool>{f, f, f, f, f, f, t};
    QTest::newRow("5") << "5" << QList<bool>{t, f, t, f, f, f, f};
    QTest::newRow("80: the seven boxes read false") << "80" << QList<bool>{f, f, f, f, f, f, f, t};
    QTest::newRow("not hex") << "zz" << QList<bool>{f, f, f, f, f, f, f};
    QTest::newRow("empty") << "" << QList<bool>{f, f, f, f, f, f, f};
}

void TestConfigFormats::maskToFlags()
{
    QFETCH(QString, mask);
    QFETCH(QList<bool>, flags);
    QCOMPARE(hexMaskToFlags(mask), flags);
}

// 557 names in the order the flags use: FXS 1 to 32 at indexes 0 to 31, IP1 to IP8 at 32 to 39,
// FXO1 to FXO4 at 40 to 43, E1 at 44 and СПД 1 to 512 at 45 to 556.
static QStringList portNames557()
{
    QStringList names;
    for (int i = 1; i <= 32; ++i)
        names << QStringLiteral("FXS %1").arg(i);
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("IP%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        names << QStringLiteral("FXO%1").arg(i);
    names << QStringLiteral("E1");
    for (int i = 1; i <= 512; ++i)
        names << QStringLiteral("СПД %1").arg(i);
    return names;
}

void TestConfigFormats::blockingPorts_data()
{
    QTest::addColumn<QList<int>>("blocked");      // flag positions set to 1
    QTest::addColumn<QByteArray>("value");
    // Four bytes with FXS n at bit n - 1, most significant byte first: FXS 1 gives 00000001 and
    // FXS 32 gives 80000000.
    QTest::newRow("none") << QList<int>{} << QByteArray::fromHex("00000000");
    QTest::newRow("only FXS 1") << QList<int>{0} << QByteArray::fromHex("00000001");
    QTest::newRow("only FXS 32") << QList<int>{31} << QByteArray::fromHex("80000000");
    QList<int> all;
    for (int i = 0; i < 32; ++i)
        all << i;
    QTest::newRow("all 32") << all << QByteArray::fromHex("ffffffff");
    // Flags at IP1, E1, СПД 1 and СПД 512 leave the word at zero; only the FXS names count.
    QTest::newRow("other ports do not count") << QList<int>{32, 44, 45, 556} << QByteArray::fromHex("00000000");
}

void TestConfigFormats::blockingPorts()
{
    QFETCH(QList<int>, blocked);
    QFETCH(QByteArray, value);
    QList<int> flags;
    for (int i = 0; i < 557; ++i)
        flags << 0;
    for (int i : blocked)
        flags[i] = 1;
    QCOMPARE(blockingPortsValue(portNames557(), flags).toHex(), value.toHex());
}

void TestConfigFormats::ntpPeriod_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("value");
    // Two bytes, high first: 60 is 003c and 1440 is 05a0; text that is not a number gives 0000.
    QTest::newRow("60") << "60" << QByteArray::fromHex("003c");
    QTest::newRow("255") << "255" << QByteArray::fromHex("00ff");
    // Over 255 the high byte is kept, and applying reads both bytes back.
    QTest::newRow("300") << "300" << QByteArray::fromHex("012c");
    QTest::newRow("1440") << "1440" << QByteArray::fromHex("05a0");
    QTest::newRow("not a number") << "x" << QByteArray::fromHex("0000");
}

void TestConfigFormats::ntpPeriod()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, value);
    QCOMPARE(ntpPeriodValue(text).toHex(), value.toHex());
    // The two bytes read back as one unsigned number must equal the decimal text, or zero when the
    // text is not decimal.
    QCOMPARE(QString::number(unsignedBigEndian(value)), QString::number(decimalOrZero(text)));
}

void TestConfigFormats::textFieldCutsAtCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    // Each field is exactly 20 bytes of UTF-8, padded with zero bytes when shorter and cut when
    // longer.
    QTest::newRow("empty") << "" << QByteArray(20, '\0');
    QTest::newRow("short") << "1001" << QByteArray("1001") + QByteArray(16, '\0');
    // Twenty ASCII bytes fill the field with no zero at all; a 21st character is dropped.
    QTest::newRow("exactly 20") << "abcdefghijklmnopqrst" << QByteArray("abcdefghijklmnopqrst");
    QTest::newRow("21 ASCII") << "abcdefghijklmnopqrstu" << QByteArray("abcdefghijklmnopqrst");
    // Ten Cyrillic letters are 20 bytes; an eleventh does not fit at all.
    QTest::newRow("cyrillic exact") << "абвгдежзий" << QString("абвгдежзий").toUtf8();
    QTest::newRow("cyrillic cut") << "абвгдежзийк" << QString("абвгдежзий").toUtf8();
    // 19 ASCII bytes, then a two-byte letter: the letter is dropped whole, a zero fills in.
    QTest::newRow("split letter") << "abcdefghijklmnopqrsж" << QByteArray("abcdefghijklmnopqrs") + QByteArray(1, '\0');
    // A four-byte character that would be split at 20.
    QTest::newRow("four-byte character")
        << QString("abcdefghijklmnopq") + QString::fromUtf8("\xF0\x9F\x98\x80")
        << QByteArray("abcdefghijklmnopq") + QByteArray(3, '\0');
}

void TestConfigFormats::textFieldCutsAtCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    const QByteArray f = textField(text);
    QCOMPARE(f.size(), 20);
    QCOMPARE(f, field);
    // What is kept is always whole UTF-8 text.
    const QByteArray kept = f.left(f.indexOf('\0') < 0 ? 20 : f.indexOf('\0'));
    QVERIFY(text.startsWith(QString::fromUtf8(kept)));
}

void TestConfigFormats::revision_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("revision");
    // The byte's hex digits read as a decimal number: 10 gives ten, not sixteen, and 0a gives 0
    // because a is not a decimal digit. A leading zero byte adds nothing, and no bytes give 0.
    QTest::newRow("06") << QByteArray::fromHex("06") << 6;
    QTest::newRow("05") << QByteArray::fromHex("05") << 5;
    QTest::newRow("10 reads ten") << QByteArray::fromHex("10") << 10;
    QTest::newRow("00 06") << QByteArray::fromHex("0006") << 6;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("0a is not decimal") << QByteArray::fromHex("0a") << 0;
}

void TestConfigFormats::revision()
{
    QFETCH(QByteArray, value);
    QFETCH(int, revision);
    QCOMPARE(revisionOf(value), revision);
    // These checks do not depend on the row and run once per row; type 102 writes an empty,
    // non-null revision and expects revision 0.
    QCOMPARE(revisionValue(103), QByteArray::fromHex("05"));
    QCOMPARE(revisionValue(106), QByteArray::fromHex("06"));
    QVERIFY(revisionValue(102).isEmpty() && !revisionValue(102).isNull());
    QCOMPARE(expectedRevision(102), 0);
}

void TestConfigFormats::appliedText_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    // Values become text up to the first zero byte, read as UTF-8; the hex rows instead show every
    // byte in lower-case hex, zeros included, so "a\0" gives 6100.
    QTest::newRow("text stops at zero") << "SipServer" << "servername" << QByteArray("ab\0cd", 5) << "ab";
    QTest::newRow("utf-8 in any component") << "BAO" << "SIPDomain" << QString("домен").toUtf8() << "домен";
    QTest::newRow("SPDMAC hex") << "SipServer" << "SPDMAC" << QByteArray::fromHex("0a0b0c0d0e0f") << "0a0b0c0d0e0f";
    QTest::newRow("RTP hex") << "RTP" << "UAC_count" << QByteArray::fromHex("025d") << "025d";
    QTest::newRow("TypeTest hex") << "BAO" << "FXS3TypeTest" << QByteArray(1, '\0') << "00";
    QTest::newRow("ULA_ hex") << "ATC" << "ULA_0" << QByteArray("a\0", 2) << "6100";
    QTest::newRow("NTPPeriod hex") << "ATC" << "NTPPeriod" << QByteArray::fromHex("003c") << "003c";
    QTest::newRow("EchoCtrlPorts hex") << "PAO4K" << "EchoCtrlPorts" << QByteArray::fromHex("ff01") << "ff01";
}

void TestConfigFormats::appliedText()
{
    QFETCH(QString, component);
    QFETCH(QString, name);
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QCOMPARE(appliedValueText(component, name, value), text);
}

void TestConfigFormats::codecTables()
{
    // Codec indexes 0 to 9 map to these payload types and back. An index out of range gives 127,
    // and an unknown payload type gives index 9, the index that maps to 127, so either fallback
    // leads to the other.
    const int codes[] = {8, 4, 18, 121, 122, 123, 124, 125, 126, 127};
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(configtables::codecPayloadType(i), codes[i]);
        QCOMPARE(configtables::codecIndexOfPayloadType(codes[i]), i);
    }
    QCOMPARE(configtables::codecPayloadType(10), 127);
    QCOMPARE(configtables::codecPayloadType(-1), 127);
    QCOMPARE(configtables::codecIndexOfPayloadType(0), 9);
    QCOMPARE(configtables::codecIndexOfPayloadType(200), 9);
}

void TestConfigFormats::hexDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Digits may be either case, other characters are skipped, and an odd count takes the first
    // digit alone as a byte: abc gives 0a bc. Empty text gives an empty but non-null array.
    QTest::newRow("lower") << "0a0b" << QByteArray::fromHex("0a0b");
    QTest::newRow("upper") << "0A0B" << QByteArray::fromHex("0a0b");
    QTest::newRow("separators skipped") << "0a:0b-0c" << QByteArray::fromHex("0a0b0c");
    QTest::newRow("odd count: first digit alone") << "abc" << QByteArray::fromHex("0abc");
    QTest::newRow("empty") << "" << QByteArray("");
}

void TestConfigFormats::hexDigits()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QByteArray out = hexToBytes(text);
    QCOMPARE(out, bytes);
    QVERIFY(!out.isNull());
    // An empty MAC text gives six zero bytes rather than nothing.
    QCOMPARE(spdMacValue(QString()), QByteArray(6, '\0'));
    QCOMPARE(spdMacValue("0a0b0c0d0e0f"), QByteArray::fromHex("0a0b0c0d0e0f"));
}

void TestConfigFormats::numbers()
{
    // byteOfDecimal keeps the low byte: 300 is 0x12c, so 2c; text that is not a number gives 00.
    QCOMPARE(byteOfDecimal("300"), QByteArray::fromHex("2c"));
    QCOMPARE(byteOfDecimal("x"), QByteArray::fromHex("00"));
    // count16 and intToField2 write two bytes, high first: 605 is 0x025d and 5060 is 0x13c4.
    QCOMPARE(count16(605), QByteArray::fromHex("025d"));
    QCOMPARE(intToField2(5060), QByteArray::fromHex("13c4"));
    // Bytes are read up to the first zero byte, so 1e00ff gives 0x1e, and no bytes give 0.
    QCOMPARE(unsignedBigEndianToZero(QByteArray::fromHex("1e00ff")), quint64(0x1e));
    QCOMPARE(unsignedBigEndianToZero(QByteArray()), quint64(0));
    quint32 a = 0;
    QVERIFY(parseIPv4("10.0.0.5", &a));
    QCOMPARE(a, quint32(0x0A000005));
    QCOMPARE(ipv4Text(a), QString("10.0.0.5"));
    QVERIFY(!parseIPv4("10.0.5", &a));
    QVERIFY(!parseIPv4("10.0.0.256", &a));
    QVERIFY(!parseIPv4("", &a));
    QVERIFY(!parseIPv4("a.b.c.d", &a));
    // As a field or cell holds it: blanks around do not count, nothing at all is no address.
    QVERIFY(readAddress(" 10.0.0.5\t", &a));
    QCOMPARE(a, quint32(0x0A000005));
    // Text of blanks only is accepted and reads as the address 0.
    QVERIFY(readAddress("  ", &a));
    QCOMPARE(a, quint32(0));
    QVERIFY(!readAddress("10.0.0.5 x", &a));
    // A valid address is rewritten in plain form, without blanks or leading zeros; an invalid one
    // comes back unchanged, blanks included.
    QCOMPARE(addressText(" 010.0.0.5 "), QString("10.0.0.5"));
    QCOMPARE(addressText("10.0.5 "), QString("10.0.5 "));          // refused by the checks first
    // An empty field stays an empty value, not a missing one.
    QVERIFY(!addressText(" ").isNull());
    QVERIFY(addressText(" ").isEmpty());
    // A null input gives a null result, unlike a blank one.
    QVERIFY(addressText(QString()).isNull());
}

QTEST_GUILESS_MAIN(TestConfigFormats)
#include "tst_configformats.moc"
