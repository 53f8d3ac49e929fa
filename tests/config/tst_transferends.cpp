// The configuration transfer acts only on the ends of the link operations it started itself: an
// end of another read or write of the same station (a stale one's, one started elsewhere) neither
// completes nor interrupts its own, and its own end still counts after such a one. A write whose
// answers cannot be trusted ends red, counted, and logs no checksum of settings sent.
#include "config/configdats.h"
#include "config/configparamtable.h"
#include "config/configtransfer.h"
#include "controller_fixture.h"
#include "forms_fixture.h"
#include "heldbehind_fixture.h"
#include "frame/datsmsg.h"
#include "platform/scriptedseam.h"
#include "workfolder_fixture.h"

#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");
const QByteArray OtherIdent = QByteArray::fromHex("7f000002c39501");
const QString Doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");

QByteArray answerFrame(quint8 function, const QByteArray &payload)
{
    return DATSMsg::withCRC(DATSMsg::build(1, function, payload));
}

// A configuration read's first block (type 104 layout): one component "C" of two parameters.
QByteArray firstBlock()
{
    return answerFrame(0x44, QByteArray::fromHex("01010000000101430002") + QByteArray::fromHex("0161010001620101"));
}

SERIALPORTS::OperationEnd endOf(int id, Kind kind, Outcome outcome)
{
    return controllertest::endOf(id, Ident, kind, outcome);
}

// The transfer of station Ident, its wait window recorded.
struct Transfer
{
    testsupport::WorkFolder folder;
    SERIALPORTS link;
    controllertest::OneStation stations{Ident};
    controllertest::RecordingWait wait;
    ConfigTransfer transfer{link, stations, wait, nullptr};

    // Starts a write of two parameters, or a read.
    void start(bool write)
    {
        if (write) {
            transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
            transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
        } else {
            transfer.sendReqqConfigDATS();
        }
    }
    // Opens its wait window, which runs wait.whileOpen.
    void openWindow(bool write)
    {
        if (write)
            transfer.openProgressBar_Slot_sendConfigDATS();
        else
            transfer.openProgressBar_Slot();
    }
};

} // namespace

class tst_transferends : public QObject
{
    Q_OBJECT

private slots:
    void onlyItsOwnEnd_data();
    void onlyItsOwnEnd();
    void redEndSaysWhy_data();
    void redEndSaysWhy();
    void checkingShown_data();
    void checkingShown();
    void retryWaitsForInterruptedWork();
    void heldBehindAnotherRequest_data();
    void heldBehindAnotherRequest();
    void unaskedRefusalEndsWriteRed();
    void doubtToldOnce();
    void oneErrorLinePerEnd_data();
    void oneErrorLinePerEnd();
    void unframedParameterIsTheOneErrorLine();
};

void tst_transferends::onlyItsOwnEnd_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("foreign");       // the outcome of the other operation's end
    QTest::newRow("read, another read done") << false << int(Outcome::Done);
    QTest::newRow("read, another read failed") << false << int(Outcome::Failed);
    QTest::newRow("read, another read lost") << false << int(Outcome::Lost);
    QTest::newRow("write, another write done") << true << int(Outcome::Done);
    QTest::newRow("write, another write failed") << true << int(Outcome::Failed);
    QTest::newRow("write, another write refused") << true << int(Outcome::Refused);
}

void tst_transferends::onlyItsOwnEnd()
{
    QFETCH(bool, write);
    QFETCH(int, foreign);
    Transfer t;
    const Kind kind = write ? Kind::ConfigWrite : Kind::ConfigRead;

    t.start(write);
    const int own = t.link.operationId(Ident, kind);
    QVERIFY(own != 0);

    QList<controllertest::RecordingWait::End> afterForeign;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        emit t.link.operationEnded(endOf(own + 7, kind, Outcome(foreign)));
        afterForeign = t.wait.ends.value(op);
        QVERIFY(t.link.operationRunning(Ident, kind));      // its requests were not dropped
        emit t.link.operationEnded(endOf(own, kind, Outcome::Failed));
    };
    t.openWindow(write);

    QVERIFY(afterForeign.isEmpty());
    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QVERIFY(t.transfer.isOperationCancelled());
}

void tst_transferends::redEndSaysWhy_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");      // the link's end text
    QTest::addColumn<bool>("doubt");        // the end says the answers were in doubt
    QTest::addColumn<QString>("reason");    // under the red line, and in the station's log unless failed
    QTest::addColumn<QString>("detail");    // under the bar, and in the station's log
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("logged");    // after the red line in the main log and the operator log
    const QString readAgain = QStringLiteral("Прочитайте конфигурацию снова");
    const QString writeAgain = QStringLiteral("Запишите конфигурацию снова или прочитайте её из ЦАТС");
    const QString answered = QStringLiteral("ЦАТС ответила на 2 из 5 параметров");
    const QString counted = QStringLiteral("Отправка конфигурации прервана: ") + answered;
    const QString lost = QStringLiteral("Связь с ЦАТС потеряна");
    const QString closed = QStringLiteral("Соединение с ЦАТС закрыто");
    const QString refused = QStringLiteral("ЦАТС ответила ошибкой 'Нет доступа'");
    const QString checkStation = QStringLiteral("Проверьте состояние и режим работы ЦАТС");
    QTest::newRow("read, lost") << false << int(Outcome::Lost) << lost << false << lost << QString()
                                << readAgain + QStringLiteral(", когда ЦАТС ответит") << lost;
    QTest::newRow("read, closed") << false << int(Outcome::Closed) << closed << false << closed << QString()
                                  << QStringLiteral("Подключитесь к ЦАТС и прочитайте конфигурацию снова") << closed;
    QTest::newRow("read, refused") << false << int(Outcome::Refused) << QStringLiteral("Чтение конфигурации прервано")
                                   << false << refused << QString()
                                   << checkStation + QStringLiteral(" и прочитайте конфигурацию снова") << refused;
    QTest::newRow("read, in doubt") << false << int(Outcome::Failed) << Doubt << true << Doubt << QString()
                                    << readAgain << Doubt;
    QTest::newRow("read, failed in a doubt's words") << false << int(Outcome::Failed) << Doubt << false << Doubt
                                                     << QString() << QString() << Doubt;
    QTest::newRow("write, lost") << true << int(Outcome::Lost) << lost << false << lost << counted << writeAgain
                                 << lost + "; " + answered;
    QTest::newRow("write, closed") << true << int(Outcome::Closed) << closed << false << closed << counted
                                   << QStringLiteral("Подключитесь к ЦАТС, затем запишите конфигурацию снова или "
                                                     "прочитайте её из ЦАТС")
                                   << closed + "; " + answered;
    QTest::newRow("write, refused") << true << int(Outcome::Refused) << QStringLiteral("Отправка конфигурации прервана")
                                    << false << refused << counted
                                    << checkStation + QStringLiteral(", затем запишите конфигурацию снова или "
                                                                     "прочитайте её из ЦАТС")
                                    << refused + "; " + answered;
    QTest::newRow("write, in doubt") << true << int(Outcome::Failed) << Doubt << true << Doubt << counted << writeAgain
                                     << Doubt + "; " + answered;
    QTest::newRow("write, parameters unanswered") << true << int(Outcome::Failed) << counted << false << counted
                                                  << QString() << writeAgain << counted;
}

// A read or write the link ends red shows why under its red line, how far a write came and what
// to do; the station's log has the same at level Error (a failed end's reason from the link), and the main log and the operator log
// the red line and why, once, at level Error.
void tst_transferends::redEndSaysWhy()
{
    QFETCH(bool, write);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(bool, doubt);
    QFETCH(QString, reason);
    QFETCH(QString, detail);
    QFETCH(QString, advice);
    QFETCH(QString, logged);
    Transfer t;
    const Kind kind = write ? Kind::ConfigWrite : Kind::ConfigRead;
    t.start(write);
    SERIALPORTS::OperationEnd end = endOf(t.link.operationId(Ident, kind), kind, Outcome(outcome));
    end.text = text;
    end.stationError = QStringLiteral("Нет доступа");
    end.answered = 2;
    end.queued = 5;
    end.doubt = doubt;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) { emit t.link.operationEnded(end); };
    t.openWindow(write);

    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    const QString redLine = write ? QStringLiteral("Отправка конфигурации в ЦАТС 101 прервана")
                                  : QStringLiteral("Чтение конфигурации из ЦАТС 101 прервано");
    QCOMPARE(shown->text, QString("<font style='color:red'>%1</font>").arg(redLine));
    QCOMPARE(shown->why.reason, reason);
    QCOMPARE(shown->why.detail, detail);
    QCOMPARE(shown->why.advice, advice);
    // The link writes why it failed an operation as it fails it: a failed end adds no line.
    QCOMPARE(controllertest::stationLogLevels(t.folder.path(), reason),
             outcome == int(Outcome::Failed) ? QStringList() : QStringList{"Error"});
    // What a write cost follows its one line at Error, below that level.
    if (!detail.isEmpty())
        QCOMPARE(controllertest::stationLogLevels(t.folder.path(), detail), QStringList{"Warn"});
    QStringList told;
    for (const testsupport::LogEntry &e : testsupport::logEntries())
        if (e.message.contains(redLine))
            told << QStringLiteral("%1 %2 %3").arg(e.code).arg(e.level, e.message);
    QCOMPARE(told, QStringList{QStringLiteral("%1 Error %2: %3").arg(write ? 165 : 166).arg(redLine, logged)});
    QCOMPARE(formsfixture::operatorLogRows(t.folder.path()).filter(redLine).size(), 1);
}

void tst_transferends::checkingShown_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

// A read or write whose answers the link is checking says so in its window, for as long as the
// link gives; another operation's check says nothing to it.
void tst_transferends::checkingShown()
{
    QFETCH(bool, write);
    Transfer t;
    const Kind kind = write ? Kind::ConfigWrite : Kind::ConfigRead;
    t.start(write);
    const int own = t.link.operationId(Ident, kind);
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        emit t.link.operationChecking(own + 3, Ident, 9000);
        emit t.link.operationChecking(own, OtherIdent, 8000);
        emit t.link.operationChecking(own, Ident, 700);
    };
    t.openWindow(write);
    QCOMPARE(t.wait.checks.size(), 1);
    QCOMPARE(t.wait.checks.begin().value(), QList<int>{700});
}

// A write cancelled while its first parameter is on its way (written twice by then), and written
// again at once: a station that works one request at a time may still be at both copies, one
// after the other. The retry's parameter goes out on a connection opened anew, and its answer
// cannot come before the station has worked them off: its window says what it waits for, for
// about as long as the station usually takes for them (a plain wait and the margin each, its
// answer time being unknown), and nothing is resent before each copy had its whole resend
// allowance. The first write, with nothing
// interrupted before it, says nothing of the kind.
void tst_transferends::retryWaitsForInterruptedWork()
{
    Transfer t;
    t.link.holdClock();
    t.link.setWriteWithoutConnection(true);
    int reopened = 0;
    connect(&t.link, &SERIALPORTS::reopenedWithoutConnection, this, [&reopened] { ++reopened; });
    const int wait = t.link.queue().waitMs(Ident, 0x41);
    QList<int> firstHeld;
    t.start(true);
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        t.link.writeByTimer();
        QCoreApplication::processEvents();
        t.link.advanceClock(wait);
        t.link.writeByTimer();
        QCoreApplication::processEvents();
        QCOMPARE(t.link.queue().awaitedSends(Ident), 2);
        firstHeld = t.wait.helds.value(op);
        t.link.advanceClock(100);
        t.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    };
    t.openWindow(true);
    QCOMPARE(firstHeld, QList<int>());

    const int sent = t.link.queue().awaitedSends(Ident);
    t.start(true);
    QList<int> held;
    int resent = -1;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        t.link.writeByTimer();                  // the connection opened anew, the retry's parameter
        QCoreApplication::processEvents();
        QVERIFY(t.link.queue().inFlightTo(Ident));
        held = t.wait.helds.value(op);
        // Nothing goes out again until the station can have worked off the copies and one wait.
        const qint64 owed = 2 * (4 * qint64(wait) + RequestQueue::LingerMarginMs) - (wait + 100);
        t.link.advanceClock(owed + wait - 1);
        t.link.writeByTimer();
        resent = t.link.queue().awaitedSends(Ident);
    };
    t.openWindow(true);
    QCOMPARE(sent, 2);
    QCOMPARE(reopened, 1);
    // Told as the station usually works off the two copies (before any answer, a plain wait each).
    QCOMPARE(held, QList<int>{2 * (wait + RequestQueue::LingerMarginMs) - (wait + 100)});
    QCOMPARE(resent, 1);
}

void tst_transferends::heldBehindAnotherRequest_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

// A write cancelled from its window while its first parameter is on its way, then a status
// poll, then a read or write: as in heldbehind_fixture.h, its window says what it waits for from
// the start.
void tst_transferends::heldBehindAnotherRequest()
{
    QFETCH(bool, write);
    Transfer t;
    t.link.holdClock();
    t.link.setWriteWithoutConnection(true);
    const int wait = t.link.queue().waitMs(Ident, 0x41);
    t.start(true);
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        t.link.writeByTimer();
        QVERIFY(t.link.queue().inFlightTo(Ident));
        t.link.advanceClock(heldbehind::CancelAfterMs);
        t.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    };
    t.openWindow(true);

    t.link.sendReqReadStatus(1, Ident, 0, false, false);
    t.start(write);
    QList<int> held;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        QCoreApplication::processEvents();      // the queue's first step
        QVERIFY(heldbehind::pollInFlight(t.link, Ident));
        held = t.wait.helds.value(op);
    };
    t.openWindow(write);
    QCOMPARE(held, QList<int>{heldbehind::heldAbout(wait)});
}

// The window writes its form one parameter at a time. After the first parameter another station's
// status poll is queued, which holds the write back once the first answer has taught the link a
// 30 s answer time. Then the station refuses a parameter write while none is awaited: dropped as
// unasked, and the write cannot be trusted. It ends red, the operator log says how far it came,
// and it never says settings were sent.
void tst_transferends::unaskedRefusalEndsWriteRed()
{
    testsupport::WorkFolder folder;
    Singleton<SettingsService>::instance()->setCacheOnly(QStringLiteral("SendMessageTimer"), 60000);
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    ConfigTransfer transfer(link, stations, wait, nullptr);
    transfer.setExchangeAllowed(false, true);

    int queued = 0;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        link.writeByTimer();
        link.advanceClock(30000);
        link.slot_insertInBuf(answerFrame(0x41, QByteArray(1, 1)), Ident, 104);
        QVERIFY(link.queue().inFlightTo(OtherIdent));
        QVERIFY(!link.queue().inFlightTo(Ident));
        link.slot_insertInBuf(answerFrame(0xC1, QByteArray(1, 4)), Ident, 104);
    };
    seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        bool first = true;
        QObject::connect(&window, &CONFIGDATS::sendParamByteArray, &window, [&] {
            if (std::exchange(first, false))
                link.sendReqReadStatus(1, OtherIdent, 0, false, false);
        });
        seam.answerBox(QStringLiteral("OK"));       // "Настройки в ЦАТС ... будут заменены"
        seam.answerBox(QStringLiteral("Да"));       // "Отправить текущие настройки в ЦАТС?"
        seam.answerBox(QStringLiteral("Да"));       // not read from the station: send all the same
        seam.answerBox(QStringLiteral("OK"));       // the form's address and mask are not the station's
        seam.answerBox(QStringLiteral("OK"));
        window.on_pushButton_2_clicked();
        queued = ConfigParamTable::instance()->count();
        end = window.lastWriteEnd();
        seam.answerBox(QStringLiteral("Да"));       // "Закрыть настройки ЦАТС?"
        window.on_pushButton_clicked();
        return window.result();
    });
    transfer.pushButton_clicked();

    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    QVERIFY(queued > 2);
    QCOMPARE(end, CONFIGDATS::WriteEnd::Exception);
    QCOMPARE(wait.ends.size(), 1);
    QVERIFY(wait.ends.begin().value().value(0).interrupted);
    const QStringList rows = formsfixture::operatorLogRows(folder.path());
    QVERIFY2(!rows.filter(QStringLiteral("ЦАТС ответила на 1 из %1 параметров").arg(queued)).isEmpty(),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.filter(QStringLiteral("Контрольная сумма настроек, отправленных в ЦАТС")).isEmpty());
    QVERIFY(!link.operationRunning(Ident, Kind::ConfigWrite));
}

// A read whose answer does not fit its request ends in doubt: the link says so in the station's
// log as it ends the read, and the read's red end adds no second line of it.
void tst_transferends::doubtToldOnce()
{
    Transfer t;
    t.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(t.link, t.stations);
    t.start(false);
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        t.link.writeByTimer();
        // A block that says it answers a later request of the read, not its first.
        t.link.slot_insertInBuf(answerFrame(0x44, QByteArray::fromHex("0100")), Ident, 104);
    };
    t.openWindow(false);

    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QCOMPARE(shown->why.reason, Doubt);
    QCOMPARE(controllertest::stationLogLevels(t.folder.path(), Doubt), QStringList{"Error"});
}

void tst_transferends::oneErrorLinePerEnd_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("event");     // what ends it: refused, doubt, lost, or a copy's contradicting answer
    QTest::addColumn<QString>("reason");    // under the red line, and the station log's one Error line
    const QString busy = QStringLiteral("ЦАТС ответила ошибкой 'Устройство занято'");
    const QString lost = QStringLiteral("Связь с ЦАТС потеряна");
    for (const bool write : {false, true}) {
        const char *what = write ? "write" : "read";
        QTest::addRow("%s refused", what) << write << "refused" << busy;
        QTest::addRow("%s in doubt", what) << write << "doubt" << Doubt;
        QTest::addRow("%s lost", what) << write << "lost" << lost;
        QTest::addRow("%s answered two ways", what) << write << "copy" << Doubt;
    }
}

// A read or write the real link ends red, refused, in doubt or lost, is one line at level Error in
// the station's log, with the reason its window shows; a write's count follows it at Warning. A
// first request answered after its resend, whose other copy's answer then refuses it, answers one
// request two ways: the doubt is that one line, what came before it at Warning.
void tst_transferends::oneErrorLinePerEnd()
{
    QFETCH(bool, write);
    QFETCH(QString, event);
    QFETCH(QString, reason);
    Transfer t;
    t.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(t.link, t.stations);
    t.start(write);
    const quint8 function = write ? 0x41 : 0x44;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        t.link.writeByTimer();
        if (event == QLatin1String("refused")) {
            t.link.slot_insertInBuf(answerFrame(function | 0x80, QByteArray(1, 4)), Ident, 104);
        } else if (event == QLatin1String("doubt") && !write) {
            // A block that says it answers a later request of the read, not its first.
            t.link.slot_insertInBuf(answerFrame(function, QByteArray::fromHex("0100")), Ident, 104);
        } else if (event == QLatin1String("doubt")) {
            // Both parameters answered, then an answer of the write's function that answers nothing.
            for (int i = 0; i < 3; ++i)
                t.link.slot_insertInBuf(answerFrame(function, QByteArray(1, 1)), Ident, 104);
        } else if (event == QLatin1String("copy")) {
            t.link.advanceClock(t.link.queue().waitMs(Ident, function));
            t.link.writeByTimer();
            QCOMPARE(t.link.queue().awaitedSends(Ident), 2);     // resent
            t.link.slot_insertInBuf(write ? answerFrame(function, QByteArray(1, 1)) : firstBlock(), Ident, 104);
            QVERIFY(t.wait.ends.isEmpty());
            t.link.slot_insertInBuf(answerFrame(function | 0x80, QByteArray(1, 5)), Ident, 104);
        } else {
            for (int ms = 0; ms < 2 * RequestQueue::MaxWaitMs && t.wait.ends.isEmpty(); ms += 500) {
                t.link.advanceClock(500);
                t.link.writeByTimer();
            }
        }
    };
    t.openWindow(write);

    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QCOMPARE(shown->why.reason, reason);
    const QStringList levels = controllertest::stationLogLevels(t.folder.path(), QString());
    QCOMPARE(levels.count(QStringLiteral("Error")), 1);
    QCOMPARE(controllertest::stationLogLevels(t.folder.path(), reason), QStringList{"Error"});
    if (write)
        QCOMPARE(controllertest::stationLogLevels(t.folder.path(), QStringLiteral("Отправка конфигурации прервана: "
                                                                                  "ЦАТС ответила на")),
                 QStringList{"Warn"});
}

// A parameter too long for its frame is never sent: that is the event, at Error as it is queued,
// and the count the write then ends with follows it at Warning.
void tst_transferends::unframedParameterIsTheOneErrorLine()
{
    Transfer t;
    t.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(t.link, t.stations);
    t.transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
    t.transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("B"), QByteArray(300, '2'), 1);
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        t.link.writeByTimer();
        t.link.slot_insertInBuf(answerFrame(0x41, QByteArray(1, 1)), Ident, 104);
        for (int ms = 0; ms < 2 * RequestQueue::MaxWaitMs && t.wait.ends.isEmpty(); ms += 500) {
            t.link.advanceClock(500);
            t.link.writeByTimer();
        }
    };
    t.openWindow(true);

    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    const QString counted = QStringLiteral("Отправка конфигурации прервана: ЦАТС ответила на 1 из 1 параметров");
    QCOMPARE(shown->why.reason, counted);
    const QStringList levels = controllertest::stationLogLevels(t.folder.path(), QString());
    QCOMPARE(levels.count(QStringLiteral("Error")), 1);
    QCOMPARE(controllertest::stationLogLevels(t.folder.path(), QStringLiteral("Сообщение не отправлено")),
             QStringList{"Error"});
    QCOMPARE(controllertest::stationLogLevels(t.folder.path(), counted), QStringList{"Warn"});
}

QTEST_MAIN(tst_transferends)
#include "tst_transferends.moc"
