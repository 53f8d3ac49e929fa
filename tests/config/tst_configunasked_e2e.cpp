// The configuration window against the station simulator over TCP, with answers no request waits
// for: a resent status poll's late first answer, another station's exception, an extra
// configuration block; a read refused and then cut off.
#include "confige2e_fixture.h"

using namespace confige2e;

class TestConfigUnasked : public QObject
{
    Q_OBJECT

private slots:
    void lateStatusAnswerDuringWrite();
    void lateFirstStatusAnswerBeforeAutomaticRead();
    void otherStationsExceptionLeavesWrite_data();
    void otherStationsExceptionLeavesWrite();
    void refusedReadThenClosedEndsOnce_data();
    void refusedReadThenClosedEndsOnce();
    void extraBlockAfterReadAsksNothing_data();
    void extraBlockAfterReadAsksNothing();
};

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
void TestConfigUnasked::lateStatusAnswerDuringWrite()
{
    Station s;
    s.start(104);
    QString readLine, writeLine, headWhenLate;
    QStringList queued;
    bool lateArrived = false;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    s.openWindow(&readLine, [&](CONFIGDATS &window) {
        COMPARE_END(readLine, ReadDone);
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
        QVERIFY(s.waitLinkIdle());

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
    COMPARE_END(writeLine, WriteDone);
    QCOMPARE(end, CONFIGDATS::WriteEnd::Completed);
}

// The configuration window opens before the station's first status, so it may not read yet. The
// first status poll goes unanswered, its resend is answered (mode 2) and the window queues its
// read; the poll's first answer comes only then, while the read's first request waits at the head
// of the queue. The late answer takes nothing: the read runs once and ends, and the station
// received one first request.
void TestConfigUnasked::lateFirstStatusAnswerBeforeAutomaticRead()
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
    COMPARE_END(readLine, ReadDone);
    QVERIFY(formRead);
    QCOMPARE(s.sim.ordinary.configReadSequences.count(0), 1);
    const QStringList rows = s.f.operatorLogRows();
    QCOMPARE(rows.filter("Загрузка настроек из ЦАТС 101</td>").size(), 1);
    QCOMPARE(rows.filter("Загрузка настроек из ЦАТС 101 завершена").size(), 1);
}

void TestConfigUnasked::otherStationsExceptionLeavesWrite_data()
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
void TestConfigUnasked::otherStationsExceptionLeavesWrite()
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
        COMPARE_END(readLine, ReadDone);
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
    COMPARE_END(writeLine, WriteDone);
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
void TestConfigUnasked::refusedReadThenClosedEndsOnce_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused, then closed") << true;
    QTest::newRow("complete, then closed") << false;
}

void TestConfigUnasked::refusedReadThenClosedEndsOnce()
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
            waitUntil([&] { return ready->isEnabled(); });
            refusedLine = configwrite::endText(bar);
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
            closedLine = configwrite::endText(bar);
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
    QCOMPARE(firstLineOf(refusedLine), endLine);
    QCOMPARE(closedLine, refusedLine);
    QCOMPARE(s.boxTexts().join('|').contains("Устройство занято"), refused);
    const QStringList rows = s.f.operatorLogRows();
    QCOMPARE(rows.filter("Чтение конфигурации из ЦАТС 101 прервано").size(), refused ? 1 : 0);
    // The refusal is told once, not behind the link's own line that says the read stopped.
    QCOMPARE(rows.filter("Чтение конфигурации из ЦАТС 101 прервано: ЦАТС ответила ошибкой 'Устройство занято'").size(),
             refused ? 1 : 0);
    QCOMPARE(rows.filter("прервано: Чтение конфигурации прервано").size(), 0);
    QCOMPARE(rows.filter("Операция прервана").size(), refused ? 1 : 0);
    const QString log = s.f.stationLogText("101");
    // The reasons the transfer writes: the refusal's once, the closed connection's never.
    QCOMPARE(log.count("</b>ЦАТС ответила ошибкой 'Устройство занято' <"), refused ? 1 : 0);
    QCOMPARE(log.count("</b>Соединение с ЦАТС закрыто <"), 0);
}

void TestConfigUnasked::extraBlockAfterReadAsksNothing_data()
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
void TestConfigUnasked::extraBlockAfterReadAsksNothing()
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
        COMPARE_END(readLine, ReadDone);
        const QList<QByteArray> reads = s.sim.receivedWithCode(0x44);
        requestsBefore = reads.size();
        QVERIFY(requestsBefore > 1);
        firstSequences = s.sim.ordinary.configReadSequences;
        const QByteArray extra = answerTo(s.sim, reads.first());
        // A request of the read sent twice (a slow station) awaits its copy's answer for a while
        // after the read's end, and the block would be that answer. The polls run meanwhile: the
        // queue lets a copy go at the station's first answer after its linger.
        QVERIFY(waitUntil([&] { return link.queue().awaitedSends(s.sim.atcIdent()) == 0; }));
        if (readAgain) {
            // No poll of the main window's is queued ahead of the read.
            QTimer *statusTimer = MainWindowPeer::statusTimer(*s.w);
            statusTimer->stop();
            QVERIFY(s.waitLinkIdle());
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
    // When not, how the block was taken: the station log's lines of answers dropped.
    const QStringList droppedLines = s.f.stationLogText("101").split(QLatin1Char('\n')).filter("отброшен");
    QVERIFY2(dropped, qPrintable(droppedLines.join(QLatin1Char('\n'))));
    if (!readAgain) {
        QCOMPARE(requestsAfter, requestsBefore);
        return;
    }
    QVERIFY(waiting);
    COMPARE_END(againLine, ReadDone);
    QVERIFY(formRead);
    // Its own requests, the first one first, none asked for by the extra block.
    QCOMPARE(withoutResends(againSequences), withoutResends(firstSequences));
    QCOMPARE(requestsAfter - requestsBefore, againSequences.size());
}

QTEST_MAIN(TestConfigUnasked)
#include "tst_configunasked_e2e.moc"
