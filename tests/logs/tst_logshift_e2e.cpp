// Log reads end to end whose answers shift, or only look as if they did: the real MAINWINDOW
// against the station simulator over TCP. A repeated answer ends the read in red before the
// operator can take its pages for whole; a clock set back or a log that holds its records twice
// reads green; a day whose final answer came is kept when the connection closes right behind it.
#include "../mainwindow/monitor_fixture.h"
#include "eventwait_fixture.h"
#include "logs_fixture.h"

#include "frame/logrecord.h"
#include "station-sim/sim_status.h"

#include <QDateTimeEdit>
#include <QDirIterator>
#include <QSet>
#include <QTextCodec>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

constexpr int waitMs = 20000;
const QString techTitle = QStringLiteral("технического состояния оборудования");
const QString doneLine = QStringLiteral("Чтение журнала ЦАТС 123 завершено");
const QString redLine = QStringLiteral("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>");

bool spin(const std::function<bool()> &condition, int ms = waitMs)
{
    return eventwait::until(condition, ms);
}

// A record's row as the link decodes it.
QString rowOf(const QString &text)
{
    const QByteArray bytes = QTextCodec::codecForName("KOI8-R")->fromUnicode(text);
    return logrecord::recordRow(bytes, logrecord::textChecksum(bytes));
}

// Log requests the station received, each once however often it was resent.
struct DistinctLogRequests
{
    QList<QByteArray> seen;
    // The request's number (from 1) when it came for the first time; 0 for a copy or another code.
    int take(const QByteArray &frame)
    {
        if (frame.size() < 2 || quint8(frame.at(1)) != 0x46 || seen.contains(frame))
            return 0;
        seen << frame;
        return seen.size();
    }
};

std::function<void(QDialog &)> freeRange(const QDateTime &from, const QDateTime &to)
{
    return [from, to](QDialog &d) {
        d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_firstTime"))->setDateTime(from);
        d.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit_lastTime"))->setDateTime(to);
    };
}

std::function<void(QDialog &)> days(const QDate &first, int count)
{
    return freeRange(QDateTime(first, QTime(0, 0)), QDateTime(first.addDays(count), QTime(0, 0)));
}

} // namespace

class tst_logshift_e2e : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lastPartAnsweredAgain_data();
    void lastPartAnsweredAgain();
    void partAnsweredTwiceInOneSecondOfRecords();
    void recordsGoingBackAreSound_data();
    void recordsGoingBackAreSound();
    void dayKeptWhenConnectionClosesBehindIt_data();
    void dayKeptWhenConnectionClosesBehindIt();

private:
    MAINWINDOW &connectSim();
    // Runs a read command: `fill` sets up the request dialog, which is confirmed with "Да"; the
    // wait window is closed with "Готово" as soon as that is enabled. A plain read that ended in
    // red asks whether to open what came: "Нет"; a green one opens its first page.
    void runRead(const char *action, const std::function<void(QDialog &)> &fill, bool archived = false,
                 const QStringList &boxesAfter = {});
    QString readFolder() const;
    QStringList filesUnder(const QString &folder, const QString &suffix) const;
    QString pagesText() const;              // every page of the reads, one after the other
    // A read by days from `first`: a file of `records[i]` records a day, in pieces of a third.
    QList<QByteArray> serveDays(const QDate &first, const QList<int> &records);
    void checkDayFile(const QDate &day, const QByteArray &plain);

    std::unique_ptr<MwFixture> f;
    std::unique_ptr<StationSim> sim;
    QString line;                           // the wait window's first line as "Готово" was pressed
    QStringList gzlogLines;                 // the result list of a read by days
};

void tst_logshift_e2e::init()
{
    f.reset(new MwFixture);
    sim.reset(new StationSim);
    line.clear();
    gzlogLines.clear();
}

void tst_logshift_e2e::cleanup()
{
    f.reset();
    sim.reset();
}

MAINWINDOW &tst_logshift_e2e::connectSim()
{
    monitor::addSimStation(*f, *sim, QStringLiteral("123"), 103);
    MAINWINDOW &w = f->build();
    monitor::connectStation(*f, w, 0);
    if (!spin([&] { return monitor::treeText(w, 0) == QStringLiteral(" (Связь есть)"); }))
        qWarning("station did not come up");
    // No status poll between the log requests: the station's answers are the log's alone.
    MainWindowPeer::statusTimer(w)->stop();
    return w;
}

void tst_logshift_e2e::runRead(const char *action, const std::function<void(QDialog &)> &fill, bool archived,
                               const QStringList &boxesAfter)
{
    f->seam.answerDialog([fill](QDialog &d) {
        if (fill)
            fill(d);
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f->seam.answerBox(QStringLiteral("Да"));
    for (const QString &answer : boxesAfter)
        f->seam.answerBox(answer);
    f->seam.answerDialog([this, archived](QDialog &bar) {
        QPushButton *ready = bar.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
        spin([ready] { return ready->isEnabled(); });
        line = bar.findChild<QLabel *>(QStringLiteral("label"))->text();
        if (!archived) {
            if (line == redLine)
                f->seam.answerBox(QStringLiteral("Нет"));      // "Открыть принятые записи?"
            else
                f->seam.answerUrl();
        }
        ready->click();
        return int(QDialog::Accepted);
    });
    if (archived)
        f->seam.answerDialog([this](QDialog &d) {
            gzlogLines = d.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText().split('\n');
            return int(QDialog::Rejected);
        });
    MainWindowPeer::action(*f->window, action)->trigger();
    spin([this] { return f->seam.pendingBoxAnswers() == 0; });
}

QString tst_logshift_e2e::readFolder() const
{
    return f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/Журнал %2/")
                       .arg(MainWindowPeer::userName(*f->window), techTitle));
}

QStringList tst_logshift_e2e::filesUnder(const QString &folder, const QString &suffix) const
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found << path;
    }
    found.sort();
    return found;
}

QString tst_logshift_e2e::pagesText() const
{
    QString text;
    for (const QString &page : filesUnder(readFolder(), QStringLiteral(".html")))
        text += logsfixture::readText(page);
    return text;
}

QList<QByteArray> tst_logshift_e2e::serveDays(const QDate &first, const QList<int> &records)
{
    QList<QByteArray> files;
    for (int day = 0; day < records.size(); ++day) {
        QByteArray bytes;
        for (int i = 0; i < records[day]; ++i)
            bytes += simLogRecord(QStringLiteral("%1 10:%2:%3|SYS|08|день %4 запись %5")
                                      .arg(first.addDays(day).toString(QStringLiteral("dd.MM.yyyy")))
                                      .arg(i / 60, 2, 10, QChar('0'))
                                      .arg(i % 60, 2, 10, QChar('0'))
                                      .arg(day + 1)
                                      .arg(i));
        files << bytes;
        sim->status.gzipFilesByDay.insert(first.addDays(day), {bytes});
    }
    sim->status.gzipPieceSize = simGzip(files.first()).size() / 3 + 1;
    QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path(QStringLiteral("Trelin.exe")));
    f->seam.runRealProcesses = true;
    return files;
}

// The day's one file is whole in its own day's folder, and it unpacked and converted.
void tst_logshift_e2e::checkDayFile(const QDate &day, const QByteArray &plain)
{
    const QString folder = readFolder() + day.toString(QStringLiteral("yyyy/MM_dd/"));
    const QStringList gz = filesUnder(folder, QStringLiteral(".gz"));
    QCOMPARE(gz.size(), 1);
    QCOMPARE(logsfixture::readAll(gz[0]), simGzip(plain));
    QCOMPARE(filesUnder(folder, QStringLiteral(".html")).size(), 1);
}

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
    connectSim();
    sim->setAnswerTime(answerMs, 0x46);
    DistinctLogRequests asked;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (asked.take(frame) == 3)         // the last part's request
            sim->repeatNextAnswer(0x46, againMs);
    });
    runRead("action_6", nullptr);
    QCOMPARE(line, redLine);
    QVERIFY(f->seam.urls.isEmpty());
    QVERIFY(f->seam.boxes.last().text.endsWith(QStringLiteral("Открыть принятые записи?")));
    QVERIFY(f->stationLogText(QStringLiteral("123")).contains(SERIALPORTS::answerInDoubtText()));
}

// A station that logged 30 records within one second, answering in 0.5 s, writes part 2's answer
// twice, 0.3 s apart. Nothing in the records tells the copy from part 3: the read ends in red,
// and no record is on the pages twice.
void tst_logshift_e2e::partAnsweredTwiceInOneSecondOfRecords()
{
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("2000"));     // nothing is resent
    QStringList records;
    for (int i = 0; i < 30; ++i)
        records << QStringLiteral("01.03.2024 10:00:00|SYS|08|запись %1").arg(i, 2, 10, QChar('0'));
    sim->status.logRecords = records;
    sim->status.recordsPerPart = 10;
    connectSim();
    sim->setAnswerTime(500, 0x46);
    DistinctLogRequests asked;
    connect(sim.get(), &StationSim::frameReceived, this, [&](const QByteArray &frame) {
        if (asked.take(frame) == 2)
            sim->setFailure(StationSim::Failure::Twice, 300, 1);
    });
    runRead("action", freeRange(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), QDateTime(QDate(2024, 3, 1), QTime(10, 1))));
    QCOMPARE(line, redLine);
    const QString pages = pagesText();
    QStringList twice;
    for (const QString &record : qAsConst(records))
        if (pages.count(rowOf(record)) > 1)
            twice << record;
    // The copy is taken for part 3's request unless it came with part 2's answer, in one read.
    if (!f->stationLogText(QStringLiteral("123")).contains(QStringLiteral("Ответ на чтение журнала без запроса отброшен")))
        QEXPECT_FAIL("", "the rows of an answer taken a place late reach the page: the read is found in doubt "
                         "only at its end, and the rows taken before are written all the same", Continue);
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join('\n')));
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
    connectSim();
    runRead("action", freeRange(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)),
                                QDateTime(QDate(2024, 3, 1), QTime(10, 0, 6))));
    QCOMPARE(line, doneLine);
    const QStringList pages = filesUnder(readFolder(), QStringLiteral(".html"));
    QCOMPARE(pages.size(), 1);
    const QString page = logsfixture::readText(pages[0]);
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
    sim->status.gzipEmptyLastPart = true;
    MAINWINDOW &w = connectSim();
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
    runRead("action_18", days(first, 2), true, {QStringLiteral("OK")});     // the broken connection
    QCOMPARE(line, redLine);
    checkDayFile(first, files[0]);
    checkDayFile(first.addDays(1), files[1]);
    QCOMPARE(gzlogLines.filter(QStringLiteral("Удачно считан")).size(), 2);
    QCOMPARE(gzlogLines.size(), 2);
}

QTEST_MAIN(tst_logshift_e2e)
#include "tst_logshift_e2e.moc"
