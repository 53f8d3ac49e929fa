// The clock label and the daily removal of old operator action logs.

#include "mw_fixture.h"

#include <QLabel>
#include <QtTest>

namespace {

// Builds the file name the daily operator log has for the day `daysAgo` days before today, as
// year_month_day with an .html suffix; 0 gives today's log and 31 the day a 31-day life still
// keeps.
QString dailyLogName(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".html");
}

// Operator action logs live in this subfolder of the fixture's folder, one file per day.
QString operatorLogFolder(MwFixture &f)
{
    return f.path(QStringLiteral("log/user/Журнал действий операторов/"));
}

// QVERIFY here returns only from this helper on failure, so the calling test carries on with the
// file possibly missing.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html></html>\n");
}

} // namespace

class TestHousekeeping : public QObject
{
    Q_OBJECT

private slots:
    void oldLogsRemoved_data();
    void oldLogsRemoved();
    void notBeforeADay();
    void clockShown();
};

// The life is a text setting, so bad values can be given as written; the two flags say whether the
// logs from 31 and 32 days ago must survive.
void TestHousekeeping::oldLogsRemoved_data()
{
    QTest::addColumn<QString>("lifeTime");
    QTest::addColumn<bool>("day31Kept");
    QTest::addColumn<bool>("day32Kept");

    QTest::newRow("31 days") << "31" << true << false;
    QTest::newRow("longer life") << "40" << true << true;
    QTest::newRow("shorter life") << "20" << false << false;
    // A life that is not a positive number keeps the default, never wipes the history.
    QTest::newRow("zero") << "0" << true << false;
    QTest::newRow("negative") << "-5" << true << false;
    QTest::newRow("not a number") << "abc" << true << false;
}

// Cleanup is timed by the clock slot, so the test backdates the last cleanup and calls that slot
// once.
void TestHousekeeping::oldLogsRemoved()
{
    QFETCH(QString, lifeTime);
    QFETCH(bool, day31Kept);
    QFETCH(bool, day32Kept);

    MwFixture f;
    f.setSetting(QStringLiteral("userLog_lifeTime"), lifeTime);
    MAINWINDOW &w = f.build();

    const QString folder = operatorLogFolder(f);
    QVERIFY(QDir().mkpath(folder));
    const QStringList others = {
        dailyLogName(400).replace(QStringLiteral(".html"), QStringLiteral(".txt")),   // another kind
        QStringLiteral("2001_01_01_copy.html"),                                       // not a daily log name
        QStringLiteral("notes.html"),
    };
    for (const QString &name : others + QStringList({dailyLogName(31), dailyLogName(32)}))
        touch(folder + name);

    // One second over a day (86400 s), just enough for the slot to run the cleanup.
    MainWindowPeer::lastLogCleanup(w) = QDateTime::currentDateTime().addSecs(-86401);
    QMetaObject::invokeMethod(&w, "slotOutputMainTime");

    QCOMPARE(QFile::exists(folder + dailyLogName(31)), day31Kept);
    QCOMPARE(QFile::exists(folder + dailyLogName(32)), day32Kept);
    for (const QString &name : others)
        QVERIFY2(QFile::exists(folder + name), qPrintable(name));
    QVERIFY(QFile::exists(folder + dailyLogName(0)));   // today's log, written by the window
    // A cleanup that ran resets the timestamp to now; five seconds covers a slow run.
    QVERIFY(MainWindowPeer::lastLogCleanup(w).secsTo(QDateTime::currentDateTime()) < 5);

    QFile mainLog(Singleton<MainLog>::instance()->currentFile());
    QVERIFY(mainLog.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(mainLog.readAll());
    // Each removal is reported in the main log by file name, so the message is there exactly when
    // the 32-day log went.
    QCOMPARE(text.contains(QStringLiteral("'%1' выполнено успешно").arg(dailyLogName(32))), !day32Kept);
}

void TestHousekeeping::notBeforeADay()
{
    MwFixture f;
    MAINWINDOW &w = f.build();
    const QString folder = operatorLogFolder(f);
    QVERIFY(QDir().mkpath(folder));
    touch(folder + dailyLogName(100));

    // 86000 seconds is under a day, so no cleanup runs and even a 100-day-old log stays.
    MainWindowPeer::lastLogCleanup(w) = QDateTime::currentDateTime().addSecs(-86000);
    QMetaObject::invokeMethod(&w, "slotOutputMainTime");
    QVERIFY(QFile::exists(folder + dailyLogName(100)));
}

void TestHousekeeping::clockShown()
{
    MwFixture f;
    MAINWINDOW &w = f.build();
    auto *clock = w.findChild<QLabel *>(QStringLiteral("curTime"));
    // QTRY_VERIFY polls until the clock first shows text; the shown time must parse in this exact
    // format and be within two seconds of now.
    QTRY_VERIFY(!clock->text().isEmpty());
    const QDateTime shown = QDateTime::fromString(clock->text(), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    QVERIFY(shown.isValid());
    QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 2);
    const QString first = clock->text();
    QTRY_VERIFY_WITH_TIMEOUT(clock->text() != first, 3000);   // it runs
}

QTEST_MAIN(TestHousekeeping)
#include "tst_housekeeping.moc"
