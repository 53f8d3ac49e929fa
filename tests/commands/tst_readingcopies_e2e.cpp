// The copies of a WAN statistics or SIP subscribers reading's resent request, answered late, over
// TCP: the real MAINWINDOW against the simulated station. A copy answered past its linger is never
// taken by the reading's next request; one that comes after the operator cancelled the reading is
// only late.
#include "commands_e2e_fixture.h"
#include "controller_fixture.h"
#include "../link/sim_fixture.h"

#include <QTextCodec>
#include <QTextEdit>

using namespace commandse2e;

namespace {

const QString Doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
const QString Late = QStringLiteral("Ответ ЦАТС на запрос, ожидание которого прекращено, отброшен");
const QString Contradicts = QStringLiteral("Повторный ответ ЦАТС расходится");
const QString StoppedShort = QStringLiteral("ЦАТС не прислала оставшихся абонентов");
const QString CopyMayAnswer =
    QStringLiteral("Ответ ЦАТС на повторно отправленный запрос ещё может прийти: соединение открывается заново");

QByteArray cp1251(const QString &s)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(s);
}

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

QString viewText(QDialog &d)
{
    return d.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
}

// A reading of either kind: its station's type, menu action, function and what its first part shows.
struct Reading
{
    int type = 0;
    const char *action = nullptr;
    quint8 code = 0;
    QString firstPart;      // a line of the first part's rows
    QString redLine;
    QString doneLine;
    QStringList rows;       // a line of each record read, first part first
};

Reading readingOf(bool wan)
{
    if (wan)
        return {103, "action_7", 0x4B, QStringLiteral("Номер удаленной АТС 201"),
                QStringLiteral("Чтение статистики по порту WAN ЦАТС 101 прервано"),
                QStringLiteral("Чтение статистики по порту WAN завершено"),
                {"Номер удаленной АТС 201", "Номер удаленной АТС 202", "Номер удаленной АТС 203",
                 "Номер удаленной АТС 204"}};
    return {104, "action_17", 0x54, QStringLiteral("Имя SIP-абонента: Иванов"),
            QStringLiteral("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 прервано"),
            QStringLiteral("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 завершено"),
            {"Имя SIP-абонента: Иванов", "Имя SIP-абонента: Петров", "Имя SIP-абонента: Сидоров",
             "Имя SIP-абонента: Орлов"}};
}

// A station of the reading's type, two parts to read: WAN statistics of remote stations 201, 202
// (first part) and 203, 204; SIP subscribers Иванов, Петров in the first 16 slots, Сидоров, Орлов
// in the next 16.
void fill(StationSim &sim)
{
    sim.status.currentMode = 3;
    sim.ordinary.wanRecords = {wanRecord(201), wanRecord(202), wanRecord(203), wanRecord(204)};
    sim.ordinary.wanRecordsPerAnswer = 2;
    sim.ordinary.sipSlotsPerAnswer = 16;
    const QStringList names = {"Иванов", "Петров", "Сидоров", "Орлов"};
    for (int i = 0; i < names.size(); ++i)
        sim.ordinary.sipAbonents.insert(i * 8 + 1, SimSipAbonent{3, QByteArray::fromHex("170102030405"),
                                                                 cp1251(names.at(i))});
}

// The window connected to the station at a send interval of intervalMs, its menu item enabled,
// the status polls stopped and the link idle. False when it did not get there.
bool ready(MwFixture &f, StationSim &sim, const Reading &r, MAINWINDOW *&window, int intervalMs)
{
    fill(sim);
    f.setSetting(QStringLiteral("SendMessageTimer"), QString::number(intervalMs));
    MAINWINDOW &w = connectedWindow(f, sim, r.type);
    window = &w;
    if (!eventwait::until([&] { return MainWindowPeer::action(w, r.action)->isEnabled(); }, waitMs))
        return false;
    MainWindowPeer::statusTimer(w)->stop();
    const RequestQueue &queue = MainWindowPeer::serialPorts(w).queue();
    return eventwait::until([&] { return queue.isEmpty() && queue.awaitedSends(sim.atcIdent()) == 0; }, waitMs);
}

} // namespace

class tst_readingcopies_e2e : public QObject
{
    Q_OBJECT

private slots:
    void copyHeldPastItsLingerTakenByNothing_data();
    void copyHeldPastItsLingerTakenByNothing();
    void stationInTwoPartsIsHonest();
    void copyAfterCancelIsLate_data();
    void copyAfterCancelIsLate();
    void runAfterCancelShowsNewReadingAlone();
    void cancelledWriteLateAnswerIsError();
};

void tst_readingcopies_e2e::copyHeldPastItsLingerTakenByNothing_data()
{
    QTest::addColumn<bool>("wan");
    QTest::newRow("SIP subscribers") << false;
    QTest::newRow("WAN statistics") << true;
}

// At a 2 s send interval the reading's first request is answered 3 s after it came, after its one
// resend; the resend's copy is held until the reading's next request has come. The link no longer
// waits for that copy once its linger has passed, so the next request goes out on a connection
// opened anew, where the copy's answer cannot arrive: the reading ends done with every part as
// asked, no doubt, one line at Warning for the reconnect. (Before, the copy's answer was taken for
// the next request and only its content put the reading in doubt.)
void tst_readingcopies_e2e::copyHeldPastItsLingerTakenByNothing()
{
    QFETCH(bool, wan);
    const Reading r = readingOf(wan);
    MwFixture f;
    StationSim sim;
    MAINWINDOW *w = nullptr;
    QVERIFY(ready(f, sim, r, w, 2000));
    sim.setFailure(StationSim::Failure::Delay, 3000, 1);
    sim.holdCopiesUntilNext(r.code);
    requests::onDistinct(sim, r.code, 2, [&sim] { sim.setFailure(StationSim::Failure::Delay, 2000, 1); });

    QString line, reason, text;
    f.seam.answerDialog([&](QDialog &d) {
        button(d, "pushButton_request")->click();
        text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    answerWaitWindow(f, &line, &reason, 3 * waitMs);
    trigger(*w, r.action);

    COMPARE_END(line + " | " + reason, r.doneLine + " | ");
    QCOMPARE(sim.receivedWithCode(r.code).size(), 3);      // the first request, its copy, the next
    for (const QString &row : r.rows)
        QVERIFY2(text.count(row) == 1, qPrintable(row + "\n" + text));
    const QString root = f.path(QString());
    QCOMPARE(controllertest::stationLogLevels(root, Doubt), QStringList());
    QCOMPARE(controllertest::stationLogLevels(root, CopyMayAnswer), QStringList{"Warn"});
    QCOMPARE(controllertest::stationLogLevels(root, Contradicts), QStringList());
}

// A station with two calls to remote station 205, an incoming one in conversation and an outgoing
// one being set up, lists each call's record, one in each of its two parts: [201, 205] and
// [205, 206]. Each request goes out once and is answered once. Nothing says a part is another
// part again: the reading ends done, with both calls shown, and the station is not put back in
// step.
void tst_readingcopies_e2e::stationInTwoPartsIsHonest()
{
    const Reading r = readingOf(true);
    MwFixture f;
    StationSim sim;
    MAINWINDOW *w = nullptr;
    QVERIFY(ready(f, sim, r, w, 1000));
    sim.ordinary.wanRecords = {wanRecord(201, 1, 2, 10), wanRecord(205, 1, 2, 4000), wanRecord(205, 2, 1, 0),
                               wanRecord(206, 2, 2, 77)};

    QString text;
    f.seam.answerDialog([&](QDialog &d) {
        button(d, "pushButton_request")->click();
        text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    QString line;
    answerWaitWindow(f, &line);
    trigger(*w, r.action);

    COMPARE_END(line, QString("Чтение статистики по порту WAN завершено"));
    QCOMPARE(sim.receivedWithCode(r.code).size(), 2);
    QCOMPARE(text.count(" Номер удаленной АТС 205\n"), 2);
    QVERIFY2(text.contains(" - направление вызова: входящий\n - состояние вызова: разговор\n - принято пакетов 4000"),
             qPrintable(text));
    QVERIFY2(text.contains(" - направление вызова: исходящий\n - состояние вызова: инициализация вызова"),
             qPrintable(text));
    QCOMPARE(text.count("Чтение закончено"), 1);
    const QString root = f.path(QString());
    QCOMPARE(controllertest::stationLogLevels(root, Doubt), QStringList());
    QCOMPARE(controllertest::stationLogLevels(root, QStringLiteral("открывается заново")), QStringList());
}

void tst_readingcopies_e2e::copyAfterCancelIsLate_data()
{
    QTest::addColumn<bool>("wan");
    QTest::newRow("SIP subscribers") << false;
    QTest::newRow("WAN statistics") << true;
}

// At a 2 s send interval the reading's first request is answered 3 s after it came, after its one
// resend; the operator cancels the reading as its first part shows, and the resend's copy is answered then, with other records (other remote
// stations, other subscribers in the same slots). It is late: dropped with one line at Warning,
// never compared with the part taken, no doubt and no reopen. A WAN reading goes on with its
// parts on their way and ends once it has them, quietly.
void tst_readingcopies_e2e::copyAfterCancelIsLate()
{
    QFETCH(bool, wan);
    const Reading r = readingOf(wan);
    MwFixture f;
    StationSim sim;
    MAINWINDOW *w = nullptr;
    QVERIFY(ready(f, sim, r, w, 2000));
    const SERIALPORTS &link = MainWindowPeer::serialPorts(*w);
    sim.setFailure(StationSim::Failure::Delay, 3000, 1);
    sim.failOnRequest(r.code, 2, StationSim::CodeFailure::Hold);     // the copy, until released
    int frames = 0;
    QObject::connect(&sim, &StationSim::frameReceived, &sim, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != r.code || ++frames != 2)
            return;
        // The station's records change before it answers the copy.
        sim.ordinary.wanRecords = {wanRecord(301), wanRecord(302), wanRecord(303), wanRecord(304)};
        for (SimSipAbonent &a : sim.ordinary.sipAbonents)
            a.name = "X" + a.name;
    });

    bool shown = false;
    bool late = false;
    QDialog *dialog = nullptr;
    f.seam.answerDialog([&](QDialog &d) {
        dialog = &d;
        button(d, "pushButton_request")->click();
        sim.releaseHeld();
        late = eventwait::until([&] {
            const QString log = f.stationLogText("101");
            return log.contains(Late) || log.contains(Contradicts);
        }, waitMs);
        // A WAN reading cancelled goes on to its last part; a SIP one has ended.
        eventwait::until([&] { return !link.operationRunning(sim.atcIdent(), wan ? SERIALPORTS::OperationKind::Statistic
                                                                                 : SERIALPORTS::OperationKind::Abonents); },
                         waitMs);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    f.seam.answerDialog([&](QDialog &wait) {
        shown = eventwait::until([&] { return viewText(*dialog).contains(r.firstPart); }, waitMs);
        button(wait, "pushButton")->click();        // "Отмена" as the first part shows
        return 0;
    });
    trigger(*w, r.action);

    QVERIFY(shown);
    QVERIFY(late);
    const QString root = f.path(QString());
    for (const QString &never : {Contradicts, Doubt, QStringLiteral("открывается заново"), StoppedShort})
        QVERIFY2(controllertest::stationLogLevels(root, never).isEmpty(), qPrintable(never));
    QCOMPARE(controllertest::stationLogLevels(root, Late), QStringList{"Warn"});
    QCOMPARE(frames, 2 + (wan ? 1 : 0));                    // the request, its copy, a WAN reading's next part
    QVERIFY(f.operatorLogRows().filter(r.redLine).isEmpty());
    QVERIFY(!link.operationRunning(sim.atcIdent(), SERIALPORTS::OperationKind::Statistic));
}

// "Выполнить" after "Отмена" in the WAN statistics dialog: the first reading, cancelled as its
// first part showed and its second part still to come, leaves the view; the dialog shows the new
// reading alone, from its start.
void tst_readingcopies_e2e::runAfterCancelShowsNewReadingAlone()
{
    const Reading r = readingOf(true);
    MwFixture f;
    StationSim sim;
    MAINWINDOW *w = nullptr;
    QVERIFY(ready(f, sim, r, w, 1000));
    // The first reading's second part is answered long after the operator has moved on.
    requests::onDistinct(sim, r.code, 2, [&sim] { sim.setFailure(StationSim::Failure::Delay, 3000, 1); });

    QString text;
    QDialog *dialog = nullptr;
    f.seam.answerDialog([&](QDialog &d) {
        dialog = &d;
        button(d, "pushButton_request")->click();
        button(d, "pushButton_request")->click();
        text = viewText(d);
        button(d, "pushButton_close")->click();
        return d.result();
    });
    f.seam.answerDialog([&](QDialog &wait) {
        eventwait::until([&] { return viewText(*dialog).contains(r.firstPart); }, waitMs);
        button(wait, "pushButton")->click();
        return 0;
    });
    QString line;
    answerWaitWindow(f, &line);
    trigger(*w, r.action);

    COMPARE_END(line, QString("Чтение статистики по порту WAN завершено"));
    QCOMPARE(text.count("Время запроса:"), 2);
    for (int remote : {201, 202, 203, 204})
        QVERIFY2(text.count(QString(" Номер удаленной АТС %1\n").arg(remote)) == 1, qPrintable(text));
    QVERIFY2(text.trimmed().startsWith("Время запроса:"), qPrintable(text));
    QCOMPARE(text.count("Чтение закончено"), 1);
}

// A configuration write cancelled while its parameter is on its way: the station answers it
// later, and may have carried it out. That late answer stays at Error, unlike a reading's.
void tst_readingcopies_e2e::cancelledWriteLateAnswerIsError()
{
    simfixture::ProgramFolder folder(QStringLiteral("1000"));
    StationSim sim;
    sim.setStationType(104);
    sim.ordinary.config = simDefaultConfig(104);
    SERIALPORTS link;
    QVERIFY(simfixture::listenAndConnect(link, sim));
    const QByteArray ident = sim.atcIdent();
    QSignalSpy console(&link, &SERIALPORTS::WriteInConsole);
    sim.setFailure(StationSim::Failure::Delay, 1500);
    QObject::connect(&sim, &StationSim::frameReceived, &link, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == 0x41)
            link.endOperation(ident, SERIALPORTS::OperationKind::ConfigWrite);
    });
    link.sendReqSetParam(1, ident, QStringLiteral("ATC"), QStringLiteral("CustomName"), "late", 0);

    QVERIFY(eventwait::until([&] { return simfixture::consoleLines(console).join('|').contains(Late); }, waitMs));
    const QStringList late = simfixture::consoleLines(console).filter(Late);
    QCOMPARE(late.size(), 1);
    QCOMPARE(simfixture::consoleLines(console, 3).filter(Late), late);
}

QTEST_MAIN(tst_readingcopies_e2e)
#include "tst_readingcopies_e2e.moc"
