/*
 * Checks how packParams splits a ConfigParamTable into messages and how unpack reads them back.
 * Each message is a header laid out as header() builds it, followed by parameters laid out as
 * param() builds them. A component's parameters form one block: its first message has firstMsgSign
 * 1 and its last has lastInBlock 1. The maximum passed to packParams bounds a message. At
 * MessageMargin + 22 the room holds exactly two of threeRtp's 11-byte parameters, and the tests
 * pin where splits fall and how a block still ends when its last parameter fills a message.
 */
#include "config/configpacking.h"

#include <QtTest>

using namespace configpacking;

class TestConfigPacking : public QObject
{
    Q_OBJECT

private slots:
    void example();
    void oneMessagePerComponent();
    void splitInsideComponent();
    void splitOnComponentsLastParameter();
    void splitOnTablesLastParameter();
    void tinyMaximumOneParameterEach();
    void emptyTable();
    void everythingArrivesInOrder();
};

// Header of a message: lastInBlock, applyMode, component, parameter count.
static QByteArray header(int last, int applyMode, const QByteArray &component, int count)
{
    // The count goes out as two bytes, high byte first, so a count of 3 gives 00 03.
    QByteArray h;
    h.append(char(last)).append(char(applyMode)).append(char(component.size())).append(component);
    h.append(char(count >> 8)).append(char(count));
    return h;
}

// Three parameters of 11 body bytes each (name 1, value 8) in component "RTP".
static ConfigParamTable threeRtp()
{
    ConfigParamTable t;
    for (const char *name : {"a", "b", "c"})
        t.set("RTP", name, QByteArray(8, name[0]), 1);
    return t;
}

// Name and value each get a one-byte length before them, so name "a" with an 8-byte value takes
// 1+1+1+8 = 11 bytes.
static QByteArray param(const QByteArray &name, const QByteArray &value)
{
    QByteArray p;
    p.append(char(name.size())).append(name).append(char(value.size())).append(value);
    return p;
}

void TestConfigPacking::example()
{
    ConfigParamTable t;
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    // A component with one parameter fits a single message that both opens and ends its block, and
    // apply mode 0 goes into the second header byte.
    const QList<Message> m = packParams(t, 0, 16000);
    QCOMPARE(m.size(), 1);
    QCOMPARE(m.at(0).firstMsgSign, 1);
    QCOMPARE(m.at(0).bytes.toHex(' '), QByteArray("01 00 03 41 54 43 00 01 08 52 65 76 69 73 69 6f 6e 01 06"));
}

void TestConfigPacking::oneMessagePerComponent()
{
    ConfigParamTable t = threeRtp();
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    // Each component gets a block of its own, in table order (RTP before ATC). ApplyModeRestart
    // shows up in every header as 4.
    const QList<Message> m = packParams(t, ApplyModeRestart, 16000);
    QCOMPARE(m.size(), 2);
    QCOMPARE(m.at(0).firstMsgSign, 1);
    QCOMPARE(m.at(0).bytes, header(1, 4, "RTP", 3) + param("a", "aaaaaaaa") + param("b", "bbbbbbbb") + param("c", "cccccccc"));
    QCOMPARE(m.at(1).firstMsgSign, 1);
    QCOMPARE(m.at(1).bytes, header(1, 4, "ATC", 1) + param("Revision", "\x06"));
}

void TestConfigPacking::splitInsideComponent()
{
    ConfigParamTable t = threeRtp();
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    // Only 22 bytes remain for parameters, so a and b (11 bytes each) fill the first message. c
    // goes into a continuation with firstMsgSign 0 that ends the RTP block, and ATC then opens a
    // fresh block.
    const QList<Message> m = packParams(t, 0, MessageMargin + 22);     // two parameters reach it
    QCOMPARE(m.size(), 3);
    QCOMPARE(m.at(0).firstMsgSign, 1);
    QCOMPARE(m.at(0).bytes, header(0, 0, "RTP", 2) + param("a", "aaaaaaaa") + param("b", "bbbbbbbb"));
    QCOMPARE(m.at(1).firstMsgSign, 0);
    QCOMPARE(m.at(1).bytes, header(1, 0, "RTP", 1) + param("c", "cccccccc"));
    QCOMPARE(m.at(2).firstMsgSign, 1);
    QCOMPARE(m.at(2).bytes, header(1, 0, "ATC", 1) + param("Revision", "\x06"));
}

void TestConfigPacking::splitOnComponentsLastParameter()
{
    ConfigParamTable t;
    t.set("RTP", "a", QByteArray(8, 'a'), 1);
    t.set("RTP", "b", QByteArray(8, 'b'), 1);
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    const QList<Message> m = packParams(t, 0, MessageMargin + 22);
    QCOMPARE(m.size(), 3);
    QCOMPARE(m.at(0).firstMsgSign, 1);
    QCOMPARE(m.at(0).bytes, header(0, 0, "RTP", 2) + param("a", "aaaaaaaa") + param("b", "bbbbbbbb"));
    // The component's block still gets its end: a message without parameters.
    QCOMPARE(m.at(1).firstMsgSign, 0);
    QCOMPARE(m.at(1).bytes, header(1, 0, "RTP", 0));
    QCOMPARE(m.at(2).firstMsgSign, 1);
    QCOMPARE(m.at(2).bytes, header(1, 0, "ATC", 1) + param("Revision", "\x06"));
}

void TestConfigPacking::splitOnTablesLastParameter()
{
    ConfigParamTable t;
    t.set("RTP", "a", QByteArray(8, 'a'), 1);
    t.set("RTP", "b", QByteArray(8, 'b'), 1);
    // Here the full message carries the table's last parameter, so it ends the block itself and no
    // empty end message follows, unlike the previous case.
    const QList<Message> m = packParams(t, 0, MessageMargin + 22);
    QCOMPARE(m.size(), 1);
    QCOMPARE(m.at(0).bytes, header(1, 0, "RTP", 2) + param("a", "aaaaaaaa") + param("b", "bbbbbbbb"));
}

void TestConfigPacking::tinyMaximumOneParameterEach()
{
    // At 99, 50 and 0 alike, each message still carries exactly one parameter, so a parameter
    // larger than the room still goes out.
    for (int maximum : {99, 50, 0}) {
        const QList<Message> m = packParams(threeRtp(), 0, maximum);
        // a, b and c each alone; the last one ends the block, so no empty message follows.
        QCOMPARE(m.size(), 3);
        QCOMPARE(m.at(0).bytes, header(0, 0, "RTP", 1) + param("a", "aaaaaaaa"));
        QCOMPARE(m.at(1).bytes, header(0, 0, "RTP", 1) + param("b", "bbbbbbbb"));
        QCOMPARE(m.at(2).bytes, header(1, 0, "RTP", 1) + param("c", "cccccccc"));
        QCOMPARE(m.at(0).firstMsgSign, 1);
        QCOMPARE(m.at(1).firstMsgSign, 0);
        QCOMPARE(m.at(2).firstMsgSign, 0);
    }
}

void TestConfigPacking::emptyTable()
{
    // An empty table yields no messages at all, not even a block end.
    QVERIFY(packParams(ConfigParamTable(), 0, 16000).isEmpty());
}

void TestConfigPacking::everythingArrivesInOrder()
{
    // A full-size table with the station's usual maximum: reassembling gives the table back.
    ConfigParamTable t;
    t.setText("SipServer", "SSPDIP", "192.168.1.8", 3);
    t.set("RTP", "UAC_count", QByteArray::fromHex("025d"), 3);
    // 605 values of 77 bytes are far more than one 16000-byte message holds, so RTP must span
    // several messages of one block.
    for (int i = 0; i < 605; ++i)
        t.set("RTP", QString("UAC%1").arg(i), QByteArray(77, char(i)), 1);
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    t.set("ATC", "CFGCRCVALUE", t.checksum(), 0);

    const QList<Message> m = packParams(t, 0, 16000);
    ConfigParamTable back;
    int blocks = 0;
    for (const Message &msg : m) {
        const Unpacked u = unpack(msg.bytes);
        QVERIFY(u.ok);
        QVERIFY(msg.bytes.size() <= 16000);
        // Only a component's final message has lastInBlock set, so this sum counts blocks:
        // SipServer, RTP and ATC make 3.
        blocks += u.lastInBlock;
        for (const auto &p : u.params)
            back.set(QString::fromUtf8(u.component), QString::fromUtf8(p.first), p.second, 0);
    }
    QCOMPARE(blocks, 3);
    QCOMPARE(back.count(), t.count());
    for (int i = 0; i < t.count(); ++i) {
        QCOMPARE(back.at(i).paramName, t.at(i).paramName);
        QCOMPARE(back.at(i).paramValue, t.at(i).paramValue);
    }
    // Two bytes are shorter than any header. A header promising 2 parameters when only 1 follows
    // is rejected as well.
    QVERIFY(!unpack(QByteArray::fromHex("0100")).ok);
    QVERIFY(!unpack(header(1, 0, "RTP", 2) + param("a", "x")).ok);
}

QTEST_GUILESS_MAIN(TestConfigPacking)
#include "tst_configpacking.moc"
