// The short station commands end to end: the real MAINWINDOW against the simulated station
// over TCP, every box and dialog answered through the test seam.

#include "commands_e2e_fixture.h"

#include "commands/commandclock.h"

#include <QLabel>
#include <QRadioButton>
#include <QTimer>

using namespace commandse2e;

namespace {

// The seam of the test with a hook that runs when a box opens.
class HookedSeam : public platform::ScriptedSeam
{
public:
    // Runs before the scripted answer, so it sees the program's state at the moment the box opens.
    std::function<void(QMessageBox &)> onBox;
    int execBox(QMessageBox &box) override
    {
        if (onBox)
            onBox(box);
        return ScriptedSeam::execBox(box);
    }
};

// The status requests the station received: (part number, data kind) each.
QList<QPair<int, int>> statusRequests(StationSim &sim)
{
    // Bytes 4 and 5 are the first two payload bytes, after the code byte and the two length bytes.
    QList<QPair<int, int>> out;
    for (const QByteArray &f : sim.receivedWithCode(0x47))
        out << qMakePair(int(quint8(f.at(4))), int(quint8(f.at(5))));
    return out;
}

// Quiet polling: the status timer stopped and every queued status request answered. The link
// tells, not the station log: a poll that finds the same request still queued is not queued
// again, yet it writes its "sent" line all the same.
void stopPolling(MAINWINDOW &w, StationSim &sim)
{
    // Stopping the timer first keeps new status requests from being queued while the queue drains.
    MainWindowPeer::statusTimer(w)->stop();
    const SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    QTRY_VERIFY_WITH_TIMEOUT(link.queue().isEmpty() && link.queue().awaitedSends(sim.atcIdent()) == 0, waitMs);
}

// Six 16-byte blocks, block i filled with 0x10 * i + 1 (0x01, 0x11 ... 0x51), so each shown
// checksum points back to its block; block 1 becomes 0xEE so that any "eeee" in the output means
// the hidden block was shown.
QByteArray checksumBlocks()
{
    QByteArray d;
    for (int i = 0; i < 96; ++i)
        d.append(char(0x10 * (i / 16) + 1));
    d.replace(16, 16, QByteArray(16, char(0xEE)));     // the block that is never shown
    return d;
}

// The 32 hex characters a whole block of that index shows as.
QString blockHex(int block)
{
    return QString::fromLatin1(QByteArray(16, char(0x10 * block + 1)).toHex());
}

QByteArray payloadOf(const QByteArray &frameWithCrc)
{
    // Drops the 4-byte head and the 2-byte CRC place, e.g. a 10-byte frame gives its 4 payload
    // bytes.
    return frameWithCrc.mid(4, frameWithCrc.size() - 6);
}

} // namespace

class tst_stationcommands_e2e : public QObject
{
    Q_OBJECT

private slots:
    // Clears the clock replaced in clockBefore2015 after every test function, so no test inherits
    // its fixed date.
    void cleanup() { commandclock::setClock({}); }

    void statusOnDemand();
    void checksums_data();
    void checksums();
    void shortChecksums();
    void startTime_data();
    void startTime();
    void workModeYes();
    void workModeNo();
    void reboot();
    void clock();
    void clockBefore2015();
    void menuByWorkMode_data();
    void menuByWorkMode();
    void nothingWithoutStation();
};

void tst_stationcommands_e2e::statusOnDemand()
{
    MwFixture f;
    StationSim sim;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    stopPolling(w, sim);
    // Three status answers are set up, so the command should send three requests.
    sim.status.statusDataCodes = {4, 4, 4};             // answers marked last 0, 0, 1
    const int before = sim.receivedWithCode(0x47).size();
    const int queuedBefore = f.stationLogText("101").count("Отправлен запрос статуса ЦАТС.");

    HookedSeam seam;
    int queuedAtBox = -1;
    // Counts the "sent" log lines at the moment the box opens, to prove the request is not queued
    // before the operator closes it.
    seam.onBox = [&](QMessageBox &) { queuedAtBox = f.stationLogText("101").count("Отправлен запрос статуса ЦАТС."); };
    seam.answerBox("OK");
    trigger(w, "action_3");
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].title, QString("Чтение статуса ЦАТС 101"));
    QCOMPARE(seam.boxes[0].text, QString("Отправлен запрос на чтение статуса ЦАТС 101"));
    QCOMPARE(queuedAtBox, queuedBefore);                // the request waits for the box

    // Only the requests after the command count; the last one carries part number 1.
    QTRY_COMPARE_WITH_TIMEOUT(statusRequests(sim).mid(before),
                              (QList<QPair<int, int>>{{0, 0}, {0, 0}, {1, 0}}), waitMs);
    // Exactly one operator log row, however many requests the reading takes.
    QVERIFY(f.operatorLogRows().filter("Чтение статуса ЦАТС 101").size() == 1);
}

// Types 103 and 104 show the result box; 102 only writes the log.
void tst_stationcommands_e2e::checksums_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("window");
    QTest::newRow("103") << 103 << true;
    QTest::newRow("104") << 104 << true;
    QTest::newRow("102") << 102 << false;
}

void tst_stationcommands_e2e::checksums()
{
    QFETCH(int, type);
    QFETCH(bool, window);

    MwFixture f;
    StationSim sim;
    sim.status.checksums = checksumBlocks();
    MAINWINDOW &w = connectedWindow(f, sim, type);
    if (window)
        f.seam.answerBox("OK");
    trigger(w, "action_19");
    QTRY_VERIFY_WITH_TIMEOUT(!f.operatorLogRows().filter("Контрольная сумма СПО блока ЦАТС").isEmpty(), waitMs);

    const QString pss = "Контрольная сумма ПСС: " + blockHex(0);
    const QString pao = "Контрольная сумма ПАО: " + blockHex(3);
    const QString bis = "Контрольная сумма программы БИС: " + blockHex(5);
    const QString b2b = "Контрольная сумма программы B2B: " + blockHex(4);
    const QString spo = "Контрольная сумма СПО блока ЦАТС: " + blockHex(2);
    // The expected row order is title, ПСС (block 0), ПАО (block 3), БИС (block 5, type 103 only),
    // B2B (block 4), then СПО (block 2).
    QStringList expected{"Контрольная сумма ЦАТС 101", pss, pao};
    if (type == 103)
        expected << bis;
    expected << b2b << spo;
    QStringList rows = f.operatorLogRows();
    // Keeps only the rows after the request row, so earlier log rows do not shift the comparison.
    rows = rows.mid(rows.indexOf(QRegularExpression(".*Запрос контрольной суммы ЦАТС 101.*")) + 1);
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(rows[i].contains(expected[i]), qPrintable(rows[i]));

    QCOMPARE(f.seam.boxes.size(), window ? 1 : 0);
    if (window) {
        const QString text = f.seam.boxes[0].text;
        QCOMPARE(f.seam.boxes[0].title, QString("Контрольная сумма ЦАТС 101"));
        // The box text lists only the entries, not its title: four for 104 and five with БИС for
        // 103.
        QCOMPARE(text.count("Контрольная сумма"), type == 103 ? 5 : 4);
        QVERIFY(text.contains(pss) && text.contains(spo));
        QVERIFY(!text.contains("eeee"));
    }
    // The hidden block stays out of the log as well as the box.
    QVERIFY(!f.operatorLogRows().join('\n').contains("eeee"));
}

void tst_stationcommands_e2e::shortChecksums()
{
    MwFixture f;
    StationSim sim;
    sim.status.checksums = checksumBlocks();
    // 56 bytes = 16 for ПСС + 16 hidden + 16 СПО + 8 of ПАО, so ПАО shows only 8 bytes, i.e. 16
    // hex characters.
    sim.status.checksumsSent = 56;                      // ПСС, the hidden block, СПО, half of ПАО
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    f.seam.answerBox("OK");
    trigger(w, "action_19");
    QTRY_VERIFY_WITH_TIMEOUT(!f.operatorLogRows().filter("Контрольная сумма СПО блока ЦАТС").isEmpty(), waitMs);
    QCOMPARE(f.seam.boxes.size(), 1);
    const QString text = f.seam.boxes[0].text;
    QVERIFY(text.contains("Контрольная сумма ПСС: " + blockHex(0)));
    QVERIFY(text.contains("Контрольная сумма СПО блока ЦАТС: " + blockHex(2)));
    QVERIFY(text.contains("Контрольная сумма ПАО: " + blockHex(3).left(16) + "\n"));
    // B2B got no bytes at all, so its value is empty.
    QVERIFY(text.contains("Контрольная сумма программы B2B: \n"));
    // Both blocks not sent in full are named in the station log.
    QTRY_VERIFY_WITH_TIMEOUT(f.stationLogText("101").contains(
                                 "Контрольные суммы получены не полностью, нет данных: ПАО, B2B"), waitMs);
}

// The start time is shown in Moscow time as the settings rule gives the zone: a refused value
// is 3 h, never the raw text's 20 h or 0 h.
void tst_stationcommands_e2e::startTime_data()
{
    // With the station at zone 5, setting 3 gives 5 − 3 = 2 and "МСК+2" with 12:00 shown; setting
    // 4 gives 1 and 11:00. Values 20 and abc end like setting 3.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("3") << "3" << "2024.01.01 12:00:00 (МСК+2)";
    QTest::newRow("4") << "4" << "2024.01.01 11:00:00 (МСК+1)";
    QTest::newRow("20 refused") << "20" << "2024.01.01 12:00:00 (МСК+2)";
    QTest::newRow("abc refused") << "abc" << "2024.01.01 12:00:00 (МСК+2)";
}

void tst_stationcommands_e2e::startTime()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    MwFixture f;
    f.setSetting("MSK_timeZone", stored);
    StationSim sim;
    sim.status.timeZone = 5;
    sim.status.startTime = QByteArray::fromHex("1801010a0000");     // 2024.01.01 10:00:00
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    f.seam.answerBox("OK");
    trigger(w, "action_29");
    const QString text = "Дата и время начала работы ЦАТС 101: " + shown;
    QTRY_VERIFY_WITH_TIMEOUT(!f.operatorLogRows().filter(text).isEmpty(), waitMs);
    QCOMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].title, QString("Дата и время начала работы ЦАТС 101"));
    // The box carries exactly the line the operator log received.
    QCOMPARE(f.seam.boxes[0].text, text);
    QVERIFY(!f.operatorLogRows().filter("Запрос даты и времени начала работы ЦАТС 101").isEmpty());
}

void tst_stationcommands_e2e::workModeYes()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_5")->isEnabled(), waitMs);

    // From mode 2 the dialog picks radioButton_2, then the operator confirms with "Да" and closes
    // the notice with "OK".
    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QRadioButton *>("radioButton_2")->click();
        button(d, "pushButton")->click();
        return d.result();
    });
    f.seam.answerBox("Да");
    f.seam.answerBox("OK");
    trigger(w, "action_5");
    // Every scripted dialog answer was used, so the dialog really opened.
    QCOMPARE(f.seam.pendingDialogAnswers(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(requests::distinct(sim, 0x48).size(), 1, waitMs);
    const QByteArray digest = StationSim::loginDigest("admin", "admin");
    // Payload: 03 (the new mode, logged as 3 below), two zero bytes, then the digest length and
    // the digest of the default login.
    QCOMPARE(payloadOf(sim.receivedWithCode(0x48).first()),
             QByteArray::fromHex("030000") + char(digest.size()) + digest);
    const QStringList rows = f.operatorLogRows();
    const int set = rows.indexOf(QRegularExpression(".*Установка режима основной работы ЦАТС 101.*"));
    QVERIFY(set >= 0);
    // The confirmation row directly follows the command row.
    QVERIFY(rows.value(set + 1).contains("Оператор подтвердил действие"));
    QTRY_VERIFY_WITH_TIMEOUT(f.stationLogText("101").contains("Новый режим работы ЦАТС: 'Режим основная работа' (3)"), waitMs);
    // The main window's label follows the station's new mode.
    QTRY_COMPARE_WITH_TIMEOUT(monitor::label(w, "label_workMode"), MAINWINDOW::workModeText(3), waitMs);
}

void tst_stationcommands_e2e::workModeNo()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 3;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_5")->isEnabled(), waitMs);
    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QRadioButton *>("radioButton")->click();
        // The dialog stays open after the "Нет" answer, so Cancel is needed to close it.
        button(d, "pushButton")->click();          // answered "Нет": the dialog stays
        button(d, "pushButton_2")->click();        // Cancel
        return d.result();
    });
    f.seam.answerBox("Нет");
    trigger(w, "action_5");
    QVERIFY(flushed(sim));
    // Neither the refused nor the cancelled attempt sends a mode frame.
    QCOMPARE(sim.receivedWithCode(0x48).size(), 0);
}

void tst_stationcommands_e2e::reboot()
{
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = 2;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_27")->isEnabled(), waitMs);
    f.seam.answerBox("Да");
    f.seam.answerBox("OK");
    f.seam.answerBox("OK");         // the station's "Перезагрузка ЦАТС 101" notice
    trigger(w, "action_27");
    // The first box asks for confirmation, the second reports the command sent.
    QCOMPARE(f.seam.boxes.at(0).text, QString("Перезагрузить ЦАТС 101?"));
    QCOMPARE(f.seam.boxes.at(1).text, QString("Отправлена команда на перезагрузку ЦАТС 101"));
    QTRY_COMPARE_WITH_TIMEOUT(requests::distinct(sim, 0x59).size(), 1, waitMs);
    const QByteArray digest = StationSim::loginDigest("admin", "admin");
    // The reboot payload is only the digest length and digest.
    QCOMPARE(payloadOf(sim.receivedWithCode(0x59).first()), char(digest.size()) + digest);
    // After the reboot command the link drops and the button offers to connect again.
    QTRY_VERIFY_WITH_TIMEOUT(monitor::connectButton(w)->text() == QString("Подключиться"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 3, waitMs);
    // The third box comes after the drop and tells the operator to wait.
    QCOMPARE(f.seam.boxes.at(2).text, QString("Ожидайте... ЦАТС перезагрузится через несколько минут"));
}

void tst_stationcommands_e2e::clock()
{
    MwFixture f;
    f.setSetting("MSK_timeZone", "3");
    StationSim sim;
    sim.status.timeZone = 5;
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QString label;
    f.seam.answerDialog([&label](QDialog &d) {
        label = d.findChild<QLabel *>("label_2")->text();
        button(d, "pushButton_yes")->click();
        return d.result();
    });
    trigger(w, "action_4");
    // Setting 3 with station zone 5 shows the +2 shift, as in startTime.
    QVERIFY2(label.contains("(МСК+2)"), qPrintable(label));
    QTRY_COMPARE_WITH_TIMEOUT(requests::distinct(sim, 0x49).size(), 1, waitMs);
    const QDateTime msk = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    const QDateTime set = sim.ordinary.clock;
    // The clock sent is UTC + 3 h for setting 3, checked to within 2 s.
    QVERIFY2(qAbs(set.secsTo(QDateTime(msk.date(), msk.time(), Qt::UTC))) <= 2, qPrintable(set.toString()));
    QTRY_VERIFY_WITH_TIMEOUT(f.stationLogText("101").contains("Отправлен запрос на установку даты и времени."), waitMs);

    // A changed setting is followed.
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), QStringLiteral("4"));
    f.seam.answerDialog([](QDialog &d) {
        button(d, "pushButton_yes")->click();
        return d.result();
    });
    trigger(w, "action_4");
    QTRY_COMPARE_WITH_TIMEOUT(requests::distinct(sim, 0x49).size(), 2, waitMs);
    const QDateTime msk4 = QDateTime::currentDateTimeUtc().addSecs(4 * 3600);
    // Setting 4 moves the clock sent to UTC + 4 h.
    QVERIFY(qAbs(sim.ordinary.clock.secsTo(QDateTime(msk4.date(), msk4.time(), Qt::UTC))) <= 2);
}

void tst_stationcommands_e2e::clockBefore2015()
{
    MwFixture f;
    StationSim sim;
    sim.status.clockSkewSecs = 200;                     // the station's clock is off: shift shown
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    // Replaces the clock read by the command with a fixed date before 2015.
    commandclock::setClock([] { return QDateTime(QDate(2014, 12, 31), QTime(12, 0), Qt::UTC); });
    QString label;
    f.seam.answerDialog([&label](QDialog &d) {
        label = d.findChild<QLabel *>("label_2")->text();
        button(d, "pushButton_yes")->click();
        return d.result();
    });
    f.seam.answerBox("OK");
    trigger(w, "action_4");
    // The dialog still shows that date and the station's shift.
    QVERIFY2(label.contains("2014.12.31") && label.contains("(сдвиг на"), qPrintable(label));
    QCOMPARE(f.seam.boxes.size(), 1);
    // Confirming a pre-2015 date ends in a critical box instead of a request.
    QCOMPARE(f.seam.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(flushed(sim));
    QCOMPARE(sim.receivedWithCode(0x49).size(), 0);
    // No clock frame is sent and none is logged.
    QVERIFY(!f.stationLogText("101").contains("Отправлен запрос на установку даты и времени."));
}

void tst_stationcommands_e2e::menuByWorkMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("enabled");
    // Mode 2 enables action_15 and action_27 but not action_29 or action_7; mode 3 the reverse;
    // mode 5 leaves only status, checksums and reboot.
    QTest::newRow("2") << 2 << QStringList{"action_3", "action_19", "action_4", "action_5", "action_17", "action_15", "action_27"};
    QTest::newRow("3") << 3 << QStringList{"action_3", "action_19", "action_29", "action_7", "action_4", "action_5", "action_17"};
    QTest::newRow("5") << 5 << QStringList{"action_3", "action_19", "action_27"};
}

void tst_stationcommands_e2e::menuByWorkMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, enabled);
    MwFixture f;
    StationSim sim;
    sim.status.currentMode = quint8(mode);
    MAINWINDOW &w = connectedWindow(f, sim, 103);
    const QStringList commands{"action_3", "action_19", "action_29", "action_4", "action_5", "action_7",
                               "action_17", "action_15", "action_27"};
    // Waits until the window shows the mode, so the menu has been updated before it is checked.
    QTRY_COMPARE_WITH_TIMEOUT(monitor::label(w, "label_workMode"), MAINWINDOW::workModeText(uint(mode)), waitMs);
    for (const QString &a : commands)
        QVERIFY2(MainWindowPeer::action(w, a.toLatin1().constData())->isEnabled() == enabled.contains(a), qPrintable(a));
}

void tst_stationcommands_e2e::nothingWithoutStation()
{
    MwFixture f;
    // Built without connecting any station.
    MAINWINDOW &w = f.build();
    for (const char *a : {"action_3", "action_19", "action_29", "action_4", "action_5", "action_7", "action_17",
                          "action_15", "action_27"})
        trigger(w, a);
    // With no station no command opens a box or a dialog.
    QCOMPARE(f.seam.boxes.size(), 0);
    QCOMPARE(f.seam.dialogs.size(), 0);
}

QTEST_MAIN(tst_stationcommands_e2e)
#include "tst_stationcommands_e2e.moc"
