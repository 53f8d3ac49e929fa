// The HTML pages of a plain log read: splitting by day, navigation, the exact page text, pages
// that come again, rows without a date, and a page that cannot be written.
#include "logs_fixture.h"

#include "frame/logrecord.h"
#include "logs/logpages.h"

#include <QtTest>

namespace {

// Builds the table row a page holds for one record of the given date: its first cell is "date
// 10:00:00", so row("01.03.2024") lands on page 2024.03.01 below, and an unparsable date such as
// "xx" leaves the row undated.
QString row(const QString &date, const QString &text = QStringLiteral("сообщение"))
{
    const QByteArray bytes = (date + QStringLiteral(" 10:00:00|MOD|08|") + text).toUtf8();
    return QStringLiteral("<tr><td>") + date + QStringLiteral(" 10:00:00</td><td>MOD</td><td>Сообщение</td><td>")
           + text + QStringLiteral("</td></tr>");
}

// The host name holds "<" and ">" so that exactPage can show that head fields are escaped
// ("pc&lt;1&gt;").
logs::LogPageHead head()
{
    logs::LogPageHead h;
    h.kindTitle = QStringLiteral("технического состояния оборудования");
    h.requestTime = QStringLiteral("12:00:00 05.03.2024");
    h.stationId = QStringLiteral("123");
    h.stationIp = QStringLiteral("10.0.0.1");
    h.hostName = QStringLiteral("pc<1>");
    h.user = QStringLiteral("ivanov");
    h.pcAddress = QStringLiteral("10.0.0.2");
    return h;
}

} // namespace

class tst_logpages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void threeDaysLinked();
    void exactPage();
    void dayAgainKeepsRows();
    void discardRemovesThisReadsPages();
    void freeRangeOnePage();
    void undatedRows();
    void tableCell_data();
    void tableCell();
    void pageNotOpened();

private:
    // Recreated in init, so each test writes under a fresh temporary folder and sees no pages from
    // an earlier test.
    QScopedPointer<QTemporaryDir> dir;
    // The last folder name is not ASCII; threeDaysLinked checks that it reaches the disk under
    // that name.
    QString folder() const { return dir->path() + QStringLiteral("/log/UserName_u/ATSid_123/Журнал x"); }
};

void tst_logpages::init()
{
    dir.reset(new QTemporaryDir);
    logsfixture::enterFolder(*dir);
}

void tst_logpages::threeDaysLinked()
{
    logs::LogPageWriter w;
    // Passing true with no name gives one page per record day; freeRangeOnePage passes false and a
    // fixed name to get a single page.
    w.start(folder(), head(), true, QString());
    // addRow returns true only when the row opens a page. The second row of the same day returns
    // false.
    QVERIFY(w.addRow(row("01.03.2024", "a")));
    QVERIFY(!w.addRow(row("01.03.2024", "b")));
    // Even after a page is opened, nothing is written until it is complete, that is, until the
    // next day starts or finish runs.
    QVERIFY(!QFileInfo::exists(folder()));      // nothing on disk before a page is complete
    QVERIFY(w.addRow(row("02.03.2024", "c")));
    QVERIFY(w.addRow(row("03.03.2024", "d")));
    w.finish();
    QCOMPARE(w.firstPageName(), QString("2024.03.01"));
    const QString p1 = logsfixture::readText(w.pagePath("2024.03.01"));
    const QString p2 = logsfixture::readText(w.pagePath("2024.03.02"));
    const QString p3 = logsfixture::readText(w.pagePath("2024.03.03"));
    QVERIFY(p1.contains("2024.03.02.html\">Следующий журнал"));
    QVERIFY(!p1.contains("Предыдущий журнал"));
    QVERIFY(p2.contains("2024.03.01.html\">Предыдущий журнал") && p2.contains("2024.03.03.html\">Следующий журнал"));
    QVERIFY(p3.contains("2024.03.02.html\">Предыдущий журнал"));
    QVERIFY(!p3.contains("Следующий журнал"));
    // Two rows of day one. The column header row uses <th>, so it is not counted.
    QCOMPARE(p1.count("<tr><td>"), 2);
    QVERIFY(p3.endsWith("</body>\n</html>\n"));
    // UTF-8 folder names on disk.
    QVERIFY(QDir(dir->path() + QStringLiteral("/log/UserName_u/ATSid_123")).entryList().contains("Журнал x"));
}

void tst_logpages::exactPage()
{
    logs::LogPageWriter w;
    w.start(folder(), head(), true, QString());
    // A real record row with checksum "00", so the comparison pins the row markup the writer
    // inserts verbatim.
    const QString r = logrecord::recordRow(QByteArray("05.03.2024 10:00:00|MOD|02|x"), QByteArray("00"));
    w.addRow(r);
    w.finish();
    const QString expected = QStringLiteral(
        "<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n"
        "<h3 align = \"center\">\"Журнал технического состояния оборудования\" на 12:00:00 05.03.2024\n</h3>\n"
        "<h4 align = \"center\">ЦАТС 123, IP-адрес 10.0.0.1</h4>\n"
        "<h4 align = \"center\">Запрошен оператором ЦАТС 123 с компьютера \"pc&lt;1&gt;\", пользователь \"ivanov\", "
        "IP-адрес 10.0.0.2, в 12:00:00 05.03.2024</h4>\n"
        "<table align = \"center\" border = \"2\" bordercolor = \"grey\" cellpadding = \"5\" cellspacing = \"2\">\n"
        "<tr><th align = \"center\"><b>Дата/время</b></th><th align = \"center\"><b>Идентификатор</b></th>"
        "<th align = \"center\"><b>Тип</b></th><th align = \"center\"><b>Сообщение</b></th></tr>\n")
        + r + QStringLiteral("\n</table>\n</body>\n</html>\n");
    // The whole page is compared: the head with the escaped host name, the header row, the row,
    // then the closing tags ending in a newline.
    QCOMPARE(logsfixture::readText(w.pagePath("2024.03.05")), expected);
}

void tst_logpages::dayAgainKeepsRows()
{
    logs::LogPageWriter w;
    w.start(folder(), head(), true, QString());
    w.addRow(row("01.03.2024", "first-a"));
    w.addRow(row("01.03.2024", "first-b"));
    w.addRow(row("02.03.2024", "second"));
    // The writer returns to day one after day two. The row is appended to the existing page, and
    // that page now links back to day two as the previous page.
    w.addRow(row("01.03.2024", "again"));
    w.finish();
    const QString p1 = logsfixture::readText(w.pagePath("2024.03.01"));
    QVERIFY(p1.contains("first-a"));
    QVERIFY(p1.contains("first-b"));
    QVERIFY(p1.contains("again"));
    QCOMPARE(p1.count("<h3"), 1);                      // one page head, the rows appended
    QVERIFY(p1.contains("2024.03.02.html\">Предыдущий журнал"));
    QVERIFY(logsfixture::readText(w.pagePath("2024.03.02")).contains("second"));

    // A new read starts its pages afresh.
    w.start(folder(), head(), true, QString());
    // Restarting on the same folder rewrites the day-one page from scratch, so rows of the earlier
    // read are gone.
    w.addRow(row("01.03.2024", "next-read"));
    w.finish();
    const QString again = logsfixture::readText(w.pagePath("2024.03.01"));
    QVERIFY(again.contains("next-read"));
    QVERIFY(!again.contains("first-a"));
}

// A read whose rows cannot be trusted leaves no page: the one written, the one being filled; the
// pages of another read beside them stay.
void tst_logpages::discardRemovesThisReadsPages()
{
    logs::LogPageWriter other;
    // A second writer with a fixed page name in a sibling folder. Its page must survive the other
    // writer's discard.
    other.start(folder() + "/other", head(), false, QStringLiteral("кадр"));
    other.addRow(row("01.03.2024", "other"));
    other.finish();

    logs::LogPageWriter w;
    w.start(folder() + "/read", head(), true, QString());
    w.addRow(row("01.03.2024", "a"));
    // Day two opening completes day one, so day one's page exists before the discard.
    w.addRow(row("02.03.2024", "b"));                  // day 1 is on disk now
    QVERIFY(QFileInfo::exists(w.pagePath("2024.03.01")));
    w.discard();
    w.finish();
    // Discard removes the read's whole folder, including the page already written, and clears
    // firstPageName.
    QVERIFY(!QFileInfo::exists(folder() + "/read"));
    QVERIFY(w.firstPageName().isEmpty());
    QVERIFY(logsfixture::readText(other.pagePath(QStringLiteral("кадр"))).contains("other"));
}

void tst_logpages::freeRangeOnePage()
{
    logs::LogPageWriter w;
    const QString name = QStringLiteral("20240301_000000__20240304_000000");
    w.start(folder(), head(), false, name);
    w.addRow(row("01.03.2024"));
    w.addRow(row("02.03.2024"));
    w.addRow(row("03.03.2024"));
    w.finish();
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{name + ".html"});
    const QString page = logsfixture::readText(w.pagePath(name));
    QCOMPARE(page.count("<tr><td>"), 3);
    // A single-page read carries no previous or next links.
    QVERIFY(!page.contains("журнал</a>"));
}

void tst_logpages::undatedRows()
{
    logs::LogPageWriter w;
    w.start(folder(), head(), true, QString());
    // "03095" rows take the date of the row before; the first of a read has none.
    w.addRow(row("xx", "03095 first"));
    w.addRow(row("02.03.2024", "dated"));
    // An undated row is placed on the page of the last dated row, 2024.03.02, not on a page of its
    // own.
    w.addRow(row("garbage", "03095 follows"));
    w.finish();
    // A row with no date before it never produces a page with an empty name.
    QVERIFY(!QFileInfo::exists(folder() + "/.html"));
    QVERIFY(logsfixture::readText(w.pagePath(logs::undatedPageName())).contains("03095 first"));
    QVERIFY(logsfixture::readText(w.pagePath("2024.03.02")).contains("03095 follows"));

    // The next read does not inherit the last record date of this one.
    w.start(folder() + "/next", head(), true, QString());
    // start resets the remembered date, so this row goes to the undated page rather than to
    // 2024.03.02.
    w.addRow(row("yy", "03095 opening"));
    w.finish();
    QVERIFY(logsfixture::readText(w.pagePath(logs::undatedPageName())).contains("03095 opening"));
    QVERIFY(!QFileInfo::exists(w.pagePath("2024.03.02")));
}

void tst_logpages::tableCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("record") << "<tr bgcolor='red'><td>01.03.2024 10:00</td><td>x</td></tr>" << "01.03.2024 10:00";
    QTest::newRow("plain") << "01.03.2024" << "01.03.2024";
    // The cell text runs from after "<td>", or from the start if there is none, up to "</td>" or
    // else up to the next ">". Here that gives "a<b".
    QTest::newRow("bare >") << "a<b>c>d" << "a<b";
    QTest::newRow("no closing cell") << "<td>abc>" << "abc";
}

void tst_logpages::tableCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(logs::htmlTableCell(text), cell);
}

void tst_logpages::pageNotOpened()
{
    // The folder is a file: the page cannot be written, the read goes on with the next page.
    logsfixture::writeAll(dir->path() + "/blocked", "x");
    logs::LogPageWriter w;
    // The path already exists as a file, so no page folder can be created beneath it.
    w.start(dir->path() + "/blocked", head(), true, QString());
    w.addRow(row("01.03.2024"));
    w.addRow(row("02.03.2024"));
    w.finish();
    // Each of the two days is reported as failed on its own. The failure of the first does not
    // stop the second page from being attempted.
    QCOMPARE(w.failedPages().size(), 2);
    // No rows are left waiting after finish, even though nothing could be written.
    QCOMPARE(w.pendingCount(), 0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_logpages)
#include "tst_logpages.moc"
