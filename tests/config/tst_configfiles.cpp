// Saving and loading configuration files through the window, with every box and chooser
// answered through the seam.
#include "configwindow_fixture.h"

#include "config/configfile.h"
#include "config/configparamtable.h"
#include "platform/scriptedseam.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace configtest;

// Each test drives a Window from the fixture. The seam's answers to boxes and file choosers are
// queued in the order the window will ask, before the button slot is called.
class TestConfigFiles : public QObject
{
    Q_OBJECT

private slots:
    void saveThenLoad();
    void changedDigitRefused();
    void notAConfigurationAndOtherType();
    void contentChecksumRefused();
    void failedSaveReported();
    void unencodableRefused();
    void declinedOrCancelled();
    void nameWithoutSuffixGetsCfg();
    void suffixedNameOfExistingFileAsks_data();
    void suffixedNameOfExistingFileAsks();
};

namespace {

// Makes the window gather every field into the shared ConfigParamTable instance and returns that
// instance's contents.
ConfigParamTable collected(Window &w)
{
    w->collectAllParams();
    return *ConfigParamTable::instance();
}

// Entries are compared by position, on component, name and value only.
bool sameTables(const ConfigParamTable &a, const ConfigParamTable &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.at(i).componentName != b.at(i).componentName || a.at(i).paramName != b.at(i).paramName
            || a.at(i).paramValue != b.at(i).paramValue)
            return false;
    }
    return true;
}

// Queues "Да" for the save question and the path for the chooser, then calls the save slot. The
// answers must be queued in this order.
void save(Window &w, platform::ScriptedSeam &seam, const QString &path)
{
    seam.answerBox("Да");
    seam.answerFile(path);
    w->on_pushButton_3_clicked();
}

// The same sequence for loading, through the load slot.
void load(Window &w, platform::ScriptedSeam &seam, const QString &path)
{
    seam.answerBox("Да");
    seam.answerFile(path);
    w->on_pushButton_4_clicked();
}

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY here only returns from this helper; the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

void TestConfigFiles::saveThenLoad()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window a(104);
    // Quote, ampersand, '<' and '>' test the escaping all the way through the window.
    a.ui->lineEdit_SNMP_Name->setText("Узел \"связи\" & <1>");
    a.ui->lineEdit_2->setText("  сервер ");            // blanks kept by the round trip
    a.ui->lineEdit_NTPServer1->setText("ntp1");
    a.ui->lineEdit_NTPUpdateTimer->setText("300");
    // A table cell is set too, so table contents take part in the round trip.
    a.ui->tableWidget_8->item(3, 0)->setText("логин");
    // The log is cleared so that logCodes below holds only this save.
    clearLog();
    const QString path = folder.path() + "/station.cfg";
    save(a, seam, path);
    QVERIFY(seam.errors.isEmpty());
    const QByteArray bytes = fileBytes(path);
    // The file on disk has CR LF line ends, station type 104, and the name escaped and in
    // Windows-1251, with '>' left as it is.
    QVERIFY(bytes.contains("\r\n"));
    QVERIFY(bytes.contains("<dats_type type=\"104\"/>"));
    QVERIFY(bytes.contains(QTextCodec::codecForName("Windows-1251")->fromUnicode("Узел &quot;связи&quot; &amp; &lt;1>")));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // A save through the window is owner-only as well.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // The save must log exactly this sequence of codes; an added or missing entry fails here.
    QCOMPARE(logCodes(), (QList<int>{163, 168, 163, 163, 163, 163}));
    // The snapshot is taken after the save, so it is what the file should reproduce.
    const ConfigParamTable saved = collected(a);
    // The chooser was opened for saving, with this caption and the *.cfg filter.
    QCOMPARE(seam.files.at(0).kind, QString("save"));
    QCOMPARE(seam.files.at(0).caption, QString("Сохранить как"));
    QCOMPARE(seam.files.at(0).filter, QString("*.cfg"));

    // A fresh window of the same type, so everything it shows must come from the file.
    Window b(104);
    clearLog();
    load(b, seam, path);
    QVERIFY(seam.errors.isEmpty());
    QCOMPARE(seam.boxes.size(), 2);             // the two questions, no other box
    QVERIFY(sameTables(saved, collected(b)));
    // Blanks around the server name survive the save and load.
    QCOMPARE(b.ui->lineEdit_2->text(), QString("  сервер "));
    QCOMPARE(b.ui->lineEdit_SNMP_Name->text(), QString("Узел \"связи\" & <1>"));
    // The modification date label is filled from the file, and the error label stays empty.
    QVERIFY(!b.ui->label_modDate->text().isEmpty());
    QVERIFY(b.ui->label_46->text().isEmpty());
    const QList<int> codes = logCodes();
    QVERIFY(codes.contains(166));
    // Code 166 appears at least once and code 164 exactly five times during the load.
    QCOMPARE(codes.count(164), 5);
}

void TestConfigFiles::changedDigitRefused()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window a(105);
    const QString path = folder.path() + "/a.cfg";
    save(a, seam, path);
    QByteArray bytes = fileBytes(path);
    // Six bytes before param_name lies inside the SSPD_mask value: one byte back is the blank, two
    // is the closing quote, three is the last character, so six is the fourth from last.
    const int at = bytes.indexOf("param_name=\"SSPD_mask\"") - 6;
    QVERIFY(at > 0);
    // Swapping '5' and '4' always changes the byte.
    bytes[at] = bytes.at(at) == '5' ? '4' : '5';       // one digit of the mask
    // Written back without a new CRC-16, so the file checksum no longer matches.
    writeBytes(path, bytes);

    Window b(105);
    // An unsaved edit is made before loading. A refused file must not overwrite it.
    b.ui->lineEdit_SNMP_Name->setText("unsaved edit");
    const ConfigParamTable before = collected(b);
    clearLog();
    load(b, seam, path);
    // The file checksum error is shown in the window's red label, not in a box.
    QCOMPARE(b.ui->label_46->text(), QString("<font color = 'red'>Ошибка контрольной суммы файла с конфигурациями</font>"));
    QCOMPARE(logCodes().count(313), 1);
    QCOMPARE(b.ui->lineEdit_SNMP_Name->text(), QString("unsaved edit"));
    // The shared parameter table is unchanged by the refused load.
    QVERIFY(sameTables(before, *ConfigParamTable::instance()));
    QCOMPARE(seam.boxes.size(), 2);             // save question, load question, nothing more
}

void TestConfigFiles::notAConfigurationAndOtherType()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    const QString other = folder.path() + "/other.cfg";
    // A file with no doc_type line is not a configuration.
    writeBytes(other, "<params>\r\n</params>\r\n");
    Window w(104);
    clearLog();
    seam.answerBox("Да");
    seam.answerFile(other);
    // The third answer closes the error box that the refusal opens.
    seam.answerBox("OK");
    w->on_pushButton_4_clicked();
    QCOMPARE(seam.boxes.last().title, QString("Загрузка конфигураций"));
    QCOMPARE(seam.boxes.last().text, QString("Выбранный файл не является конфигурацией ЦАТС"));
    QCOMPARE(logCodes().count(267), 1);

    // A type 106 window saves the file, and the type 104 window then loads it, which must give a
    // type mismatch.
    Window a(106);
    const QString path = folder.path() + "/106.cfg";
    save(a, seam, path);
    clearLog();
    w.ui->lineEdit_SNMP_Name->setText("kept");
    seam.answerBox("Да");
    seam.answerFile(path);
    seam.answerBox("OK");
    w->on_pushButton_4_clicked();
    QCOMPARE(seam.boxes.last().title, QString("Ошибка"));
    // The message is built from the path, the type found in the file and the type of the selected
    // station.
    QCOMPARE(seam.boxes.last().text, QString("Не совпадает тип ЦАТС из конфигураций,\nтип ЦАТС из файла %1: %2,\n"
                                             "тип выбранной ЦАТС: %3")
                                         .arg(path, QString("ЖУВН.300100.003"), QString("ЖУВН.300100.002-02")));
    QCOMPARE(logCodes().count(355), 1);
    QCOMPARE(w.ui->lineEdit_SNMP_Name->text(), QString("kept"));
}

void TestConfigFiles::contentChecksumRefused()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    ConfigParamTable t;
    t.set("ATC", "Revision", QByteArray::fromHex("06"), 1);
    t.setText("ATC", "CustomName", "from file", 1);
    // Sixteen bytes of 0x11 are shown in the message as thirty-two '1' digits.
    t.set("ATC", "CFGCRCVALUE", QByteArray(16, '\x11'), 0);
    const QString path = folder.path() + "/md5.cfg";
    // Written through the library so the CRC-16 is right and only the MD5 is wrong. The current
    // time is used because the modification date is not checked here.
    writeBytes(path, configfile::encodeFileText(configfile::configToXml(t, 104, "233", QDateTime::currentDateTime())));
    Window w(104);
    w.ui->lineEdit_SNMP_Name->setText("unsaved edit");
    clearLog();
    seam.answerBox("Да");
    seam.answerFile(path);
    seam.answerBox("OK");
    w->on_pushButton_4_clicked();
    QCOMPARE(seam.boxes.last().title, QString("Ошибка"));
    QVERIFY(seam.boxes.last().text.startsWith("Не совпадает контрольная сумма конфигураций,\nконтрольная сумма из файла "
                                              + path + ": 11111111111111111111111111111111,"));
    QCOMPARE(logCodes().count(313), 1);
    // The operator's unsaved edits survive a refused file.
    QCOMPARE(w.ui->lineEdit_SNMP_Name->text(), QString("unsaved edit"));
}

void TestConfigFiles::failedSaveReported()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    clearLog();
    seam.answerBox("Да");
    // The folder does not exist, so the write fails.
    seam.answerFile(folder.path() + "/missing/a.cfg");
    seam.answerBox("OK");
    w->on_pushButton_3_clicked();
    QCOMPARE(seam.boxes.last().title, QString("Ошибка"));
    QVERIFY(seam.boxes.last().text.startsWith("Настройки ЦАТС 321 не сохранены в файл"));
    QCOMPARE(logCodes(), (QList<int>{163, 168, 255}));       // no "saved"

    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    // This checks that a failed replace inside a read-only folder leaves the old file.
    QVERIFY(QDir().mkdir(folder.path() + "/ro"));
    const QString path = folder.path() + "/ro/a.cfg";
    writeBytes(path, "old file");
    QFile::setPermissions(folder.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    seam.answerBox("Да");
    seam.answerFile(path);
    seam.answerBox("OK");
    w->on_pushButton_3_clicked();
    // Permissions are restored before the checks, so a failed check does not leave a folder the
    // work folder cannot remove.
    QFile::setPermissions(folder.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The old file is unchanged.
    QCOMPARE(fileBytes(path), QByteArray("old file"));
    QCOMPARE(seam.boxes.last().title, QString("Ошибка"));
}

void TestConfigFiles::unencodableRefused()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    // This text has no Windows-1251 form, so the save must be refused.
    w.ui->lineEdit_SNMP_Location->setText(QString::fromUtf8("東京"));
    const QString path = folder.path() + "/a.cfg";
    seam.answerBox("Да");
    seam.answerFile(path);
    seam.answerBox("OK");
    w->on_pushButton_3_clicked();
    // Not even an empty file is created.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(seam.boxes.last().title, QString("Ошибка"));
    // The message names the parameter and component that the location field is saved as.
    QVERIFY(seam.boxes.last().text.startsWith("Значение параметра 'CustomLocation' компонента 'ATC'"));
}

void TestConfigFiles::declinedOrCancelled()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window w(104);
    clearLog();
    // "Нет" to the first question ends the save before the chooser opens.
    seam.answerBox("Нет");
    w->on_pushButton_3_clicked();
    QCOMPARE(seam.files.size(), 0);
    // The chooser cancelled, also after "No" to its own replace question: an empty path, which
    // is the operator's cancel, not a file that did not open.
    seam.answerBox("Да");
    // An empty path from the chooser counts as the operator's cancel.
    seam.answerFile(QString());
    w->on_pushButton_3_clicked();
    // The two saves give these codes in order: the declined question and the cancelled chooser
    // both log 169, not an error code.
    QCOMPARE(logCodes(), (QList<int>{163, 169, 163, 168, 169}));
    const LogEntry cancelled = logEntries().last();
    QCOMPARE(cancelled.source, QString("Save file - cancel"));
    QCOMPARE(cancelled.message, QString("Оператор отменил действие"));
    seam.answerBox("Да");
    seam.answerFile(QString());
    w->on_pushButton_4_clicked();
    // A cancelled load logs its own code, 256.
    QCOMPARE(logCodes().last(), 256);
    // Three boxes in all: two save questions and one load question, with no error box.
    QCOMPARE(seam.boxes.size(), 3);
}

// A name typed without a suffix is saved with ".cfg", so that "Из файла" finds it again.
void TestConfigFiles::nameWithoutSuffixGetsCfg()
{
    WorkFolder folder;
    platform::ScriptedSeam seam;
    Window a(104);
    save(a, seam, folder.path() + "/st101");
    QVERIFY(seam.errors.isEmpty());
    // The bare name is never created.
    QVERIFY(!QFileInfo::exists(folder.path() + "/st101"));
    QVERIFY(fileBytes(folder.path() + "/st101.cfg").contains("DATSConfiguration"));
    Window b(104);
    load(b, seam, folder.path() + "/st101.cfg");
    QVERIFY(seam.errors.isEmpty());
    // After the load the window reports the file as the source of its form.
    QCOMPARE(b->formSource(), CONFIGDATS::FormSource::File);
}

void TestConfigFiles::suffixedNameOfExistingFileAsks_data()
{
    QTest::addColumn<QString>("typed");        // the name as the chooser returns it
    QTest::addColumn<QString>("existing");     // a file there before
    QTest::addColumn<QString>("answer");       // to the replace question; empty: none asked
    QTest::addColumn<QString>("saved");        // the file written; empty: none
    // A trailing dot is replaced by the suffix, giving st101.cfg, which exists, so the window
    // asks.
    QTest::newRow("dot at the end, replaced") << "st101." << "st101.cfg" << "Yes" << "st101.cfg";
    QTest::newRow("dot at the end, kept") << "st101." << "st101.cfg" << "No" << "";
    // Leaving the box at its default button keeps the old file, just as "No" does.
    QTest::newRow("dot at the end, default kept") << "st101." << "st101.cfg" << "default" << "";
    // A dot in a folder name is not taken for a suffix, so ".cfg" is still added.
    QTest::newRow("dot in a folder, replaced") << "dir.v2/st101" << "dir.v2/st101.cfg" << "Yes" << "dir.v2/st101.cfg";
    QTest::newRow("dot in a folder, kept") << "dir.v2/st101" << "dir.v2/st101.cfg" << "No" << "";
    // The old file is named without a suffix. st101.cfg is free, so nothing is asked and st101 is
    // left alone.
    QTest::newRow("suffix added, new file") << "st101" << "st101" << "" << "st101.cfg";
    // The chooser returned the full name and is taken to have asked already, so the window asks
    // nothing more.
    QTest::newRow("name as typed: the chooser asked") << "st101.cfg" << "st101.cfg" << "" << "st101.cfg";
}

// The chooser asks before replacing the name it returns; when ".cfg" is added to that name
// afterwards and the file so named exists, the window asks the chooser's question itself. "No"
// writes nothing, and is logged as the operator's answer, not as a file that did not open.
void TestConfigFiles::suffixedNameOfExistingFileAsks()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(QString, answer);
    QFETCH(QString, saved);
    WorkFolder folder;
    // The dotted folder is made for every row, though only two rows use it.
    QVERIFY(QDir(folder.path()).mkpath("dir.v2"));
    const QString existingPath = folder.path() + "/" + existing;
    writeBytes(existingPath, "old file");
    platform::ScriptedSeam seam;
    Window w(104);
    clearLog();
    seam.answerBox("Да");
    seam.answerFile(folder.path() + "/" + typed);
    // "default" makes the seam answer with the box's default button.
    if (answer == "default")
        seam.answerBoxDefault();
    else if (!answer.isEmpty())
        seam.answerBox(answer);
    w->on_pushButton_3_clicked();
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    // The save question is always the first box. A replace question makes it two.
    QCOMPARE(seam.boxes.size(), answer.isEmpty() ? 1 : 2);
    if (!answer.isEmpty()) {
        const auto &question = seam.boxes.last();
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.title, QString("Сохранить как"));
        // The question names only the file, not its folder.
        QCOMPARE(question.text, QFileInfo(existing).fileName() + " already exists.\nDo you want to replace it?");
        QCOMPARE(question.buttons, QStringList({"Yes", "No"}));
    }
    // Files are gathered from both the work folder and the dotted folder, so a file written in
    // either place is seen.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files) + QDir(folder.path() + "/dir.v2").entryList(QDir::Files);
    // When nothing is saved, the old file and its content must be the only file, and the last log
    // entry records the operator's "No".
    if (saved.isEmpty()) {
        QCOMPARE(fileBytes(existingPath), QByteArray("old file"));
        QCOMPARE(files, QStringList{QFileInfo(existing).fileName()});
        QCOMPARE(logCodes().count(255), 0);
        const LogEntry last = logEntries().last();
        QCOMPARE(last.code, 169);
        QCOMPARE(last.source, QString("Replace file - no"));
        QCOMPARE(last.message, QString("Оператор отменил действие"));
        return;
    }
    QVERIFY(fileBytes(folder.path() + "/" + saved).contains("DATSConfiguration"));
    // Only the row that saves next to a suffix-less name leaves a separate old file, which must be
    // untouched.
    if (existing != saved)
        QCOMPARE(fileBytes(existingPath), QByteArray("old file"));
    QCOMPARE(logCodes().count(255), 0);
}

// The full application object, not the GUI-less one, because the tests create widgets.
QTEST_MAIN(TestConfigFiles)
#include "tst_configfiles.moc"
