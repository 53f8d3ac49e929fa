// Editing the window's tables: filter rows, management users, echo and blocking switches, the SLIC
// type rule, the addresses that follow the SPD address, and redrawing from flag lists.
#include "configwindow_fixture.h"
#include "config/configtables.h"
#include "platform/scriptedseam.h"

#include <QCryptographicHash>
#include <QTextCodec>
#include <QtTest>

using namespace configtest;

namespace {

// Fills the three filter fields and presses the add button, so the window's own add handler does
// the checking; any error box it raises must already have an answer scripted on the seam.
void addFilterRow(Window &w, const QString &caller, const QString &called, const QString &direction)
{
    w.ui->lineEdit_4->setText(caller);
    w.ui->lineEdit_6->setText(called);
    w.ui->lineEdit_7->setText(direction);
    QTest::mouseClick(w.ui->pushButton_addF, Qt::LeftButton);
}

// Joins the three cells of each row with "|" so a whole table can be compared as one list, for
// example "a1|b1|c1". Every cell must exist, because item() is dereferenced unchecked; an empty
// table gives an empty list.
QStringList filterRows(Window &w)
{
    QStringList rows;
    const QTableWidget *t = w.ui->tableWidget;
    for (int r = 0; r < t->rowCount(); ++r)
        rows << t->item(r, 0)->text() + "|" + t->item(r, 1)->text() + "|" + t->item(r, 2)->text();
    return rows;
}

// The password defaults to an empty QString, which the users test relies on when it checks the
// digest stored for an empty password.
void addUser(Window &w, const QString &name, const QString &password = QString())
{
    w.ui->lineEdit_UserName->setText(name);
    w.ui->lineEdit_UserPass->setText(password);
    QTest::mouseClick(w.ui->pushButton_addUser, Qt::LeftButton);
}

// A real double click: press and release, then the double click and its release.
void doubleClick(QWidget *viewport, const QPoint &at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

} // namespace

// Each slot drives one editing area of the window through its widgets or its public slots and
// state. QtTest runs init before and cleanup after every test function.
class TstConfigEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filterAddRefusals_data();
    void filterAddRefusals();
    void filterAddMoveDelete();
    void filterFillFromLists();
    void users();
    void userLimitAndCase();
    void echoToggle();
    void blockingToggle();
    void showFlags();
    void slicRule();
    void copySpdAddress();
    void codecCodes_data();
    void codecCodes();

private:
    // Owned here: made afresh in init and destroyed in cleanup, so each test function gets its own
    // work folder.
    std::unique_ptr<WorkFolder> folder;
};

void TstConfigEdit::init()
{
    folder = std::make_unique<WorkFolder>();
}

void TstConfigEdit::cleanup()
{
    folder.reset();
}

// Each row leaves at least one field empty, and the message names the first empty field in the
// order caller, called, direction. The "no caller" row shows that the caller is checked first even
// when the other two are filled.
void TstConfigEdit::filterAddRefusals_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("called");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << "" << "" << "" << "Поле 'Вызывающий' не заполнено";
    QTest::newRow("caller only") << "100" << "" << "" << "Поле 'Вызываемый' не заполнено";
    QTest::newRow("no direction") << "100" << "200" << "" << "Поле 'Направление' не заполнено";
    QTest::newRow("no caller") << "" << "200" << "3" << "Поле 'Вызывающий' не заполнено";
}

void TstConfigEdit::filterAddRefusals()
{
    QFETCH(QString, caller);
    QFETCH(QString, called);
    QFETCH(QString, direction);
    QFETCH(QString, message);
    Window w(106);
    // One error box is expected, so one "OK" answer is scripted before the click.
    platform::ScriptedSeam seam;
    seam.answerBox("OK");
    addFilterRow(w, caller, called, direction);
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].title, QString("Ошибка"));
    QCOMPARE(seam.boxes[0].text, message);
    // A refused add puts no row in the table.
    QCOMPARE(w.ui->tableWidget->rowCount(), 0);
    QCOMPARE(w.ui->lineEdit_4->text(), caller);       // what was typed stays
}

void TstConfigEdit::filterAddMoveDelete()
{
    Window w(103);
    platform::ScriptedSeam seam;
    addFilterRow(w, "a1", "b1", "c1");
    // After a successful add the caller field is cleared and the new row becomes current.
    QCOMPARE(w.ui->lineEdit_4->text(), QString());
    QCOMPARE(w.ui->tableWidget->currentRow(), 0);
    addFilterRow(w, "a2", "b2", "c2");
    addFilterRow(w, "a3", "b3", "c3");
    addFilterRow(w, "a3", "b3", "c3");                // duplicates are allowed
    QCOMPARE(seam.boxes.size(), 0);
    // Four rows were added, so the last one is index 3 and is current.
    QCOMPARE(w.ui->tableWidget->currentRow(), 3);
    QCOMPARE(w.ui->lineEdit_4->maxLength(), 40);

    // The last row does not move down; a middle row swaps all three columns and stays selected.
    QTest::mouseClick(w.ui->pushButton_DOWN_F, Qt::LeftButton);
    QCOMPARE(filterRows(w), QStringList({"a1|b1|c1", "a2|b2|c2", "a3|b3|c3", "a3|b3|c3"}));
    w.ui->tableWidget->selectRow(1);
    QTest::mouseClick(w.ui->pushButton_DOWN_F, Qt::LeftButton);
    // Row 1 swaps with row 2, and the selection moves with it to index 2.
    QCOMPARE(filterRows(w), QStringList({"a1|b1|c1", "a3|b3|c3", "a2|b2|c2", "a3|b3|c3"}));
    QCOMPARE(w.ui->tableWidget->currentRow(), 2);
    QTest::mouseClick(w.ui->pushButton_UP_F, Qt::LeftButton);
    QCOMPARE(filterRows(w), QStringList({"a1|b1|c1", "a2|b2|c2", "a3|b3|c3", "a3|b3|c3"}));
    QCOMPARE(w.ui->tableWidget->currentRow(), 1);
    w.ui->tableWidget->selectRow(0);
    // Row 0 cannot move up, so the first row stays in place.
    QTest::mouseClick(w.ui->pushButton_UP_F, Qt::LeftButton);
    QCOMPARE(filterRows(w).first(), QString("a1|b1|c1"));

    // Deleting the last row selects the new last row; deleting the first keeps index 0.
    w.ui->tableWidget->removeRow(3);
    w.ui->tableWidget->selectRow(2);
    QTest::mouseClick(w.ui->pushButton_delF, Qt::LeftButton);
    QCOMPARE(filterRows(w), QStringList({"a1|b1|c1", "a2|b2|c2"}));
    QCOMPARE(w.ui->tableWidget->currentRow(), 1);
    QVERIFY(w.ui->tableWidget->selectionModel()->isRowSelected(1, QModelIndex()));
    w.ui->tableWidget->selectRow(0);
    QTest::mouseClick(w.ui->pushButton_delF, Qt::LeftButton);
    QCOMPARE(filterRows(w), QStringList({"a2|b2|c2"}));
    QCOMPARE(w.ui->tableWidget->currentRow(), 0);
    QTest::mouseClick(w.ui->pushButton_delF, Qt::LeftButton);
    QCOMPARE(w.ui->tableWidget->rowCount(), 0);
    QTest::mouseClick(w.ui->pushButton_delF, Qt::LeftButton);     // empty: nothing happens
    QCOMPARE(seam.boxes.size(), 0);
}

// fillFilterTable builds row i from filterCallers[i], filterMatches[i] and filterResults[i]; with
// the lists {1,2}, {3,4} and {5,6} the rows are "1|3|5" and "2|4|6".
void TstConfigEdit::filterFillFromLists()
{
    Window w(104);
    platform::ScriptedSeam seam;
    w->filterCallers = QStringList{"1", "2"};
    w->filterMatches = QStringList{"3", "4"};
    w->filterResults = QStringList{"5", "6"};
    w->fillFilterTable();
    QCOMPARE(filterRows(w), QStringList({"1|3|5", "2|4|6"}));
    // filterResults is now one entry shorter than the other two lists, so the fill shows a load
    // error and leaves no cell at row 0, column 0.
    w->filterResults.removeLast();
    seam.answerBox("OK");
    w->fillFilterTable();
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].text, QString("Ошибка загрузки таблицы фильтрации"));
    QCOMPARE(w.ui->tableWidget->item(0, 0), nullptr);
}

void TstConfigEdit::users()
{
    Window w(105);
    platform::ScriptedSeam seam;
    addUser(w, "ivanov", "секрет");
    QCOMPARE(seam.boxes.size(), 0);
    // The name list already holds "quarn" before any add, and a new name is appended after it.
    QCOMPARE(w->managementUserNames, QStringList({"quarn", "ivanov"}));
    // The expected digest is computed here on its own terms: the password is encoded as
    // Windows-1251, then hashed with MD5 and written as lowercase hex. A digest of the UTF-8 bytes
    // would not match.
    const QByteArray cp1251 = QTextCodec::codecForName("Windows-1251")->fromUnicode("секрет");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(cp1251, QCryptographicHash::Md5).toHex());
    QCOMPARE(w->managementUserDigests.at(1), digest);
    QCOMPARE(w.ui->tableWidget_user->rowCount(), 2);
    // The user table shows the digest in column 1, never the typed password.
    QCOMPARE(w.ui->tableWidget_user->item(1, 1)->text(), digest);
    QVERIFY(w.ui->lineEdit_UserName->text().isEmpty() && w.ui->lineEdit_UserPass->text().isEmpty());

    addUser(w, "empty");                                 // an empty password is hashed as empty
    QCOMPARE(w->managementUserDigests.at(2), QString("d41d8cd98f00b204e9800998ecf8427e"));

    // Refusals, in their order.
    seam.answerBox("OK");
    addUser(w, "ivanov", "x");
    seam.answerBox("OK");
    addUser(w, "", "x");
    QCOMPARE(seam.boxes.size(), 2);
    QCOMPARE(seam.boxes[0].text, QString("Пользователь с таким именем уже существует"));
    QCOMPARE(seam.boxes[1].text, QString("Поле 'Имя пользователя' не заполнено"));
    QCOMPARE(w->managementUserNames.size(), 3);

    // Deleting without a selected row only rebuilds the table.
    w.ui->tableWidget_user->setCurrentCell(-1, -1);
    QTest::mouseClick(w.ui->pushButton_delUser, Qt::LeftButton);
    QCOMPARE(w->managementUserNames.size(), 3);
    // Clicking the centre of row 1's name cell selects it the way a user would before deleting.
    QTest::mouseClick(w.ui->tableWidget_user->viewport(), Qt::LeftButton, {},
                      w.ui->tableWidget_user->visualItemRect(w.ui->tableWidget_user->item(1, 0)).center());
    QCOMPARE(w.ui->tableWidget_user->currentRow(), 1);
    QTest::mouseClick(w.ui->pushButton_delUser, Qt::LeftButton);
    // Deleting removes "ivanov" from the names and its digest from the digest list together,
    // keeping the two lists the same length as the table.
    QCOMPARE(w->managementUserNames, QStringList({"quarn", "empty"}));
    QCOMPARE(w->managementUserDigests.size(), 2);
    QCOMPARE(w.ui->tableWidget_user->rowCount(), 2);
}

void TstConfigEdit::userLimitAndCase()
{
    Window w(106);
    platform::ScriptedSeam seam;
    // The duplicate check compares letter case, so "QUARN" and "quarn" both exist. That makes 1 +
    // 1 + 8 = 10 names, which is the limit.
    addUser(w, "QUARN");                                  // differs in letter case only: accepted
    for (int i = 0; i < 8; ++i)
        addUser(w, QString("user%1").arg(i));
    QCOMPARE(seam.boxes.size(), 0);
    QCOMPARE(w->managementUserNames.size(), 10);
    // The limit comes first, even for a new name, and even for a name already taken.
    seam.answerBox("OK");
    addUser(w, "new");
    seam.answerBox("OK");
    addUser(w, "quarn");
    QCOMPARE(seam.boxes.size(), 2);
    QCOMPARE(seam.boxes[0].text, QString("Достигнуто максимальное количество пользователей"));
    QCOMPARE(seam.boxes[1].text, QString("Достигнуто максимальное количество пользователей"));
    // The slot is called directly with row 4 current, bringing the count down to 9, so the next
    // add fits and raises no box.
    w.ui->tableWidget_user->setCurrentCell(4, 0);
    w->on_pushButton_delUser_clicked();
    addUser(w, "new");
    QCOMPARE(seam.boxes.size(), 2);
    QCOMPARE(w->managementUserNames.last(), QString("new"));
}

void TstConfigEdit::echoToggle()
{
    Window w(105);
    // The window is shown and the echo tab is made current so that visualItemRect returns real
    // geometry and the clicks land on the visible viewport.
    w->show();
    QTableWidget *echo = w.ui->EchoCtrlPorts_FXS;
    w.ui->tabWidget->setCurrentWidget(w.ui->tab_10);
    const QRect cell = echo->visualItemRect(echo->item(2, 0));
    doubleClick(echo->viewport(), cell.center());
    // One double click on row 2 switches that port off: the text, a dark red background, and flag
    // 1 at index 2.
    QCOMPARE(echo->item(2, 0)->text(), QString("Откл."));
    QCOMPARE(echo->item(2, 0)->background().color(), QColor(Qt::darkRed));
    QCOMPARE(w->echoPortFlags.at(2), 1);
    QVERIFY(!echo->isPersistentEditorOpen(echo->item(2, 0)));
    QVERIFY(!echo->findChild<QLineEdit *>());           // no editor opened
    doubleClick(echo->viewport(), cell.center());
    QCOMPARE(echo->item(2, 0)->text(), QString("Вкл."));
    QCOMPARE(echo->item(2, 0)->background().color(), QColor(Qt::darkGreen));
    // The second double click switches it back, so all 32 echo flags are 0 again.
    QCOMPARE(w->echoPortFlags, QList<int>(QVector<int>(32, 0).toList()));
}

void TstConfigEdit::blockingToggle()
{
    Window w(103);
    QTableWidget *remote = w.ui->tableWidget_5;
    // The slots are called directly with model indexes, so no geometry or shown window is needed.
    // Row 0 of tableWidget_5 maps to flag index 45, and row 31 of tableWidget_3 maps to index 31.
    w->on_tableWidget_5_doubleClicked(remote->model()->index(0, 0));
    QCOMPARE(w->portBlockedFlags.at(45), 1);
    QCOMPARE(w->portBlockedFlags.at(0), 0);
    QCOMPARE(remote->item(0, 0)->text(), QString("Блок-ка"));
    QCOMPARE(remote->item(0, 0)->background().color(), QColor(Qt::darkRed));
    w->on_tableWidget_3_doubleClicked(w.ui->tableWidget_3->model()->index(31, 0));
    QCOMPARE(w->portBlockedFlags.at(31), 1);
    QCOMPARE(w.ui->tableWidget_3->item(31, 0)->text(), QString("Блок-ка"));
    w->on_tableWidget_5_doubleClicked(remote->model()->index(0, 0));
    QCOMPARE(w->portBlockedFlags.at(45), 0);
    QCOMPARE(remote->item(0, 0)->text(), QString("Работа"));
    QCOMPARE(remote->item(0, 0)->background().color(), QColor(Qt::darkGreen));
    // After the toggle back, only index 31 is still blocked.
    QCOMPARE(w->portBlockedFlags.count(1), 1);
}

void TstConfigEdit::showFlags()
{
    Window w(102);
    w->portBlockedFlags[44] = 1;                          // E1: no row
    w->portBlockedFlags[45] = 1;
    w->portBlockedFlags[3] = 1;
    // showBlockingFlags redraws both tables from portBlockedFlags. Index 44 has no row, so each
    // table shows exactly one "Блок-ка".
    w->showBlockingFlags();
    QCOMPARE(w.ui->tableWidget_5->item(0, 0)->text(), QString("Блок-ка"));
    QCOMPARE(w.ui->tableWidget_3->item(3, 0)->text(), QString("Блок-ка"));
    QCOMPARE(columnTexts(w.ui->tableWidget_3, 0).count("Блок-ка"), 1);
    QCOMPARE(columnTexts(w.ui->tableWidget_5, 0).count("Блок-ка"), 1);
    // A list of the wrong length leaves both tables as they are.
    w->portBlockedFlags = QList<int>(QVector<int>(556, 0).toList());
    w->showBlockingFlags();
    QCOMPARE(w.ui->tableWidget_5->item(0, 0)->text(), QString("Блок-ка"));

    w->echoPortFlags[31] = 1;
    w->echoPortFlags[0] = 7;                              // anything but 1 means on
    // showEchoFlags draws only the value 1 as off, in dark red; every other value is drawn as
    // "Вкл.".
    w->showEchoFlags();
    QCOMPARE(w.ui->EchoCtrlPorts_FXS->item(31, 0)->text(), QString("Откл."));
    QCOMPARE(w.ui->EchoCtrlPorts_FXS->item(31, 0)->background().color(), QColor(Qt::darkRed));
    QCOMPARE(w.ui->EchoCtrlPorts_FXS->item(0, 0)->text(), QString("Вкл."));
}

void TstConfigEdit::slicRule()
{
    Window w(104);
    // A count of 24 is set first so that the switch to LE9632 must clamp it. The new maximum of 16
    // brings it down to 16, and the channel count is forced to 2 and locked.
    w.ui->spinBox_SLIC_count->setValue(24);
    w.ui->comboBox_SLIC_type->setCurrentText("LE9632");
    QCOMPARE(w.ui->spinBox_SLIC_count->value(), 16);
    QCOMPARE(w.ui->spinBox_SLIC_count->maximum(), 16);
    QCOMPARE(w.ui->spinBox_SLIC_ch_count->value(), 2);
    QVERIFY(!w.ui->spinBox_SLIC_ch_count->isEnabled());
    // PEF3201 raises the maximum back to 32, resets the channel count to 1 and lets it be edited.
    w.ui->comboBox_SLIC_type->setCurrentText("PEF3201");
    QCOMPARE(w.ui->spinBox_SLIC_count->maximum(), 32);
    QCOMPARE(w.ui->spinBox_SLIC_ch_count->value(), 1);
    QVERIFY(w.ui->spinBox_SLIC_ch_count->isEnabled());
    // The channel count is set to 2 to show that LE9653 resets it to 1 and locks it, while the
    // maximum stays 32.
    w.ui->spinBox_SLIC_ch_count->setValue(2);
    w.ui->comboBox_SLIC_type->setCurrentText("LE9653");
    QCOMPARE(w.ui->spinBox_SLIC_ch_count->value(), 1);
    QVERIFY(!w.ui->spinBox_SLIC_ch_count->isEnabled());
    QCOMPARE(w.ui->spinBox_SLIC_count->maximum(), 32);
}

void TstConfigEdit::copySpdAddress()
{
    Window w(106);
    w.ui->lineEdit->setText("10.9.8.7");
    w.ui->lineEdit_3->setText("5090");
    w.ui->lineEdit_FSS_localserverport_udp->setText("5080");
    // Changing tabs triggers the copy. The SPD address in lineEdit goes to all seven fields,
    // lineEdit_19 takes the local UDP port, and the B2B server port takes lineEdit_3.
    w.ui->tabWidget->setCurrentIndex(2);                  // a tab change copies
    for (QLineEdit *f : {w.ui->lineEdit_17, w.ui->lineEdit_68, w.ui->lineEdit_UA_IP_ADDR, w.ui->lineEdit_5,
                         w.ui->lineEdit_B2B_SIP_SERVER_IP, w.ui->lineEdit_B2B_SIP_SERVER_NAME,
                         w.ui->lineEdit_B2B_DISA_UA_IP})
        QCOMPARE(f->text(), QString("10.9.8.7"));
    QCOMPARE(w.ui->lineEdit_19->text(), QString("5080"));
    QCOMPARE(w.ui->lineEdit_B2B_SIP_SERVER_PORT->text(), QString("5090"));

    // With manual network settings the subscriber unit keeps its own addresses.
    w.ui->checkBox_SIPserverOn->setChecked(true);
    w.ui->lineEdit->setText("10.0.0.1");
    w.ui->lineEdit_FSS_localserverport_udp->setText("5999");
    w.ui->tabWidget->setCurrentIndex(0);
    QCOMPARE(w.ui->lineEdit_17->text(), QString("10.9.8.7"));
    QCOMPARE(w.ui->lineEdit_UA_IP_ADDR->text(), QString("10.9.8.7"));
    QCOMPARE(w.ui->lineEdit_19->text(), QString("5080"));
    QCOMPARE(w.ui->lineEdit_5->text(), QString("10.0.0.1"));
    QCOMPARE(w.ui->lineEdit_B2B_DISA_UA_IP->text(), QString("10.0.0.1"));
}

void TstConfigEdit::codecCodes_data()
{
    // Each row maps a payload type code to a codec list index. The codes 127, 0 and 200 all land
    // on index 9, so unknown codes share 127's index.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("8") << 8 << 0;
    QTest::newRow("4") << 4 << 1;
    QTest::newRow("18") << 18 << 2;
    QTest::newRow("121") << 121 << 3;
    QTest::newRow("126") << 126 << 8;
    QTest::newRow("127") << 127 << 9;
    QTest::newRow("0") << 0 << 9;
    QTest::newRow("200") << 200 << 9;
}

void TstConfigEdit::codecCodes()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QCOMPARE(CONFIGDATS::codecIndexOfPayloadType(code), index);
    // The reverse mapping is checked only where it is one to one. Index 9 gives back 127, so codes
    // 0 and 200 cannot round-trip.
    if (code == 127 || index != 9)
        QCOMPARE(CONFIGDATS::codecPayloadType(index), code);
    // Indexes outside the list, 10 and -1, both give 127.
    QCOMPARE(CONFIGDATS::codecPayloadType(10), 127);
    QCOMPARE(CONFIGDATS::codecPayloadType(-1), 127);
}

QTEST_MAIN(TstConfigEdit)
#include "tst_configedit.moc"
