// How a log read that does not complete ends: a red end of the link's shows why under the wait
// window's red line and what to do, with the reason at level Error in the station's log, the
// main log and the operator log; the operator's own cancel is no error. Then what "Готово" says
// of what the read kept.
#include "controller_fixture.h"
#include "forms_fixture.h"
#include "heldbehind_fixture.h"
#include "frame/datsmsg.h"
#include "frame/logrecord.h"
#include "logs/logreader.h"
#include "platform/scriptedseam.h"
#include "workfolder_fixture.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "initServices/appsettings.h"

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");
const int OperatorCancel = -1;

} // namespace

class tst_readends : public QObject
{
    Q_OBJECT

private slots:
    void redEndSaysWhy_data();
    void redEndSaysWhy();
    void readyAfterTheEnd_data();
    void readyAfterTheEnd();
    void cancelWhileCheckingKeepsRows();
    void heldBehindAnotherRequest();
    void doubtToldOnce();
    void cutShortKeepsRows_data();
    void cutShortKeepsRows();
    void emptyDayInQuestionNamed();
    void unpackFailureEndsInDoubt_data();
    void unpackFailureEndsInDoubt();
};

namespace {

// A read of station 101 as asked, the current day's unless `command` says which; `fill` sets up
// its request dialog, and `whileOpen` runs while its window is up.
struct CurrentDayRead
{
    testsupport::WorkFolder folder;
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    controllertest::OneStation stations{Ident};
    controllertest::RecordingWait wait;
    LogReader reader{link, stations, wait, nullptr};

    void run(const std::function<void()> &whileOpen,
             void (LogReader::*command)() = &LogReader::pushButton_readCur24hours_clicked,
             const std::function<void(QDialog &)> &fill = nullptr)
    {
        seam.answerDialog([fill](QDialog &d) {
            if (fill)
                fill(d);
            d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
            return d.result();
        });
        seam.answerBox(QStringLiteral("Да"));
        wait.whileOpen = [&](platform::WaitWindow::OperationId) {
            QVERIFY(link.operationRunning(Ident, Kind::LogRead));
            whileOpen();
        };
        (reader.*command)();
    }
    // The link ends the read.
    void end(Outcome outcome, const QString &text, bool doubt = false)
    {
        SERIALPORTS::OperationEnd end =
            controllertest::endOf(link.operationId(Ident, Kind::LogRead), Ident, Kind::LogRead, outcome);
        end.text = text;
        end.stationError = QStringLiteral("Перезагрузка");
        end.doubt = doubt;
        emit link.operationEnded(end);
    }
};

const QString Doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");

} // namespace

void tst_readends::redEndSaysWhy_data()
{
    QTest::addColumn<int>("outcome");       // or the operator's cancel
    QTest::addColumn<QString>("text");      // the link's end text, or the cancel's
    QTest::addColumn<bool>("doubt");        // the end says the answers were in doubt
    QTest::addColumn<QString>("reason");    // under the red line, and in the logs
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("level");     // of the station log's line naming the log
    QTest::newRow("lost") << int(Outcome::Lost) << "Связь с ЦАТС потеряна" << false << "Связь с ЦАТС потеряна"
                          << "Прочитайте журнал снова, когда ЦАТС ответит" << "Error";
    QTest::newRow("closed") << int(Outcome::Closed) << "Соединение с ЦАТС закрыто" << false
                            << "Соединение с ЦАТС закрыто" << "Подключитесь к ЦАТС и прочитайте журнал снова" << "Error";
    QTest::newRow("refused") << int(Outcome::Refused) << "Чтение журнала прервано" << false
                             << "ЦАТС ответила ошибкой 'Перезагрузка'"
                             << "Проверьте состояние и режим работы ЦАТС и прочитайте журнал снова" << "Error";
    // The link writes why it failed a read as it fails it: the reader adds no line.
    QTest::newRow("in doubt") << int(Outcome::Failed) << Doubt << true << Doubt << "Прочитайте журнал снова"
                              << QString();
    QTest::newRow("operator's cancel") << OperatorCancel << "Оператор прервал операцию" << false << QString()
                                       << QString() << "Info1";
}

// A red end shows why under the wait window's red line and what to do; the station's log names
// the log and says why, and the main log and the operator log have the red line and why, once,
// at level Error. The operator's own cancel is no error.
void tst_readends::redEndSaysWhy()
{
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(bool, doubt);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    QFETCH(QString, level);
    CurrentDayRead r;
    r.run([&] {
        if (outcome == OperatorCancel)
            r.wait.opened.cancel(text);
        else
            r.end(Outcome(outcome), text, doubt);
    });

    QVERIFY2(r.seam.problems().isEmpty(), qPrintable(r.seam.problems().join('|')));
    const auto shown = r.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    const QString redLine = QStringLiteral("Чтение журнала ЦАТС 101 прервано");
    QCOMPARE(shown->text, QString("<font style='color:red'>%1</font>").arg(redLine));
    QCOMPARE(shown->why.reason, reason);
    QVERIFY(shown->why.detail.isEmpty());
    QCOMPARE(shown->why.advice, advice);
    // The station log's line of the read's end names the log and says why.
    const QString logged = (reason.isEmpty() ? text : reason) + QStringLiteral(".</b>");
    QCOMPARE(controllertest::stationLogLevels(r.folder.path(), logged).join('|'), level);
    QStringList told;
    for (const testsupport::LogEntry &e : testsupport::logEntries())
        if (e.message.contains(redLine))
            told << QStringLiteral("%1 %2 %3").arg(e.code).arg(e.level, e.message);
    const QString line = redLine + QStringLiteral(": ") + reason;
    QCOMPARE(told, reason.isEmpty() ? QStringList() : QStringList{QStringLiteral("217 Error ") + line});
    QCOMPARE(formsfixture::operatorLogRows(r.folder.path()).filter(redLine).size(), reason.isEmpty() ? 0 : 1);
}

void tst_readends::readyAfterTheEnd_data()
{
    QTest::addColumn<int>("outcome");       // or the operator's cancel
    QTest::addColumn<bool>("doubt");
    QTest::addColumn<int>("rows");          // records received before the end
    QTest::addColumn<QString>("answer");    // to the box "Готово" brings
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("countLine"); // the window's count of records at the end
    QTest::addColumn<bool>("opened");       // the first page went to the browser
    const QString none = QStringLiteral("Чтение журнала прервано: ни одной записи не принято");
    const QString ask = QStringLiteral("Чтение журнала прервано: принятые записи могут быть неполными или неверными. "
                                       "Для полного журнала прочитайте его снова.\nОткрыть принятые записи?");
    const QString notKept = QStringLiteral("Ответы ЦАТС сбились с порядка: принятые записи не сохранены. "
                                           "Прочитайте журнал снова.");
    const QString two = QStringLiteral("Принято журнальных записей 2");
    QTest::newRow("cancelled before any part") << OperatorCancel << false << 0 << "OK" << none << QString() << false;
    QTest::newRow("lost before any part") << int(Outcome::Lost) << false << 0 << "OK" << none << QString() << false;
    QTest::newRow("done, nothing in the log") << int(Outcome::Done) << false << 0 << "OK"
                                              << "Запрошенный журнал пуст" << QString() << false;
    QTest::newRow("lost with rows, not opened") << int(Outcome::Lost) << false << 2 << "Нет" << ask << two << false;
    QTest::newRow("lost with rows, opened") << int(Outcome::Lost) << false << 2 << "Да" << ask << two << true;
    QTest::newRow("in doubt with rows") << int(Outcome::Failed) << true << 2 << "OK" << notKept
                                        << "Принятые записи не сохранены" << false;
}

// What "Готово" says after a read of records: a read that ended with nothing received says so,
// never that the log is empty; one that kept rows asks before it opens them; one in doubt keeps
// nothing, and its window no longer counts rows as taken.
void tst_readends::readyAfterTheEnd()
{
    QFETCH(int, outcome);
    QFETCH(bool, doubt);
    QFETCH(int, rows);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QFETCH(QString, countLine);
    QFETCH(bool, opened);
    CurrentDayRead r;
    platform::WaitWindow::OperationId op = 0;
    r.run([&] {
        op = r.wait.current();
        for (int i = 0; i < rows; ++i)
            r.reader.WriteInATCLog_slot(
                QStringLiteral("<tr><td>01.03.2024 10:00:0%1</td><td>SYS</td><td>08</td><td>запись</td></tr>").arg(i));
        if (outcome == OperatorCancel)
            r.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
        else
            r.end(Outcome(outcome), outcome == int(Outcome::Lost) ? QStringLiteral("Связь с ЦАТС потеряна") : Doubt,
                  doubt);
    });
    r.seam.answerBox(answer);
    if (opened)
        r.seam.answerUrl();
    r.reader.progBarWasClosed();

    QVERIFY2(r.seam.problems().isEmpty(), qPrintable(r.seam.problems().join('|')));
    QCOMPARE(r.seam.boxes.size(), 2);       // the request's confirmation, then this one
    QCOMPARE(r.seam.boxes.last().text, box);
    QCOMPARE(r.seam.urls.size(), opened ? 1 : 0);
    if (!countLine.isEmpty())
        QCOMPARE(r.wait.lines.value(op).value(2), countLine);
}

// The read has had its closing answer and waits out the guard: its window says that the
// answers are being checked (another operation's check says nothing to it). "Отмена" then keeps
// the rows received, and "Готово" asks before it opens them.
void tst_readends::cancelWhileCheckingKeepsRows()
{
    CurrentDayRead r;
    platform::WaitWindow::OperationId op = 0;
    r.run([&] {
        op = r.wait.current();
        r.reader.WriteInATCLog_slot(QStringLiteral("<tr><td>01.03.2024 10:00:00</td><td>SYS</td></tr>"));
        const int id = r.link.operationId(Ident, Kind::LogRead);
        emit r.link.operationChecking(id + 1, Ident, 4000);
        emit r.link.operationChecking(id, Ident, 1500);
        r.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    });
    QCOMPARE(r.wait.checks.value(op), QList<int>{1500});
    r.seam.answerBox(QStringLiteral("Нет"));
    r.reader.progBarWasClosed();
    QVERIFY2(r.seam.problems().isEmpty(), qPrintable(r.seam.problems().join('|')));
    QVERIFY(r.seam.boxes.last().text.endsWith("Открыть принятые записи?"));
    QVERIFY(r.seam.urls.isEmpty());
    QCOMPARE(r.wait.lines.value(op).value(2), QString("Принято журнальных записей 1"));
}

// A log read started behind a status poll that waits for a cancelled write's parameter
// (heldbehind_fixture.h): its window says what it waits for from the start (another operation's
// hold says nothing to it).
void tst_readends::heldBehindAnotherRequest()
{
    CurrentDayRead r;
    const int wait = heldbehind::cancelWriteThenPoll(r.link, Ident);
    QVERIFY(wait > 0);

    platform::WaitWindow::OperationId op = 0;
    r.run([&] {
        op = r.wait.current();
        QCoreApplication::processEvents();      // the queue's first step
        QVERIFY(heldbehind::pollInFlight(r.link, Ident));
        emit r.link.operationHeld(r.link.operationId(Ident, Kind::LogRead) + 1, Ident, 3000);
        r.wait.opened.cancel(QStringLiteral("Оператор прервал операцию"));
    });
    QCOMPARE(r.wait.helds.value(op), QList<int>{heldbehind::heldAbout(wait)});
}

// A read whose answer does not fit its request ends in doubt: the link says so in the station's
// log as it ends the read, and the read's red end adds no second line of it.
void tst_readends::doubtToldOnce()
{
    CurrentDayRead r;
    r.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(r.link, r.stations);
    r.run([&] {
        r.link.writeByTimer();
        // A record long before the day asked for: another request's answer.
        const QByteArray text("01.01.2000 10:00:00|SYS|08|x");
        const QByteArray sum = logrecord::textChecksum(text);
        const QByteArray record = char(text.size() + sum.size()) + text + sum;
        r.link.slot_insertInBuf(DATSMsg::withCRC(DATSMsg::build(1, 0x46, QByteArray::fromHex("01000101") + record)),
                                Ident, 104);
    });
    r.seam.answerBox(QStringLiteral("OK"));       // nothing of it was kept
    r.reader.progBarWasClosed();

    QVERIFY2(r.seam.problems().isEmpty(), qPrintable(r.seam.problems().join('|')));
    const auto shown = r.wait.soleEnd();
    QVERIFY(shown);
    QCOMPARE(shown->why.reason, Doubt);
    QCOMPARE(controllertest::stationLogLevels(r.folder.path(), Doubt), QStringList{"Error"});
}

void tst_readends::cutShortKeepsRows_data()
{
    QTest::addColumn<bool>("lost");         // else its connection closes
    QTest::newRow("lost") << true;
    QTest::newRow("closed") << false;
}

// A read of records the real link cuts short after a part with a record, by a station that stops
// answering or a connection that closes, is no doubt: it keeps its rows, and "Готово" asks before
// it opens them instead of saying they were not kept.
void tst_readends::cutShortKeepsRows()
{
    QFETCH(bool, lost);
    CurrentDayRead r;
    r.link.setWriteWithoutConnection(true);
    QObject::connect(&r.link, &SERIALPORTS::writeInATCLog, &r.reader,
                     [&r](const QString &row) { r.reader.WriteInATCLog_slot(row); });
    QObject::connect(&r.link, &SERIALPORTS::takeLogStatusMarker, &r.reader,
                     [&r](int last) { r.reader.TakeLogStatusMarker(last); });
    platform::WaitWindow::OperationId op = 0;
    r.run([&] {
        op = r.wait.current();
        r.link.writeByTimer();
        // One record of the day asked, in a part that says more follows.
        // The station's day, as the read asks it (its clock runs mskTimeZone hours from UTC).
        const QDate stationDay =
            QDateTime::currentDateTimeUtc().addSecs(qint64(appsettings::mskTimeZone()) * 3600).date();
        const QByteArray text = QDateTime(stationDay, QTime(0, 0, 1))
                                    .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                    .toLatin1()
                                + QByteArray("|SYS|08|x");
        const QByteArray sum = logrecord::textChecksum(text);
        const QByteArray record = char(text.size() + sum.size()) + text + sum;
        r.link.slot_insertInBuf(DATSMsg::withCRC(DATSMsg::build(1, 0x46, QByteArray::fromHex("01000001") + record)),
                                Ident, 104);
        QVERIFY(r.link.operationRunning(Ident, Kind::LogRead));
        if (!lost)
            r.link.clearATCQueue(Ident);
        for (int ms = 0; ms < 2 * RequestQueue::MaxWaitMs && r.wait.ends.isEmpty(); ms += 500) {
            r.link.advanceClock(500);
            r.link.writeByTimer();
        }
    });
    const auto shown = r.wait.soleEnd();
    QVERIFY(shown);
    QCOMPARE(shown->why.reason, lost ? QString("Связь с ЦАТС потеряна") : QString("Соединение с ЦАТС закрыто"));
    r.seam.answerBox(QStringLiteral("Нет"));
    r.reader.progBarWasClosed();

    QVERIFY2(r.seam.problems().isEmpty(), qPrintable(r.seam.problems().join('|')));
    QVERIFY2(r.seam.boxes.last().text.endsWith("Открыть принятые записи?"), qPrintable(r.seam.boxes.last().text));
    QCOMPARE(r.wait.lines.value(op).value(2), QString("Принято журнальных записей 1"));
}

// A read by days of three days: the first came empty and was closed, the second came empty too,
// and an answer follows while the third is asked. The second day's one answer cannot be told from
// a late closing answer: it is the day in question, and the result list names it with the days
// after it.
void tst_readends::emptyDayInQuestionNamed()
{
    CurrentDayRead r;
    const QDate first(2024, 3, 1);
    r.run(
        [&] {
            r.reader.TakeLogStatusMarker(1);        // the first day's final answer, empty
            r.reader.TakeLogStatusMarker(1);        // the second day's, empty
            r.end(Outcome::Failed, Doubt, true);
        },
        &LogReader::pushButton_read24hours_clicked,
        [first](QDialog &d) {
            d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_firstTime"))->setDate(first);
            d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_lastTime"))->setDate(first.addDays(3));
        });
    QStringList results;
    r.seam.answerDialog([&results](QDialog &d) {
        results = d.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText().split('\n');
        return int(QDialog::Rejected);
    });
    r.reader.progBarWasClosed();

    QVERIFY2(r.seam.problems().isEmpty(), qPrintable(r.seam.problems().join('|')));
    QCOMPARE(results, (QStringList{"Журнал за 02.03.2024 не получен", "Журнал за 03.03.2024 не получен"}));
}

void tst_readends::unpackFailureEndsInDoubt_data()
{
    QTest::addColumn<bool>("afterDone");    // the file is closed once the link has ended the read done
    QTest::newRow("while the read runs") << false;
    QTest::newRow("after its done end") << true;
}

// A read by days of one day whose final answer carries no piece, and whose file does not unpack.
// While the read runs, the link ends it in doubt; when the link has already ended it done (its
// closing answer and guard came before the reader closed the day's file), the read takes that
// end back as a doubt. Either way the station's log says why at Warning and the doubt once at
// Error, one Error line for the event, and the window ends red.
void tst_readends::unpackFailureEndsInDoubt()
{
    QFETCH(bool, afterDone);
    CurrentDayRead r;
    r.link.setWriteWithoutConnection(true);
    controllertest::logLinkLines(r.link, r.stations);
    QObject::connect(&r.link, &SERIALPORTS::writeInATCLogZIP, &r.reader,
                     [&r](quint8 file, const QByteArray &piece) { r.reader.writeInATCLogZIP_slot(file, piece); });
    QObject::connect(&r.link, &SERIALPORTS::takeLogStatusMarker, &r.reader,
                     [&r](int last) { r.reader.TakeLogStatusMarker(last); });
    const QDate day(2024, 3, 1);
    bool doneFirst = false;
    platform::WaitWindow::OperationId op = 0;
    r.run(
        [&] {
            op = r.wait.current();
            r.link.writeByTimer();
            auto answer = [&r](char last, const QByteArray &piece) {
                const QByteArray head = QByteArray(1, 1) + char(0) + last + char(0);
                r.link.slot_insertInBuf(DATSMsg::withCRC(DATSMsg::build(1, 0x46, head + piece)), Ident, 104);
                r.link.writeByTimer();
            };
            answer(0, QByteArray::fromHex("1f8b0800aabb"));     // the start of the day's file
            answer(1, QByteArray());                            // its final answer, nothing more
            if (afterDone) {
                answer(1, QByteArray());                        // the closing answer
                r.link.advanceClock(r.link.queue().guardTime(Ident, 0x46));
                r.link.writeByTimer();
                doneFirst = r.wait.ends.value(op).size() == 1 && !r.wait.ends.value(op).at(0).interrupted;
            }
            QCoreApplication::processEvents();                  // the reader closes the day's file
        },
        &LogReader::pushButton_read24hours_clicked,
        [day](QDialog &d) {
            d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_firstTime"))->setDate(day);
            d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_lastTime"))->setDate(day.addDays(1));
        });
    QCOMPARE(doneFirst, afterDone);
    const QList<controllertest::RecordingWait::End> ends = r.wait.ends.value(op);
    QCOMPARE(ends.size(), afterDone ? 2 : 1);
    QVERIFY(ends.constLast().interrupted);
    QCOMPARE(ends.constLast().why.reason, Doubt);
    const QString why = QStringLiteral("Файл журнала за 01.03.2024 не распакован");
    QCOMPARE(controllertest::stationLogLevels(r.folder.path(), why), QStringList{"Warn"});
    QCOMPARE(controllertest::stationLogLevels(r.folder.path(), Doubt), QStringList{"Error"});
    QCOMPARE(controllertest::stationLogLevels(r.folder.path(), QString()).count(QStringLiteral("Error")), 1);
}

QTEST_MAIN(tst_readends)
#include "tst_readends.moc"
