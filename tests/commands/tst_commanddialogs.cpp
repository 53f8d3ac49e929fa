/*
 * Tests five command dialogs on their own, without a link: work mode, clock, service information,
 * WAN statistics and SIP subscribers. Each test builds a dialog and drives its widgets, found by
 * object name. It scripts message-box and file-chooser answers on a ScriptedSeam, then checks the
 * signals caught by QSignalSpy, the boxes the seam recorded and the operator log rows added since
 * the test began. The reading dialogs get their answer frames from the helpers below, passed
 * straight to their take methods. init makes a fresh seam and notes the log length; cleanup
 * requires every scripted answer to be used, rejects any seam error and resets the command clock.
 */
#include "commands/changeworkmodedats.h"
#include "commands/commandclock.h"
#include "commands/readregistredabonents.h"
#include "commands/readsspdstatistic.h"
#include "commands/sendserviceinform.h"
#include "commands/settimeindats.h"
#include "dialogs_fixture.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "look_fixture.h"
#include "platform/scriptedseam.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

// The command dialogs on their own: buttons, questions, what they emit and log.
class tst_commanddialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void workModeButtonRule_data();
    void workModeButtonRule();
    void workModeSetYes();
    void workModeSetNo();

    void clockLabel_data();
    void clockLabel();
    void clockLabelRuledZone_data();
    void clockLabelRuledZone();
    void clockBefore2015_data();
    void clockBefore2015();
    void clockNo();

    void serviceFragments();
    void serviceKindAndFilter();
    void serviceRefusals_data();
    void serviceRefusals();

    void wanReading();
    void wanCancelledRows();
    void sipReading();
    void sipNothingRegistered();
    void sipRepeatedSubsetStops();
    void sipAfterCancel();
    void sipCancelledRows();

    void screenshots();

private:
    // Looks a child widget up by object name and aborts the whole run with qFatal when it is
    // absent, so a renamed widget in a form fails loudly instead of dereferencing null later in
    // the test.
    template <typename T> T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no widget %s", name);
        return c;
    }
    // Returns only the operator log rows written since init recorded rowsBefore, so each test sees
    // just its own rows even though the log file lives on across tests in the same folder.
    QStringList newRows() { return formsfixture::operatorLogRows(dir.path()).mid(rowsBefore); }
    QString writeServiceFile(const QString &name, int size, bool sound = true);

    // Read before the test enters its temporary folder, so the screenshot directory from the
    // environment resolves against the folder the run was started from.
    QString startDir;
    QTemporaryDir dir;
    // Owned by the test class: created fresh in init, checked and deleted in cleanup, so scripted
    // answers never leak from one test into the next.
    platform::ScriptedSeam *seam = nullptr;
    int rowsBefore = 0;
};

namespace {

// Names in the SIP records are sent as Windows-1251 bytes; encoding them here lets the tests check
// that the dialog decodes Cyrillic names back to the same text.
QByteArray cp1251(const QString &s)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(s);
}

QByteArray frameWithCrcPlace(quint8 code, const QByteArray &payload)
{
    // Header is a 1 byte, the function code, then the payload length big-endian in two bytes; a
    // 300-byte payload gives length bytes 0x01 0x2C.
    QByteArray f;
    f.append(char(1)).append(char(code)).append(char(payload.size() >> 8)).append(char(payload.size()));
    // Two filler bytes sit where the CRC goes; the tests hand these frames straight to the
    // dialogs' take methods.
    return f + payload + QByteArray(2, char(0x99));
}

QByteArray wanAnswer(quint8 last, int records)
{
    // The fourth header byte is set to `last`; wanReading passes 1 only for its final part, and
    // only that part makes the dialog emit allReading.
    QByteArray p = QByteArray::fromHex("01000000");
    p[3] = char(last);
    // Each record is 42 zero bytes with byte 1 set to 100 + i, so wanAnswer(1, 2) carries remote
    // stations 100 and 101, the 101 that wanReading looks for. Its payload is 4 + 84 = 88 bytes.
    for (int i = 0; i < records; ++i) {
        QByteArray r(42, '\0');
        r[1] = char(100 + i);
        p += r;
    }
    return frameWithCrcPlace(0x4B, p);
}

QByteArray sipAnswer(const QByteArray &mask, const QByteArray &records)
{
    // Payload is a 1 byte, the 7-byte slot mask the answer covers, then the records; sipReading
    // relies on the dialog asking next only for the requested slots this mask leaves out.
    return frameWithCrcPlace(0x54, QByteArray(1, char(1)) + mask + records);
}

QByteArray sipRecord(quint8 state, const QByteArray &name)
{
    // A record is a state byte, six fixed bytes that are the same for every record, a name length
    // byte and the name; the fixed bytes are why sipReading finds the same last-registration line
    // twice.
    return QByteArray(1, char(state)) + QByteArray::fromHex("170102030405") + QByteArray(1, char(name.size())) + name;
}

} // namespace

void tst_commanddialogs::initTestCase()
{
    // Taken before formsfixture::enterFolder, which moves the run into the temporary folder.
    startDir = QDir::currentPath();
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
    // The application look is applied once so the dialog sizes compared later and the screenshots
    // match.
    QVERIFY(lookfixture::applyAppLook());
}

void tst_commanddialogs::init()
{
    seam = new platform::ScriptedSeam;
    // Counting the existing rows here is what lets newRows return only this test's rows.
    rowsBefore = formsfixture::operatorLogRows(dir.path()).size();
}

void tst_commanddialogs::cleanup()
{
    // A box or chooser the dialog opened with no scripted answer shows up in errors; any answer
    // scripted but never asked for fails the pendingBoxAnswers check.
    QVERIFY2(seam->errors.isEmpty(), qPrintable(seam->errors.join("; ")));
    QCOMPARE(seam->pendingBoxAnswers(), 0);
    delete seam;
    seam = nullptr;
    // An empty function restores the command clock's default, so a fixed clock set by one test
    // does not hold for the next.
    commandclock::setClock({});
}

// ---- work mode ----

void tst_commanddialogs::workModeButtonRule_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("checked");       // the preselected button, "" for none
    QTest::addColumn<QStringList>("disabled");  // radio buttons that cannot be chosen

    // Mode 2, 3 and 4 preselect the first, second and third button; mode 4 also disables the first
    // two, and modes 5 and 666 preselect nothing.
    QTest::newRow("mode 2") << 2 << "radioButton" << QStringList{};
    QTest::newRow("mode 3") << 3 << "radioButton_2" << QStringList{};
    QTest::newRow("mode 4") << 4 << "radioButton_3" << QStringList{"radioButton", "radioButton_2"};
    QTest::newRow("mode 5") << 5 << "" << QStringList{};
    QTest::newRow("mode 666") << 666 << "" << QStringList{};
}

void tst_commanddialogs::workModeButtonRule()
{
    QFETCH(int, current);
    QFETCH(QString, checked);
    QFETCH(QStringList, disabled);

    ChangeWorkModeDATS d(nullptr, current, "101");
    QCOMPARE(d.windowTitle(), QString("Установка режима работы ЦАТС 101"));
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(d.size(), QSize(320, 173));
    QPushButton *set = child<QPushButton>(d, "pushButton");
    const char *radios[] = {"radioButton", "radioButton_2", "radioButton_3"};
    for (const char *name : radios) {
        // The comparison with `name` is a string comparison, so the empty `checked` of modes 5 and
        // 666 matches no button.
        QCOMPARE(child<QRadioButton>(d, name)->isChecked(), checked == name);
        QCOMPARE(child<QRadioButton>(d, name)->isEnabled(), !disabled.contains(name));
    }
    // Nothing to set yet: the current mode is checked, or nothing is.
    QVERIFY(!set->isEnabled());

    // Set is enabled exactly while a mode other than the current one is checked.
    for (int mode = 2; mode <= 4; ++mode) {
        // radios[mode - 2] maps mode 2..4 onto the three buttons. For current 3: clicking the
        // first enables Set, the second disables it, the third enables it again.
        QRadioButton *r = child<QRadioButton>(d, radios[mode - 2]);
        // Disabled buttons are skipped because click() on them would not change the checked
        // button.
        if (!r->isEnabled())
            continue;
        r->click();
        QCOMPARE(set->isEnabled(), mode != current);
    }
}

void tst_commanddialogs::workModeSetYes()
{
    ChangeWorkModeDATS d(nullptr, 2, "101");
    QSignalSpy sent(&d, &ChangeWorkModeDATS::sendMessage);
    child<QRadioButton>(d, "radioButton_2")->click();
    // Answers are queued before the click because the boxes open modally inside it: first the
    // confirmation question, then the notice that the request was sent.
    seam->answerBox("Да");
    seam->answerBox("OK");
    child<QPushButton>(d, "pushButton")->click();

    QCOMPARE(sent.size(), 1);
    // The emitted mode is 3, the one radioButton_2 stands for in workModeButtonRule_data.
    QCOMPARE(sent.at(0).at(0).toInt(), 3);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(seam->boxes.size(), 2);
    QCOMPARE(seam->boxes[0].icon, QMessageBox::Question);
    QCOMPARE(seam->boxes[0].text, QString("Установить режим основной работы ?"));
    QCOMPARE(seam->boxes[0].buttons, (QStringList{"Да", "Нет"}));
    QCOMPARE(seam->boxes[1].title, QString("Установка режима работы ЦАТС 101"));
    QCOMPARE(seam->boxes[1].text, QString("Отправлен запрос на установку режима работы ЦАТС 101"));
    const QStringList rows = newRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].contains("Установка режима основной работы ЦАТС 101"));
    QVERIFY(rows[1].contains("Оператор подтвердил действие"));
}

void tst_commanddialogs::workModeSetNo()
{
    // Current mode 3 and choosing the first button asks with a Warning box rather than a Question,
    // and "Нет" leaves the dialog open with nothing sent.
    ChangeWorkModeDATS d(nullptr, 3, "101");
    QSignalSpy sent(&d, &ChangeWorkModeDATS::sendMessage);
    child<QRadioButton>(d, "radioButton")->click();
    seam->answerBox("Нет");
    child<QPushButton>(d, "pushButton")->click();

    QCOMPARE(sent.size(), 0);
    QCOMPARE(d.result(), 0);
    QCOMPARE(seam->boxes.size(), 1);
    QCOMPARE(seam->boxes[0].icon, QMessageBox::Warning);
    QVERIFY(seam->boxes[0].text.startsWith("При установке режима настройки и диагностики,\n"));
    QVERIFY(seam->boxes[0].text.endsWith("\n\n Вы уверены? "));
    const QStringList rows = newRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].contains("Установка режима настройки и диагностики ЦАТС 101"));
    QVERIFY(rows[1].contains("Оператор отменил действие"));
    // The choice stays; the operator may press Set again.
    QVERIFY(child<QPushButton>(d, "pushButton")->isEnabled());
}

// ---- clock ----

void tst_commanddialogs::clockLabel_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("msk");
    QTest::addColumn<uint>("shift");
    QTest::addColumn<QString>("label");

    // The clock is 10:00 UTC in clockLabel. With zone 3 and Moscow zone 3 the label shows 13:00
    // (МСК). Zone 5 gives 15:00 and МСК+2, zone 2 gives 12:00 and МСК-1, and zone 0 gives 10:00
    // and МСК-3, each an offset from the Moscow zone in hours.
    QTest::newRow("equal zones") << 3 << 3 << 0u << "В ЦАТС будет установлено время 2024.06.01 13:00:00 (МСК) ";
    QTest::newRow("zone 5") << 5 << 3 << 0u << "В ЦАТС будет установлено время 2024.06.01 15:00:00 (МСК+2) ";
    QTest::newRow("zone 2") << 2 << 3 << 0u << "В ЦАТС будет установлено время 2024.06.01 12:00:00 (МСК-1) ";
    QTest::newRow("unknown zone") << 0 << 3 << 0u << "В ЦАТС будет установлено время 2024.06.01 10:00:00 (МСК-3) ";
    // A non-zero shift appends the seconds after the zone suffix in place of the trailing space.
    QTest::newRow("shift 125") << 3 << 3 << 125u
                               << "В ЦАТС будет установлено время 2024.06.01 13:00:00 (МСК) (сдвиг на 125 сек)";
}

void tst_commanddialogs::clockLabel()
{
    QFETCH(int, zone);
    QFETCH(int, msk);
    QFETCH(uint, shift);
    QFETCH(QString, label);

    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), QString::number(msk));
    commandclock::setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0), Qt::UTC); });
    SETTIMEINDATS d(nullptr, "101", zone, false, shift);
    QCOMPARE(d.windowTitle(), QString("Установка даты и времени ЦАТС 101"));
    QCOMPARE(d.size(), QSize(472, 145));
    QCOMPARE(child<QLabel>(d, "label_2")->text(), label);
    QCOMPARE(child<QLabel>(d, "label_4")->text(), QString());

    // The label follows the clock and the setting within a tick.
    commandclock::setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0, 1), Qt::UTC); });
    // Setting the Moscow zone to the dialog's zone makes the suffix plain МСК, so the wait below
    // checks that both the clock's new second and the new setting reach the label.
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), QString::number(zone));
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(d, "label_2")->text().contains(":01 (МСК) "), 3000);
    // Puts the setting back to 3, the value the other clock tests assume.
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), "3");
}

void tst_commanddialogs::clockLabelRuledZone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("suffix");
    // Non-numbers, an empty value and numbers outside what the settings rule keeps ("20", "-15")
    // all fall back to Moscow zone 3, giving the plain (МСК) suffix.
    for (const char *refused : {"abc", "1e9", "", "20", "-15"})
        QTest::newRow(qPrintable(QString("'%1' is 3").arg(refused))) << refused << "(МСК)";
    // Stored -12 is kept, so zone 3 is 15 hours ahead (МСК+15); stored 14 is kept and gives
    // МСК-11.
    QTest::newRow("-12") << "-12" << "(МСК+15)";
    QTest::newRow("14") << "14" << "(МСК-11)";
}

// The window's Moscow zone is the one the settings rule gives, as the clock it sets.
void tst_commanddialogs::clockLabelRuledZone()
{
    QFETCH(QString, stored);
    QFETCH(QString, suffix);
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), stored);
    commandclock::setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0), Qt::UTC); });
    // Zone 3 at 10:00 UTC always shows 13:00; only the suffix depends on the stored Moscow zone.
    SETTIMEINDATS d(nullptr, "101", 3, false, 0);
    QCOMPARE(child<QLabel>(d, "label_2")->text(),
             QString("В ЦАТС будет установлено время 2024.06.01 13:00:00 %1 ").arg(suffix));
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), "3");
}

void tst_commanddialogs::clockBefore2015_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("accepted");
    // Midnight of 1 January 2015 itself is still refused; only a time strictly after it is
    // accepted.
    QTest::newRow("2014.12.31") << QDateTime(QDate(2014, 12, 31), QTime(12, 0), Qt::LocalTime) << false;
    QTest::newRow("exactly 2015") << QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::LocalTime) << false;
    QTest::newRow("one second later") << QDateTime(QDate(2015, 1, 1), QTime(0, 0, 1), Qt::LocalTime) << true;
    QTest::newRow("1960") << QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC) << false;
}

void tst_commanddialogs::clockBefore2015()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, accepted);

    commandclock::setClock([now] { return now; });
    SETTIMEINDATS d(nullptr, "101", 3, true, 0);
    QVERIFY(child<QLabel>(d, "label_4")->text().startsWith("ВНИМАНИЕ:\nЕсли в настройках"));
    // The Critical box is answered only when a refusal is expected, so cleanup's pending-answer
    // check also proves no box opened for an accepted time.
    if (!accepted)
        seam->answerBox("OK");
    child<QPushButton>(d, "pushButton_yes")->click();
    QCOMPARE(d.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(seam->boxes.size(), accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(seam->boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(seam->boxes[0].title, QString("Ошибка"));
        QCOMPARE(seam->boxes[0].text, QString("Устанавливаемое время старше 2015 года,\nпроверьте время на компьютере с ВЕЛМАР!"));
    }
    const QStringList rows = newRows();
    // Either way the confirmation press writes exactly one row; the refusal adds a box but no
    // second row.
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].contains("Подтверждение установки даты и времени в ЦАТС 101"));
}

void tst_commanddialogs::clockNo()
{
    // No box answer is queued: pressing No must reject without asking anything.
    SETTIMEINDATS d(nullptr, "101", 3, false, 0);
    child<QPushButton>(d, "pushButton_no")->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(newRows().at(0).contains("Отмена установки даты и времени в ЦАТС 101"));
}

// ---- service information ----

QString tst_commanddialogs::writeServiceFile(const QString &name, int size, bool sound)
{
    QByteArray body;
    // Fills size - 32 bytes so the 32-character hex MD5 trailer brings the file to exactly `size`;
    // size 30001 gives a 29969-byte body.
    for (int i = 0; body.size() < size - 32; ++i)
        body.append(char(i * 7));
    QByteArray trailer = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    // An upper-case trailer holds the same digest in other letters; serviceRefusals expects the
    // dialog to reject it as a checksum mismatch.
    if (!sound)
        trailer = trailer.toUpper();
    QFile f(dir.filePath(name));
    // An empty path is returned when the file cannot be written, which the dialog then meets as
    // having no file name.
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(body + trailer);
    return f.fileName();
}

void tst_commanddialogs::serviceFragments()
{
    const QString path = writeServiceFile("pss_30001.bin", 30001);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    QCOMPARE(content.size(), 30001);

    SENDSERVICEINFORM d(nullptr, "Передача в ЦАТС служебной информации");
    QCOMPARE(d.windowTitle(), QString("Передача в ЦАТС служебной информации"));
    QCOMPARE(d.size(), QSize(325, 190));
    QVERIFY(child<QRadioButton>(d, "radioButton_PSS")->isChecked());
    QSignalSpy fragments(&d, &SENDSERVICEINFORM::sendFile);
    QSignalSpy opened(&d, &SENDSERVICEINFORM::openProgressBar_sendFile);
    // The wait window opens after the last fragment has been handed over.
    connect(&d, &SENDSERVICEINFORM::openProgressBar_sendFile, this, [&] { QCOMPARE(fragments.size(), 3); });
    child<QLineEdit>(d, "lineEdit_fileNameForSend")->setText(path);
    seam->answerBox("Да");
    child<QPushButton>(d, "pushButton_send")->click();

    QCOMPARE(opened.size(), 1);
    QCOMPARE(fragments.size(), 3);
    // Per fragment, the 1 in the first of these columns marks the first fragment, the last column
    // marks the last, and the middle counts up from 0. 30001 bytes split as 15000, 15000 and 1.
    const QList<QList<int>> marks{{1, 0, 0}, {0, 1, 0}, {0, 2, 1}};
    const int sizes[] = {15000, 15000, 1};
    QByteArray joined;
    for (int i = 0; i < 3; ++i) {
        const QList<QVariant> &a = fragments.at(i);
        QCOMPARE(a.at(0).toByteArray().size(), sizes[i]);
        QCOMPARE((QList<int>{a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt()}), marks[i]);
        // The fifth argument is 1 with the default PSS kind; serviceKindAndFilter shows it is 2
        // after choosing PAO.
        QCOMPARE(a.at(4).toInt(), 1);
        joined += a.at(0).toByteArray();
    }
    QCOMPARE(joined, content);
    QCOMPARE(seam->boxes.size(), 1);
    QCOMPARE(seam->boxes[0].title, QString("Передача служебной информации"));
    QCOMPARE(seam->boxes[0].text, QString("Начать передачу служебной информации?"));
    const QStringList rows = newRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].contains("Передача служебной информации"));
    QVERIFY(rows[1].contains("Оператор подтвердил действие"));
}

void tst_commanddialogs::serviceKindAndFilter()
{
    const QString path = writeServiceFile("pao_small.bin", 100);
    SENDSERVICEINFORM d(nullptr, "x");
    QSignalSpy fragments(&d, &SENDSERVICEINFORM::sendFile);
    child<QRadioButton>(d, "radioButton_PAO")->click();
    // The chooser's answer is scripted; the seam records the caption and the filter the dialog
    // asked with.
    seam->answerFile(path);
    child<QPushButton>(d, "pushButton_selectFile")->click();
    QCOMPARE(seam->files.size(), 1);
    QCOMPARE(seam->files[0].caption, QString("Выбрать файл"));
    QCOMPARE(seam->files[0].filter, QString("pao*.*"));
    QCOMPARE(child<QLineEdit>(d, "lineEdit_fileNameForSend")->text(), path);

    // A cancelled chooser keeps the name and logs "Файл не выбран".
    child<QRadioButton>(d, "radioButton_B2B")->click();
    seam->answerFile(QString());                    // the operator cancels the chooser
    child<QPushButton>(d, "pushButton_selectFile")->click();
    QCOMPARE(seam->files[1].filter, QString("b2b*.*"));
    QCOMPARE(child<QLineEdit>(d, "lineEdit_fileNameForSend")->text(), path);
    QVERIFY(newRows().last().contains("Файл не выбран"));

    child<QRadioButton>(d, "radioButton_PAO")->click();
    seam->answerBox("Да");
    child<QPushButton>(d, "pushButton_send")->click();
    QCOMPARE(fragments.size(), 1);
    // A 100-byte file fits in one fragment, so that fragment carries both the first and the last
    // mark.
    QCOMPARE(fragments.at(0).at(1).toInt(), 1);
    QCOMPARE(fragments.at(0).at(3).toInt(), 1);
    QCOMPARE(fragments.at(0).at(4).toInt(), 2);
}

void tst_commanddialogs::serviceRefusals_data()
{
    QTest::addColumn<QString>("file");           // "" none, "missing", "bad", "good"
    QTest::addColumn<QString>("answer");         // the confirmation answer, "" when not asked
    QTest::addColumn<QString>("box");            // the warning text, "" when none
    QTest::addColumn<QString>("logged");         // the last operator log row holds this

    // With no name, a Warning box and a log row both say no file was chosen, and no confirmation
    // is asked.
    QTest::newRow("no file name") << "" << "" << "Файл не выбран" << "Файл не выбран";
    QTest::newRow("cannot open") << "missing" << "" << "" << "Файл с прошивкой не открылся";
    // The checksum is checked before the operator is asked, so the bad file brings the Warning box
    // but no question.
    QTest::newRow("upper-case trailer") << "bad" << "" << "Контрольная сумма файла с прошивкой не совпала"
                                        << "Передача служебной информации";
    QTest::newRow("answered no") << "good" << "Нет" << "" << "Оператор отменил действие";
}

void tst_commanddialogs::serviceRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QFETCH(QString, logged);

    SENDSERVICEINFORM d(nullptr, "x");
    QSignalSpy fragments(&d, &SENDSERVICEINFORM::sendFile);
    QSignalSpy opened(&d, &SENDSERVICEINFORM::openProgressBar_sendFile);
    QString path;
    // The missing file is never created, so opening it fails and only a log row says so, with no
    // box.
    if (file == "missing")
        path = dir.filePath("nothing_here.bin");
    else if (!file.isEmpty())
        path = writeServiceFile(file + ".bin", 40000, file == "good");
    child<QLineEdit>(d, "lineEdit_fileNameForSend")->setText(path);
    // At most one of the two answers is queued per row, so their order never matters here.
    if (!box.isEmpty())
        seam->answerBox("OK");
    if (!answer.isEmpty())
        seam->answerBox(answer);
    child<QPushButton>(d, "pushButton_send")->click();

    QCOMPARE(fragments.size(), 0);
    QCOMPARE(opened.size(), 0);
    // Counts the boxes the row expects: the warning, the confirmation, or neither; a fragment or a
    // wait window would mean the refusal let the transfer start.
    QCOMPARE(seam->boxes.size(), int(!box.isEmpty()) + int(!answer.isEmpty()));
    if (!box.isEmpty()) {
        QCOMPARE(seam->boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(seam->boxes[0].title, QString("Внимание"));
        QCOMPARE(seam->boxes[0].text, box);
    }
    QVERIFY(newRows().last().contains(logged));
}

// ---- WAN statistics ----

void tst_commanddialogs::wanReading()
{
    readsspdstatistic d;
    QCOMPARE(d.windowTitle(), QString("Просмотр статистики по порту WAN"));
    QCOMPARE(d.size(), QSize(800, 600));
    QSignalSpy requests(&d, &readsspdstatistic::sendReqquest);
    QSignalSpy opened(&d, &readsspdstatistic::openProgressBar);
    QSignalSpy done(&d, &readsspdstatistic::allReading);

    child<QPushButton>(d, "pushButton_request")->click();
    QCOMPARE(opened.size(), 1);
    // Two non-final parts each trigger the next request; allReading waits for the part whose last
    // flag is 1.
    d.takeStatisticSSPD(wanAnswer(0, 1));
    d.takeStatisticSSPD(wanAnswer(0, 1));
    QCOMPARE(done.size(), 0);
    d.takeStatisticSSPD(wanAnswer(1, 2));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toString(), QString("Чтение статистики по порту WAN завершено"));
    // The part counter: 0 on "Выполнить", then one more per non-final part.
    QList<int> counts;
    for (const QList<QVariant> &r : requests)
        counts << r.at(0).toInt();
    // Requests carry 0 from the button, then 1 and 2 after the two non-final parts; the final part
    // asks nothing more.
    QCOMPARE(counts, (QList<int>{0, 1, 2}));

    const QString text = d.text();
    // One "Время запроса:" per part and one station line per record: 1 + 1 + 2 = 4 records.
    QCOMPARE(text.count("Время запроса:"), 3);
    QCOMPARE(text.count("Номер удаленной АТС"), 4);
    QVERIFY(text.contains(" Номер удаленной АТС 101"));
    QVERIFY(text.endsWith("Чтение закончено"));

    // A second reading appends and starts at part 0 again; a too short answer ends it.
    child<QPushButton>(d, "pushButton_request")->click();
    QCOMPARE(requests.last().at(0).toInt(), 0);
    // A payload of only three bytes is too short to hold the header with its last flag, so the
    // dialog ends the reading with "Нет данных для отображения".
    d.takeStatisticSSPD(frameWithCrcPlace(0x4B, QByteArray::fromHex("010000")));
    QCOMPARE(done.size(), 2);
    QCOMPARE(done.last().at(0).toString(), QString("Нет данных для отображения"));
    // Three requests from the first reading plus the new part 0.
    QCOMPARE(requests.size(), 4);
    QVERIFY(d.text().startsWith(text));
    QVERIFY(d.text().endsWith("Нет данных для отображения"));

    child<QPushButton>(d, "pushButton_close")->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    const QStringList rows = newRows();
    QCOMPARE(rows.filter("Запрос статистики по порту WAN").size(), 2);
    QVERIFY(rows.last().contains("Закрытие окна 'Просмотр статистики по порту WAN'"));
}

// "Отмена" as a reading's first part shows, and the reading still comes to its end (its last
// part was on its way): a finished reading, whose lines stay when "Выполнить" starts the next one,
// as every finished reading's do. A reading cancelled before its end is partial: its lines leave
// then, and the view shows the new reading below the finished ones.
void tst_commanddialogs::wanCancelledRows()
{
    readsspdstatistic d;
    QPushButton *request = child<QPushButton>(d, "pushButton_request");
    request->click();
    d.takeStatisticSSPD(wanAnswer(0, 1));
    d.cancelReading();
    d.takeStatisticSSPD(wanAnswer(1, 2));
    const QString finished = d.text();
    QVERIFY(finished.endsWith("Чтение закончено"));

    request->click();
    // Pressing the button after a finished reading keeps all its lines.
    QCOMPARE(d.text(), finished);
    d.takeStatisticSSPD(wanAnswer(0, 1));
    d.cancelReading();
    request->click();
    QCOMPARE(d.text(), finished);                   // the partial reading left, the finished one stays
    // After the partial reading's lines left, this part belongs to the new reading, started by the
    // last press.
    d.takeStatisticSSPD(wanAnswer(1, 1));
    QVERIFY(d.text().startsWith(finished));
    QCOMPARE(d.text().count("Время запроса:"), 3);
    QCOMPARE(d.text().count("Чтение закончено"), 2);

    // Cancelled once it had its last part (its answers still being checked): finished all the same.
    const QString two = d.text();
    // Cancelling after the last part was taken does not make the reading partial, so the next
    // press keeps its lines.
    d.cancelReading();
    request->click();
    QCOMPARE(d.text(), two);
}

// ---- SIP subscribers ----

void tst_commanddialogs::sipReading()
{
    readRegistredAbonents d(nullptr, "123");
    QCOMPARE(d.windowTitle(), QString("Просмотр SIP-абонентов зарегистрированных на ЦАТС 123"));
    QSignalSpy requests(&d, &readRegistredAbonents::sendReqquest);
    QSignalSpy done(&d, &readRegistredAbonents::allReading);
    // The first button is preselected, and the request below carries type 1 for it.
    QVERIFY(child<QRadioButton>(d, "radioButton")->isChecked());

    child<QPushButton>(d, "pushButton_request")->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toInt(), 1);
    // The first request asks for the first four mask bytes.
    QCOMPARE(requests.at(0).at(1).toByteArray().toHex(), QByteArray("ffffffff000000"));

    d.takeInfoRegistrAbonents(sipAnswer(QByteArray::fromHex("ffff0000000000"),
                                        sipRecord(3, cp1251("Иванов")) + sipRecord(200, cp1251("<Петров>"))));
    // The answer covered ffff0000000000, so the next request asks only the remaining
    // 0000ffff000000.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).at(1).toByteArray().toHex(), QByteArray("0000ffff000000"));
    QVERIFY(d.moreToRead());
    // An answer that covers the remaining slots, even with no records, leaves nothing to ask: no
    // third request and allReading once.
    d.takeInfoRegistrAbonents(sipAnswer(QByteArray::fromHex("0000ffff000000"), QByteArray()));
    QCOMPARE(requests.size(), 2);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toString(), QString("Чтение SIP-абонентов зарегистрированных на ЦАТС 123 завершено"));

    const QString text = d.text();
    QVERIFY(text.startsWith("Запрос FXS абонентов"));
    QVERIFY(text.contains("Имя SIP-абонента: Иванов"));
    QVERIFY(text.contains("Имя SIP-абонента: <Петров>"));      // escaped, so shown as written
    // State 200 is a value the dialog does not know, shown as an undefined state.
    QVERIFY(text.contains("Tекущее состояние SIP-абонента: состояние не определено!"));
    QCOMPARE(text.count("Дата и время последней регистрации: 2023.01.02 03:04:05"), 2);
    QVERIFY(!text.contains("Информация отсутствует"));
    // Complete in the operator log only once its answers are checked.
    QVERIFY(newRows().filter("Чтение зарегистрированных SIP-абонентов завершено").isEmpty());
    // readingDone is what writes the completion row to the operator log; the dialog's own
    // allReading signal does not.
    d.readingDone();
    QVERIFY(newRows().last().contains("Чтение зарегистрированных SIP-абонентов завершено"));
}

void tst_commanddialogs::sipNothingRegistered()
{
    readRegistredAbonents d(nullptr, "123");
    QSignalSpy done(&d, &readRegistredAbonents::allReading);
    // Clicking the fifth button happens before the spy is made, so the spy holds only the request.
    child<QRadioButton>(d, "radioButton_5")->click();
    QSignalSpy requests(&d, &readRegistredAbonents::sendReqquest);
    child<QPushButton>(d, "pushButton_request")->click();
    QCOMPARE(requests.at(0).at(0).toInt(), 5);
    // Type 5 asks every slot of the 7-byte mask.
    QCOMPARE(requests.at(0).at(1).toByteArray().toHex(), QByteArray("ffffffffffffff"));
    d.takeInfoRegistrAbonents(sipAnswer(QByteArray::fromHex("ffffffffffffff"), QByteArray()));
    QCOMPARE(done.size(), 1);
    QVERIFY(d.text().startsWith("Запрос IP (внешних) абонентов"));
    // A full mask answered with no records shows "Информация отсутствует" and logs it just before
    // the completion row.
    QVERIFY(d.text().contains("Информация отсутствует"));
    d.readingDone();
    const QStringList rows = newRows();
    QVERIFY(rows.at(rows.size() - 2).contains("Информация отсутствует"));
    QVERIFY(rows.last().contains("Чтение зарегистрированных SIP-абонентов завершено"));
}

void tst_commanddialogs::sipRepeatedSubsetStops()
{
    readRegistredAbonents d(nullptr, "123");
    QSignalSpy requests(&d, &readRegistredAbonents::sendReqquest);
    QSignalSpy done(&d, &readRegistredAbonents::allReading);
    QSignalSpy failed(&d, &readRegistredAbonents::readingFailed);
    child<QPushButton>(d, "pushButton_request")->click();
    const QByteArray half = sipAnswer(QByteArray::fromHex("ffff0000000000"), sipRecord(3, "a"));
    d.takeInfoRegistrAbonents(half);
    // The same subset answered twice would never shrink what is left to ask, so the dialog stops
    // after the second: no third request, a readingFailed in red and moreToRead false.
    d.takeInfoRegistrAbonents(half);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(done.size(), 0);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!failed.at(0).at(0).toString().contains("завершено"));
    QVERIFY(d.html().contains("color:#ff0000"));
    QVERIFY(!d.moreToRead());
}

void tst_commanddialogs::sipAfterCancel()
{
    readRegistredAbonents d(nullptr, "123");
    QSignalSpy requests(&d, &readRegistredAbonents::sendReqquest);
    QSignalSpy done(&d, &readRegistredAbonents::allReading);
    child<QPushButton>(d, "pushButton_request")->click();
    const QString before = d.text();
    // After cancel a late answer changes nothing: no new request, no allReading, the same text and
    // no completion row.
    d.cancelReading();
    d.takeInfoRegistrAbonents(sipAnswer(QByteArray::fromHex("ffff0000000000"), sipRecord(3, "late")));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(done.size(), 0);
    QCOMPARE(d.text(), before);
    QCOMPARE(newRows().filter("завершено").size(), 0);
}

// A reading cancelled with 2 of its 4 subscribers shown leaves the view as "Выполнить" starts the
// next reading, its request line with it: nothing above the new reading reads as its own (the
// same subscribers twice, as if duplicated). A reading that came to its end stays.
void tst_commanddialogs::sipCancelledRows()
{
    readRegistredAbonents d(nullptr, "123");
    QPushButton *request = child<QPushButton>(d, "pushButton_request");
    const QByteArray first = sipAnswer(QByteArray::fromHex("ffff0000000000"),
                                       sipRecord(3, cp1251("Иванов")) + sipRecord(3, cp1251("Петров")));
    const QByteArray second = sipAnswer(QByteArray::fromHex("0000ffff000000"),
                                        sipRecord(3, cp1251("Сидоров")) + sipRecord(3, cp1251("Орлов")));
    request->click();
    d.takeInfoRegistrAbonents(first);
    d.takeInfoRegistrAbonents(second);
    const QString finished = d.text();
    QCOMPARE(finished.count("Имя SIP-абонента:"), 4);

    request->click();
    d.takeInfoRegistrAbonents(first);
    d.cancelReading();
    request->click();
    QVERIFY2(d.text().startsWith(finished), qPrintable(d.text()));
    // Two request lines: the finished reading's and the new one's; the cancelled reading's line
    // left with its subscribers.
    QCOMPARE(d.text().count("Запрос FXS абонентов"), 2);
    QCOMPARE(d.text().count("Имя SIP-абонента: Иванов"), 1);
    d.takeInfoRegistrAbonents(first);
    d.takeInfoRegistrAbonents(second);
    QCOMPARE(d.text().count("Имя SIP-абонента:"), 8);
    // The new reading adds four names of its own after the finished text, so the second Иванов
    // belongs to it.
    QCOMPARE(d.text().mid(finished.size()).count("Имя SIP-абонента:"), 4);

    // Cancelled once it had every slot (its answers still being checked): it stays.
    const QString two = d.text();
    d.cancelReading();
    request->click();
    QVERIFY(d.text().startsWith(two));
}

// ---- pictures ----

void tst_commanddialogs::screenshots()
{
    // Pictures go to the temporary folder unless VELMAR_SCREENSHOT_DIR is set.
    const QString out = dir.path();
    {
        ChangeWorkModeDATS d(nullptr, 2, "101");
        child<QRadioButton>(d, "radioButton_2")->click();
        QVERIFY(dialogsfixture::saveShot(d, startDir, out, "changeworkmodedats"));
    }
    {
        // A fixed clock makes the time shown in the picture the same on every run.
        commandclock::setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0), Qt::UTC); });
        SETTIMEINDATS d(nullptr, "101", 5, true, 125);
        QVERIFY(dialogsfixture::saveShot(d, startDir, out, "settimeindats"));
    }
    {
        SENDSERVICEINFORM d(nullptr, "Передача в ЦАТС служебной информации");
        // Only the text of the field is shown; no file at this path is needed for the picture.
        child<QLineEdit>(d, "lineEdit_fileNameForSend")->setText("/home/operator/firmware/pss_2024_06.bin");
        QVERIFY(dialogsfixture::saveShot(d, startDir, out, "sendserviceinform"));
    }
    {
        readsspdstatistic d;
        // Station 101, incoming, conversation, then the counters.
        QByteArray rec = QByteArray::fromHex("00650102" "0000a1b2" "0032" "00c5e100" "1f40" "00000003" "0000"
                                             "0000" "00000001" "0000" "0000a0f1" "0032" "00c4b2a0" "1f40");
        // A record must be 42 bytes; the check guards the hex literal above against a typo.
        QCOMPARE(rec.size(), 42);
        // The header's last byte is 1, so this single part finishes the reading shown.
        d.takeStatisticSSPD(frameWithCrcPlace(0x4B, QByteArray::fromHex("01000001") + rec));
        QVERIFY(dialogsfixture::saveShot(d, startDir, out, "readsspdstatistic"));
    }
    {
        readRegistredAbonents d(nullptr, "103");
        child<QPushButton>(d, "pushButton_request")->click();
        d.takeInfoRegistrAbonents(sipAnswer(QByteArray::fromHex("ffffffff000000"),
                                            sipRecord(3, cp1251("Абонент 201")) + sipRecord(7, cp1251("Иванов И.И."))));
        QVERIFY(dialogsfixture::saveShot(d, startDir, out, "readregistredabonents"));
    }
}

// QTEST_MAIN creates the QApplication that the widgets, grabs and timers need.
QTEST_MAIN(tst_commanddialogs)
#include "tst_commanddialogs.moc"
