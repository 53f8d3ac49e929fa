// Log reading end to end: the real MAINWINDOW against the station simulator over TCP, every
// dialog, box, file chooser, URL and converter run going through the test seam.
#include "../mainwindow/monitor_fixture.h"
#include "logs_fixture.h"

#include "frame/logrecord.h"
#include "logs/logrequest.h"
#include "station-sim/sim_status.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int waitMs = 15000;
const QString techTitle = QStringLiteral("технического состояния оборудования");

// Runs the event loop until cond holds or the time is up.
template <typename Cond>
bool spin(Cond cond, int ms = waitMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QTest::qWait(10);
    return cond();
}

QByteArray koi8(const QString &text) { return QTextCodec::codecForName("KOI8-R")->fromUnicode(text); }

QString rowOf(const QString &text, bool bad = false)
{
    const QByteArray bytes = koi8(text);
    QByteArray sum = logrecord::textChecksum(bytes);
    if (bad)
        sum = logrecord::byteToHex(quint8(sum.toInt(nullptr, 16) + 1));
    return logrecord::recordRow(bytes, sum);
}

QByteArray stationLogFile(int n, bool bad = false)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += simLogRecord(QStringLiteral("01.03.2024 10:00:%1|SYS|08|файл %2 запись %3")
                                  .arg(i, 2, 10, QChar('0')).arg(n).arg(i),
                              bad && i == 1);
    return bytes;
}

// A station too slow for the link's wait, made so without depending on the machine's speed: it
// holds the answer to each log request until the link has sent the request again, and the link
// is made to resend at once by moving its clock on by the request's wait. The copy is answered
// right behind the held answer (or lost, when the station ignores repeats).
void answerLogRequestsAfterResend(StationSim &sim, SERIALPORTS &link)
{
    auto previous = std::make_shared<QByteArray>();
    QObject::connect(&sim, &StationSim::frameReceived, &sim, [&sim, &link, previous](const QByteArray &frame) {
        if (frame.size() < 2 || quint8(frame.at(1)) != 0x46)
            return;
        if (frame == *previous) {
            sim.releaseHeld();
            return;
        }
        *previous = frame;
        sim.setFailure(StationSim::Failure::Hold, 0, 1);       // this request's answer
        RequestQueue::Request flying;
        if (link.queue().inFlightTo(sim.atcIdent(), &flying)) {
            link.advanceClock(link.queue().waitMs(sim.atcIdent(), flying.minWaitMs));
            link.writeByTimer();
        }
    });
}

struct WaitWindowSeen
{
    QString label1;
    QString label3;
    QString label4;
    QString label5;
    bool finished = false;
};

} // namespace

class tst_logs_e2e : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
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
    void archivedRead();
    void archivedCheckFails();
    void archivedKeptAsReceived();
    void archivedCorruptDayNotKept();
    void archivedDaysInPieces();
    void otherStationsAnswersDropped();
    void archivedDayInOneAnswer();
    void refusedDayKeepsDaysBefore();
    void cancelAfterFirstDayKeepsIt();
    void cancelAndRepeatWithLateAnswers();
    void dialogOpenAnswersMoveNothing();
    void twoStationsAtOnePlace();
    void lostStationEndsRead_data();
    void lostStationEndsRead();
    void converterHangs();
    void noStationNoAction();
    void slowStationReadsEveryDay_data();
    void slowStationReadsEveryDay();
    void lostStationsLateAnswersNotTaken();
    void strayFramesDuringClosingRequest();
    void refusedClosingRequestEndsOnce();
    void refusedStatusPollLeavesReadRunning();
    void closingAnswerComesBeforeTheEnd();
    void shortLogAnswerKeepsDaysBefore();
    void duplicateAnswerLeavesDayOut_data();
    void duplicateAnswerLeavesDayOut();
    void slowSpell_data();
    void slowSpell();
    void anotherReadsEndIgnored();

private:
    MAINWINDOW &connectSim();
    // Stations 123 (the simulator, three records) and 456 (`other`, at another address), both
    // up; 456's log read ran first, complete, so it keeps its log mask.
    MAINWINDOW &twoStationsAfterOthersRead(StationSim &other);
    // Runs a read command: the dialog is handed to `fill` (which sets it up), confirmed with
    // "Да"; the wait window is closed with "Готово" once finished (or "Отмена" when cancel).
    // `boxesAfter` answers the boxes that follow the confirmation, in order.
    // `cancelWhen`, when given, presses "Отмена" as soon as it holds.
    void runRead(const char *action, std::function<void(QDialog &)> fill, bool cancel = false, bool archived = false,
                 const QStringList &boxesAfter = {}, std::function<bool()> cancelWhen = nullptr);
    // A read by days from `first`: day files of `records[i]` records each, cut into pieces of
    // `pieceSize` bytes (0: one answer a file); the converter is the real one.
    QList<QByteArray> serveDays(const QDate &first, const QList<int> &records, int pieceSize = 0);
    static std::function<void(QDialog &)> days(const QDate &first, int count);
    void checkDayFile(const QString &folder, const QDate &day, const QByteArray &plain);
    QString readFolder(const QString &title) const;
    QStringList filesUnder(const QString &folder, const QString &suffix) const;

    std::unique_ptr<MwFixture> f;
    std::unique_ptr<StationSim> sim;
    WaitWindowSeen seen;
    // Runs as "Готово" is about to be pressed, with the wait window's first line.
    std::function<void(const QString &)> beforeReady;
    int readWaitMs = waitMs;            // how long a read may take to finish
    QStringList gzlogLines;
    QString gzlogTitle;
};

void tst_logs_e2e::init()
{
    f.reset(new MwFixture);
    sim.reset(new StationSim);
    seen = WaitWindowSeen();
    beforeReady = nullptr;
    readWaitMs = waitMs;
    gzlogLines.clear();
    gzlogTitle.clear();
}

void tst_logs_e2e::cleanup()
{
    f.reset();
    sim.reset();
}

MAINWINDOW &tst_logs_e2e::connectSim()
{
    monitor::addSimStation(*f, *sim, QStringLiteral("123"), 103);
    MAINWINDOW &w = f->build();
    monitor::connectStation(*f, w, 0);
    if (!spin([&] { return monitor::treeText(w, 0) == QStringLiteral(" (Связь есть)"); }))
        qWarning("station did not come up");
    return w;
}

MAINWINDOW &tst_logs_e2e::twoStationsAfterOthersRead(StationSim &other)
{
    other.setStationType(103);
    other.status.stationType = 103;
    if (!other.listen(0, QHostAddress(QStringLiteral("127.0.0.2"))))
        qWarning("the second station does not listen");
    sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|первая", "01.03.2024 11:00:00|SYS|08|вторая",
                                         "01.03.2024 12:00:00|SYS|08|третья"};
    monitor::addSimStation(*f, *sim, QStringLiteral("123"), 103);
    f->addStation(QStringLiteral("456"), other.host(), other.port(), 103);
    MAINWINDOW &w = f->build();
    for (int row : {0, 1}) {
        monitor::connectStation(*f, w, row);
        if (!spin([&] { return monitor::treeText(w, row) == QStringLiteral(" (Связь есть)"); }))
            qWarning("station %d did not come up", row);
    }
    f->seam.answerUrl();
    runRead("action_6", nullptr);                  // station 456's own read, complete
    // Its closing request goes out after the read's end, on a send tick: its answer is in before
    // the test goes on, or it would be one more answer of 456 dropped in what the test counts.
    if (!spin([&] {
            return other.status.logClosingRequests == 1
                   && !MainWindowPeer::serialPorts(w).queue().inFlightTo(other.atcIdent());
        }))
        qWarning("station 456's closing request was not answered");
    return w;
}

QString tst_logs_e2e::readFolder(const QString &title) const
{
    return f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/Журнал %2/")
                       .arg(MainWindowPeer::userName(*f->window), title));
}

QStringList tst_logs_e2e::filesUnder(const QString &folder, const QString &suffix) const
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (suffix.isEmpty() ? !QFileInfo(path).fileName().contains('.') : path.endsWith(suffix))
            found << path;
    }
    found.sort();
    return found;
}

void tst_logs_e2e::runRead(const char *action, std::function<void(QDialog &)> fill, bool cancel, bool archived,
                           const QStringList &boxesAfter, std::function<bool()> cancelWhen)
{
    MAINWINDOW &w = *f->window;
    f->seam.answerDialog([fill](QDialog &d) {
        if (fill)
            fill(d);
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f->seam.answerBox(QStringLiteral("Да"));
    for (const QString &answer : boxesAfter)
        f->seam.answerBox(answer);
    f->seam.answerDialog([this, cancel, cancelWhen](QDialog &bar) {
        auto text = [&bar](const char *name) { return bar.findChild<QLabel *>(QLatin1String(name))->text(); };
        QPushButton *ready = bar.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
        if (cancelWhen) {
            seen.finished = spin(cancelWhen);
            bar.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
            seen.label1 = text("label");
            return int(QDialog::Rejected);
        }
        if (cancel) {
            bar.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
            return int(QDialog::Rejected);
        }
        seen.finished = spin([ready] { return ready->isEnabled(); }, readWaitMs);
        seen.label1 = text("label");
        seen.label4 = text("label_4");
        seen.label5 = text("label_5");
        if (beforeReady) {
            beforeReady(seen.label1);
            seen.label1 = text("label");        // it may have waited for a later end
            seen.label5 = text("label_5");
        }
        seen.label3 = text("label_3");
        ready->click();
        return int(QDialog::Accepted);
    });
    if (archived)   // the message list of an archived read
        f->seam.answerDialog([this](QDialog &d) {
            gzlogTitle = d.windowTitle();
            gzlogLines = d.findChild<QTextEdit *>("textEdit")->toPlainText().split('\n');
            return int(QDialog::Rejected);
        });
    MainWindowPeer::action(w, action)->trigger();
    // A station's error box is shown from the event loop and may come after the wait window has
    // closed: every box answered here has come before the test looks on.
    spin([this] { return f->seam.pendingBoxAnswers() == 0; });
}

void tst_logs_e2e::plainReadThreeDays()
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

    QCOMPARE(sim->status.logMasks, QList<int>{1});
    QCOMPARE(sim->status.logNextRequests, 2);
    QVERIFY(spin([this] { return sim->status.logClosingRequests == 1; }));     // sent as the read ends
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
void tst_logs_e2e::demoCurrentDay()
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

void tst_logs_e2e::freeRangeOnePage()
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

void tst_logs_e2e::emptyRead()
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
    QCOMPARE(sim->status.logMasks, QList<int>{1});
}

void tst_logs_e2e::dayAgainKeepsRows()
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

void tst_logs_e2e::stationRefusesRead()
{
    MAINWINDOW &w = connectSim();
    // No status poll may take the one refusal meant for the read.
    MainWindowPeer::statusTimer(w)->stop();
    QTest::qWait(600);
    sim->setFailure(StationSim::Failure::Exception, 5, 1);
    runRead("action_30", nullptr, false, false, {"OK", "OK"});   // the station's error, the empty read
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QVERIFY(f->stationLogText("123").contains("Чтение журнала прервано"));
}

void tst_logs_e2e::rejectedDialogSendsNothing()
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

void tst_logs_e2e::operatorCancels()
{
    connectSim();
    sim->setFailure(StationSim::Failure::Silent);
    runRead("action_30", nullptr, true, false, {"OK"});          // the empty read
    QCOMPARE(f->seam.boxes.last().text, QString("Запрошенный журнал пуст"));
    QVERIFY(f->stationLogText("123").contains("Оператор прервал операцию"));
    QVERIFY(!f->stationLogText("123").contains("<b>Имя журнала: \"Журнал технического состояния оборудования\".</b>"));
}

void tst_logs_e2e::deleteDay()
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
    QVERIFY(spin([this] { return sim->receivedWithCode(0x56).size() == 1; }));
    QTest::qWait(300);
    QCOMPARE(sim->receivedWithCode(0x56).size(), 1);
    QCOMPARE(sim->receivedWithCode(0x56).first().mid(4, 13), QByteArray::fromHex("18030509") + "SipServer");
    QCOMPARE(sim->ordinary.deletedLogs.size(), 1);
    const QString rows = f->operatorLogRows().join('\n');
    for (const char *text : {"Открытие окна 'Удаление журналов ЦАТС 123", "Удаление журнала ЦАТС",
                             "Оператор отменил действие", "Оператор подтвердил действие",
                             "Журнал за выбранные сутки может быть удален", "Закрытие окна 'Удаление журналов ЦАТС'"})
        QVERIFY2(rows.contains(QString::fromUtf8(text)), text);
}

void tst_logs_e2e::savedLogs()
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

// A real opener, not waited for: one that gives up after seconds brings the box when it ends, and
// the main log tells the page's start and then its failure; one that hands it on brings nothing.
void tst_logs_e2e::savedLogOpener_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("fails");
    QTest::newRow("gives up after 5 s") << "sleep 5; exit 3" << true;
    QTest::newRow("hands it on") << "exit 0" << false;
}

void tst_logs_e2e::savedLogOpener()
{
    QFETCH(QString, script);
    QFETCH(bool, fails);
    MAINWINDOW &w = f->build();
    const QString opener = f->path("opener");
    {
        QFile file(opener);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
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
void tst_logs_e2e::firstPageNotOpened()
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

void tst_logs_e2e::archivedRead()
{
    sim->status.gzipFiles = {stationLogFile(0), stationLogFile(1), stationLogFile(2)};
    const QByteArray gz0 = simGzip(sim->status.gzipFiles[0]);
    sim->status.gzipPieceSize = gz0.size() / 2 + 1;      // files 0 and 1 in two chunks each
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    f->seam.runRealProcesses = true;
    MAINWINDOW &w = connectSim();
    Q_UNUSED(w);
    runRead("action_18", nullptr, false, true);
    QCOMPARE(sim->status.logMasks, QList<int>{6});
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

void tst_logs_e2e::archivedCheckFails()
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

void tst_logs_e2e::archivedKeptAsReceived()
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
void tst_logs_e2e::archivedCorruptDayNotKept()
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
    QCOMPARE(sim->status.logMasks, QList<int>{6});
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
void tst_logs_e2e::archivedDaysInPieces()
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

    QCOMPARE(sim->status.logMasks, (QList<int>{6, 6, 6}));
    QVERIFY(sim->status.logNextRequests >= 3 * 2);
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

// While one station's log read runs, answers of another station (whose log was read before, so
// it keeps its log mask) neither move the read on nor reach its pages.
void tst_logs_e2e::otherStationsAnswersDropped()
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
    QCOMPARE(sim->status.logNextRequests, 1);       // two parts: one next-part request, no more
    QVERIFY(spin([this] { return sim->status.logClosingRequests == 1; }));     // sent as the read ends
    QCOMPARE(strays, 3);                            // the third came with the closing request
    const QStringList pages = filesUnder(f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/")
                                                     .arg(MainWindowPeer::userName(w))), ".html");
    QCOMPARE(pages.size(), 1);
    const QString page = logsfixture::readText(pages[0]);
    QCOMPARE(page.count("<tr><td>"), 3);
    QVERIFY(!page.contains("чужая"));
    QVERIFY(spin([&] { return f->stationLogText("456").count("Ответ на чтение журнала без запроса отброшен") == 6; }));
}

QList<QByteArray> tst_logs_e2e::serveDays(const QDate &first, const QList<int> &records, int pieceSize)
{
    QList<QByteArray> files;
    for (int day = 0; day < records.size(); ++day) {
        QByteArray bytes;
        for (int i = 0; i < records[day]; ++i)
            bytes += simLogRecord(QStringLiteral("%1 10:%2:%3|SYS|08|день %4 запись %5")
                                      .arg(first.addDays(day).toString("dd.MM.yyyy"))
                                      .arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'))
                                      .arg(day + 1).arg(i));
        files << bytes;
        sim->status.gzipFilesByDay.insert(first.addDays(day), {bytes});
    }
    sim->status.gzipPieceSize = pieceSize > 0 ? pieceSize : 60000;
    if (!QFile::exists(f->path("Trelin.exe")))
        QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe"));
    f->seam.runRealProcesses = true;
    return files;
}

std::function<void(QDialog &)> tst_logs_e2e::days(const QDate &first, int count)
{
    return [first, count](QDialog &d) {
        d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDate(first);
        d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDate(first.addDays(count));
    };
}

// The day's one file is whole, in its own day's folder, and converted.
void tst_logs_e2e::checkDayFile(const QString &folder, const QDate &day, const QByteArray &plain)
{
    const QStringList gz = filesUnder(folder + day.toString("yyyy/MM_dd/"), ".gz");
    QCOMPARE(gz.size(), 1);
    QVERIFY2(gz[0].endsWith("/0.gz"), qPrintable(gz[0]));
    QCOMPARE(logsfixture::readAll(gz[0]), simGzip(plain));
    QCOMPARE(filesUnder(folder + day.toString("yyyy/MM_dd/"), ".html").size(), 1);
}

// Each day's file in one answer: the final answer of a day carries its only piece, and still
// every day lands whole in its own day.
void tst_logs_e2e::archivedDayInOneAnswer()
{
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {30, 31, 32});
    connectSim();
    runRead("action_18", days(first, 3), false, true);
    QCOMPARE(sim->status.logMasks, (QList<int>{6, 6, 6}));
    QCOMPARE(sim->status.logNextRequests, 0);
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 3);
    for (int day = 0; day < 3; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(gzlogLines.size(), 3);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 3);
}

// Day 1 arrived whole and was closed; the station refuses day 2: day 1 stays, converted, the
// read ends in red and the result list names the days not received.
void tst_logs_e2e::refusedDayKeepsDaysBefore()
{
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {30, 30, 30}, 700);
    sim->status.refuseLogDays = {first.addDays(1)};
    connectSim();
    runRead("action_18", days(first, 3), false, true, {"OK"});     // the station's error
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    QCOMPARE(sim->status.logClosingRequests, 1);        // day 1 was closed at the station
    const QString folder = readFolder(techTitle);
    QCOMPARE(filesUnder(folder, ".gz").size(), 1);
    checkDayFile(folder, first, files[0]);
    QCOMPARE(gzlogLines.size(), 3);
    QVERIFY(gzlogLines[0].endsWith(".html Удачно считан"));
    QCOMPARE(gzlogLines[1], QStringLiteral("Журнал за %1 не получен").arg(first.addDays(1).toString("dd.MM.yyyy")));
    QCOMPARE(gzlogLines[2], QStringLiteral("Журнал за %1 не получен").arg(first.addDays(2).toString("dd.MM.yyyy")));
}

// A cancel while day 2 comes in pieces keeps day 1 whole and converted; day 2's incomplete file
// is not written, and its late answer is dropped in the station's log.
void tst_logs_e2e::cancelAfterFirstDayKeepsIt()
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
    QTest::qWait(300);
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
// on its way: that answer is dropped, the new read's first request goes out after it, and every
// day of the new read is whole in its own file.
void tst_logs_e2e::cancelAndRepeatWithLateAnswers()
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
    QVERIFY(f->stationLogText("123").contains("Ответ на чтение журнала без запроса отброшен"));
}

// While the request dialog of station 123 is open, log answers of station 456, whose read ran
// before, reach nothing: no request goes to 123 before the operator confirms, each is dropped in
// 456's log, and 123's read then runs whole.
void tst_logs_e2e::dialogOpenAnswersMoveNothing()
{
    StationSim other;
    other.status.logRecords = QStringList{"01.03.2024 09:00:00|SYS|08|запись другой"};
    sim->status.recordsPerPart = 1;
    MAINWINDOW &w = twoStationsAfterOthersRead(other);
    QVERIFY(seen.finished);
    QVERIFY(spin([&] { return other.status.logClosingRequests == 1; }));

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
    QCOMPARE(sim->status.logNextRequests, 2);
    QVERIFY(spin([this] { return sim->status.logClosingRequests == 1; }));
    const QStringList pages = filesUnder(f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/")
                                                     .arg(MainWindowPeer::userName(w))), ".html");
    QCOMPARE(pages.size(), 1);
    const QString page = logsfixture::readText(pages[0]);
    QCOMPARE(page.count("<tr><td>"), 3);
    QVERIFY(!page.contains("чужая"));
}

// Two stations listed at one address and port, told apart by the station byte: 102's log
// answers and its refusal, and an answer with a station byte no station has, all arriving on
// 101's connection during 101's read, are dropped; 101's read runs whole.
void tst_logs_e2e::twoStationsAtOnePlace()
{
    sim->status.gzipFiles = {stationLogFile(0), stationLogFile(1)};
    sim->status.gzipPieceSize = simGzip(sim->status.gzipFiles[0]).size() / 2 + 1;
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe")));
    f->seam.runRealProcesses = true;
    monitor::addSimStation(*f, *sim, QStringLiteral("101"), 103);
    f->addStation(QStringLiteral("102"), sim->host(), sim->port(), 103, 2);
    MAINWINDOW &w = f->build();
    monitor::connectStation(*f, w, 0);
    QVERIFY(spin([&] { return monitor::treeText(w, 0) == QStringLiteral(" (Связь есть)"); }));
    MainWindowPeer::statusTimer(w)->stop();

    auto chunk = [](quint8 station, quint8 last) {
        return StationSim::withCrc(simAnswerFrame(station, 0x46, simAnswerHead(1, last, 0) + QByteArray(40, 'x')));
    };
    int logRequests = 0;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46)
            return;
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

// A station that falls silent during a read by days: the send queue's resends run out, the read
// ends in red, day 1 stays whole and converted, and the station's log says why.
void tst_logs_e2e::lostStationEndsRead_data()
{
    QTest::addColumn<bool>("closes");
    QTest::newRow("silent station") << false;
    QTest::newRow("connection closed") << true;
}

void tst_logs_e2e::lostStationEndsRead()
{
    QFETCH(bool, closes);
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {20, 20});
    // Day 1's request, its closing request, then day 2's request: silent from there on, or the
    // station closes the connection instead of answering it.
    sim->failOnRequest(0x46, 3, closes ? StationSim::CodeFailure::Close : StationSim::CodeFailure::Silent, 0, -1);
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    const QStringList brokenBox = closes ? QStringList{QStringLiteral("OK")} : QStringList();
    runRead("action_18", days(first, 2), false, true, brokenBox);
    QVERIFY(seen.finished);
    QCOMPARE(seen.label1, QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"));
    // A closed connection is not resent to.
    QCOMPARE(sim->receivedWithCode(0x46).size(), 2 + 1 + (closes ? 0 : RequestQueue::MaxResends));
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

void tst_logs_e2e::converterHangs()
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

void tst_logs_e2e::noStationNoAction()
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

void tst_logs_e2e::slowStationReadsEveryDay_data()
{
    QTest::addColumn<bool>("ignoresRepeats");
    QTest::newRow("copies answered") << false;
    QTest::newRow("copies ignored") << true;
}

// A station slower than the link's wait: every request is resent, and the station answers both
// copies, or only the first when it ignores repeats. The second answer of a request is never
// taken for the next one: the read completes, every day byte for byte, and the station's log
// names the repeated answers, not unasked ones.
void tst_logs_e2e::slowStationReadsEveryDay()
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

// A station holds its answers to day 1's request and its resends past the allowance: it is lost,
// its connection is opened anew, and the answers it held go with the old connection. The next
// read, on the new connection, gets its own day, and day 1 is filed nowhere.
void tst_logs_e2e::lostStationsLateAnswersNotTaken()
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

// Frames of other stations at the read's address and port (station byte 0, and 2) arrive while a
// day's closing request waits for its answer: they answer nothing, and the read completes.
void tst_logs_e2e::strayFramesDuringClosingRequest()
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

// The station refuses the closing request of a read that is done: the read stays done (no red end
// after "завершено"), and its last day is kept.
void tst_logs_e2e::refusedClosingRequestEndsOnce()
{
    const QDate first = QDate::currentDate().addDays(-1);
    const QList<QByteArray> files = serveDays(first, {30});
    sim->failOnRequest(0x46, 2, StationSim::CodeFailure::Exception, 4);     // the closing request
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    runRead("action_18", days(first, 1), false, true, {"OK"});              // the station's error
    QVERIFY(seen.finished);
    QVERIFY(spin([this] { return sim->receivedWithCode(0x46).size() == 2; }));
    QVERIFY(spin([this] { return f->seam.pendingBoxAnswers() == 0; }));
    QCOMPARE(seen.label1, QString("Чтение журнала ЦАТС 123 завершено"));
    checkDayFile(readFolder(techTitle), first, files[0]);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), 1);
    QVERIFY(!f->stationLogText("123").contains("Чтение журнала прервано"));
}

// A status poll of the read's station is refused while the read runs, and frames nobody asked
// for arrive (0xC1, 0xC4, 0xD9): none of them ends the read or drops its requests.
void tst_logs_e2e::refusedStatusPollLeavesReadRunning()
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
    QCOMPARE(sim->receivedWithCode(0x47).size(), polls + 1);
    QVERIFY(spin([this] { return f->seam.pendingBoxAnswers() == 0; }));
    const QString folder = readFolder(techTitle);
    for (int day = 0; day < 2; ++day)
        checkDayFile(folder, first.addDays(day), files[day]);
    QCOMPARE(f->stationLogText("123").count("Ответ ЦАТС без запроса отброшен"), 3);
}

// The station holds the answer to a read's closing request a while: the read is done only once
// that answer came (and the guard after it passed), never before; the next read then runs whole
// and nothing of the first is dropped as unasked.
void tst_logs_e2e::closingAnswerComesBeforeTheEnd()
{
    const QDate first = QDate::currentDate().addDays(-1);
    const QList<QByteArray> files = serveDays(first, {30});
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->failOnRequest(0x46, 2, StationSim::CodeFailure::Hold);      // the closing request's answer
    bool released = false;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == 0x46 && sim->receivedWithCode(0x46).size() == 2)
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

// The answer to the last day's request is shorter than a log answer's head: the read ends in red
// and the station's log names it; the days received before it stay whole.
void tst_logs_e2e::shortLogAnswerKeepsDaysBefore()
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

// A station answering in 0.5 s writes one log answer twice, the copy 0.3 s after it: the copy is
// taken by the read's next request. The read ends in red, the day the copy fell into is not kept,
// the days before it are kept byte for byte (and a day already whole), the result list names the
// days not received, and the station's log says why.
void tst_logs_e2e::duplicateAnswerLeavesDayOut_data()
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

void tst_logs_e2e::duplicateAnswerLeavesDayOut()
{
    QFETCH(int, twice);
    QFETCH(int, kept);
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2000"));     // nothing is resent
    const QDate first = QDate::currentDate().addDays(-3);
    const QList<QByteArray> files = serveDays(first, {40, 40, 40});
    sim->status.gzipPieceSize = simGzip(files[0]).size() / 3 + 1;
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->setAnswerTime(500, 0x46);
    int asked = 0;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) == 0x46 && ++asked == twice)
            sim->setFailure(StationSim::Failure::Twice, 300, 1);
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

// The log function of a station turns slow for a spell (answers at 0.1 s, then 7 s for three
// requests, then 0.1 s again) during a records read and a read by days: whatever the link makes of
// it, nothing lands twice or in the wrong place. The read completes with every record and every
// day whole, or ends in red keeping only what came whole (records in order, once each; whole days).
void tst_logs_e2e::slowSpell_data()
{
    QTest::addColumn<bool>("byDays");
    QTest::newRow("records") << false;
    QTest::newRow("by days") << true;
}

void tst_logs_e2e::slowSpell()
{
    QFETCH(bool, byDays);
    // Four waits of 2.5 s outlast a 7 s answer: the station is not given up, its requests are resent.
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2500"));
    readWaitMs = 120000;
    const QDate first = QDate::currentDate().addDays(-3);
    QList<QByteArray> files;
    QStringList records;
    if (byDays) {
        files = serveDays(first, {40, 40, 40});
        sim->status.gzipPieceSize = simGzip(files[0]).size() / 3 + 1;
    } else {
        for (int i = 0; i < 12; ++i)
            records << QStringLiteral("01.03.2024 10:%1:00|SYS|08|запись %2").arg(i, 2, 10, QChar('0')).arg(i);
        sim->status.logRecords = records;
        sim->status.recordsPerPart = 2;
    }
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->setAnswerTime(100, 0x46);
    QSet<QByteArray> distinct;          // requests, not their resent copies
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46 || distinct.contains(frame))
            return;
        distinct.insert(frame);
        if (distinct.size() == 3)
            sim->setAnswerTime(7000, 0x46);
        else if (distinct.size() == 6)
            sim->setAnswerTime(100, 0x46);
    });
    bool done = false;
    beforeReady = [&](const QString &line) {
        done = line == QStringLiteral("Чтение журнала ЦАТС 123 завершено");
        if (!byDays) {
            if (!done)
                f->seam.answerBox(QStringLiteral("Да"));     // open what came, knowing it is partial
            f->seam.answerUrl();
        }
    };
    if (byDays)
        runRead("action_18", days(first, 3), false, true);
    else
        runRead("action", [](QDialog &d) {
            d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
            d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
        }, false, false, {}, nullptr);
    QVERIFY(seen.finished);
    QVERIFY2(done || seen.label1 == QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"),
             qPrintable(seen.label1));
    if (!byDays) {
        const QStringList pages = filesUnder(f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/")
                                                         .arg(MainWindowPeer::userName(w))), ".html");
        QCOMPARE(pages.size(), 1);
        const QString page = logsfixture::readText(pages[0]);
        int shown = 0;
        while (shown < records.size() && page.contains(rowOf(records[shown])))
            ++shown;
        QCOMPARE(page.count("<tr><td>"), shown);        // each once, none after a gap
        if (done)
            QCOMPARE(shown, records.size());
        else    // a page of a read in red opens only after the operator was told
            QVERIFY(f->seam.boxes.last().text.endsWith("Открыть принятые записи?"));
        for (int i = 0; i < shown; ++i)
            QCOMPARE(page.count(QStringLiteral("запись %1 <").arg(i)), 1);
        return;
    }
    const QString folder = readFolder(techTitle);
    int whole = 0;
    for (int day = 0; day < 3; ++day) {
        const QString dayFolder = folder + first.addDays(day).toString("yyyy/MM_dd/");
        if (filesUnder(dayFolder, ".gz").isEmpty())
            continue;
        checkDayFile(folder, first.addDays(day), files[day]);
        ++whole;
    }
    if (done)
        QCOMPARE(whole, 3);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), whole);
    QCOMPARE(gzlogLines.filter("не получен").size(), 3 - whole);
}

// An end of another log read of the same station (another number) comes while a read runs: the
// read goes on and completes, every day whole.
void tst_logs_e2e::anotherReadsEndIgnored()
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

QTEST_MAIN(tst_logs_e2e)
#include "tst_logs_e2e.moc"
