// The simulated station's side of configuration writes: packed blocks taken whole, in sequence
// (with the wrap after 255), one-by-one writes, and the restart after a write that changed the
// network. Frames are built by the workstation's own encoders and packer.
#include "config/configpacking.h"
#include "link/encoders.h"
#include "station-sim/sim_ordinary.h"

#include <QtTest>

// Drives simAnswerOrdinary directly with requests from the workstation's encoders and checks
// SimOrdinaryState after each one.
class TestConfigSim : public QObject
{
    Q_OBJECT

private slots:
    void packedBlockAppliedAtItsEnd();
    void sequenceWrapsAfter255();
    void gapOrStrayContinuationRefused();
    void resentMessage_data();
    void resentMessage();
    void restartAfterNetworkChange_data();
    void restartAfterNetworkChange();
    void defaultConfigHasItsChecksum();
};

namespace {

// The same digest bytes go into every request built in this file.
const QByteArray Digest = QByteArray("admin") + QByteArray(16, '\x01');

// The outcome of one request: refused when the answer's second byte has its 0x80 bit set, closed
// when the simulator ended the connection.
struct Sent
{
    bool refused = false;
    bool closed = false;
};

Sent send(SimOrdinaryState &s, const QByteArray &request)
{
    QList<QByteArray> answers;
    Sent r;
    // No answer, or more than one, is counted as a refusal, so checks expecting acceptance fail on
    // it.
    if (!simAnswerOrdinary(s, request, answers, r.closed) || answers.size() != 1)
        return Sent{true, false};
    r.refused = quint8(answers.first().at(1)) & 0x80;
    return r;
}

// first is the message's firstMsgSign and sequence its sequence byte; both go into the fast-set
// request along with the packed message.
Sent sendPacked(SimOrdinaryState &s, int first, int sequence, const QByteArray &message)
{
    return send(s, encoders::setParamFast(1, Digest, first, sequence, message));
}

// Makes n RTP parameters UAC0 to UAC<n-1>, each a 77-byte value filled with its index. UAC0 packs
// to 1+4+1+77 = 83 bytes.
ConfigParamTable manyRecords(int n)
{
    ConfigParamTable t;
    for (int i = 0; i < n; ++i)
        t.set("RTP", QString("UAC%1").arg(i), QByteArray(77, char(i)), 1);
    return t;
}

// Returns the first value stored under the component and name, or a null array when there is none.
QByteArray simValue(const SimOrdinaryState &s, const QString &component, const QString &name)
{
    for (const SimConfigParam &p : s.config)
        if (p.component == component && p.name == name)
            return p.value;
    return QByteArray();
}

} // namespace

void TestConfigSim::packedBlockAppliedAtItsEnd()
{
    SimOrdinaryState s;
    // Three messages of one component: nothing is applied before the last.
    const QList<configpacking::Message> m = configpacking::packParams(manyRecords(3), 0, configpacking::MessageMargin + 80);
    QCOMPARE(m.size(), 3);
    QVERIFY(!sendPacked(s, m.at(0).firstMsgSign, 0, m.at(0).bytes).refused);
    QVERIFY(!sendPacked(s, m.at(1).firstMsgSign, 1, m.at(1).bytes).refused);
    // The first two messages were accepted but are held back: the table stays empty until the
    // message with lastInBlock arrives.
    QCOMPARE(s.config.size(), 0);
    QVERIFY(!sendPacked(s, m.at(2).firstMsgSign, 2, m.at(2).bytes).refused);
    QCOMPARE(s.config.size(), 3);
    QCOMPARE(simValue(s, "RTP", "UAC2"), QByteArray(77, char(2)));
    QCOMPARE(s.fastLastInBlock, (QList<int>{0, 0, 1}));
}

void TestConfigSim::sequenceWrapsAfter255()
{
    SimOrdinaryState s;
    // A maximum of 0 gives one message per record, so 300 messages form one block and the sequence
    // must run past 255.
    const QList<configpacking::Message> m = configpacking::packParams(manyRecords(300), 0, 0);
    QCOMPARE(m.size(), 300);
    int sequence = 0;
    for (const configpacking::Message &msg : m) {
        // Only the first message opens the block. The sequence counts from there and wraps to 0
        // after 255, as a single byte.
        if (msg.firstMsgSign == 1)
            sequence = 0;
        QVERIFY(!sendPacked(s, msg.firstMsgSign, sequence, msg.bytes).refused);
        sequence = (sequence + 1) & 0xFF;
    }
    // The 257th message carries sequence 0 and is taken as the next continuation, not as a gap.
    QCOMPARE(s.fastSequences.at(255), 255);
    QCOMPARE(s.fastSequences.at(256), 0);
    QCOMPARE(s.config.size(), 300);
    QCOMPARE(s.fastRefused, 0);
}

void TestConfigSim::gapOrStrayContinuationRefused()
{
    SimOrdinaryState s;
    const QList<configpacking::Message> m = configpacking::packParams(manyRecords(3), 0, 0);
    // This opens a block, and its first message is accepted but not applied, since it is not the
    // last.
    QVERIFY(!sendPacked(s, 1, 0, m.at(0).bytes).refused);
    QVERIFY(sendPacked(s, 0, 2, m.at(1).bytes).refused);       // sequence 1 is missing
    QVERIFY(sendPacked(s, 0, 3, m.at(2).bytes).refused);       // the block was dropped
    QVERIFY(sendPacked(s, 0, 0, m.at(2).bytes).refused);       // a continuation without a start
    QCOMPARE(s.config.size(), 0);
    QCOMPARE(s.fastRefused, 3);
}

// A workstation that hears no answer in time sends a message again, byte for byte: the repeat of
// the message just taken is answered as it was and applied once; any other message out of
// sequence is refused and costs the block.
void TestConfigSim::resentMessage_data()
{
    QTest::addColumn<QList<int>>("messages");     // index of the message sent, in order
    QTest::addColumn<QList<int>>("sequences");    // its sequence byte
    QTest::addColumn<QList<bool>>("refused");
    QTest::addColumn<int>("applied");             // entries in the table at the end
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QList<int>>("taken");        // sequences recorded as taken
    // A byte-identical resend of the message just taken counts in fastRepeats and adds nothing to
    // the taken sequences.
    QTest::newRow("first message again") << QList<int>{0, 0, 1, 2, 3} << QList<int>{0, 0, 1, 2, 3}
                                         << QList<bool>{false, false, false, false, false} << 4 << 1
                                         << QList<int>{0, 1, 2, 3};
    QTest::newRow("middle message again") << QList<int>{0, 1, 1, 2, 3} << QList<int>{0, 1, 1, 2, 3}
                                          << QList<bool>{false, false, false, false, false} << 4 << 1
                                          << QList<int>{0, 1, 2, 3};
    QTest::newRow("last message again, twice") << QList<int>{0, 1, 2, 3, 3, 3} << QList<int>{0, 1, 2, 3, 3, 3}
                                                << QList<bool>{false, false, false, false, false, false} << 4
                                                << 2 << QList<int>{0, 1, 2, 3};
    // Sequence 1 sent again with message 2's content is not a repeat. It is refused and drops the
    // block, so sequence 2 after it is refused too and nothing is applied.
    QTest::newRow("last sequence, other content") << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 1, 2}
                                                  << QList<bool>{false, false, true, true} << 0 << 0
                                                  << QList<int>{0, 1, 1, 2};
    // Going back to message 1 after message 2 does not repeat the last message taken. It is
    // refused, and message 3 then finds no block.
    QTest::newRow("an older message again") << QList<int>{0, 1, 2, 1, 3} << QList<int>{0, 1, 2, 1, 3}
                                            << QList<bool>{false, false, false, true, true} << 0 << 0
                                            << QList<int>{0, 1, 2, 1, 3};
}

void TestConfigSim::resentMessage()
{
    QFETCH(QList<int>, messages);
    QFETCH(QList<int>, sequences);
    QFETCH(QList<bool>, refused);
    QFETCH(int, applied);
    QFETCH(int, repeats);
    QFETCH(QList<int>, taken);
    SimOrdinaryState s;
    // This maximum puts one record in each message, giving four messages in one block.
    const QList<configpacking::Message> m = configpacking::packParams(manyRecords(4), 0, configpacking::MessageMargin + 80);
    QCOMPARE(m.size(), 4);
    QByteArray previous, previousAnswer;
    for (int i = 0; i < messages.size(); ++i) {
        const configpacking::Message &msg = m.at(messages.at(i));
        const QByteArray request = encoders::setParamFast(1, Digest, msg.firstMsgSign, sequences.at(i), msg.bytes);
        // A repeat is a request identical to the previous one that is expected to be accepted;
        // rows marked refused never count as repeats.
        const bool repeat = request == previous && !refused.at(i);
        // Values changed since the block was applied stay: the repeat applies nothing.
        for (SimConfigParam &p : s.config)
            p.value = "since";
        QList<QByteArray> answers;
        bool closed = false;
        QVERIFY(simAnswerOrdinary(s, request, answers, closed));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(bool(quint8(answers.first().at(1)) & 0x80), refused.at(i));
        if (repeat) {
            // A repeat gets exactly the bytes of the first answer, and every value keeps its
            // overwrite.
            QCOMPARE(answers.first(), previousAnswer);
            for (const SimConfigParam &p : qAsConst(s.config))
                QCOMPARE(p.value, QByteArray("since"));
        }
        previous = request;
        previousAnswer = answers.first();
    }
    QCOMPARE(s.config.size(), applied);
    QCOMPARE(s.fastRepeats, repeats);
    // Refused messages are still recorded in fastSequences; repeats are not.
    QCOMPARE(s.fastSequences, taken);
    QCOMPARE(s.fastRefused, refused.count(true));
}

void TestConfigSim::restartAfterNetworkChange_data()
{
    QTest::addColumn<bool>("packed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("restart");
    QTest::newRow("packed, apply mode 0") << true << 0 << false;
    // Apply mode 4 on the packed block, or service block 4 on the one-by-one checksum write, makes
    // the simulator close the connection and count a restart. Mode 0 does neither.
    QTest::newRow("packed, apply mode 4") << true << 4 << true;
    QTest::newRow("one by one, service block 0") << false << 0 << false;
    QTest::newRow("one by one, service block 4") << false << 4 << true;
}

void TestConfigSim::restartAfterNetworkChange()
{
    QFETCH(bool, packed);
    QFETCH(int, mode);
    QFETCH(bool, restart);
    SimOrdinaryState s;
    ConfigParamTable t;
    t.set("ATC", "Revision", "\x06", 1);
    // This is computed before the checksum entry exists, yet it equals checksum() afterwards,
    // because CFGCRCVALUE entries are skipped. The mode becomes the entry's service block.
    t.set("ATC", "CFGCRCVALUE", t.checksum(), mode);
    Sent last;
    if (packed) {
        const QList<configpacking::Message> m = configpacking::packParams(t, mode, 16000);
        QCOMPARE(m.size(), 1);
        last = sendPacked(s, 1, 0, m.at(0).bytes);
    } else {
        // The first parameter, sent with service block 1, must not restart the station.
        QVERIFY(!send(s, encoders::setParam(1, Digest, "ATC", "Revision", "\x06", 1)).closed);
        last = send(s, encoders::setParam(1, Digest, "ATC", "CFGCRCVALUE", t.checksum(), mode));
    }
    QVERIFY(!last.refused);
    QCOMPARE(last.closed, restart);
    QCOMPARE(s.configRestarts, restart ? 1 : 0);
    // The checksum is stored whether or not a restart followed.
    QCOMPARE(simValue(s, "ATC", "CFGCRCVALUE"), t.checksum());
}

void TestConfigSim::defaultConfigHasItsChecksum()
{
    // For each type, the default configuration must end with a checksum entry equal to the table
    // checksum over the same entries in order, and simConfigChecksum must give that same digest.
    for (int type : {103, 104, 106}) {
        const QList<SimConfigParam> c = simDefaultConfig(type);
        QCOMPARE(c.last().name, QString("CFGCRCVALUE"));
        ConfigParamTable t;
        for (const SimConfigParam &p : c)
            t.setBytes(p.component, p.name, p.value);
        QCOMPARE(t.value("ATC", "CFGCRCVALUE"), t.checksum());
        QCOMPARE(simConfigChecksum(c), t.checksum());
    }
}

QTEST_GUILESS_MAIN(TestConfigSim)
#include "tst_configsim.moc"
