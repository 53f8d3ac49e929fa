// The configuration window against the station simulator over TCP: reading the configuration
// block by block with its MD5 check, writing it back one parameter at a time and packed, the
// restart after a network change, a station that goes silent, answers an exception or closes
// the connection in the middle of a read or write, what the operator log keeps of a refused
// write, and the read that runs when the work mode comes to allow it. Then answers no request
// waits for: a resent status poll's late first answer, another station's exception, an extra
// configuration block; a read refused and then cut off; a cancelled read's request in flight.
#include "configwrite_fixture.h"
#include "../mainwindow/monitor_fixture.h"

#include "config/configdats.h"
#include "config/configdatsform.h"
#include "config/configpacking.h"
#include "config/configparamtable.h"
#include "frame/bytereader.h"
#include "mainwindow/progressbar.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QtTest>

using namespace monitor;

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
    void demoStationSavesAndWrites_data();
    void demoStationSavesAndWrites();
    void wanAddressCell_data();
    void wanAddressCell();
    void connectionClosedInTheMiddle_data();
    void connectionClosedInTheMiddle();
    void refusedWriteInOperatorLog();
    void modeAllowingReadReadsUntouchedForm_data();
    void modeAllowingReadReadsUntouchedForm();
    void lateStatusAnswerDuringWrite();
    void lateFirstStatusAnswerBeforeAutomaticRead();
    void otherStationsExceptionLeavesWrite_data();
    void otherStationsExceptionLeavesWrite();
    void refusedReadThenClosedEndsOnce_data();
    void refusedReadThenClosedEndsOnce();
    void extraBlockAfterReadAsksNothing_data();
    void extraBlockAfterReadAsksNothing();
    void cancelledReadSendsNothingMore();
    void cellBeingTypedIsNotReadOver();
    void interruptedWriteCountsAnswers_data();
    void interruptedWriteCountsAnswers();
    void twoStationsAtOnePlaceReadOwnConfig();
};

namespace {

constexpr int WaitMs = 30000;

// The configuration the simulated station holds: what a window of its type collects, with
// a few fields of its own, and the station's own address as SPD address.
QList<SimConfigParam> stationConfig(int type, const QString &host)
{
    ATC station;
    station.setId(QStringLiteral("101"));
    station.setIP(host);
    station.setType(type);
    CONFIGDATS window(nullptr, false, false, &station);
    Ui::CONFIGDATS *ui = window.form();
    ui->lineEdit->setText(host);
    ui->lineEdit_SNMP_Name->setText(QStringLiteral("Станция"));
    ui->tableWidget_8->item(0, 0)->setText(QStringLiteral("7001"));
    ui->tableWidget_15->item(3, 0)->setText(QStringLiteral("peer"));
    ui->tableWidget_15->item(3, 2)->setText(QStringLiteral("10.9.8.7:5070"));
    window.copySpdAddress();
    window.collectAllParams();
    QList<SimConfigParam> config;
    const ConfigParamTable &t = *ConfigParamTable::instance();
    for (int i = 0; i < t.count(); ++i)
        config.append(SimConfigParam{t.at(i).componentName, t.at(i).paramName, t.at(i).paramValue});
    ConfigParamTable::instance()->clear();
    return config;
}

QByteArray simBytes(const StationSim &sim, const QString &component, const QString &name)
{
    for (const SimConfigParam &p : sim.ordinary.config)
        if (p.component == component && p.name == name)
            return p.value;
    return QByteArray();
}

QString simValue(const StationSim &sim, const QString &component, const QString &name)
{
    return QString::fromUtf8(simBytes(sim, component, name));
}

// The simulator's table equals the window's collected table entry for entry (the station's table
// is compared entry by entry by component and name; its order is checked by reading it back).
bool sameAsCollected(const StationSim &sim)
{
    const ConfigParamTable &t = *ConfigParamTable::instance();
    if (sim.ordinary.config.size() != t.count())
        return false;
    for (int i = 0; i < t.count(); ++i) {
        const QString component = t.at(i).componentName, name = t.at(i).paramName;
        bool found = false;
        for (const SimConfigParam &p : sim.ordinary.config) {
            if (p.component == component && p.name == name) {
                found = p.value == t.at(i).paramValue;
                break;
            }
        }
        if (!found) {
            qWarning() << "differs:" << component << name;
            return false;
        }
    }
    return true;
}

// Waits in an event loop that wakes for every socket event.
bool waitUntil(const std::function<bool()> &condition, int ms = WaitMs)
{
    return eventwait::until(condition, ms);
}

std::function<int(QDialog &)> closeWhenFinished(QString *line, std::function<bool()> also = {})
{
    return configwrite::closeWhenFinished(line, WaitMs, also);
}

// The answer the station gives to a request now, as a frame with its CRC; the simulator's own
// state is left as it is (for an answer it is made to send late, or once more).
QByteArray answerTo(const StationSim &sim, const QByteArray &request)
{
    SimOrdinaryState ordinary = sim.ordinary;
    SimStatusState status = sim.status;
    const QByteArray bare = request.left(request.size() - 2);
    QList<QByteArray> answers;
    bool closeAfter = false;
    if (!simAnswerOrdinary(ordinary, bare, answers, closeAfter))
        simAnswerStatus(status, bare, answers);
    if (answers.isEmpty())
        return QByteArray();
    QByteArray answer = answers.first();
    answer[0] = char(sim.stationByte());
    return StationSim::withCrc(answer);
}

using configwrite::paramKey;

// The parameters the station received writes of, each once however often it was sent.
QSet<QString> writtenParams(const StationSim &sim)
{
    QSet<QString> keys;
    for (const QByteArray &frame : sim.receivedWithCode(0x41))
        keys.insert(paramKey(frame));
    return keys;
}

// The parameters the window's last write queued, in order.
QStringList collectedParams()
{
    QStringList keys;
    const ConfigParamTable &t = *ConfigParamTable::instance();
    for (int i = 0; i < t.count(); ++i)
        keys << t.at(i).componentName + QLatin1Char('/') + t.at(i).paramName;
    return keys;
}

struct Station
{
    MwFixture f;
    StationSim sim;
    MAINWINDOW *w = nullptr;
    std::unique_ptr<StationSim> other;      // a second station, see startTwo

    void start(int type)
    {
        addSimStation(f, sim, QStringLiteral("101"), type);
        sim.status.currentMode = 2;          // configuration read and write allowed
        sim.status.prescribedMode = 2;
        sim.ordinary.configBlockSize = 250;  // several blocks
        w = &f.build();
        sim.ordinary.config = stationConfig(type, sim.host());
        connectStation(f, *w, 0);
        QVERIFY(fastUntil(*w, [this] { return MainWindowPeer::canWriteConfig(*w); }, WaitMs));
    }

    // Stations 101 (sim) and 103 (other, at another address), both of the type, both connected
    // and allowing configuration reads and writes. Station 103 is the current one.
    void startTwo(int type)
    {
        other.reset(new StationSim);
        addSimStation(f, sim, QStringLiteral("101"), type);
        other->setStationType(type);
        QVERIFY(other->listen(0, QHostAddress(QStringLiteral("127.0.0.2"))));
        f.addStation(QStringLiteral("103"), other->host(), other->port(), type);
        for (StationSim *station : {&sim, other.get()}) {
            station->status.currentMode = 2;
            station->status.prescribedMode = 2;
            station->ordinary.configBlockSize = 250;
        }
        w = &f.build();
        sim.ordinary.config = stationConfig(type, sim.host());
        other->ordinary.config = stationConfig(type, other->host());
        for (int row : {0, 1}) {
            connectStation(f, *w, row);
            QVERIFY(fastUntil(*w, [this] { return MainWindowPeer::canWriteConfig(*w); }, WaitMs));
        }
    }

    // The station identifier of a row of the station list.
    QByteArray ident(int row) const { return MainWindowPeer::atcList(*w).at(row)->getATCIDent(); }

    // Has the station write an answer no request waits for at this moment (a late one, an extra
    // one) while the link's send timer is held: nothing queued goes out before the link has
    // handled the answer, unless handling it sends. True when the link received it.
    bool deliverHeld(StationSim &from, const QByteArray &answer)
    {
        SERIALPORTS &link = MainWindowPeer::serialPorts(*w);
        // The link's console line of every frame it receives shows the frame in hex.
        const QString hex = QString::fromLatin1(answer.left(answer.size() - 2).toHex());
        bool arrived = false;
        const QMetaObject::Connection seen = QObject::connect(
            &link, &SERIALPORTS::WriteInConsole, &link, [&](int, const QString &line, const QByteArray &) {
                arrived = arrived || line.contains(hex);
            });
        link.restartTimer(WaitMs);
        from.sendRaw(answer);
        waitUntil([&] { return arrived; }, 10000);
        QObject::disconnect(seen);
        link.restartTimer(0);
        return arrived;
    }

    // Opens the configuration window; the automatic first read runs, then the scenario.
    // Returns the window's result.
    int openWindow(QString *readLine, const std::function<void(CONFIGDATS &)> &scenario)
    {
        int result = -1;
        f.seam.answerDialog([&](QDialog &d) {
            auto &window = static_cast<CONFIGDATS &>(d);
            f.seam.answerDialog(closeWhenFinished(readLine));
            // The first read starts by itself 500 ms after opening.
            waitUntil([&] { return !readLine->isEmpty(); });
            QTest::qWait(50);
            scenario(window);
            result = window.result();
            return result;
        });
        MainWindowPeer::action(*w, "action_2")->trigger();
        return result;
    }

    // Presses "В ЦАТС" with every box answered; the wait window closes when it ends.
    // laterBoxes: the boxes with one OK that follow the question (changed network settings,
    // the station's error or lost link, the restart notice); also: see closeWhenFinished.
    void write(CONFIGDATS &window, QString *writeLine, int laterBoxes = 0, std::function<bool()> also = {})
    {
        f.seam.answerBox(QStringLiteral("OK"));      // "Настройки в ЦАТС ... будут заменены"
        f.seam.answerBox(QStringLiteral("Да"));      // "Отправить текущие настройки в ЦАТС?"
        for (int i = 0; i < laterBoxes; ++i)
            f.seam.answerBox(QStringLiteral("OK"));
        f.seam.answerDialog(closeWhenFinished(writeLine, also));
        window.on_pushButton_2_clicked();
    }

    // Presses "Закрыть" and answers its question, which may come before or after a box queued
    // behind an operation's end.
    void closeWindow(CONFIGDATS &window)
    {
        f.seam.answerBoxByText(QStringLiteral("Закрыть настройки ЦАТС?"), QStringLiteral("Да"));
        window.on_pushButton_clicked();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &b : f.seam.boxes)
            texts << b.text;
        return texts;
    }

    // The operator log's rows from the last one holding `from` on.
    QStringList operatorRowsFrom(const QString &from) const
    {
        const QStringList rows = f.operatorLogRows();
        for (int i = rows.size() - 1; i >= 0; --i)
            if (rows.at(i).contains(from))
                return rows.mid(i);
        return QStringList();
    }
};

} // namespace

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
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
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
        QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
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
    // Closed by the operator: the station stays connected.
    QVERIFY(MainWindowPeer::atcList(*s.w).at(0)->isConnected());
}

void TestConfigE2E::writePacked()
{
    Station s;
    s.start(106);
    QString readLine, writeLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Стойка 5"));
        window.form()->tableWidget_15->item(100, 0)->setText(QStringLiteral("wan101"));
        s.write(window, &writeLine);
        QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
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
    QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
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
    QCOMPARE(writeLine, QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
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
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
        QCOMPARE(s.f.seam.boxes.last().title, QString("Ошибка"));
        QVERIFY(s.f.seam.boxes.last().text.startsWith("Не совпадает контрольная сумма конфигураций,\nконтрольная сумма от ЦАТС: "));
        QVERIFY(window.form()->lineEdit_SNMP_Name->text().isEmpty());
        QCOMPARE(window.rememberedNetwork.spdAddress, s.sim.host());
        s.closeWindow(window);
    });
}

// Answers a wait window: presses "Отмена" once the condition holds, then closes it.
std::function<int(QDialog &)> cancelWhen(std::function<bool()> condition, QString *line)
{
    return [condition, line](QDialog &d) {
        auto &bar = static_cast<ProgressBar &>(d);
        waitUntil(condition);
        // The cancel's red line, read before the window closes itself.
        const QMetaObject::Connection seen = QObject::connect(&bar, &ProgressBar::cancelSending, [&bar, line] {
            *line = bar.findChild<QLabel *>(QStringLiteral("label"))->text();
        });
        bar.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QObject::disconnect(seen);
        return d.result();
    };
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

void TestConfigE2E::demoStationSavesAndWrites_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("103") << 103;
    QTest::newRow("104") << 104;
    QTest::newRow("105") << 105;
}

// The demo stations' own configuration, read as it is, can be saved to a file, loaded back and
// written to the station without any field to fill in first.
void TestConfigE2E::demoStationSavesAndWrites()
{
    QFETCH(int, type);
    Station s;
    s.start(type);
    s.sim.ordinary.config = simDefaultConfig(type);
    const QString path = s.f.path(QStringLiteral("station.cfg"));
    QString readLine, writeLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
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
    QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    QVERIFY(s.f.seam.errors.isEmpty());
    // What was written reads back as it is.
    const int boxes = s.f.seam.boxes.size();
    readLine.clear();
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
        s.closeWindow(window);
    });
    QCOMPARE(s.boxTexts().mid(boxes), QStringList{"Закрыть настройки ЦАТС?"});
}

void TestConfigE2E::wanAddressCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("addressAndPort");    // the record's address and SIP port; empty: refused
    QTest::newRow("blank after") << "10.0.0.1 " << QByteArray::fromHex("0a000001" "13c4");
    QTest::newRow("blanks around, port") << " 10.0.0.1 :5070" << QByteArray::fromHex("0a000001" "13ce");
    QTest::newRow("not an address") << "10.0.0.256" << QByteArray();
}

// A remote station's address cell on its way to the station: a text that is no address stops
// "В ЦАТС" before anything is sent; blanks around an address do not keep it from the station.
void TestConfigE2E::wanAddressCell()
{
    QFETCH(QString, cell);
    QFETCH(QByteArray, addressAndPort);
    Station s;
    s.start(104);
    QString readLine, writeLine;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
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
            QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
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
        s.sim.failOnRequest(quint8(code), nth, StationSim::CodeFailure::Close);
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
            QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
            s.sim.failOnRequest(quint8(code), nth, StationSim::CodeFailure::Close);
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
        QCOMPARE(readLine, QString("<font style='color:red'>Чтение конфигурации из ЦАТС 101 прервано</font>"));
        QVERIFY(formKept);
        QVERIFY(!s.f.operatorLogRows().filter("Чтение конфигурации из ЦАТС 101 прервано: Соединение с ЦАТС закрыто").isEmpty());
        return;
    }
    QCOMPARE(writeLine, QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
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
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
        s.sim.failOnRequest(0x41, 3, StationSim::CodeFailure::Exception, 4);
        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 4"));
        // The station's error box.
        s.write(window, &refusedLine, 1, [&] { return s.boxTexts().join('|').contains("Устройство занято"); });
        refusedRows = s.operatorRowsFrom("Отправка настроек в ЦАТС 101");
        s.sim.clearCodeFailures();
        s.write(window, &writeLine);
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(refusedLine, QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QVERIFY2(!refusedRows.filter("Отправка конфигурации в ЦАТС 101 прервана: ЦАТС ответила ошибкой 'Устройство занято'")
                  .isEmpty(),
             qPrintable(refusedRows.join('\n')));
    QVERIFY(!refusedRows.filter("Операция прервана").isEmpty());
    QVERIFY(refusedRows.filter("Операция завершена").isEmpty());
    QVERIFY(refusedRows.filter("отправленных").isEmpty());

    QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    const QStringList rows = s.operatorRowsFrom("Отправка настроек в ЦАТС 101");
    QCOMPARE(rows.filter("Контрольная сумма настроек, отправленных в ЦАТС 101: ").size(), 1);
    QCOMPARE(rows.filter("Операция завершена").size(), 1);
    QVERIFY(rows.filter("прервана").isEmpty());
}

void TestConfigE2E::modeAllowingReadReadsUntouchedForm_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("untouched: read") << false;
    QTest::newRow("edited: kept, asked before the first write") << true;
}

// A window opened while the station's mode allows no exchange reads nothing. When the mode comes
// to allow it, an untouched form is read as on opening; an edited one is kept, and its first
// write asks once whether to send a configuration not read from the station.
void TestConfigE2E::modeAllowingReadReadsUntouchedForm()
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
    QCOMPARE(writeLine, QString("Запись конфигурации в ЦАТС завершена"));
    QCOMPARE(secondLine, QString("Запись конфигурации в ЦАТС завершена"));
    if (edited) {
        QVERIFY(editKept);
        QVERIFY(refusedSentNothing);
        QVERIFY(readLine.isEmpty());
        QCOMPARE(simValue(s.sim, "ATC", "CustomLocation"), QString("Этаж 5"));
    } else {
        QCOMPARE(readLine, QString("Чтение конфигурации завершено"));
        // The station's own configuration went back, not the type's defaults.
        QCOMPARE(simValue(s.sim, "ATC", "CustomName"), QString("Станция"));
    }
}

namespace {

const QString ReadDone = QStringLiteral("Чтение конфигурации завершено");
const QString WriteDone = QStringLiteral("Запись конфигурации в ЦАТС завершена");
const QString ReadInterrupted = QStringLiteral("<font style='color:red'>Чтение конфигурации из ЦАТС 101 прервано</font>");
const QString UnaskedConfigBlock = QStringLiteral("Ответ на чтение конфигурации без запроса отброшен");

} // namespace

// A status poll went unanswered and its resend was answered. The poll's first answer comes late:
// after "В ЦАТС" has queued the write, while its first parameter (SipServer/SSPDIP) waits at the
// head of the queue, not sent yet. That answer belongs to a request already answered and takes
// nothing: every parameter of the write reaches the station and the write ends green. A write
// that lost a parameter may end only in red, never green.
void TestConfigE2E::lateStatusAnswerDuringWrite()
{
    Station s;
    s.start(104);
    QString readLine, writeLine, headWhenLate;
    QStringList queued;
    bool lateArrived = false;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, ReadDone);
        // The next status poll goes unanswered; the link resends it and the resend is answered.
        const int polls = s.sim.receivedWithCode(0x47).size();
        s.sim.failOnRequest(0x47, 1, StationSim::CodeFailure::Silent);
        QVERIFY(waitUntil([&] { return s.sim.receivedWithCode(0x47).size() >= polls + 2; }));
        const QByteArray unanswered = s.sim.receivedWithCode(0x47).at(polls);
        QCOMPARE(s.sim.receivedWithCode(0x47).at(polls + 1), unanswered);
        // No poll of the main window's is queued ahead of the write.
        QTimer *statusTimer = MainWindowPeer::statusTimer(*s.w);
        statusTimer->stop();
        const SERIALPORTS &link = MainWindowPeer::serialPorts(*s.w);
        QVERIFY(waitUntil([&] { return link.queue().isEmpty(); }));

        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 7"));
        s.f.seam.answerBox(QStringLiteral("OK"));
        s.f.seam.answerBox(QStringLiteral("Да"));
        s.f.seam.answerDialog([&](QDialog &d) {
            // The write is queued and nothing of it sent: now the poll's first answer comes.
            headWhenLate = paramKey(link.queue().frames().value(0));
            lateArrived = s.deliverHeld(s.sim, answerTo(s.sim, unanswered));
            return closeWhenFinished(&writeLine)(d);
        });
        window.on_pushButton_2_clicked();
        end = window.lastWriteEnd();
        queued = collectedParams();
        statusTimer->start();
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(headWhenLate, QString("SipServer/SSPDIP"));
    QVERIFY(lateArrived);
    QVERIFY(!queued.isEmpty());
    QCOMPARE(queued.first(), QString("SipServer/SSPDIP"));
    const QSet<QString> written = writtenParams(s.sim);
    const bool allWritten = written.size() == queued.size() && written.contains(queued.first());
    QVERIFY2(allWritten || writeLine != WriteDone, "a write that lost a parameter ended green");
    QVERIFY2(allWritten, qPrintable(QStringLiteral("%1 of %2 written").arg(written.size()).arg(queued.size())));
    QCOMPARE(writeLine, WriteDone);
    QCOMPARE(end, CONFIGDATS::WriteEnd::Completed);
}

// The configuration window opens before the station's first status, so it may not read yet. The
// first status poll goes unanswered, its resend is answered (mode 2) and the window queues its
// read; the poll's first answer comes only then, while the read's first request waits at the head
// of the queue. The late answer takes nothing: the read runs once and ends, and the station
// received one first request.
void TestConfigE2E::lateFirstStatusAnswerBeforeAutomaticRead()
{
    Station s;
    addSimStation(s.f, s.sim, QStringLiteral("101"), 104);
    s.sim.status.currentMode = 2;
    s.sim.status.prescribedMode = 2;
    s.sim.ordinary.configBlockSize = 250;
    s.w = &s.f.build();
    s.sim.ordinary.config = stationConfig(104, s.sim.host());
    s.sim.failOnRequest(0x47, 1, StationSim::CodeFailure::Silent);
    connectStation(s.f, *s.w, 0);
    const SERIALPORTS &link = MainWindowPeer::serialPorts(*s.w);

    QString readLine;
    bool openedBeforeStatus = false, readWaiting = false, lateArrived = false, formRead = false;
    s.f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        openedBeforeStatus = s.sim.receivedWithCode(0x47).isEmpty() && !window.form()->pushButton_5->isEnabled();
        s.f.seam.answerDialog([&](QDialog &bar) {
            // The read was queued on the resend's answer; nothing of it has been sent.
            const QList<QByteArray> polls = s.sim.receivedWithCode(0x47);
            readWaiting = polls.size() >= 2 && polls.at(0) == polls.at(1) && s.sim.receivedWithCode(0x44).isEmpty()
                          && DATSMsg::functionCode(link.queue().frames().value(0)) == 0x44;
            lateArrived = s.deliverHeld(s.sim, answerTo(s.sim, polls.value(0)));
            return closeWhenFinished(&readLine)(bar);
        });
        waitUntil([&] { return !readLine.isEmpty(); });
        formRead = window.formSource() == CONFIGDATS::FormSource::Station
                   && window.form()->lineEdit_SNMP_Name->text() == QStringLiteral("Станция");
        s.closeWindow(window);
        return window.result();
    });
    MainWindowPeer::action(*s.w, "action_2")->trigger();
    QVERIFY(s.f.seam.errors.isEmpty());
    QVERIFY(openedBeforeStatus);
    QVERIFY(readWaiting);
    QVERIFY(lateArrived);
    QCOMPARE(readLine, ReadDone);
    QVERIFY(formRead);
    QCOMPARE(s.sim.ordinary.configReadSequences.count(0), 1);
    const QStringList rows = s.f.operatorLogRows();
    QCOMPARE(rows.filter("Загрузка настроек из ЦАТС 101</td>").size(), 1);
    QCOMPARE(rows.filter("Загрузка настроек из ЦАТС 101 завершена").size(), 1);
}

void TestConfigE2E::otherStationsExceptionLeavesWrite_data()
{
    QTest::addColumn<int>("writer");        // the writing station's row: 0 is 101, 1 is 103
    QTest::addColumn<int>("refused");       // the function the other station's exception refuses
    QTest::newRow("101 writes, 103 refuses a write") << 0 << 0x41;
    QTest::newRow("103 writes, 101 refuses a read") << 1 << 0x44;
}

// While one station writes its configuration, the other station sends an exception answer to a
// request nobody sent it (a parameter write's, a configuration read's). It is dropped at the
// station that sent it and ends nothing of the write: the write runs to its green end with every
// parameter written, its wait window not left busy.
void TestConfigE2E::otherStationsExceptionLeavesWrite()
{
    QFETCH(int, writer);
    QFETCH(int, refused);
    Station s;
    s.startTwo(104);
    StationSim &writing = writer == 0 ? s.sim : *s.other;
    StationSim &stray = writer == 0 ? *s.other : s.sim;
    const QString strayId = writer == 0 ? QStringLiteral("103") : QStringLiteral("101");
    MainWindowPeer::selectATCRow(*s.w, writer);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::canWriteConfig(*s.w), WaitMs);

    QString readLine, writeLine;
    QStringList queued;
    int strays = 0;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, ReadDone);
        const QByteArray exception =
            StationSim::withCrc(StationSim::exceptionAnswer(stray.stationByte(), quint8(refused), 4));
        int writes = 0;
        const QMetaObject::Connection watch =
            QObject::connect(&writing, &StationSim::frameReceived, &window, [&](const QByteArray &frame) {
                if (quint8(frame.at(1)) == 0x41 && ++writes == 3) {
                    ++strays;
                    stray.sendRaw(exception);
                }
            });
        window.form()->lineEdit_SNMP_Location->setText(QStringLiteral("Этаж 8"));
        s.write(window, &writeLine);
        QObject::disconnect(watch);
        end = window.lastWriteEnd();
        queued = collectedParams();
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    QCOMPARE(strays, 1);
    QCOMPARE(writeLine, WriteDone);
    QCOMPARE(end, CONFIGDATS::WriteEnd::Completed);
    QCOMPARE(writtenParams(writing).size(), queued.size());
    QVERIFY(writtenParams(stray).isEmpty());
    // Dropped where it came from, with no box of a station error.
    QVERIFY(waitUntil([&] { return s.f.stationLogText(strayId).contains("Ответ ЦАТС без запроса отброшен"); }));
}

// The station refuses the configuration read (or the read completes), then closes its connection
// while the read's end is still on show (a status poll of the station still awaited). The read
// ends once: the window keeps its one end line, the operator log has one "прервано" entry for a
// refused read and none for a complete one, the station log the refusal's reason only; the closed
// connection ends nothing more.
void TestConfigE2E::refusedReadThenClosedEndsOnce_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused, then closed") << true;
    QTest::newRow("complete, then closed") << false;
}

void TestConfigE2E::refusedReadThenClosedEndsOnce()
{
    QFETCH(bool, refused);
    Station s;
    s.start(104);
    if (refused) {
        s.sim.failOnRequest(0x44, 1, StationSim::CodeFailure::Exception, 4);
        s.f.seam.answerBox(QStringLiteral("OK"));   // the station's error
    }
    s.f.seam.answerBox(QStringLiteral("OK"));       // the broken connection
    const QString broken = QStringLiteral("Соединение с ЦАТС 101 было прервано");
    const ATC *station = MainWindowPeer::atcList(*s.w).at(0);
    QString refusedLine, closedLine;
    bool closed = false;
    s.f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        s.f.seam.answerDialog([&](QDialog &bar) {
            auto *ready = bar.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
            auto *label = bar.findChild<QLabel *>(QStringLiteral("label"));
            waitUntil([&] { return ready->isEnabled(); });
            refusedLine = label->text();
            // A request still awaited from the station when it closes: a checksum request it does
            // not answer. (A plain poll could be taken as the automatic poll already on its way,
            // which the station answered before going silent: then nothing would be awaited.)
            s.sim.setFailure(StationSim::Failure::Silent);
            MainWindowPeer::commands(*s.w).sendReqStatus(s.ident(0), 0, true, false);
            s.sim.closeConnections();
            // The link gives up what it awaited (and tells the transfer so), then the box follows.
            closed = waitUntil([&] {
                return s.boxTexts().contains(broken) && !station->isConnected()
                       && s.f.stationLogText("101").contains("Соединение с ЦАТС закрыто: ожидаемые ответы не придут");
            });
            closedLine = label->text();
            ready->click();
            return bar.result();
        });
        waitUntil([&] { return !closedLine.isEmpty(); });
        s.closeWindow(window);
        return window.result();
    });
    MainWindowPeer::action(*s.w, "action_2")->trigger();
    QVERIFY(s.f.seam.errors.isEmpty());
    QVERIFY(closed);
    const QString endLine = refused ? ReadInterrupted : ReadDone;
    QCOMPARE(refusedLine, endLine);
    QCOMPARE(closedLine, endLine);
    QCOMPARE(s.boxTexts().join('|').contains("Устройство занято"), refused);
    const QStringList rows = s.f.operatorLogRows();
    QCOMPARE(rows.filter("Чтение конфигурации из ЦАТС 101 прервано").size(), refused ? 1 : 0);
    QCOMPARE(rows.filter("Чтение конфигурации из ЦАТС 101 прервано: Чтение конфигурации прервано").size(),
             refused ? 1 : 0);
    QCOMPARE(rows.filter("Операция прервана").size(), refused ? 1 : 0);
    const QString log = s.f.stationLogText("101");
    // The reasons the transfer writes: the refusal's once, the closed connection's never.
    QCOMPARE(log.count("</b>Чтение конфигурации прервано <"), refused ? 1 : 0);
    QCOMPARE(log.count("</b>Соединение с ЦАТС закрыто <"), 0);
}

void TestConfigE2E::extraBlockAfterReadAsksNothing_data()
{
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("window idle") << false;
    QTest::newRow("next read waiting to be sent") << true;
}

namespace {

// A read's request sequences with the copies of a resent request left out.
QList<int> withoutResends(const QList<int> &sequences)
{
    QList<int> out;
    for (int sequence : sequences)
        if (out.isEmpty() || out.last() != sequence)
            out << sequence;
    return out;
}

} // namespace

// After "Чтение конфигурации завершено" the station sends one more configuration block, its first
// one again (more to follow). No request of a read asked for it: it is dropped, and asks for no
// next block. With the window idle the station receives no further read request; when the
// operator has started the next read, whose first request waits to be sent, that read is not
// taken in by the block: it sends its own requests, each once, and reads the configuration whole.
void TestConfigE2E::extraBlockAfterReadAsksNothing()
{
    QFETCH(bool, readAgain);
    Station s;
    s.start(104);
    const SERIALPORTS &link = MainWindowPeer::serialPorts(*s.w);
    QString readLine, againLine;
    QList<int> firstSequences, againSequences;
    int requestsBefore = -1, requestsAfter = -1;
    bool waiting = false, arrived = false, dropped = false, formRead = false;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        QCOMPARE(readLine, ReadDone);
        const QList<QByteArray> reads = s.sim.receivedWithCode(0x44);
        requestsBefore = reads.size();
        QVERIFY(requestsBefore > 1);
        firstSequences = s.sim.ordinary.configReadSequences;
        const QByteArray extra = answerTo(s.sim, reads.first());
        if (readAgain) {
            // No poll of the main window's is queued ahead of the read.
            QTimer *statusTimer = MainWindowPeer::statusTimer(*s.w);
            statusTimer->stop();
            QVERIFY(waitUntil([&] { return link.queue().isEmpty(); }));
            s.f.seam.answerDialog([&](QDialog &bar) {
                // The read's first request is queued, nothing of it sent: now the block comes.
                waiting = DATSMsg::functionCode(link.queue().frames().value(0)) == 0x44
                          && s.sim.receivedWithCode(0x44).size() == requestsBefore;
                arrived = s.deliverHeld(s.sim, extra);
                return closeWhenFinished(&againLine)(bar);
            });
            window.on_pushButton_5_clicked();
            statusTimer->start();
            againSequences = s.sim.ordinary.configReadSequences.mid(firstSequences.size());
            formRead = window.form()->lineEdit_SNMP_Name->text() == QStringLiteral("Станция");
        } else {
            s.sim.sendRaw(extra);
            arrived = true;
        }
        dropped = waitUntil([&] { return s.f.stationLogText("101").contains(UnaskedConfigBlock); });
        // Two status polls later the queue has run.
        const int polls = s.sim.receivedWithCode(0x47).size();
        QVERIFY(waitUntil([&] { return s.sim.receivedWithCode(0x47).size() >= polls + 2; }));
        requestsAfter = s.sim.receivedWithCode(0x44).size();
        s.closeWindow(window);
    });
    QVERIFY(s.f.seam.errors.isEmpty());
    QVERIFY(arrived);
    QVERIFY(dropped);
    if (!readAgain) {
        QCOMPARE(requestsAfter, requestsBefore);
        return;
    }
    QVERIFY(waiting);
    QCOMPARE(againLine, ReadDone);
    QVERIFY(formRead);
    // Its own requests, the first one first, none asked for by the extra block.
    QCOMPARE(withoutResends(againSequences), withoutResends(firstSequences));
    QCOMPARE(requestsAfter - requestsBefore, againSequences.size());
}

// The operator cancels a configuration read while one of its requests is in flight, answered late
// (LateMs after it came: later than the send interval). Nothing of the read is written after the
// cancel, its request in flight not again either; its late answer is only awaited and reaches no
// read, and the station's next request, a status poll queued as the read is cancelled, goes out.
void TestConfigE2E::cancelledReadSendsNothingMore()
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
    const qint64 lateCame = arrivals.at(late).first;
    const int next = nextRequest();
    QVERIFY(next > late);
    QCOMPARE(int(quint8(arrivals.at(next).second.at(1))), 0x47);
    QCOMPARE(readSentAfterCancel, 0);
    QVERIFY(lateDropped);
    QVERIFY(formKept);
}

// A cell editor open when the mode comes to allow reading is an edit like any other: nothing is
// read over it, and the value typed reaches its cell when the editor closes.
void TestConfigE2E::cellBeingTypedIsNotReadOver()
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

void TestConfigE2E::interruptedWriteCountsAnswers_data()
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
void TestConfigE2E::interruptedWriteCountsAnswers()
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
        QCOMPARE(readLine, ReadDone);
        if (lost)
            s.sim.failOnRequest(code, 3, StationSim::CodeFailure::Silent, 0, -1);
        else
            s.sim.failOnRequest(code, 3, StationSim::CodeFailure::Exception, 4);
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
    QCOMPARE(writeLine, QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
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
void TestConfigE2E::twoStationsAtOnePlaceReadOwnConfig()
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

QTEST_MAIN(TestConfigE2E)
#include "tst_config_e2e.moc"
