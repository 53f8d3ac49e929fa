// The configuration window against the station simulator over TCP, cut short or left alone: a
// cancelled read's request in flight, a cell editor left open when the mode comes to allow
// reading, the answers an interrupted write counts, and two stations at one address reading each
// its own configuration.
#include "confige2e_fixture.h"

using namespace confige2e;

class TestConfigInterrupted : public QObject
{
    Q_OBJECT

private slots:
    void cancelledReadSendsNothingMore();
    void cellBeingTypedIsNotReadOver();
    void interruptedWriteCountsAnswers_data();
    void interruptedWriteCountsAnswers();
    void twoStationsAtOnePlaceReadOwnConfig();
};

namespace {

const QString ReadDone = QStringLiteral("Чтение конфигурации завершено");
const QString ReadInterrupted = QStringLiteral("<font style='color:red'>Чтение конфигурации из ЦАТС 101 прервано</font>");
const QString UnaskedConfigBlock = QStringLiteral("Ответ на чтение конфигурации без запроса отброшен");

} // namespace

// The operator cancels a configuration read while one of its requests is in flight, answered late
// (LateMs after it came: later than the send interval). Nothing of the read is written after the
// cancel, its request in flight not again either; its late answer is only awaited and reaches no
// read, and the station's next request, a status poll queued as the read is cancelled, goes out.
void TestConfigInterrupted::cancelledReadSendsNothingMore()
{
    constexpr int LateMs = 350;     // the send interval is 200 ms
    Station s;
    s.start(104);
    s.sim.ordinary.configBlockSize = 5;
    QElapsedTimer clock;
    clock.start();
    QList<QPair<qint64, QByteArray>> arrivals;     // from now on: when each frame came, and the frame
    int late = -1;                                  // the read request answered late
    QObject::connect(&s.sim, &StationSim::frameReceived, &s.sim, [&](const QByteArray &frame) {
        arrivals.append({clock.elapsed(), frame});
        if (late < 0 && quint8(frame.at(1)) == 0x44 && s.sim.receivedWithCode(0x44).size() == 3) {
            late = arrivals.size() - 1;
            s.sim.setFailure(StationSim::Failure::Delay, LateMs, 2);      // it and its resend
        }
    });
    // The first request after the late one other than its resend.
    const auto nextRequest = [&] {
        for (int i = late + 1; late >= 0 && i < arrivals.size(); ++i)
            if (arrivals.at(i).second != arrivals.at(late).second)
                return i;
        return -1;
    };

    QString readLine;
    qint64 cancelledAt = -1;
    bool lateDropped = false, formKept = false;
    int readSentAfterCancel = 0;        // as the link wrote them
    QObject::connect(&MainWindowPeer::serialPorts(*s.w), &SERIALPORTS::MsgWasSend, &s.sim,
                     [&](const QByteArray &frame) {
                         if (cancelledAt >= 0 && quint8(frame.at(1)) == 0x44)
                             ++readSentAfterCancel;
                     });
    s.f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        const auto cancel = cancelWhen([&] { return late >= 0; }, &readLine);
        s.f.seam.answerDialog([&](QDialog &bar) {
            const int result = cancel(bar);
            cancelledAt = clock.elapsed();
            // The station's next request, queued as the read is cancelled.
            MainWindowPeer::commands(*s.w).sendReqStatus(s.ident(0), 0, false, false);
            return result;
        });
        waitUntil([&] { return !readLine.isEmpty(); });
        waitUntil([&] { return nextRequest() >= 0; });
        lateDropped = waitUntil([&] { return s.f.stationLogText("101").contains(UnaskedConfigBlock); });
        formKept = window.form()->lineEdit_SNMP_Name->text().isEmpty();
        s.closeWindow(window);
        return window.result();
    });
    MainWindowPeer::action(*s.w, "action_2")->trigger();
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(readLine, ReadInterrupted);
    QVERIFY(late >= 0);
    const int next = nextRequest();
    QVERIFY(next > late);
    QCOMPARE(int(quint8(arrivals.at(next).second.at(1))), 0x47);
    QCOMPARE(readSentAfterCancel, 0);
    QVERIFY(lateDropped);
    QVERIFY(formKept);
}

// A cell editor open when the mode comes to allow reading is an edit like any other: nothing is
// read over it, and the value typed reaches its cell when the editor closes.
void TestConfigInterrupted::cellBeingTypedIsNotReadOver()
{
    Station s;
    addSimStation(s.f, s.sim, QStringLiteral("101"), 104);
    s.sim.status.currentMode = 1;          // no exchange
    s.sim.status.prescribedMode = 1;
    s.w = &s.f.build();
    s.sim.ordinary.config = stationConfig(104, s.sim.host());
    connectStation(s.f, *s.w, 0);
    QTRY_COMPARE_WITH_TIMEOUT(MainWindowPeer::atcList(*s.w).at(0)->getWorkMode(), 1, WaitMs);

    QString typed, whileOpen, committed;
    bool readAllowed = false, stillOpen = false;
    s.f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        Ui::CONFIGDATS *ui = window.form();
        // Past the window's own first read: none in this mode.
        QTimer *autoRead = d.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        waitUntil([autoRead] { return autoRead && !autoRead->isActive(); });
        QTableWidget *table = ui->tableWidget_8;
        const QModelIndex cell = table->model()->index(1, 0);
        table->editItem(table->item(1, 0));
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        if (!editor)
            return int(QDialog::Rejected);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("555"));
        typed = editor->text();

        s.sim.status.currentMode = 2;
        s.sim.status.prescribedMode = 2;
        readAllowed = waitUntil([&] { return ui->pushButton_5->isEnabled(); });
        // Two status polls later the read would have been asked for.
        const int polls = s.sim.receivedWithCode(0x47).size();
        waitUntil([&] { return s.sim.receivedWithCode(0x47).size() >= polls + 2; });
        stillOpen = table->indexWidget(cell) == editor;
        whileOpen = editor->text();
        QTest::keyClick(editor, Qt::Key_Return);      // the editor commits and closes from the event loop
        waitUntil([&] { return !table->indexWidget(cell); });
        committed = table->item(1, 0)->text();
        s.closeWindow(window);
        return window.result();
    });
    MainWindowPeer::action(*s.w, "action_2")->trigger();
    QVERIFY2(s.f.seam.errors.isEmpty(), qPrintable(s.f.seam.errors.join('|')));
    QCOMPARE(typed, QString("555"));
    QVERIFY(readAllowed);
    QVERIFY(s.sim.ordinary.configReadSequences.isEmpty());
    QVERIFY(stillOpen);
    QCOMPARE(whileOpen, QString("555"));
    QCOMPARE(committed, QString("555"));
    for (const auto &dialog : s.f.seam.dialogs)
        QVERIFY(dialog.objectName != QLatin1String("ProgressBar"));      // no wait window came
}

void TestConfigInterrupted::interruptedWriteCountsAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("lost");
    QTest::newRow("refused on the 3rd parameter") << 104 << false;
    QTest::newRow("lost from the 3rd parameter on") << 104 << true;
    QTest::newRow("packed, refused on the 3rd message") << 106 << false;
    QTest::newRow("packed, lost from the 3rd message on") << 106 << true;
}

// A write that ends on its 3rd frame, refused there or with the station gone silent: the
// operator log tells how far it came in parameters, those of the first two frames answered of
// all the write sent (a packed message carries many).
void TestConfigInterrupted::interruptedWriteCountsAnswers()
{
    QFETCH(int, type);
    QFETCH(bool, lost);
    const quint8 code = type == 106 ? 0x42 : 0x41;
    Station s;
    s.start(type);
    QString readLine, writeLine;
    QStringList rows, queued;
    int answered = 0, frames = 0;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, ReadDone);
        if (lost)
            requests::failOnDistinct(s.sim, code, 3, StationSim::CodeFailure::Silent, 0, -1);
        else
            requests::failOnDistinct(s.sim, code, 3, StationSim::CodeFailure::Exception, 4);
        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 9"));
        // A refusal brings the station's error box.
        s.write(window, &writeLine, lost ? 0 : 1,
                [&] { return lost || s.boxTexts().join('|').contains("Устройство занято"); });
        queued = collectedParams();
        if (code == 0x42) {
            const QList<configpacking::Message> messages = configpacking::packParams(
                *ConfigParamTable::instance(), 0, MainWindowPeer::atcList(*s.w).at(0)->maxmsglength);
            frames = messages.size();
            for (int i = 0; i < 2; ++i)
                answered += configpacking::unpack(messages.at(i).bytes).params.size();
        } else {
            frames = queued.size();
            answered = 2;
        }
        rows = s.operatorRowsFrom("Отправка настроек в ЦАТС 101");
        s.sim.clearCodeFailures();
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(firstLineOf(writeLine), QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QVERIFY(frames > 3);
    QVERIFY(queued.size() > frames || code == 0x41);     // counted by parameters, not by frames
    const QString counted = QStringLiteral("ЦАТС ответила на %1 из %2 параметров").arg(answered).arg(queued.size());
    QVERIFY2(!rows.filter(counted).isEmpty(), qPrintable(rows.join('\n')));
    // A station that stopped answering is told apart from a closed connection.
    if (lost)
        QVERIFY2(!rows.filter(QStringLiteral("прервана: Связь с ЦАТС потеряна; ") + counted).isEmpty(),
                 qPrintable(rows.join('\n')));
    QVERIFY(!rows.filter("Операция прервана").isEmpty());
    QVERIFY(rows.filter("Операция завершена").isEmpty());
}

// Stations 101 and 102 at one address and port, told apart by the station byte, each on its own
// connection and each with a configuration of its own (the SPD address differs). Each window reads
// its own station's configuration, while the other station's polls come and go at the same place.
void TestConfigInterrupted::twoStationsAtOnePlaceReadOwnConfig()
{
    constexpr int type = 104;
    const QString secondSpd = QStringLiteral("127.0.0.3");
    Station s;
    addSimStation(s.f, s.sim, QStringLiteral("101"), type);
    s.f.addStation(QStringLiteral("102"), s.sim.host(), s.sim.port(), type, 2);
    s.sim.status.currentMode = 2;
    s.sim.status.prescribedMode = 2;
    s.sim.ordinary.configBlockSize = 250;
    s.w = &s.f.build();
    s.sim.ordinary.config = stationConfig(type, s.sim.host());
    // One simulator plays both: a request to station byte 2 is answered from 102's own state, with
    // its station byte.
    SimOrdinaryState second = s.sim.ordinary;
    second.config = stationConfig(type, secondSpd);
    quint8 loaded = StationSim::DefaultStationByte;
    QObject::connect(&s.sim, &StationSim::frameReceived, &s.sim, [&](const QByteArray &frame) {
        const quint8 to = quint8(frame.at(0));
        if (to != loaded) {
            std::swap(s.sim.ordinary, second);
            loaded = to;
        }
        if (to == 2)
            s.sim.setFailure(StationSim::Failure::WrongStation, 0, 1);
    });
    for (int row : {0, 1}) {
        connectStation(s.f, *s.w, row);
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::canWriteConfig(*s.w), WaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.sim.connectionCount(), 2, WaitMs);

    QStringList lines, spds, names;
    for (int row : {0, 1}) {
        MainWindowPeer::selectATCRow(*s.w, row);
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::canReadConfig(*s.w), WaitMs);
        QString readLine;
        s.openWindow(&readLine, [&](CONFIGDATS &window) {
            lines << readLine;
            spds << window.rememberedNetwork.spdAddress;
            names << window.form()->lineEdit_SNMP_Name->text();
            s.closeWindow(window);
        });
    }
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(lines, (QStringList{ReadDone, ReadDone}));
    QCOMPARE(spds, (QStringList{s.sim.host(), secondSpd}));
    QCOMPARE(names, (QStringList{"Станция", "Станция"}));
    for (const QString &id : {QStringLiteral("101"), QStringLiteral("102")})
        QVERIFY2(!s.f.stationLogText(id).contains(UnaskedConfigBlock), qPrintable(id));
}

QTEST_MAIN(TestConfigInterrupted)
#include "tst_configinterrupted_e2e.moc"
