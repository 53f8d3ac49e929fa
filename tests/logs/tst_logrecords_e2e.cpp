// Log reads of records end to end: pages of the earliest records, of the current day and of a free
// range, empty and refused reads, the saved pages and their opener, the deletion of a day, and
// other stations' answers during a read.
#include "logse2e_fixture.h"

using namespace logse2e;

class tst_logrecords_e2e : public LogReadTest
{
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }
    void plainReadThreeDays();
    void demoCurrentDay();
    void freeRangeOnePage();
    void emptyRead();
    void dayAgainKeepsRows();
    void stationRefusesRead();
    void rejectedDialogSendsNothing();
    void operatorCancels();
    void deleteDay();
    void savedLogs();
    void savedLogOpener_data();
    void savedLogOpener();
    void firstPageNotOpened();
    void noStationNoAction();
    void otherStationsAnswersDropped();
    void dialogOpenAnswersMoveNothing();
};

void tst_logrecords_e2e::plainReadThreeDays()
{
    sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|день один а", "01.03.2024 11:00:00|FXS001|02|день один <б>",
                              "02.03.2024 10:00:00|SYS|08|день два", "02.03.2024 12:00:00|SYS|16|день два б",
                              "03.03.2024 09:00:00|SYS|04|день три"};
    sim->status.badChecksumRecords = {3};
    sim->status.recordsPerPart = 2;
    connectSim();
    f->seam.answerUrl();
    runRead("action_6", nullptr);       // the earliest records: one page per record day
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QCOMPARE(seen.label4, QString("Имя журнала: \"Журнал технического состояния оборудования\""));
    QVERIFY(seen.label5.isEmpty());                 // the earliest records show no range

    QVERIFY(spin([this] { return sim->status.logClosingRequests > 0; }));     // sent as the read ends
    const LogAsks asked = logAsks(*sim);
    QCOMPARE(asked.masks, QList<int>{1});
    QCOMPARE(asked.next, 2);
    QCOMPARE(asked.closing, 1);
    const QStringList pages = filesUnder(readFolder(techTitle), ".html");
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages[0].endsWith("/2024.03.01.html"));
    QCOMPARE(QFileInfo(pages[0]).dir(), QFileInfo(pages[2]).dir());
    QVERIFY(QFileInfo(pages[0]).dir().dirName().startsWith(QDate::currentDate().toString("yyyyMMdd_")));
    const QString p1 = logsfixture::readText(pages[0]);
    const QString p2 = logsfixture::readText(pages[1]);
    const QString p3 = logsfixture::readText(pages[2]);
    QVERIFY(p1.contains("Следующий журнал") && !p1.contains("Предыдущий журнал"));
    QVERIFY(p2.contains("Следующий журнал") && p2.contains("Предыдущий журнал"));
    QVERIFY(!p3.contains("Следующий журнал") && p3.contains("Предыдущий журнал"));
    QVERIFY(p1.contains(rowOf("01.03.2024 11:00:00|FXS001|02|день один <б>") + "\n"));
    QVERIFY(p1.contains("&lt;б&gt;"));
    QVERIFY(p2.contains(rowOf("02.03.2024 12:00:00|SYS|16|день два б", true) + "\n"));
    QVERIFY(p2.contains("bgcolor='orange'"));

    QCOMPARE(f->seam.urls.size(), 1);
    QCOMPARE(QFileInfo(f->seam.urls[0].toLocalFile()).canonicalFilePath(), QFileInfo(pages[0]).canonicalFilePath());
    QVERIFY(f->stationLogText("123").contains("Имя журнала: \"Журнал технического состояния оборудования\"."));
}

// The demo station's logs hold records of the current day of its clock, which the read "for the
// current day" asks for, whatever the workstation's own day: both run in the zone, -12 or 14 h,
// whose day is not the workstation's (Moscow) day at this hour.
void tst_logrecords_e2e::demoCurrentDay()
{
    const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
    const int zone = utcHour >= 10 && utcHour < 21 ? 14 : -12;
    f->setSetting("MSK_timeZone", QString::number(zone));
    sim->status.clockZoneHours = zone;
    simFillDemoLogs(sim->status);
    connectSim();
    f->seam.answerUrl();
    runRead("action_30", nullptr);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    const QStringList pages = filesUnder(readFolder(techTitle), ".html");
    QCOMPARE(pages.size(), 1);
    QVERIFY(logsfixture::readText(pages[0]).count("<tr><td>") > 0);
    QCOMPARE(f->seam.urls.size(), 1);
}

void tst_logrecords_e2e::freeRangeOnePage()
{
    sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|a", "02.03.2024 10:00:00|SYS|08|b",
                              "03.03.2024 10:00:00|SYS|08|c"};
    connectSim();
    f->seam.answerUrl();
    runRead("action", [](QDialog &d) {
        d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDateTime(QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
    });
    const QStringList pages = filesUnder(readFolder(techTitle), ".html");
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].endsWith("/20240301_000000__20240304_000000.html"));
    QCOMPARE(logsfixture::readText(pages[0]).count("<tr><td>"), 3);
    QCOMPARE(seen.label5, QString("c 01.03.2024 00:00:00 по 04.03.2024 00:00:00"));
    const QByteArray request = sim->receivedWithCode(0x46).first();
    QCOMPARE(request.mid(4 + 1 + 3 + 1, 12), QByteArray::fromHex("180301000000" "180304000000"));
}

void tst_logrecords_e2e::emptyRead()
{
    connectSim();
    runRead("action_6", nullptr, false, false, {"OK"});
    QVERIFY(seen.finished);
    QVERIFY(seen.label5.isEmpty());                 // the earliest records show no range
    bool warned = false;
    for (const auto &box : f->seam.boxes)
        warned = warned || (box.title == "ВЕЛМАР" && box.text == "Запрошенный журнал пуст");
    QVERIFY(warned);
    QVERIFY(!QFileInfo::exists(readFolder(techTitle)));
    QVERIFY(f->seam.urls.isEmpty());
    QCOMPARE(logAsks(*sim).masks, QList<int>{1});
}

void tst_logrecords_e2e::dayAgainKeepsRows()
{
    sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|первый", "02.03.2024 10:00:00|SYS|08|второй",
                              "01.03.2024 23:00:00|SYS|08|снова первый"};
    sim->status.recordsPerPart = 3;     // in one part: parts never go back before the last record taken
    connectSim();
    f->seam.answerUrl();
    runRead("action_6", nullptr);
    const QStringList pages = filesUnder(readFolder(techTitle), ".html");
    QCOMPARE(pages.size(), 2);
    const QString p1 = logsfixture::readText(pages[0]);
    QVERIFY(p1.contains("первый"));
    QVERIFY(p1.contains("снова первый"));
}

void tst_logrecords_e2e::stationRefusesRead()
{
    MAINWINDOW &w = connectSim();
    // No status poll may take the one refusal meant for the read.
    MainWindowPeer::statusTimer(w)->stop();
    QVERIFY(spin([this] { return linkIdle(); }));
    sim->setFailure(StationSim::Failure::Exception, 5, 1);
    runRead("action_30", nullptr, false, false, {"OK", "OK"});   // the station's error, nothing received
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QCOMPARE(seen.label5, QString("ЦАТС ответила ошибкой 'Отказ выполнения запроса'"));
    QVERIFY(f->stationLogText("123").contains("ЦАТС ответила ошибкой 'Отказ выполнения запроса'.</b>"));
    // Never read, so never found empty.
    QStringList texts;
    for (const auto &box : qAsConst(f->seam.boxes))
        texts << box.text;
    QVERIFY2(texts.contains("Чтение журнала прервано: ни одной записи не принято"), qPrintable(texts.join('|')));
    QVERIFY(!texts.contains("Запрошенный журнал пуст"));
}

void tst_logrecords_e2e::rejectedDialogSendsNothing()
{
    sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|a"};
    MAINWINDOW &w = connectSim();
    f->seam.answerDialog([](QDialog &d) {
        d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
        return d.result();
    });
    MainWindowPeer::action(w, "action")->trigger();
    QVERIFY(!MainWindowPeer::logReader(w).isReadActive());   // a stale answer is not collected
    QTest::qWait(500);
    QVERIFY(sim->receivedWithCode(0x46).isEmpty());
    QCOMPARE(f->seam.dialogs.size(), 2);            // login, request; no wait window
}

void tst_logrecords_e2e::operatorCancels()
{
    connectSim();
    sim->setFailure(StationSim::Failure::Silent);
    runRead("action_30", nullptr, true, false, {"OK"});          // nothing received
    QCOMPARE(f->seam.boxes.last().text, QString("Чтение журнала прервано: ни одной записи не принято"));
    QVERIFY(f->stationLogText("123").contains("Оператор прервал операцию"));
    QVERIFY(!f->stationLogText("123").contains("<b>Имя журнала: \"Журнал технического состояния оборудования\".</b>"));
}

void tst_logrecords_e2e::deleteDay()
{
    MAINWINDOW &w = connectSim();
    f->seam.answerDialog([this](QDialog &d) {
        d.findChild<QComboBox *>("comboBox_2")->setCurrentIndex(1);
        d.findChild<QDateTimeEdit *>("dateTimeEdit")->setDate(QDate(2024, 3, 5));
        f->seam.answerBox(QStringLiteral("Нет"));
        d.findChild<QPushButton *>("pushButton_request")->click();
        f->seam.answerBox(QStringLiteral("Да"));
        f->seam.answerBox(QStringLiteral("OK"));    // the station's answer
        d.findChild<QPushButton *>("pushButton_request")->click();
        d.findChild<QPushButton *>("pushButton_close")->click();
        return d.result();
    });
    sim->ordinary.logDays["SipServer"] = {QDate(2024, 3, 5)};
    MainWindowPeer::action(w, "action_32")->trigger();
    QVERIFY(spin([this] { return !sim->receivedWithCode(0x56).isEmpty() && linkIdle(); }));
    QCOMPARE(requests::distinct(*sim, 0x56).size(), 1);
    QCOMPARE(sim->receivedWithCode(0x56).first().mid(4, 13), QByteArray::fromHex("18030509") + "SipServer");
    QCOMPARE(sim->ordinary.deletedLogs.size(), 1);
    const QString rows = f->operatorLogRows().join('\n');
    for (const char *text : {"Открытие окна 'Удаление журналов ЦАТС 123", "Удаление журнала ЦАТС",
                             "Оператор отменил действие", "Оператор подтвердил действие",
                             "Журнал за выбранные сутки может быть удален", "Закрытие окна 'Удаление журналов ЦАТС'"})
        QVERIFY2(rows.contains(QString::fromUtf8(text)), text);
}

void tst_logrecords_e2e::savedLogs()
{
    MAINWINDOW &w = connectSim();
    const QString chosen = f->path("chosen.html");
    f->seam.answerFile(chosen);
    f->seam.answerUrl();
    MainWindowPeer::action(w, "action_24")->trigger();
    QCOMPARE(f->seam.files.size(), 1);
    QCOMPARE(QDir(f->seam.files[0].dir).canonicalPath(),
             QDir(readFolder("устанавливаемых соединений")).canonicalPath());
    QCOMPARE(f->seam.files[0].filter, QString("*.html *.htm"));
    QCOMPARE(f->seam.urls, QList<QUrl>{QUrl::fromLocalFile(chosen)});
    f->seam.answerFile(QString());
    MainWindowPeer::action(w, "action_21")->trigger();        // cancelled chooser
    QVERIFY(f->seam.files[1].dir.contains("Журнал действий операторов"));
    QCOMPARE(f->seam.urls.size(), 1);
    // No program opens the page: the operator is told where it is, once the opener has given up.
    f->seam.answerFile(chosen);
    f->seam.answerUrl(false);
    f->seam.answerBox(QStringLiteral("OK"));
    const int boxes = f->seam.boxes.size();
    MainWindowPeer::action(w, "action_24")->trigger();
    QCOMPARE(f->seam.urls.size(), 2);
    QVERIFY(spin([&] { return f->seam.boxes.size() > boxes; }));
    QVERIFY(f->seam.boxes.last().text.contains(chosen));
    QVERIFY(f->seam.boxes.last().text.startsWith("Страница не открылась в браузере"));
}

// A real opener, not waited for: one that gives up later (once the test lets it) brings the box when
// it ends, and the main log tells the page's start and then its failure; one that hands it on
// brings nothing.
void tst_logrecords_e2e::savedLogOpener_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("fails");
    QTest::newRow("gives up later") << "until [ -e \"$LETGO\" ]; do sleep 0.05; done; exit 3" << true;
    QTest::newRow("hands it on") << "exit 0" << false;
}

void tst_logrecords_e2e::savedLogOpener()
{
    QFETCH(QString, script);
    QFETCH(bool, fails);
    MAINWINDOW &w = f->build();
    const QString opener = f->path("opener");
    {
        QFile file(opener);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nLETGO='" + f->path("letgo") + "'\n" + script + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    f->seam.urlOpener = opener;
    const QString chosen = f->path("chosen.html");
    f->seam.answerFile(chosen);
    if (fails)
        f->seam.answerBox(QStringLiteral("OK"));
    MainWindowPeer::action(w, "action_21")->trigger();
    QCOMPARE(f->seam.urls, QList<QUrl>{QUrl::fromLocalFile(chosen)});
    QCOMPARE(f->seam.openers.size(), 1);
    QVERIFY(f->seam.openers[0]);                    // still running: the window goes on
    QVERIFY(f->seam.boxes.isEmpty());
    const QString started = QStringLiteral("| openHtmlLog | Открытие журнала '%1' в браузере ").arg(chosen);
    const QString failed = QStringLiteral("| openHtmlLog error | Открытие журнала '%1' в браузере не удалось").arg(chosen);
    QVERIFY(f->mainLogText().contains(started));
    QVERIFY(!f->mainLogText().contains(failed));

    QVERIFY(logsfixture::writeAll(f->path("letgo"), QByteArray()));
    QVERIFY(spin([this] { return f->seam.openers[0].isNull(); }, 60000));     // it has ended
    if (fails)
        QVERIFY(spin([this] { return !f->seam.boxes.isEmpty(); }));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f->seam.boxes.size(), fails ? 1 : 0);
    const QString log = f->mainLogText();
    QCOMPARE(log.contains(failed), fails);
    QVERIFY(log.indexOf(started) < log.lastIndexOf(failed) || !fails);
    if (fails) {
        QCOMPARE(f->seam.boxes[0].text,
                 QStringLiteral("Страница не открылась в браузере. Откройте её сами:\n") + chosen);
        QVERIFY(f->operatorLogRows().join('\n').contains("в браузере не удалось"));
    }
}

// The first page of a read that no program opens: the box names it.
void tst_logrecords_e2e::firstPageNotOpened()
{
    sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|a"};
    connectSim();
    f->seam.answerUrl(false);
    runRead("action_6", nullptr, false, false, {"OK"});
    QVERIFY(seen.finished);
    QCOMPARE(f->seam.urls.size(), 1);
    const QString page = f->seam.urls[0].toLocalFile();
    QVERIFY(spin([this] { return !f->seam.boxes.isEmpty() && f->seam.boxes.last().text.contains("Откройте"); }));
    QCOMPARE(f->seam.boxes.last().text, QStringLiteral("Страница не открылась в браузере. Откройте её сами:\n") + page);
    const QString log = f->mainLogText();
    QVERIFY(log.contains(QStringLiteral("| Open URL | Открытие файла '")));
    QVERIFY(log.contains(QStringLiteral("| Open URL error | Открытие файла '")));
}

void tst_logrecords_e2e::noStationNoAction()
{
    MAINWINDOW &w = f->build();      // an empty station list
    for (const char *slot : {"pushButton_4_clicked", "pushButton_readCur24hours_clicked", "pushButton_readFirstsRecs",
                             "pushButton_read24hours_clicked", "pushButton_delLogs", "pushButton_openLogTechStatus",
                             "pushButton_openLogConnect", "pushButton_openLogBSSSY"})
        QVERIFY(QMetaObject::invokeMethod(&w, slot));
    QVERIFY(f->seam.dialogs.isEmpty());
    QVERIFY(f->seam.files.isEmpty());
    QVERIFY(f->seam.boxes.isEmpty());
    // The operator action log needs no station.
    f->seam.answerFile(QString());                 // the chooser is cancelled
    QVERIFY(QMetaObject::invokeMethod(&w, "pushButton_openOperatorLog"));
    QCOMPARE(f->seam.files.size(), 1);
}

// While one station's log read runs, answers of another station (whose log was read before, so
// it keeps its log mask) neither move the read on nor reach its pages.
void tst_logrecords_e2e::otherStationsAnswersDropped()
{
    // The answers' delay stays well inside the send interval, also on a loaded machine: a request
    // resent meanwhile would be answered twice.
    // Four waits of 2.5 s outlast a 7 s answer: the station is not given up, its requests are resent.
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2500"));
    readWaitMs = 120000;
    StationSim other;
    other.status.logRecords = QStringList{"01.03.2024 09:00:00|SYS|08|своя запись другой"};
    sim->status.recordsPerPart = 2;
    MAINWINDOW &w = twoStationsAfterOthersRead(other);
    QVERIFY(seen.finished);

    // Station 123's read: its answers come late, and meanwhile station 456 sends log answers.
    MainWindowPeer::selectATCRow(w, 0);
    sim->setFailure(StationSim::Failure::Delay, 100);     // within the send timer: no resend
    const QByteArray stray = StationSim::withCrc(simAnswerFrame(
        StationSim::DefaultStationByte, 0x46,
        simAnswerHead(1, 0, 1) + simLogRecord(QStringLiteral("01.03.2024 10:30:00|SYS|08|чужая запись"))));
    int strays = 0;
    connect(sim.get(), &StationSim::frameReceived, &other, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == 0x46 && strays < 3) {
            ++strays;
            other.sendRaw(stray + stray);
        }
    });
    f->seam.answerUrl();
    runRead("action_6", nullptr);
    QVERIFY(seen.finished);
    QVERIFY(spin([this] { return sim->status.logClosingRequests > 0; }));      // sent as the read ends
    QCOMPARE(logAsks(*sim).next, 1);                // two parts: one next-part request, no more
    QCOMPARE(logAsks(*sim).closing, 1);
    QCOMPARE(strays, 3);                            // the third came with the closing request
    const QStringList pages = stationPages();
    QCOMPARE(pages.size(), 1);
    const QString page = logsfixture::readText(pages[0]);
    QCOMPARE(page.count("<tr><td>"), 3);
    QVERIFY(!page.contains("чужая"));
    QVERIFY(spin([&] { return f->stationLogText("456").count("Ответ на чтение журнала без запроса отброшен") == 6; }));
}

// While the request dialog of station 123 is open, log answers of station 456, whose read ran
// before, reach nothing: no request goes to 123 before the operator confirms, each is dropped in
// 456's log, and 123's read then runs whole.
void tst_logrecords_e2e::dialogOpenAnswersMoveNothing()
{
    StationSim other;
    other.status.logRecords = QStringList{"01.03.2024 09:00:00|SYS|08|запись другой"};
    sim->status.recordsPerPart = 1;
    MAINWINDOW &w = twoStationsAfterOthersRead(other);
    QVERIFY(seen.finished);
    QVERIFY(spin([&] { return other.status.logClosingRequests > 0; }));

    MainWindowPeer::selectATCRow(w, 0);
    auto answer = [](quint8 last) {
        return StationSim::withCrc(simAnswerFrame(
            StationSim::DefaultStationByte, 0x46,
            simAnswerHead(1, last, 1) + simLogRecord(QStringLiteral("01.03.2024 10:30:00|SYS|08|чужая запись"))));
    };
    int sentWhileOpen = -1;
    bool droppedWhileOpen = false;
    f->seam.answerUrl();
    runRead("action_6", [&](QDialog &) {
        other.sendRaw(answer(0) + answer(0) + answer(0) + answer(1));
        droppedWhileOpen = spin([&] {
            return f->stationLogText("456").count("Ответ на чтение журнала без запроса отброшен") == 4;
        });
        QTest::qWait(300);
        sentWhileOpen = sim->receivedWithCode(0x46).size();
    });
    QVERIFY(droppedWhileOpen);
    QCOMPARE(sentWhileOpen, 0);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    QVERIFY(spin([this] { return sim->status.logClosingRequests > 0; }));
    QCOMPARE(logAsks(*sim).next, 2);
    QCOMPARE(logAsks(*sim).closing, 1);
    const QStringList pages = stationPages();
    QCOMPARE(pages.size(), 1);
    const QString page = logsfixture::readText(pages[0]);
    QCOMPARE(page.count("<tr><td>"), 3);
    QVERIFY(!page.contains("чужая"));
}

QTEST_MAIN(tst_logrecords_e2e)
#include "tst_logrecords_e2e.moc"
