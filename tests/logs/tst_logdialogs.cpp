// The log request dialog in its four modes, the log deletion dialog and the message list:
// what they emit and in which order, the confirmation and refusal paths, date bounds, and
// that every text of the fixed forms fits; a log page and a traffic-load report as Qt's rich
// text shows them. VELMAR_SHOTS=<folder> saves their pictures there under their docs/ names.
#include "formfit_fixture.h"
#include "logs_fixture.h"
#include "look_fixture.h"

#include "frame/logrecord.h"
#include "logs/deletelogs.h"
#include "logs/gzloginfo.h"
#include "logs/loadreport/loadreport.h"
#include "logs/logpages.h"
#include "logs/logrequest.h"
#include "logs/readlogsfromats.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/scriptedseam.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTextEdit>
#include <QtTest>

// Drives the log request dialog, the deletion dialog and the message list through their widgets,
// and renders a written log page and a load report in a text browser. Each test builds its dialog,
// finds child widgets by object name and clicks buttons. A ScriptedSeam queues the answers that
// the dialogs' message boxes consume in order, and records each box's title and text. A SignalLog
// attached after construction records the order of the request signals and the last value each one
// carried. init gives every test function, and every data row, a fresh temporary folder. The one
// test that changes the station time zone setting stores "3" again at its end.
Q_DECLARE_METATYPE(QList<QDateTime>)

namespace {

// Looks a descendant up by object name. qFatal aborts the whole run when the name is absent, so
// callers never get a null pointer back and can chain calls on the result.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Every signal of the dialog, in emission order, by name.
struct SignalLog
{
    // names grows on every emission, but each field below keeps only the last value of its signal,
    // so a second click in one test overwrites them.
    QStringList names;
    QList<QVariantList> args;
    QString logName;
    QByteArray firstTime, secondTime;
    // Both start at -1, so a log where sendMessage never fired cannot pass for one that sent a
    // zero.
    int mask = -1, bitmask = -1;
    QString htmlName, rangeText, folderTitle, stationMsg;
    QList<QDateTime> dayList;

    // Only emissions after this call are seen, so anything the dialog emits while it is being
    // constructed is not recorded. The lambdas have no context object, so they run directly inside
    // the emitting call and the log is complete as soon as click() returns.
    void attach(READLOGSFROMATS &d)
    {
        QObject::connect(&d, &READLOGSFROMATS::sendDateListForBINGZIP, [this](QList<QDateTime> l) {
            names << "sendDateListForBINGZIP";
            dayList = l;
        });
        QObject::connect(&d, &READLOGSFROMATS::htmlLogName, [this](QString n) {
            names << "htmlLogName";
            htmlName = n;
        });
        QObject::connect(&d, &READLOGSFROMATS::setLastTimeRequest, [this](QString t) {
            names << "setLastTimeRequest";
            rangeText = t;
        });
        QObject::connect(&d, &READLOGSFROMATS::needSelectFoldertoSaveLog, [this](QString t, int) {
            names << "needSelectFoldertoSaveLog";
            folderTitle = t;
        });
        QObject::connect(&d, &READLOGSFROMATS::writeMsgInMainATSLog, [this](int, QString m, QString) {
            names << "writeMsgInMainATSLog";
            stationMsg = m;
        });
        QObject::connect(&d, &READLOGSFROMATS::insertLogInf, [this](QString, int, int) { names << "insertLogInf"; });
        // The fourth argument is not kept. The two byte arrays are the encoded start and end of
        // the requested range.
        QObject::connect(&d, &READLOGSFROMATS::sendMessage,
                         [this](QString n, QByteArray f, QByteArray s, int, int m, int b) {
                             names << "sendMessage";
                             logName = n;
                             firstTime = f;
                             secondTime = s;
                             mask = m;
                             bitmask = b;
                         });
    }
};

// Every text of the form that does not fit its widget, one a line.
QString fitProblems(QWidget &form)
{
    // findChildren searches recursively, so texts in nested group boxes are checked too. An empty
    // result means every text fits.
    QStringList problems;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        for (const QString &text : formfit::shownTexts(w)) {
            const QString miss = formfit::misfit(w, text);
            if (!miss.isEmpty())
                problems << miss;
        }
    }
    return problems.join('\n');
}

// Pictures are saved only when VELMAR_SHOTS is set and not empty. grab() renders the widget at its
// current size even though it is never shown.
void shoot(QWidget &w, const QString &name)
{
    const QString shots = qEnvironmentVariable("VELMAR_SHOTS");
    if (!shots.isEmpty())
        w.grab().save(shots + "/" + name + ".png");
}

} // namespace

class tst_logdialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void perDayDefault();
    void perDayRange_data();
    void perDayRange();
    void perDayArchivedKind();
    void currentDay();
    void stationDayFromRuledZone_data();
    void stationDayFromRuledZone();
    void earliestRecords();
    void freeRangeReversedAndEqual();
    void refusedConfirmation();
    void cancel();
    void datesNotBefore2000();
    void levelsFromBoxes();
    void deleteDialog();
    void deleteRefused();
    void messageList();
    void formsFit();
    void logPageRenders();
    void loadReportRenders();

private:
    // init replaces this before each test, and resetting the pointer destroys the previous
    // QTemporaryDir, which removes that folder and its files.
    QScopedPointer<QTemporaryDir> dir;
};

void tst_logdialogs::initTestCase()
{
    // Lets QList<QDateTime> serve as a QTest data column and be fetched with QFETCH in
    // perDayRange.
    qRegisterMetaType<QList<QDateTime>>();
    // A failed check in initTestCase skips every test of this class.
    QVERIFY(lookfixture::applyAppLook());
}

void tst_logdialogs::init()
{
    dir.reset(new QTemporaryDir);
    logsfixture::enterFolder(*dir);
}

void tst_logdialogs::perDayDefault()
{
    // The seam is declared before the dialog, so its queued answers are in place for every box the
    // dialog raises.
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::PerDay, "123");
    QCOMPARE(d.windowTitle(), QString("Чтение журнала ЦАТС 123 по суткам"));
    QCOMPARE(child<QComboBox>(d, "comboBox_2")->count(), 10);
    QVERIFY(!child<QGroupBox>(d, "groupBox")->isEnabled());
    QVERIFY(!child<QCheckBox>(d, "checkBox_gzip")->isEnabled());
    QVERIFY(child<QCheckBox>(d, "checkBox_gzip")->isChecked());
    SignalLog log;
    log.attach(d);
    // The answer is queued before the click, because the confirmation box is raised and answered
    // inside the click handler.
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].title, QString("Чтение журнала ЦАТС 123"));
    QCOMPARE(seam.boxes[0].text, QString("Запросить \"Журнал технического состояния оборудования\"?"));
    const QDate today = QDate::currentDate();
    // With the untouched per-day defaults, no day list is sent. The html name and range text come
    // first, and sendMessage is always last.
    QCOMPARE(log.names, QStringList({"htmlLogName", "setLastTimeRequest", "needSelectFoldertoSaveLog",
                                     "writeMsgInMainATSLog", "insertLogInf", "sendMessage"}));
    // The default per-day request spans exactly one day, from yesterday 00:00 to today 00:00.
    QCOMPARE(log.firstTime, logs::encodeLogDay(today.addDays(-1)));
    QCOMPARE(log.secondTime, logs::encodeLogDay(today));
    QCOMPARE(log.bitmask, 6);
    QCOMPARE(log.mask, 0xFF);
    QCOMPARE(log.logName, QString("APP"));
    shoot(d, "readlogsfromats_perday");
}

void tst_logdialogs::perDayRange_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("listEmitted");
    QTest::addColumn<QList<QDateTime>>("dayList");
    // For 1 to 4 March the day list holds midnight of the 2nd, 3rd and 4th: the days after the
    // first, up to and including the last. On a single day the list is still emitted, but it is
    // empty.
    const QDate d(2024, 3, 1);
    QTest::newRow("01.03-04.03") << d << d.addDays(3) << true
                                 << QList<QDateTime>{QDateTime(d.addDays(1), QTime(0, 0)),
                                                     QDateTime(d.addDays(2), QTime(0, 0)),
                                                     QDateTime(d.addDays(3), QTime(0, 0))};
    QTest::newRow("same day") << d << d << true << QList<QDateTime>{};
}

void tst_logdialogs::perDayRange()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(bool, listEmitted);
    QFETCH(QList<QDateTime>, dayList);
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::PerDay, "123");
    // The hidden times of day of the edits never matter.
    child<QDateTimeEdit>(d, "dateTimeEdit_firstTime")->setDateTime(QDateTime(first, QTime(23, 0)));
    // The last day gets 01:00 while the first gets 23:00. The expectations below use midnight
    // only, which shows the times of day are dropped.
    child<QDateTimeEdit>(d, "dateTimeEdit_lastTime")->setDateTime(QDateTime(last, QTime(1, 0)));
    SignalLog log;
    log.attach(d);
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(log.names.contains("sendDateListForBINGZIP"), listEmitted);
    // When a day list is sent, it precedes everything else, including htmlLogName.
    QCOMPARE(log.names.first(), listEmitted ? QString("sendDateListForBINGZIP") : QString("htmlLogName"));
    QCOMPARE(log.dayList, dayList);
    QCOMPARE(log.firstTime, logs::encodeLogDay(first));
    // The request always covers only the first day. For the 01.03–04.03 row it runs from 01.03
    // 00:00 to 02.03 00:00, whatever the last date is.
    QCOMPARE(log.secondTime, logs::encodeLogDay(first.addDays(1)));
    // The html name pairs the request's start and end, giving "20240301_000000__20240302_000000"
    // for the first row.
    QCOMPARE(log.htmlName, first.toString("yyyyMMdd") + "_000000__" + first.addDays(1).toString("yyyyMMdd") + "_000000");
    // Unlike the request itself, the range text names the user's full span, so the first row reads
    // from 01.03.2024 to 04.03.2024.
    QCOMPARE(log.rangeText, QString("c %1 00:00:00 по %2 00:00:00").arg(first.toString("dd.MM.yyyy"),
                                                                       last.toString("dd.MM.yyyy")));
}

void tst_logdialogs::perDayArchivedKind()
{
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::PerDay, "123");
    child<QComboBox>(d, "comboBox_2")->setCurrentIndex(6);     // "STD_ERR архивный"
    // The archived kind locks the start date to today, and the request then starts on that day.
    QVERIFY(!child<QDateTimeEdit>(d, "dateTimeEdit_firstTime")->isEnabled());
    QCOMPARE(child<QDateTimeEdit>(d, "dateTimeEdit_firstTime")->date(), QDate::currentDate());
    SignalLog log;
    log.attach(d);
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(log.logName, QString("STD_ERR"));
    QCOMPARE(log.bitmask, 22);
    QCOMPARE(log.firstTime, logs::encodeLogDay(QDate::currentDate()));
    // The folder prompt's title is the combo entry's text, while sendMessage gets the kind name
    // without the suffix.
    QCOMPARE(log.folderTitle, QString("STD_ERR архивный"));
}

void tst_logdialogs::currentDay()
{
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::CurrentDay, "123");
    QCOMPARE(d.windowTitle(), QString("Чтение журнала ЦАТС 123 за текущие сутки"));
    QVERIFY(child<QDateTimeEdit>(d, "dateTimeEdit_firstTime")->text().endsWith("00:00:00"));
    QVERIFY(!child<QDateTimeEdit>(d, "dateTimeEdit_lastTime")->isEnabled());
    // Current-day mode offers three kinds instead of ten, shows midnight as the start and locks
    // the end.
    QCOMPARE(child<QComboBox>(d, "comboBox_2")->count(), 3);
    SignalLog log;
    log.attach(d);
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(log.bitmask, 0);
    QCOMPARE(log.mask, 31);
    // The expected station clock is UTC plus three hours, the zone in force while the setting
    // holds "3".
    const QDateTime station = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    // The last three bytes of the encoded start are zero, matching the 00:00:00 the start edit
    // shows. The first three must match the station's date.
    QCOMPARE(log.firstTime.mid(3), QByteArray(3, '\0'));
    QCOMPARE(log.firstTime.left(3), logs::encodeLogTime(station).left(3));
    QVERIFY(!log.names.contains("sendDateListForBINGZIP"));
}

void tst_logdialogs::stationDayFromRuledZone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("zone");
    // Text that is not a number, empty text, and the out-of-range values 20 and -15 all fall back
    // to 3. The -12 and 14 rows show that both of those ends are accepted as they are.
    for (const char *refused : {"abc", "1e9", "", "20", "-15"})
        QTest::newRow(qPrintable(QString("'%1' refused").arg(refused))) << refused << 3;
    QTest::newRow("-12") << "-12" << -12;
    QTest::newRow("14") << "14" << 14;
}

// The request dialog reads the station's time with the zone the settings rule gives: a refused
// value is 3 h, never the 0 or 20 h its raw text would read as.
void tst_logdialogs::stationDayFromRuledZone()
{
    QFETCH(QString, stored);
    QFETCH(int, zone);
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), stored);
    // The shifted time is rebuilt as UTC so its wall-clock reading can be compared with the edit's
    // value, which is relabelled as UTC below. This keeps the machine's local zone out of the
    // comparison.
    const auto stationNow = [zone] {
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(zone * 3600);
        return QDateTime(t.date(), t.time(), Qt::UTC);
    };
    platform::ScriptedSeam seam;
    // A free range ends at the station's present.
    {
        const QDateTime before = stationNow();
        READLOGSFROMATS d(nullptr, logs::FreeRange, "123");
        const QDateTime shown = child<QDateTimeEdit>(d, "dateTimeEdit_lastTime")->dateTime();
        const QDateTime last(shown.date(), shown.time(), Qt::UTC);
        // The reading is taken between two clock samples, with one second of slack on each side
        // for rounding to whole seconds.
        QVERIFY2(last >= before.addSecs(-1) && last <= stationNow().addSecs(1), qPrintable(last.toString()));
    }
    // The current day is the station's day.
    const QDate dayBefore = stationNow().date();
    READLOGSFROMATS d(nullptr, logs::CurrentDay, "123");
    SignalLog log;
    log.attach(d);
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    const QDate dayAfter = stationNow().date();
    // Either day is accepted, in case the station's midnight passes between the two samples.
    QVERIFY(log.firstTime.left(3) == logs::encodeLogDay(dayBefore).left(3)
            || log.firstTime.left(3) == logs::encodeLogDay(dayAfter).left(3));
    // Stores "3" again so later tests that expect a three-hour offset are unaffected. A failed
    // check above returns before this line and leaves the row's value stored.
    Singleton<SettingsService>::instance()->setSettings(QStringLiteral("MSK_timeZone"), "3");
}

void tst_logdialogs::earliestRecords()
{
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::EarliestRecords, "123");
    QCOMPARE(d.windowTitle(), QString("Чтение самых ранних записей журнала ЦАТС 123"));
    SignalLog log;
    log.attach(d);
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    // Earliest-records mode sends a fixed start value that the date edits do not affect.
    QCOMPARE(log.firstTime, QByteArray::fromHex("000101000000"));
    QCOMPARE(log.bitmask, 1);
    // The message sent to the station's main log names the requested kind.
    QVERIFY(log.stationMsg.contains("Запрошен \"Журнал технического состояния оборудования\""));
}

void tst_logdialogs::freeRangeReversedAndEqual()
{
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::FreeRange, "123");
    QCOMPARE(d.windowTitle(), QString("Чтение журнала ЦАТС 123"));
    shoot(d, "readlogsfromats");
    auto *first = child<QDateTimeEdit>(d, "dateTimeEdit_firstTime");
    auto *last = child<QDateTimeEdit>(d, "dateTimeEdit_lastTime");
    first->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(10, 0, 1)));
    // The start is one second after the end. The confirmation is asked first, so the error box is
    // the second box, nothing is emitted, and the dialog stays open with result 0.
    last->setDateTime(QDateTime(QDate(2024, 3, 2), QTime(10, 0, 0)));
    SignalLog log;
    log.attach(d);
    seam.answerBox("Да");
    seam.answerBox("OK");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(seam.boxes.size(), 2);
    QCOMPARE(seam.boxes[1].title, QString("Ошибка"));
    QCOMPARE(seam.boxes[1].text, QString("Начальное время больше чем конечное!"));
    QVERIFY(log.names.isEmpty());
    QCOMPARE(d.result(), 0);

    // Equal bounds are accepted, and free-range mode keeps the seconds in both the html name and
    // the range text.
    first->setDateTime(last->dateTime());
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(log.firstTime, log.secondTime);
    QCOMPARE(log.bitmask, 0);
    QCOMPARE(log.htmlName, QString("20240302_100000__20240302_100000"));
    QCOMPARE(log.rangeText, QString("c 02.03.2024 10:00:00 по 02.03.2024 10:00:00"));
}

void tst_logdialogs::refusedConfirmation()
{
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::FreeRange, "123");
    SignalLog log;
    log.attach(d);
    // Answering "Нет" emits nothing and leaves the dialog open, so the next click asks again and a
    // "Да" then completes the request.
    seam.answerBox("Нет");
    child<QPushButton>(d, "pushButton")->click();
    QVERIFY(log.names.isEmpty());
    QCOMPARE(seam.boxes.size(), 1);
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton")->click();
    QCOMPARE(seam.boxes.size(), 2);
    QCOMPARE(log.names.last(), QString("sendMessage"));
}

void tst_logdialogs::cancel()
{
    platform::ScriptedSeam seam;
    READLOGSFROMATS d(nullptr, logs::FreeRange, "123");
    SignalLog log;
    log.attach(d);
    // Cancelling closes the dialog without raising any box.
    child<QPushButton>(d, "pushButton_2")->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(log.names.isEmpty());
    QVERIFY(seam.boxes.isEmpty());
}

void tst_logdialogs::datesNotBefore2000()
{
    // No seam is needed here, because setting a date raises no box.
    READLOGSFROMATS d(nullptr, logs::FreeRange, "123");
    auto *first = child<QDateTimeEdit>(d, "dateTimeEdit_firstTime");
    // The edits refuse dates before 2000. The deletion edit clamps to exactly 1 January 2000,
    // while the request edit is only required to stay on or after it.
    first->setDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 0)));
    QVERIFY(first->date() >= QDate(2000, 1, 1));
    deletelogs del;
    auto *day = child<QDateTimeEdit>(del, "dateTimeEdit");
    day->setDate(QDate(1999, 5, 5));
    QCOMPARE(day->date(), QDate(2000, 1, 1));
}

void tst_logdialogs::levelsFromBoxes()
{
    READLOGSFROMATS d(nullptr, logs::FreeRange, "123");
    QCOMPARE(d.levelFilterMask(), 31);
    for (const char *name : {"checkBox_1", "checkBox_2", "checkBox_3", "checkBox_4", "checkBox_5"})
        child<QCheckBox>(d, name)->setChecked(false);
    child<QCheckBox>(d, "checkBox_7")->setChecked(true);
    QCOMPARE(d.levelFilterMask(), 64);
    QCOMPARE(d.levelFilterText(), QString("Подр.отлад.инфо.;"));
}

void tst_logdialogs::deleteDialog()
{
    platform::ScriptedSeam seam;
    deletelogs d;
    QCOMPARE(d.windowTitle(), QString("Удаление журналов ЦАТС"));
    auto *day = child<QDateTimeEdit>(d, "dateTimeEdit");
    // The deletion day starts at yesterday and cannot be set later than today.
    QCOMPARE(day->date(), QDate::currentDate().addDays(-1));
    QCOMPARE(day->displayFormat(), QString("dd.MM.yyyy"));
    shoot(d, "deletelogs");
    day->setDate(QDate::currentDate().addDays(1));
    QVERIFY(day->date() <= QDate::currentDate());

    QSignalSpy spy(&d, &deletelogs::sendRequestForDel);
    // Index 1 selects the kind sent as "SipServer", the signal's first argument. The chosen day is
    // the second argument.
    child<QComboBox>(d, "comboBox_2")->setCurrentIndex(1);
    day->setDate(QDate(2024, 3, 5));
    seam.answerBox("Да");
    child<QPushButton>(d, "pushButton_request")->click();
    seam.answerBox("Да");
    // Each confirmed click emits once, so two clicks give two signals, and each click raises its
    // own confirmation box.
    child<QPushButton>(d, "pushButton_request")->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[0][0].toString(), QString("SipServer"));
    QCOMPARE(spy[0][1].toDate(), QDate(2024, 3, 5));
    QCOMPARE(seam.boxes[0].title, QString("Удаление журнала ЦАТС"));
    QCOMPARE(seam.boxes[0].text, QString("Вы уверены?"));
}

void tst_logdialogs::deleteRefused()
{
    platform::ScriptedSeam seam;
    deletelogs d;
    QSignalSpy spy(&d, &deletelogs::sendRequestForDel);
    // Refusing the confirmation emits no deletion request.
    seam.answerBox("Нет");
    child<QPushButton>(d, "pushButton_request")->click();
    QCOMPARE(spy.size(), 0);
}

void tst_logdialogs::messageList()
{
    // Each string becomes one block, and its markup is rendered, so the plain text loses the tags.
    GZLOGINFO three(nullptr, {"a <b>Файл принят успешно</b>", "b", "c"}, "Чтение журнала x ЦАТС 123");
    QCOMPARE(three.windowTitle(), QString("Чтение журнала x ЦАТС 123"));
    auto *text = child<QTextEdit>(three, "textEdit");
    QCOMPARE(text->document()->blockCount(), 3);
    QCOMPARE(text->document()->firstBlock().text(), QString("a Файл принят успешно"));
    GZLOGINFO shown(nullptr,
                    {"2024/03_01/20240305_120000/0.html Удачно считан",
                     "2024/03_01/20240305_120000/1.log Ошибка на этапе проверки контрольной суммы",
                     "2024/03_01/20240305_120000/1.log Ошибка на этапе преобразования журнала",
                     "2024/03_01/20240305_120000/2.gz Ошибка на этапе распаковки"},
                    "Чтение журнала технического состояния оборудования ЦАТС 123");
    // The widget is resized before grabbing, since the picture takes the widget's current size.
    shown.resize(600, 300);
    shoot(shown, "gzloginfo");
    // An empty list shows the placeholder text instead of an empty editor.
    GZLOGINFO empty(nullptr, {}, "t");
    QCOMPARE(child<QTextEdit>(empty, "textEdit")->toPlainText(), QString("Журнал пуст"));
}

void tst_logdialogs::formsFit()
{
    // Both forms are checked together, and every misfit text is printed if any are found.
    READLOGSFROMATS perDay(nullptr, logs::PerDay, "888");
    QString problems = fitProblems(perDay);
    deletelogs del;
    problems += fitProblems(del);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void tst_logdialogs::logPageRenders()
{
    // A generated page, as Qt's rich text shows it: the rows keep their colours and cells.
    logs::LogPageHead head{"технического состояния оборудования", "12:00:00 05.03.2024", "123", "127.0.0.1",
                           "operator-pc", "ivanov", "10.0.0.2"};
    logs::LogPageWriter w;
    w.start(dir->path() + "/pages", head, true, QString());
    // Records are turned into KOI8-R bytes before their checksum is computed, because the checksum
    // and the row are both built from those bytes.
    QTextCodec *koi8 = QTextCodec::codecForName("KOI8-R");
    const char *records[] = {"04.03.2024 23:59:00|SYS|16|Смена суток",
                             "05.03.2024 10:00:00|FXS001|08|Попытка установления связи между <FXS001> и <FXS002>",
                             "05.03.2024 10:00:05|FXS001|02|Ошибка линии",
                             "05.03.2024 10:01:00|SYS|04|Температура выше нормы",
                             "05.03.2024 10:02:00|SYS|01|Отказ блока",
                             "05.03.2024 10:03:00|SYS|08|Запись с неверной контрольной суммой"};
    int n = 0;
    for (const char *r : records) {
        const QByteArray bytes = koi8->fromUnicode(QString::fromUtf8(r));
        // n is incremented before the comparison, so only the sixth record gets the sum "00"
        // instead of its computed one.
        const QByteArray sum = ++n == 6 ? QByteArray("00") : logrecord::textChecksum(bytes);
        w.addRow(logrecord::recordRow(bytes, sum));
    }
    w.finish();
    // The page for 5 March must colour at least one row orange and link to the page for 4 March.
    const QString page = logsfixture::readText(w.pagePath("2024.03.05"));
    QVERIFY(page.contains("bgcolor='orange'"));
    QVERIFY(page.contains("2024.03.04.html\">Предыдущий журнал"));
    QTextBrowser view;
    view.resize(860, 420);
    view.setHtml(page);
    // Rendering through QTextBrowser shows the rows survive as text Qt's rich text can display.
    QVERIFY(view.toPlainText().contains("Отказ блока"));
    shoot(view, "logpage");
}

void tst_logdialogs::loadReportRenders()
{
    // Two hours of a connection log in half-hour intervals: a call every seven minutes from
    // 10:02, 1-5 minutes long, on four line pairs in turn.
    QByteArray log;
    int line = 0;
    // Each line reads "NNNN | dd.MM.yyyy hh:mm:ss | 005 | code | text", with the line counter
    // padded to 4 digits and the code to 8. The first line is "0001 | 12.03.2026 10:02:00 | 005 |
    // 00022004 | …".
    const auto add = [&](const QDateTime &t, int code, const QString &text) {
        log += QStringLiteral("%1 | %2 | 005 | %3 | %4\n")
                   .arg(++line, 4, 10, QLatin1Char('0'))
                   .arg(t.toString("dd.MM.yyyy hh:mm:ss"))
                   .arg(code, 8, 10, QLatin1Char('0'))
                   .arg(text)
                   .toUtf8();
    };
    const QDateTime first(QDate(2026, 3, 12), QTime(10, 2, 0));
    // There are 16 calls, starting 7 minutes apart, so the last starts at 11:47. Each lasts 60 +
    // (i·37) mod 240 seconds, for example 60 s for call 0 and 97 s for call 1. No call exceeds 299
    // s, so all calls end before 12:00.
    for (int i = 0; i < 16; ++i) {
        // Pairs rotate through FXS001/FXS005 to FXS004/FXS008. The angle brackets are written
        // already escaped as &lt; and &gt;.
        const QString pair = QStringLiteral("&lt;FXS%1&gt; и &lt;FXS%2&gt;")
                                 .arg(i % 4 + 1, 3, 10, QLatin1Char('0'))
                                 .arg(i % 4 + 5, 3, 10, QLatin1Char('0'));
        const QDateTime attempt = first.addSecs(i * 7 * 60);
        const QDateTime end = attempt.addSecs(60 + (i * 37) % 240);
        // Each call writes four records: the attempt, the connection 10 seconds later, and two end
        // records at the same moment.
        add(attempt, 22004, "Попытка установления связи между " + pair + ", номер &lt;20" + QString::number(i % 4 + 5) + "&gt;");
        add(attempt.addSecs(10), 22005, "Установлена связь между " + pair);
        add(end, 22020, "Вызов между " + pair + " завершен абонентом");
        add(end, 22006, "Вызов между " + pair + " завершен");
    }
    QFile in(dir->filePath("connections.log"));
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(log) == log.size());
    in.close();
    const QByteArray inPath = QFile::encodeName(in.fileName());
    const QByteArray outPath = QFile::encodeName(dir->filePath("report.html"));
    // Progress output from the report builder goes to /dev/null. The echo stream is unset before
    // fclose, so the builder is never left holding a closed stream.
    FILE *echo = fopen("/dev/null", "w");
    QVERIFY(echo);
    loadReportSetEchoStream(echo);
    // The char pointers stay valid because inPath and outPath outlive the call. The times are read
    // in the machine's local zone, the same zone the log text was written in.
    const LoadReportRequest request{inPath.constData(), outPath.constData(),
                                    QDateTime(first.date(), QTime(10, 0)).toSecsSinceEpoch(),
                                    QDateTime(first.date(), QTime(12, 0)).toSecsSinceEpoch(),
                                    QDateTime(first.date(), QTime(12, 5)).toSecsSinceEpoch(), 109};
    const int32_t rc = buildLoadReport(request);
    loadReportSetEchoStream(nullptr);
    fclose(echo);
    // The report is read only after the builder returns 0.
    QCOMPARE(rc, 0);

    QTextBrowser view;
    view.resize(1500, 1100);
    view.setHtml(logsfixture::readText(dir->filePath("report.html")));
    // "FXS8" can come only from the fourth pair's second line, so its presence shows that data
    // from the later calls reaches the report.
    QVERIFY(view.toPlainText().contains("FXS8"));
    shoot(view, "loadreport");
}

// QTEST_MAIN creates the application object the widget tests need, then runs every private slot in
// declaration order.
QTEST_MAIN(tst_logdialogs)
#include "tst_logdialogs.moc"
