// Answers that say what kind of request they answer: a status answer its data code, a
// configuration block its first-part sign. One that pairs with a request of another kind is filed
// nowhere: no checksums or start time for a request that did not ask for them (nor decoded into
// the station's log), no block in a read's lists, and the asking request is not done by it. The
// station's running operations end in red and the station is resynchronised; other stations go
// on. A configuration write during which an answer of its function paired with nothing never ends
// as done.

#include "frame/datsmsg.h"
#include "frame/logrecord.h"
#include "link/answercopies.h"
#include "link/serialports.h"
#include "ends_fixture.h"
#include "sim_fixture.h"
#include "status_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001043801");
const QByteArray OtherIdent = QByteArray::fromHex("7f000002043801");
const QString Doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// The data each status data code carries in these answers.
QByteArray statusData(int dataCode)
{
    switch (dataCode) {
    case 1: return hex("020a0b");
    case 6: return QByteArray(96, '\x11');
    case 7: return hex("17030c080509");
    default: return QByteArray();
    }
}

// A configuration block (type 104 layout) of `count` parameters of component "C".
QByteArray configBlock(bool firstPartSign, int count, quint8 continuation = 0)
{
    QByteArray p(1, 1);
    p.append(char(firstPartSign ? 1 : 0)).append(QByteArray(2, '\0'));
    p.append(char(continuation)).append(char(1));
    p.append(char(1)).append('C').append(char(0)).append(char(count));
    for (int i = 0; i < count; ++i)
        p.append(char(1)).append(char('a' + i)).append(char(1)).append(char(i));
    return statusfixture::answerFrame(0x44, p);
}

using endsfixture::Ends;

} // namespace

class tst_answerfit : public QObject
{
    Q_OBJECT

private slots:
    void statusDataCode_data();
    void statusDataCode();
    void configFirstPart_data();
    void configFirstPart();
    void unaskedRefusalDuringWrite();
    void readListsBelongToTheirRead();
    void copiesComparedByWhatTheySay_data();
    void copiesComparedByWhatTheySay();
};

void tst_answerfit::statusDataCode_data()
{
    QTest::addColumn<int>("selector");      // 0 the status record, 1 checksums, 2 start time
    QTest::addColumn<int>("dataCode");
    QTest::addColumn<bool>("fits");

    const struct { const char *name; int selector; int dataCode; bool fits; } rows[] = {
        {"status, no data", 0, 0, true},
        {"status, logging data", 0, 1, true},
        {"status, undefined code 5", 0, 5, true},
        {"status answered with checksums", 0, 6, false},
        {"status answered with start time", 0, 7, false},
        {"checksums", 1, 6, true},
        {"checksums answered with start time", 1, 7, false},
        {"checksums answered with a plain status", 1, 0, false},
        {"start time", 2, 7, true},
        {"start time answered with checksums", 2, 6, false},
        {"start time answered with a plain status", 2, 0, false},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.selector << r.dataCode << r.fits;
}

void tst_answerfit::statusDataCode()
{
    QFETCH(int, selector);
    QFETCH(int, dataCode);
    QFETCH(bool, fits);
    simfixture::ProgramFolder folder;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    link.sendReqReadStatus(1, Ident, 0, selector == 1, selector == 2);
    link.sendReqChangeWorkMode(1, Ident, 3);            // queued behind it
    link.sendReqReadStatus(1, OtherIdent, 0, false, false);
    link.writeByTimer();
    QVERIFY(link.queue().inFlightTo(Ident));

    Ends ends(link);
    QSignalSpy checksums(&link, &SERIALPORTS::takeATSCRC);
    QSignalSpy startTime(&link, &SERIALPORTS::takeDATSStartTime);
    QSignalSpy marker(&link, &SERIALPORTS::takeStatusMarker);
    QSignalSpy shown(&link, &SERIALPORTS::changeDATCStat);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    link.slot_insertInBuf(statusfixture::statusFrame(1, 1, quint8(dataCode), statusData(dataCode)), Ident, 104);

    // The panel shows the station's state from any status answer.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(checksums.count(), fits && dataCode == 6 ? 1 : 0);
    QCOMPARE(startTime.count(), fits && dataCode == 7 ? 1 : 0);
    QCOMPARE(marker.count(), fits ? 1 : 0);
    QCOMPARE(ends.of(Kind::Status).size(), 1);
    QCOMPARE(ends.of(Kind::Status).at(0).station, Ident);
    QCOMPARE(ends.of(Kind::Status).at(0).outcome, fits ? Outcome::Done : Outcome::Failed);
    QCOMPARE(simfixture::consoleLines(console, 3).contains(Doubt), !fits);
    // Its data is read only as the kind asked for: no checksums or start time for another kind.
    const QStringList decoded = simfixture::consoleLines(console).filter(
        QRegularExpression(QStringLiteral("^(Контрольная сумма ЦАТС|Дата и время начала работы ЦАТС)")));
    QCOMPARE(decoded.size(), fits && (dataCode == 6 || dataCode == 7) ? 1 : 0);
    if (fits) {
        QVERIFY(link.operationRunning(Ident, Kind::WorkMode));
    } else {
        // Nothing the station owes can be told apart: its operations end, its requests leave.
        QCOMPARE(ends.of(Kind::WorkMode).size(), 1);
        ENDS_COMPARE_OUTCOME(ends.of(Kind::WorkMode).at(0), Outcome::Failed);
        QCOMPARE(ends.of(Kind::WorkMode).at(0).text, Doubt);
        QCOMPARE(ends.of(Kind::Status).at(0).text, Doubt);
        QVERIFY(!link.queue().contains(Ident));
    }
    // Another station goes on.
    QVERIFY(link.operationRunning(OtherIdent, Kind::Status));
    QVERIFY(link.queue().contains(OtherIdent));
}

void tst_answerfit::configFirstPart_data()
{
    QTest::addColumn<bool>("toFirst");      // the block answers the read's first request
    QTest::addColumn<bool>("sign");         // the block carries the first-part sign
    QTest::newRow("first request, first block") << true << true;
    QTest::newRow("first request, block without the sign") << true << false;
    QTest::newRow("next request, next block") << false << false;
    QTest::newRow("next request, block with the sign") << false << true;
}

void tst_answerfit::configFirstPart()
{
    QFETCH(bool, toFirst);
    QFETCH(bool, sign);
    const bool fits = toFirst == sign;
    simfixture::ProgramFolder folder;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    link.sendReqReadAllConfig(1, Ident);
    link.writeByTimer();
    if (!toFirst) {
        link.slot_insertInBuf(configBlock(true, 2), Ident, 104);
        QCOMPARE(link.readConfigParamNames().size(), 2);
        link.sendReqReadConfigNext(1, Ident, 1, 0, 0);
        link.writeByTimer();
    }
    const int readId = link.operationId(Ident, Kind::ConfigRead);
    QVERIFY(readId != 0);

    Ends ends(link);
    QSignalSpy marker(&link, &SERIALPORTS::takeAllSettStatusMarker);
    link.slot_insertInBuf(configBlock(sign, 3), Ident, 104);

    QCOMPARE(marker.count(), fits ? 1 : 0);
    if (fits) {
        QVERIFY(ends.all.isEmpty());
        QCOMPARE(link.readConfigParamNames().size(), toFirst ? 3 : 5);
        return;
    }
    // The read's blocks may all be another request's: none of them is kept.
    QCOMPARE(ends.of(Kind::ConfigRead).size(), 1);
    QCOMPARE(ends.of(Kind::ConfigRead).at(0).id, readId);
    ENDS_COMPARE_OUTCOME(ends.of(Kind::ConfigRead).at(0), Outcome::Failed);
    QCOMPARE(ends.cancelled(Kind::ConfigRead), QStringList{Doubt});
    QVERIFY(link.readConfigComponentNames().isEmpty() && link.readConfigParamNames().isEmpty()
            && link.readConfigParamValues().isEmpty());
    QVERIFY(!link.operationRunning(Ident, Kind::ConfigRead));
    QVERIFY(!link.queue().contains(Ident));
}

// Station 2's status poll is in flight while the write waits behind it (the first answer taught
// the fleet a 30 s answer time): the station's refusal of a parameter write comes when no
// parameter is awaited. It is dropped as unasked, and the write cannot be trusted: it ends red,
// counting the one answer it took of the three it queued, and never as done.
void tst_answerfit::unaskedRefusalDuringWrite()
{
    simfixture::ProgramFolder folder(QStringLiteral("60000"));
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    Ends ends(link);
    QSignalSpy done(&link, &SERIALPORTS::takeAll);
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    link.sendReqSetParam(1, Ident, QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    link.sendReqReadStatus(1, OtherIdent, 0, false, false);
    link.sendReqSetParam(1, Ident, QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
    link.sendReqSetParam(1, Ident, QStringLiteral("ATC"), QStringLiteral("CFGCRCVALUE"), "3", 4);
    const int writeId = link.operationId(Ident, Kind::ConfigWrite);
    link.writeByTimer();
    link.advanceClock(30000);
    link.slot_insertInBuf(statusfixture::answerFrame(0x41, hex("01")), Ident, 104);
    RequestQueue::Request flying;
    QVERIFY(link.queue().inFlightTo(OtherIdent, &flying));
    QVERIFY(!link.queue().inFlightTo(Ident));

    link.slot_insertInBuf(statusfixture::answerFrame(0xC1, hex("04")), Ident, 104);
    // Dropped with its line, and the doubt it brings is the one line at Error.
    QVERIFY(simfixture::consoleLines(console, 4).join('|').contains(QStringLiteral("Ответ ЦАТС без запроса отброшен")));
    QCOMPARE(simfixture::consoleLines(console, 3), QStringList{Doubt});
    const auto writeEnds = ends.of(Kind::ConfigWrite);
    QCOMPARE(writeEnds.size(), 1);
    QCOMPARE(writeEnds.at(0).id, writeId);
    ENDS_COMPARE_OUTCOME(writeEnds.at(0), Outcome::Failed);
    QCOMPARE(writeEnds.at(0).answered, 1);
    QCOMPARE(writeEnds.at(0).queued, 3);
    QCOMPARE(ends.cancelled(Kind::ConfigWrite).size(), 1);
    // Nothing of it is left to send, and its end is not told again as done.
    QVERIFY(!link.queue().contains(Ident));
    link.writeByTimer();
    for (const QList<QVariant> &notice : done)
        QVERIFY(notice.at(0).toString() != SERIALPORTS::configWriteDoneText());
    QCOMPARE(ends.of(Kind::ConfigWrite).size(), 1);
    QVERIFY(link.operationRunning(OtherIdent, Kind::Status));
}

// Two reads at once, of two stations: the lists show the read started last while it runs, and
// what the other read's answers bring never lands in them.
void tst_answerfit::readListsBelongToTheirRead()
{
    simfixture::ProgramFolder folder(QStringLiteral("60000"));
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    link.sendReqReadAllConfig(1, OtherIdent);
    link.sendReqReadAllConfig(1, Ident);
    link.writeByTimer();
    link.slot_insertInBuf(configBlock(true, 2), OtherIdent, 104);
    QVERIFY(link.readConfigParamNames().isEmpty());
    QVERIFY(link.queue().inFlightTo(Ident));
    link.slot_insertInBuf(configBlock(true, 3), Ident, 104);
    QCOMPARE(link.readConfigParamNames().size(), 3);
    // The other read completes: its lists are its own, the running read's stay as they are.
    link.sendReqReadConfigNext(1, OtherIdent, 1, 0, 0);
    link.writeByTimer();
    link.slot_insertInBuf(configBlock(false, 4, 1), OtherIdent, 104);
    endsfixture::passGuard(link, OtherIdent, 0x44);
    QVERIFY(!link.operationRunning(OtherIdent, Kind::ConfigRead));
    QCOMPARE(link.readConfigParamNames().size(), 3);
    // Its own last block completes it and hands its lists over.
    link.sendReqReadConfigNext(1, Ident, 1, 0, 0);
    link.writeByTimer();
    link.slot_insertInBuf(configBlock(false, 1, 1), Ident, 104);
    endsfixture::passGuard(link, Ident, 0x44);
    QVERIFY(!link.operationRunning(Ident, Kind::ConfigRead));
    QCOMPARE(link.readConfigParamNames(), (QStringList{"a", "b", "c", "a"}));
    QCOMPARE(link.readConfigComponentNames().size(), 4);
    QCOMPARE(link.readConfigParamValues().size(), 4);
}

// Two answers to copies of one request: whether both can be the station's honest answer to it,
// by what the program reads from them. The log rows are of a read of plain records.
void tst_answerfit::copiesComparedByWhatTheySay_data()
{
    QTest::addColumn<QByteArray>("taken");
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<bool>("agree");
    using statusfixture::answerFrame;
    using statusfixture::statusFrame;
    const QByteArray record = hex("0001") + hex("0102") + QByteArray(38, '\x05');     // station 1's WAN record
    QByteArray counted = record;
    counted[10] = '\x77';
    const QByteArray other = hex("0002") + record.mid(2);
    const QByteArray wanHead = hex("01000001");     // status, two bytes not read, last part
    // A log part: status, -, last part, record count, then the records.
    auto logPart = [](bool last, const QList<QByteArray> &texts, quint8 status = 1) {
        QByteArray p = QByteArray(1, char(status)) + hex("00") + QByteArray(1, char(last ? 1 : 0))
                       + QByteArray(1, char(texts.size()));
        for (const QByteArray &t : texts)
            p += QByteArray(1, char(t.size() + 2)) + t + logrecord::textChecksum(t);
        return answerFrame(0x46, p);
    };
    const QByteArray rec1 = "01.02.2026 10:00:00|1|08|one", rec2 = "01.02.2026 10:00:05|1|08|two";
    // SIP subscribers: status, the slot mask, then [state][six date bytes][name length][name].
    auto sip = [](quint8 status, quint8 state, const QByteArray &date, const QByteArray &name) {
        return answerFrame(0x54, QByteArray(1, char(status)) + hex("ffffffff000000") + QByteArray(1, char(state))
                                     + date + QByteArray(1, char(name.size())) + name);
    };
    const QByteArray block = configBlock(true, 2);
    QByteArray blockOther = block;
    blockOther[blockOther.size() - 3] = '\x09';
    QByteArray blockStatus = block;
    blockStatus[4] = '\x02';
    // A refusal without payload: where its error byte would be lies its checksum.
    const QByteArray bareRefusal = answerFrame(0xC1, QByteArray());
    const struct { const char *name; QByteArray taken, copy; bool agree; } rows[] = {
        {"equal", answerFrame(0x41, hex("01")), answerFrame(0x41, hex("01")), true},
        {"status byte only", answerFrame(0x41, hex("01")), answerFrame(0x41, hex("02")), true},
        {"content after a differing status byte", blockStatus, block, true},
        {"write answer, bytes it does not carry", answerFrame(0x41, hex("0101")), answerFrame(0x41, hex("0102")), true},
        {"write answer cut short", answerFrame(0x41, hex("01")), answerFrame(0x41, QByteArray()), false},
        {"two parameter results", answerFrame(0x42, hex("01")), answerFrame(0xC2, hex("05")), false},
        {"refusal after a success", answerFrame(0x41, hex("01")), answerFrame(0xC1, hex("05")), false},
        {"busy after a write's success", answerFrame(0x41, hex("01")), answerFrame(0xC1, hex("04")), false},
        {"busy after a work mode's success", answerFrame(0x48, hex("03")), answerFrame(0xC8, hex("04")), false},
        {"busy after a read's success", answerFrame(0x4B, wanHead + record), answerFrame(0xCB, hex("04")), true},
        {"busy after a configuration block", block, answerFrame(0xC4, hex("04")), true},
        {"success after a refusal", answerFrame(0xC1, hex("05")), answerFrame(0x41, hex("01")), false},
        {"two errors", answerFrame(0xC1, hex("05")), answerFrame(0xC1, hex("06")), false},
        {"the same error", answerFrame(0xC1, hex("05")), answerFrame(0xC1, hex("05")), true},
        {"refusal without an error, one with its checksum's byte", bareRefusal,
         answerFrame(0xC1, bareRefusal.mid(4, 1)), false},
        {"work mode, another mode", answerFrame(0x48, hex("03")), answerFrame(0x48, hex("02")), false},
        {"log deletion, another result", answerFrame(0x56, hex("0101")), answerFrame(0x56, hex("0100")), false},
        {"configuration block, other value", block, blockOther, false},
        {"WAN counters changed", answerFrame(0x4B, wanHead + record), answerFrame(0x4B, hex("02000001") + counted), true},
        {"WAN bytes not read", answerFrame(0x4B, wanHead + record), answerFrame(0x4B, hex("01770001") + record), true},
        {"WAN other station", answerFrame(0x4B, wanHead + record), answerFrame(0x4B, wanHead + other), false},
        {"WAN one record more", answerFrame(0x4B, wanHead + record), answerFrame(0x4B, wanHead + record + record), false},
        {"WAN not the last part", answerFrame(0x4B, wanHead + record), answerFrame(0x4B, hex("01000000") + record), false},
        {"WAN short payload, another status", answerFrame(0x4B, hex("0100")), answerFrame(0x4B, hex("0200")), true},
        {"WAN part of a record, another status", answerFrame(0x4B, wanHead + record + hex("00")),
         answerFrame(0x4B, hex("02000001") + record + hex("00")), true},
        {"SIP subscriber's state changed", sip(1, 3, hex("1a0102030405"), "101"), sip(2, 7, hex("1a0102030405"), "101"), true},
        {"SIP subscriber registered again", sip(1, 3, hex("1a0102030405"), "101"), sip(1, 3, hex("1a0102030a00"), "101"), true},
        {"SIP other subscriber", sip(1, 3, hex("1a0102030405"), "101"), sip(1, 3, hex("1a0102030405"), "102"), false},
        {"log part, other records", logPart(true, {rec1}), logPart(true, {rec2}), false},
        {"last log part grown", logPart(true, {rec1}), logPart(true, {rec1, rec2}), true},
        {"last log part grown, the records it held differ", logPart(true, {rec1}), logPart(true, {rec2, rec1}), false},
        {"log part, another status byte", logPart(true, {rec1}), logPart(true, {rec1}, 2), true},
        {"log part, not the last, grown", logPart(false, {rec1}), logPart(false, {rec1, rec2}), false},
        {"status, live data changed", statusFrame(1, 1, 1, hex("020a0b")), statusFrame(2, 1, 1, hex("020a0c")), true},
        {"status, other checksums", statusFrame(1, 1, 6, QByteArray(96, '\x11')),
         statusFrame(1, 1, 6, QByteArray(96, '\x12')), false},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.taken << r.copy << r.agree;
}

void tst_answerfit::copiesComparedByWhatTheySay()
{
    QFETCH(QByteArray, taken);
    QFETCH(QByteArray, copy);
    answercopies::Asked plainRecords;
    plainRecords.stationType = 104;
    plainRecords.logMask = 0;
    QTEST(answercopies::agree(taken, copy, plainRecords), "agree");
}

QTEST_GUILESS_MAIN(tst_answerfit)
#include "tst_answerfit.moc"
