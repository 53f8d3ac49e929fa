// Every request the link builds, one row per function: it belongs to an operation of its
// function's kind, an exception answer to it ends that operation and nothing else, and its
// answer is taken and decoded. A function the system names but the table lacks fails the test.

#include "ends_fixture.h"
#include "frame/datsmsg.h"
#include "link/serialports.h"
#include "sim_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace simfixture;
using Kind = SERIALPORTS::OperationKind;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001138801");

using Send = std::function<void(SERIALPORTS &)>;

struct Row {
    const char *name;
    quint8 function;
    Kind kind;
    Send send;
    QByteArray answer;      // an ordinary answer's payload
};

const QList<Row> &rows()
{
    static const QList<Row> table{
        {"parameter", 0x41, Kind::ConfigWrite,
         [](SERIALPORTS &l) { l.sendReqSetParam(1, Ident, "SipServer", "P", "v", 1); }, QByteArray::fromHex("01")},
        {"packed parameters", 0x42, Kind::ConfigWrite,
         [](SERIALPORTS &l) { l.sendReqSetParamFast(1, Ident, 1, QByteArray::fromHex("000078")); },
         QByteArray::fromHex("01")},
        {"configuration read", 0x44, Kind::ConfigRead, [](SERIALPORTS &l) { l.sendReqReadAllConfig(1, Ident); },
         QByteArray::fromHex("0101000001 00")},
        {"log read", 0x46, Kind::LogRead,
         [](SERIALPORTS &l) {
             l.sendReqReadLog(1, Ident, "APP", QByteArray(6, '\1'), QByteArray(6, '\2'), 0, 0xFF, 0);
         },
         QByteArray::fromHex("01000100")},
        {"status", 0x47, Kind::Status, [](SERIALPORTS &l) { l.sendReqReadStatus(1, Ident, 0, false, false); },
         QByteArray::fromHex("01000100")},
        {"work mode", 0x48, Kind::WorkMode, [](SERIALPORTS &l) { l.sendReqChangeWorkMode(1, Ident, 3); },
         QByteArray::fromHex("03")},
        {"clock", 0x49, Kind::Clock, [](SERIALPORTS &l) { l.sendReqSetDateTime(1, Ident); },
         QByteArray::fromHex("01")},
        {"WAN statistics", 0x4B, Kind::Statistic, [](SERIALPORTS &l) { l.sendReqStatisticSSPD(1, Ident, 1); },
         QByteArray::fromHex("01")},
        {"SIP subscribers", 0x54, Kind::Abonents,
         [](SERIALPORTS &l) { l.sendReqRegistrAbonents(1, Ident, 1, QByteArray(4, '\0')); },
         QByteArray::fromHex("01")},
        {"log deletion", 0x56, Kind::DeleteLog,
         [](SERIALPORTS &l) { l.sendReqDeleteLog(1, Ident, "APP", QDate(2026, 3, 1)); }, QByteArray::fromHex("0101")},
        {"service information", 0x58, Kind::ServiceInfo,
         [](SERIALPORTS &l) { l.sendReqServiceInfo(1, Ident, "data", 1, 1, 1, 1); }, QByteArray::fromHex("010000")},
        {"reboot", 0x59, Kind::Reboot, [](SERIALPORTS &l) { l.sendReqRebootDATS(1, Ident); },
         QByteArray::fromHex("01")},
    };
    return table;
}

// Functions the system names that the workstation never asks for.
const QList<quint8> NeverAsked{0x43, 0x4C, 0x4D, 0x57};

QByteArray answerFrame(quint8 function, const QByteArray &payload)
{
    return DATSMsg::withCRC(DATSMsg::build(1, function, payload));
}

} // namespace

class tst_requestfunctions : public QObject
{
    Q_OBJECT

private slots:
    void everyNamedFunctionIsListed();
    void eachRequest_data();
    void eachRequest();
};

void tst_requestfunctions::everyNamedFunctionIsListed()
{
    for (int f = 0x40; f < 0x80; ++f) {
        if (DATSMsg::functionName(quint8(f)).isEmpty() || NeverAsked.contains(quint8(f)))
            continue;
        bool listed = false;
        for (const Row &r : rows())
            listed = listed || r.function == f;
        QVERIFY2(listed, qPrintable(QString::number(f, 16)));
    }
}

void tst_requestfunctions::eachRequest_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < rows().size(); ++i)
        QTest::newRow(rows().at(i).name) << i;
}

void tst_requestfunctions::eachRequest()
{
    QFETCH(int, row);
    const Row &r = rows().at(row);
    ProgramFolder folder;
    QCOMPARE(SERIALPORTS::operationKindOf(r.function), r.kind);

    // Its owner: a running operation of its kind.
    {
        SERIALPORTS link;
        r.send(link);
        QCOMPARE(DATSMsg::functionCode(link.queue().queued().last().frame), r.function);
        QVERIFY(link.queue().queued().last().owner != 0);
        QVERIFY(link.operationRunning(Ident, r.kind));
    }
    // Its exception route: the refusal ends its operation only; another operation's request
    // of the station stays queued.
    {
        SERIALPORTS link;
        link.setWriteWithoutConnection(true);
        r.send(link);
        link.writeByTimer();
        const bool otherIsStatus = r.function != 0x47;
        if (otherIsStatus)
            link.sendReqReadStatus(1, Ident, 0, false, false);
        else
            link.sendReqChangeWorkMode(1, Ident, 3);
        QVERIFY(DATSMsg::exceptionRoute(r.function | DATSMsg::ExceptionBit).routed);
        endsfixture::Ends ends(link);
        link.slot_insertInBuf(answerFrame(r.function | DATSMsg::ExceptionBit, QByteArray(1, char(4))), Ident, 104);
        QCOMPARE(ends.all.size(), 1);
        QCOMPARE(ends.all.at(0).kind, r.kind);
        ENDS_COMPARE_OUTCOME(ends.all.at(0), SERIALPORTS::Outcome::Refused);
        QCOMPARE(ends.all.at(0).station, Ident);
        QVERIFY(!link.operationRunning(Ident, r.kind));
        QVERIFY(link.operationRunning(Ident, otherIsStatus ? Kind::Status : Kind::WorkMode));
        QCOMPARE(link.queue().size(), 1);
    }
    // Its decoder: the answer is taken (the station's last contact is stamped first), and an
    // operation of one request is done with it.
    {
        SERIALPORTS link;
        link.setWriteWithoutConnection(true);
        r.send(link);
        link.writeByTimer();
        QSignalSpy stamp(&link, &SERIALPORTS::takeDataFromIPPort);
        QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
        endsfixture::Ends ends(link);
        link.slot_insertInBuf(answerFrame(r.function, r.answer), Ident, 104);
        QCOMPARE(stamp.count(), 1);
        QVERIFY(consoleLines(console, 3).filter("без запроса").isEmpty());
        QVERIFY(link.queue().isEmpty());
        if (r.kind == Kind::LogRead) {
            QVERIFY(ends.all.isEmpty());        // the reader ends its read
        } else {
            // A reading of parts ends once its dialog has them all.
            if (r.kind == Kind::Statistic || r.kind == Kind::Abonents) {
                QVERIFY(ends.all.isEmpty());
                link.askedAll(Ident, r.kind, QStringLiteral("done"));
                link.writeByTimer();
            }
            // An operation of many requests ends once the guard after its last answer has passed.
            link.advanceClock(link.queue().waitMs(Ident, r.function) + RequestQueue::LingerMarginMs);
            link.writeByTimer();
            QCOMPARE(ends.all.size(), 1);
            QCOMPARE(ends.all.at(0).kind, r.kind);
            ENDS_COMPARE_OUTCOME(ends.all.at(0), SERIALPORTS::Outcome::Done);
        }
    }
}

QTEST_GUILESS_MAIN(tst_requestfunctions)
#include "tst_requestfunctions.moc"
