// The long commands act only on the ends of the link operations they started themselves: an end
// of another operation of their kind at the same station (an earlier request's, another
// transfer's) neither finishes nor interrupts the running one's wait window, and the running
// one's own end still does after such a one.
#include "commands/commandscontroller.h"
#include "controller_fixture.h"
#include "forms_fixture.h"
#include "heldbehind_fixture.h"
#include "../link/ends_fixture.h"
#include "frame/datsmsg.h"
#include "link/encoders.h"
#include "platform/scriptedseam.h"
#include "station-sim/sim_status.h"
#include "station-sim/stationsim.h"
#include "workfolder_fixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");

QByteArray answerFrame(quint8 function, const QByteArray &payload)
{
    return DATSMsg::withCRC(DATSMsg::build(1, function, payload));
}

// A WAN statistics record of the remote station `remote`: a call's direction and state, and the
// packets received.
QByteArray wanRecord(int remote, quint8 direction = 0, quint8 state = 0, quint32 packets = 0)
{
    QByteArray r(42, '\0');
    r[0] = char(remote >> 8);
    r[1] = char(remote);
    r[2] = char(direction);
    r[3] = char(state);
    for (int i = 0; i < 4; ++i)
        r[4 + i] = char(packets >> (24 - 8 * i));
    return r;
}

SERIALPORTS::OperationEnd endOf(int id, Kind kind, Outcome outcome)
{
    return controllertest::endOf(id, Ident, kind, outcome);
}

// The commands of station Ident, their wait windows recorded.
struct Commands
{
    testsupport::WorkFolder folder;
    SERIALPORTS link;
    controllertest::OneStation stations{Ident};
    controllertest::RecordingWait wait;
    CommandsController commands{link, stations, wait, nullptr};
};

} // namespace

class tst_commandends : public QObject
{
    Q_OBJECT

private slots:
    void onlyItsOwnEnd_data();
    void onlyItsOwnEnd();
    void redEndSaysWhy_data();
    void redEndSaysWhy();
    void checkingShown_data();
    void checkingShown();
    void heldBehindAnotherRequest_data();
    void heldBehindAnotherRequest();
    void readingAgainAfterCancel_data();
    void readingAgainAfterCancel();
    void misfitDataAnswerTold_data();
    void misfitDataAnswerTold();
    void wanCopyAfterCancelIsLate();
    void copyLongAfterCancelIsLate_data();
    void copyLongAfterCancelIsLate();
    void runAgainAfterCancel_data();
    void runAgainAfterCancel();
    void cancelledReadingRefused();
    void cancelledWanReadingEndsQuietly_data();
    void cancelledWanReadingEndsQuietly();
    void wanPartRepeatedOnlyWhenSentAgain_data();
    void wanPartRepeatedOnlyWhenSentAgain();
    void closingDialogEndsReading_data();
    void closingDialogEndsReading();
};

void tst_commandends::onlyItsOwnEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("foreign");       // the outcome of the other operation's end
    QTest::addColumn<int>("ownEnd");        // then the command's own
    QTest::addColumn<bool>("interrupted");  // and how its window ends
    QTest::newRow("service information, another transfer done")
        << int(Kind::ServiceInfo) << int(Outcome::Done) << int(Outcome::Refused) << true;
    QTest::newRow("service information, another transfer failed")
        << int(Kind::ServiceInfo) << int(Outcome::Failed) << int(Outcome::Done) << false;
    QTest::newRow("WAN statistics, another reading refused")
        << int(Kind::Statistic) << int(Outcome::Refused) << int(Outcome::Lost) << true;
    QTest::newRow("WAN statistics, done after its guard")
        << int(Kind::Statistic) << int(Outcome::Failed) << int(Outcome::Done) << false;
    QTest::newRow("SIP subscribers, another reading failed")
        << int(Kind::Abonents) << int(Outcome::Failed) << int(Outcome::Refused) << true;
}

void tst_commandends::onlyItsOwnEnd()
{
    QFETCH(int, kind);
    QFETCH(int, foreign);
    QFETCH(int, ownEnd);
    QFETCH(bool, interrupted);
    Commands c;

    const Kind k = Kind(kind);
    int own = 0;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        if (k != Kind::ServiceInfo) {
            // A reading asks part after part, all of one operation.
            if (k == Kind::Statistic)
                c.commands.sendReqStatisticSSPD(2);
            else
                c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\x0f'));
            QCOMPARE(c.link.operationId(Ident, k), own);
        }
        emit c.link.operationEnded(endOf(own + 5, k, Outcome(foreign)));
        QVERIFY(c.wait.ends.isEmpty());
        emit c.link.operationEnded(endOf(own, k, Outcome(ownEnd)));
    };
    switch (k) {
    case Kind::ServiceInfo:
        c.commands.sendFile_slot("abc", 1, 1, 0, 1);
        c.commands.sendFile_slot("def", 0, 2, 1, 1);
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_sendFile_slot();
        break;
    case Kind::Statistic:
        c.commands.sendReqStatisticSSPD(0);
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_Slot_readSSPDStatistic();
        break;
    default:
        c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_Slot_readRegistrAbonents();
        break;
    }
    const auto shown = c.wait.soleEnd();
    QVERIFY(shown);
    QCOMPARE(shown->interrupted, interrupted);
}

void tst_commandends::redEndSaysWhy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");      // the link's end text
    QTest::addColumn<bool>("doubt");        // the end says the answers were in doubt
    QTest::addColumn<QString>("reason");    // under the red line, and in the logs
    QTest::addColumn<QString>("advice");
    const QString doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    const QString lost = QStringLiteral("Связь с ЦАТС потеряна");
    const QString closed = QStringLiteral("Соединение с ЦАТС закрыто");
    const QString busy = QStringLiteral("ЦАТС ответила ошибкой 'Устройство занято'");
    const QString checkStation = QStringLiteral("Проверьте состояние и режим работы ЦАТС и повторите команду");
    const int wan = int(Kind::Statistic);
    QTest::newRow("WAN statistics, lost") << wan << int(Outcome::Lost) << lost << false << lost
                                          << "Повторите команду, когда ЦАТС ответит";
    QTest::newRow("WAN statistics, closed") << wan << int(Outcome::Closed) << closed << false << closed
                                            << "Подключитесь к ЦАТС и повторите команду";
    QTest::newRow("WAN statistics, refused") << wan << int(Outcome::Refused) << "Устройство занято" << false << busy
                                             << checkStation;
    QTest::newRow("WAN statistics, in doubt") << wan << int(Outcome::Failed) << doubt << true << doubt
                                              << "Повторите команду";
    // A failure is a doubt by what the end says of itself, not by its words.
    QTest::newRow("WAN statistics, failed in a doubt's words") << wan << int(Outcome::Failed) << doubt << false
                                                               << doubt << QString();
    QTest::newRow("service information, refused") << int(Kind::ServiceInfo) << int(Outcome::Refused)
                                                  << "Устройство занято" << false << busy << checkStation;
    QTest::newRow("service information, lost") << int(Kind::ServiceInfo) << int(Outcome::Lost) << lost << false
                                               << lost << "Повторите команду, когда ЦАТС ответит";
    QTest::newRow("SIP subscribers, closed") << int(Kind::Abonents) << int(Outcome::Closed) << closed << false
                                             << closed << "Подключитесь к ЦАТС и повторите команду";
    QTest::newRow("SIP subscribers, refused") << int(Kind::Abonents) << int(Outcome::Refused) << "Устройство занято"
                                              << false << busy << checkStation;
}

// A long command the link ends red shows its red line, why under it and what to do; the
// station's log has the reason at level Error (a failed end's from the link), and the main log and the operator log the red
// line and why, once, at level Error under the code of the command's request.
void tst_commandends::redEndSaysWhy()
{
    QFETCH(int, kind);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(bool, doubt);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    Commands c;
    const Kind k = Kind(kind);
    QString redLine;
    int event = 0;
    switch (k) {
    case Kind::ServiceInfo:
        c.commands.sendFile_slot("abc", 1, 1, 1, 1);
        redLine = QStringLiteral("Передача в ЦАТС 101 служебной информации прервана");
        event = 351;
        break;
    case Kind::Statistic:
        c.commands.sendReqStatisticSSPD(0);
        redLine = QStringLiteral("Чтение статистики по порту WAN ЦАТС 101 прервано");
        event = 253;
        break;
    default:
        c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
        redLine = QStringLiteral("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 прервано");
        event = 320;
        break;
    }
    SERIALPORTS::OperationEnd end = endOf(c.link.operationId(Ident, k), k, Outcome(outcome));
    end.text = text;
    end.stationError = QStringLiteral("Устройство занято");
    end.doubt = doubt;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) { emit c.link.operationEnded(end); };
    if (k == Kind::ServiceInfo)
        c.commands.openProgressBar_sendFile_slot();
    else if (k == Kind::Statistic)
        c.commands.openProgressBar_Slot_readSSPDStatistic();
    else
        c.commands.openProgressBar_Slot_readRegistrAbonents();

    const auto shown = c.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QCOMPARE(shown->text, QString("<font style='color:red'>%1</font>").arg(redLine));
    QCOMPARE(shown->why.reason, reason);
    QCOMPARE(shown->why.advice, advice);
    // The link writes why it failed an operation as it fails it: a failed end adds no line.
    QCOMPARE(controllertest::stationLogLevels(c.folder.path(), reason),
             outcome == int(Outcome::Failed) ? QStringList() : QStringList{"Error"});
    const QString logged = redLine + QStringLiteral(": ") + reason;
    QStringList levels;
    for (const testsupport::LogEntry &e : testsupport::logEntries())
        if (e.message.contains(redLine))
            levels << QStringLiteral("%1 %2 %3").arg(e.code).arg(e.level, e.message);
    QCOMPARE(levels, QStringList{QStringLiteral("%1 Error %2").arg(event).arg(logged)});
    QCOMPARE(formsfixture::operatorLogRows(c.folder.path()).filter(redLine).size(), 1);
    QCOMPARE(formsfixture::operatorLogRows(c.folder.path()).filter(logged).size(), 1);
}

void tst_commandends::checkingShown_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("service information") << int(Kind::ServiceInfo);
    QTest::newRow("WAN statistics") << int(Kind::Statistic);
    QTest::newRow("SIP subscribers") << int(Kind::Abonents);
}

// A long command whose answers the link is checking says so in its window, for as long as the
// link gives; another operation's check says nothing to it.
void tst_commandends::checkingShown()
{
    QFETCH(int, kind);
    Commands c;
    const Kind k = Kind(kind);
    int own = 0;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        emit c.link.operationChecking(own + 3, Ident, 9000);
        emit c.link.operationChecking(own, Ident, 1200);
        emit c.link.operationEnded(endOf(own, k, Outcome::Done));
    };
    if (k == Kind::ServiceInfo) {
        c.commands.sendFile_slot("abc", 1, 1, 1, 1);
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_sendFile_slot();
    } else if (k == Kind::Statistic) {
        c.commands.sendReqStatisticSSPD(0);
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_Slot_readSSPDStatistic();
    } else {
        c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_Slot_readRegistrAbonents();
    }
    QCOMPARE(c.wait.checks.size(), 1);
    QCOMPARE(c.wait.checks.begin().value(), QList<int>{1200});
    const auto shown = c.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(!shown->interrupted);
}

void tst_commandends::heldBehindAnotherRequest_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("logRead");      // the operation cancelled is a log read, not a write
    for (bool logRead : {false, true}) {
        const char *after = logRead ? " after a cancelled log read" : "";
        QTest::addRow("service information%s", after) << int(Kind::ServiceInfo) << logRead;
        QTest::addRow("WAN statistics%s", after) << int(Kind::Statistic) << logRead;
        QTest::addRow("SIP subscribers%s", after) << int(Kind::Abonents) << logRead;
    }
}

// A long command started behind a status poll that waits for a cancelled write's parameter
// (heldbehind_fixture.h), or for a log read's request the read's window cancelled as
// LogReader::cancelReadingLog does (the read ends on the link without an end notice): its window
// says what it waits for from the start.
void tst_commandends::heldBehindAnotherRequest()
{
    QFETCH(int, kind);
    QFETCH(bool, logRead);
    Commands c;
    const Kind k = Kind(kind);
    int wait = 0;
    if (logRead) {
        c.link.holdClock();
        c.link.setWriteWithoutConnection(true);
        wait = c.link.queue().waitMs(Ident, 0x46);
        c.link.beginLogRead(Ident);
        c.link.sendReqReadLog(1, Ident, QStringLiteral("APP"), QByteArray::fromHex("18030c000000"),
                              QByteArray::fromHex("18030c173b3b"), 0, 0xFF, 0);
        c.link.writeByTimer();
        QVERIFY(c.link.queue().inFlightTo(Ident));
        c.link.advanceClock(heldbehind::CancelAfterMs);
        c.link.endLogRead(Ident, false);
        c.link.sendReqReadStatus(1, Ident, 0, false, false);
    } else {
        wait = heldbehind::cancelWriteThenPoll(c.link, Ident);
    }
    QVERIFY(wait > 0);

    QList<int> held;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        QCoreApplication::processEvents();      // the queue's first step
        QVERIFY(heldbehind::pollInFlight(c.link, Ident));
        held = c.wait.helds.value(op);
    };
    if (k == Kind::ServiceInfo) {
        c.commands.sendFile_slot("abc", 1, 1, 1, 1);
        c.commands.openProgressBar_sendFile_slot();
    } else if (k == Kind::Statistic) {
        c.commands.sendReqStatisticSSPD(0);
        c.commands.openProgressBar_Slot_readSSPDStatistic();
    } else {
        c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
        c.commands.openProgressBar_Slot_readRegistrAbonents();
    }
    QCOMPARE(held, QList<int>{heldbehind::heldAbout(wait)});
}

void tst_commandends::readingAgainAfterCancel_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("WAN statistics") << int(Kind::Statistic);
    QTest::newRow("SIP subscribers") << int(Kind::Abonents);
}

// A reading cancelled from its wait window is over as a command: the next reading the operator
// starts in the same dialog has its own window, which its own end finishes.
void tst_commandends::readingAgainAfterCancel()
{
    QFETCH(int, kind);
    Commands c;
    const Kind k = Kind(kind);
    auto read = [&] {
        if (k == Kind::Statistic) {
            c.commands.sendReqStatisticSSPD(0);
            c.commands.openProgressBar_Slot_readSSPDStatistic();
        } else {
            c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
            c.commands.openProgressBar_Slot_readRegistrAbonents();
        }
    };
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        c.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    };
    read();
    QVERIFY(c.wait.ends.isEmpty());
    platform::WaitWindow::OperationId second = 0;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        second = op;
        emit c.link.operationEnded(endOf(c.link.operationId(Ident, k), k, Outcome::Done));
    };
    read();
    QCOMPARE(c.wait.ends.keys(), QList<platform::WaitWindow::OperationId>{second});
    QCOMPARE(c.wait.ends.value(second).size(), 1);
    QVERIFY(!c.wait.ends.value(second).first().interrupted);
}

void tst_commandends::misfitDataAnswerTold_data()
{
    QTest::addColumn<bool>("checksums");    // asked for; else the start time
    QTest::addColumn<int>("dataCode");      // of the answer
    QTest::addColumn<QString>("box");       // its text, or none
    const QString doubt = QStringLiteral("\nОтвет ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять\n");
    QTest::newRow("checksums answered with a start time") << true << 7
        << "Контрольная сумма ЦАТС 101 не получена." + doubt + "Запросите её снова.";
    QTest::newRow("start time answered with checksums") << false << 6
        << "Дата и время начала работы ЦАТС 101 не получены." + doubt + "Запросите их снова.";
    QTest::newRow("checksums answered with checksums") << true << 6 << QString();
}

// The operator asks for the checksums or the start time and the answer is of the other kind:
// a box says the command got nothing, and why. An answer that fits brings no such box.
void tst_commandends::misfitDataAnswerTold()
{
    QFETCH(bool, checksums);
    QFETCH(int, dataCode);
    QFETCH(QString, box);
    testsupport::WorkFolder folder;
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    CommandsController commands(link, stations, wait, nullptr);
    if (!box.isEmpty())
        seam.answerBox(QStringLiteral("OK"));
    if (checksums)
        commands.pushButton_readCRCfromDATS_clicked();
    else
        commands.pushButton_readDATSStartTime_clicked();
    link.writeByTimer();
    QVERIFY(link.queue().inFlightTo(Ident));
    // A start time of no valid date: taken as one, it would be decoded as an invalid start time.
    const QByteArray data = dataCode == 6 ? QByteArray(96, '\x11') : QByteArray::fromHex("ff0000000000");
    const QByteArray answer = simAnswerFrame(1, 0x47, simAnswerHead(1, 1, quint8(dataCode)) + data);
    link.slot_insertInBuf(StationSim::withCrc(answer), Ident, 104);
    QTest::qWait(0);

    QCOMPARE(seam.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(seam.boxes.at(0).title, checksums ? QString("Контрольная сумма ЦАТС 101")
                                                   : QString("Дата и время начала работы ЦАТС 101"));
        QCOMPARE(seam.boxes.at(0).text, box);
        QCOMPARE(seam.boxes.at(0).icon, QMessageBox::Warning);
    }
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
}

// A WAN statistics reading whose part was answered after a resend has all it asked for and waits
// out its guard; the operator cancels it, and then the other copy's answer comes, naming another
// remote station. The reading the operator ended is not put in doubt by it: the answer is late,
// dropped with one line at Warning without being compared, and the station is not put back in
// step.
void tst_commandends::wanCopyAfterCancelIsLate()
{
    Commands c;
    c.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(c.link, c.stations);
    QList<SERIALPORTS::OperationEnd> ends;
    connect(&c.link, &SERIALPORTS::operationEnded, this, [&ends](const SERIALPORTS::OperationEnd &e) { ends << e; });
    c.commands.sendReqStatisticSSPD(0);
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        c.link.writeByTimer();
        for (int ms = 0; ms < RequestQueue::MaxWaitMs && c.link.queue().awaitedSends(Ident) < 2; ms += 250) {
            c.link.advanceClock(250);
            c.link.writeByTimer();
        }
        QCOMPARE(c.link.queue().awaitedSends(Ident), 2);
        c.link.slot_insertInBuf(answerFrame(0x4B, QByteArray::fromHex("01000001") + wanRecord(201)), Ident, 104);
        // The dialog has the last part: the reading asked all it needs.
        c.link.askedAll(Ident, Kind::Statistic, QStringLiteral("Чтение статистики по порту WAN завершено"));
        c.link.advanceClock(100);
        c.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
        c.link.advanceClock(100);
        c.link.slot_insertInBuf(answerFrame(0x4B, QByteArray::fromHex("01000001") + wanRecord(202)), Ident, 104);
    };
    c.commands.openProgressBar_Slot_readSSPDStatistic();

    QVERIFY(c.wait.ends.isEmpty());     // the cancel closed the window
    for (const auto &e : qAsConst(ends))
        QVERIFY2(!e.doubt, qPrintable(e.text));
    const QString doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    QCOMPARE(controllertest::stationLogLevels(c.folder.path(), doubt), QStringList());
    QCOMPARE(controllertest::stationLogLevels(c.folder.path(), QStringLiteral("Чтение статистики СПД")),
             QStringList{"Warn"});
    QCOMPARE(controllertest::stationLogLevels(
                 c.folder.path(), QStringLiteral("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен")),
             QStringList{"Warn"});
    QVERIFY(!c.link.operationRunning(Ident, Kind::Statistic));
}

void tst_commandends::copyLongAfterCancelIsLate_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("WAN statistics") << int(Kind::Statistic);
    QTest::newRow("SIP subscribers") << int(Kind::Abonents);
}

// A reading whose request was answered after its resend has all it asked for and waits out its
// guard; the operator cancels it. The station answers the other copy only minutes later, long
// after the link stopped waiting for it and after status polls of the station have come and gone
// (the link has ended its operations again and again meanwhile). The connection the copy went
// out on goes on, so its answer is still the cancelled reading's: one line at Warning, never an
// answer without a request at Error, no doubt and no reopen.
void tst_commandends::copyLongAfterCancelIsLate()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    const bool wan = k == Kind::Statistic;
    Commands c;
    c.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(c.link, c.stations);
    int reopened = 0;
    connect(&c.link, &SERIALPORTS::reopenedWithoutConnection, this, [&reopened] { ++reopened; });
    const QByteArray fxs = QByteArray::fromHex("ffffffff000000");
    const QByteArray part = wan ? answerFrame(0x4B, QByteArray::fromHex("01000001") + wanRecord(201))
                                : answerFrame(0x54, QByteArray::fromHex("01") + fxs);
    auto poll = [&c] {
        c.link.sendReqReadStatus(1, Ident, 0, false, false);
        c.link.writeByTimer();
        SimStatusState state;
        QList<QByteArray> answers;
        simAnswerStatus(state, encoders::readStatus(1, c.link.getSvertka(Ident), 0, false, false), answers);
        c.link.slot_insertInBuf(StationSim::withCrc(answers.value(0)), Ident, 104);
    };
    if (wan)
        c.commands.sendReqStatisticSSPD(0);
    else
        c.commands.sendReqRegistrAbonents(1, fxs);
    const QString late = QStringLiteral("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен");
    QStringList lateBefore;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        c.link.writeByTimer();
        for (int ms = 0; ms < RequestQueue::MaxWaitMs && c.link.queue().awaitedSends(Ident) < 2; ms += 250) {
            c.link.advanceClock(250);
            c.link.writeByTimer();
        }
        QCOMPARE(c.link.queue().awaitedSends(Ident), 2);
        c.link.slot_insertInBuf(part, Ident, 104);
        c.link.askedAll(Ident, k, QStringLiteral("Чтение завершено"));
        c.link.advanceClock(100);
        c.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
        for (int i = 0; i < 4; ++i) {
            c.link.advanceClock(RequestQueue::MaxWaitMs);
            c.link.writeByTimer();
            poll();
        }
        lateBefore = controllertest::stationLogLevels(c.folder.path(), late);
        c.link.slot_insertInBuf(part, Ident, 104);      // the copy's answer
    };
    if (wan)
        c.commands.openProgressBar_Slot_readSSPDStatistic();
    else
        c.commands.openProgressBar_Slot_readRegistrAbonents();

    QCOMPARE(lateBefore, QStringList());
    const QString root = c.folder.path();
    QCOMPARE(controllertest::stationLogLevels(root, late), QStringList{"Warn"});
    QCOMPARE(controllertest::stationLogLevels(root, QStringLiteral("без запроса")), QStringList());
    QCOMPARE(controllertest::stationLogLevels(root, SERIALPORTS::answerInDoubtText()), QStringList());
    QCOMPARE(reopened, 0);
    QVERIFY(!c.link.operationRunning(Ident, k));
}

void tst_commandends::runAgainAfterCancel_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("WAN statistics") << int(Kind::Statistic);
    QTest::newRow("SIP subscribers") << int(Kind::Abonents);
}

// The operator cancels a reading while its part is still to come, then presses "Выполнить" again
// in the same dialog: the new request starts a reading of its own, and the old part's answer that
// comes then is never handed to the dialog as the new reading's part.
void tst_commandends::runAgainAfterCancel()
{
    QFETCH(int, kind);
    Commands c;
    c.link.setWriteWithoutConnection(true);
    const Kind k = Kind(kind);
    int delivered = 0;
    connect(&c.link, &SERIALPORTS::takeStatisticSSPD, this, [&delivered] { ++delivered; });
    connect(&c.link, &SERIALPORTS::takeInfoRegistrAbonents, this, [&delivered] { ++delivered; });
    auto read = [&] {
        if (k == Kind::Statistic) {
            c.commands.sendReqStatisticSSPD(0);
            c.commands.openProgressBar_Slot_readSSPDStatistic();
        } else {
            c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
            c.commands.openProgressBar_Slot_readRegistrAbonents();
        }
    };
    int first = 0;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        c.link.writeByTimer();
        QVERIFY(c.link.queue().inFlightTo(Ident));
        first = c.link.operationId(Ident, k);
        c.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    };
    read();
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        QVERIFY(c.link.operationId(Ident, k) != first);
        const QByteArray part = k == Kind::Statistic ? QByteArray::fromHex("01000001") + wanRecord(201)
                                                     : QByteArray::fromHex("0100") + QByteArray(8, '\0');
        c.link.slot_insertInBuf(answerFrame(k == Kind::Statistic ? 0x4B : 0x54, part), Ident, 104);
    };
    read();
    QCOMPARE(delivered, 0);
}

// A WAN statistics reading cancelled while its part is still to come goes on without a window;
// the station refuses that part: with no window left to tell it, the station's error is the line
// at Error in its log.
void tst_commandends::cancelledReadingRefused()
{
    Commands c;
    c.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(c.link, c.stations);
    c.commands.sendReqStatisticSSPD(0);
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        c.link.writeByTimer();
        c.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
        c.link.slot_insertInBuf(answerFrame(0xCB, QByteArray(1, 4)), Ident, 104);
    };
    c.commands.openProgressBar_Slot_readSSPDStatistic();
    QVERIFY(!c.link.operationRunning(Ident, Kind::Statistic));
    QCOMPARE(controllertest::stationLogLevels(c.folder.path(), QStringLiteral("Устройство занято")),
             QStringList{"Error"});
}

void tst_commandends::cancelledWanReadingEndsQuietly_data()
{
    QTest::addColumn<QByteArray>("second"); // the payload of the second part taken
    QTest::addColumn<int>("parts");         // handed on to the dialog
    QTest::addColumn<QStringList>("late");  // levels of the late answers' lines
    QTest::newRow("its last part") << QByteArray::fromHex("01000001") + wanRecord(202) << 2 << QStringList();
    // Another call with the first part's remote station: a part of its own.
    QTest::newRow("its last part, the same remote station")
        << QByteArray::fromHex("01000001") + wanRecord(201) << 2 << QStringList();
    QTest::newRow("the first part again") << QByteArray::fromHex("01000000") + wanRecord(201) << 1
                                          << QStringList{"Warn"};
}

// A WAN statistics reading cancelled while its first part is on its way goes on with its parts:
// an answer that pairs with nothing meanwhile puts it in no doubt (and the station is not put back
// in step), and once it has its last part it ends quietly, never done, however long the station
// then stays quiet. A part that is not the part asked (the first part again) is late: dropped at
// Warning, never the dialog's, and the reading ends with it.
void tst_commandends::cancelledWanReadingEndsQuietly()
{
    QFETCH(QByteArray, second);
    QFETCH(int, parts);
    QFETCH(QStringList, late);
    Commands c;
    int delivered = 0;
    connect(&c.link, &SERIALPORTS::takeStatisticSSPD, this, [&delivered] { ++delivered; });
    c.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(c.link, c.stations);
    QList<SERIALPORTS::OperationEnd> ends;
    connect(&c.link, &SERIALPORTS::operationEnded, this, [&ends](const SERIALPORTS::OperationEnd &e) { ends << e; });
    QSignalSpy reopened(&c.link, &SERIALPORTS::reopenedWithoutConnection);
    c.commands.sendReqStatisticSSPD(0);
    const int own = c.link.operationId(Ident, Kind::Statistic);
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        c.link.writeByTimer();
        c.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    };
    c.commands.openProgressBar_Slot_readSSPDStatistic();
    c.link.slot_insertInBuf(answerFrame(0x4B, QByteArray::fromHex("01000000") + wanRecord(201)), Ident, 104);
    c.link.slot_insertInBuf(answerFrame(0x4B, QByteArray::fromHex("01000001") + wanRecord(209)), Ident, 104);
    // The dialog asks for the next part, which is the last, and says it has all.
    c.commands.sendReqStatisticSSPD(1);
    c.link.writeByTimer();
    c.link.slot_insertInBuf(answerFrame(0x4B, second), Ident, 104);
    if (delivered == 2)
        c.link.askedAll(Ident, Kind::Statistic, QStringLiteral("Чтение статистики по порту WAN завершено"));
    for (int i = 0; i < 3; ++i) {
        c.link.advanceClock(RequestQueue::MaxWaitMs);
        c.link.writeByTimer();
    }

    for (const auto &e : qAsConst(ends))
        QVERIFY2(e.id != own && !e.doubt, qPrintable(e.text));
    QCOMPARE(reopened.count(), 0);
    QVERIFY(!c.link.operationRunning(Ident, Kind::Statistic));
    QCOMPARE(controllertest::stationLogLevels(c.folder.path(), SERIALPORTS::answerInDoubtText()), QStringList());
    QCOMPARE(delivered, parts);
    QCOMPARE(controllertest::stationLogLevels(
                 c.folder.path(), QStringLiteral("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен")),
             late);
}

void tst_commandends::wanPartRepeatedOnlyWhenSentAgain_data()
{
    QTest::addColumn<QList<QByteArray>>("parts");   // the payloads of the answers, in order
    QTest::addColumn<bool>("done");                 // else red in doubt at the last one
    const QByteArray more = QByteArray::fromHex("01000000");
    const QByteArray last = QByteArray::fromHex("01000001");
    // Two calls with remote station 205 and two with 206, each in a state of its own.
    const QByteArray in205 = wanRecord(205, 1, 2, 4000);
    const QByteArray out205 = wanRecord(205, 2, 1, 0);
    const QByteArray in206 = wanRecord(206, 1, 2, 77);
    const QByteArray out206 = wanRecord(206, 2, 2, 12);
    const QByteArray in207 = wanRecord(207, 1, 1, 0);
    QTest::newRow("one remote station in two parts")
        << QList<QByteArray>{more + in205, more + out205, last + in206} << true;
    QTest::newRow("two remote stations in two parts")
        << QList<QByteArray>{more + in205 + in206, more + out205 + out206, last + in207} << true;
    QTest::newRow("one remote station in three parts")
        << QList<QByteArray>{more + in205, more + out205, more + wanRecord(205, 1, 1, 3), last + in206} << true;
    // The station sends part 2's frame twice: the second is taken for part 3.
    QTest::newRow("part 2 sent again as part 3")
        << QList<QByteArray>{more + in205, more + in206, more + in206} << false;
    QTest::newRow("part 2 sent again as part 3, another status")
        << QList<QByteArray>{more + in205, more + in206, QByteArray::fromHex("02000000") + in206} << false;
    QTest::newRow("part 1 sent again as part 3")
        << QList<QByteArray>{more + in205, more + in206, more + in205} << false;
    QTest::newRow("part 2 sent again as part 4")
        << QList<QByteArray>{more + in205, more + in206 + out206, more + out205, more + in206 + out206} << false;
}

// A reading of WAN statistics whose parts list the same remote stations in the same order, each
// record a call of its own, is honest and ends done. A part that is an earlier part's frame sent
// again (the station status aside) is not the part asked: the reading ends red in doubt, the
// doubt once at Error, and the station is put back in step.
void tst_commandends::wanPartRepeatedOnlyWhenSentAgain()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(bool, done);
    Commands c;
    c.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(c.link, c.stations);
    endsfixture::Ends ends(c.link);
    QSignalSpy reopened(&c.link, &SERIALPORTS::reopenedWithoutConnection);
    const QString doneText = QStringLiteral("Чтение статистики по порту WAN завершено");
    // As the dialog asks: the next part while the one taken says more follow, then all asked.
    for (int i = 0; i < parts.size(); ++i) {
        c.link.sendReqStatisticSSPD(1, Ident, i);
        c.link.writeByTimer();
        QVERIFY(c.link.queue().inFlightTo(Ident));
        c.link.slot_insertInBuf(answerFrame(0x4B, parts.at(i)), Ident, 103);
        if (i < parts.size() - 1)
            QVERIFY2(ends.all.isEmpty(), qPrintable(endsfixture::describe(ends.all.value(0))));
    }
    if (parts.constLast().at(3) == 1)
        c.link.askedAll(Ident, Kind::Statistic, doneText);
    endsfixture::runUntilAnEnd(c.link, ends, 250);

    QCOMPARE(ends.all.size(), 1);
    const SERIALPORTS::OperationEnd end = ends.all.constFirst();
    const QString root = c.folder.path();
    if (done) {
        ENDS_COMPARE_OUTCOME(end, Outcome::Done);
        QCOMPARE(end.answered, parts.size());
        QCOMPARE(reopened.count(), 0);
        QCOMPARE(controllertest::stationLogLevels(root, SERIALPORTS::answerInDoubtText()), QStringList());
    } else {
        ENDS_COMPARE_OUTCOME(end, Outcome::Failed);
        QVERIFY(end.doubt);
        QCOMPARE(end.text, SERIALPORTS::answerInDoubtText());
        QCOMPARE(reopened.count(), 1);
        QCOMPARE(controllertest::stationLogLevels(root, SERIALPORTS::answerInDoubtText()), QStringList{"Error"});
    }
}

void tst_commandends::closingDialogEndsReading_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("WAN statistics") << int(Kind::Statistic);
    QTest::newRow("SIP subscribers") << int(Kind::Abonents);
}

// The reading dialog closes while its reading's request is still on its way (its wait window gone
// without an end): the dialog takes no more parts, and the link's reading ends with it.
void tst_commandends::closingDialogEndsReading()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    testsupport::WorkFolder folder;
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    CommandsController commands(link, stations, wait, nullptr);
    wait.whileOpen = [&](platform::WaitWindow::OperationId) { link.writeByTimer(); };
    bool running = false;
    seam.answerDialog([&](QDialog &d) {
        d.findChild<QPushButton *>(QStringLiteral("pushButton_request"))->click();
        running = link.operationRunning(Ident, k) && link.queue().inFlightTo(Ident);
        d.findChild<QPushButton *>(QStringLiteral("pushButton_close"))->click();
        return d.result();
    });
    if (k == Kind::Statistic)
        commands.pushButton_readSSPDStatistic();
    else
        commands.pushButton_readRegistredAbonents_clicked();
    QVERIFY(running);
    QVERIFY(!link.operationRunning(Ident, k));
    QVERIFY(!link.queue().inFlightTo(Ident));
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
}

QTEST_MAIN(tst_commandends)
#include "tst_commandends.moc"
