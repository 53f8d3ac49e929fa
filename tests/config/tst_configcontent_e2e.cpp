// The configuration window against the station simulator over TCP, what the form holds on its
// way: the demo stations' own configuration saved, loaded back and written, a remote station's
// address cell, and the read that runs when the work mode comes to allow it.
#include "confige2e_fixture.h"

using namespace confige2e;

class TestConfigContentE2E : public QObject
{
    Q_OBJECT

private slots:
    void demoStationSavesAndWrites_data();
    void demoStationSavesAndWrites();
    void wanAddressCell_data();
    void wanAddressCell();
    void modeAllowingReadReadsUntouchedForm_data();
    void modeAllowingReadReadsUntouchedForm();
};

void TestConfigContentE2E::demoStationSavesAndWrites_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("103") << 103;
    QTest::newRow("104") << 104;
    QTest::newRow("105") << 105;
}

// The demo stations' own configuration, read as it is, can be saved to a file, loaded back and
// written to the station without any field to fill in first.
void TestConfigContentE2E::demoStationSavesAndWrites()
{
    QFETCH(int, type);
    Station s;
    s.start(type);
    s.sim.ordinary.config = simDefaultConfig(type);
    const QString path = s.f.path(QStringLiteral("station.cfg"));
    QString readLine, writeLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        s.f.seam.answerBox(QStringLiteral("Да"));      // "Сохранить текущие настройки в файл?"
        s.f.seam.answerFile(path);
        window.on_pushButton_3_clicked();
        s.f.seam.answerBox(QStringLiteral("Да"));      // "Загрузить новые настройки из файла?"
        s.f.seam.answerFile(path);
        window.on_pushButton_4_clicked();
        s.write(window, &writeLine);
        s.closeWindow(window);
    });
    QVERIFY2(QFileInfo(path).size() > 0, qPrintable(s.boxTexts().join('|')));
    COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    QVERIFY(s.f.seam.errors.isEmpty());
    // What was written reads back as it is.
    const int boxes = s.f.seam.boxes.size();
    readLine.clear();
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        s.closeWindow(window);
    });
    QCOMPARE(s.boxTexts().mid(boxes), QStringList{"Закрыть настройки ЦАТС?"});
}

void TestConfigContentE2E::wanAddressCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("addressAndPort");    // the record's address and SIP port; empty: refused
    QTest::newRow("blank after") << "10.0.0.1 " << QByteArray::fromHex("0a000001" "13c4");
    QTest::newRow("blanks around, port") << " 10.0.0.1 :5070" << QByteArray::fromHex("0a000001" "13ce");
    QTest::newRow("not an address") << "10.0.0.256" << QByteArray();
}

// A remote station's address cell on its way to the station: a text that is no address stops
// "В ЦАТС" before anything is sent; blanks around an address do not keep it from the station.
void TestConfigContentE2E::wanAddressCell()
{
    QFETCH(QString, cell);
    QFETCH(QByteArray, addressAndPort);
    Station s;
    s.start(104);
    QString readLine, writeLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        window.form()->tableWidget_15->item(7, 0)->setText(QStringLiteral("gw8"));
        window.form()->tableWidget_15->item(7, 2)->setText(cell);
        if (addressAndPort.isEmpty()) {
            const int dialogs = s.f.seam.dialogs.size();
            s.f.seam.answerBox(QStringLiteral("OK"));
            window.on_pushButton_2_clicked();
            QCOMPARE(s.f.seam.boxes.last().title, QString("Внимание!"));
            QCOMPARE(s.f.seam.boxes.last().text,
                     QString("Неверный IP-адрес в таблице 'СПД (WAN)'!\nСтрока '8', столбец 'IP'!"));
            QCOMPARE(s.f.seam.dialogs.size(), dialogs);        // no wait window
            // Two status polls later the queue has run: nothing was written.
            const int polls = s.sim.receivedWithCode(0x47).size();
            QVERIFY(waitUntil([&] { return s.sim.receivedWithCode(0x47).size() >= polls + 2; }));
        } else {
            s.write(window, &writeLine);
            COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
        }
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    if (addressAndPort.isEmpty()) {
        QVERIFY(s.sim.receivedWithCode(0x41).isEmpty());
        return;
    }
    const QByteArray record = simBytes(s.sim, "RTP", "UAC100");     // WAN entry 8
    QCOMPARE(record.size(), 77);
    QCOMPARE(record.mid(17, 3), QByteArray("gw8"));
    QCOMPARE((record.mid(57, 4) + record.mid(70, 2)).toHex(), addressAndPort.toHex());
}

void TestConfigContentE2E::modeAllowingReadReadsUntouchedForm_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("untouched: read") << false;
    QTest::newRow("edited: kept, asked before the first write") << true;
}

// A window opened while the station's mode allows no exchange reads nothing. When the mode comes
// to allow it, an untouched form is read as on opening; an edited one is kept, and its first
// write asks once whether to send a configuration not read from the station.
void TestConfigContentE2E::modeAllowingReadReadsUntouchedForm()
{
    QFETCH(bool, edited);
    Station s;
    addSimStation(s.f, s.sim, QStringLiteral("101"), 104);
    s.sim.status.currentMode = 4;          // no exchange
    s.sim.status.prescribedMode = 4;
    s.sim.ordinary.configBlockSize = 250;
    s.w = &s.f.build();
    s.sim.ordinary.config = stationConfig(104, s.sim.host());
    connectStation(s.f, *s.w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(MainWindowPeer::atcList(*s.w).at(0)->getWorkMode(), 4, WaitMs);

    const QString unread = QStringLiteral("Настройки не считаны из ЦАТС 101.\nВсё равно отправить их в ЦАТС?");
    QString readLine, writeLine, secondLine;
    bool noReadBefore = false, editKept = false, refusedSentNothing = false;
    s.f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        Ui::CONFIGDATS *ui = window.form();
        QTest::qWait(700);                 // past the window's own first read: none in this mode
        noReadBefore = s.sim.ordinary.configReadSequences.isEmpty() && !ui->pushButton_5->isEnabled();
        if (edited)
            ui->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 5"));
        else
            s.f.seam.answerDialog(closeWhenFinished(&readLine));
        s.sim.status.currentMode = 2;
        s.sim.status.prescribedMode = 2;
        waitUntil([&] { return ui->pushButton_2->isEnabled(); });
        if (edited) {
            // Two status polls later: still no read, the edit kept.
            const int polls = s.sim.receivedWithCode(0x47).size();
            waitUntil([&] { return s.sim.receivedWithCode(0x47).size() >= polls + 2; });
            editKept = s.sim.ordinary.configReadSequences.isEmpty()
                       && ui->lineEdit_SNMP_Location->text() == QStringLiteral("Этаж 5");
            // Its network settings as they stand, so that the write restarts nothing.
            window.rememberNetworkSettings();
            // "В ЦАТС": the replacement notice, the usual question, then the unread one: "Нет".
            s.f.seam.answerBox(QStringLiteral("OK"));
            s.f.seam.answerBox(QStringLiteral("Да"));
            s.f.seam.answerBox(QStringLiteral("Нет"));
            window.on_pushButton_2_clicked();
            const int polls2 = s.sim.receivedWithCode(0x47).size();
            waitUntil([&] { return s.sim.receivedWithCode(0x47).size() >= polls2 + 2; });
            refusedSentNothing = s.sim.receivedWithCode(0x41).isEmpty();
            // Asked again, "Да": written.
            s.f.seam.answerBox(QStringLiteral("OK"));
            s.f.seam.answerBox(QStringLiteral("Да"));
            s.f.seam.answerBox(QStringLiteral("Да"));
            s.f.seam.answerDialog(closeWhenFinished(&writeLine));
            window.on_pushButton_2_clicked();
        } else {
            waitUntil([&] { return !readLine.isEmpty(); });
            QTest::qWait(50);
            s.write(window, &writeLine);
        }
        // The operator has chosen once: the next write asks no more.
        s.write(window, &secondLine);
        s.closeWindow(window);
        return window.result();
    });
    MainWindowPeer::action(*s.w, "action_2")->trigger();
    QVERIFY2(s.f.seam.errors.isEmpty(), qPrintable(s.f.seam.errors.join('|')));
    QVERIFY(noReadBefore);
    QCOMPARE(s.boxTexts().count(unread), edited ? 2 : 0);
    COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    COMPARE_END(secondLine, QString("Запись конфигурации в ЦАТС завершена"));
    if (edited) {
        QVERIFY(editKept);
        QVERIFY(refusedSentNothing);
        QVERIFY(readLine.isEmpty());
        QCOMPARE(simValue(s.sim, "ATC", "CustomLocation"), QString("Этаж 5"));
    } else {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        // The station's own configuration went back, not the type's defaults.
        QCOMPARE(simValue(s.sim, "ATC", "CustomName"), QString("Станция"));
    }
}

QTEST_MAIN(TestConfigContentE2E)
#include "tst_configcontent_e2e.moc"
