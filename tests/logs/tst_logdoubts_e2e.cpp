// Log reads end to end against slow stations and answers in doubt: requests resent, answers
// doubled or taken by the next request. Nothing lands twice or in the wrong day; a read in doubt
// never shows good.
#include "logse2e_fixture.h"

using namespace logse2e;

class tst_logdoubts_e2e : public LogReadTest
{
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }
    void slowStationReadsEveryDay_data();
    void slowStationReadsEveryDay();
    void duplicateAnswerLeavesDayOut_data();
    void duplicateAnswerLeavesDayOut();
};

void tst_logdoubts_e2e::slowStationReadsEveryDay_data()
{
    QTest::addColumn<bool>("ignoresRepeats");
    QTest::newRow("copies answered") << false;
    QTest::newRow("copies ignored") << true;
}

// A station slower than the link's wait: every request is resent, and the station answers both
// copies, or only the first when it ignores repeats. The second answer of a request is never
// taken for the next one: the read completes, every day byte for byte, and the station's log
// names the repeated answers, not unasked ones.
void tst_logdoubts_e2e::slowStationReadsEveryDay()
{
    QFETCH(bool, ignoresRepeats);
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {40, 40, 40});
    sim->status.gzipPieceSize = simGzip(files[0]).size() / 2 + 1;     // two answers a day
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->setIgnoreRepeats(ignoresRepeats);
    answerLogRequestsAfterResend(*sim, MainWindowPeer::serialPorts(w));
    runRead("action_18", days(first, 3), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 3);
    for (int day = 0; day < 3; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 3);
    QVERIFY(gzlogLines.filter("не получен").isEmpty());
    QVERIFY(gzlogLines.filter("не сохранён").isEmpty());
    // Every request came again right behind itself; the copies were lost when ignored.
    const QList<QByteArray> asked = sim->receivedWithCode(0x46);
    QList<int> runs;
    for (int i = 0; i < asked.size(); ++i) {
        if (i > 0 && asked.at(i) == asked.at(i - 1))
            ++runs.last();
        else
            runs << 1;
    }
    QVERIFY(runs.size() >= 6);                      // two answers and a closing request a day
    QVERIFY(!runs.contains(1));
    QCOMPARE(sim->droppedCount(), ignoresRepeats ? asked.size() - runs.size() : 0);
    const QString log = f->stationLogText("123");
    QCOMPARE(log.contains("Повторный ответ ЦАТС на уже отвеченный запрос отброшен"), !ignoresRepeats);
    QVERIFY(!log.contains("без запроса отброшен"));
}

// A station answering in 0.25 s writes one log answer twice, the copy 0.15 s after it: the copy is
// taken by the read's next request. The read ends in red, the day the copy fell into is not kept,
// the days before it are kept byte for byte (and a day already whole), the result list names the
// days not received, and the station's log says why.
void tst_logdoubts_e2e::duplicateAnswerLeavesDayOut_data()
{
    QTest::addColumn<int>("twice");         // the log request (counted from 1) answered twice
    QTest::addColumn<int>("kept");          // whole days kept
    // Three answers a day, then the closing request: day 2 is asked by requests 5, 6 and 7, day 3
    // by 9, 10 and 11, whose answer ends the read as done: its copy comes within the read's
    // linger and takes it back.
    QTest::newRow("day 2's first piece") << 5 << 1;
    QTest::newRow("day 2's middle piece") << 6 << 1;
    QTest::newRow("day 2's last piece") << 7 << 2;
    QTest::newRow("day 3's last piece, after the end") << 11 << 2;
}

void tst_logdoubts_e2e::duplicateAnswerLeavesDayOut()
{
    QFETCH(int, twice);
    QFETCH(int, kept);
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));     // nothing is resent
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {40, 40, 40});
    sim->status.gzipPieceSize = simGzip(files[0]).size() / 3 + 1;
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->setAnswerTime(250, 0x46);
    int asked = 0;
    QByteArray previous;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46 || frame == previous)      // a resent copy is no request
            return;
        previous = frame;
        if (++asked == twice)
            sim->setFailure(StationSim::Failure::Twice, 150, 1);
    });
    beforeReady = [this](const QString &) {
        spin([this] { return f->stationLogText("123").contains(SERIALPORTS::answerInDoubtText()); });
    };
    runRead("action_18", days(first, 3), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    const QString folder = readFolder(techTitle);
    for (int day = 0; day < 3; ++day) {
        if (day < kept)
            checkDayFile(folder, first.addDays(day), files[day]);
        else
            QVERIFY(filesUnder(folder + first.addDays(day).toString("yyyy/MM_dd/"), ".gz").isEmpty());
    }
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), kept);
    QCOMPARE(gzlogLines.filter("не получен").size(), 3 - kept);
    QVERIFY(gzlogLines.filter("распаковки").isEmpty());
    QVERIFY(f->stationLogText("123").contains(SERIALPORTS::answerInDoubtText()));
    QCOMPARE(seen.label5, SERIALPORTS::answerInDoubtText());
    QCOMPARE(seen.label3, QString("Прочитайте журнал снова"));
    // The station is asked anew on a connection of its own: nothing it still owed is taken.
    QVERIFY(spin([this] { return f->stationLogText("123").contains("Соединение с ЦАТС открыто заново"); }));
}

QTEST_MAIN(tst_logdoubts_e2e)
#include "tst_logdoubts_e2e.moc"
