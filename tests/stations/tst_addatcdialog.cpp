/*
 * Drives the station add-and-edit dialog through its form widgets and its OK slot. It checks the
 * form as built, the splitting of the address field into address and port, the refusals and where
 * they put focus, edit mode, cancelling, and the Enter keys. The dialog gets the list of stations
 * already known, which it uses for the duplicate-number and busy-address checks, and the ATC it
 * fills in once the operator confirms. Message boxes are answered through ScriptedSeam. Each test
 * opens its own WorkFolder first, so the main log codes it compares come from that dialog alone.
 */
#include "registry_fixture.h"
#include "platform/scriptedseam.h"
#include "stations/addatcdialog.h"
#include "stations/atc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <memory>

using namespace registrytest;

namespace {

// The combo box items in order, selecting types 103 to 106: addAccepted picks designation106 and
// stores type 106, and a stored type 104 shows as designation104.
const QString designation103 = QStringLiteral("ЖУВН.300100.002-01");
const QString designation104 = QStringLiteral("ЖУВН.300100.002-02");
const QString designation105 = QStringLiteral("ЖУВН.300100.002-03");
const QString designation106 = QStringLiteral("ЖУВН.300100.003");

// The form of one dialog, found by object name.
struct Form {
    // Each pointer is looked up by object name; findChild gives null for a missing name, and the
    // first use then crashes the test rather than failing it.
    explicit Form(ADDATCDIALOG &d)
        : id(d.findChild<QLineEdit *>("lineEdit_newATCId"))
        , ip(d.findChild<QLineEdit *>("lineEdit_newATC_IP"))
        , type(d.findChild<QComboBox *>("comboBox_ATS_type"))
        , fast(d.findChild<QCheckBox *>("checkBox_settingSpeed"))
        , maxLength(d.findChild<QSpinBox *>("spinBox_maxMsLength"))
        , maxLengthLabel(d.findChild<QLabel *>("label_6"))
        , text(d.findChild<QTextEdit *>("textEdit"))
        , ok(d.findChild<QPushButton *>("pushButton"))
        , cancel(d.findChild<QPushButton *>("pushButton_2"))
    {
    }
    // Shown and hidden are not each other's negation: with the three widgets mixed both return
    // false, so a passing check means all three agree.
    bool fastWidgetsShown() const
    {
        return !fast->isHidden() && !maxLength->isHidden() && !maxLengthLabel->isHidden();
    }
    bool fastWidgetsHidden() const
    {
        return fast->isHidden() && maxLength->isHidden() && maxLengthLabel->isHidden();
    }
    QLineEdit *id;
    QLineEdit *ip;
    QComboBox *type;
    QCheckBox *fast;
    QSpinBox *maxLength;
    QLabel *maxLengthLabel;
    QTextEdit *text;
    QPushButton *ok;
    QPushButton *cancel;
};

// A station already in the list: 100 at 10.0.0.9:1080.
std::unique_ptr<ATC> existingStation()
{
    auto atc = std::make_unique<ATC>();
    atc->setId("100");
    atc->setIP("10.0.0.9");
    atc->setPort("1080");
    atc->setSlaveAdr(1);
    atc->setType(103);
    return atc;
}

// A station open for editing. Its maximum frame length of 0 lies below the spin box's minimum of
// 255, its fast transfer flag is on, and its description holds angle brackets, so editSaves can
// see the clamp, the kept flag and the escaping in the log.
std::unique_ptr<ATC> editedStation(int type)
{
    auto atc = std::make_unique<ATC>();
    atc->setId("200");
    atc->setIP("10.2.2.2");
    atc->setPort("1080");
    atc->setSlaveAdr(9);
    atc->setType(type);
    atc->maxmsglength = 0;
    atc->setSettingTransSpeed(true);
    atc->setAdditionInfo("старое <описание>");
    // The identifier is built here from address, port and slave address 9, while a saved edit
    // rebuilds it with slave address 1.
    atc->setATCIDent(ATC::makeATCIDent("10.2.2.2", "1080", 9));
    return atc;
}

// repeat(207, 7) gives seven entries of 207, for runs of log lines that share one code.
QList<int> repeat(int code, int times)
{
    QList<int> codes;
    for (int i = 0; i < times; ++i)
        codes << code;
    return codes;
}

} // namespace

class TestAddATCDialog : public QObject
{
    Q_OBJECT

private slots:
    void formAsBuilt();
    void addAccepted();
    void portFromAddressField_data();
    void portFromAddressField();
    void declinedConfirmationTakesNothing();
    void errors_data();
    void errors();
    void checkIP_data();
    void checkIP();
    void typeWidgetsFollowType();
    void editSaves();
    void editKeepsUnlistedType();
    void cancel_data();
    void cancel();
    void returnKeyPressesNothing();
};

void TestAddATCDialog::formAsBuilt()
{
    WorkFolder folder;
    ATC station;
    ADDATCDIALOG dlg(nullptr, {}, &station);
    Form f(dlg);
    QCOMPARE(dlg.windowTitle(), QString("Добавление ЦАТС"));
    // Minimum and maximum equal the size, so the dialog cannot be resized.
    QCOMPARE(dlg.size(), QSize(300, 315));
    QCOMPARE(dlg.minimumSize(), QSize(300, 315));
    QCOMPARE(dlg.maximumSize(), QSize(300, 315));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f.ok->text(), QString("Добавить"));
    QCOMPARE(f.cancel->text(), QString("Отмена"));
    QCOMPARE(f.ip->geometry(), QRect(140, 50, 141, 20));
    QCOMPARE(f.maxLength->minimum(), 255);
    QCOMPARE(f.maxLength->maximum(), 65535);
    QCOMPARE(f.maxLength->value(), 16000);
    QCOMPARE(f.type->count(), 4);
    QCOMPARE(f.type->itemText(0), designation103);
    QCOMPARE(f.type->itemText(3), designation106);
    QVERIFY(f.fastWidgetsHidden());
    QVERIFY(!f.fast->isChecked());

    // The number field takes one to three digits, the first not 0.
    QTest::keyClicks(f.id, "0123a45");
    // Traced: the leading 0 is refused as a first digit, 1, 2 and 3 are taken, the letter is
    // refused, and 4 and 5 would make four digits, leaving "123".
    QCOMPARE(f.id->text(), QString("123"));
}

void TestAddATCDialog::addAccepted()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    auto other = existingStation();
    ATC station;
    ADDATCDIALOG dlg(nullptr, {other.get()}, &station);
    Form f(dlg);
    dlg.show();
    f.id->setText("101");
    // One field holds both address and port; the port after the colon replaces the default 1080.
    f.ip->setText("10.1.1.1:5000");
    f.type->setCurrentText(designation106);
    f.maxLength->setValue(4096);
    f.text->setPlainText("  <b>узел</b> & связь\nкорпус 2  ");
    seam.answerBox("Да");
    QTest::mouseClick(f.ok, Qt::LeftButton);

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(seam.boxes[0].title, QString("Добавление ЦАТС "));
    QCOMPARE(seam.boxes[0].text, QString("Добавить ЦАТС 101?"));
    QCOMPARE(seam.boxes[0].buttons, (QStringList{"Да", "Нет"}));

    QCOMPARE(station.getId(), QString("101"));
    QCOMPARE(station.getIP(), QString("10.1.1.1"));
    QCOMPARE(station.getPort(), QString("5000"));
    // The added station gets slave address 1; the form has no widget for it.
    QCOMPARE(station.getSlaveAdr(), quint8(1));
    QCOMPARE(station.getType(), 106);
    // Fast transfer is on because choosing type 106 ticked its box, as typeWidgetsFollowType
    // shows.
    QVERIFY(station.getSettingTransSpeed());
    QCOMPARE(station.maxmsglength, 4096);
    QVERIFY(!station.isConnected());
    // The description is stored without its outer blanks, but with its markup and inner line break
    // as typed.
    QCOMPARE(station.getAdditionInfo(), QString("<b>узел</b> & связь\nкорпус 2"));
    QCOMPARE(station.getATCIDent().toHex(), QByteArray("0a010101138801"));

    const QList<LogEntry> log = logEntries();
    // 286 and 209 open the log, then seven 207 lines record the new station's fields, five of
    // which are checked below by position.
    QCOMPARE(logCodes(), QList<int>({286, 209}) + repeat(207, 7));
    QCOMPARE(log[3].message, QString("Идентификатор новой ЦАТС: 101"));
    QCOMPARE(log[4].message, QString("IP-адрес новой ЦАТС: 10.1.1.1"));
    QCOMPARE(log[5].message, QString("Сетевой адрес новой ЦАТС: 1"));
    QCOMPARE(log[6].message, "Тип новой ЦАТС: " + designation106);
    QCOMPARE(log[7].message, QString("Максимальный размер кадра: 4096"));

    // The operator's text reaches the HTML operator log as text, not as markup.
    const QString operatorLog = QString::fromUtf8(readFile(MainLog::operatorLogFile()));
    QVERIFY(operatorLog.contains("&lt;b&gt;узел&lt;/b&gt; &amp; связь"));
    QVERIFY(!operatorLog.contains("<b>узел"));
}

void TestAddATCDialog::portFromAddressField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("ident");
    // Without a colon the port is 1080, which is 0x0438 in the identifier. Leading zeros are
    // dropped, so 080 becomes port 80 (0x0050) and 10.01 gives the byte 01.
    QTest::newRow("no colon") << "10.1.1.1" << "1080" << QByteArray("0a010101043801");
    QTest::newRow("port") << "10.1.1.1:5000" << "5000" << QByteArray("0a010101138801");
    QTest::newRow("highest port") << "10.1.1.1:65535" << "65535" << QByteArray("0a010101ffff01");
    QTest::newRow("leading zeros") << "10.01.0.1:080" << "80" << QByteArray("0a010001005001");
}

void TestAddATCDialog::portFromAddressField()
{
    QFETCH(QString, field);
    WorkFolder folder;
    platform::ScriptedSeam seam;
    ATC station;
    ADDATCDIALOG dlg(nullptr, {}, &station);
    Form f(dlg);
    f.id->setText("101");
    f.ip->setText(field);
    seam.answerBox("Да");
    // Calling the slot directly tests the parsing without showing the dialog.
    dlg.on_pushButton_clicked();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QTEST(station.getPort(), "port");
    QTEST(station.getATCIDent().toHex(), "ident");
}

void TestAddATCDialog::declinedConfirmationTakesNothing()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    ATC station;
    ADDATCDIALOG dlg(nullptr, {}, &station);
    Form f(dlg);
    dlg.show();
    f.id->setText("101");
    f.ip->setText("10.1.1.1");
    seam.answerBox("Нет");
    QTest::mouseClick(f.ok, Qt::LeftButton);
    QCOMPARE(seam.boxes.size(), 1);
    // 286 marks the opening and 210 the declined answer; none of the station's fields is logged.
    QCOMPARE(logCodes(), (QList<int>{286, 210}));
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
    // A default ATC reports id "0", which shows the target was not written.
    QCOMPARE(station.getId(), QString("0"));
}

void TestAddATCDialog::errors_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("focus");
    // Rows are ordered by the check that refuses them: the number before the address, the address
    // format before the port, and the busy address last.
    const QString idField = "lineEdit_newATCId";
    const QString ipField = "lineEdit_newATC_IP";
    const QString wrongIP = "IP-адрес неверного формата!";
    const QString wrongPort = "Номер порта неверного формата! Допустимы числа от 1 до 65535.";

    QTest::newRow("no number") << "" << "10.1.1.1" << "Не введен номер ЦАТС!" << "Field DATS number is empty" << idField;
    QTest::newRow("number taken") << "100" << "10.1.1.1" << "Такой номер ЦАТС уже существует!" << "Dublicated number DATS" << idField;
    QTest::newRow("no address") << "101" << "" << "Не введен IP-адрес!" << "IP address is empty" << ipField;
    QTest::newRow("address starts with 0") << "101" << "0.1.2.3" << wrongIP << "IP address wrong format" << ipField;
    QTest::newRow("address part over 255") << "101" << "256.1.1.1:1080" << wrongIP << "IP address wrong format" << ipField;
    QTest::newRow("address of three parts") << "101" << "1.2.3" << wrongIP << "IP address wrong format" << ipField;
    QTest::newRow("letters in the address") << "101" << "10.a.0.1:1080" << wrongIP << "IP address wrong format" << ipField;
    // With nothing before the colon the address check refuses first, so the port error never
    // shows.
    QTest::newRow("port without an address") << "101" << ":1080" << wrongIP << "IP address wrong format" << ipField;
    QTest::newRow("empty port") << "101" << "10.1.1.1:" << wrongPort << "Port wrong format" << ipField;
    QTest::newRow("port 0") << "101" << "10.1.1.1:0" << wrongPort << "Port wrong format" << ipField;
    QTest::newRow("port 65536") << "101" << "10.1.1.1:65536" << wrongPort << "Port wrong format" << ipField;
    QTest::newRow("port 70000") << "101" << "10.1.1.1:70000" << wrongPort << "Port wrong format" << ipField;
    QTest::newRow("port letters") << "101" << "10.1.1.1:http" << wrongPort << "Port wrong format" << ipField;
    QTest::newRow("port negative") << "101" << "10.1.1.1:-5" << wrongPort << "Port wrong format" << ipField;
    // A second colon makes the port part unreadable; the address before it still passes.
    QTest::newRow("two colons") << "101" << "10.1.1.1:50:60" << wrongPort << "Port wrong format" << ipField;
    QTest::newRow("address taken, other port") << "101" << "10.0.0.9:6000" << "Данный IP-адрес занят!" << "IP address is busy" << ipField;
}

void TestAddATCDialog::errors()
{
    QFETCH(QString, id);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, source);
    QFETCH(QString, focus);
    WorkFolder folder;
    platform::ScriptedSeam seam;
    auto other = existingStation();
    ATC station;
    ADDATCDIALOG dlg(nullptr, {other.get()}, &station);
    Form f(dlg);
    dlg.show();
    f.id->setText(id);
    f.ip->setText(field);
    seam.answerBox("OK");
    QTest::mouseClick(f.ok, Qt::LeftButton);

    // Refused before the operator is asked to confirm what cannot be taken.
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    // Exactly one box, the warning, was shown: no confirmation question was asked.
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(seam.boxes[0].title, QString("Ошибка"));
    QCOMPARE(seam.boxes[0].text, text);
    QCOMPARE(seam.boxes[0].buttons, QStringList{"OK"});
    const QList<LogEntry> log = logEntries();
    // 286 marks the dialog's opening, and one 207 line carries the refusal's English source and
    // the warning text.
    QCOMPARE(logCodes(), (QList<int>{286, 207}));
    QCOMPARE(log[1].source, source);
    QCOMPARE(log[1].message, text);
    QVERIFY(dlg.focusWidget());
    // Focus goes to the field at fault, so the operator can correct it there.
    QCOMPARE(dlg.focusWidget()->objectName(), focus);

    // Still open with the input as typed; the station untouched.
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
    QCOMPARE(f.ip->text(), field);
    QCOMPARE(station.getId(), QString("0"));
    QCOMPARE(station.getIP(), QString());
    QVERIFY(station.getATCIDent().isEmpty());
}

void TestAddATCDialog::checkIP_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // Only a first part of 0 is refused; later parts may be 0, may carry one leading zero or have
    // blanks around them. "00", hex, an empty or negative part, letters and a count other than
    // four parts are all refused.
    QTest::newRow("192.168.0.1") << "192.168.0.1" << true;
    QTest::newRow("10.0.0.0") << "10.0.0.0" << true;
    QTest::newRow("10.01.0.1") << "10.01.0.1" << true;
    QTest::newRow("255.255.255.255") << "255.255.255.255" << true;
    QTest::newRow("blanks around numbers") << " 10. 1.1.1 " << true;
    QTest::newRow("0.1.2.3") << "0.1.2.3" << false;
    QTest::newRow("256.1.1.1") << "256.1.1.1" << false;
    QTest::newRow("1.2.3") << "1.2.3" << false;
    QTest::newRow("1.2.3.4.5") << "1.2.3.4.5" << false;
    QTest::newRow("10.00.0.1") << "10.00.0.1" << false;
    QTest::newRow("10.a.0.1") << "10.a.0.1" << false;
    QTest::newRow("10..0.1") << "10..0.1" << false;
    QTest::newRow("10.-1.0.1") << "10.-1.0.1" << false;
    QTest::newRow("hex") << "0x0a.0.0.1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAddATCDialog::checkIP()
{
    QFETCH(QString, text);
    // checkIP is static, so it is tested without a dialog.
    QTEST(ADDATCDIALOG::checkIP(text), "ok");
}

void TestAddATCDialog::typeWidgetsFollowType()
{
    WorkFolder folder;
    ATC station;
    ADDATCDIALOG dlg(nullptr, {}, &station);
    Form f(dlg);
    // In add mode choosing type 106 shows the fast transfer widgets and ticks the box; type 105
    // hides and clears them.
    f.type->setCurrentText(designation106);
    QVERIFY(f.fastWidgetsShown());
    QVERIFY(f.fast->isChecked());
    f.type->setCurrentText(designation105);
    QVERIFY(f.fastWidgetsHidden());
    QVERIFY(!f.fast->isChecked());
}

void TestAddATCDialog::editSaves()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    auto other = existingStation();
    auto station = editedStation(104);
    station->setSettingTransSpeed(false);
    // The edited station is also in the list and saving still succeeds, so the number and
    // busy-address checks do not count the station against itself.
    ADDATCDIALOG dlg(nullptr, {other.get(), station.get()}, station.get());
    Form f(dlg);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("Редактирование ЦАТС 200"));
    QCOMPARE(f.ok->text(), QString("Сохранить"));
    QVERIFY(!f.id->isEnabled());
    QCOMPARE(f.id->text(), QString("200"));
    // Address and port are shown in the one field, joined by a colon.
    QCOMPARE(f.ip->text(), QString("10.2.2.2:1080"));
    QCOMPARE(f.type->currentText(), designation104);
    QCOMPARE(f.text->toPlainText(), QString("старое <описание>"));
    // The stored length 0 shows as the spin box's minimum of 255 and is saved as 255.
    QCOMPARE(f.maxLength->value(), 255);
    QVERIFY(f.fastWidgetsHidden());

    // In edit mode the type leaves the stored fast-transfer choice alone.
    f.type->setCurrentText(designation106);
    QVERIFY(f.fastWidgetsShown());
    QVERIFY(!f.fast->isChecked());

    seam.answerBox("Да");
    QTest::mouseClick(f.ok, Qt::LeftButton);
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].title, QString("Редактирование ЦАТС"));
    QCOMPARE(seam.boxes[0].text, QString("Сохранить изменения?"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    // 241 and 209 open editing and confirm it, seven 243 lines record the old parameters, then
    // seven 207 lines record the new ones.
    QCOMPARE(logCodes(), QList<int>({241, 209}) + repeat(243, 7) + repeat(207, 7));
    const QList<LogEntry> log = logEntries();
    QCOMPARE(log[2].message, QString("Начальные параметры ЦАТС 200:"));
    QCOMPARE(log[4].message, QString("Начальный IP адрес: 10.2.2.2"));
    QCOMPARE(log[5].message, QString("Начальный сетевой адрес: 9"));
    QCOMPARE(log[6].message, "Начальный тип ЦАТС: " + designation104);
    QCOMPARE(log[7].message, QString("Начальный максимальный размер кадра: 0"));
    // The old description is written to the log with its angle brackets escaped.
    QCOMPARE(log[8].message, QString("Начальная дополнительная информация: старое &lt;описание&gt;"));

    QCOMPARE(station->getId(), QString("200"));
    QCOMPARE(station->getType(), 106);
    QCOMPARE(station->getSlaveAdr(), quint8(1));
    QCOMPARE(station->maxmsglength, 255);
    // Fast transfer stays off although type 106 was picked, as it was set before the dialog
    // opened.
    QVERIFY(!station->getSettingTransSpeed());
    QCOMPARE(station->getAdditionInfo(), QString("старое <описание>"));
    QCOMPARE(station->getATCIDent().toHex(), QByteArray("0a020202043801"));
}

void TestAddATCDialog::editKeepsUnlistedType()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    auto station = editedStation(102);
    ADDATCDIALOG dlg(nullptr, {station.get()}, station.get());
    Form f(dlg);
    // Type 102 has no combo item, so nothing is selected and the fast transfer widgets stay
    // hidden, while the box still shows the stored checked flag.
    QCOMPARE(f.type->currentIndex(), -1);
    QVERIFY(f.fastWidgetsHidden());
    QVERIFY(f.fast->isChecked());
    seam.answerBox("Да");
    dlg.on_pushButton_clicked();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Saving with no selection keeps the stored type and the fast transfer flag.
    QCOMPARE(station->getType(), 102);
    QVERIFY(station->getSettingTransSpeed());
}

void TestAddATCDialog::cancel_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Add logs 208 and edit logs 242 on cancelling, followed by 209 for Да and 210 for Нет. Escape
    // asks the same question as the Отмена button, and only the add title ends with a space.
    QTest::newRow("add, yes") << false << false << "Да" << QList<int>{208, 209} << "Добавление ЦАТС " << "Закрыть без сохранения?";
    QTest::newRow("add, no") << false << false << "Нет" << QList<int>{208, 210} << "Добавление ЦАТС " << "Закрыть без сохранения?";
    QTest::newRow("add, escape") << false << true << "Да" << QList<int>{208, 209} << "Добавление ЦАТС " << "Закрыть без сохранения?";
    QTest::newRow("edit, yes") << true << false << "Да" << QList<int>{242, 209} << "Редактирование ЦАТС" << "Закрыть без изменений?";
    QTest::newRow("edit, escape, no") << true << true << "Нет" << QList<int>{242, 210} << "Редактирование ЦАТС" << "Закрыть без изменений?";
}

void TestAddATCDialog::cancel()
{
    QFETCH(bool, edit);
    QFETCH(bool, escape);
    QFETCH(QString, answer);
    WorkFolder folder;
    platform::ScriptedSeam seam;
    auto station = edit ? editedStation(104) : std::make_unique<ATC>();
    ADDATCDIALOG dlg(nullptr, {}, station.get());
    Form f(dlg);
    dlg.show();
    // The typed address must not reach the station, whichever answer is given.
    f.ip->setText("10.9.9.9");
    seam.answerBox(answer);
    if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        QTest::mouseClick(f.cancel, Qt::LeftButton);

    QCOMPARE(seam.boxes.size(), 1);
    QTEST(seam.boxes[0].title, "title");
    QTEST(seam.boxes[0].text, "text");
    QTEST(logCodes(), "codes");
    if (edit)
        QCOMPARE(logEntries()[0].message, QString("Закрытие окна 'Редактирование ЦАТС 200' без изменения параметров ЦАТС"));
    const bool closes = answer == "Да";
    // Declining the question keeps the dialog open with result 0; agreeing rejects it.
    QCOMPARE(dlg.result(), closes ? int(QDialog::Rejected) : 0);
    QCOMPARE(dlg.isVisible(), !closes);
    QCOMPARE(station->getIP(), QString(edit ? "10.2.2.2" : ""));
}

void TestAddATCDialog::returnKeyPressesNothing()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    ATC station;
    ADDATCDIALOG dlg(nullptr, {}, &station);
    Form f(dlg);
    dlg.show();
    f.id->setText("101");
    f.ip->setText("10.1.1.1");
    // Neither Return in the address field nor Enter on the dialog presses Добавить: no box appears
    // and the station keeps its default id.
    QTest::keyClick(f.ip, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Enter);
    QVERIFY(seam.boxes.isEmpty());
    QVERIFY(dlg.isVisible());
    QCOMPARE(station.getId(), QString("0"));
}

QTEST_MAIN(TestAddATCDialog)
#include "tst_addatcdialog.moc"
