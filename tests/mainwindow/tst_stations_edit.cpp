// Adding, editing and deleting stations from the main window.

#include "monitor_fixture.h"

#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using namespace monitor;

namespace {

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
    f.seam.answerDialog([id](QDialog &d) {
        auto &chooser = static_cast<QInputDialog &>(d);
        if (id.isEmpty())
            return int(QDialog::Rejected);
        chooser.setTextValue(id);
        return int(QDialog::Accepted);
    });
    if (!id.isEmpty())
        f.seam.answerBox(answer);
}

void threeStations(MwFixture &f)
{
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("102"), QStringLiteral("10.0.0.2"), 1080, 104);
    f.addStation(QStringLiteral("103"), QStringLiteral("10.0.0.3"), 1080, 105);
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
};

void TestStationsEdit::addAccepted()
{
    MwFixture f;
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 103);
    MAINWINDOW &w = f.build();

    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATCId"))->setText(QStringLiteral("205"));
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATC_IP"))->setText(QStringLiteral("10.0.0.5:1090"));
        auto *type = d.findChild<QComboBox *>(QStringLiteral("comboBox_ATS_type"));
        type->setCurrentIndex(type->findText(QStringLiteral("ЖУВН.300100.002-02")));
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f.seam.answerBox(QStringLiteral("Да"));
    MainWindowPeer::action(w, "action_AddATC")->trigger();

    QCOMPARE(ids(w), QStringList({QStringLiteral("101"), QStringLiteral("205")}));
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 1);
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("205"));
    QCOMPARE(treeText(w, 1, -1), QStringLiteral("ЦАТС 205:"));
    QCOMPARE(treeText(w, 1, 1), QStringLiteral("IP-адрес: 10.0.0.5:1090"));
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
    MainWindowPeer::selectATCRow(w, 1);

    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATC_IP"))->setText(QStringLiteral("10.0.0.22:2000"));
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f.seam.answerBox(QStringLiteral("Да"));
    MainWindowPeer::action(w, "action_12")->trigger();

    const ATC *edited = MainWindowPeer::atcList(w).at(1);
    QCOMPARE(edited->getIP(), QStringLiteral("10.0.0.22"));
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
    MainWindowPeer::atcList(w).at(0)->setLinkState(ATC::Connecting);
    MainWindowPeer::printCurrentATCInfo(w);
    QVERIFY(!MainWindowPeer::action(w, "action_12")->isEnabled());

    QMetaObject::invokeMethod(&w, "pushButton_editDATCList_clicked");
    QVERIFY(f.seam.dialogs.isEmpty());
}

void TestStationsEdit::deleteCurrent_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("newCurrent");
    QTest::addColumn<QString>("newCurrentId");

    QTest::newRow("current first") << 0 << "101" << 0 << "102";
    QTest::newRow("current middle") << 1 << "102" << 0 << "101";
    QTest::newRow("current last") << 2 << "103" << 1 << "102";
    QTest::newRow("before current") << 2 << "101" << 1 << "103";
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
    QCOMPARE(label(w, "label_15"), QStringLiteral("Ревизия ЦАТС:"));
    QCOMPARE(MainWindowPeer::diodList(w)[0].curFrontColor, QStringLiteral("gray"));
    QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IPPortName"))->text().isEmpty());
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("label_20"))->isVisibleTo(&w));
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("groupBox_failure"))->isVisibleTo(&w));
}

void TestStationsEdit::deleteConnectedStation()
{
    MwFixture f;
    StationSim kept, doomed;
    addSimStation(f, kept, QStringLiteral("101"), 103);
    addSimStation(f, doomed, QStringLiteral("102"), 103);
    MAINWINDOW &w = f.build();
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);

    connectStation(f, w, 1);
    QTRY_COMPARE_WITH_TIMEOUT(treeText(w, 1), QStringLiteral(" (Связь есть)"), 10000);
    QCOMPARE(doomed.connectionCount(), 1);

    // Requests waiting for the station when it goes: they must not be sent or resent later.
    doomed.setFailure(StationSim::Failure::Silent);
    const QByteArray ident = doomed.atcIdent();
    for (int part = 0; part < 3; ++part)
        link.sendReqReadStatus(1, ident, part, false, false);
    QSignalSpy sent(&link, &SERIALPORTS::MsgWasSend);
    QSignalSpy lost(&link, &SERIALPORTS::lostConnection);

    scriptDelete(f, QStringLiteral("102"));
    MainWindowPeer::action(w, "action_DelATC")->trigger();

    QCOMPARE(ids(w), QStringList({QStringLiteral("101")}));
    QTRY_COMPARE_WITH_TIMEOUT(doomed.connectionCount(), 0, 10000);
    sent.clear();
    QTest::qWait(1500);   // well past the resend allowance of the 200 ms send timer
    for (const QList<QVariant> &args : qAsConst(sent))
        QVERIFY(args.at(1).toByteArray() != ident);
    QVERIFY(lost.isEmpty());
    QCOMPARE(MainWindowPeer::currentATCIndex(w), 0);
    QCOMPARE(label(w, "label_ATCnum"), QStringLiteral("101"));
    // The link's late notices about the deleted station are no errors.
    const QStringList dropped = f.mainLogText().split(QLatin1Char('\n')).filter(QStringLiteral("Ответ отброшен"));
    QVERIFY(dropped.filter(QStringLiteral("| Error |")).isEmpty());
}

QTEST_MAIN(TestStationsEdit)
#include "tst_stations_edit.moc"
