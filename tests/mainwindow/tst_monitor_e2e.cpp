// The main window as a live monitor, end to end against simulated stations over loopback TCP.

#include "look_fixture.h"
#include "monitor_fixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using namespace monitor;

namespace {

const int waitMs = 10000;   // upper bound for link events; they normally take well under a second

QString lampColour(MAINWINDOW &w, int diod)
{
    return MainWindowPeer::diodList(w)[diod].curColor;
}

QTimer *lampTimer(MAINWINDOW &w)
{
    const QList<QTimer *> timers = w.findChildren<QTimer *>();
    for (QTimer *t : timers)
        if (t->interval() == 250)
            return t;
    return nullptr;
}

} // namespace

class TestMonitorE2E : public QObject
{
    Q_OBJECT

private slots:
    void connectLogInAndWatch();
    void statusAskedAtConnect();
    void lampsTakeColoursAndBlink();
    void multiPartStatusContinues();
    void silentStationGoesDownThenLost();
    void wrongPasswordShowsBothWindows();
    void disconnectAskedNoThenYes();
    void refusedConnectionWarns();
    void typeMismatchDisconnects();
    void pollingAndCountersOverStations();
    void unlistedStationByteLoggedOnce();
    void screenshot();
};

void TestMonitorE2E::connectLogInAndWatch()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    sim.status.serialNumber = QByteArray::fromHex("001aff03");
    sim.status.revision = 5;
    sim.status.temperature = -5;
    sim.status.currentMode = 3;
    sim.status.clockBytes = QByteArray::fromHex("180102030405");   // 2024.01.02 03:04:05, far off
    MAINWINDOW &w = f.build();

    QCOMPARE(treeText(w, 0), QStringLiteral(" (Не подключено)"));
    // What the tree shows right after the link object reported the open connection.
    QStringList shownWhenOpen;
    connect(&MainWindowPeer::serialPorts(w), &SERIALPORTS::openTCPIP, &w,
            [&] { shownWhenOpen << treeText(w, 0); });
    connectStation(f, w, 0);
    QCOMPARE(f.seam.dialogs.size(), 1);
    QCOMPARE(f.seam.dialogs[0].windowTitle, QStringLiteral("Авторизация"));

    QTRY_COMPARE_WITH_TIMEOUT(shownWhenOpen, QStringList() << QStringLiteral(" (Подключено)"), waitMs);
    QCOMPARE(connectButton(w)->text(), QStringLiteral("Отключиться"));
    // The digest the station checks is the one the dialog made.
    QCOMPARE(MainWindowPeer::serialPorts(w).getSvertka(MainWindowPeer::atcList(w).at(0)->getATCIDent()),
             StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin")));

    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(label(w, "label_SN"), QStringLiteral("001aff03"), waitMs);
    QCOMPARE(label(w, "label_workMode"), QStringLiteral("'Режим основной работы'"));
    QCOMPARE(label(w, "label_tDATS"), QStringLiteral("-5"));
    QVERIFY(label(w, "label_rev").contains(QStringLiteral(" 5 ")));
    QVERIFY(label(w, "label_rev").contains(QStringLiteral("background-color: transparent")));
    QVERIFY(label(w, "label_LastTime_inDATS").contains(QStringLiteral("2024.01.02 03:04:05 (МСК)")));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_LastTime_inDATS"))->toolTip(),
             QStringLiteral("Время в ЦАТС не установлено!"));
    QCOMPARE(label(w, "label_Status"), QStringLiteral("'В работе'"));
    QCOMPARE(treeText(w, 0, 4), QStringLiteral("Режим работы: 'Режим основной работы'"));

    // The clock shift and the reset flag stay with the station for the set-time command.
    const ATC *station = MainWindowPeer::atcList(w).at(0);
    QVERIFY(station->NTPResetFlag);
    QVERIFY(station->rezTime > 90);

    // "Связь есть" once for this return of the link, however often the tree is rebuilt.
    QTRY_VERIFY_WITH_TIMEOUT(sim.receivedWithCode(0x47).size() >= 3, waitMs);
    MainWindowPeer::buildATCTree(w);
    QCOMPARE(f.stationLogText(QStringLiteral("101")).count(QStringLiteral("Связь есть")), 1);
}

// A station just logged in is asked its status at once, not at the next status tick: the
// commands that depend on its work mode are enabled by its answer.
void TestMonitorE2E::statusAskedAtConnect()
{
    MwFixture f;
    f.setSetting(QStringLiteral("statusTimer"), QStringLiteral("3600"));
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 104);
    sim.status.currentMode = 2;
    MAINWINDOW &w = f.build();
    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(sim.receivedWithCode(0x47).size(), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::action(w, "action_15")->isEnabled(), waitMs);   // service information
    QVERIFY(MainWindowPeer::action(w, "action_5")->isEnabled());                            // work mode
    QCOMPARE(label(w, "label_workMode"), QStringLiteral("'Режим настройки и диагностики'"));
}

// Frames on a station's connection from a station byte no listed station has: one level-3 line
// in the main log per byte (address, port, byte, function), however many frames and notices.
void TestMonitorE2E::unlistedStationByteLoggedOnce()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    MAINWINDOW &w = f.build();
    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);
    const ATC *station = MainWindowPeer::atcList(w).at(0);
    const quint8 own = sim.stationByte();
    const auto stranger = [&](quint8 byte, quint8 code) {
        sim.sendRaw(StationSim::withCrc(simAnswerFrame(byte, code, QByteArray(3, '\0'))));
    };
    stranger(quint8(own + 1), 0x47);
    stranger(quint8(own + 1), 0x47);
    stranger(quint8(own + 1), 0x4B);
    stranger(quint8(own + 2), 0x4B);
    const QString head = QStringLiteral("Ответ отброшен: на соединении %1:%2 ЦАТС с адресом %3 нет в списке, функция ")
                             .arg(station->getIP(), station->getPort());
    QTRY_VERIFY_WITH_TIMEOUT(f.mainLogText().contains(head.arg(own + 2)), waitMs);
    const QStringList dropped = f.mainLogText().split('\n').filter(QStringLiteral("нет в списке"));
    QCOMPARE(dropped.size(), 2);
    QVERIFY2(dropped.at(0).contains(QStringLiteral(" | 1123 | Error | ")), qPrintable(dropped.at(0)));
    QVERIFY2(dropped.at(0).contains(head.arg(own + 1)) && dropped.at(0).contains(QStringLiteral("0x47")),
             qPrintable(dropped.at(0)));
    QVERIFY2(dropped.at(1).contains(head.arg(own + 2)) && dropped.at(1).contains(QStringLiteral("0x4b")),
             qPrintable(dropped.at(1)));
    // The station's own answers still come.
    QCOMPARE(treeText(w, 0), QStringLiteral(" (Связь есть)"));
}

void TestMonitorE2E::lampsTakeColoursAndBlink()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    sim.status.lamps[0] = char(0x19);   // steady red, blink green, slow
    sim.status.lamps[1] = char(0x3E);   // steady green, blink orange, fast
    sim.status.lamps[5] = char(0x03);   // steady orange
    MAINWINDOW &w = f.build();
    QTimer *timer = lampTimer(w);
    QVERIFY(timer);
    QVERIFY(timer->isActive());

    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(MainWindowPeer::diodList(w)[1].blinkPeriod, 2, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(lampColour(w, 5), QStringLiteral("orange"), waitMs);
    QCOMPARE(MainWindowPeer::diodList(w)[5].label->text(),
             QStringLiteral("<font style='color: orange;'>\u25CF</font>"));
    QCOMPARE(MainWindowPeer::diodList(w)[0].blinkPeriod, 1);

    // Tick by hand: a fast lamp changes every tick, a slow one every fourth, a steady one never.
    timer->stop();
    QStringList slow, fast, steady;
    for (int tick = 0; tick < 9; ++tick) {
        QMetaObject::invokeMethod(&w, "slotDiodTimer");
        slow << lampColour(w, 0);
        fast << lampColour(w, 1);
        steady << lampColour(w, 5);
    }
    QList<int> slowChanges;
    for (int i = 1; i < 9; ++i) {
        QVERIFY(fast[i] != fast[i - 1]);
        QCOMPARE(steady[i], QStringLiteral("orange"));
        if (slow[i] != slow[i - 1])
            slowChanges << i;
    }
    QCOMPARE(slowChanges.size(), 2);
    QCOMPARE(slowChanges[1] - slowChanges[0], 4);
    QVERIFY(QStringList({QStringLiteral("red"), QStringLiteral("green")}).contains(slow[0]));
    QVERIFY(QStringList({QStringLiteral("green"), QStringLiteral("orange")}).contains(fast[0]));

    // A lamp number outside the 38 is ignored.
    const QVector<DiodRecord> before = MainWindowPeer::diodList(w);
    QMetaObject::invokeMethod(&w, "slot_setDiodNewValue", Q_ARG(QByteArray, sim.atcIdent()), Q_ARG(int, 38),
                              Q_ARG(QString, QStringLiteral("red")), Q_ARG(QString, QStringLiteral("red")),
                              Q_ARG(bool, false), Q_ARG(int, 0));
    QMetaObject::invokeMethod(&w, "slot_setDiodNewValue", Q_ARG(QByteArray, sim.atcIdent()), Q_ARG(int, -1),
                              Q_ARG(QString, QStringLiteral("red")), Q_ARG(QString, QStringLiteral("red")),
                              Q_ARG(bool, false), Q_ARG(int, 0));
    QCOMPARE(MainWindowPeer::diodList(w).size(), 38);
    QCOMPARE(MainWindowPeer::atcList(w).at(0)->lamps.size(), 38);
    for (int i = 0; i < 38; ++i)
        QCOMPARE(MainWindowPeer::diodList(w)[i].curFrontColor, before[i].curFrontColor);
}

void TestMonitorE2E::multiPartStatusContinues()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    sim.status.statusDataCodes = {1, 1, 4};   // three parts, the last one with the record
    MAINWINDOW &w = f.build();

    connectStation(f, w, 0);
    // Two polls: each is part 0, then the continuations ask for 0 and 1 until the last part.
    QTRY_VERIFY_WITH_TIMEOUT(sim.status.statusPartNumbers.size() >= 6, waitMs);
    QCOMPARE(sim.status.statusPartNumbers.mid(0, 6), QList<int>({0, 0, 1, 0, 0, 1}));
    QTRY_COMPARE_WITH_TIMEOUT(label(w, "label_SN"), QStringLiteral("001aff03"), waitMs);
}

void TestMonitorE2E::silentStationGoesDownThenLost()
{
    MwFixture f;   // supervision every 1 s, "temporarily" after 2 s, "lost" after 4 s
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    MAINWINDOW &w = f.build();
    QSignalSpy markers(&MainWindowPeer::serialPorts(w), &SERIALPORTS::takeStatusMarker);
    QSignalSpy lost(&MainWindowPeer::serialPorts(w), &SERIALPORTS::lostConnection);

    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);

    // Stop asking and let the last question be answered; from then on the station is silent.
    MainWindowPeer::statusTimer(w)->stop();
    QTRY_COMPARE_WITH_TIMEOUT(markers.count(), sim.receivedWithCode(0x47).size(), waitMs);
    sim.setFailure(StationSim::Failure::Silent);

    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Временно нет связи)"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь потеряна)"), waitMs);
    QVERIFY(lost.isEmpty());   // the supervision did it, not the send queue
    const QString log = f.stationLogText(QStringLiteral("101"));
    QVERIFY(log.indexOf(QStringLiteral("Временно нет связи")) >= 0);
    QVERIFY(log.indexOf(QStringLiteral("Связь потеряна")) > log.indexOf(QStringLiteral("Временно нет связи")));
    QVERIFY(label(w, "label_ATC_con_stat").contains(QStringLiteral("связь потеряна")));
}

void TestMonitorE2E::wrongPasswordShowsBothWindows()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    MAINWINDOW &w = f.build();

    connectStation(f, w, 0, QStringLiteral("admin"), QStringLiteral("wrong"));
    f.seam.answerBox("OK");
    f.seam.answerBox("OK");
    QTRY_VERIFY_WITH_TIMEOUT(f.seam.boxes.size() >= 3, waitMs);   // "Подключиться?" and the two windows
    // Why first, then the broken connection.
    QCOMPARE(f.seam.boxes[1].title, QStringLiteral("Ошибка ЦАТС 101"));
    QCOMPARE(f.seam.boxes[1].text, QStringLiteral("Неверное имя пользователя или пароль!"));
    QCOMPARE(f.seam.boxes[2].title, QStringLiteral("Подключение"));
    QCOMPARE(f.seam.boxes[2].text, QStringLiteral("Соединение с ЦАТС 101 было прервано"));
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 0, waitMs);
    const ATC *station = MainWindowPeer::atcList(w).at(0);
    QVERIFY(!station->isConnected());
    QCOMPARE(connectButton(w)->text(), QStringLiteral("Подключиться"));
}

void TestMonitorE2E::disconnectAskedNoThenYes()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    MAINWINDOW &w = f.build();
    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);

    f.seam.answerBox(QStringLiteral("Нет"));
    connectButton(w)->click();
    QCOMPARE(f.seam.boxes.last().text, QStringLiteral("Отключиться?"));
    QCOMPARE(f.seam.boxes.last().title, QStringLiteral("СУ"));
    QTest::qWait(300);   // nothing is on its way: the link must stay
    QCOMPARE(sim.connectionCount(), 1);
    QVERIFY(MainWindowPeer::atcList(w).at(0)->isConnected());
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Оператор отменил действие")).isEmpty());

    f.seam.answerBox(QStringLiteral("Да"));
    connectButton(w)->click();
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Не подключено)"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 0, waitMs);
    QCOMPARE(connectButton(w)->text(), QStringLiteral("Подключиться"));
    QVERIFY(MainWindowPeer::action(w, "action_12")->isEnabled());
}

void TestMonitorE2E::refusedConnectionWarns()
{
    MwFixture f;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), closedPort, 103);
    MAINWINDOW &w = f.build();

    connectStation(f, w, 0);
    f.seam.answerBox("OK");
    QCOMPARE(treeText(w, 0), QStringLiteral(" (Подключение...)"));
    QVERIFY(!connectButton(w)->isEnabled());
    QVERIFY(!MainWindowPeer::action(w, "action_12")->isEnabled());   // no editing while connecting

    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 2, waitMs);
    QCOMPARE(f.seam.boxes[1].icon, QMessageBox::Warning);
    QCOMPARE(f.seam.boxes[1].title, QStringLiteral("Подключение"));
    QCOMPARE(f.seam.boxes[1].text, QStringLiteral("Соединение с ЦАТС 101 было прервано"));
    QCOMPARE(treeText(w, 0), QStringLiteral(" (Связь потеряна)"));
    QVERIFY(connectButton(w)->isEnabled());
    QCOMPARE(connectButton(w)->text(), QStringLiteral("Подключиться"));
}

void TestMonitorE2E::typeMismatchDisconnects()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 103);
    sim.setStationType(104);   // the station reports another type than the list says
    sim.status.stationType = 104;
    MAINWINDOW &w = f.build();

    connectStation(f, w, 0);
    f.seam.answerBox("OK");
    QTRY_COMPARE_WITH_TIMEOUT(f.seam.boxes.size(), 2, waitMs);
    QCOMPARE(f.seam.boxes[1].title, QStringLiteral("Тип ЦАТС"));
    QCOMPARE(f.seam.boxes[1].text,
             QStringLiteral("Внимание!\nПринятый тип ЦАТС 101 ЖУВН.300100.002-02 \n"
                            "не совпадает с установленным типом ЖУВН.300100.002-01"));
    QTRY_COMPARE_WITH_TIMEOUT(sim.connectionCount(), 0, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Не подключено)"), waitMs);
}

void TestMonitorE2E::pollingAndCountersOverStations()
{
    MwFixture f;
    StationSim green, red, idle;
    addSimStation(f, green, QStringLiteral("101"), 103);
    addSimStation(f, red, QStringLiteral("102"), 104);
    addSimStation(f, idle, QStringLiteral("103"), 105);
    red.status.stationStatus = 3;
    MAINWINDOW &w = f.build();
    QSignalSpy lost(&MainWindowPeer::serialPorts(w), &SERIALPORTS::lostConnection);

    QCOMPARE(label(w, "label_statusLine"), QStringLiteral("3/0"));
    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);
    QCOMPARE(label(w, "label_statusLine"), QStringLiteral("3/1"));
    QCOMPARE(label(w, "label_statusLine_2"), QStringLiteral("<font style='color: white; background-color: green'>_1_</font>"));

    connectStation(f, w, 1);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 1), QStringLiteral(" (Связь есть)"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(label(w, "label_statusLine_4"),
                              QStringLiteral("<font style='color: white; background-color: red'>_1_</font>"), waitMs);
    QCOMPARE(label(w, "label_statusLine"), QStringLiteral("3/2"));
    QCOMPARE(label(w, "label_statusLine_2"), QStringLiteral("<font style='color: white; background-color: green'>_1_</font>"));
    QCOMPARE(label(w, "label_statusLine_3"), QStringLiteral("_0_"));
    QCOMPARE(treeText(w, 1, 1), QStringLiteral("IP-адрес: %1:%2").arg(red.host()).arg(red.port()));
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 1);
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("102"));

    // Several polls later: both connected stations asked, the third never queued for.
    const int greenAsked = green.receivedWithCode(0x47).size();
    const int redAsked = red.receivedWithCode(0x47).size();
    QTRY_VERIFY_WITH_TIMEOUT(green.receivedWithCode(0x47).size() >= greenAsked + 2, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(red.receivedWithCode(0x47).size() >= redAsked + 2, waitMs);
    QCOMPARE(idle.received().size(), 0);
    QVERIFY(lost.isEmpty());
    QCOMPARE(treeText(w, 2), QStringLiteral(" (Не подключено)"));
}

// Renders the main window connected to a simulated station into the PNG named by
// VELMAR_SCREENSHOT, and the panel of a 32-port station beside it ("-ports.png");
// skipped in the normal run.
void TestMonitorE2E::screenshot()
{
    if (qEnvironmentVariable("VELMAR_SCREENSHOT").isEmpty())
        QSKIP("set VELMAR_SCREENSHOT to the PNG to write");
    // Resolved before the fixture moves into its own folder.
    const QString target = QFileInfo(qEnvironmentVariable("VELMAR_SCREENSHOT")).absoluteFilePath();

    MwFixture f;
    StationSim first, second;
    addSimStation(f, first, QStringLiteral("101"), 103);
    addSimStation(f, second, QStringLiteral("102"), 105);
    first.status.lamps[0] = char(0x19);
    first.status.lamps[5] = char(0x3E);
    for (int i = 6; i < 38; i += 3)
        first.status.lamps[i] = char(0x01);
    first.status.revision = 5;
    second.status.stationStatus = 2;
    // Look as the program does: its 8-point application font and its style.
    QVERIFY(lookfixture::applyAppLook());
    MAINWINDOW &w = f.build();
    w.show();
    connectStation(f, w, 1);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 1), QStringLiteral(" (Связь есть)"), waitMs);
    connectStation(f, w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 0), QStringLiteral(" (Связь есть)"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(label(w, "label_SN"), QStringLiteral("001aff03"), waitMs);
    QTest::qWait(300);   // one lamp tick
    QVERIFY(w.grab().save(target, "PNG"));

    // The 32-port captions of the second station's type, beside the first picture.
    MainWindowPeer::selectATCRow(w, 1);
    QTRY_COMPARE_WITH_TIMEOUT(label(w, "label_ATCnum"), QStringLiteral("102"), waitMs);
    QTest::qWait(300);
    QString ports = target;
    if (ports.endsWith(QLatin1String(".png")))
        ports.chop(4);
    ports += QStringLiteral("-ports.png");
    QVERIFY(w.grab().save(ports, "PNG"));
}

QTEST_MAIN(TestMonitorE2E)
#include "tst_monitor_e2e.moc"
