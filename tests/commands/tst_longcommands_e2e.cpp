// The long station commands end to end: WAN statistics, SIP subscribers and the service
// information transfer, the real MAINWINDOW against the simulated station over TCP.

#include "commands_e2e_fixture.h"
#include "controller_fixture.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextCodec>
#include <QTextEdit>

using namespace commandse2e;

namespace {

QByteArray cp1251(const QString &s)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(s);
}

QByteArray payloadOf(const QByteArray &frameWithCrc)
{
    return frameWithCrc.mid(4, frameWithCrc.size() - 6);
}

QString viewText(QDialog &d)
{
    return d.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
}

QByteArray wanRecord(int remote)
{
    QByteArray r(42, '\0');
    r[0] = char(remote >> 8);
    r[1] = char(remote);
    r[2] = char(1);
    r[3] = char(2);
    return r;
}

// A service information file of `size` bytes with its MD5 trailer (spoilt when asked).
QByteArray serviceFile(int size, bool sound = true)
{
    QByteArray body;
    for (int i = 0; body.size() < size - 32; ++i)
        body.append(char(i * 13 + i / 7));
    QByteArray trailer = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    if (!sound)
        trailer[0] = trailer.at(0) == 'a' ? 'b' : 'a';
    return body + trailer;
}

QString writeFile(MwFixture &f, const QString &name, const QByteArray &content)
{
    QFile file(f.path(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return file.fileName();
}

// Answers a reading dialog: one request (with the choice `choiceButton`, when given), its text
// kept in `text` when asked, then the dialog closed.
void requestOnce(MwFixture &f, QString *text = nullptr, const char *choiceButton = nullptr)
{
    f.seam.answerDialog([text, choiceButton](QDialog &d) {
        if (choiceButton)
            d.findChild<QRadioButton *>(choiceButton)->click();
        button(d, "pushButton_request")->click();
        if (text)
            *text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
}

// Answers the service information dialog: sends the file at `path` (of the kind `kindButton`
// picks, when given) and closes the dialog.
void sendServiceFile(MwFixture &f, const QString &path, const char *kindButton = nullptr)
{
    f.seam.answerDialog([path, kindButton](QDialog &d) {
        if (kindButton)
            d.findChild<QRadioButton *>(kindButton)->click();
        d.findChild<QLineEdit *>("lineEdit_fileNameForSend")->setText(path);
        button(d, "pushButton_send")->click();
        d.reject();
        return d.result();
    });
}

// Once the reading's menu item is enabled and the station is idle, unpolled: the station answers
// in 240 ms, and writes its answer to the reading's second part (function `code`) twice, the copy
// 40 ms behind. False when the station did not get there.
bool answerSecondPartTwice(MAINWINDOW &w, StationSim &sim, const char *action, quint8 code)
{
    if (!eventwait::until([&] { return MainWindowPeer::action(w, action)->isEnabled(); }, waitMs))
        return false;
    MainWindowPeer::statusTimer(w)->stop();
    const RequestQueue &queue = MainWindowPeer::serialPorts(w).queue();
    if (!eventwait::until([&] { return queue.isEmpty() && queue.awaitedSends(sim.atcIdent()) == 0; }, waitMs))
        return false;
    sim.setAnswerTime(240);
    requests::onDistinct(sim, code, 2, [&sim] { sim.setFailure(StationSim::Failure::Twice, 40, 1); });
    return true;
}

// What the operator log says of the operations the operator closed with "Готово", in order.
QStringList readyRows(const MwFixture &f)
{
    QStringList ends;
    const QStringList rows = f.operatorLogRows();
    for (const QString &row : rows) {
        for (const QString &end : {QStringLiteral("Операция завершена"), QStringLiteral("Операция прервана")})
            if (row.contains(QLatin1Char('>') + end + QLatin1Char('<')))
                ends << end;
    }
    return ends;
}

} // namespace

class tst_longcommands_e2e : public QObject
{
    Q_OBJECT

private slots:
    void wanStatisticsTwoParts();
    void wanStatisticsRefused();
    void wanStatisticsCancelled();
    void wanStatisticsPartTwiceEndsRed();
    void wanReadingEndsOnEveryPath_data();
    void wanReadingEndsOnEveryPath();
    void sipSubscribersTwoRounds();
    void sipNothingRegistered();
    void sipRepeatedAnswerEndsInRed_data();
    void sipRepeatedAnswerEndsInRed();
    void sipPartTwiceEndsRed();
    void serviceFileArrivesWhole();
    void serviceBadTrailerSendsNothing();
    void serviceSilentStationEndsInRed_data();
    void serviceSilentStationEndsInRed();
    void serviceStationRefusalEndsInRed();
    void serviceExceptionEndsInRed();
    void cancelledTransferLeavesNextWindowAlone();
    void readingBehindRefusedStatusPoll_data();
    void readingBehindRefusedStatusPoll();
    void serviceChecksumErrorEndsInRed_data();
    void serviceChecksumErrorEndsInRed();
};

void tst_longcommands_e2e::wanStatisticsTwoParts()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201), wanRecord(202), wanRecord(203)};
    sim.ordinary.wanRecordsPerAnswer = 2;
    MAINWINDOW &w = connectedWindow(f, sim, 103);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_7")->isEnabled(), waitMs);
    QVERIFY(MainWindowPeer::action(w, "action_7")->isVisible());

    QString first, second, text, again;
    f.seam.answerDialog([&](QDialog &d) {
        button(d, "pushButton_request")->click();
        text = viewText(d);
        button(d, "pushButton_request")->click();
        again = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    answerWaitWindow(f, &first);
    answerWaitWindow(f, &second);
    trigger(w, "action_7");
    QCOMPARE(f.seam.pendingDialogAnswers(), 0);

    COMPARE_END(first, QString("Чтение статистики по порту WAN завершено"));
    QCOMPARE(second, first);
    QCOMPARE(text.count("Время запроса:"), 2);
    for (int remote : {201, 202, 203})
        QVERIFY2(text.contains(QString(" Номер удаленной АТС %1").arg(remote)), qPrintable(text));
    QVERIFY(text.trimmed().endsWith("Чтение закончено"));
    QVERIFY(again.startsWith(text));
    QCOMPARE(again.count("Номер удаленной АТС"), 6);

    // The part counter: 0 (first request), then 1, for each reading.
    QList<QByteArray> heads;
    for (const QByteArray &req : requests::distinct(sim, 0x4B))
        heads << payloadOf(req).left(2).toHex();
    QCOMPARE(heads, (QList<QByteArray>{"0100", "0001", "0100", "0001"}));
    const QStringList rows = f.operatorLogRows();
    QCOMPARE(rows.filter("Запрос статистики по порту WAN").size(), 2);
}

void tst_longcommands_e2e::wanStatisticsRefused()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201)};
    MAINWINDOW &w = connectedWindow(f, sim, 103);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_7")->isEnabled(), waitMs);
    MainWindowPeer::statusTimer(w)->stop();
    QString line;
    f.seam.answerDialog([&](QDialog &d) {
        sim.setFailure(StationSim::Failure::Exception, 2, 1);
        button(d, "pushButton_request")->click();
        button(d, "pushButton_close")->click();
        return d.result();
    });
    answerWaitWindow(f, &line);
    f.seam.answerBox("OK");           // the station's error box
    trigger(w, "action_7");
    // The exception answer ends the window with its error instead of leaving it busy.
    QVERIFY2(line.contains("color:red") && !line.contains("завершено"), qPrintable(line));
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 1, waitMs);
}

void tst_longcommands_e2e::wanStatisticsCancelled()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201)};
    MAINWINDOW &w = connectedWindow(f, sim, 103);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_7")->isEnabled(), waitMs);
    MainWindowPeer::statusTimer(w)->stop();
    sim.setFailure(StationSim::Failure::Delay, 300);
    QString text;
    bool shown = false;
    f.seam.answerDialog([&](QDialog &d) {
        button(d, "pushButton_request")->click();
        // The answer still comes and is shown while the dialog is open.
        shown = eventwait::until([&] { return viewText(d).contains("Чтение закончено"); }, waitMs);
        text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    f.seam.answerDialog([](QDialog &wait) {
        button(wait, "pushButton")->click();        // "Отмена" while the reading is busy
        return 0;
    });
    trigger(w, "action_7");
    QVERIFY(shown);
    QVERIFY2(text.contains(" Номер удаленной АТС 201"), qPrintable(text));
    QCOMPARE(f.stationLogText("101").count("Оператор прервал операцию"), 1);
}

// A type 103 station that answers in 1.2 send intervals writes one part's answer twice, the copy
// a moment behind: the copy is taken for the next part's request, and the answers shift. The
// reading ends red in doubt, and nothing of it stays on view as if it were whole: no remote
// shown twice, no "Чтение закончено"; the main log and the operator log say why.
void tst_longcommands_e2e::wanStatisticsPartTwiceEndsRed()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201), wanRecord(202), wanRecord(203), wanRecord(204)};
    sim.ordinary.wanRecordsPerAnswer = 1;
    MAINWINDOW &w = connectedWindow(f, sim, 103);
    QVERIFY(answerSecondPartTwice(w, sim, "action_7", 0x4B));

    QString line, reason, text;
    f.seam.answerDialog([&](QDialog &d) {
        button(d, "pushButton_request")->click();
        text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    answerWaitWindow(f, &line, &reason);
    trigger(w, "action_7");

    const QString doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    QCOMPARE(line, QString("<font style='color:red'>Чтение статистики по порту WAN ЦАТС 101 прервано</font>"));
    QCOMPARE(reason, doubt);
    for (int remote : {201, 202, 203, 204})
        QVERIFY2(text.count(QString(" Номер удаленной АТС %1").arg(remote)) <= 1, qPrintable(text));
    QVERIFY2(!text.contains("Чтение закончено"), qPrintable(text));
    QVERIFY2(text.contains("Ответы ЦАТС сбились с порядка: принятые данные этого чтения не показаны"),
             qPrintable(text));
    QCOMPARE(f.operatorLogRows().filter("Чтение статистики по порту WAN ЦАТС 101 прервано: " + doubt).size(), 1);
    QCOMPARE(readyRows(f), QStringList{"Операция прервана"});
}

void tst_longcommands_e2e::wanReadingEndsOnEveryPath_data()
{
    QTest::addColumn<bool>("cancelAndClose");   // else the second part comes cut short
    QTest::addColumn<QString>("line");          // of the wait window; empty: cancelled
    QTest::addColumn<QString>("reason");
    QTest::newRow("cancelled, the dialog closed before the answer") << true << QString() << QString();
    QTest::newRow("a part cut short") << false
        << "<font style='color:red'>Чтение статистики по порту WAN ЦАТС 101 прервано</font>"
        << "Ответ ЦАТС неполон (функция 0x4b): разбор остановлен";
}

// A WAN statistics reading whose dialog stops taking its parts (cancelled, then closed, with a
// part still on its way), or whose part is too short to reach the dialog, ends in the link: no
// operation is left open. A stray 0x4B answer later is dropped alone, the station stays in step,
// and a connection closed later owes nothing to it.
void tst_longcommands_e2e::wanReadingEndsOnEveryPath()
{
    QFETCH(bool, cancelAndClose);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201), wanRecord(202), wanRecord(203)};
    sim.ordinary.wanRecordsPerAnswer = 1;
    MAINWINDOW &w = connectedWindow(f, sim, 103);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_7")->isEnabled(), waitMs);
    MainWindowPeer::statusTimer(w)->stop();
    const SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    const QByteArray ident = sim.atcIdent();
    QTRY_VERIFY_WITH_TIMEOUT(link.queue().isEmpty() && link.queue().awaitedSends(ident) == 0, waitMs);

    QString shown, why, text;
    if (cancelAndClose) {
        sim.setFailure(StationSim::Failure::Delay, 300);
        requestOnce(f);
        f.seam.answerDialog([](QDialog &wait) {
            button(wait, "pushButton")->click();    // "Отмена" before the first part came
            return 0;
        });
    } else {
        // The second part's answer carries not even the station status.
        requests::failOnDistinct(sim, 0x4B, 2, StationSim::CodeFailure::Silent);
        requests::onDistinct(sim, 0x4B, 2, [&sim] { sim.sendUnasked(sim.stationByte(), 0x4B, QByteArray()); });
        requestOnce(f, &text);
        answerWaitWindow(f, &shown, &why);
    }
    trigger(w, "action_7");
    QCOMPARE(shown, line);
    QCOMPARE(why, reason);
    if (!cancelAndClose) {
        // Cut short by the station, not in doubt: the part it sent whole stays on view.
        QVERIFY2(text.contains(" Номер удаленной АТС 201") && !text.contains("сбились с порядка"), qPrintable(text));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!link.operationRunning(ident, SERIALPORTS::OperationKind::Statistic), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(link.queue().isEmpty() && link.queue().awaitedSends(ident) == 0, waitMs);

    const QString stray = QStringLiteral("Ответ ЦАТС без запроса отброшен");
    const int strays = f.stationLogText("101").count(stray);
    sim.sendUnasked(sim.stationByte(), 0x4B, QByteArray::fromHex("01000001"));
    QTRY_COMPARE_WITH_TIMEOUT(f.stationLogText("101").count(stray), strays + 1, waitMs);
    f.seam.answerBox("OK");           // "Соединение с ЦАТС 101 было прервано"
    sim.closeConnections();
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 1, waitMs);
    const QString log = f.stationLogText("101");
    QVERIFY2(!log.contains("Ответы ЦАТС сбились с порядка"), qPrintable(log));
    QVERIFY2(!log.contains("ожидаемые ответы не придут"), qPrintable(log));
    // The reading's end is told once, where it ended, and never again.
    const QStringList ended = f.operatorLogRows().filter("Чтение статистики по порту WAN ЦАТС 101 прервано");
    QCOMPARE(ended.size(), cancelAndClose ? 0 : 1);
    QCOMPARE(readyRows(f), cancelAndClose ? QStringList() : QStringList{"Операция прервана"});
}

void tst_longcommands_e2e::sipSubscribersTwoRounds()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.sipSlotsPerAnswer = 16;
    sim.ordinary.sipAbonents.insert(0, SimSipAbonent{3, QByteArray::fromHex("170102030405"), cp1251("Иванов")});
    sim.ordinary.sipAbonents.insert(20, SimSipAbonent{7, QByteArray::fromHex("000000000000"), cp1251("Петров")});
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_17")->isEnabled(), waitMs);

    QString line, text;
    requestOnce(f, &text);
    answerWaitWindow(f, &line);
    trigger(w, "action_17");

    COMPARE_END(line, QString("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 завершено"));
    const QList<QByteArray> asked = requests::distinct(sim, 0x54);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(payloadOf(asked[0]).right(8).toHex(), QByteArray("01ffffffff000000"));
    QCOMPARE(payloadOf(asked[1]).right(8).toHex(), QByteArray("010000ffff000000"));
    QVERIFY2(text.contains("Имя SIP-абонента: Иванов"), qPrintable(text));
    QVERIFY(text.contains("Имя SIP-абонента: Петров"));
    QVERIFY(text.contains("Дата и время последней регистрации: 2023.01.02 03:04:05"));
    QVERIFY(text.contains("Дата и время последней регистрации: не определено"));
    QVERIFY(text.contains("Tекущее состояние SIP-абонента: разговор"));
    QVERIFY(!f.operatorLogRows().filter("Чтение зарегистрированных SIP-абонентов завершено").isEmpty());
}

void tst_longcommands_e2e::sipNothingRegistered()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    sim.ordinary.sipSlotsPerAnswer = 56;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_17")->isEnabled(), waitMs);
    QString line, text;
    requestOnce(f, &text, "radioButton_5");
    answerWaitWindow(f, &line);
    trigger(w, "action_17");
    COMPARE_END(line, QString("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 завершено"));
    QCOMPARE(payloadOf(sim.receivedWithCode(0x54).first()).right(8).toHex(), QByteArray("05ffffffffffffff"));
    QVERIFY2(text.contains("Информация отсутствует"), qPrintable(text));
    QVERIFY(!f.operatorLogRows().filter("Информация отсутствует").isEmpty());
}

void tst_longcommands_e2e::sipRepeatedAnswerEndsInRed_data()
{
    QTest::addColumn<bool>("repeats");      // every answer after the first repeats it; else names no slot
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("rowsKept");
    QTest::newRow("the first answer again: another request's answer")
        << true << "Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять" << false;
    QTest::newRow("no slot: the station stops short") << false << "ЦАТС не прислала оставшихся абонентов" << true;
}

// A station that answers the second request with the first answer again (slots that request did
// not ask) puts the reading in doubt: its subscribers leave the view. One that answers it naming
// no slot stops short of the subscribers: the reading ends red with that, not in doubt, and keeps
// the subscribers it sent. Neither ends green.
void tst_longcommands_e2e::sipRepeatedAnswerEndsInRed()
{
    QFETCH(bool, repeats);
    QFETCH(QString, reason);
    QFETCH(bool, rowsKept);
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.sipSlotsPerAnswer = 16;
    sim.ordinary.sipRepeatFirstAnswer = repeats;
    sim.ordinary.sipStopsShort = !repeats;
    sim.ordinary.sipAbonents.insert(1, SimSipAbonent{3, QByteArray::fromHex("170102030405"), cp1251("Иванов")});
    sim.ordinary.sipAbonents.insert(20, SimSipAbonent{3, QByteArray::fromHex("170102030405"), cp1251("Петров")});
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_17")->isEnabled(), waitMs);
    QString line, why, text;
    requestOnce(f, &text);
    answerWaitWindow(f, &line, &why);
    trigger(w, "action_17");
    QCOMPARE(requests::distinct(sim, 0x54).size(), 2);
    QVERIFY2(line.contains("color:red") && !line.contains("завершено"), qPrintable(line));
    QVERIFY(f.operatorLogRows().filter("Чтение зарегистрированных SIP-абонентов завершено").isEmpty());
    // The station's log has why, once, as for every red end.
    QCOMPARE(why, reason);
    QCOMPARE(controllertest::stationLogLevels(f.path(QString()), reason), QStringList{"Error"});
    QCOMPARE(text.contains("Имя SIP-абонента: Иванов"), rowsKept);
    QCOMPARE(text.contains("Ответы ЦАТС сбились с порядка: принятые данные этого чтения не показаны"), !rowsKept);
}

// A station that answers in 1.2 send intervals writes the second part's answer twice, the copy a
// moment behind: the copy is taken for the third part's request and covers none of the slots it
// asked. The reading ends red in doubt, as a WAN statistics reading does, and no subscriber is
// listed twice.
void tst_longcommands_e2e::sipPartTwiceEndsRed()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.sipSlotsPerAnswer = 8;
    const QStringList names = {"Иванов", "Петров", "Сидоров", "Орлов"};
    for (int i = 0; i < names.size(); ++i)
        sim.ordinary.sipAbonents.insert(i * 8 + 1, SimSipAbonent{3, QByteArray::fromHex("170102030405"),
                                                                 cp1251(names.at(i))});
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QVERIFY(answerSecondPartTwice(w, sim, "action_17", 0x54));

    QString line, reason, text;
    requestOnce(f, &text);
    answerWaitWindow(f, &line, &reason);
    trigger(w, "action_17");

    const QString doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    const QString redLine = QStringLiteral("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 прервано");
    QCOMPARE(line, QString("<font style='color:red'>%1</font>").arg(redLine));
    QCOMPARE(reason, doubt);
    for (const QString &name : names)
        QVERIFY2(text.count("Имя SIP-абонента: " + name) <= 1, qPrintable(text));
    QVERIFY2(text.contains("Ответы ЦАТС сбились с порядка: принятые данные этого чтения не показаны"),
             qPrintable(text));
    const QStringList rows = f.operatorLogRows();
    QCOMPARE(rows.filter(redLine + ": " + doubt).size(), 1);
    QVERIFY(rows.filter("не закончено").isEmpty());
    QCOMPARE(readyRows(f), QStringList{"Операция прервана"});
}

void tst_longcommands_e2e::serviceFileArrivesWhole()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    // No fragment is resent: the interval stays well above what a loaded machine delays an
    // answer by.
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    const QByteArray file = serviceFile(30001);
    const QString path = writeFile(f, "pao_main.bin", file);

    QString line;
    f.seam.answerDialog([&](QDialog &d) {
        d.findChild<QRadioButton *>("radioButton_PAO")->click();
        d.findChild<QLineEdit *>("lineEdit_fileNameForSend")->setText(path);
        button(d, "pushButton_send")->click();
        button(d, "pushButton_close")->click();
        return d.result();
    });
    f.seam.answerBox("Да");           // start the transfer
    answerWaitWindow(f, &line);
    f.seam.answerBox("Да");           // close the dialog
    trigger(w, "action_15");

    COMPARE_END(line, QString("Отправка служебной информации в ЦАТС завершена"));
    QCOMPARE(readyRows(f), QStringList{"Операция завершена"});
    QCOMPARE(requests::distinct(sim, 0x58).size(), 3);
    QCOMPARE(sim.ordinary.serviceFiles.size(), 1);
    QVERIFY(sim.ordinary.serviceFiles.first() == file);
    QCOMPARE(sim.ordinary.serviceFileCodes, QList<int>{2});
}

void tst_longcommands_e2e::serviceBadTrailerSendsNothing()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    const QString path = writeFile(f, "pss_bad.bin", serviceFile(5000, false));
    sendServiceFile(f, path);
    f.seam.answerBox("OK");
    trigger(w, "action_15");
    QCOMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].text, QString("Контрольная сумма файла с прошивкой не совпала"));
    QVERIFY(flushed(sim));
    QCOMPARE(sim.receivedWithCode(0x58).size(), 0);
}

void tst_longcommands_e2e::serviceSilentStationEndsInRed_data()
{
    QTest::addColumn<bool>("closes");
    QTest::newRow("silent") << false;
    QTest::newRow("connection closed") << true;
}

void tst_longcommands_e2e::serviceSilentStationEndsInRed()
{
    QFETCH(bool, closes);
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    const QString path = writeFile(f, "pss_silent.bin", serviceFile(20000));
    // The first fragment is answered, the second never (or the station closes the connection
    // on it): the station counts as lost.
    if (closes)
        requests::failOnDistinct(sim, 0x58, 2, StationSim::CodeFailure::Close);
    else
        requests::failOnDistinct(sim, 0x58, 2, StationSim::CodeFailure::Silent, 0, -1);

    QString line, reason;
    sendServiceFile(f, path);
    f.seam.answerBox("Да");
    if (closes)
        f.seam.answerBox("OK");       // "Соединение с ЦАТС 101 было прервано"
    answerWaitWindow(f, &line, &reason);
    trigger(w, "action_15");
    QVERIFY2(line.contains("color:red") && line.contains("прервана"), qPrintable(line));
    QVERIFY(!line.contains("завершена"));
    // A station that stopped answering is told apart from a closed connection.
    QCOMPARE(reason, closes ? QString("Соединение с ЦАТС закрыто") : QString("Связь с ЦАТС потеряна"));
    QCOMPARE(readyRows(f), QStringList{"Операция прервана"});
    QVERIFY(sim.ordinary.serviceFiles.isEmpty());
    QCOMPARE(requests::distinct(sim, 0x58).size(), 2);
    if (closes) {
        QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 2, waitMs);
        QVERIFY(f.stationLogText("101").contains("Соединение с ЦАТС закрыто"));
    }
    QVERIFY(f.seam.errors.isEmpty());
}

void tst_longcommands_e2e::serviceExceptionEndsInRed()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    const QString path = writeFile(f, "pss_busy.bin", serviceFile(40000));
    requests::failOnDistinct(sim, 0x58, 2, StationSim::CodeFailure::Exception, 4);
    QString line;
    sendServiceFile(f, path);
    f.seam.answerBox("Да");
    answerWaitWindow(f, &line);
    f.seam.answerBox("OK");           // the station's error box
    trigger(w, "action_15");
    QVERIFY2(line.contains("color:red") && line.contains("прервана"), qPrintable(line));
    QVERIFY(!line.contains("завершена"));
    QCOMPARE(readyRows(f), QStringList{"Операция прервана"});
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 2, waitMs);
    // The rest of the file was dropped with the station's queue.
    QVERIFY(flushed(sim));
    QCOMPARE(requests::distinct(sim, 0x58).size(), 2);
}

void tst_longcommands_e2e::serviceStationRefusalEndsInRed()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    sim.ordinary.serviceApplyFails = true;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    const QString path = writeFile(f, "b2b.bin", serviceFile(100));
    QString line, reason;
    sendServiceFile(f, path, "radioButton_B2B");
    f.seam.answerBox("Да");
    answerWaitWindow(f, &line, &reason);
    f.seam.answerBox("OK");           // the station's error box
    trigger(w, "action_15");
    QVERIFY2(line.contains("color:red"), qPrintable(line));
    QVERIFY2(reason.contains("Ошибка применения служебных данных"), qPrintable(reason));
    QCOMPARE(readyRows(f), QStringList{"Операция прервана"});
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 2, waitMs);
}

void tst_longcommands_e2e::cancelledTransferLeavesNextWindowAlone()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    sim.ordinary.sipSlotsPerAnswer = 56;
    // The answers come late on purpose, but well inside the send timer: a resent fragment would
    // spoil the file the station puts together.
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    MainWindowPeer::statusTimer(w)->stop();
    QSignalSpy ends(&MainWindowPeer::serialPorts(w), &SERIALPORTS::takeAll);
    const QString path = writeFile(f, "pss_slow.bin", serviceFile(40000));
    sim.setFailure(StationSim::Failure::Delay, 150);

    // The transfer's window is cancelled at once; its fragments still go out.
    sendServiceFile(f, path);
    f.seam.answerBox("Да");
    f.seam.answerDialog([](QDialog &wait) {
        button(wait, "pushButton")->click();        // "Отмена"
        return 0;
    });
    trigger(w, "action_15");
    QCOMPARE(ends.count(), 0);

    // The SIP reading opened next sees the transfer end while its window is up.
    QString line;
    bool ended = false;
    requestOnce(f);
    f.seam.answerDialog([&](QDialog &wait) {
        ended = eventwait::until([&] { return ends.count() > 0 && finished(wait); }, waitMs);
        line = firstLine(wait);
        button(wait, "pushButton_2")->click();
        return 1;
    });
    trigger(w, "action_17");
    QVERIFY(ended);
    QCOMPARE(ends.count(), 1);
    COMPARE_END(line, QString("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 завершено"));
    QTRY_COMPARE_WITH_TIMEOUT(sim.ordinary.serviceFiles.size(), 1, waitMs);
}

void tst_longcommands_e2e::readingBehindRefusedStatusPoll_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("shown");
    QTest::newRow("WAN statistics") << 103 << "action_7" << 0x4B << "Чтение статистики по порту WAN завершено"
                                    << " Номер удаленной АТС 201";
    QTest::newRow("SIP subscribers") << 104 << "action_17" << 0x54
                                     << "Чтение SIP-абонентов зарегистрированных на ЦАТС 101 завершено"
                                     << "Имя SIP-абонента: Иванов";
}

// A status poll the station refuses, with the reading queued right behind it: the refusal is the
// poll's alone. The reading's own request still goes out, and its wait window ends with its
// answer, green, not left busy.
void tst_longcommands_e2e::readingBehindRefusedStatusPoll()
{
    QFETCH(int, type);
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(QString, done);
    QFETCH(QString, shown);
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201)};
    sim.ordinary.sipSlotsPerAnswer = 56;
    sim.ordinary.sipAbonents.insert(0, SimSipAbonent{3, QByteArray::fromHex("170102030405"), cp1251("Иванов")});
    MAINWINDOW &w = connectedWindow(f, sim, type);
    const QByteArray actionName = action.toLatin1();
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, actionName.constData())->isEnabled(), waitMs);
    MainWindowPeer::statusTimer(w)->stop();
    const QByteArray ident = MainWindowPeer::atcList(w).at(0)->getATCIDent();
    const int polls = sim.receivedWithCode(0x47).size();
    sim.failOnRequest(0x47, 1, StationSim::CodeFailure::Exception, 4);

    QString line, text;
    f.seam.answerDialog([&](QDialog &d) {
        MainWindowPeer::commands(w).sendReqStatus(ident, 0, false, false);
        button(d, "pushButton_request")->click();
        text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    answerWaitWindow(f, &line);
    f.seam.answerBox("OK");           // the refused poll's error box
    trigger(w, actionName.constData());
    COMPARE_END(line, done);
    QVERIFY2(text.contains(shown), qPrintable(text));
    QCOMPARE(requests::distinct(sim, 0x47, polls).size(), 1);
    // The poll went first and was refused; the reading's request came after it.
    const QList<QByteArray> received = sim.received();
    int pollAt = -1, readingAt = -1;
    for (int i = 0; i < received.size(); ++i) {
        if (quint8(received.at(i).at(1)) == 0x47)
            pollAt = i;
        if (quint8(received.at(i).at(1)) == code && readingAt < 0)
            readingAt = i;
    }
    QVERIFY(pollAt >= 0 && readingAt > pollAt);
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 1, waitMs);
    QCOMPARE(readyRows(f), QStringList{"Операция завершена"});
}

void tst_longcommands_e2e::serviceChecksumErrorEndsInRed_data()
{
    QTest::addColumn<bool>("lastFragment");
    QTest::newRow("a fragment out of order") << false;
    QTest::newRow("the file spoilt at the station") << true;
}

// The station answers a fragment with '*': the data it put together fails its check. The transfer
// does not end as done: it ends in red with the station's reason, and the operator's log has it
// interrupted. The fragments after a refused one still go out; a station that lost count refuses
// them too, and each refusal has its box.
void tst_longcommands_e2e::serviceChecksumErrorEndsInRed()
{
    QFETCH(bool, lastFragment);
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    // No fragment is resent: the interval stays well above what a loaded machine delays an
    // answer by.
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);
    const QString path = writeFile(f, "pss_spoilt.bin", serviceFile(40000));
    int spoilt = 0;
    QObject::connect(&sim, &StationSim::frameReceived, &sim, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x58 || spoilt > 0)
            return;
        const bool last = quint8(frame.at(6)) == 1;
        if (lastFragment && last) {
            ++spoilt;
            sim.ordinary.serviceBuffer[0] = char(sim.ordinary.serviceBuffer.at(0) ^ 1);
        } else if (!lastFragment && quint8(frame.at(5)) == 1) {
            ++spoilt;
            sim.ordinary.serviceNextMarker = 5;     // the station lost count of the fragments
        }
    });
    QString line, reason;
    sendServiceFile(f, path);
    f.seam.answerBox("Да");
    answerWaitWindow(f, &line, &reason);
    const int refusals = lastFragment ? 1 : 2;      // the second and the third fragment
    for (int i = 0; i < refusals; ++i)
        f.seam.answerBox("OK");       // the station's error box
    trigger(w, "action_15");
    QCOMPARE(spoilt, 1);
    QVERIFY(requests::distinct(sim, 0x58).size() >= 2);
    QVERIFY2(line.contains("color:red"), qPrintable(line));
    QVERIFY2(reason.contains("Ошибка контрольной суммы служебных данных"), qPrintable(reason));
    QVERIFY(!line.contains("завершена"));
    QCOMPARE(readyRows(f), QStringList{"Операция прервана"});
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 1 + refusals, waitMs);
    QVERIFY(sim.ordinary.serviceFiles.isEmpty());
}

QTEST_MAIN(tst_longcommands_e2e)
#include "tst_longcommands_e2e.moc"
