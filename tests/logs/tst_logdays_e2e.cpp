// Archived log reads end to end: the compressed files of the earliest records and of a range of
// days, each day unpacked and converted on its own, cancels and repeated reads.
#include "logse2e_fixture.h"

using namespace logse2e;

class tst_logdays_e2e : public LogReadTest
{
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }
    void archivedRead();
    void archivedCheckFails();
    void archivedKeptAsReceived();
    void archivedCorruptDayNotKept();
    void archivedDaysInPieces();
    void twoStationsAtOnePlace();
    void archivedDayInOneAnswer();
    void cancelAfterFirstDayKeepsIt();
    void cancelAndRepeatWithLateAnswers();
    void converterHangs();
    void strayFramesDuringClosingRequest();
    void closingAnswerComesBeforeTheEnd();
    void anotherReadsEndIgnored();
};

void tst_logdays_e2e::archivedRead()
{
    sim->status.gzipFiles = {stationLogFile(0), stationLogFile(1), stationLogFile(2)};
    const QByteArray gz0 = simGzip(sim->status.gzipFiles[0]);
    sim->status.gzipPieceSize = gz0.size() / 2 + 1;      // files 0 and 1 in two chunks each
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    f->seam.runRealProcesses = true;
    MAINWINDOW &w = connectSim();
    Q_UNUSED(w);
    runRead("action_18", nullptr, false, true);
    QCOMPARE(logAsks(*sim).masks, QList<int>{6});
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 3);
    QCOMPARE(filesUnder(folder, ".html").size(), 3);
    QVERIFY(filesUnder(folder, ".log").isEmpty());
    QCOMPARE(gzlogTitle, QString("Чтение журнала технического состояния оборудования ЦАТС 123"));
    QCOMPARE(gzlogLines.size(), 3);
    for (const QString &line : gzlogLines)
        QVERIFY2(line.endsWith(".html Удачно считан"), qPrintable(line));
    QCOMPARE(f->seam.processes.size(), 6);
    QCOMPARE(f->seam.processes[0].program, QString("./Trelin.exe"));
    QCOMPARE(f->seam.processes[0].timeoutMs, 120000);
    QCOMPARE(f->seam.processes[0].arguments.size(), 6);      // the station reported its zone
    // Every line shown is in the operator action log too.
    QCOMPARE(f->operatorLogRows().filter("Удачно считан").size(), 3);
}

void tst_logdays_e2e::archivedCheckFails()
{
    sim->status.gzipFiles = {stationLogFile(0, true)};
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    f->seam.runRealProcesses = true;
    connectSim();
    runRead("action_18", nullptr, false, true);
    QCOMPARE(gzlogLines.size(), 2);
    QVERIFY(gzlogLines[0].endsWith(".log Ошибка на этапе проверки контрольной суммы"));
    QVERIFY(gzlogLines[1].endsWith(".log Ошибка на этапе преобразования журнала"));
    QCOMPARE(f->seam.processes.size(), 1);
    QCOMPARE(filesUnder(readFolder(techTitle), ".log").size(), 1);
}

void tst_logdays_e2e::archivedKeptAsReceived()
{
    sim->status.gzipFiles = {QByteArray("stdout of the station\n")};
    connectSim();
    runRead("action_18", [](QDialog &d) { d.findChild<QComboBox *>("comboBox_2")->setCurrentIndex(3); }, false, true);
    const QStringList kept = filesUnder(readFolder("STD_OUT текущий"), QString());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(gzlogLines, QStringList{QDir::cleanPath(kept[0]) + " Файл принят успешно"});
    QVERIFY(f->seam.processes.isEmpty());
}

// A day whose file does not unpack did not arrive: its pieces no longer pair with the requests
// (one came twice, or belongs to another day). The read ends in red at once, nothing of that day
// is kept (not even its file that did unpack), the day after it is not asked, and the result
// list names both as not received.
void tst_logdays_e2e::archivedCorruptDayNotKept()
{
    const QByteArray good = simGzip(stationLogFile(1));
    QByteArray bad = simGzip(stationLogFile(0));
    bad.chop(9);
    sim->status.gzipRawFiles = {bad, good};
    f->seam.runRealProcesses = true;
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    connectSim();
    const QDate today = QDate::currentDate();
    runRead("action_18", [today](QDialog &d) {
        d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDate(today.addDays(-2));
        d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDate(today);
    }, false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QCOMPARE(logAsks(*sim).masks, QList<int>{6});
    QVERIFY(filesUnder(readFolder(techTitle), ".gz").isEmpty());
    QVERIFY(filesUnder(readFolder(techTitle), ".html").isEmpty());
    QCOMPARE(gzlogLines, (QStringList{QStringLiteral("Журнал за %1 не получен").arg(today.addDays(-2).toString("dd.MM.yyyy")),
                                      QStringLiteral("Журнал за %1 не получен").arg(today.addDays(-1).toString("dd.MM.yyyy"))}));
    const QString log = f->stationLogText("123");
    QVERIFY(log.contains(QStringLiteral("Файл журнала за %1 не распакован").arg(today.addDays(-2).toString("dd.MM.yyyy"))));
    QVERIFY(log.contains(SERIALPORTS::answerInDoubtText()));
}

// A read by days whose every day's file comes in several answers: each piece lands in its own
// day's file, each day is unpacked and converted on its own, and a day whose file fails the
// check does not stop the days after it.
void tst_logdays_e2e::archivedDaysInPieces()
{
    const QDate first = QDate::currentDate().addDays(-3);
    auto dayFile = [&](int day, bool bad) {
        QByteArray bytes;
        for (int i = 0; i < 40; ++i)
            bytes += simLogRecord(QStringLiteral("%1 10:%2:00|SYS|08|день %3 запись %4")
                                      .arg(first.addDays(day).toString("dd.MM.yyyy"))
                                      .arg(i, 2, 10, QChar('0')).arg(day + 1).arg(i),
                                  bad && i == 30);
        return bytes;
    };
    const QList<QByteArray> day1 = {dayFile(0, false)};
    const QList<QByteArray> day2 = {dayFile(1, false), dayFile(1, true)};
    const QList<QByteArray> day3 = {dayFile(2, false)};
    sim->status.gzipFilesByDay = {{first, day1}, {first.addDays(1), day2}, {first.addDays(2), day3}};
    int smallest = INT_MAX;
    for (const QByteArray &file : day1 + day2 + day3)
        smallest = qMin(smallest, int(simGzip(file).size()));
    sim->status.gzipPieceSize = smallest / 3 + 1;      // three answers a file or more
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    f->seam.runRealProcesses = true;
    connectSim();
    runRead("action_18", [&](QDialog &d) {
        d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDate(first);
        d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDate(first.addDays(3));
    }, false, true);

    QCOMPARE(logAsks(*sim).masks, (QList<int>{6, 6, 6}));
    QVERIFY(logAsks(*sim).next >= 3 * 2);
    const QString folder = readFolder(techTitle);
    const QStringList gz = filesUnder(folder, ".gz");
    QCOMPARE(gz.size(), 4);
    const QList<QPair<int, QByteArray>> expected = {{0, day1[0]}, {1, day2[0]}, {1, day2[1]}, {2, day3[0]}};
    for (int i = 0; i < gz.size(); ++i) {
        const QString rel = gz[i].mid(folder.size());
        QVERIFY2(rel.startsWith(first.addDays(expected[i].first).toString("yyyy/MM_dd/")), qPrintable(rel));
        QVERIFY2(rel.endsWith(QStringLiteral("/%1.gz").arg(i == 2 ? 1 : 0)), qPrintable(rel));
        QFile file(gz[i]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), simGzip(expected[i].second));      // whole, and nothing of another day
    }
    const QStringList pages = filesUnder(folder, ".html");
    QCOMPARE(pages.size(), 3);
    for (int day = 0; day < pages.size(); ++day) {
        const QString page = logsfixture::readText(pages[day]);
        QCOMPARE(page.count(QStringLiteral("день %1 запись").arg(day + 1)), 40);
        QCOMPARE(page.count("день "), 40);
    }
    QCOMPARE(gzlogLines.size(), 5);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 3);
    QCOMPARE(gzlogLines.filter("/1.log Ошибка на этапе проверки контрольной суммы").size(), 1);
    QCOMPARE(gzlogLines.filter("/1.log Ошибка на этапе преобразования журнала").size(), 1);
    QVERIFY(gzlogLines.last().startsWith(first.addDays(2).toString("yyyy/MM_dd/")));
}

// Two stations listed at one address and port, told apart by the station byte: 102's log
// answers and its refusal, and an answer with a station byte no station has, all arriving on
// 101's connection during 101's read, are dropped; 101's read runs whole.
void tst_logdays_e2e::twoStationsAtOnePlace()
{
    sim->status.gzipFiles = {stationLogFile(0), stationLogFile(1)};
    sim->status.gzipPieceSize = simGzip(sim->status.gzipFiles[0]).size() / 2 + 1;
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    f->seam.runRealProcesses = true;
    monitor::addSimStation(*f, *sim, QStringLiteral("101"), 103);
    f->addStation(QStringLiteral("102"), sim->host(), sim->port(), 103, 2);
    MAINWINDOW &w = f->build();
    connectRow(w, 0);
    QCOMPARE(monitor::treeText(w, 0), QStringLiteral(" (Связь есть)"));
    MainWindowPeer::statusTimer(w)->stop();

    auto chunk = [](quint8 station, quint8 last) {
        return StationSim::withCrc(simAnswerFrame(station, 0x46, simAnswerHead(1, last, 0) + QByteArray(40, 'x')));
    };
    int logRequests = 0;
    QByteArray previous;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46 || frame == previous)     // a resent copy is no request
            return;
        previous = frame;
        ++logRequests;
        if (logRequests == 2)
            sim->sendRaw(StationSim::withCrc(StationSim::exceptionAnswer(2, 0x46, 4)));    // 102 refuses
        else if (logRequests <= 3)
            sim->sendRaw(chunk(2, logRequests == 3) + chunk(0, 0));
    });
    // 102's refusal answers nothing it was asked: no box, one line in its log.
    runRead("action_18", nullptr, false, true, {});
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 101 завершено"));
    const QString folder = f->path(QStringLiteral("log/user/UserName_%1/ATSid_101/Журнал %2/")
                                       .arg(MainWindowPeer::userName(w), techTitle));
    const QStringList gz = filesUnder(folder, ".gz");
    QCOMPARE(gz.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(logsfixture::readAll(gz[i]), simGzip(sim->status.gzipFiles[i]));
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 2);
    QCOMPARE(f->stationLogText("102").count("Ответ на чтение журнала без запроса отброшен"), 2);
    QCOMPARE(f->stationLogText("102").count("Ответ ЦАТС без запроса отброшен: Чтение журнала (0xc6)"), 1);
    QVERIFY(!f->stationLogText("101").contains("Чтение журнала прервано"));
}

// Each day's file in one answer: the final answer of a day carries its only piece, and still
// every day lands whole in its own day.
void tst_logdays_e2e::archivedDayInOneAnswer()
{
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {30, 31, 32});
    connectSim();
    runRead("action_18", days(first, 3), false, true);
    QCOMPARE(logAsks(*sim).masks, (QList<int>{6, 6, 6}));
    QCOMPARE(logAsks(*sim).next, 0);
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 3);
    for (int day = 0; day < 3; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(gzlogLines.size(), 3);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 3);
}

// A cancel while day 2 comes in pieces keeps day 1 whole and converted; day 2's incomplete file
// is not written, and its late answer is dropped in the station's log.
void tst_logdays_e2e::cancelAfterFirstDayKeepsIt()
{
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {4, 200});
    sim->status.gzipPieceSize = simGzip(files[0]).size() + 1;     // day 1 in one answer, day 2 in more
    // Well inside the send interval, also on a loaded machine: a request resent meanwhile would be
    // answered twice, and the second answer taken for the next request.
    // Four waits of 2.5 s outlast a 7 s answer: the station is not given up, its requests are resent.
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2500"));
    readWaitMs = 120000;
    connectSim();
    sim->setFailure(StationSim::Failure::Delay, 100);
    runRead("action_18", days(first, 2), false, true, {}, [this] { return sim->status.logNextRequests >= 1; });
    QVERIFY(seen.finished);         // cancelled while day 1 or 2 was coming
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 1);
    checkDayFile(folder, first, files[0]);
    QCOMPARE(gzlogLines.size(), 3);
    QVERIFY(gzlogLines[0].endsWith(".html Удачно считан"));
    QCOMPARE(gzlogLines[2], QStringLiteral("Журнал за %1 не получен").arg(first.addDays(1).toString("dd.MM.yyyy")));
    QVERIFY2(gzlogLines[1].startsWith(first.addDays(1).toString("yyyy/MM_dd/")), qPrintable(gzlogLines[1]));
    QVERIFY(gzlogLines[1].endsWith("/0.gz Принят не полностью, не сохранён"));
    QVERIFY(f->stationLogText("123").contains("Оператор прервал операцию"));
    QVERIFY(spin([this] { return f->stationLogText("123").contains("Ответ на чтение журнала без запроса отброшен"); }));
    QVERIFY(spin([this] { return linkIdle(); }));
    QCOMPARE(filesUnder(folder, ".gz").size(), 1);

    // The same read again at once gets a folder of its own: nothing is appended to the kept day.
    runRead("action_18", days(first, 2), false, true);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    const QStringList day1 = filesUnder(folder + first.toString("yyyy/MM_dd/"), ".gz");
    QCOMPARE(day1.size(), 2);
    QVERIFY(QFileInfo(day1[0]).dir() != QFileInfo(day1[1]).dir());
    for (const QString &gz : day1)
        QCOMPARE(logsfixture::readAll(gz), simGzip(files[0]));
    checkDayFile(folder, first.addDays(1), files[1]);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 2);
}

// The same read started again right after a cancel, while the cancelled read's answer is still
// on its way: that answer is dropped, or the new read goes out on a connection opened anew where
// it cannot come; every day of the new read is whole in its own file.
void tst_logdays_e2e::cancelAndRepeatWithLateAnswers()
{
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1500"));
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {60, 60});
    sim->status.gzipPieceSize = simGzip(files[0]).size() / 3 + 1;     // three answers a day
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->setFailure(StationSim::Failure::Delay, 500);
    runRead("action_18", days(first, 2), false, true, {}, [this] { return sim->status.logNextRequests >= 1; });
    QVERIFY(seen.finished);         // cancelled while day 1 or 2 was coming
    const int firstReadRequests = sim->receivedWithCode(0x46).size();
    runRead("action_18", days(first, 2), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QVERIFY(sim->receivedWithCode(0x46).size() > firstReadRequests);
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 2);
    for (int day = 0; day < 2; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 2);
    QCOMPARE(gzlogLines.size(), 2);
    const QString log = f->stationLogText("123");
    QVERIFY(log.contains("Ответ на чтение журнала без запроса отброшен")
            || log.contains("Ответ ЦАТС на прерванную операцию ещё может прийти: соединение открывается заново"));
}

void tst_logdays_e2e::converterHangs()
{
    sim->status.gzipFiles = {stationLogFile(0)};
    QFile hang(f->path("Trelin.exe"));
    QVERIFY(hang.open(QIODevice::WriteOnly));
    hang.write("#!/bin/sh\nexec sleep 30\n");
    hang.close();
    hang.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f->setSetting("TrelinTimeoutSec", "1");
    f->seam.runRealProcesses = true;
    connectSim();
    QElapsedTimer t;
    t.start();
    runRead("action_18", nullptr, false, true);
    QVERIFY(t.elapsed() < 20000);
    QCOMPARE(f->seam.processes.size(), 1);
    QCOMPARE(f->seam.processes[0].exitCode, int(platform::Seam::ProcessTimedOut));
    QCOMPARE(gzlogLines.size(), 2);
    QVERIFY(f->stationLogText("123").contains("не завершился за 1 с"));
}

// Frames of other stations at the read's address and port (station byte 0, and 2) arrive while a
// day's closing request waits for its answer: they answer nothing, and the read completes.
void tst_logdays_e2e::strayFramesDuringClosingRequest()
{
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {30, 30});
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    auto stray = [](quint8 station) {
        return StationSim::withCrc(simAnswerFrame(station, 0x46, simAnswerHead(1, 1, 0) + QByteArray(20, 'x')));
    };
    int strays = 0;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        const int name = quint8(frame.at(4));
        if (quint8(frame.at(1)) == 0x46 && quint8(frame.at(4 + name + 16)) == 0x08 && strays++ == 0)
            sim->sendRaw(stray(0) + stray(2));
    });
    sim->setFailure(StationSim::Failure::Delay, 50);
    runRead("action_18", days(first, 2), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QVERIFY(strays > 0);
    const QString folder = readFolder(techTitle);
    for (int day = 0; day < 2; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
}

// The station holds the answer to a read's closing request a while: the read is done only once
// that answer came (and the guard after it passed), never before; the next read then runs whole
// and nothing of the first is dropped as unasked.
void tst_logdays_e2e::closingAnswerComesBeforeTheEnd()
{
    // The closing request is not resent while held, also on a loaded machine.
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    const QDate first = QDate::currentDate().addDays(-1);
    const QList<QByteArray> files = serveDays(first, {30});
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    requests::failOnDistinct(*sim, 0x46, 2, StationSim::CodeFailure::Hold);     // the closing request's answer
    bool released = false;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == 0x46 && !released && requests::distinct(*sim, 0x46).size() == 2)
            QTimer::singleShot(600, sim.get(), [&] {
                released = true;
                sim->releaseHeld();
            });
    });
    bool heldAtTheEnd = true;
    beforeReady = [&](const QString &) { heldAtTheEnd = !released; };
    runRead("action_18", days(first, 1), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QVERIFY(!heldAtTheEnd);
    beforeReady = nullptr;
    runRead("action_18", days(first, 1), false, true);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QVERIFY(!f->stationLogText("123").contains("без запроса отброшен"));
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 1);
}

// An end of another log read of the same station (another number) comes while a read runs: the
// read goes on and completes, every day whole.
void tst_logdays_e2e::anotherReadsEndIgnored()
{
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {30, 30});
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    bool told = false;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46 || told)
            return;
        told = true;
        SERIALPORTS::OperationEnd end;
        end.id = link.operationId(sim->atcIdent(), SERIALPORTS::OperationKind::LogRead) + 1000;
        end.station = sim->atcIdent();
        end.kind = SERIALPORTS::OperationKind::LogRead;
        end.outcome = SERIALPORTS::Outcome::Failed;
        end.text = SERIALPORTS::answerInDoubtText();
        emit link.operationEnded(end);
    });
    runRead("action_18", days(first, 2), false, true);
    QVERIFY(told);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    const QString folder = readFolder(techTitle);
    for (int day = 0; day < 2; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
}

QTEST_MAIN(tst_logdays_e2e)
#include "tst_logdays_e2e.moc"
