// Adding, editing and deleting stations from the main window.

#include "filesizelimit_fixture.h"
#include "monitor_fixture.h"

#include "stations/stationlistfile.h"

#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using namespace monitor;

namespace {

// Returns the station numbers in list order, so a test can check both which stations remain after
// an add or delete and the order they are in.
QStringList ids(MAINWINDOW &w)
{
    QStringList out;
    for (const ATC *station : MainWindowPeer::atcList(w))
        out << station->getId();
    return out;
}

// The delete chooser answered with `id` (empty: cancelled), then "Удалить ЦАТС %1?" with `answer`.
void scriptDelete(MwFixture &f, const QString &id, const QString &answer = QStringLiteral("Да"))
{
    // The chooser is cast to QInputDialog, so the delete chooser must be one. An empty id returns
    // Rejected without setting any text, which stands for the operator cancelling.
    f.seam.answerDialog([id](QDialog &d) {
        auto &chooser = static_cast<QInputDialog &>(d);
        if (id.isEmpty())
            return int(QDialog::Rejected);
        chooser.setTextValue(id);
        return int(QDialog::Accepted);
    });
    // A confirmation answer is queued only when the chooser is accepted. After a cancel no second
    // box is expected, so no unused answer is left waiting in the queue.
    if (!id.isEmpty())
        f.seam.answerBox(answer);
}

// The edit dialog given the address 10.0.0.22:2000 and confirmed.
void scriptEdit(MwFixture &f)
{
    // The dialog is driven through its own line edit and button, and `d.result()` returns whatever
    // the click set. The test therefore follows the dialog's own acceptance logic instead of
    // forcing Accepted.
    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATC_IP"))->setText(QStringLiteral("10.0.0.22:2000"));
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f.seam.answerBox(QStringLiteral("Да"));
}

void threeStations(MwFixture &f)
{
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("102"), QStringLiteral("10.0.0.2"), 1080, 104);
    f.addStation(QStringLiteral("103"), QStringLiteral("10.0.0.3"), 1080, 105);
}

// "id address:port" of every station, in list order.
QStringList summary(const QList<ATC *> &stations)
{
    QStringList out;
    for (const ATC *station : stations)
        out << QStringLiteral("%1 %2:%3").arg(station->getId(), station->getIP(), station->getPort());
    return out;
}

// The station list file as the program reads it at start.
QStringList savedStations()
{
    // The list is read back through StationListFile, the same reader the program uses at start.
    // The comparison therefore checks what was written to disk, not the list held in memory.
    const QList<ATC *> loaded = StationListFile().LoadFromCfg();
    const QStringList out = summary(loaded);
    // The returned stations are owned by the caller. They are freed only after summary has copied
    // their text into strings.
    qDeleteAll(loaded);
    return out;
}

QByteArray fileBytes(const QString &path)
{
    // A missing or unopenable file yields an empty array. failedWriteKeepsOldFileAndChange first
    // checks that its snapshot is non-empty, so two empty reads cannot pass as equal.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// One change of the list through its menu action.
enum class Change { Add, Edit, Delete };
// This declaration is needed so that QTest::addColumn<Change> and QFETCH can carry the enum in
// data rows.
Q_DECLARE_METATYPE(Change)

namespace {

// The change made on threeStations with row 1 current; returns the list it leaves. With
// writeFails, the warning that the list was not written is answered too.
QStringList applyChange(MwFixture &f, MAINWINDOW &w, Change change, bool writeFails = false)
{
    const char *action = nullptr;
    QStringList left;
    // Each branch queues its dialog answers before the action fires. As addCancelled shows, a
    // dialog with no answer queued is rejected.
    switch (change) {
    case Change::Add:
        monitor::scriptAddStation(f);
        action = "action_AddATC";
        left = QStringList({"101 10.0.0.1:1080", "102 10.0.0.2:1080", "103 10.0.0.3:1080", "205 10.0.0.5:1090"});
        break;
    case Change::Edit:
        scriptEdit(f);
        action = "action_12";
        // The edit applies to row 1, the current row, so only station 102 changes its address.
        left = QStringList({"101 10.0.0.1:1080", "102 10.0.0.22:2000", "103 10.0.0.3:1080"});
        break;
    case Change::Delete:
        // Station 101 is deleted even though row 1 is current. The two stations behind it move up
        // one place.
        scriptDelete(f, QStringLiteral("101"));
        action = "action_DelATC";
        left = QStringList({"102 10.0.0.2:1080", "103 10.0.0.3:1080"});
        break;
    }
    // The write-failure warning comes after the change's own confirmation, so its "OK" answer is
    // queued second.
    if (writeFails)
        f.seam.answerBox(QStringLiteral("OK"));
    MainWindowPeer::action(w, action)->trigger();
    return left;
}

// Defines the data rows shared by listWrittenAfterChange and failedWriteKeepsOldFileAndChange: one
// row for each kind of change.
void changeRows()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("add") << Change::Add;
    QTest::newRow("edit") << Change::Edit;
    QTest::newRow("delete") << Change::Delete;
}

// The box of a failed write: the reason the system gave between its two lines.
bool isWriteFailedText(const QString &text, const QString &reason)
{
    // The text must split into exactly three lines. The middle line is matched against the reason
    // without regard to case. An empty reason is contained in any line, so folderInPlaceOfFile
    // checks the frame here and checks separately that the middle line is non-empty.
    const QStringList lines = text.split(QLatin1Char('\n'));
    return lines.size() == 3 && lines.at(0) == QStringLiteral("Список ЦАТС не удалось записать в файл:")
           && lines.at(1).contains(reason, Qt::CaseInsensitive)
           && lines.at(2) == QStringLiteral("Запись будет повторена при закрытии программы.");
}

} // namespace

class TestStationsEdit : public QObject
{
    Q_OBJECT

private slots:
    void addAccepted();
    void addCancelled();
    void editCurrent();
    void editRefusedWhileConnecting();
    void deleteCurrent_data();
    void deleteCurrent();
    void deleteCancelled();
    void deleteOnlyStation();
    void deleteConnectedStation();
    void listWrittenAfterChange_data() { changeRows(); }
    void listWrittenAfterChange();
    void failedWriteKeepsOldFileAndChange_data() { changeRows(); }
    void failedWriteKeepsOldFileAndChange();
    void folderInPlaceOfFile();
    void unreadableListKeptBeforeFirstWrite_data();
    void unreadableListKeptBeforeFirstWrite();
};

void TestStationsEdit::addAccepted()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();

    monitor::scriptAddStation(f);
    MainWindowPeer::action(w, "action_AddATC")->trigger();

    // The added station 205 goes to the end of the list and becomes current at index 1.
    QCOMPARE(ids(w), QStringList({QStringLiteral("101"), QStringLiteral("205")}));
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 1);
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("205"));
    QCOMPARE(treeText(w, 1, -1), QStringLiteral("ЦАТС 205:"));
    QCOMPARE(treeText(w, 1, 1), QStringLiteral("IP-адрес: 10.0.0.5:1090"));
    // "2/0" means two stations in the list and none connected, the same total/connected form that
    // countedLabels builds.
    QCOMPARE(label(w, "label_statusLine"), QStringLiteral("2/0"));
    QVERIFY(!MainWindowPeer::action(w, "action_3")->isEnabled());   // not connected: mode 666
    QVERIFY(MainWindowPeer::action(w, "action_12")->isEnabled());
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Вызов окна добавления новой ЦАТС")).isEmpty());

    // Its log is ready: a message reaches the new station's own file.
    MainWindowPeer::writeMsgInATSLog(w, 5, QStringLiteral("проверка"), 1);
    QVERIFY(f.stationLogText(QStringLiteral("205")).contains(QStringLiteral("проверка")));
}

void TestStationsEdit::addCancelled()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();

    MainWindowPeer::action(w, "action_AddATC")->trigger();   // no answer queued: rejected
    // Exactly one dialog was shown. Because nothing was answered, it was rejected and the list,
    // the current row and the tree stay as they were.
    QCOMPARE(f.seam.dialogs.size(), 1);
    QCOMPARE(ids(w), QStringList({QStringLiteral("101")}));
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 0);
    QCOMPARE(treeRows(w), 1);
}

void TestStationsEdit::editCurrent()
{
    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();
    // Selecting row 1 makes station 102 the target of the edit action.
    MainWindowPeer::selectATCRow(w, 1);

    scriptEdit(f);
    MainWindowPeer::action(w, "action_12")->trigger();

    const ATC *edited = MainWindowPeer::atcList(w).at(1);
    QCOMPARE(edited->getIP(), QStringLiteral("10.0.0.22"));
    // The identifier is rebuilt from the new address and port, so lookups by the old identifier no
    // longer match this station.
    QCOMPARE(edited->getATCIDent(), ATC::makeATCIDent(QStringLiteral("10.0.0.22"), QStringLiteral("2000"), 1));
    QCOMPARE(treeText(w, 1, 1), QStringLiteral("IP-адрес: 10.0.0.22:2000"));
    QCOMPARE(label(w, "label_IPAddress"), QStringLiteral("10.0.0.22:2000"));
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Открытие окна 'Редактирование ЦАТС 102'")).isEmpty());
}

void TestStationsEdit::editRefusedWhileConnecting()
{
    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();
    // The state is set directly and printCurrentATCInfo is called to refresh which actions are
    // enabled.
    MainWindowPeer::atcList(w).at(0)->setLinkState(ATC::Connecting);
    MainWindowPeer::printCurrentATCInfo(w);
    QVERIFY(!MainWindowPeer::action(w, "action_12")->isEnabled());

    // The slot is invoked directly, bypassing the disabled action. This checks that the slot
    // itself refuses while a connection is in progress: no dialog is recorded.
    QMetaObject::invokeMethod(&w, "pushButton_editDATCList_clicked");
    QVERIFY(f.seam.dialogs.isEmpty());
}

void TestStationsEdit::deleteCurrent_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("newCurrent");
    QTest::addColumn<QString>("newCurrentId");

    // Deleting the current station moves the current row to the one before it, or keeps index 0 if
    // the first was deleted. For "current first": 101 is removed, index stays 0, now showing 102.
    QTest::newRow("current first") << 0 << "101" << 0 << "102";
    // Here the current row is 1 (102). Deleting 102 moves the current row to index 0, which is
    // 101.
    QTest::newRow("current middle") << 1 << "102" << 0 << "101";
    // Deleting the last station (103, index 2) moves the current row back to index 1, which is
    // 102.
    QTest::newRow("current last") << 2 << "103" << 1 << "102";
    // Deleting a station before the current one shifts the index down by one but keeps the same
    // station. 103 goes from index 2 to index 1.
    QTest::newRow("before current") << 2 << "101" << 1 << "103";
    // Deleting a station after the current one leaves both the index and the station unchanged.
    QTest::newRow("after current") << 0 << "103" << 0 << "101";
}

void TestStationsEdit::deleteCurrent()
{
    QFETCH(int, current);
    QFETCH(QString, deleted);
    QFETCH(int, newCurrent);
    QFETCH(QString, newCurrentId);

    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();
    MainWindowPeer::selectATCRow(w, current);

    scriptDelete(f, deleted);
    MainWindowPeer::action(w, "action_DelATC")->trigger();

    // Exactly one chooser titled "Удаление ЦАТС" and one confirmation naming the chosen station
    // must appear.
    QCOMPARE(f.seam.dialogs.size(), 1);
    QCOMPARE(f.seam.dialogs[0].windowTitle, QStringLiteral("Удаление ЦАТС"));
    QCOMPARE(f.seam.boxes.size(), 1);
    QCOMPARE(f.seam.boxes[0].text, QStringLiteral("Удалить ЦАТС %1?").arg(deleted));
    QCOMPARE(ids(w).size(), 2);
    QVERIFY(!ids(w).contains(deleted));
    QCOMPARE(MainWindowPeer::currentATCIndex(w), newCurrent);
    QCOMPARE(label(w, "label_ATCnum"), newCurrentId);
    QCOMPARE(treeRows(w), 2);
    QCOMPARE(label(w, "label_statusLine"), QStringLiteral("2/0"));
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("ЦАТС с идентификатором %1 удалена").arg(deleted)).isEmpty());
}

void TestStationsEdit::deleteCancelled()
{
    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();

    // The first attempt is cancelled at the chooser. The second is refused at the confirmation
    // with "Нет". Both leave all three stations in the list.
    scriptDelete(f, QString());
    MainWindowPeer::action(w, "action_DelATC")->trigger();
    scriptDelete(f, QStringLiteral("102"), QStringLiteral("Нет"));
    MainWindowPeer::action(w, "action_DelATC")->trigger();

    QCOMPARE(ids(w).size(), 3);
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Закрытие окна 'Удаление ЦАТС' без изменений")).isEmpty());
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Оператор отменил действие")).isEmpty());
}

void TestStationsEdit::deleteOnlyStation()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 104);
    MAINWINDOW &w = f.build();
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("101"));
    // The slots are called directly to put a red lamp and revision 3 on the only station. This
    // lets the test check that deleting it clears them.
    QMetaObject::invokeMethod(&w, "slot_setDiodNewValue",
                              Q_ARG(QByteArray, MainWindowPeer::atcList(w).at(0)->getATCIDent()), Q_ARG(int, 0),
                              Q_ARG(QString, QStringLiteral("red")), Q_ARG(QString, QStringLiteral("red")),
                              Q_ARG(bool, false), Q_ARG(int, 0));
    QMetaObject::invokeMethod(&w, "WriteDATSRevision_slot", Q_ARG(QString, QStringLiteral("3")),
                              Q_ARG(QByteArray, MainWindowPeer::atcList(w).at(0)->getATCIDent()));
    MainWindowPeer::printCurrentATCInfo(w);
    QVERIFY(label(w, "label_15").contains(QStringLiteral("red")));

    scriptDelete(f, QStringLiteral("101"));
    MainWindowPeer::action(w, "action_DelATC")->trigger();

    // With the list empty, every per-station control, action, menu and label must be disabled or
    // blank.
    QVERIFY(ids(w).isEmpty());
    QCOMPARE(treeRows(w), 0);
    QVERIFY(!connectButton(w)->isEnabled());
    for (const char *name : {"action_DelATC", "action_12", "action_2"})
        QVERIFY2(!MainWindowPeer::action(w, name)->isEnabled(), name);
    QVERIFY(!w.findChild<QMenu *>(QStringLiteral("menu_2"))->isEnabled());
    QVERIFY(!w.findChild<QMenu *>(QStringLiteral("menu_5"))->isEnabled());
    for (const char *name : {"label_ATCnum", "label_IPAddress", "label_workMode", "label_SN", "label_12",
                             "label_ATCnum_2", "label_ATC_con_stat"})
        QVERIFY2(label(w, name).isEmpty(), name);
    // Nothing of the deleted station stays: counters and lamps as for no station.
    QCOMPARE(label(w, "label_statusLine"), QStringLiteral("0/0"));
    // The revision label goes back to its caption alone, with no value after it.
    QCOMPARE(label(w, "label_15"), QStringLiteral("Ревизия ЦАТС:"));
    // The first lamp returns to gray, the colour it has when there is no station.
    QCOMPARE(MainWindowPeer::diodList(w)[0].curFrontColor, QStringLiteral("gray"));
    QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IPPortName"))->text().isEmpty());
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("label_20"))->isVisibleTo(&w));
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("groupBox_failure"))->isVisibleTo(&w));
}

void TestStationsEdit::deleteConnectedStation()
{
    MwFixture f;
    // There are two simulated stations. Index 1 ("doomed", station 102) is the one connected and
    // then deleted.
    StationSim kept, doomed;
    addSimStation(f, kept, QStringLiteral("101"), 103);
    addSimStation(f, doomed, QStringLiteral("102"), 103);
    MAINWINDOW &w = f.build();
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);

    connectStation(f, w, 1);
    // The test waits up to 10 s for the tree to show that the link to station 102 is up.
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 1), QStringLiteral(" (Связь есть)"), 10000);
    QCOMPARE(doomed.connectionCount(), 1);

    // Requests waiting for the station when it goes: they must not be sent or resent later.
    doomed.setFailure(StationSim::Failure::Silent);
    const QByteArray ident = doomed.atcIdent();
    // Three status requests are queued while the station stays silent, so they remain waiting for
    // an answer when the station is deleted.
    for (int part = 0; part < 3; ++part)
        link.sendReqReadStatus(1, ident, part, false, false);
    // The spies are created after the requests are queued, so they record only later sends and
    // lost links.
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);

    scriptDelete(f, QStringLiteral("102"));
    MainWindowPeer::action(w, "action_DelATC")->trigger();

    QCOMPARE(ids(w), QStringList({QStringLiteral("101")}));
    // The file written by the delete must read back as the one remaining station.
    QCOMPARE(savedStations(), summary(MainWindowPeer::atcList(w)));
    // Deleting the station closes its connection. The simulator's connection count drops to 0
    // within 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(doomed.connectionCount(), 0, 10000);
    // Anything sent before the disconnect is discarded, so only sends made during the wait are
    // examined.
    sent.clear();
    QTest::qWait(1500);   // well past the resend allowance of the 200 ms send timer
    // The second argument of MsgWasSend carries the station identifier. No send may name the
    // deleted station.
    for (const QList<QVariant> &args : qAsConst(sent))
        QVERIFY(args.at(1).toByteArray() != ident);
    // Deleting the station must not be reported as a lost link.
    QVERIFY(lost.isEmpty());
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 0);
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("101"));
    // The link's late notices about the deleted station are no errors.
    const QStringList dropped = f.mainLogText().split(QLatin1Char('\n')).filter(QStringLiteral("Ответ отброшен"));
    QVERIFY(dropped.filter(QStringLiteral("| Error |")).isEmpty());
}

// Every change reaches the file at once: a crash or a power cut before the close loses nothing.
void TestStationsEdit::listWrittenAfterChange()
{
    QFETCH(Change, change);
    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();
    MainWindowPeer::selectATCRow(w, 1);

    const QStringList expected = applyChange(f, w, change);

    QCOMPARE(summary(MainWindowPeer::atcList(w)), expected);
    QCOMPARE(savedStations(), expected);
    QCOMPARE(f.seam.boxes.size(), 1);   // the change's own confirmation, no warning
    QVERIFY(f.mainLogText().contains(QStringLiteral("| 1111 | Info1 |")));
}

// A list that does not fit on the disk: the operator is told, the old file stays as it was,
// the change stays in the list, and the closing write makes up for it.
void TestStationsEdit::failedWriteKeepsOldFileAndChange()
{
    QFETCH(Change, change);
    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();
    w.show();
    MainWindowPeer::selectATCRow(w, 1);
    // This is a snapshot of the list file written when the window was built from threeStations.
    // The failed write must leave it byte for byte the same.
    const QByteArray before = fileBytes(f.stationListFile());
    QVERIFY(!before.isEmpty());

    QStringList expected;
    {
        // The file size limit is set to half the current file, so the rewritten list cannot fit.
        // The limit lasts only until the end of this block. Writing past such a limit fails with
        // EFBIG, whose system text contains "too large".
        testsupport::FileSizeLimit full(rlim_t(before.size() / 2));
        expected = applyChange(f, w, change, true);
    }

    // Two boxes appear in order: the change's own confirmation first, then the write warning.
    QCOMPARE(f.seam.boxes.size(), 2);
    QCOMPARE(f.seam.boxes[1].icon, QMessageBox::Warning);
    QCOMPARE(f.seam.boxes[1].title, QStringLiteral("ВЕЛМАР"));
    // A full disk, as the system names it.
    QVERIFY2(isWriteFailedText(f.seam.boxes[1].text, QStringLiteral("too large")), qPrintable(f.seam.boxes[1].text));
    QCOMPARE(fileBytes(f.stationListFile()), before);
    // No half-written copy is left beside it.
    QCOMPARE(QDir(f.path(QStringLiteral("cfg"))).entryList({QStringLiteral("atcConfig*")}, QDir::Files),
             QStringList({QStringLiteral("atcConfig.txt")}));
    QCOMPARE(summary(MainWindowPeer::atcList(w)), expected);

    // Closing asks for confirmation, which is answered here. The write made at close must then
    // store the change that was kept in memory.
    f.seam.answerBox(QStringLiteral("Да"));
    QVERIFY(w.close());
    QCOMPARE(savedStations(), expected);
}

// A folder where the file should be: the write is refused and logged, and once the folder is
// gone the next change writes every change kept in the list.
void TestStationsEdit::folderInPlaceOfFile()
{
    MwFixture f;
    threeStations(f);
    MAINWINDOW &w = f.build();
    MainWindowPeer::selectATCRow(w, 1);
    // The list file is replaced by a folder with the same path, so opening it for writing fails.
    QVERIFY(QFile::remove(f.stationListFile()));
    QVERIFY(QDir().mkpath(f.stationListFile()));

    applyChange(f, w, Change::Edit, true);
    QCOMPARE(f.seam.boxes.size(), 2);
    QVERIFY2(isWriteFailedText(f.seam.boxes[1].text, QString()), qPrintable(f.seam.boxes[1].text));
    // isWriteFailedText was given an empty reason and accepts any middle line, so this checks that
    // the system's reason is actually present.
    QVERIFY(!f.seam.boxes[1].text.split('\n').value(1).trimmed().isEmpty());
    QVERIFY(QFileInfo(f.stationListFile()).isDir());
    QVERIFY(f.mainLogText().contains(QStringLiteral("| 1114 | Error |")));
    QVERIFY(!f.operatorLogRows().filter(QStringLiteral("Нечитаемый файл с конфигурациями не удалось сохранить")).isEmpty());

    // Once the folder is removed, the next change writes the whole list. Station 102's edited
    // address, which was never saved, appears beside the deletion of 101.
    QVERIFY(QDir(f.stationListFile()).removeRecursively());
    applyChange(f, w, Change::Delete);
    QCOMPARE(savedStations(), QStringList({"102 10.0.0.22:2000", "103 10.0.0.3:1080"}));
}

void TestStationsEdit::unreadableListKeptBeforeFirstWrite_data()
{
    // Each row gives the raw file content and the stations the program lists from it. Text that is
    // not XML yields none. The control character in 102's address drops that entry and keeps 101.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("not XML") << QByteArray("id=101 ip=10.0.0.1\n") << QStringList();
    QTest::newRow("entry with a control character")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n"
                      " <atc id=\"101\" ip=\"10.0.0.1:1080\" slaveadr=\"1\" type=\"103\"/>\n"
                      " <atc id=\"102\" ip=\"10.0.0.2&#x1;:1080\" slaveadr=\"1\" type=\"103\"/>\n</data>\n")
        << QStringList({"101 10.0.0.1:1080"});
}

// A list the program could not read whole is copied aside by the first write after a change,
// as by the one at close; once replaced, it is not copied again.
void TestStationsEdit::unreadableListKeptBeforeFirstWrite()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, listed);
    MwFixture f;
    // The file is written before build() so that the program reads it at start.
    QFile file(f.stationListFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();
    MAINWINDOW &w = f.build();
    QCOMPARE(summary(MainWindowPeer::atcList(w)), listed);

    monitor::scriptAddStation(f);
    MainWindowPeer::action(w, "action_AddATC")->trigger();
    // The unreadable original is kept beside the list under the name with ".unreadable" appended.
    const QString kept = f.path(QStringLiteral("cfg/atcConfig.txt.unreadable"));
    QCOMPARE(fileBytes(kept), content);
    // The new file holds the stations that could be read plus the added 205.
    QCOMPARE(savedStations(), listed + QStringList({"205 10.0.0.5:1090"}));

    scriptDelete(f, QStringLiteral("205"));
    MainWindowPeer::action(w, "action_DelATC")->trigger();
    QCOMPARE(savedStations(), listed);
    // The second write, after deleting 205, must leave the kept copy as it was and create no ".1"
    // copy, because the file it replaces is already readable.
    QCOMPARE(fileBytes(kept), content);
    QVERIFY(!QFileInfo::exists(kept + QStringLiteral(".1")));
}

QTEST_MAIN(TestStationsEdit)
#include "tst_stations_edit.moc"
