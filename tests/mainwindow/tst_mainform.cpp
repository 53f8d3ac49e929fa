/*
 * Checks that the main window form, as setupUi builds it, matches the designed layout: window
 * size, the 34 actions and the menus holding them, menu order, fixed label geometry, text and
 * fonts, the splitter of counters, the tree, the single tab page and its 38 lamps. Each test
 * builds its own QMainWindow and form, so no state is shared between tests. The data-driven tests
 * fill rows in a _data function and fetch one row per run. FormHost checks that the form's signals
 * reach slots chosen only by their names.
 */
#include "ui_mainwindow.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

// Receives the form's signals by object name, as the main window does.
class FormHost : public QMainWindow
{
    Q_OBJECT

public:
    // connectByName relies on setupUi tying the slots below to the widgets whose object names they
    // carry.
    FormHost() { ui.setupUi(this); }
    Ui::MAINWINDOW ui;
    // Raised by the slots, read back after simulated clicks; they start at zero so one click must
    // give exactly 1.
    int treeClicks = 0;
    int connectClicks = 0;

private slots:
    // The slot names follow on_<objectName>_<signal>; renaming the widget in the form silently
    // cuts the connection and connectByName fails.
    void on_atsListView_clicked(const QModelIndex &) { ++treeClicks; }
    void on_pushButton_ConnectToIPPort_clicked() { ++connectClicks; }
};

namespace {
// Rich text every lamp is built with: a gray filled circle.
const QString grayLamp = QStringLiteral("<font style='color: gray;'>●</font>");

// Position in this list indexes the expected-font table in pageWidgets, so the order must match
// that table row for row.
enum FontKind { Plain, Bold, BoldUpright, Value, ValueBold, Header, Caption, Port, Bracket };

// The four lamps aligned to the top of their cell.
bool topAligned(const QString &name)
{
    // Only these four lamps are top-aligned; every other lamp is centred both ways.
    return name == "label_diod3" || name == "label_diod_failure" || name == "label_diodX1_1"
           || name == "label_diodWAN";
}
}

class TstMainForm : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void actions_data();
    void actions();
    void menus();
    void topWidgets_data();
    void topWidgets();
    void counters();
    void tree();
    void tab();
    void pageWidgets_data();
    void pageWidgets();
    void lamps_data();
    void lamps();
    void connectByName();

private:
    // Adds one pageWidgets row named after the label; the font kind goes in as int because the
    // data column is int.
    void addPage(const char *name, QRect geo, const QString &text, FontKind font)
    {
        QTest::newRow(name) << QString(name) << geo << text << int(font);
    }
};

// Equal minimum and maximum sizes make the window fixed at 800 by 640.
void TstMainForm::window()
{
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    QCOMPARE(w.objectName(), QString("MAINWINDOW"));
    QCOMPARE(w.windowTitle(), QString("ВЕЛМАР"));
    QCOMPARE(w.size(), QSize(800, 640));
    QCOMPARE(w.minimumSize(), QSize(800, 640));
    QCOMPARE(w.maximumSize(), QSize(800, 640));
    QVERIFY(!w.autoFillBackground());
    QCOMPARE(w.centralWidget(), ui.centralWidget);
    QCOMPARE(w.menuBar(), ui.menuBar);
    QCOMPARE(ui.menuBar->geometry(), QRect(0, 0, 800, 21));
    QVERIFY(!w.findChild<QStatusBar *>());
    QVERIFY(!w.findChild<QToolBar *>());

    // A window that already has a name keeps it.
    QMainWindow named;
    // setupUi gives the window its form name only when the window has none yet.
    named.setObjectName("other");
    Ui::MAINWINDOW ui2;
    ui2.setupUi(&named);
    QCOMPARE(named.objectName(), QString("other"));
}

// One row per action: its text, the menu holding it (empty when no menu holds it) and whether it
// starts enabled.
void TstMainForm::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("menu");   // object name of the menu holding it, empty for none
    QTest::addColumn<bool>("enabled");
    const struct { const char *name, *text, *menu; bool enabled; } rows[] = {
        {"action_AddATC", "Добавить ЦАТС", "menu", true},
        {"action_DelATC", "Удалить ЦАТС", "menu", true},
        {"action_Close", "Выход", "menu", true},
        {"action_About", "О программе", "", true},
        {"action", "Чтение журнала ЦАТС", "menu_2", true},
        {"action_2", "Настройка ЦАТС", "menu_2", true},
        {"action_3", "Чтение статуса изделия", "menu_2", true},
        {"action_4", "Установка даты и времени ЦАТС", "menu_2", true},
        {"action_5", "Установка режима работы ЦАТС", "menu_2", true},
        {"action_10", "О программе", "menu_3", true},
        {"action_12", "Редактировать ЦАТС", "menu", true},
        {"action_13", "Настройка IP-адресов", "", true},
        {"action_18", "Чтение журнала ЦАТС по суткам", "menu_2", true},
        {"action_19", "Чтение контрольной суммы ЦАТС", "menu_2", true},
        {"action_20", "Просмотр состояния портов и каналов", "", true},
        {"action_21", "Журнал действий операторов", "menu_4", true},
        {"action_23", "Журнал технического состояния оборудования", "menu_5", true},
        {"action_24", "Журнал устанавливаемых соединений", "menu_5", true},
        {"action_25", "Журнал взаимодействия с СУ", "menu_5", true},
        {"action_26", "Журнал регистрации фактов несанкционированного вскрытия блока ЦАТС", "", true},
        {"action_29", "Чтение даты и времени начала работы ЦАТС", "menu_2", true},
        {"action_30", "Чтение журнала ЦАТС за текущие сутки", "menu_2", true},
        {"action_6", "Чтение самых ранних записей журнала ЦАТС", "menu_2", true},
        {"action_7", "Просмотр статистики по порту WAN", "menu_2", true},
        {"action_8", "Чтение информации от блока БИТ", "", false},
        {"action_9", "Сброс контроля коммутации блока БИТ", "", false},
        {"action_11", "Статистика нагрузок ЦАТС", "", true},
        {"action_16", "Диагностика блока ЦАТС", "", true},
        {"action_17", "Просмотр SIP-абонентов зарегистрированных на ЦАТС", "menu_2", true},
        {"action_31", "Сброс состояния НСД ЦАТС", "", true},
        {"action_32", "Удаление журналов ЦАТС", "menu_2", true},
        {"action_14", "Управление пользователями", "", true},
        {"action_15", "Передача служебной информации", "menu_2", true},
        {"action_27", "Перезагрузка ЦАТС", "menu_2", true},
    };
    // The table must list as many actions as actions() counts on the window; adding an action to
    // the form means updating both.
    QCOMPARE(int(sizeof rows / sizeof rows[0]), 34);
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString(r.name) << QString(r.text) << QString(r.menu) << r.enabled;
}

void TstMainForm::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, menu);
    QFETCH(bool, enabled);
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    // Actions are direct children of the window, not of the menus, so FindDirectChildrenOnly
    // counts all 34 and nothing else.
    QCOMPARE(w.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly).size(), 34);
    auto *action = w.findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->isEnabled(), enabled);
    QVERIFY(action->isVisible());
    QVERIFY(!action->isCheckable());
    // Only the exit action has QuitRole; every other keeps the default TextHeuristicRole.
    QCOMPARE(action->menuRole(), name == "action_Close" ? QAction::QuitRole : QAction::TextHeuristicRole);

    // Collects every menu listing the action; comparing with a one-item list requires it in
    // exactly one menu, or in none for an empty menu column.
    QStringList holders;
    for (QMenu *m : w.findChildren<QMenu *>())
        if (m->actions().contains(action))
            holders << m->objectName();
    QCOMPARE(holders, menu.isEmpty() ? QStringList() : QStringList(menu));
}

void TstMainForm::menus()
{
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    // Lists a menu's entries in order: "-" for a separator, the submenu's object name for a
    // submenu entry, otherwise the action's name.
    auto layout = [](QWidget *m) {
        QStringList out;
        for (QAction *a : m->actions())
            out << (a->isSeparator() ? QString("-") : a->menu() ? a->menu()->objectName() : a->objectName());
        return out;
    };
    QCOMPARE(layout(ui.menuBar), QStringList({"menu", "menu_2", "menu_4", "menu_3"}));
    QCOMPARE(ui.menu->title(), QString("ЦАТС"));
    QCOMPARE(ui.menu_2->title(), QString("Команды"));
    QCOMPARE(ui.menu_4->title(), QString("Просмотр журналов"));
    QCOMPARE(ui.menu_3->title(), QString("Помощь"));
    QCOMPARE(ui.menu_5->title(), QString("Запрошенные журналы ЦАТС"));
    // menu_5 is a submenu, parented to menu_4 and reached through it, not the menu bar.
    QCOMPARE(ui.menu_5->parent(), ui.menu_4);

    QCOMPARE(layout(ui.menu), QStringList({"action_AddATC", "action_12", "action_DelATC", "-", "action_Close"}));
    QCOMPARE(layout(ui.menu_2),
             QStringList({"action_5", "-", "action_2", "action_4", "-", "action", "action_18", "action_30",
                          "action_6", "action_32", "-", "action_19", "-", "action_29", "action_7", "action_3",
                          "-", "action_17", "action_15", "-", "action_27"}));
    QCOMPARE(layout(ui.menu_4), QStringList({"action_21", "menu_5"}));
    QCOMPARE(layout(ui.menu_5), QStringList({"action_23", "action_24", "action_25"}));
    QCOMPARE(layout(ui.menu_3), QStringList({"action_10"}));
}

// Labels placed directly on the central widget, each with its geometry and the text the form gives
// it (empty for those filled at run time).
void TstMainForm::topWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("label_statusBar") << "label_statusBar" << QRect(289, 596, 501, 21) << "";
    QTest::newRow("label_12") << "label_12" << QRect(350, 10, 121, 20) << "";
    QTest::newRow("curTime_2") << "curTime_2" << QRect(540, 10, 111, 20) << "Текущее время в СУ:";
    QTest::newRow("label_66") << "label_66" << QRect(520, 10, 21, 20) << "";
    QTest::newRow("label_11") << "label_11" << QRect(289, 10, 61, 20) << "Статус:";
    // Latin "T" and "C" as the form has them.
    QTest::newRow("curTime_3") << "curTime_3" << QRect(480, 10, 41, 20) << QString::fromUtf8("ЦА") + "TC:";
    QTest::newRow("curTime") << "curTime" << QRect(654, 10, 141, 20) << "";
    // The final "C" here is Latin too; the comparison is exact, so a Cyrillic letter would fail.
    QTest::newRow("label_2") << "label_2" << QRect(10, 10, 261, 20) << QString::fromUtf8("Доступные ЦАТ") + "C";
}

void TstMainForm::topWidgets()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    auto *label = ui.centralWidget->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(label);
    QCOMPARE(label->geometry(), geometry);
    // Minimum and maximum equal to the geometry size keep each label at a fixed size.
    QCOMPARE(label->minimumSize(), geometry.size());
    QCOMPARE(label->maximumSize(), geometry.size());
    QCOMPARE(label->text(), text);
    QVERIFY(label->isEnabled());
}

// The splitter holds the four counter labels side by side in this order; all start empty.
void TstMainForm::counters()
{
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    QCOMPARE(ui.splitter->parentWidget(), ui.centralWidget);
    QCOMPARE(ui.splitter->geometry(), QRect(10, 596, 94, 21));
    QCOMPARE(ui.splitter->orientation(), Qt::Horizontal);
    QCOMPARE(ui.splitter->count(), 4);
    const char *names[] = {"label_statusLine", "label_statusLine_2", "label_statusLine_3", "label_statusLine_4"};
    for (int i = 0; i < 4; ++i) {
        auto *label = qobject_cast<QLabel *>(ui.splitter->widget(i));
        QVERIFY(label);
        QCOMPARE(label->objectName(), QString(names[i]));
        // The first counter is wider: i = 0 gives 31 by 21, the others 21 by 21.
        const QSize size(i == 0 ? 31 : 21, 21);
        QCOMPARE(label->minimumSize(), size);
        QCOMPARE(label->maximumSize(), size);
        QVERIFY(label->text().isEmpty());
    }
}

void TstMainForm::tree()
{
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    QTreeView *view = ui.atsListView;
    QCOMPARE(view->objectName(), QString("atsListView"));
    QCOMPARE(view->parentWidget(), ui.centralWidget);
    QCOMPARE(view->geometry(), QRect(10, 35, 271, 561));
    QCOMPARE(view->minimumSize(), QSize(271, 561));
    // 16777215 is Qt's widget size limit, so the tree has no height cap and may widen only up to
    // 500.
    QCOMPARE(view->maximumSize(), QSize(500, 16777215));
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!view->allColumnsShowFocus());
    QVERIFY(view->isHeaderHidden());
}

// The tab widget has a single "Состояние" page; the connect button, address field and three
// untitled group boxes are checked with it.
void TstMainForm::tab()
{
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    QCOMPARE(ui.tabWidget->geometry(), QRect(289, 36, 501, 561));
    QCOMPARE(ui.tabWidget->minimumSize(), QSize(501, 561));
    QCOMPARE(ui.tabWidget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.tabWidget->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.tabWidget->count(), 1);
    QCOMPARE(ui.tabWidget->widget(0), ui.tab);
    QCOMPARE(ui.tabWidget->tabText(0), QString("Состояние"));
    QCOMPARE(ui.tabWidget->currentIndex(), 0);
    QVERIFY(!ui.tabWidget->documentMode());

    QCOMPARE(ui.pushButton_ConnectToIPPort->text(), QString("Подключиться"));
    QCOMPARE(ui.pushButton_ConnectToIPPort->geometry(), QRect(290, 35, 111, 23));
    QVERIFY(ui.pushButton_ConnectToIPPort->isEnabled());
    QCOMPARE(ui.lineEdit_IPPortName->geometry(), QRect(140, 35, 131, 20));
    QVERIFY(ui.lineEdit_IPPortName->text().isEmpty());

    // The three lamp groups sit side by side on the page, 131 pixels high each, all parented to
    // the tab page.
    const struct { QGroupBox *box; QRect geo; } groups[] = {
        {ui.groupBox_test, QRect(20, 379, 101, 131)},
        {ui.groupBox_failure, QRect(130, 379, 91, 131)},
        {ui.groupBox_Xs_WAN_diods, QRect(230, 379, 251, 131)},
    };
    for (const auto &g : groups) {
        QCOMPARE(g.box->parentWidget(), ui.tab);
        QCOMPARE(g.box->geometry(), g.geo);
        QVERIFY(g.box->title().isEmpty());
        QVERIFY(!g.box->isFlat());
        QVERIFY(!g.box->isCheckable());
    }
}

// Labels anywhere on the tab page, including inside the group boxes, so each geometry is in its
// own parent's coordinates.
void TstMainForm::pageWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("font");
    addPage("label_", QRect(20, 90, 41, 16), "ЦАТС", Bold);
    addPage("label_3", QRect(20, 170, 241, 16), "Время последнего приема данных в СУ:", Plain);
    addPage("label_4", QRect(20, 130, 91, 16), "IP-адрес:", Plain);
    addPage("label_7", QRect(20, 110, 61, 16), "Статус:", Plain);
    addPage("label_ATCnum", QRect(60, 90, 121, 16), "", BoldUpright);
    addPage("label_Status", QRect(160, 110, 321, 16), "", Value);
    addPage("label_IPAddress", QRect(160, 130, 321, 16), "", Value);
    addPage("label_LastTime", QRect(280, 170, 201, 16), "", Value);
    addPage("label_1", QRect(20, 35, 111, 21), "Подключиться по ", Plain);
    addPage("label_ATCnum_2", QRect(460, 5, 31, 20), "", Header);
    addPage("label_8", QRect(410, 5, 51, 20), "ЦАТС", Header);
    addPage("label_ATC_con_stat", QRect(200, 5, 201, 20), "", Header);
    addPage("label_9", QRect(10, 5, 191, 20), "Статус соединения:", Header);
    addPage("label_workMode", QRect(160, 150, 321, 16), "", ValueBold);
    addPage("label_10", QRect(20, 150, 201, 16), "Режим работы:", Plain);
    addPage("label_5", QRect(20, 190, 251, 16), "Время в ЦАТС при запросе статуса:", Plain);
    addPage("label_LastTime_inDATS", QRect(280, 190, 201, 16), "", Value);
    addPage("label_13", QRect(20, 250, 111, 16), "Дополнительно:", Plain);
    addPage("label_additionInfo", QRect(138, 250, 341, 16), "", Value);
    addPage("labelRelay1", QRect(20, 517, 131, 16), "Изделие в работе", Plain);
    addPage("labelRelay3", QRect(250, 517, 111, 16), "Сбой в работе", Plain);
    addPage("label_26", QRect(430, 40, 31, 16), "t °C:", Plain);
    addPage("label_tDATS", QRect(455, 40, 31, 16), "", Value);
    addPage("label_logNotice1", QRect(20, 280, 451, 16), "", Plain);
    addPage("label_logNotice2", QRect(20, 300, 451, 16), "", Plain);
    addPage("label_logNotice3", QRect(20, 320, 451, 16), "", Plain);
    addPage("label_error", QRect(20, 340, 451, 16), "", Plain);
    addPage("label_14", QRect(20, 210, 161, 16), "Серийный номер ЦАТС:", Plain);
    addPage("label_15", QRect(20, 230, 111, 16), "Ревизия ЦАТС:", Plain);
    addPage("label_rev", QRect(130, 230, 351, 16), "", Value);
    addPage("label_SN", QRect(190, 210, 291, 16), "", Value);
    // Lamp captions and port captions.
    addPage("label_17", QRect(30, 10, 61, 16), "АКТИВН", Caption);
    addPage("label_18", QRect(30, 40, 61, 16), "РЕЖИМ 1", Caption);
    addPage("label_19", QRect(30, 70, 61, 16), "РЕЖИМ 2", Caption);
    addPage("label", QRect(30, 100, 61, 16), "ПИТАНИЕ", Caption);
    addPage("label_30", QRect(30, 10, 61, 16), "АВАРИЯ", Caption);
    addPage("label_22", QRect(10, 10, 31, 16), "WAN", Plain);
    addPage("label_20", QRect(80, 10, 171, 16), "X1  X2  X3  X4  X5  X6  X7  X8", Caption);
    addPage("label_21", QRect(65, 28, 10, 21), "1", Port);
    addPage("label_23", QRect(65, 48, 10, 21), "2", Port);
    addPage("label_24", QRect(65, 68, 10, 21), "3", Port);
    addPage("label_25", QRect(65, 88, 10, 21), "4", Port);
    addPage("label_32_1_9", QRect(80, 10, 161, 16), " 1   2   3   4   5   6   7   8", Port);
    addPage("label_32_25_32", QRect(80, 110, 161, 16), "25 26 27 28 29 30 31 32", Port);
    addPage("label_32_X1", QRect(50, 38, 21, 21), "X1", Port);
    addPage("label_32_X2", QRect(50, 78, 21, 21), "X2", Port);
    addPage("label_32_X1_", QRect(70, 30, 21, 31), "(", Bracket);
    addPage("label_32_X2_", QRect(70, 70, 21, 31), "(", Bracket);
}

void TstMainForm::pageWidgets()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, font);
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    // findChild searches recursively by default, reaching labels inside group boxes; it relies on
    // each name being unique on the page.
    auto *label = ui.tab->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(label->text(), text);
    QVERIFY(label->isEnabled());

    const QFont f = label->font();
    // Plain, bold and italic kinds follow the application font's size, so they hold whatever font
    // start-up installs; the other kinds have fixed point sizes.
    const int appSize = QApplication::font().pointSize();
    struct Expect { int size; bool bold; bool italic; };
    const Expect expect[] = {
        {appSize, false, false},   // Plain
        {appSize, true, false},    // Bold
        {appSize, true, false},    // BoldUpright
        {appSize, false, true},    // Value
        {appSize, true, true},     // ValueBold
        {11, true, false},         // Header
        {8, true, false},          // Caption
        {9, true, false},          // Port
        {18, false, false},        // Bracket
    };
    // For example Caption is index 6, so the label must be 8 points, bold, not italic.
    QCOMPARE(f.pointSize(), expect[font].size);
    QCOMPARE(f.bold(), expect[font].bold);
    QCOMPARE(f.italic(), expect[font].italic);
}

// 38 rows numbered in lamp order: six lamps listed by hand, then the 32 port lamps computed on a
// 20-pixel grid.
void TstMainForm::lamps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QRect>("geometry");
    // In lamp number order 0..37.
    const struct { const char *name, *group; int x, y; } fixedLamps[] = {
        {"label_diod1", "groupBox_test", 10, 32},
        {"label_diod2", "groupBox_test", 10, 62},
        {"label_diod3", "groupBox_test", 10, 2},
        {"label_diod_failure", "groupBox_failure", 10, 2},
        {"label_diod5", "groupBox_test", 10, 92},
        {"label_diodWAN", "groupBox_Xs_WAN_diods", 20, 20},
    };
    int number = 0;
    for (const auto &l : fixedLamps)
        QTest::addRow("%d %s", number++, l.name) << QString(l.name) << QString(l.group) << QRect(l.x, l.y, 13, 22);
    // Order traced: rows 1, n 1 gives X1_1 at (80, 22) and X1_3 at (80, 62); n 2 gives X2_1 at
    // (100, 22) and so on; then rows 2 gives X1_2 at (80, 42) and X1_4 at (80, 82).
    for (int rows : {1, 2}) {   // rows 1 and 3, then rows 2 and 4
        for (int n = 1; n <= 8; ++n) {
            for (int r : {rows, rows + 2}) {
                const QString name = QString("label_diodX%1_%2").arg(n).arg(r);
                // Only X1_1 and X1_2 are 16 pixels wide; all other port lamps are 13.
                const int width = (n == 1 && r <= 2) ? 16 : 13;
                QTest::addRow("%d %s", number++, qPrintable(name))
                    << name << "groupBox_Xs_WAN_diods" << QRect(80 + 20 * (n - 1), 22 + 20 * (r - 1), width, 22);
            }
        }
    }
    // 6 hand-listed lamps plus 2 × 8 × 2 generated ones make 38.
    QCOMPARE(number, 38);
}

void TstMainForm::lamps()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QRect, geometry);
    QMainWindow w;
    Ui::MAINWINDOW ui;
    ui.setupUi(&w);
    auto *lamp = ui.tab->findChild<QLabel *>(name);
    QVERIFY(lamp);
    QCOMPARE(lamp->parentWidget()->objectName(), group);
    QCOMPARE(lamp->geometry(), geometry);
    QCOMPARE(lamp->text(), grayLamp);
    // Tahoma from fonts-wine has no dot: it comes from DejaVu Sans, 20 pixels wide at 18 points.
    // At 11 points it fits the 13-pixel label, about the size the dot was drawn at.
    QCOMPARE(lamp->font().pointSize(), 11);
    // U+25CF is the circle in the lamp text; its drawn width must not exceed the label, else the
    // dot is clipped.
    QVERIFY(QFontMetrics(lamp->font()).boundingRect(QChar(0x25CF)).width() <= lamp->width());
    QVERIFY(!lamp->font().bold());
    // The WAN lamp keeps auto detection while the others are forced to rich text; both show the
    // same markup as a coloured dot.
    QCOMPARE(lamp->textFormat(), name == "label_diodWAN" ? Qt::AutoText : Qt::RichText);
    QCOMPARE(lamp->alignment(), topAligned(name) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
}

// A button click needs no visible window, but a tree row has a position only once the view is
// shown and laid out.
void TstMainForm::connectByName()
{
    FormHost host;
    QTest::mouseClick(host.ui.pushButton_ConnectToIPPort, Qt::LeftButton);
    QCOMPARE(host.connectClicks, 1);

    QStandardItemModel model;
    model.appendRow(new QStandardItem("100"));
    host.ui.atsListView->setModel(&model);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // visualRect is in viewport coordinates, which is why the click is sent to the viewport and
    // not to the view itself.
    const QRect row = host.ui.atsListView->visualRect(model.index(0, 0));
    QTest::mouseClick(host.ui.atsListView->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(host.treeClicks, 1);
}

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
