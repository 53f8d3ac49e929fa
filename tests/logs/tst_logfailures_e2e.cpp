// Log reads end to end against stations that fail: refused days and closing requests, silence,
// closed connections, refused polls, short and held answers. What came whole is kept.
#include "logse2e_fixture.h"

using namespace logse2e;

class tst_logfailures_e2e : public LogReadTest
{
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }
    void refusedDayKeepsDaysBefore();
    void lostStationEndsRead_data();
    void lostStationEndsRead();
    void lostStationsLateAnswersNotTaken();
    void refusedClosingRequestEndsOnce_data();
    void refusedClosingRequestEndsOnce();
    void refusedStatusPollLeavesReadRunning();
    void shortLogAnswerKeepsDaysBefore();
};

// Day 1 arrived whole and was closed; the station refuses day 2: day 1 stays, converted, the
// read ends in red and the result list names the days not received.
void tst_logfailures_e2e::refusedDayKeepsDaysBefore()
{
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {30, 30, 30}, 700);
    sim->status.refuseLogDays = {first.addDays(1)};
    connectSim();
    runRead("action_18", days(first, 3), false, true, {"OK"});     // the station's error
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QCOMPARE(logAsks(*sim).closing, 1);                 // day 1 was closed at the station
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 1);
    checkDayFile(folder, first, files[0]);
    QCOMPARE(gzlogLines.size(), 3);
    QVERIFY(gzlogLines[0].endsWith(".html Удачно считан"));
    QCOMPARE(gzlogLines[1], QStringLiteral("Журнал за %1 не получен").arg(first.addDays(1).toString("dd.MM.yyyy")));
    QCOMPARE(gzlogLines[2], QStringLiteral("Журнал за %1 не получен").arg(first.addDays(2).toString("dd.MM.yyyy")));
}

// A station that falls silent during a read by days: the send queue's resends run out, the read
// ends in red, day 1 stays whole and converted, and the station's log says why.
void tst_logfailures_e2e::lostStationEndsRead_data()
{
    QTest::addColumn<bool>("closes");
    QTest::newRow("silent station") << false;
    QTest::newRow("connection closed") << true;
}

void tst_logfailures_e2e::lostStationEndsRead()
{
    QFETCH(bool, closes);
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {20, 20});
    // Day 1's request, its closing request, then day 2's request: silent from there on, or the
    // station closes the connection instead of answering it.
    requests::failOnDistinct(*sim, 0x46, 3, closes ? StationSim::CodeFailure::Close : StationSim::CodeFailure::Silent, 0,
                             -1);
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    const QStringList brokenBox = closes ? QStringList{QStringLiteral("OK")} : QStringList();
    runRead("action_18", days(first, 2), false, true, brokenBox);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    // A closed connection is not resent to.
    const QList<QByteArray> asked = requests::distinct(*sim, 0x46);
    QCOMPARE(asked.size(), 2 + 1);
    QCOMPARE(sim->receivedWithCode(0x46).count(asked.last()), 1 + (closes ? 0 : RequestQueue::MaxResends));
    // The window and the station's log say which: a station that stopped answering, or a closed
    // connection; the log at level Error.
    const QString reason = closes ? QStringLiteral("Соединение с ЦАТС закрыто") : QStringLiteral("Связь с ЦАТС потеряна");
    QCOMPARE(seen.label5, reason);
    QVERIFY2(f->stationLogText("123").contains(QRegularExpression(QStringLiteral("\\| Error \\| .*Журнал .*\\. ")
                                                                  + reason + QStringLiteral("\\.</b>"))),
             qPrintable(f->stationLogText("123")));
    QCOMPARE(f->stationLogText("123").contains("Связь с ЦАТС потеряна"), !closes);
    if (closes) {
        // The broken connection's box is queued behind the read's end.
        QVERIFY(spin([this] {
            for (const auto &box : qAsConst(f->seam.boxes))
                if (box.text == QStringLiteral("Соединение с ЦАТС 123 было прервано"))
                    return true;
            return false;
        }));
    }
    // Its "Готово" records an interrupted operation, never a completed one.
    QVERIFY(!f->operatorLogRows().filter("Операция прервана").isEmpty());
    QVERIFY(f->operatorLogRows().filter("Операция завершена").isEmpty());
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 1);
    checkDayFile(folder, first, files[0]);
    QCOMPARE(gzlogLines.size(), 2);
    QCOMPARE(gzlogLines[1], QStringLiteral("Журнал за %1 не получен").arg(first.addDays(1).toString("dd.MM.yyyy")));
}

// A station holds its answers to day 1's request and its resends past the allowance: it is lost,
// its connection is opened anew, and the answers it held go with the old connection. The next
// read, on the new connection, gets its own day, and day 1 is filed nowhere.
void tst_logfailures_e2e::lostStationsLateAnswersNotTaken()
{
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {40, 40});
    sim->failOnRequest(0x46, 1, StationSim::CodeFailure::Hold, 0, 1 + RequestQueue::MaxResends);
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    runRead("action_18", days(first, 1), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QVERIFY(spin([this] { return f->stationLogText("123").contains("ЦАТС не отвечает: соединение открывается заново"); }));
    QVERIFY(spin([this] { return sim->connectionCount() == 1 && sim->heldCount() == 0; }));
    sim->releaseHeld();     // nothing is left to release: the held answers went with their connection

    runRead("action_18", days(first.addDays(1), 1), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder + first.toString("yyyy/MM_dd/"), ".gz").size(), 0);
    checkDayFile(folder, first.addDays(1), files[1]);
    QCOMPARE(f->stationLogText("123").count("Ответ на чтение журнала без запроса отброшен"), 0);
}

// The station refuses the closing request of a read that is done: the read stays done (no red end
// after "завершено"), and its last day is kept. A station too slow for the link's wait gets every
// request twice and refuses both copies of the closing request alike: still no doubt.
void tst_logfailures_e2e::refusedClosingRequestEndsOnce_data()
{
    QTest::addColumn<bool>("resent");
    QTest::newRow("answered at once") << false;
    QTest::newRow("every request resent") << true;
}

void tst_logfailures_e2e::refusedClosingRequestEndsOnce()
{
    QFETCH(bool, resent);
    const QDate first = QDate::currentDate().addDays(-1);
    const QList<QByteArray> files = serveDays(first, {30});
    // The closing request, every copy of it: a station refuses a request however often it comes.
    requests::failOnDistinct(*sim, 0x46, 2, StationSim::CodeFailure::Exception, 4, 1 + RequestQueue::MaxResends);
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    if (resent)
        answerLogRequestsAfterResend(*sim, MainWindowPeer::serialPorts(w));
    runRead("action_18", days(first, 1), false, true, {"OK"});              // the station's error
    QVERIFY(seen.finished);
    QVERIFY(spin([this] { return requests::distinct(*sim, 0x46).size() == 2; }));
    QVERIFY(spin([this] { return f->seam.pendingBoxAnswers() == 0; }));
    if (resent)
        QCOMPARE(sim->receivedWithCode(0x46).size(), 4);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    checkDayFile(readFolder(techTitle), first, files[0]);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 1);
    QVERIFY(!f->stationLogText("123").contains("Чтение журнала прервано"));
}

// A status poll of the read's station is refused while the read runs, and frames nobody asked
// for arrive (0xC1, 0xC4, 0xD9): none of them ends the read or drops its requests.
void tst_logfailures_e2e::refusedStatusPollLeavesReadRunning()
{
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {40, 40});
    sim->status.gzipPieceSize = simGzip(files[0]).size() / 3 + 1;
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    bool started = false;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == 0x47)
            MainWindowPeer::statusTimer(w)->stop();         // one poll, refused
        if (quint8(frame.at(1)) != 0x46 || started)
            return;
        started = true;
        sim->failOnRequest(0x47, 1, StationSim::CodeFailure::Exception, 4);
        MainWindowPeer::statusTimer(w)->start(50);
        for (quint8 code : {0xC1, 0xC4, 0xD9})
            sim->sendRaw(StationSim::withCrc(StationSim::exceptionAnswer(StationSim::DefaultStationByte, code, 4)));
    });
    sim->setFailure(StationSim::Failure::Delay, 50);
    const int polls = sim->receivedWithCode(0x47).size();
    runRead("action_18", days(first, 2), false, true, {"OK"});     // the refused poll's error
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QCOMPARE(requests::distinct(*sim, 0x47, polls).size(), 1);
    QVERIFY(spin([this] { return f->seam.pendingBoxAnswers() == 0; }));
    const QString folder = readFolder(techTitle);
    for (int day = 0; day < 2; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(f->stationLogText("123").count("Ответ ЦАТС без запроса отброшен"), 3);
}

// The answer to the last day's request is shorter than a log answer's head: the read ends in red
// and the station's log names it; the days received before it stay whole.
void tst_logfailures_e2e::shortLogAnswerKeepsDaysBefore()
{
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {30, 30, 30});
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    const QDate last = first.addDays(2);
    bool sent = false;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46 || sent)
            return;
        const int name = quint8(frame.at(4));
        const int at = 4 + 1 + name + 1;             // the range's first date
        const QDate day(2000 + quint8(frame.at(at)), quint8(frame.at(at + 1)), quint8(frame.at(at + 2)));
        if (quint8(frame.at(4 + 1 + name)) != 0 || day != last)
            return;
        sent = true;
        sim->setFailure(StationSim::Failure::Silent, 0, 1);      // its own answer is the short one
        sim->sendRaw(StationSim::withCrc(simAnswerFrame(StationSim::DefaultStationByte, 0x46, QByteArray(2, '\1'))));
    });
    runRead("action_18", days(first, 3), false, true);
    QVERIFY(seen.finished);
    QVERIFY(sent);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QVERIFY(f->stationLogText("123").contains("Ответ на запрос журнала короче заголовка"));
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 2);
    for (int day = 0; day < 2; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 2);
}

QTEST_MAIN(tst_logfailures_e2e)
#include "tst_logfailures_e2e.moc"
