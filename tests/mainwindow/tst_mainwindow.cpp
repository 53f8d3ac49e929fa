/*
 * Tests the station monitor's main window through MwFixture, which writes settings and a station
 * list, builds the window it owns, and records each message box through a seam that replies with
 * answers queued in advance. Each test sets stations and settings before build(), then reads the
 * window's private state through MainWindowPeer and checks the settings file, station list file
 * and logs that the window writes. Answers must be queued with answerBox before the call that
 * raises the boxes, and they are used in the order the boxes appear.
 */
#include "mw_fixture.h"

#include "mainwindow/progressbar.h"
#include "station-sim/stationsim.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void constructedState();
    void emptyStationList();
    void pollTimers_data();
    void pollTimers();
    void logPathsMadeAbsolute_data();
    void logPathsMadeAbsolute();
    void logPathsOnFirstStart();
    void closeAnsweredNo();
    void closeAnsweredYes();
    void closeWithUnwritableList_data();
    void closeWithUnwritableList();
    void unknownStationIdentifier();
    void treeRowKnowsItsStation();
    void destroyedWithOpenConnection();
};

void TestMainWindow::constructedState()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("102"), QStringLiteral("127.0.0.2"), 1081, 104);
    // build() returns a reference to a window that the fixture keeps, so the reference is valid
    // only while f lives.
    MAINWINDOW &w = f.build();

    QCOMPARE(MainWindowPeer::atcList(w).size(), 2);
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 0);
    QVERIFY(!MainWindowPeer::canReadConfig(w));
    QVERIFY(!MainWindowPeer::canWriteConfig(w));
    QVERIFY(MainWindowPeer::progressBar(w));
    // The progress bar must exist but have no Qt parent, so the window does not own it through
    // parentage.
    QVERIFY(!MainWindowPeer::progressBar(w)->parent());

    const QVector<DiodRecord> &diods = MainWindowPeer::diodList(w);
    // There is one lamp record for each of the 38 lamps, bound to the label that
    // stations::diodLabelName gives for its index. Each starts gray with blinkPeriod 0, meaning it
    // does not blink.
    QCOMPARE(diods.size(), 38);
    for (int i = 0; i < diods.size(); ++i) {
        QVERIFY(diods[i].label);
        QCOMPARE(diods[i].label->objectName(), QLatin1String(stations::diodLabelName(i)));
        QCOMPARE(diods[i].curFrontColor, QStringLiteral("gray"));
        QCOMPARE(diods[i].blinkPeriod, 0);
    }

    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IPPortName"))->isEnabled());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_statusLine_3"))->toolTip(),
             QStringLiteral("ЦАТС со статусом 'Предупреждение'"));

    const QStringList rows = f.operatorLogRows();
    // When the list has stations, index 0 is selected on its own and the operator log records the
    // choice.
    QVERIFY(!rows.filter(QStringLiteral("Автоматически выбрана ЦАТС 101")).isEmpty());
}

void TestMainWindow::emptyStationList()
{
    MwFixture f;
    MAINWINDOW &w = f.build();

    QVERIFY(MainWindowPeer::atcList(w).isEmpty());
    // With no stations the list stays empty and a notice goes to the operator log instead of a
    // selection.
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Список загружаемых ЦАТС пуст")).isEmpty());
}

void TestMainWindow::pollTimers_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("intervalMs");

    QTest::newRow("2 s") << QStringLiteral("2") << 2000;
    // Settings are in seconds and become milliseconds, so "2" gives 2000. Zero, negative and
    // non-numeric values fall back to 15000.
    QTest::newRow("zero") << QStringLiteral("0") << 15000;
    QTest::newRow("negative") << QStringLiteral("-3") << 15000;
    QTest::newRow("not a number") << QStringLiteral("abc") << 15000;
    // 2147483 s is 2147483000 ms, which still fits in an int, whose maximum is 2147483647.
    QTest::newRow("the longest") << QStringLiteral("2147483") << 2147483000;
    // 2147484 s is 2147484000 ms, which is past the int range, so the fallback is expected
    // instead.
    QTest::newRow("longer than an int of ms") << QStringLiteral("2147484") << 15000;
    // 4294968000 ms wrapped modulo 2^32 would give 704 ms. The test requires the 15000 fallback
    // instead of that small wrapped interval.
    QTest::newRow("wraps round an int of ms") << QStringLiteral("4294968") << 15000;
}

void TestMainWindow::pollTimers()
{
    QFETCH(QString, setting);
    QFETCH(int, intervalMs);

    MwFixture f;
    f.setSetting(QStringLiteral("statusTimer"), setting);
    f.setSetting(QStringLiteral("statusConnectTimer"), setting);
    MAINWINDOW &w = f.build();

    // Both poll timers read the same value, and each must be running with the converted interval.
    for (QTimer *timer : {MainWindowPeer::statusTimer(w), MainWindowPeer::statusConnectTimer(w)}) {
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), intervalMs);
    }
}

void TestMainWindow::logPathsMadeAbsolute_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // %1 = the working folder

    // Only a leading "./" is replaced by the working folder. "log/user", which has no "./", stays
    // relative.
    QTest::newRow("24hours relative") << "24hoursLogPath" << "./log/user" << "%1/log/user";
    QTest::newRow("24hours other") << "24hoursLogPath" << "log/user" << "log/user";
    QTest::newRow("operator relative") << "OperatorLogPath" << "./log/user" << "%1/log/user";
    // For OperatorLogPath only, the stored "./log/velmar/" is also moved to log/user, keeping the
    // trailing slash.
    QTest::newRow("operator old folder") << "OperatorLogPath" << "./log/velmar/" << "%1/log/user/";
    QTest::newRow("operator other") << "OperatorLogPath" << "/var/x" << "/var/x";
    // logPath keeps its velmar folder and is only made absolute.
    QTest::newRow("main log relative") << "logPath" << "./log/velmar/" << "%1/log/velmar/";
}

void TestMainWindow::logPathsMadeAbsolute()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    MwFixture f;
    f.setSetting(key, stored);
    f.build();
    // Only rows that have the placeholder are filled in; absolute and untouched paths are compared
    // as written.
    if (expected.contains(QLatin1String("%1")))
        expected = expected.arg(QDir::currentPath());

    // build() writes the absolute path back to the settings file. For logPath the MainLog
    // singleton must also use it.
    QCOMPARE(QSettings(f.settingsFile(), QSettings::IniFormat).value(key).toString(), expected);
    if (key == QLatin1String("logPath"))
        QCOMPARE(Singleton<MainLog>::instance()->logPath(), expected);
}

void TestMainWindow::logPathsOnFirstStart()
{
    MwFixture f;
    f.build();
    const QString work = QDir::currentPath();
    const QSettings file(f.settingsFile(), QSettings::IniFormat);

    // With no stored paths, the defaults are written as absolute paths under the working folder.
    QCOMPARE(file.value(QStringLiteral("24hoursLogPath")).toString(), work + QStringLiteral("/log/user"));
    QCOMPARE(file.value(QStringLiteral("OperatorLogPath")).toString(), work + QStringLiteral("/log/user"));
    QCOMPARE(file.value(QStringLiteral("logPath")).toString(), work + QStringLiteral("/log/velmar/"));
}

void TestMainWindow::closeAnsweredNo()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    w.show();
    QFile list(f.stationListFile());
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The list file is saved before the refusal so the test can show that a refused close does not
    // rewrite it.
    const QByteArray before = list.readAll();
    list.close();

    f.seam.answerBox(QStringLiteral("Нет"));
    // close() returns false because the close event is ignored when the answer is no.
    QVERIFY(!w.close());

    QVERIFY(w.isVisible());
    QCOMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].title, QStringLiteral("ВЕЛМАР"));
    QCOMPARE(f.seam.boxes[0].text, QStringLiteral("Закрыть программу?"));
    QCOMPARE(f.seam.boxes[0].buttons, QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), before);
    const QStringList rows = f.operatorLogRows();
    QVERIFY(!rows.filter(QStringLiteral("Оператор отменил действие")).isEmpty());
    // A refused close writes the cancellation row but no end-of-work row.
    QVERIFY(rows.filter(QStringLiteral("закончил работу")).isEmpty());
}

void TestMainWindow::closeAnsweredYes()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    w.show();
    // A station put in the list behind the editing slots' back still reaches the file at close.
    ATC *added = new ATC;
    added->setId(QStringLiteral("555"));
    added->setIP(QStringLiteral("10.0.0.5"));
    added->setPort(QStringLiteral("1080"));
    added->setSlaveAdr(1);
    added->setType(105);
    // The station is added straight to atcList. Saving at close must take the list as it is, not
    // only entries made through the editing slots.
    MainWindowPeer::atcList(w).append(added);

    f.seam.answerBox(QStringLiteral("Да"));
    QVERIFY(w.close());

    QVERIFY(!w.isVisible());
    QFile list(f.stationListFile());
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    QVERIFY(text.contains(QStringLiteral("id=\"101\"")));
    QVERIFY(text.contains(QStringLiteral("id=\"555\"")));

    const QStringList rows = f.operatorLogRows();
    const QString user = MainWindowPeer::userName(w);
    QVERIFY(!rows.filter(QStringLiteral("Оператор подтвердил действие")).isEmpty());
    // The user name is HTML-escaped before matching because the end-of-work row wraps it in bold
    // tags.
    QVERIFY(!rows.filter(QStringLiteral("<b>%1 закончил работу</b>").arg(MainLog::htmlEscaped(user))).isEmpty());
}

void TestMainWindow::closeWithUnwritableList_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("stay open") << QStringLiteral("Нет") << false;
    QTest::newRow("close without saving") << QStringLiteral("Да") << true;
}

// The list is written again at close: a failed write is not passed over in silence.
void TestMainWindow::closeWithUnwritableList()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    w.show();
    // A folder in the file's place: nothing can be written there.
    QVERIFY(QFile::remove(f.stationListFile()));
    // Removing the file and creating a folder at its path makes the write at close fail.
    QVERIFY(QDir().mkpath(f.stationListFile()));

    f.seam.answerBox(QStringLiteral("Да"));
    // The first answer confirms the close. The second answers the write-failure box, and its
    // choice decides the value close() returns.
    f.seam.answerBox(answer);
    QCOMPARE(w.close(), closes);

    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(f.seam.boxes.size(), 2);
    QCOMPARE(f.seam.boxes[1].title, QStringLiteral("ВЕЛМАР"));
    const QStringList lines = f.seam.boxes[1].text.split(QLatin1Char('\n'));
    // The failure text has three lines: a heading, the system's reason and the question.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Список ЦАТС не удалось записать в файл:"));
    QVERIFY(!lines[1].trimmed().isEmpty());         // the system's reason
    QCOMPARE(lines[2], QStringLiteral("Закрыть программу без сохранения?"));
}

// A reply that names no listed station is dropped, not given to station 0.
void TestMainWindow::unknownStationIdentifier()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    const QByteArray known = MainWindowPeer::atcList(w).at(0)->getATCIDent();
    // The unknown identifier uses the same port and slave address but a different IP, so only the
    // address tells it apart.
    const QByteArray unknown = ATC::makeATCIDent(QStringLiteral("10.9.9.9"), QStringLiteral("1080"), 1);

    QCOMPARE(MainWindowPeer::indexOfATC(w, known), 0);
    QCOMPARE(MainWindowPeer::indexOfATC(w, unknown), -1);
    // A six-byte prefix of a real identifier does not match, so lookup needs the whole identifier
    // to be equal.
    QCOMPARE(MainWindowPeer::indexOfATC(w, known.left(6)), -1);

    // A console line for an unknown identifier must not reach station 101's log. It goes to the
    // main log with the slot name and the identifier in hex.
    emit MainWindowPeer::serialPorts(w).WriteInConsole(5, QStringLiteral("чужой ответ"), unknown);
    QVERIFY(!f.stationLogText(QStringLiteral("101")).contains(QStringLiteral("чужой ответ")));

    QFile mainLog(Singleton<MainLog>::instance()->currentFile());
    QVERIFY(mainLog.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(mainLog.readAll());
    QVERIFY(text.contains(QStringLiteral("WriteInConsole_slot")));
    QVERIFY(text.contains(QString::fromLatin1(unknown.toHex())));
}

// The window's end closes its connections, and the link's last signals reach no slot of a
// window that is half gone.
void TestMainWindow::destroyedWithOpenConnection()
{
    // The simulator accepts real TCP connections, so connectionCount shows whether the window's
    // socket is still open.
    StationSim sim;
    QVERIFY(sim.listen());
    sim.setStationType(103);
    MwFixture f;
    f.addStation(QStringLiteral("101"), sim.host(), sim.port(), 103);
    MAINWINDOW &w = f.build();
    ATC *station = MainWindowPeer::atcList(w).at(0);
    QCOMPARE(station->getATCIDent(), sim.atcIdent());

    // connectToDATS is called directly on the link object rather than through the connect button.
    MainWindowPeer::serialPorts(w).connectToDATS(station->getIP(), station->getPort(), station->getATCIDent(),
                                                 station->getType());
    QTRY_VERIFY(station->isConnected());
    QTRY_COMPARE(sim.connectionCount(), 1);

    // Resetting the fixture's window destroys it, and the simulator must then see its one
    // connection close.
    f.window.reset();
    QTRY_COMPARE(sim.connectionCount(), 0);
}

// A tree row finds its station by the id it keeps, not by parsing its text: an id with
// blanks around it is still found.
void TestMainWindow::treeRowKnowsItsStation()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    for (const QString &id : {QStringLiteral(" 7"), QStringLiteral("ЦАТС 8:")}) {
        ATC *odd = new ATC;
        odd->setId(id);
        odd->setIP(QStringLiteral("10.0.0.%1").arg(MainWindowPeer::atcList(w).size()));
        odd->setPort(QStringLiteral("1080"));
        odd->setType(103);
        MainWindowPeer::atcList(w).append(odd);
    }
    // The tree is rebuilt so that it shows the two stations added behind the window's back.
    MainWindowPeer::buildATCTree(w);
    auto *tree = w.findChild<QTreeView *>(QStringLiteral("atsListView"));
    QVERIFY(tree);
    // The rows are clicked in reverse order, so each click must move the current index away from
    // the one the previous click set.
    for (int row : {2, 1, 0}) {
        QMetaObject::invokeMethod(&w, "on_atsListView_clicked", Q_ARG(QModelIndex, tree->model()->index(row, 0)));
        QCOMPARE(MainWindowPeer::currentATCIndex(w), row);
    }
    // Selecting a row through the window's own helper must give the same index that a click gives.
    MainWindowPeer::selectATCRow(w, 1);
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
