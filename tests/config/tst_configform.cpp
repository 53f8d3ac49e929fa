// The configuration window's form as Designer builds it, before the window touches it: widgets and
// their names, starting states and limits, the focus chain, and the slots bound by name.
#include "configwindow_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QMetaMethod>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest>

using namespace configtest;

namespace {

// Builds the Designer form on a bare QDialog through setupUi, with no window code attached; ui's
// pointers refer to children the dialog owns. Each test makes its own Form, so a click or typed
// text in one test never reaches another.
struct Form {
    Form() { ui.setupUi(&dialog); }
    QDialog dialog;
    Ui::CONFIGDATS ui;
};

// Counts every object under root, at any depth, whose class name is exactly className, so a
// subclass never counts under its base: a QRadioButton is not counted as a QAbstractButton.
// findChildren<QObject *> also returns layouts, which is how the layout rows are counted. Objects
// named with the qt_ prefix, which Qt gives its own internal children, are left out.
int countOf(const QWidget &root, const char *className)
{
    int n = 0;
    for (QObject *o : root.findChildren<QObject *>())
        if (qstrcmp(o->metaObject()->className(), className) == 0 && !o->objectName().startsWith("qt_"))
            ++n;
    return n;
}

} // namespace

class TstConfigForm : public QObject
{
    Q_OBJECT

private slots:
    // Each test function gets its own WorkFolder, made here and released by cleanup once the test
    // ends.
    void init() { folder = std::make_unique<WorkFolder>(); }
    void cleanup() { folder.reset(); }

    void widgetCounts_data();
    void widgetCounts();
    void namesAreUnique();
    void startingState();
    void limits();
    void tabsAndButtons();
    void focusChain();
    void everySlotBindsAWidget();

private:
    std::unique_ptr<WorkFolder> folder;
};

// Exact class name and how many of it the form holds; adding or removing a widget or layout in
// Designer changes one of these counts.
void TstConfigForm::widgetCounts_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("count");
    QTest::newRow("labels") << "QLabel" << 61;
    QTest::newRow("line edits") << "QLineEdit" << 37;
    QTest::newRow("check boxes") << "QCheckBox" << 31;
    QTest::newRow("group boxes") << "QGroupBox" << 18;
    QTest::newRow("push buttons") << "QPushButton" << 13;
    QTest::newRow("tables") << "QTableWidget" << 11;
    QTest::newRow("spin boxes") << "QSpinBox" << 11;
    QTest::newRow("tab widgets") << "QTabWidget" << 3;
    QTest::newRow("radio buttons") << "QRadioButton" << 2;
    QTest::newRow("combo boxes") << "QComboBox" << 2;
    QTest::newRow("grid layouts") << "QGridLayout" << 19;
    QTest::newRow("box layouts") << "QHBoxLayout" << 6;
    QTest::newRow("vertical layouts") << "QVBoxLayout" << 1;
}

void TstConfigForm::widgetCounts()
{
    QFETCH(QString, className);
    QFETCH(int, count);
    Form f;
    QCOMPARE(countOf(f.dialog, qPrintable(className)), count);
}

void TstConfigForm::namesAreUnique()
{
    Form f;
    QSet<QString> seen;
    QStringList twice;
    // Unnamed objects, qt_ helpers and the children of any QTabBar are skipped, which leaves the
    // names given in the form. A name met three times is listed in twice two times, once per
    // repeat.
    for (QObject *o : f.dialog.findChildren<QObject *>()) {
        const QString name = o->objectName();
        if (name.isEmpty() || name.startsWith("qt_") || qobject_cast<QTabBar *>(o->parent()))
            continue;
        if (seen.contains(name))
            twice << name;
        seen.insert(name);
    }
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(' ')));
    // setupUi also names the dialog itself, after the form.
    QCOMPARE(f.dialog.objectName(), QString("CONFIGDATS"));
}

void TstConfigForm::startingState()
{
    Form f;
    const QStringList disabled = {"label_85", "spinBox_SSPD_DNS_period", "lineEdit_5", "lineEdit_19",
                                  "lineEdit_17", "lineEdit_68", "lineEdit_UA_IP_ADDR", "lineEdit_ATSAdr",
                                  "lineEdit_B2B_SIP_SERVER_IP", "lineEdit_B2B_SIP_SERVER_NAME",
                                  "lineEdit_B2B_SIP_SERVER_PORT", "lineEdit_B2B_DISA_UA_IP"};
    QStringList actual;
    // A widget is listed only where disabling starts: it is disabled relative to the dialog while
    // its parent is not. If a whole group box were disabled, only the box would appear, not the
    // fields inside it. Both lists are sorted, so the order findChildren returns does not matter.
    for (QWidget *w : f.dialog.findChildren<QWidget *>())
        if (!w->isEnabledTo(&f.dialog) && !w->objectName().startsWith("qt_")
            && w->parentWidget()->isEnabledTo(&f.dialog))
            actual << w->objectName();
    actual.sort();
    QStringList want = disabled;
    want.sort();
    QCOMPARE(actual, want);

    QStringList checked;
    // QAbstractButton covers check boxes, radio buttons and push buttons, so exactly these two
    // start checked anywhere in the form.
    for (QAbstractButton *b : f.dialog.findChildren<QAbstractButton *>())
        if (b->isChecked())
            checked << b->objectName();
    checked.sort();
    QCOMPARE(checked, QStringList({"checkBox_36", "radioButton_SLIC_DIAL_FINISH_BUTTON_2"}));
    // The two dial-end keys are one exclusive pair.
    f.ui.radioButton_SLIC_DIAL_FINISH_BUTTON_1->click();
    QVERIFY(!f.ui.radioButton_SLIC_DIAL_FINISH_BUTTON_2->isChecked());

    QCOMPARE(f.ui.tabWidget->currentIndex(), 0);
    QCOMPARE(f.ui.tabWidget_2->currentIndex(), 0);
    // The inner subscriber tabs open on their third page, index 2, which is "СПД (WAN)" by the
    // titles checked in tabsAndButtons.
    QCOMPARE(f.ui.tabWidget_4->currentIndex(), 2);
    QCOMPARE(f.ui.comboBox_SLIC_type->currentText(), QString("LE9653"));
    QCOMPARE(f.ui.comboBox_ATCTimeShift->currentIndex(), 0);
    // Thirteen time shifts at indexes 0 to 12, the last being UTC+12:00.
    QCOMPARE(f.ui.comboBox_ATCTimeShift->count(), 13);
    QCOMPARE(f.ui.comboBox_ATCTimeShift->itemText(12), QString("UTC+12:00"));
    QCOMPARE(f.ui.lineEdit->text(), QString("192.168.1.8"));
    QCOMPARE(f.ui.lineEdit_UA_IP_PORT->text(), QString("5061"));
    QCOMPARE(f.ui.lineEdit_B2B_DISA_UA_PORT->text(), QString("5068"));
    QCOMPARE(f.ui.spinBox_SLIC_count->value(), 24);
    QCOMPARE(f.ui.groupBox_5->title(), QString("Журнал технического состояния "));
    QCOMPARE(f.ui.label_33->text(), QString("Период проведения технической \nперезагрузки ЦАТС (суток):"));
    // The form gives every table no rows and no columns.
    for (QTableWidget *t : f.dialog.findChildren<QTableWidget *>())
        QVERIFY2(t->rowCount() == 0 && t->columnCount() == 0, qPrintable(t->objectName()));
}

void TstConfigForm::limits()
{
    Form f;
    // Each spin box paired with the minimum and maximum Designer gives it.
    const struct {
        QSpinBox *spin;
        int min, max;
    } ranges[] = {{f.ui.spinBox_SSPD_DNS_period, 0, 1440}, {f.ui.spinBox_SLIC_DIAL_TIMEOUT, 4, 255},
                  {f.ui.spinBox_SLIC_count, 1, 32}, {f.ui.spinBox_SLIC_ch_count, 1, 2},
                  {f.ui.spinBox_ATCRestartHour, 0, 23}, {f.ui.spinBox, 1, 999}, {f.ui.spinBox_2, 1, 999},
                  {f.ui.spinBox_3, 1, 999}, {f.ui.spinBox_ATCRegRestart, 1, 255}};
    for (const auto &r : ranges) {
        QCOMPARE(r.spin->minimum(), r.min);
        QCOMPARE(r.spin->maximum(), r.max);
    }
    // Inserting 50 characters leaves 40, so each of these fields has a maximum length of 40.
    for (QLineEdit *e : {f.ui.lineEdit_4, f.ui.lineEdit_6, f.ui.lineEdit_7}) {
        e->insert(QString(50, 'x'));
        QCOMPARE(e->text().size(), 40);
    }
    QCOMPARE(f.dialog.minimumSize(), QSize(823, 600));
    QCOMPARE(f.dialog.maximumSize(), QSize(99999, 99999));
    QCOMPARE(f.ui.tableWidget_8->minimumSize(), QSize(751, 451));
    QCOMPARE(f.ui.EchoCtrlPorts_FXS->maximumWidth(), 231);
    // These four tables are read-only; tableWidget starts editing on any key press and takes no
    // drag and drop.
    for (QTableWidget *t : {f.ui.tableWidget_3, f.ui.tableWidget_5, f.ui.EchoCtrlPorts_FXS, f.ui.tableWidget_user})
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(f.ui.tableWidget->editTriggers().testFlag(QAbstractItemView::AnyKeyPressed));
    QCOMPARE(f.ui.tableWidget->dragDropMode(), QAbstractItemView::NoDragDrop);
}

void TstConfigForm::tabsAndButtons()
{
    Form f;
    QCOMPARE(tabTexts(f.ui.tabWidget),
             QStringList({"Настройки SIP-сервера", "Порты связи", "Список абонентов", "Настройка ЦАТС",
                          "Настройки ПАО", "Эхоподавление", "Режим секретаря", "Конференция", "Пользователи"}));
    QCOMPARE(tabTexts(f.ui.tabWidget_2), QStringList({"Основные", "Таблица фильтрации"}));
    QCOMPARE(tabTexts(f.ui.tabWidget_4), QStringList({"FXS", "IP-телефоны", "СПД (WAN)"}));
    QStringList row;
    // Layout items that are not widgets, such as spacers, give no widget and are skipped, leaving
    // the button row's widgets in layout order.
    for (int i = 0; i < f.ui.horizontalLayout->count(); ++i)
        if (QWidget *w = f.ui.horizontalLayout->itemAt(i)->widget())
            row << w->objectName();
    QCOMPARE(row, QStringList({"label_modDate_2", "label_modDate", "pushButton_help", "pushButton_6",
                               "pushButton_3", "pushButton_4", "pushButton_2", "pushButton_5", "pushButton"}));
    QCOMPARE(f.ui.pushButton_6->toolTip(), QString("Новая конфигурация"));
    QCOMPARE(f.ui.pushButton_5->toolTip(), QString("Прочитать из ЦАТС"));
    QCOMPARE(f.ui.pushButton->size(), QSize(75, 23));
}

void TstConfigForm::focusChain()
{
    Form f;
    const QStringList chain = {
        "tabWidget", "pushButton_help", "pushButton_6", "pushButton_3", "pushButton_4", "pushButton_2",
        "pushButton_5", "pushButton", "tabWidget_2", "lineEdit", "lineEdit_SSPD_mask", "lineEdit_SSPD_gateway",
        "lineEdit_2", "lineEdit_5", "lineEdit_3", "checkBox_4", "lineEdit_SPD_MAC", "tableWidget", "lineEdit_4",
        "lineEdit_6", "lineEdit_7", "pushButton_addF", "pushButton_delF", "tableWidget_3", "tableWidget_5",
        "tabWidget_4", "tableWidget_8", "tableWidget_9", "tableWidget_15", "spinBox_2", "checkBox_2", "checkBox_8",
        "checkBox_9", "checkBox_10", "checkBox_11", "checkBox_12", "checkBox_13", "spinBox_3", "checkBox_17",
        "checkBox_19", "checkBox_16", "checkBox_20", "checkBox_18", "checkBox_15", "checkBox_14", "lineEdit_ATSAdr",
        "comboBox_ATCTimeShift", "lineEdit_SerialMsg_Size", "lineEdit_NTPServer1", "lineEdit_NTPServer2",
        "lineEdit_NTPUpdateTimer", "spinBox", "checkBox_31", "checkBox_33", "checkBox_30", "checkBox_34",
        "checkBox_32", "checkBox_29", "checkBox_28", "lineEdit_SNMP_Name", "lineEdit_SNMP_Location", "checkBox",
        "spinBox_ATCRegRestart", "spinBox_ATCTimeWaitHook", "lineEdit_19", "lineEdit_17", "lineEdit_68",
        "lineEdit_18", "checkBox_36", "lineEdit_UA_IP_ADDR", "lineEdit_UA_IP_PORT", "spinBox_SLIC_DIAL_TIMEOUT",
        "spinBox_SLIC_DIAL_NUMBER_COUNT", "radioButton_SLIC_DIAL_FINISH_BUTTON_1",
        "radioButton_SLIC_DIAL_FINISH_BUTTON_2", "tableWidget_2", "EchoCtrlPorts_FXS", "checkBox_35", "checkBox_3",
        "lineEdit_B2B_SIP_SERVER_IP", "lineEdit_B2B_SIP_SERVER_NAME", "lineEdit_B2B_SIP_SERVER_PORT",
        "lineEdit_B2B_DISA_UA_IP", "lineEdit_B2B_DISA_UA_PORT", "lineEdit_B2B_DISA_UA_LOGIN",
        "lineEdit_B2B_DISA_UA_PASSWORD", "lineEdit_B2B_DISA_SECRETARY_NUMBER", "tableWidget_user",
        "lineEdit_UserName", "lineEdit_UserPass", "pushButton_addUser", "pushButton_delUser"};
    // Walk the chain from its head; a spin box or tab widget shows up through its focus proxy.
    QStringList seen;
    // QTabWidget makes its tab bar its focus proxy, so the walk starts from that bar.
    QWidget *w = f.ui.tabWidget->focusProxy();
    // The walk stops once it has gathered as many names as the chain holds, or after 2000 steps,
    // so a chain that lacks a name still ends. The focus chain is circular, so walking past the
    // last widget comes back to the first.
    for (int steps = 0; steps < 2000 && seen.size() < chain.size(); ++steps) {
        QWidget *named = w;
        // A widget not named in the list that is its parent's focus proxy, such as the inner
        // widget a spin box or tab widget hands focus to, is reported under its parent's name.
        if (!chain.contains(named->objectName()) && named->parentWidget()
            && named->parentWidget()->focusProxy() == named)
            named = named->parentWidget();
        // Consecutive repeats count once, so a proxy followed by the widget it stands for adds one
        // name; widgets outside the list add nothing. The compare below then demands the exact
        // members in the exact order.
        if (chain.contains(named->objectName()) && (seen.isEmpty() || seen.last() != named->objectName()))
            seen << named->objectName();
        w = w->nextInFocusChain();
    }
    QCOMPARE(seen, chain);
}

// Every on_<object>_<signal> slot of the window names a widget of the form that has that signal.
void TstConfigForm::everySlotBindsAWidget()
{
    Window w(103);
    const QMetaObject *meta = w->metaObject();
    QStringList unbound;
    int boundSlots = 0;
    // Starting at methodOffset takes only the methods declared in the window's own class, not
    // those inherited from Qt bases.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const QString name = QString::fromLatin1(m.name());
        if (m.methodType() != QMetaMethod::Slot || !name.startsWith("on_"))
            continue;
        ++boundSlots;
        // The split is at the last underscore, so object names may hold underscores but signal
        // names may not: on_pushButton_help_clicked() gives object pushButton_help and signal
        // clicked(), the parameter list being copied from the slot's signature.
        const int cut = name.lastIndexOf('_');
        const QString object = name.mid(3, cut - 3);
        const QByteArray signal = name.mid(cut + 1).toLatin1() + m.methodSignature().mid(m.name().size());
        QObject *target = w->findChild<QObject *>(object);
        // A slot is unbound when no child has that name, or when that child has no signal with the
        // normalized signature.
        if (!target || target->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal)) < 0)
            unbound << name;
    }
    // Exactly 25 on_ slots; adding or removing one changes this count.
    QCOMPARE(boundSlots, 25);
    QVERIFY2(unbound.isEmpty(), qPrintable(unbound.join(' ')));
}

QTEST_MAIN(TstConfigForm)
#include "tst_configform.moc"
