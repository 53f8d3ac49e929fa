/*
 * Tests how the main window turns link events and its own slots into output. This covers station
 * log text filtered by a level limit and stamped with a bold time, and warning and info boxes
 * shown from the event loop. It also covers a main log line for frames from a station byte no
 * listed station has, and the askYesNo confirmation with its log entries. Each test builds a fresh
 * MwFixture, adds stations, and builds MAINWINDOW. It then emits the window's SERIALPORTS signals
 * or calls its slots directly, and reads back the station and main logs, the operator log rows and
 * the boxes the seam recorded.
 */
#include "mw_fixture.h"

#include "platform/seam.h"

#include <QRegularExpression>
#include <QtTest>

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    void levelLimit_data();
    void levelLimit();
    void boldTimePrefix();
    void mainATSLogUsesCurrentStation();
    void loginRefusedShowsTwoWindows();
    void otherErrorShowsOneWindow();
    void infoWindowTitleEndsWithStation();
    void unlistedStationByteOncePerConnection();
    void questionYesNo_data();
    void questionYesNo();
};

namespace {

// Returns the identity bytes of the listed station at index. Console and window signals carry
// these bytes to pick the station they concern.
QByteArray stationIdent(MAINWINDOW &w, int index)
{
    return MainWindowPeer::atcList(w).at(index)->getATCIDent();
}

} // namespace

void TestConsole::levelLimit_data()
{
    // An empty limit leaves the setting unwritten.
    QTest::addColumn<QString>("limit"); // empty: the default
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("written");

    // With no setting, level 7 is written and 8 is not. A limit of 4 writes 4 but not 5, and a
    // limit of 0 writes level 0 but not 1. "abc" and 17 still let level 7 through.
    QTest::newRow("limit 4, level 5") << QStringLiteral("4") << 5 << false;
    QTest::newRow("limit 4, level 4") << QStringLiteral("4") << 4 << true;
    QTest::newRow("default, level 7") << QString() << 7 << true;
    QTest::newRow("default, level 8") << QString() << 8 << false;
    QTest::newRow("not a number, level 7") << QStringLiteral("abc") << 7 << true;
    QTest::newRow("zero, level 1") << QStringLiteral("0") << 1 << false;
    QTest::newRow("zero, level 0") << QStringLiteral("0") << 0 << true;
    QTest::newRow("above 16, level 7") << QStringLiteral("17") << 7 << true;
}

void TestConsole::levelLimit()
{
    QFETCH(QString, limit);
    QFETCH(int, level);
    QFETCH(bool, written);

    MwFixture f;
    if (!limit.isEmpty())
        f.setSetting(QStringLiteral("msgLevelAccess_ATClog"), limit);
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();

    // Only the log of the station whose identity is passed is checked.
    emit MainWindowPeer::serialPorts(w).WriteInConsole(level, QStringLiteral("сообщение связи"), stationIdent(w, 0));

    QCOMPARE(f.stationLogText(QStringLiteral("101")).contains(QStringLiteral("сообщение связи")), written);
}

void TestConsole::boldTimePrefix()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("102"), QStringLiteral("127.0.0.1"), 1081, 104);
    MAINWINDOW &w = f.build();

    // The stamp carries whole seconds only, so before is moved one second back and its
    // milliseconds are dropped at 621. For example, 12:00:04.700 becomes 12:00:03.000, and a stamp
    // of 12:00:04 or later passes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    emit MainWindowPeer::serialPorts(w).WriteInConsole(5, QStringLiteral("ответ станции"), stationIdent(w, 1));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // The message names station 102, so station 101's log must not get it.
    QVERIFY(!f.stationLogText(QStringLiteral("101")).contains(QStringLiteral("ответ станции")));
    const QRegularExpression stamped(
        QStringLiteral("<b>(\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d) </b>ответ станции"));
    const QRegularExpressionMatch m = stamped.match(f.stationLogText(QStringLiteral("102")));
    QVERIFY(m.hasMatch());
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
}

void TestConsole::mainATSLogUsesCurrentStation()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("102"), QStringLiteral("127.0.0.1"), 1081, 104);
    MAINWINDOW &w = f.build();
    // Set through the reference the peer returns: writeMsgInMainATSLog writes to the current
    // station rather than taking an identity.
    MainWindowPeer::currentATCIndex(w) = 1;

    // invokeMethod returns false if the window has no invokable member of that name and signature.
    // The third argument is kept as the name of the log being read.
    QVERIFY(QMetaObject::invokeMethod(&w, "writeMsgInMainATSLog", Q_ARG(int, 5),
                                      Q_ARG(QString, QStringLiteral("чтение журнала")),
                                      Q_ARG(QString, QStringLiteral("технического состояния"))));

    QCOMPARE(MainWindowPeer::readingLogName(w), QStringLiteral("технического состояния"));
    QVERIFY(f.stationLogText(QStringLiteral("102")).contains(QStringLiteral("</b>чтение журнала")));
    QVERIFY(!f.stationLogText(QStringLiteral("101")).contains(QStringLiteral("чтение журнала")));
}

// Exception code 6: the login warning first, then the broken-connection warning.
void TestConsole::loginRefusedShowsTwoWindows()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("512"), QStringLiteral("127.0.0.1"), 1081, 104);
    MAINWINDOW &w = f.build();
    ATC *station = MainWindowPeer::atcList(w).at(1);
    // Marked connected so the test can see code 6 drop the connection. Two answers are queued, one
    // for each expected box.
    station->setConnected(true);
    f.seam.answerBox("OK");
    f.seam.answerBox("OK");

    emit MainWindowPeer::serialPorts(w).openErrorWindow(station->getATCIDent(), QStringLiteral("f"),
                                                        QStringLiteral("m"), 6);
    // Nothing is shown during the emit itself; the boxes are queued.
    QVERIFY(f.seam.boxes.isEmpty()); // queued: shown from the event loop

    QTRY_COMPARE(f.seam.boxes.size(), 2);
    // The reason first, then the broken connection that follows from it.
    QCOMPARE(f.seam.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(f.seam.boxes[0].title, QStringLiteral("Ошибка ЦАТС 512"));
    QCOMPARE(f.seam.boxes[0].text, QStringLiteral("Неверное имя пользователя или пароль!"));
    QCOMPARE(f.seam.boxes[1].icon, QMessageBox::Warning);
    QCOMPARE(f.seam.boxes[1].title, QStringLiteral("Подключение"));
    QCOMPARE(f.seam.boxes[1].text, QStringLiteral("Соединение с ЦАТС 512 было прервано"));
    QVERIFY(!station->isConnected());
    // A further wait shows that no third box follows.
    QTest::qWait(50);
    QCOMPARE(f.seam.boxes.size(), 2);
}

void TestConsole::otherErrorShowsOneWindow()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    ATC *station = MainWindowPeer::atcList(w).at(0);
    // Other codes leave the connection up and show one box whose text is the function and message
    // joined by a newline.
    station->setConnected(true);
    f.seam.answerBox("OK");

    emit MainWindowPeer::serialPorts(w).openErrorWindow(station->getATCIDent(), QStringLiteral("Чтение статуса"),
                                                        QStringLiteral("Неверная функция"), 1);

    QTRY_COMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(f.seam.boxes[0].title, QStringLiteral("Ошибка ЦАТС 101"));
    QCOMPARE(f.seam.boxes[0].text, QStringLiteral("Чтение статуса\nНеверная функция"));
    QVERIFY(station->isConnected());
}

void TestConsole::infoWindowTitleEndsWithStation()
{
    MwFixture f;
    f.addStation(QStringLiteral("512"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    f.seam.answerBox("OK");

    // The window appends the station name to the given title prefix: "Перезагрузка ЦАТС " becomes
    // "Перезагрузка ЦАТС 512".
    emit MainWindowPeer::serialPorts(w).openInfoWindow(stationIdent(w, 0), QStringLiteral("Перезагрузка ЦАТС "),
                                                       QStringLiteral("Команда принята"));
    QVERIFY(f.seam.boxes.isEmpty());

    QTRY_COMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(f.seam.boxes[0].title, QStringLiteral("Перезагрузка ЦАТС 512"));
    QCOMPARE(f.seam.boxes[0].text, QStringLiteral("Команда принята"));
}

// Frames on a station's connection from a station byte nobody in the list has: one main log
// line while the connection lasts, and one more once the station has connected anew.
void TestConsole::unlistedStationByteOncePerConnection()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    const ATC *station = MainWindowPeer::atcList(w).at(0);
    const QByteArray own = station->getATCIDent();
    QByteArray stranger = own;
    // The dropped-frame line prints byte 6 as the station address. Raising it by one gives an
    // identity that no listed station has.
    stranger[6] = char(quint8(own.at(6)) + 1);
    // Collects the main log lines that report a frame from an unlisted station.
    const auto dropped = [&f] { return f.mainLogText().split(QLatin1Char('\n')).filter(QStringLiteral("нет в списке")); };

    emit link.openTCPIP(station->getIP(), station->getPort(), own);
    // Two frames with different function codes on one connection give a single line, for the first
    // frame.
    emit link.unaskedFrame(stranger, 0x47);
    emit link.unaskedFrame(stranger, 0x4B);
    QCOMPARE(dropped().size(), 1);

    // Disconnecting and opening again starts a new connection, so its first stranger frame (0x4B
    // here) logs once more. The function is printed in lowercase hex, as "0x4b".
    emit link.disconnectTCPIP(station->getIP(), station->getPort(), own);
    emit link.openTCPIP(station->getIP(), station->getPort(), own);
    emit link.unaskedFrame(stranger, 0x4B);
    emit link.unaskedFrame(stranger, 0x47);
    const QStringList lines = dropped();
    QCOMPARE(lines.size(), 2);
    const QString text = QStringLiteral("Ответ отброшен: на соединении 127.0.0.1:1080 ЦАТС с адресом %1 нет в списке, "
                                        "функция ")
                             .arg(quint8(stranger.at(6)));
    QVERIFY2(lines.at(0).contains(text) && lines.at(0).contains(QStringLiteral("0x47")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(text) && lines.at(1).contains(QStringLiteral("0x4b")), qPrintable(lines.at(1)));
}

void TestConsole::questionYesNo_data()
{
    // An empty answer presses the box's default button. The row shows that default is "Да".
    QTest::addColumn<QString>("answer"); // empty: the box's default
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("logged");

    QTest::newRow("yes") << QStringLiteral("Да") << true << QStringLiteral("Оператор подтвердил действие");
    QTest::newRow("no") << QStringLiteral("Нет") << false << QStringLiteral("Оператор отменил действие");
    QTest::newRow("default is yes") << QString() << true << QStringLiteral("Оператор подтвердил действие");
}

void TestConsole::questionYesNo()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(QString, logged);

    MwFixture f;
    MAINWINDOW &w = f.build();
    if (answer.isEmpty())
        f.seam.answerBoxDefault();
    else
        f.seam.answerBox(answer);

    // Both answers use the same code and the main log writer; only the source text differs between
    // them.
    const platform::ConfirmationLog codes{101, QStringLiteral("Are you sure - yes"), 101,
                                          QStringLiteral("Are you sure - no"), MainLog::actionWriter()};
    // askYesNo shows one question box and returns true for "Да", logging the answer to the
    // operator log and the main log.
    QCOMPARE(platform::askYesNo(&w, QStringLiteral("СУ"), QStringLiteral("Отключиться?"), codes), result);

    QCOMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(f.seam.boxes[0].title, QStringLiteral("СУ"));
    QCOMPARE(f.seam.boxes[0].buttons, QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
    QCOMPARE(f.operatorLogRows().filter(logged).size(), 1);
    const QString source = result ? QStringLiteral("Are you sure - yes") : QStringLiteral("Are you sure - no");
    // Both answers log under the same number, so the source text checked next is what tells them
    // apart.
    QVERIFY(f.mainLogText().contains(QStringLiteral("| 1101 | Info1 | ")));
    QVERIFY(f.mainLogText().contains(QStringLiteral("| %1 | %2").arg(source, logged)));
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
