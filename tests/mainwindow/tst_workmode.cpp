/*
 * Checks how the main window switches its command actions by the station's work mode and type,
 * that it leaves every other action alone, how the edit action follows the connection, the mode
 * and status texts, and two menu slots. commandActions and actualPattern turn the enabled flags of
 * fourteen actions into a grouped string of 0 and 1, so one comparison with expectedPattern covers
 * a whole mode. Each test builds its own MwFixture and main window and drives it through
 * MainWindowPeer.
 */
#include "mw_fixture.h"

#include <QtTest>

namespace {

// The command actions in the order of the enabling table's columns.
const char *const commandActions[] = {
    "action", "action_18", "action_30", "action_6", "action_32", "action_19", // logs, checksum
    "action_7", "action_29",                                                  // WAN, start time
    "action_3",                                                               // status
    "action_4", "action_5", "action_17",                                      // clock, mode, SIP
    "action_15",                                                              // service information
    "action_27",                                                              // reboot
};

// Enabled flags per column group: logs, WAN/start time, status, settings, service info, reboot.
QString expectedPattern(uint mode)
{
    // Grouped as logs, WAN/start time, status, settings, service information and reboot: modes 0,
    // 1 and 4 leave only status on, 2 turns on all but WAN and start time, 3 all but service
    // information and reboot, 5 logs, status and reboot; any other code, such as 6 or 666, turns
    // everything off, status included.
    switch (mode) {
    case 0:
    case 1:
    case 4:
        return QStringLiteral("000000 00 1 000 0 0");
    case 2:
        return QStringLiteral("111111 00 1 111 1 1");
    case 3:
        return QStringLiteral("111111 11 1 111 0 0");
    case 5:
        return QStringLiteral("111111 00 1 000 0 1");
    default:
        return QStringLiteral("000000 00 0 000 0 0");
    }
}

// A hidden action reports itself disabled (it cannot be triggered), so WAN statistics shows
// as enabled only where it is visible.
QString expectedPattern(uint mode, int type)
{
    // Index 7 is the first digit after the first space, the WAN statistics action; for example
    // mode 3 with type 104 gives "111111 01 1 111 0 0".
    QString pattern = expectedPattern(mode);
    if (type != 103)
        pattern[7] = QLatin1Char('0');
    return pattern;
}

QString actualPattern(MAINWINDOW &w)
{
    QString pattern;
    int i = 0;
    for (const char *name : commandActions) {
        // Spaces go before entries 6, 8, 9, 12 and 13, splitting the fourteen flags into groups of
        // 6, 2, 1, 3, 1 and 1, exactly as expectedPattern writes them.
        if (i == 6 || i == 8 || i == 9 || i == 12 || i == 13)
            pattern += QLatin1Char(' ');
        pattern += MainWindowPeer::action(w, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        ++i;
    }
    return pattern;
}

} // namespace

class TestWorkMode : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void untouchedActions();
    void editActionFollowsConnection();
    void texts_data();
    void texts();
    void menuReachesItsSlots();
};

void TestWorkMode::rules_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("canRead");
    QTest::addColumn<bool>("canWrite");

    // 6 and 666 both reach the default branch, one just past the known codes and one far out of
    // range.
    const uint modes[] = {0, 1, 2, 3, 4, 5, 6, 666};
    for (uint mode : modes) {
        for (int type : {103, 104}) {
            // Reading the configuration is allowed in modes 2, 3 and 5 and writing only in mode 2,
            // whatever the station type.
            const bool read = mode == 2 || mode == 3 || mode == 5;
            const bool write = mode == 2;
            QTest::addRow("mode %u type %d", mode, type) << mode << type << read << write;
        }
    }
}

void TestWorkMode::rules()
{
    QFETCH(uint, mode);
    QFETCH(int, type);
    QFETCH(bool, canRead);
    QFETCH(bool, canWrite);

    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, type);
    MAINWINDOW &w = f.build();

    // Start from the opposite of what the mode gives, so that every setter is seen to act.
    MainWindowPeer::action(w, "action_2")->setEnabled(false);
    for (const char *name : commandActions)
        MainWindowPeer::action(w, name)->setEnabled(true);

    MainWindowPeer::setActionsByWorkMode(w, mode);

    QCOMPARE(actualPattern(w), expectedPattern(mode, type));
    // action_2 ends enabled in every row, even in the modes that turn all command actions off.
    QVERIFY(MainWindowPeer::action(w, "action_2")->isEnabled());
    // Visibility of the WAN action depends on the type alone, not on the mode.
    QCOMPARE(MainWindowPeer::action(w, "action_7")->isVisible(), type == 103);
    QCOMPARE(MainWindowPeer::canReadConfig(w), canRead);
    QCOMPARE(MainWindowPeer::canWriteConfig(w), canWrite);
}

void TestWorkMode::untouchedActions()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();

    const char *const others[] = {"action_AddATC", "action_DelATC", "action_Close", "action_10",
                                  "action_12", "action_21", "action_23", "action_24", "action_25"};
    for (bool state : {false, true}) {
        for (const char *name : others)
            MainWindowPeer::action(w, name)->setEnabled(state);
        // Mode 2 enables the most command actions and 666 takes the default branch, so both ways
        // through the setter are tried on each starting state.
        for (uint mode : {2u, 666u})
            MainWindowPeer::setActionsByWorkMode(w, mode);
        for (const char *name : others)
            QVERIFY2(MainWindowPeer::action(w, name)->isEnabled() == state, name);
    }
}

void TestWorkMode::editActionFollowsConnection()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("127.0.0.1"), 1080, 104);
    MAINWINDOW &w = f.build();
    QAction *edit = MainWindowPeer::action(w, "action_12");

    // The flag works inversely: true disables the edit action and false enables it.
    MainWindowPeer::enableEditATC(w, true);
    QVERIFY(!edit->isEnabled());
    MainWindowPeer::enableEditATC(w, false);
    QVERIFY(edit->isEnabled());
}

void TestWorkMode::texts_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("workMode");
    QTest::addColumn<QString>("status");

    // Codes 0 and 4 to 6 give the unquoted status text, while 1 to 3 give quoted status names; the
    // status column is checked through a quint8 cast of the same code.
    QTest::newRow("0") << 0u << QStringLiteral("'Режим не определен'") << QStringLiteral("не определен");
    QTest::newRow("1") << 1u << QStringLiteral("'Режим инициализации и самодиагностики'") << QStringLiteral("'В работе'");
    QTest::newRow("2") << 2u << QStringLiteral("'Режим настройки и диагностики'") << QStringLiteral("'Предупреждение'");
    QTest::newRow("3") << 3u << QStringLiteral("'Режим основной работы'") << QStringLiteral("'Ошибка'");
    QTest::newRow("4") << 4u << QStringLiteral("'Режим завершения работы'") << QStringLiteral("не определен");
    QTest::newRow("5") << 5u << QStringLiteral("'Режим аварийной остановки работы'") << QStringLiteral("не определен");
    QTest::newRow("6") << 6u << QStringLiteral("'Режим не опредлен'") << QStringLiteral("не определен");
}

void TestWorkMode::texts()
{
    QFETCH(uint, code);
    QFETCH(QString, workMode);
    QFETCH(QString, status);

    QCOMPARE(MAINWINDOW::workModeText(code), workMode);
    QCOMPARE(MAINWINDOW::statusText(quint8(code)), status);
    // An out-of-range code gives the same text as row 6, and this is checked in every row.
    QCOMPARE(MAINWINDOW::workModeText(666), QStringLiteral("'Режим не опредлен'"));
}

// The two menu commands whose slots show something here: About opens its window,
// Exit asks the close question.
void TestWorkMode::menuReachesItsSlots()
{
    MwFixture f;
    MAINWINDOW &w = f.build();

    // Every dialog is rejected at once, so About returns without blocking and is recorded by its
    // object name.
    f.seam.answerDialog([](QDialog &d) {
        d.reject();
        return int(QDialog::Rejected);
    });
    MainWindowPeer::action(w, "action_10")->trigger();
    QCOMPARE(f.seam.dialogs.size(), 1);
    QCOMPARE(f.seam.dialogs[0].objectName, QStringLiteral("AboutWindow"));

    // Answering "Нет" declines the close question, so only the question itself is recorded.
    f.seam.answerBox(QStringLiteral("Нет"));
    MainWindowPeer::action(w, "action_Close")->trigger();
    QCOMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].text, QStringLiteral("Закрыть программу?"));
}

QTEST_MAIN(TestWorkMode)
#include "tst_workmode.moc"
