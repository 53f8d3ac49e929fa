// Defaults of a new configuration, on opening and after "Сброс": every field, list and table.
#include "configwindow_fixture.h"
#include "config/configtables.h"
#include "platform/scriptedseam.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QTextCodec>
#include <QtTest>

using namespace configtest;

namespace {

// Expected value of one named property of one form widget, compared through QObject::property.
struct Expect {
    const char *name;
    const char *property;
    QVariant value;
};

// The expected property values differ by type and by whether a reset has run. Fields of 106 and
// the secretary fields depend on both, so the list is built per case.
QList<Expect> expectations(int type, bool afterReset)
{
    // Types 104 to 106 start with the manual MAC switch off; 102, 103 and any other type start
    // with it on.
    const bool plain = type < 104 || type > 106;
    const QString spd = QStringLiteral("192.168.1.8");
    QList<Expect> e = {
        {"label_modDate", "text", QString()},
        {"lineEdit_8", "text", "60"},
        {"lineEdit", "text", spd},
        {"checkBox_35", "checked", true},
        {"lineEdit_SNMP_Name", "text", QString()},
        {"lineEdit_SNMP_Location", "text", QString()},
        {"spinBox", "value", 30}, {"spinBox_2", "value", 30}, {"spinBox_3", "value", 30},
        {"lineEdit_ATSAdr", "text", "1"},
        {"comboBox_ATCTimeShift", "currentIndex", 3},
        {"spinBox_ATCRegRestart", "value", 1},
        {"spinBox_ATCTimeWaitHook", "value", 1},
        {"spinBox_ATCRestartHour", "value", 0},
        {"lineEdit_SerialMsg_Size", "text", "16000"},
        {"lineEdit_NTPServer1", "text", QString()},
        {"lineEdit_NTPServer2", "text", QString()},
        {"lineEdit_NTPUpdateTimer", "text", "60"},
        {"checkBox", "checked", false},
        {"spinBox_ATCRegRestart", "enabled", false},
        {"spinBox_ATCRestartHour", "enabled", false},
        {"label_33", "enabled", false},
        {"spinBox_ATCTimeWaitHook", "enabled", true},
        {"checkBox_5", "checked", false},
        {"lineEdit_2", "text", configtables::defaultSipServerName(type)},
        {"lineEdit_3", "text", "5060"},
        {"lineEdit_19", "text", "5070"},
        {"lineEdit_17", "text", spd}, {"lineEdit_68", "text", spd}, {"lineEdit_UA_IP_ADDR", "text", spd},
        {"lineEdit_SSPD_mask", "text", "255.255.0.0"},
        {"lineEdit_SSPD_gateway", "text", QString()},
        {"checkBox_DumpSP", "checked", false},
        {"lineEdit_SSPD_DNS_prime", "text", QString()},
        {"lineEdit_SSPD_DNS_altr", "text", QString()},
        {"checkBox_SSPD_DNS_check_state", "checked", false},
        {"spinBox_SSPD_DNS_period", "enabled", false},
        {"label_85", "enabled", false},
        {"spinBox_SSPD_DNS_period", "value", 3},
        {"checkBox_4", "checked", plain},
        {"lineEdit_SPD_MAC", "enabled", plain},
        {"label_82", "enabled", plain},
        {"lineEdit_SPD_MAC", "text", QString()},
        {"lineEdit_18", "text", "7196"},
        {"checkBox_36", "checked", true},
        {"lineEdit_UA_IP_PORT", "text", "5068"},
        {"spinBox_SLIC_DIAL_TIMEOUT", "value", 4},
        {"spinBox_SLIC_DIAL_NUMBER_COUNT", "value", 8},
        {"radioButton_SLIC_DIAL_FINISH_BUTTON_2", "checked", true},
        {"radioButton_SLIC_DIAL_FINISH_BUTTON_1", "checked", false},
        {"checkBox_Dump_SIP_Packet", "checked", false},
        {"spinBox_SLIC_count", "value", 4},
        {"spinBox_SLIC_count", "maximum", 32},
        {"spinBox_SLIC_ch_count", "value", 1},
        {"spinBox_SLIC_ch_count", "enabled", false},
        {"comboBox_SLIC_type", "currentIndex", 2},
        {"lineEdit_B2B_DISA_UA_PORT", "text", QString()},
        {"lineEdit_B2B_DISA_UA_LOGIN", "text", QString()},
        {"lineEdit_B2B_DISA_UA_PASSWORD", "text", QString()},
        {"lineEdit_B2B_DISA_SECRETARY_NUMBER", "text", QString()},
        {"lineEdit_FSS_localserverport_udp", "text", type == 106 ? "5070" : QString()},
        {"checkBox_3", "checked", type == 106},
        // The constructor disables the secretary fields after the defaults; a reset enables them
        // again for 106, whose secretary mode is on.
        {"lineEdit_B2B_DISA_UA_LOGIN", "enabled", type == 106 && afterReset},
        {"label_39", "enabled", type == 106 && afterReset},
        {"lineEdit_B2B_SIP_SERVER_IP", "enabled", false},
        {"lineEdit_5", "text", spd},
        {"lineEdit_B2B_SIP_SERVER_IP", "text", spd},
        {"lineEdit_B2B_SIP_SERVER_NAME", "text", spd},
        {"lineEdit_B2B_SIP_SERVER_PORT", "text", "5060"},
        {"lineEdit_B2B_DISA_UA_IP", "text", spd},
    };
    // The five upper log levels on, both debug levels off, in each of the three logs.
    const char *const levels[3][7] = {
        {"checkBox_2", "checkBox_8", "checkBox_9", "checkBox_10", "checkBox_11", "checkBox_12", "checkBox_13"},
        {"checkBox_17", "checkBox_19", "checkBox_16", "checkBox_20", "checkBox_18", "checkBox_15", "checkBox_14"},
        {"checkBox_31", "checkBox_33", "checkBox_30", "checkBox_34", "checkBox_32", "checkBox_29", "checkBox_28"}};
    // Each of the three logs has seven level boxes: the first five are expected checked and the
    // last two unchecked.
    for (const auto &log : levels)
        for (int i = 0; i < 7; ++i)
            e.append({log[i], "checked", i < 5});
    return e;
}

// Changes everything an operator can change, so that a reset has work to do.
void scramble(Window &w)
{
    // Spin boxes own an inner QLineEdit, and writing to it directly would bypass the spin box, so
    // those edits are left to the spin box loop below.
    for (QLineEdit *edit : w->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            edit->setText(QStringLiteral("1.2.3.4"));
    // The manual network switch of the subscriber unit is not part of the defaults: a reset leaves it.
    for (QCheckBox *box : w->findChildren<QCheckBox *>())
        if (box != w.ui->checkBox_SIPserverOn)
            box->setChecked(!box->isChecked());
    // The maximum differs from every expected default, so a reset has to restore each spin box.
    for (QSpinBox *spin : w->findChildren<QSpinBox *>())
        spin->setValue(spin->maximum());
    w.ui->comboBox_ATCTimeShift->setCurrentIndex(7);
    w.ui->comboBox_SLIC_type->setCurrentIndex(0);
    w.ui->radioButton_SLIC_DIAL_FINISH_BUTTON_1->setChecked(true);
    w.ui->label_modDate->setText("2026.01.01");
    w->filterCallers << "1";
    w->directCallNumbers << "2";
    w->managementUserNames << "extra";
    w->managementUserDigests << "00";
    // A double click toggles the echo flag of FXS row 3; tables() then checks that a reset brings
    // back that row's colour.
    w->on_EchoCtrlPorts_FXS_cellDoubleClicked(3, 0);
    // This toggles the blocking of remote row 7, whose colour tables() checks after a reset.
    w->on_tableWidget_5_doubleClicked(w.ui->tableWidget_5->model()->index(7, 0));
    w.ui->tableWidget_8->item(0, 0)->setText("9999");
    qobject_cast<QComboBox *>(w.ui->tableWidget_15->cellWidget(10, 4))->setCurrentIndex(2);
    qobject_cast<QComboBox *>(w.ui->tableWidget_9->cellWidget(3, 6))->setCurrentIndex(1);
    // An item in a cell that is empty by default; tables() expects a reset to remove it.
    w.ui->tableWidget_15->setItem(0, 5, new QTableWidgetItem("stray"));
}

// The MD5 of the bytes as lowercase hex, the form in which management user digests are compared.
QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Everything a reset sets, as text, for comparing two resets.
QStringList snapshot(Window &w)
{
    // Records each widget's text or checked state and its enabled state, by object name.
    QStringList s;
    for (QWidget *widget : w->findChildren<QWidget *>()) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            s << widget->objectName() + "=" + edit->text();
        else if (auto *box = qobject_cast<QAbstractButton *>(widget))
            s << widget->objectName() + "=" + QString::number(box->isChecked());
        s << widget->objectName() + ":" + QString::number(widget->isEnabled());
    }
    for (QTableWidget *t : w->findChildren<QTableWidget *>()) {
        s << t->objectName() + QStringLiteral(" %1x%2").arg(t->rowCount()).arg(t->columnCount());
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c) {
                // A missing item is written as "-", so it stays distinct from an empty item, and a
                // cell combo adds its current index.
                QString cell = t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("-");
                if (auto *combo = qobject_cast<QComboBox *>(t->cellWidget(r, c)))
                    cell += QStringLiteral("#%1").arg(combo->currentIndex());
                s << cell;
            }
        // Column widths are recorded, because a reset also hides and shows columns through their
        // widths.
        for (int c = 0; c < t->columnCount(); ++c)
            s << QString::number(t->columnWidth(c));
    }
    auto join = [](const QList<int> &l) {
        QStringList t;
        for (int v : l)
            t << QString::number(v);
        return t.join(',');
    };
    // The lists held outside the form are included, so a reset that skipped one of them would
    // change the snapshot.
    s << join(w->portBlockedFlags) << join(w->echoPortFlags) << w->fxsRecordTexts << w->ipPhoneRecordTexts
      << w->wanRecordTexts << w->managementUserNames << w->managementUserDigests << w->callKeys
      << QString::number(w->subscriberCounter);
    return s;
}

} // namespace

class TstConfigDefaults : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh WorkFolder, and cleanup drops it again.
    void init();
    void cleanup();

    void fields_data();
    void fields();
    void lists_data();
    void lists();
    void tables_data();
    void tables();
    void subscriberLogins_data();
    void subscriberLogins();
    void twoResetsAlike();
    void resetAnsweredNo();
    void managementUserFromSettings();

private:
    void addTypes();
    std::unique_ptr<WorkFolder> folder;
};

void TstConfigDefaults::init()
{
    folder = std::make_unique<WorkFolder>();
}

void TstConfigDefaults::cleanup()
{
    folder.reset();
}

void TstConfigDefaults::addTypes()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("afterReset");
    // Ten rows: each type both as opened and after a reset.
    for (int type : {102, 103, 104, 105, 106}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 opened").arg(type))) << type << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 reset").arg(type))) << type << true;
    }
}

// Opens the window; for a reset, changes everything first and answers "Да" to the reset question.
static void prepare(Window &w, bool afterReset)
{
    // When opened, the window is checked as constructed; the reset path needs a changed form,
    // otherwise it would prove nothing.
    if (!afterReset)
        return;
    scramble(w);
    platform::ScriptedSeam seam;
    seam.answerBox("Да");
    QTest::mouseClick(w.ui->pushButton_6, Qt::LeftButton);
    // Exactly one question must be asked, and it must be the reset question.
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].text, QString("Сбросить конфигурации на значения по умолчанию?"));
}

void TstConfigDefaults::fields_data()
{
    addTypes();
}

void TstConfigDefaults::fields()
{
    QFETCH(int, type);
    QFETCH(bool, afterReset);
    Window w(type);
    prepare(w, afterReset);
    QStringList wrong;
    // All mismatches are gathered and reported together, instead of stopping at the first.
    for (const Expect &e : expectations(type, afterReset)) {
        QWidget *widget = w->findChild<QWidget *>(e.name);
        if (!widget) {
            wrong << QStringLiteral("%1 missing").arg(e.name);
            continue;
        }
        const QVariant actual = widget->property(e.property);
        if (actual != e.value)
            wrong << QStringLiteral("%1.%2 = %3, want %4")
                         .arg(e.name, e.property, actual.toString(), e.value.toString());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TstConfigDefaults::lists_data()
{
    addTypes();
}

void TstConfigDefaults::lists()
{
    QFETCH(int, type);
    QFETCH(bool, afterReset);
    Window w(type);
    prepare(w, afterReset);
    // 557 ports: FXS 1 to 32 at indexes 0 to 31, IP1 at 32, FXO1 at 40, E1 at 44, then СПД 1 to
    // 512 from index 45, since 45 + 512 = 557.
    QCOMPARE(w->portNames.size(), 557);
    QCOMPARE(w->portNames.at(0), QString("FXS 1"));
    QCOMPARE(w->portNames.at(32), QString("IP1"));
    QCOMPARE(w->portNames.at(40), QString("FXO1"));
    QCOMPARE(w->portNames.at(44), QString("E1"));
    QCOMPARE(w->portNames.at(45), QString("СПД 1"));
    QCOMPARE(w->portNames.last(), QString("СПД 512"));
    QCOMPARE(w->portBlockedFlags, QList<int>(QVector<int>(557, 0).toList()));
    QCOMPARE(w->echoPortFlags, QList<int>(QVector<int>(32, 0).toList()));
    QVERIFY(w->filterCallers.isEmpty() && w->filterMatches.isEmpty() && w->filterResults.isEmpty());
    QVERIFY(w->directCallNumbers.isEmpty() && w->directCallTimeouts.isEmpty());
    QCOMPARE(w->managementUserNames, QStringList{"quarn"});
    QCOMPARE(w->managementUserDigests, QStringList{md5Hex("quarn")});
    QCOMPARE(w->callKeyDigitCounts, QStringList(QVector<QString>(32, "8").toList()));
    QCOMPARE(w->callKeyTimeouts, QStringList(QVector<QString>(32, "5000").toList()));
    QCOMPARE(w->callKeys, QStringList(QVector<QString>(32, "*").toList()));
    QCOMPARE(w->uacHeaders.size(), 12);
    QCOMPARE(w->uacHeaders.at(2), QString("IP                "));
    // 32 FXS records of 12 texts each gives 384; index 31 * 12 + 8 is column 8 of the last record.
    QCOMPARE(w->fxsRecordTexts.size(), 384);
    QCOMPARE(w->fxsRecordTexts.at(8), QString("1"));
    QCOMPARE(w->fxsRecordTexts.at(31 * 12 + 8), QString("32"));
    QCOMPARE(w->fxsRecordTexts.at(0), QString());
    // 56 IP phone records of 13 texts each, numbered from 33 to 88 in column 8.
    QCOMPARE(w->ipPhoneRecordTexts.size(), 56 * 13);
    QCOMPARE(w->ipPhoneRecordTexts.at(6), QString("0"));
    QCOMPARE(w->ipPhoneRecordTexts.at(8), QString("33"));
    QCOMPARE(w->ipPhoneRecordTexts.at(55 * 13 + 8), QString("88"));
    // 512 WAN records of 12 texts each, numbered from 89 to 600.
    QCOMPARE(w->wanRecordTexts.size(), 512 * 12);
    QCOMPARE(w->wanRecordTexts.mid(0, 12),
             QStringList({"0", "", "0", "0", "0", "", "0", "", "89", "", "", ""}));
    QCOMPARE(w->wanRecordTexts.at(511 * 12 + 8), QString("600"));
    // The numbers run FXS 1 to 32, IP 33 to 88 and WAN 89 to 600, so the next free number is 601.
    QCOMPARE(w->subscriberCounter, 601);
}

void TstConfigDefaults::tables_data()
{
    addTypes();
}

void TstConfigDefaults::tables()
{
    QFETCH(int, type);
    QFETCH(bool, afterReset);
    Window w(type);
    prepare(w, afterReset);
    const auto *fxs = w.ui->tableWidget_3;
    const auto *remote = w.ui->tableWidget_5;
    QCOMPARE(fxs->rowCount(), 32);
    QCOMPARE(remote->rowCount(), 512);
    QCOMPARE(columnTexts(remote, 0), QStringList(QVector<QString>(512, "Работа").toList()));
    // Row 7 is the row that scramble blocks, so after a reset it must again show the working
    // colours.
    QCOMPARE(remote->item(7, 0)->background().color(), QColor(Qt::darkGreen));
    QCOMPARE(remote->item(7, 0)->foreground().color(), QColor(Qt::white));
    QCOMPARE(remote->verticalHeaderItem(511)->text(), QString("Уд. АТС 512"));
    QCOMPARE(fxs->verticalHeaderItem(0)->text(), QString("FXS 1"));
    QCOMPARE(remote->horizontalHeaderItem(0)->text(), QString("Блокировка"));

    const auto *echo = w.ui->EchoCtrlPorts_FXS;
    QCOMPARE(columnTexts(echo, 0), QStringList(QVector<QString>(32, "Вкл.").toList()));
    QCOMPARE(echo->item(3, 0)->background().color(), QColor(Qt::darkGreen));
    // The installed serif face by name, whatever the machine takes "Times" for.
    const QFont echoFont = echo->item(0, 0)->font();
    QCOMPARE(echoFont.family(), QString("DejaVu Serif"));
    QCOMPARE(echoFont.pointSize(), 12);
    QCOMPARE(QFontInfo(echoFont).family(), QString("DejaVu Serif"));
    QCOMPARE(echo->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(echo->horizontalHeaderItem(0)->text(), QString("Эхоподавление"));

    const auto *keys = w.ui->tableWidget_2;
    QCOMPARE(keys->horizontalHeaderItem(1)->text(), QString("Таймаут нажатия, мс"));
    QCOMPARE(columnTexts(keys, 2), QStringList(QVector<QString>(32, "*").toList()));

    QCOMPARE(w.ui->tableWidget_conference->rowCount(), 32);
    QCOMPARE(w.ui->tableWidget_conference->verticalHeaderItem(0)->text(), QString("Участник 1                "));
    QCOMPARE(w.ui->tableWidget_conference->horizontalHeaderItem(3)->text(), QString("Конференция 4"));
    QCOMPARE(w.ui->tableWidget_conference_2->verticalHeaderItem(1)->text(), QString("Номер конференции"));
    QVERIFY(w.ui->tableWidget_conference_2->item(1, 3));

    const auto *subs = w.ui->tableWidget_8;
    QCOMPARE(subs->columnCount(), 12);
    QCOMPARE(columnTexts(subs, 1), QStringList(QVector<QString>(32, "864").toList()));
    QCOMPARE(subs->item(31, 8)->text(), QString("32"));
    QVERIFY(subs->item(5, 11));
    QCOMPARE(subs->verticalHeaderItem(16)->text(), QString("FXS 17"));
    // A width of 0 hides a column. Column 10 is hidden only on 103.
    QCOMPARE(subs->columnWidth(0), 75);
    QCOMPARE(subs->columnWidth(1), 0);
    QCOMPARE(subs->columnWidth(9), 0);
    QCOMPARE(subs->columnWidth(10) == 0, type == 103);

    const auto *phones = w.ui->tableWidget_9;
    QCOMPARE(phones->rowCount(), 56);
    QCOMPARE(phones->columnCount(), 13);
    QCOMPARE(phones->horizontalHeaderItem(12)->text(), QString("Подключение"));
    QCOMPARE(phones->verticalHeaderItem(55)->text(), QString("IP56"));
    QCOMPARE(phones->item(0, 8)->text(), QString("33"));
    // Empty cells hold no item.
    QVERIFY(!phones->item(0, 2));
    for (int r = 0; r < 56; ++r) {
        auto *codec = qobject_cast<QComboBox *>(phones->cellWidget(r, 6));
        QVERIFY(codec);
        QCOMPARE(codec->count(), 10);
        QCOMPARE(codec->currentIndex(), 9);
    }
    QCOMPARE(phones->columnWidth(0), 100);
    QCOMPARE(phones->columnWidth(1), 90);
    QCOMPARE(phones->columnWidth(6), 120);
    QCOMPARE(phones->columnWidth(12), 0);

    const auto *wan = w.ui->tableWidget_15;
    QCOMPARE(wan->rowCount(), 512);
    QCOMPARE(wan->item(0, 8)->text(), QString("89"));
    QCOMPARE(wan->item(511, 8)->text(), QString("600"));
    QVERIFY(!wan->item(0, 5));
    int combos = 0;
    for (int r = 0; r < 512; ++r) {
        auto *kind = qobject_cast<QComboBox *>(wan->cellWidget(r, 4));
        auto *codec = qobject_cast<QComboBox *>(wan->cellWidget(r, 6));
        QVERIFY(kind && codec);
        QCOMPARE(kind->currentIndex(), 0);
        QCOMPARE(codec->currentIndex(), 9);
        combos += 2;
    }
    // 512 WAN rows with two combos each, plus the 56 codec combos of the IP phone rows, gives
    // 1080.
    QCOMPARE(combos + 56, 1080);
    QCOMPARE(qobject_cast<QComboBox *>(wan->cellWidget(0, 4))->itemText(2), QString("VoIP шлюз"));
    QCOMPARE(qobject_cast<QComboBox *>(wan->cellWidget(0, 6))->itemText(3), QString("G.711, G.723, G.729"));
    // Columns with a width of 0 are hidden.
    const int widths[12] = {100, 90, 100, 130, 90, 0, 120, 0, 0, 0, 0, 0};
    for (int c = 0; c < 12; ++c)
        QCOMPARE(wan->columnWidth(c), widths[c]);

    const auto *users = w.ui->tableWidget_user;
    QCOMPARE(users->rowCount(), 1);
    QCOMPARE(users->item(0, 0)->text(), QString("quarn"));
    QCOMPARE(users->item(0, 1)->text(), md5Hex("quarn"));
    QCOMPARE(users->horizontalHeaderItem(1)->text(), QString("Пароль"));

    const auto *filter = w.ui->tableWidget;
    QCOMPARE(filter->rowCount(), 0);
    QCOMPARE(filter->columnCount(), 3);
    QCOMPARE(filter->horizontalHeaderItem(2)->text(), QString("Направление"));
}

void TstConfigDefaults::subscriberLogins_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("logins");
    // On 103, rows 0 to 15 get the odd logins 1001 to 1031 and rows 16 to 31 the even logins 1002
    // to 1032. The other types number the rows from 1001 in order.
    QStringList wired, counted;
    for (int r = 0; r < 16; ++r)
        wired << QString::number(1001 + 2 * r);
    for (int r = 0; r < 16; ++r)
        wired << QString::number(1002 + 2 * r);
    for (int r = 0; r < 32; ++r)
        counted << QString::number(1001 + r);
    QTest::newRow("103 wired") << 103 << wired;
    QTest::newRow("104") << 104 << counted;
    QTest::newRow("105") << 105 << counted;
    QTest::newRow("106") << 106 << counted;
    // No login rule of its own: the 104 rule, not a read past an empty list.
    QTest::newRow("102") << 102 << counted;
    QTest::newRow("107") << 107 << counted;
}

void TstConfigDefaults::subscriberLogins()
{
    QFETCH(int, type);
    QFETCH(QStringList, logins);
    Window w(type);
    QCOMPARE(columnTexts(w.ui->tableWidget_8, 0), logins);
    QCOMPARE(configtables::defaultSubscriberLogins(type), logins);
    // Row FXS k of type 103 carries the login of the port that carries channel k.
    if (type == 103) {
        const QStringList channels = configtables::remapChannels(103);
        for (int port = 1; port <= 32; ++port) {
            // The first three characters of the channel name are dropped before the number is
            // read.
            const int channel = channels.at(port - 1).mid(3).toInt();
            // The port's login must sit at the row of its channel. For example, login 1002 at row
            // 16 means that port 2 carries channel 17.
            QCOMPARE(logins.at(channel - 1), QString::number(1000 + port));
        }
    }
}

void TstConfigDefaults::twoResetsAlike()
{
    for (int type : {103, 106}) {
        Window w(type);
        platform::ScriptedSeam seam;
        scramble(w);
        seam.answerBox("Да");
        w->on_pushButton_6_clicked();
        const QStringList first = snapshot(w);
        scramble(w);
        seam.answerBox("Да");
        w->on_pushButton_6_clicked();
        // Two resets from different changed states must leave identical snapshots, so a reset
        // depends on nothing the form held before it.
        QCOMPARE(snapshot(w), first);
    }
}

void TstConfigDefaults::resetAnsweredNo()
{
    Window w(105);
    w.ui->lineEdit_NTPServer1->setText("ntp.example");
    w->on_EchoCtrlPorts_FXS_cellDoubleClicked(0, 0);
    clearLog();
    platform::ScriptedSeam seam;
    seam.answerBox("Нет");
    // Answered "Нет", the reset changes neither the field nor the echo flag, but the click is
    // still logged with codes 162 and 169.
    QTest::mouseClick(w.ui->pushButton_6, Qt::LeftButton);
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(w.ui->lineEdit_NTPServer1->text(), QString("ntp.example"));
    QCOMPARE(w->echoPortFlags.at(0), 1);
    const QList<LogEntry> log = logEntries();
    QCOMPARE(logCodes(), QList<int>({162, 169}));
    QCOMPARE(log.at(0).source, QString("Push button 'Reset'"));
    QCOMPARE(log.at(0).message, QString("Сброс настроек ЦАТС 321 на стандартные"));
}

// The built-in management user comes from two settings, written with "quarn" on first use; its
// digest is taken from the Windows-1251 bytes of the password.
void TstConfigDefaults::managementUserFromSettings()
{
    {
        // Opening a window with no settings stored writes "quarn" as both the name and the
        // password.
        Window w(104);
        SettingsService settings;
        QCOMPARE(settings.readValue("defaultCfgUserName", "?"), QString("quarn"));
        QCOMPARE(settings.readValue("defaultCfgUserPassword", "?"), QString("quarn"));
    }
    SettingsService settings;
    settings.setSettings("defaultCfgUserName", QString("оператор"));
    settings.setSettings("defaultCfgUserPassword", QString("пароль"));
    Window w(104);
    QCOMPARE(w->managementUserNames, QStringList{"оператор"});
    const QByteArray cp1251 = QTextCodec::codecForName("Windows-1251")->fromUnicode("пароль");
    // Each Cyrillic letter is a single byte in Windows-1251, so the six letters give 6 bytes. The
    // digest is taken from these bytes, not from the UTF-8 ones.
    QCOMPARE(cp1251.size(), 6);
    QCOMPARE(w->managementUserDigests, QStringList{md5Hex(cp1251)});
    QCOMPARE(configtables::userDigest("пароль"), md5Hex(cp1251));
}

QTEST_MAIN(TstConfigDefaults)
#include "tst_configdefaults.moc"
