// Log reads end to end through a slow spell of the station's log function: requests resent,
// copies answered late. A program of its own, as the spell takes its time.
#include "logse2e_fixture.h"

using namespace logse2e;

class tst_logslowspell_e2e : public LogReadTest
{
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }
    void slowSpell_data();
    void slowSpell();
};

// The log function of a station turns slow for a spell (answers at 0.1 s, then 2.8 s for three
// requests, then 0.1 s again) during a records read and a read by days: whatever the link makes of
// it, nothing lands twice or in the wrong place. The read completes with every record and every
// day whole, or ends in red keeping only what came whole (records in order, once each; whole days;
// no page of a records read in doubt).
void tst_logslowspell_e2e::slowSpell_data()
{
    QTest::addColumn<bool>("byDays");
    QTest::newRow("records") << false;
    QTest::newRow("by days") << true;
}

void tst_logslowspell_e2e::slowSpell()
{
    QFETCH(bool, byDays);
    // Four waits of 1 s outlast a 2.8 s answer: the station is not given up, its requests are resent.
    f->setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    readWaitMs = 120000;
    const QDate first = QDate::currentDate().addDays(-3);
    QList<QByteArray> files;
    QStringList records;
    if (byDays) {
        files = serveDays(first, {40, 40, 40});
        sim->status.gzipPieceSize = simGzip(files[0]).size() / 3 + 1;
    } else {
        for (int i = 0; i < 12; ++i)
            records << QStringLiteral("01.03.2024 10:%1:00|SYS|08|запись %2").arg(i, 2, 10, QChar('0')).arg(i);
        sim->status.logRecords = records;
        sim->status.recordsPerPart = 2;
    }
    MAINWINDOW &w = connectSim();
    MainWindowPeer::statusTimer(w)->stop();
    sim->setAnswerTime(100, 0x46);
    requests::onDistinct(*sim, 0x46, 3, [&] { sim->setAnswerTime(2800, 0x46); });
    requests::onDistinct(*sim, 0x46, 6, [&] { sim->setAnswerTime(100, 0x46); });
    bool done = false;
    bool inDoubt = false;
    beforeReady = [&](const QString &line) {
        done = line == QStringLiteral("Чтение журнала ЦАТС 123 завершено");
        inDoubt = seen.label5 == SERIALPORTS::answerInDoubtText();
        if (byDays)
            return;
        if (inDoubt) {
            f->seam.answerBox(QStringLiteral("OK"));        // nothing of it was kept
            return;
        }
        if (!done)
            f->seam.answerBox(QStringLiteral("Да"));     // open what came, knowing it is partial
        f->seam.answerUrl();
    };
    if (byDays)
        runRead("action_18", days(first, 3), false, true);
    else
        runRead("action", [](QDialog &d) {
            d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
            d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
        }, false, false, {}, nullptr);
    QVERIFY(seen.finished);
    QVERIFY2(done || seen.label1 == QString("<font style='color:red'>Чтение журнала ЦАТС 123 прервано</font>"),
             qPrintable(seen.label1));
    if (!byDays) {
        const QStringList pages = stationPages();
        if (inDoubt) {      // its rows may be another request's: no page of it stays
            QVERIFY2(pages.isEmpty(), qPrintable(pages.join('\n')));
            return;
        }
        QCOMPARE(pages.size(), 1);
        const QString page = logsfixture::readText(pages[0]);
        int shown = 0;
        while (shown < records.size() && page.contains(rowOf(records[shown])))
            ++shown;
        QCOMPARE(page.count("<tr><td>"), shown);        // each once, none after a gap
        if (done)
            QCOMPARE(shown, records.size());
        else    // a page of a read in red opens only after the operator was told
            QVERIFY(f->seam.boxes.last().text.endsWith("Открыть принятые записи?"));
        for (int i = 0; i < shown; ++i)
            QCOMPARE(page.count(QStringLiteral("запись %1 <").arg(i)), 1);
        return;
    }
    const QString folder = readFolder(techTitle);
    int whole = 0;
    for (int day = 0; day < 3; ++day) {
        const QString dayFolder = folder + first.addDays(day).toString("yyyy/MM_dd/");
        if (filesUnder(dayFolder, ".gz").isEmpty())
            continue;
        checkDayFile(folder, first.addDays(day), files[day]);
        ++whole;
    }
    if (done)
        QCOMPARE(whole, 3);
    QCOMPARE(gzlogLines.filter("Удачно считан").size(), whole);
    QCOMPARE(gzlogLines.filter("не получен").size(), 3 - whole);
}

QTEST_MAIN(tst_logslowspell_e2e)
#include "tst_logslowspell_e2e.moc"
