// Log reads end to end whose answers shift, or only look as if they did: the real MAINWINDOW
// against the station simulator over TCP. A repeated answer ends the read in red, and no page of
// it stays for the operator to take for whole; a clock set back or a log that holds its records
// twice reads green; a day whose final answer came is kept when the connection closes right
// behind it.
#include "logse2e_fixture.h"

using namespace logse2e;

namespace {

const QString doneLine = QStringLiteral("Чтение журнала ЦАТС 123 завершено");
const QString redLine = QStringLiteral("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>");
const QString notKept = QStringLiteral("Ответы ЦАТС сбились с порядка: принятые записи не сохранены. "
                                       "Прочитайте журнал снова.");

std::function<void(QDialog &)> freeRange(const QDateTime &from, const QDateTime &to)
{
    return [from, to](QDialog &d) {
        d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_firstTime"))->setDateTime(from);
        d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_lastTime"))->setDateTime(to);
    };
}

} // namespace

class tst_logshift_e2e : public LogReadTest
{
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }
    void lastPartAnsweredAgain_data();
    void lastPartAnsweredAgain();
    void partAnsweredTwiceInOneSecondOfRecords();
    void recordsGoingBackAreSound_data();
    void recordsGoingBackAreSound();
    void dayKeptWhenConnectionClosesBehindIt_data();
    void dayKeptWhenConnectionClosesBehindIt();

private:
    // Station 123 up, with no status poll between the log requests: its answers are the log's.
    MAINWINDOW &connectQuiet()
    {
        MAINWINDOW &w = connectSim();
        MainWindowPeer::statusTimer(w)->stop();
        return w;
    }
    // A records read: "Готово" as soon as it is enabled; a green read opens its first page, a
    // red one in doubt tells that nothing was kept.
    void readRecords(const char *action, const std::function<void(QDialog &)> &fill)
    {
        beforeReady = [this](const QString &line) {
            if (line == redLine)
                f->seam.answerBoxByText(notKept, QStringLiteral("OK"));
            else
                f->seam.answerUrl();
        };
        runRead(action, fill);
    }
};

// The station answers the last part of a records read once more, out of turn, 200-400 ms after
// the real answer: before the answer to the read's closing request, which then seems to carry
// records, or after it, within the guard. The read never ends green: the operator, pressing
// "Готово" as soon as it is enabled, is asked before any page opens.
void tst_logshift_e2e::lastPartAnsweredAgain_data()
{
    QTest::addColumn<int>("answerMs");      // the station's log answer time
    QTest::addColumn<int>("againMs");       // the copy, after the real answer
    QTest::newRow("copy before the closing answer") << 450 << 200;
    QTest::newRow("copy as the closing answer comes") << 300 << 300;
    QTest::newRow("copy after the closing answer") << 300 << 400;
}

void tst_logshift_e2e::lastPartAnsweredAgain()
{
    QFETCH(int, answerMs);
    QFETCH(int, againMs);
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1500"));     // nothing is resent
    for (int i = 0; i < 6; ++i)
        sim->status.logRecords << QStringLiteral("01.03.2024 10:00:%1|SYS|08|запись %2").arg(i, 2, 10, QChar('0')).arg(i);
    sim->status.recordsPerPart = 2;
    connectQuiet();
    sim->setAnswerTime(answerMs, 0x46);
    requests::onDistinct(*sim, 0x46, 3, [&] { sim->repeatNextAnswer(0x46, againMs); });  // the last part's
    readRecords("action_6", nullptr);
    QCOMPARE(seen.label1, redLine);
    QVERIFY(f->seam.urls.isEmpty());
    QCOMPARE(f->seam.boxes.last().text, notKept);
    QVERIFY2(stationPages().isEmpty(), qPrintable(stationPages().join('\n')));
    QVERIFY(f->stationLogText(QStringLiteral("123")).contains(SERIALPORTS::answerInDoubtText()));
}

// A station that logged 30 records within one second, answering in 0.5 s, writes part 2's answer
// twice, 0.3 s apart. Nothing in the records tells the copy from part 3: the read ends in red,
// and no page of it stays (the copy taken for part 3 is among its rows).
void tst_logshift_e2e::partAnsweredTwiceInOneSecondOfRecords()
{
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2000"));     // nothing is resent
    QStringList records;
    for (int i = 0; i < 30; ++i)
        records << QStringLiteral("01.03.2024 10:00:00|SYS|08|запись %1").arg(i, 2, 10, QChar('0'));
    sim->status.logRecords = records;
    sim->status.recordsPerPart = 10;
    connectQuiet();
    sim->setAnswerTime(500, 0x46);
    requests::onDistinct(*sim, 0x46, 2, [&] { sim->setFailure(StationSim::Failure::Twice, 300, 1); });
    readRecords("action", freeRange(QDateTime(QDate(2024, 3, 1), QTime(10, 0)),
                                    QDateTime(QDate(2024, 3, 1), QTime(10, 1))));
    QCOMPARE(seen.label1, redLine);
    QVERIFY2(stationPages().isEmpty(), qPrintable(stationPages().join('\n')));
    QCOMPARE(f->seam.boxes.last().text, notKept);
    QVERIFY(f->seam.urls.isEmpty());
}

// A station whose clock was set back at a part boundary (part 1 ends 10:00:05, part 2 begins
// 10:00:03), and one whose log holds its records twice, over two parts: both read green, with
// every record on the page as the station sent it, and the range's ends are in the range.
void tst_logshift_e2e::recordsGoingBackAreSound_data()
{
    QTest::addColumn<QStringList>("records");
    const QString at = QStringLiteral("01.03.2024 10:00:%1|SYS|08|%2");
    QTest::newRow("clock set back") << QStringList{at.arg("00", "до перевода 1"), at.arg("02", "до перевода 2"),
                                                   at.arg("05", "до перевода 3"), at.arg("03", "после перевода 1"),
                                                   at.arg("04", "после перевода 2"), at.arg("06", "после перевода 3")};
    const QStringList once{at.arg("00", "первая"), at.arg("03", "вторая"), at.arg("06", "третья")};
    QTest::newRow("the same records twice") << once + once;
}

void tst_logshift_e2e::recordsGoingBackAreSound()
{
    QFETCH(QStringList, records);
    sim->status.logRecords = records;
    sim->status.recordsPerPart = 3;
    connectQuiet();
    readRecords("action", freeRange(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)),
                                    QDateTime(QDate(2024, 3, 1), QTime(10, 0, 6))));
    QCOMPARE(seen.label1, doneLine);
    const QStringList written = stationPages();
    QCOMPARE(written.size(), 1);
    const QString page = logsfixture::readText(written[0]);
    QStringList rows;
    for (const QString &record : qAsConst(records))
        rows << rowOf(record);
    QVERIFY2(page.contains(rows.join('\n') + '\n'), qPrintable(page));
    QCOMPARE(page.count(QStringLiteral("<tr><td>")), records.size());
    const QString log = f->stationLogText(QStringLiteral("123"));
    QVERIFY(!log.contains(QStringLiteral("раньше уже принятой")));
    QVERIFY(!log.contains(QStringLiteral("вне запрошенного интервала")));
}

// A read by days: the last day's pieces come, then its final answer without a piece, and the
// station closes the connection right behind that answer. The day is whole: kept and unpacked,
// also when the link learns of the close in the pass that took the final answer, before the
// call that closes the day has run.
void tst_logshift_e2e::dayKeptWhenConnectionClosesBehindIt_data()
{
    QTest::addColumn<bool>("samePass");
    QTest::newRow("the close read after the answer") << false;
    QTest::newRow("the close known in the answer's pass") << true;
}

void tst_logshift_e2e::dayKeptWhenConnectionClosesBehindIt()
{
    QFETCH(bool, samePass);
    const QDate first = QDate::currentDate().addDays(-2);
    const QList<QByteArray> files = serveDays(first, {40, 40});
    sim->status.gzipPieceSize = simGzip(files.first()).size() / 3 + 1;
    sim->status.gzipEmptyLastPart = true;
    MAINWINDOW &w = connectQuiet();
    bool closing = false;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x46)
            return;
        const int name = quint8(frame.at(4));
        const bool firstPart = quint8(frame.at(4 + name + 1)) == 0;
        const bool closingRequest = quint8(frame.at(4 + name + 16)) == 0x08;
        const QDate day = sim->status.logRanges.isEmpty() ? QDate()
                                                          : QDate(2000 + quint8(sim->status.logRanges.last().at(0)),
                                                                  quint8(sim->status.logRanges.last().at(1)),
                                                                  quint8(sim->status.logRanges.last().at(2)));
        // The next answer of the last day is its final one, without a piece.
        if (!firstPart && !closingRequest && day == first.addDays(1)
            && sim->status.nextLogPart == sim->status.gzipPieces.size()) {
            sim->closeAfterNextAnswer(0x46);
            closing = true;
        }
    });
    // Connected after the main window: the reader has taken the final answer when this runs.
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    connect(&link, &SERIALPORTS::takeLogStatusMarker, this, [&](int last) {
        if (!samePass || !closing || last != 1)
            return;
        closing = false;
        // The close as the connection reports it, here in the pass that took the final answer:
        // a socket reads the close one pass after the answer, behind the call that closes the day.
        link.slot_error(sim->host(), QString::number(sim->port()), sim->atcIdent(),
                        int(QAbstractSocket::RemoteHostClosedError));
    });
    runRead("action_18", days(first, 2), false, true, {QStringLiteral("OK")});     // the broken connection
    QCOMPARE(seen.label1, redLine);
    checkDayFile(readFolder(techTitle), first, files[0]);
    checkDayFile(readFolder(techTitle), first.addDays(1), files[1]);
    QCOMPARE(gzlogLines.filter(QStringLiteral("Удачно считан")).size(), 2);
    QCOMPARE(gzlogLines.size(), 2);
}

QTEST_MAIN(tst_logshift_e2e)
#include "tst_logshift_e2e.moc"
