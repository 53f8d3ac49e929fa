// Before a resend, a loss or a linger's end that a timer made due, the link reads what already
// waits on the station's socket: a process held back a while must not take a copy as unanswered
// while its answer is there. Over TCP, the simulator in a thread of its own: the program's thread
// is blocked past the step's time while the station writes the answer it held until then, and
// the step then runs as its overdue timer runs it, before the event loop has told of the socket.
// The write is done with that answer: no copy more, no loss, no new connection.

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <functional>

#include "ends_fixture.h"
#include "sim_fixture.h"

namespace {

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

// A send interval, and so a wait, long beside the stalls of a loaded machine: nothing but the
// block below may hold the program's thread past a step.
constexpr int IntervalMs = 1000;
constexpr int PastDueMs = 50;           // how far the block runs past the step's time
constexpr int WaitMs = 30000;
constexpr quint8 SetParam = 0x41;
const QString Reopens = QStringLiteral("соединение открывается заново");

// The station, living in a thread of its own so that it answers while the program's thread is
// blocked.
class SimThread
{
public:
    SimThread()
    {
        thread.start();
        home.moveToThread(&thread);
        run([this] {
            sim = new StationSim;
            sim->setStationType(104);
            listening = sim->listen();
        });
    }
    ~SimThread()
    {
        run([this] { delete sim; });
        thread.quit();
        thread.wait();
    }
    // Runs fn in the station's thread; returns once it has run.
    void run(const std::function<void()> &fn) { QMetaObject::invokeMethod(&home, fn, Qt::BlockingQueuedConnection); }
    int setParamsReceived()
    {
        int n = 0;
        run([&] { n = sim->receivedWithCode(SetParam).size(); });
        return n;
    }

    StationSim *sim = nullptr;          // touched in its own thread only, through run()
    bool listening = false;

private:
    QThread thread;
    QObject home;
};

enum class Step { Resend, Loss, Linger };

} // namespace

Q_DECLARE_METATYPE(Step)

class tst_readwaiting_e2e : public QObject
{
    Q_OBJECT

private slots:
    void answerReadBeforeStep_data();
    void answerReadBeforeStep();
};

void tst_readwaiting_e2e::answerReadBeforeStep_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("params");        // of the write
    QTest::addColumn<int>("received");      // the write's frames the station gets in all

    // The first copy's answer comes as its resend falls due.
    QTest::newRow("resend") << Step::Resend << 1 << 1;
    // The first copy is answered as the last resend's wait, and with it the station, runs out.
    QTest::newRow("loss") << Step::Loss << 1 << 4;
    // The first parameter answered after its resend; its other copy's answer comes as that copy's
    // linger ends, which the second parameter waits for.
    QTest::newRow("linger's end") << Step::Linger << 2 << 3;
}

void tst_readwaiting_e2e::answerReadBeforeStep()
{
    QFETCH(Step, step);
    QFETCH(int, params);
    QFETCH(int, received);

    simfixture::ProgramFolder folder(QString::number(IntervalMs));
    SimThread station;
    QVERIFY(station.listening);
    SERIALPORTS link;
    QElapsedTimer clock;                // started after the link's own: never ahead of it
    clock.start();
    endsfixture::Ends ends(link);
    QStringList reopens;
    QString blockFault;
    bool blocked = false;

    // The program's thread is held past the link's next timed step; meanwhile the station writes
    // what it held, and the step runs first.
    auto block = [&] {
        blocked = true;
        const qint64 due = link.queue().wakeAt();
        if (due < 0) {
            blockFault = QStringLiteral("no timed step was due");
            return;
        }
        while (clock.elapsed() < due + PastDueMs)
            QThread::msleep(5);
        station.run([&] { station.sim->releaseHeld(); });   // on the socket once this returns
        link.writeByTimer();
    };
    int writes = 0;
    const int blockAtWrite = step == Step::Resend ? 1 : step == Step::Loss ? RequestQueue::MaxResends + 1 : -1;
    connect(&link, &SERIALPORTS::MsgWasSend, &link, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == SetParam && ++writes == blockAtWrite)
            QTimer::singleShot(0, &link, block);
    });
    connect(&link, &SERIALPORTS::WriteInConsole, &link, [&](int, const QString &line) {
        if (line.contains(Reopens))
            reopens << line;
        // The first answer of the write, with the other copy of its request still awaited.
        if (step == Step::Linger && !blocked && line.contains(QStringLiteral("Принято сообщение: </b> 0141")))
            QTimer::singleShot(0, &link, block);
    });

    // The answers the step must find are held until the block.
    station.run([&] {
        StationSim *sim = station.sim;
        if (step == Step::Linger) {
            // The first copy is answered as its resend comes in; the resend's answer is held.
            sim->failOnRequest(SetParam, 1, StationSim::CodeFailure::Hold);
            QObject::connect(sim, &StationSim::frameReceived, sim, [sim, seen = 0](const QByteArray &frame) mutable {
                if (quint8(frame.at(1)) == SetParam && ++seen == 2) {
                    sim->releaseHeld();
                    sim->failOnRequest(SetParam, 1, StationSim::CodeFailure::Hold);
                }
            });
        } else {
            sim->failOnRequest(SetParam, 1, StationSim::CodeFailure::Hold, 0, blockAtWrite);
        }
    });
    QString host;
    quint16 port = 0;
    QByteArray ident;
    station.run([&] {
        host = station.sim->host();
        port = station.sim->port();
        ident = station.sim->atcIdent();
    });
    simfixture::storeDigest(link, ident);
    QSignalSpy up(&link, &SERIALPORTS::openTCPIP);
    link.connectToDATS(host, QString::number(port), ident, 104);
    QVERIFY(up.count() > 0 || up.wait(WaitMs));

    for (int i = 0; i < params; ++i)
        link.sendReqSetParam(1, ident, QStringLiteral("SipServer"), QStringLiteral("Param%1").arg(i), "7", 0);
    QTRY_VERIFY_WITH_TIMEOUT(!ends.of(Kind::ConfigWrite).isEmpty(), WaitMs);

    QVERIFY2(blockFault.isEmpty(), qPrintable(blockFault));
    QVERIFY(blocked);
    ENDS_COMPARE_OUTCOME(ends.of(Kind::ConfigWrite).first(), Outcome::Done);
    QCOMPARE(ends.of(Kind::ConfigWrite).first().answered, params);
    QCOMPARE(station.setParamsReceived(), received);
    QVERIFY2(reopens.isEmpty(), qPrintable(reopens.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_readwaiting_e2e)
#include "tst_readwaiting_e2e.moc"
