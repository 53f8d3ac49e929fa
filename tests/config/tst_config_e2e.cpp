// The configuration window against the station simulator over TCP: reading the configuration
// block by block with its MD5 check, writing it back one parameter at a time and packed, the
// restart after a network change, a station that goes silent, answers an exception or closes
// the connection in the middle of a read or write, the operator's cancel, and what the operator
// log keeps of a refused write.
#include "confige2e_fixture.h"

using namespace confige2e;

class TestConfigE2E : public QObject
{
    Q_OBJECT

private slots:
    void readAndWriteOneByOne_data();
    void readAndWriteOneByOne();
    void writePacked();
    void networkChangeRestarts();
    void failureInTheMiddle_data();
    void failureInTheMiddle();
    void readChecksumMismatchChangesNothing();
    void operatorCancels();
    void connectionClosedInTheMiddle_data();
    void connectionClosedInTheMiddle();
    void refusedWriteInOperatorLog();
};

void TestConfigE2E::readAndWriteOneByOne_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("103") << 103;
    QTest::newRow("104") << 104;
    QTest::newRow("105") << 105;
}

void TestConfigE2E::readAndWriteOneByOne()
{
    QFETCH(int, type);
    Station s;
    s.start(type);
    QString readLine, writeLine;
    bool remembered = false;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        Ui::CONFIGDATS *ui = window.form();
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        // The first block's request carries 0, the next ones count from 1.
        const QList<int> sequences = s.sim.ordinary.configReadSequences;
        QVERIFY(sequences.size() > 2);
        for (int i = 0; i < sequences.size(); ++i)
            QCOMPARE(sequences.at(i), i);
        QCOMPARE(ui->lineEdit_SNMP_Name->text(), QString("Станция"));
        QCOMPARE(ui->tableWidget_8->item(0, 0)->text(), QString("7001"));
        QCOMPARE(ui->tableWidget_15->item(3, 2)->text(), QString("10.9.8.7:5070"));
        remembered = window.rememberedNetwork.spdAddress == s.sim.host();

        // Change fields (not the network) and write back.
        ui->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 2"));
        ui->tableWidget_8->item(1, 0)->setText(QStringLiteral("7002"));
        ui->spinBox_2->setValue(90);
        s.write(window, &writeLine);
        COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
        QCOMPARE(window.lastWriteEnd(), CONFIGDATS::WriteEnd::Completed);
        QVERIFY(s.sim.receivedWithCode(0x42).isEmpty());
        QVERIFY(sameAsCollected(s.sim));
        QCOMPARE(simValue(s.sim, "ATC", "CustomLocation"), QString("Этаж 2"));
        QCOMPARE(s.sim.ordinary.setParamServiceBlocks.last(), 0);    // no network change
        QVERIFY(!s.boxTexts().join('|').contains("перезагрузится"));
        s.closeWindow(window);
    });
    QVERIFY(remembered);
    QVERIFY(s.f.seam.errors.isEmpty());
    // The read's checksum is one line in the main log, and one in the operator log.
    const QString checksum = QStringLiteral("Контрольная сумма настроек, загруженных из ЦАТС 101: ");
    QStringList logged;
    for (const testsupport::LogEntry &e : testsupport::logEntries())
        if (e.message.startsWith(checksum))
            logged << QStringLiteral("%1 %2").arg(e.code).arg(e.level);
    QCOMPARE(logged, QStringList{"1166 Info1"});      // the file shows the code + 1000
    QCOMPARE(s.f.operatorLogRows().filter(checksum).size(), 1);
    // Closed by the operator: the station stays connected.
    QVERIFY(MainWindowPeer::atcList(*s.w).at(0)->isConnected());
}

void TestConfigE2E::writePacked()
{
    Station s;
    s.start(106);
    QString readLine, writeLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Стойка 5"));
        window.form()->tableWidget_15->item(100, 0)->setText(QStringLiteral("wan101"));
        s.write(window, &writeLine);
        COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
        QVERIFY(s.sim.receivedWithCode(0x41).isEmpty());
        QVERIFY(s.sim.receivedWithCode(0x42).size() >= 5);
        QCOMPARE(s.sim.ordinary.fastRefused, 0);
        QVERIFY(!s.sim.ordinary.fastApplyModes.contains(4));
        QVERIFY(sameAsCollected(s.sim));
        QCOMPARE(simValue(s.sim, "ATC", "CustomLocation"), QString("Стойка 5"));
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
}

void TestConfigE2E::networkChangeRestarts()
{
    Station s;
    s.start(104);
    QString readLine, writeLine;
    const int result = s.openWindow(&readLine, [&](CONFIGDATS &window) {
        window.form()->lineEdit_SSPD_mask->setText(QStringLiteral("255.255.255.128"));
        // The mask warning, the lost link of the restarting station, the restart notice.
        const ATC *station = MainWindowPeer::atcList(*s.w).at(0);
        s.write(window, &writeLine, 3, [station] { return !station->isConnected(); });
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    QCOMPARE(result, int(QDialog::Rejected));
    const QStringList texts = s.boxTexts();
    QVERIFY(texts.join('|').contains("СПД маска подсети ЦАТС 101 изменился с 255.255.0.0 на 255.255.255.128"));
    QCOMPARE(texts.last(), QString("Ожидайте... ЦАТС 101 перезагрузится через несколько минут"));
    QCOMPARE(s.sim.ordinary.setParamServiceBlocks.last(), 4);
    QCOMPARE(s.sim.ordinary.configRestarts, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!MainWindowPeer::atcList(*s.w).at(0)->isConnected(), WaitMs);
}

void TestConfigE2E::failureInTheMiddle_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent, one by one") << 104 << true;
    QTest::newRow("exception, one by one") << 104 << false;
    QTest::newRow("exception, packed") << 106 << false;
}

void TestConfigE2E::failureInTheMiddle()
{
    QFETCH(int, type);
    QFETCH(bool, silent);
    Station s;
    s.start(type);
    QString readLine, writeLine;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    const int result = s.openWindow(&readLine, [&](CONFIGDATS &window) {
        // A network change too: as written, the restart notice followed any end of the write.
        window.form()->lineEdit_SSPD_gateway->setText(QStringLiteral("10.0.0.1"));
        const quint8 code = type == 106 ? 0x42 : 0x41;
        int writes = 0;
        QByteArray previous;
        const QMetaObject::Connection watch =
            QObject::connect(&s.sim, &StationSim::frameReceived, &window, [&, code](const QByteArray &frame) {
            // The third write, not a resend of the second (a slow answer makes the link send
            // a frame again): the failure must meet a request the link still awaits.
            if (quint8(frame.at(1)) != code || frame == previous)
                return;
            previous = frame;
            if (++writes == 3)
                s.sim.setFailure(silent ? StationSim::Failure::Silent : StationSim::Failure::Exception, 2,
                                 silent ? -1 : 1);
        });
        // The gateway warning; an exception answer also brings the station's error box.
        s.write(window, &writeLine, silent ? 1 : 2, [&] {
            return silent || s.boxTexts().join('|').contains(QStringLiteral("Установка пользовательских настроек"));
        });
        QObject::disconnect(watch);
        end = window.lastWriteEnd();
        s.sim.setFailure(StationSim::Failure::None);
        s.closeWindow(window);
    });
    QCOMPARE(firstLineOf(writeLine), QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QCOMPARE(end, silent ? CONFIGDATS::WriteEnd::StationLost : CONFIGDATS::WriteEnd::Exception);
    QVERIFY(!s.boxTexts().join('|').contains("перезагрузится"));
    QCOMPARE(result, int(QDialog::Accepted));       // closed by the operator afterwards
    QVERIFY(s.f.seam.errors.isEmpty());
}

void TestConfigE2E::readChecksumMismatchChangesNothing()
{
    Station s;
    s.start(104);
    for (SimConfigParam &p : s.sim.ordinary.config)
        if (p.name == QLatin1String("CustomName"))
            p.value = "changed behind the checksum";
    s.f.seam.answerBox(QStringLiteral("OK"));        // the checksum box of the first read
    QString readLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        QCOMPARE(s.f.seam.boxes.last().title, QString("Ошибка"));
        QVERIFY(s.f.seam.boxes.last().text.startsWith("Не совпадает контрольная сумма конфигураций,\nконтрольная сумма от ЦАТС: "));
        QVERIFY(window.form()->lineEdit_SNMP_Name->text().isEmpty());
        QCOMPARE(window.rememberedNetwork.spdAddress, s.sim.host());
        s.closeWindow(window);
    });
}

void TestConfigE2E::operatorCancels()
{
    Station s;
    s.start(104);
    s.sim.ordinary.configBlockSize = 5;
    QString readLine, writeLine;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    bool readChangedNothing = false;
    int result = -1;
    s.f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        // The first read, cancelled after a few blocks: nothing reaches the form.
        s.f.seam.answerDialog(cancelWhen([&] { return s.sim.ordinary.configReadSequences.size() >= 3; }, &readLine));
        waitUntil([&] { return !readLine.isEmpty(); });
        QTest::qWait(300);
        readChangedNothing = window.form()->lineEdit_SNMP_Name->text().isEmpty()
                             && window.rememberedNetwork.spdAddress == s.sim.host();
        // A write with a network change, cancelled in the middle: no restart, the window stays.
        // The form kept its defaults: address, mask and gateway differ from the station's.
        window.form()->lineEdit_SSPD_gateway->setText(QStringLiteral("10.0.0.1"));
        s.f.seam.answerBox(QStringLiteral("OK"));
        s.f.seam.answerBox(QStringLiteral("Да"));
        s.f.seam.answerBox(QStringLiteral("Да"));    // the form was never read: sent all the same
        for (int i = 0; i < 3; ++i)
            s.f.seam.answerBox(QStringLiteral("OK"));
        s.f.seam.answerDialog(cancelWhen([&] { return s.sim.receivedWithCode(0x41).size() >= 20; }, &writeLine));
        window.on_pushButton_2_clicked();
        end = window.lastWriteEnd();
        s.closeWindow(window);
        result = window.result();
        return result;
    });
    MainWindowPeer::action(*s.w, "action_2")->trigger();
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(readLine, QString("<font style='color:red'>Чтение конфигурации из ЦАТС 101 прервано</font>"));
    QVERIFY(readChangedNothing);
    QCOMPARE(writeLine, QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QCOMPARE(end, CONFIGDATS::WriteEnd::Cancelled);
    QVERIFY(!s.boxTexts().join('|').contains("перезагрузится"));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(s.f.stationLogText("101").contains("Оператор прервал операцию"));
}

void TestConfigE2E::connectionClosedInTheMiddle_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");     // the request whose arrival closes the connection
    QTest::addColumn<int>("nth");
    QTest::newRow("write, one by one") << 104 << 0x41 << 3;
    QTest::newRow("write, packed") << 106 << 0x42 << 2;
    QTest::newRow("read") << 104 << 0x44 << 2;
}

// The station closes the connection instead of answering: the read or write that waited for it
// ends at once in red, the station log and the operator log say why, and the station's link
// state shows the broken connection, not a station that stopped answering.
void TestConfigE2E::connectionClosedInTheMiddle()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, nth);
    const bool read = code == 0x44;
    Station s;
    s.start(type);
    const QString broken = QStringLiteral("Соединение с ЦАТС 101 было прервано");
    const auto brokenShown = [&] { return s.boxTexts().contains(broken); };
    if (read) {
        requests::failOnDistinct(s.sim, quint8(code), nth, StationSim::CodeFailure::Close);
        s.f.seam.answerBox(QStringLiteral("OK"));     // the broken connection
    }
    QString readLine, writeLine;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    bool formKept = false;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        if (read) {
            QVERIFY(waitUntil(brokenShown));
            formKept = window.form()->lineEdit_SNMP_Name->text().isEmpty()
                       && window.formSource() == CONFIGDATS::FormSource::Defaults;
        } else {
            COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
            requests::failOnDistinct(s.sim, quint8(code), nth, StationSim::CodeFailure::Close);
            window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 3"));
            s.write(window, &writeLine, 1, brokenShown);
            end = window.lastWriteEnd();
        }
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    const ATC *station = MainWindowPeer::atcList(*s.w).at(0);
    QVERIFY(!station->isConnected());
    // Its link shows the broken connection, then no connection, as for any closed one.
    QVERIFY(station->getLinkState() == ATC::LinkLost || station->getLinkState() == ATC::NotConnected);
    QVERIFY(s.f.stationLogText("101").contains("Соединение с ЦАТС закрыто"));
    QVERIFY(s.f.operatorLogRows().filter("не отвечает").isEmpty());
    if (read) {
        QCOMPARE(firstLineOf(readLine), QString("<font style='color:red'>Чтение конфигурации из ЦАТС 101 прервано</font>"));
        QVERIFY(formKept);
        QVERIFY(!s.f.operatorLogRows().filter("Чтение конфигурации из ЦАТС 101 прервано: Соединение с ЦАТС закрыто").isEmpty());
        return;
    }
    QCOMPARE(firstLineOf(writeLine), QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QCOMPARE(end, CONFIGDATS::WriteEnd::StationLost);
    const QStringList rows = s.operatorRowsFrom("Отправка настроек в ЦАТС 101");
    QVERIFY(!rows.filter("Отправка конфигурации в ЦАТС 101 прервана: Соединение с ЦАТС закрыто").isEmpty());
    QVERIFY(!rows.filter("Операция прервана").isEmpty());
    QVERIFY(rows.filter("Операция завершена").isEmpty());
    QVERIFY(rows.filter("отправленных").isEmpty());
}

// A write the station refuses: the operator log says it was interrupted and why; it never says
// the settings were sent or the operation completed. A completed write says both.
void TestConfigE2E::refusedWriteInOperatorLog()
{
    Station s;
    s.start(104);
    QString readLine, refusedLine, writeLine;
    QStringList refusedRows;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, QString("Чтение конфигурации завершено"));
        requests::failOnDistinct(s.sim, 0x41, 3, StationSim::CodeFailure::Exception, 4);
        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 4"));
        // The station's error box.
        s.write(window, &refusedLine, 1, [&] { return s.boxTexts().join('|').contains("Устройство занято"); });
        refusedRows = s.operatorRowsFrom("Отправка настроек в ЦАТС 101");
        s.sim.clearCodeFailures();
        s.write(window, &writeLine);
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(firstLineOf(refusedLine), QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QVERIFY2(!refusedRows.filter("Отправка конфигурации в ЦАТС 101 прервана: ЦАТС ответила ошибкой 'Устройство занято'")
                  .isEmpty(),
             qPrintable(refusedRows.join('\n')));
    QVERIFY(!refusedRows.filter("Операция прервана").isEmpty());
    QVERIFY(refusedRows.filter("Операция завершена").isEmpty());
    QVERIFY(refusedRows.filter("отправленных").isEmpty());

    COMPARE_END(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    const QStringList rows = s.operatorRowsFrom("Отправка настроек в ЦАТС 101");
    QCOMPARE(rows.filter("Контрольная сумма настроек, отправленных в ЦАТС 101: ").size(), 1);
    QCOMPARE(rows.filter("Операция завершена").size(), 1);
    QVERIFY(rows.filter("прервана").isEmpty());
}

QTEST_MAIN(TestConfigE2E)
#include "tst_config_e2e.moc"
