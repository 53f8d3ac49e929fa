// Traffic-load report: input recognition, call list, statistics and the HTML report, with the
// golden report of a small log compared byte for byte.

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "logs/loadreport/loadreport.h"
#include "logs/loadreport/loadreport_p.h"

namespace {

void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Local time of "dd.MM.yyyy hh:mm:ss".
int64_t at(const char *text)
{
    struct tm tm;
    // Zeroing the whole struct keeps fields that sscanf does not fill, such as the weekday and any
    // zone fields, from passing stack garbage into mktime.
    memset(&tm, 0, sizeof tm);
    // Fields are read day first, matching the log's "dd.MM.yyyy" order. The month and year need
    // adjusting before mktime.
    sscanf(text, "%d.%d.%d %d:%d:%d", &tm.tm_mday, &tm.tm_mon, &tm.tm_year, &tm.tm_hour,
           &tm.tm_min, &tm.tm_sec);
    // struct tm counts months from 0 and years from 1900. For example, "12.03.2026" becomes tm_mon
    // 2 and tm_year 126.
    tm.tm_mon -= 1;
    tm.tm_year -= 1900;
    // -1 lets mktime decide from the current TZ whether daylight saving applies. Summer dates in
    // Europe/Berlin then get their one-hour-later offset, not the winter one.
    tm.tm_isdst = -1;
    return (int64_t)mktime(&tm);
}

// Running number for logLine. init and lineRecognition_data reset it, so each test's log starts at
// 0001.
int lineNumber = 0;

// The attribute makes the compiler check the variadic arguments against the format string, as it
// does for printf.
QByteArray format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
QByteArray format(const char *fmt, ...)
{
    // Output longer than 255 bytes is cut by vsnprintf. Callers only format short prefixes, names
    // and markers with it.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return QByteArray(buf);
}

// One converted log line: number, date, level, 8-digit code, text.
QByteArray logLine(const QByteArray &when, int code, const QByteArray &text)
{
    return format("%04d | %s | 005 | %08d | ", ++lineNumber, when.constData(), code) + text + '\n';
}

QByteArray field(const QByteArray &text)
{
    // Names appear in the converted log between HTML-escaped angle brackets. The parser reads its
    // fields between these markers, which is why an empty pair "&lt;&gt;" is refused in
    // lineRecognition_data.
    return QByteArray("&lt;") + text + "&gt;";
}

// The line of an event between a and b, worded as the converter words it.
QByteArray logEvent(const QByteArray &when, int code, const QByteArray &a, const QByteArray &b)
{
    const QByteArray pair = field(a) + " - " + field(b);
    // Each case builds the wording the parser expects for its code. Only 22004 and 22007 carry a
    // third field: "200" and "12.5", which lineRecognition expects as the third text.
    switch (code) {
    case 22004:
        return logLine(when, code, "Попытка установления связи между " + field(a) + " и " + field(b)
                                       + ", номер " + field("200"));
    case 22005:
        return logLine(when, code, "Установлена связь между " + field(a) + " и " + field(b));
    case 22020:
        return logLine(when, code, "Вызов " + pair + " завершен абонентом");
    case 22006:
        return logLine(when, code, "Вызов " + pair + " завершен");
    case 22007:
        return logLine(when, code, "Вызов " + pair + " завершен, длительность " + field("12.5"));
    case 22019:
        return logLine(when, code, "Вызываемый канал занят: " + pair);
    case 22001:
        return logLine(when, code, "Вызов " + pair + " завершен без ответа");
    case 22017:
        return logLine(when, code, "Вызов " + pair + " принудительно завершен сервером");
    // Codes with no wording of their own, such as 22010 in sameAsLineByLineReading, get a generic
    // sentence.
    default:
        return logLine(when, code, "Событие " + pair);
    }
}

// A call answered and ended by the subscriber: attempt 10 s before the answer.
QByteArray answeredCall(const QByteArray &attempt, const QByteArray &answer, const QByteArray &end,
                        const QByteArray &a, const QByteArray &b)
{
    // The four lines must come in this order: attempt, answer, end by the subscriber (22020), then
    // 22006 at the end time. The events test shows 22006 only closes a call already in 22020,
    // 22017 or 22018. The answered time runs from answer to end, so 10:10:10 to 10:12:10 counts
    // 120 s of load.
    return logEvent(attempt, 22004, a, b) + logEvent(answer, 22005, a, b) + logEvent(end, 22020, a, b)
           + logEvent(end, 22006, a, b);
}

QString errorText()
{
    // The buffer has the library's text size. An empty QString means no error was recorded, which
    // goldenReport expects after success.
    char buf[LOAD_REPORT_TEXT_SIZE];
    return QString::fromUtf8(loadReportErrorText(buf));
}

// Cell texts of the row labelled `label` that follows `anchor`, "&nbsp;|&nbsp;" shown as "|".
QStringList rowCells(const QByteArray &html, const QByteArray &anchor, const QByteArray &label)
{
    // The label is searched only after the anchor, so the same label in an earlier table, such as
    // the CALLS row of another channel, is not picked.
    int from = html.indexOf(anchor);
    if (from < 0)
        return {QStringLiteral("no anchor")};
    from = html.indexOf(label, from);
    if (from < 0)
        return {QStringLiteral("no label")};
    // Skipping past the label keeps the label cell itself out of the captured cells.
    from += label.size();
    int end = html.indexOf("</tr>", from);
    const QString row = QString::fromUtf8(html.mid(from, end - from));
    QStringList cells;
    // The pattern captures cells whose text holds no further tags. It is static so it is compiled
    // once for all calls.
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>([^<]*)</td>"));
    for (auto it = cell.globalMatch(row); it.hasNext();)
        cells << it.next().captured(1).replace(QStringLiteral("&nbsp;|&nbsp;"), QStringLiteral("|"));
    return cells;
}

// The FXS1 cell spans two rows, so the CALLS and LOAD rows searched after it belong to channel
// FXS1.
const QByteArray FXS1 = "<td rowspan=\"2\">FXS1</td>";
const QByteArray CALLS = "<td>Кол-во вызовов *</td>";
const QByteArray LOAD = "<td>Нагрузка (с | Эрл)</td>";

} // namespace

// QtTest runs each private slot as a test function in declaration order. A slot's _data twin
// supplies its rows, and init runs before every row.
class tst_loadreport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void goldenReport();
    void rounding_data();
    void rounding();
    void intervalCodes_data();
    void intervalCodes();
    void noEventLinesAfterFullEcho();
    void callLimit();
    void channelNames_data();
    void channelNames();
    void unknownChannelAbortsReport();
    void numberFields_data();
    void numberFields();
    void lineRecognition_data();
    void lineRecognition();
    void shortLineIgnoresStaleBytes();
    void events();
    void sameAsLineByLineReading();
    void callSpreadOverColumns();
    void columnLimit();
    void e1Fill_data();
    void e1Fill();
    void busyHour_data();
    void busyHour();
    void daylightSavingSeasons_data();
    void daylightSavingSeasons();
    void outOfOrderCallAddsNoLoad();
    void errorTextIsBounded();
    void outputFailures();

private:
    // Runs the generator over `log`; the report lands in `html`, the echo in echo.txt.
    int32_t run(const QByteArray &log, int64_t start, int64_t stop, int32_t code,
                QByteArray *html = nullptr);
    QByteArray echoed() const;

    // One temporary directory serves the whole run. in.log, out.html and echo.txt are overwritten
    // by each run call.
    QTemporaryDir dir;
    // The working directory before the run, restored in cleanupTestCase.
    QString oldCwd;
};

void tst_loadreport::initTestCase()
{
    QVERIFY(dir.isValid());
    oldCwd = QDir::currentPath();
    // With the temporary directory as working directory, relative paths such as "out.html",
    // "missing.log" and "no/such/folder/out.html" resolve inside it.
    QDir::setCurrent(dir.path());
}

void tst_loadreport::init()
{
    // Tests switch to Europe/Berlin. Resetting to UTC before every row stops that zone from
    // leaking into later tests, and the number reset makes each log start at 0001.
    setZone("UTC");
    lineNumber = 0;
}

void tst_loadreport::cleanupTestCase()
{
    // The echo stream is detached before leaving, so the library keeps no pointer to a closed
    // FILE.
    loadReportSetEchoStream(nullptr);
    QDir::setCurrent(oldCwd);
}

int32_t tst_loadreport::run(const QByteArray &log, int64_t start, int64_t stop, int32_t code,
                            QByteArray *html)
{
    const QByteArray in = dir.filePath("in.log").toLocal8Bit();
    const QByteArray out = dir.filePath("out.html").toLocal8Bit();
    QFile f(QString::fromLocal8Bit(in));
    // -1 is returned when in.log cannot be written completely, so the caller's QCOMPARE on the
    // result fails instead of testing an old input.
    if (!f.open(QIODevice::WriteOnly) || f.write(log) != log.size())
        return -1;
    f.close();
    // Removing the old report makes html empty after a failing build, rather than holding the
    // previous test's report.
    QFile::remove(QString::fromLocal8Bit(out));
    FILE *echo = fopen(dir.filePath("echo.txt").toLocal8Bit().constData(), "w");
    loadReportSetEchoStream(echo);
    // Fields in order are input path, output path, start, stop, a fixed time through at() and the
    // interval code. The fixed time follows the current zone like the others.
    LoadReportRequest request{in.constData(), out.constData(), start, stop, at("12.03.2026 12:00:00"),
                              code};
    int32_t rc = buildLoadReport(request);
    // The stream is detached before fclose, so the library never writes to a closed FILE.
    loadReportSetEchoStream(nullptr);
    fclose(echo);
    if (html) {
        QFile report(QString::fromLocal8Bit(out));
        *html = report.open(QIODevice::ReadOnly) ? report.readAll() : QByteArray();
    }
    return rc;
}

QByteArray tst_loadreport::echoed() const
{
    QFile f(dir.filePath("echo.txt"));
    // "no echo" makes a missing echo file fail any comparison with a log.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("no echo");
}

void tst_loadreport::goldenReport()
{
    QFile log(QStringLiteral(VELMAR_SOURCE_DIR "/tests/logs/data/loadreport_golden.log"));
    QFile golden(QStringLiteral(VELMAR_SOURCE_DIR "/tests/logs/data/loadreport_golden.html"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray input = log.readAll();
    const QByteArray expected = golden.readAll();

    QByteArray html;
    // Code 110 is 3600 s per column. 10:00 to 11:00 then gives three columns: the interval, the
    // hour and the total.
    QCOMPARE(run(input, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110, &html), 0);
    QCOMPARE(errorText(), QString());
    // Every byte of the input is echoed, even on a successful run.
    QCOMPARE(echoed(), input);
    QVERIFY(html == expected);   // byte for byte; the cells below say what it holds

    // The same call shows in the interval, hour and total columns alike.
    QCOMPARE(rowCells(html, FXS1, CALLS).join(' '), QStringLiteral("1|1|0|0|0 1|1|0|0|0 1|1|0|0|0"));
    QVERIFY(html.contains(FXS1 + CALLS + "<td>1&nbsp;|&nbsp;1&nbsp;|&nbsp;0&nbsp;|&nbsp;0&nbsp;|&nbsp;0</td>"
                          "<td bgcolor=#FFFF00>1&nbsp;|&nbsp;1&nbsp;|&nbsp;0&nbsp;|&nbsp;0&nbsp;|&nbsp;0</td>"));
    // 120 s of load is 120/3600 = 0.033 Erl. The interval column shows three decimals, and the
    // hour and total columns show two, giving 0.03.
    QCOMPARE(rowCells(html, FXS1, LOAD).join(' '), QStringLiteral("120|0.033 120|0.03 120|0.03"));
    QCOMPARE(rowCells(html, "Аналоговые АЛ", CALLS).join(' '),
             QStringLiteral("2|1|1|0|0 2|1|1|0|0 2|1|1|0|0"));
    // The analogue group's 240 s is 240/3600 = 0.067 Erl, shown as 0.07 with two decimals.
    QCOMPARE(rowCells(html, "Аналоговые АЛ", LOAD).join(' '), QStringLiteral("240|0.067 240|0.07 240|0.07"));
    QCOMPARE(rowCells(html, "Внутристанционные вызовы", "Количество вызовов с ответом</td>").join(' '),
             QStringLiteral("1 1 1"));
    QCOMPARE(rowCells(html, "Внутристанционные вызовы", "перегрузок в системе коммутации</td>").join(' '),
             QStringLiteral("0 0 0"));
    QVERIFY(html.contains("<style type=\"text/css\">.style1max {background-color: 3399FF}</style>"));
    QCOMPARE(html.count("<tr><td bgcolor=\"grey\" colspan=\"5\"><table border=1></table></td></tr>"), 8);
    QVERIFY(html.contains("<th colspan=\"5\" align=\"left\">* - Всего"));
}

void tst_loadreport::rounding_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("expected");   // heading times, or the error text

    const QString heading = QStringLiteral("c 12.03.2026 %1 до 12.03.2026 %2 (");
    // Start and stop are cut down to whole hours. If they then match and the start was not after
    // the stop, the stop moves one hour on: 10:00 to 10:05 becomes 10:00 to 11:00.
    QTest::newRow("stop 10:05 becomes 11:00") << "10:00:00" << "10:05:00" << 0
                                              << heading.arg("10:00:00", "11:00:00");
    QTest::newRow("stop 10:00:30 becomes 10:00") << "09:00:00" << "10:00:30" << 0
                                                 << heading.arg("09:00:00", "10:00:00");
    QTest::newRow("start 09:59 becomes 09:00") << "09:59:00" << "11:00:00" << 0
                                               << heading.arg("09:00:00", "11:00:00");
    QTest::newRow("equal times make one hour") << "10:20:00" << "10:20:00" << 0
                                               << heading.arg("10:00:00", "11:00:00");
    // 10:30 becomes 10:00 and 10:00:30 becomes 10:00. Because the original start lies after the
    // stop, the request is refused instead of widened, and the error text shows the cut times.
    QTest::newRow("both round to 10:00") << "10:30:00" << "10:00:30" << 1000012
                                         << "StartDtTm(12.03.2026 10:00:00) > StopDtTm(12.03.2026 10:00:00)";
}

void tst_loadreport::rounding()
{
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(int, result);
    QFETCH(QString, expected);
    // A two-minute answered call at 10:10 gives every row's report something to show.
    const QByteArray log = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10",
                                        "12.03.2026 10:12:10", "FXS001", "FXS002");
    QByteArray html;
    const int32_t rc = run(log, at(("12.03.2026 " + start).toLatin1()),
                           at(("12.03.2026 " + stop).toLatin1()), 110, &html);
    QCOMPARE(rc, result);
    // A successful row checks the report heading. A failing row checks the error text instead.
    if (result == 0)
        QVERIFY2(QString::fromUtf8(html).contains(expected), qPrintable(expected));
    else
        QCOMPARE(errorText(), expected);
}

void tst_loadreport::intervalCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("columns");   // N for a one-hour report
    // Columns are intervals per hour plus an hour column plus a total. 3600/300 = 12 gives 12 + 1
    // + 1 = 14, and 3600/3600 = 1 gives 1 + 1 + 1 = 3.
    QTest::newRow("105: 300 s") << 105 << 0 << 14;
    QTest::newRow("106: 600 s") << 106 << 0 << 8;
    QTest::newRow("107: 900 s") << 107 << 0 << 6;
    QTest::newRow("108: 1200 s") << 108 << 0 << 5;
    QTest::newRow("109: 1800 s") << 109 << 0 << 4;
    QTest::newRow("110: 3600 s") << 110 << 0 << 3;
    // Codes outside the listed range are refused with 1000013, and the error text names the code.
    QTest::newRow("104") << 104 << 1000013 << 0;
    QTest::newRow("112") << 112 << 1000013 << 0;
}

void tst_loadreport::intervalCodes()
{
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(int, columns);
    const QByteArray log = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10",
                                        "12.03.2026 10:12:10", "FXS001", "FXS002");
    QByteArray html;
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), code, &html), result);
    if (result) {
        QCOMPARE(errorText(), QStringLiteral("IntegrValue(%1)").arg(code));
        return;
    }
    // The heading spans all columns but one, for example colspan 2 for the three columns of code
    // 110.
    QVERIFY(html.contains(format(
        "<th colspan=\"%d\" align=\"center\">Интервал наблюдения</th>", columns - 1)));
    QCOMPARE(rowCells(html, FXS1, CALLS).size(), columns);
}

void tst_loadreport::noEventLinesAfterFullEcho()
{
    // Neither this line nor the 22008 line below is a recognised event, so no call is ever stored.
    QByteArray log = logLine("12.03.2026 10:00:00", 22012, "Линия " + field("FXS001") + " свободна");
    log += logLine("12.03.2026 10:00:01", 22008, "Вызов " + field("FXS001") + " - " + field("FXS002")
                                                     + " завершен");
    log += QByteArray(3000, 'x') + '\n';   // three pieces of at most 1022 characters
    // A line without a date is not parsed, though it starts with the attempt phrase.
    log += "Попытка установления связи между без даты\n";
    // A last line without its newline must still be echoed.
    log += "last line without its end";
    // With no stored calls, the build fails with 1000011. The echo is still the whole log, so each
    // piece is echoed as it is read, before the empty call list is found.
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110), 1000011);
    QCOMPARE(errorText(), QStringLiteral("Нет записей о разговорах. SizeRingList=0"));
    QCOMPARE(echoed(), log);
}

void tst_loadreport::callLimit()
{
    QByteArray log;
    // About 160 bytes for each of 8193 lines avoids repeated reallocation while the log grows.
    log.reserve(8193 * 160);
    // Exactly LOAD_REPORT_MAX_CALLS attempts fill the call list and the report still succeeds.
    for (int i = 0; i < LOAD_REPORT_MAX_CALLS; ++i)
        log += logEvent("12.03.2026 10:10:00", 22004, "FXS001", "FXS002");
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110), 0);
    // The first extra attempt makes RefreshStatistic return 1000008, and the build returns
    // 1000004. Reading stops there, so the second extra line is neither stored nor echoed.
    log += logEvent("12.03.2026 10:10:00", 22004, "FXS003", "FXS004");
    log += logEvent("12.03.2026 10:10:00", 22004, "FXS005", "FXS006");
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110), 1000004);
    QCOMPARE(errorText(), QStringLiteral("Вызов RefreshStatistic=1000008"));
    // the echo stops with the line that failed
    QCOMPARE(echoed(), log.left(log.size() - logEvent("12.03.2026 10:10:00", 22004, "FXS005", "FXS006").size()));
}

void tst_loadreport::channelNames_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("channel");   // 0: refused
    // 0 marks a refused name. FXS accepts 001 to 016 and refuses 000 and 017. Limits for FXO, LIP
    // and PRI follow the same pattern, while SPD0 and EIP0 take no three-digit number and both
    // give 45.
    QTest::newRow("FXS001") << QByteArray("FXS001") << 1;
    QTest::newRow("FXS016") << QByteArray("FXS016") << 16;
    QTest::newRow("FXS017") << QByteArray("FXS017") << 0;
    QTest::newRow("FXS000") << QByteArray("FXS000") << 0;
    QTest::newRow("FXO004") << QByteArray("FXO004") << 36;
    QTest::newRow("FXO005") << QByteArray("FXO005") << 0;
    QTest::newRow("LIP001") << QByteArray("LIP001") << 37;
    QTest::newRow("LIP009") << QByteArray("LIP009") << 0;
    QTest::newRow("PRI030") << QByteArray("PRI030") << 75;
    QTest::newRow("PRI031") << QByteArray("PRI031") << 0;
    QTest::newRow("SPD0") << QByteArray("SPD0") << 45;
    QTest::newRow("EIP0") << QByteArray("EIP0") << 45;
    // Without three digits, or with a letter among them, a name with a known prefix is still
    // refused.
    QTest::newRow("FXS0 alone") << QByteArray("FXS0") << 0;
    QTest::newRow("FXS01a") << QByteArray("FXS01a") << 0;
    QTest::newRow("unknown") << QByteArray("ABC001") << 0;
}

void tst_loadreport::channelNames()
{
    QFETCH(QByteArray, text);
    QFETCH(int, channel);
    // A zeroed buffer of the field size terminates the name as a parsed field would be.
    char buf[LOAD_REPORT_FIELD_SIZE] = {};
    memcpy(buf, text.constData(), (size_t)text.size());
    int32_t got = 0;
    const int rc = parseChannelName(buf, &got);
    // A return of 0 must mean accepted, exactly when the row expects a channel.
    QCOMPARE(rc == 0, channel != 0);
    if (channel)
        QCOMPARE(got, channel);
}

void tst_loadreport::unknownChannelAbortsReport()
{
    QByteArray log = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10", "12.03.2026 10:12:10",
                                  "FXS001", "FXS002");
    // A bad A end makes RefreshStatistic return 1000005. The bad B end below gives 1000006, so the
    // inner code tells which end failed, while the build returns 1000004 for both.
    QCOMPARE(run(log + logEvent("12.03.2026 10:20:00", 22004, "FXS017", "FXS002"),
                 at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110), 1000004);
    QCOMPARE(errorText(), QStringLiteral("Вызов RefreshStatistic=1000005"));
    QCOMPARE(run(log + logEvent("12.03.2026 10:20:00", 22004, "FXS001", "FXO005"),
                 at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110), 1000004);
    QCOMPARE(errorText(), QStringLiteral("Вызов RefreshStatistic=1000006"));
    // a value of a 22007 line that is no number
    QByteArray bad = logEvent("12.03.2026 10:10:00", 22004, "FXS001", "FXS002")
                     + logEvent("12.03.2026 10:10:10", 22005, "FXS001", "FXS002")
                     + logEvent("12.03.2026 10:12:10", 22020, "FXS001", "FXS002")
                     + logLine("12.03.2026 10:12:10", 22007, "Вызов " + field("FXS001") + " - "
                                                                 + field("FXS002") + " завершен " + field("7a"));
    QCOMPARE(run(bad, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110), 1000004);
    QCOMPARE(errorText(), QStringLiteral("Вызов RefreshStatistic=110"));
}

void tst_loadreport::numberFields_data()
{
    QTest::addColumn<QByteArray>("text");
    // With -1, the length counts the terminator too, as a buffer holding the text would.
    QTest::addColumn<int>("length");   // -1: the text's length with its terminator
    QTest::addColumn<int>("result");
    QTest::addColumn<qulonglong>("value");
    QTest::newRow("00") << QByteArray("00") << -1 << 0 << 0ull;
    QTest::newRow("007") << QByteArray("007") << -1 << 0 << 7ull;
    // A non-digit makes the parse fail with 2.
    QTest::newRow("7a") << QByteArray("7a") << -1 << 2 << 0ull;
    QTest::newRow("empty") << QByteArray("") << -1 << 0 << 0ull;
    // A length of 0 fails with 3 before any character is read.
    QTest::newRow("length 0") << QByteArray("5") << 0 << 3 << 0ull;
    QTest::newRow("15 digits") << QByteArray("123456789012345") << -1 << 0 << 123456789012345ull;
    // Sixteen digits fail with 1, so 15 digits is the longest accepted number.
    QTest::newRow("16 digits") << QByteArray("1234567890123456") << -1 << 1 << 0ull;
    // The limit counts digits, not value: sixteen digits worth 42 still fail.
    QTest::newRow("leading zeros") << QByteArray("0000000000000042") << 17 << 1 << 0ull;
}

void tst_loadreport::numberFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, length);
    QFETCH(int, result);
    QFETCH(qulonglong, value);
    if (length < 0)
        length = text.size() + 1;
    // 99 shows up if a successful call left the value unwritten.
    unsigned long got = 99;
    QCOMPARE(parseUnsignedField(text.constData(), length, &got), result);
    if (result == 0)
        QCOMPARE((qulonglong)got, value);
    float f = 0;
    // The float parser must give the same result codes as the unsigned one.
    QCOMPARE(parseFloatField(text.constData(), length, &f), result);
    if (result == 0)
        QCOMPARE((double)f, (double)(float)value);
}

void tst_loadreport::lineRecognition_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");   // 0: skipped
    QTest::addColumn<QByteArray>("texts");   // A|B|third

    // data functions run before init, so the counter is reset here to give each row the same
    // numbering regardless of earlier tests.
    lineNumber = 0;
    const QByteArray pair = field("FXS001") + " - " + field("FXS002");
    QTest::newRow("attempt") << logEvent("12.03.2026 10:10:00", 22004, "FXS001", "FXS002") << 22004
                             << QByteArray("FXS001|FXS002|200");
    // Field markers before the key phrase are ignored. A and B come from the fields after it.
    QTest::newRow("fields after the key phrase")
        << logLine("12.03.2026 10:10:00", 22005, field("X") + " Установлена связь между " + field("LIP001")
                                                    + " и " + field("SPD0"))
        << 22005 << QByteArray("LIP001|SPD0|");
    QTest::newRow("value of 22007") << logEvent("12.03.2026 10:10:00", 22007, "FXS001", "FXS002") << 22007
                                    << QByteArray("FXS001|FXS002|12.5");
    // The "завершен" wording alone does not make a 22008 line an event, so the line is skipped.
    QTest::newRow("завершен with code 22008")
        << logLine("12.03.2026 10:10:00", 22008, "Вызов " + pair + " завершен") << 0 << QByteArray();
    // The subscriber-end phrase found first does not fit code 22006, so the line is skipped.
    QTest::newRow("first phrase decides")
        << logLine("12.03.2026 10:10:00", 22006, "Вызов " + pair + " завершен абонентом") << 0 << QByteArray();
    // The date is taken from two bytes before the first dot. A date at the very start of the line,
    // with its dot at index 2, is refused, while the row below with one byte before it is read.
    QTest::newRow("first dot at index 2")
        << QByteArray("12.03.2026 10:10:00 | 005 | 00022006 | Вызов " + pair + " завершен\n") << 0 << QByteArray();
    QTest::newRow("first dot at index 3")
        << QByteArray("x 12.03.2026 10:10:00 | 005 | 00022006 | Вызов " + pair + " завершен\n")
        << 22006 << QByteArray("FXS001|FXS002|");
    // 63 bytes is the longest field accepted. The next row's 64 bytes make the whole line skipped.
    QTest::newRow("field of 63 bytes")
        << logLine("12.03.2026 10:10:00", 22006, "Вызов " + field(QByteArray(63, 'F')) + " - " + field("B")
                                                     + " завершен")
        << 22006 << QByteArray(63, 'F') + "|B|";
    QTest::newRow("field of 64 bytes")
        << logLine("12.03.2026 10:10:00", 22006, "Вызов " + field(QByteArray(64, 'F')) + " - " + field("B")
                                                     + " завершен")
        << 0 << QByteArray();
    QTest::newRow("empty field") << logLine("12.03.2026 10:10:00", 22006, "Вызов &lt;&gt; - " + field("B")
                                                                               + " завершен")
                                 << 0 << QByteArray();
    QTest::newRow("one field only") << logLine("12.03.2026 10:10:00", 22006, "Вызов " + field("A") + " завершен")
                                    << 0 << QByteArray();
    QTest::newRow("attempt without third field")
        << logLine("12.03.2026 10:10:00", 22004, "Попытка установления связи между " + field("A") + " и " + field("B"))
        << 0 << QByteArray();
    QTest::newRow("no key phrase") << logLine("12.03.2026 10:10:00", 22006, "Вызов " + pair) << 0 << QByteArray();
}

void tst_loadreport::lineRecognition()
{
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    QFETCH(QByteArray, texts);
    // Zeroed outputs let a skipped line leave empty texts rather than stack bytes.
    char date[LOAD_REPORT_FIELD_SIZE] = {}, a[LOAD_REPORT_FIELD_SIZE] = {}, b[LOAD_REPORT_FIELD_SIZE] = {},
         third[LOAD_REPORT_FIELD_SIZE] = {};
    int32_t got = 0;
    const int rc = parseConnectionLogLine(line.constData(), date, &got, a, b, third);
    QCOMPARE(rc == 0, code != 0);
    if (!code)
        return;
    QCOMPARE(got, code);
    QCOMPARE(QByteArray(a) + QByteArray("|") + QByteArray(b) + QByteArray("|") + QByteArray(third), texts);
    QCOMPARE(QByteArray(date), QByteArray("12.03.2026 10:10:00"));
}

void tst_loadreport::shortLineIgnoresStaleBytes()
{
    // A short line in a buffer that still holds a longer earlier line: its date and code
    // places lie past its end, over the old bytes, and must not be read.
    char buf[LOAD_REPORT_TEXT_SIZE];
    // Spaces stand in for what an earlier, longer line left in the same buffer.
    memset(buf, ' ', sizeof buf);
    const QByteArray shortLine = field("FXS001") + field("FXS002") + " завершен 1.";
    // The short line has no other dot, so its final dot is the first dot, and the parser places
    // the date and code slots relative to it.
    const int dot = shortLine.size() - 1;
    // The date slot starts two bytes before the dot and holds 19 bytes, ending at dot + 17. Nine
    // bytes of " | 005 | " follow, so the code slot starts at dot + 26.
    memcpy(buf + dot - 2, "12.03.2026 10:12:10", 19);
    memcpy(buf + dot + 26, "00022006", 8);
    // The terminator at byte 300 makes the buffer read as one long line.
    buf[300] = 0;
    memcpy(buf, shortLine.constData(), (size_t)shortLine.size());
    char date[LOAD_REPORT_FIELD_SIZE] = {}, a[LOAD_REPORT_FIELD_SIZE] = {}, b[LOAD_REPORT_FIELD_SIZE] = {},
         third[LOAD_REPORT_FIELD_SIZE] = {};
    int32_t code = 0;
    // While the buffer looks like one long line, the date and code past the short text are found
    // and parsing succeeds.
    QCOMPARE(parseConnectionLogLine(buf, date, &code, a, b, third), 0);   // the long line as it was
    // Ending the string after the short text puts the date and code slots past the terminator, so
    // parsing must fail.
    buf[shortLine.size()] = 0;
    QVERIFY(parseConnectionLogLine(buf, date, &code, a, b, third) != 0);
}

void tst_loadreport::events()
{
    // RingList and SizeRingList are shared library state, cleared so this test starts from an
    // empty call list.
    loadReportResetCalls();
    const int64_t t = at("12.03.2026 10:00:00");
    QCOMPARE(RefreshStatistic(t, 22004, "FXS001", "FXS002", "1"), 0);
    QCOMPARE(RefreshStatistic(t + 1, 22004, "FXS001", "FXS002", "1"), 0);
    // The pair reversed, with FXS002 as A, is a different call. A and B must match in order.
    QCOMPARE(RefreshStatistic(t + 2, 22004, "FXS002", "FXS001", "1"), 0);
    // the answer goes to the newer of the two attempts of the same pair
    QCOMPARE(RefreshStatistic(t + 5, 22005, "FXS001", "FXS002", ""), 0);
    // Only attempts add calls, so the answer added none.
    QCOMPARE(SizeRingList, 3);
    QCOMPARE(RingList[0].state, 22004);
    QCOMPARE(RingList[1].state, 22005);
    QCOMPARE(RingList[1].begin, t + 5);
    QCOMPARE((int)RingList[1].answered, 1);
    // busy after the answer changes nothing; it closes the older attempt
    QCOMPARE(RefreshStatistic(t + 6, 22019, "FXS001", "FXS002", ""), 0);
    QCOMPARE(RingList[1].state, 22005);
    QCOMPARE(RingList[0].state, 22019);
    QCOMPARE(RingList[0].end, t + 6);
    // "завершен" on an answered call that was not ended first changes nothing
    QCOMPARE(RefreshStatistic(t + 7, 22006, "FXS001", "FXS002", ""), 0);
    QCOMPARE(RingList[1].state, 22005);
    // A forced end takes a call in 22004 or 22005. [1] is the newest such call of the pair.
    QCOMPARE(RefreshStatistic(t + 8, 22017, "FXS001", "FXS002", ""), 0);
    QCOMPARE(RingList[1].state, 22017);
    // 22007 follows 22017 here, moving [1] on and setting its end.
    QCOMPARE(RefreshStatistic(t + 9, 22007, "FXS001", "FXS002", "0.5"), 0);
    QCOMPARE(RingList[1].state, 22007);
    QCOMPARE(RingList[1].end, t + 9);
    // no call of this pair at all, and a code without effect
    QCOMPARE(RefreshStatistic(t + 10, 22005, "FXS003", "FXS004", ""), 0);
    // 22010 has no state change, so the reversed pair's attempt stays in 22004.
    QCOMPARE(RefreshStatistic(t + 10, 22010, "FXS002", "FXS001", ""), 0);
    QCOMPARE(RingList[2].state, 22004);
    // a text longer than a field, passed in directly, is cut to the field
    const QByteArray longText = "FXS001" + QByteArray(200, 'x');
    QCOMPARE(RefreshStatistic(t + 11, 22004, longText.constData(), "FXS002", "1"), 0);
    // The A text is cut to LOAD_REPORT_FIELD_SIZE - 1 bytes, so its terminator still fits.
    QCOMPARE(QByteArray(RingList[3].aText), longText.left(LOAD_REPORT_FIELD_SIZE - 1));
}

// Reference: the log read with fgets line by line, each event applied by searching the call
// list backwards; the generator must leave the same calls and echo the same bytes.
void tst_loadreport::sameAsLineByLineReading()
{
    // On 29.03.2026 and 25.10.2026 Berlin switches daylight saving. Hours 00 to 04 cover the
    // switch, so date conversion is tested across it.
    setZone("Europe/Berlin");
    // A fixed seed gives the same log on every run.
    QRandomGenerator rng(20);
    const char *const ends[] = {"FXS001", "FXS002", "FXS016", "LIP003", "FXO002", "PRI007", "SPD0"};
    // 22004 and 22005 are listed more than once, so attempts and answers are drawn more often than
    // other codes.
    const int codes[] = {22004, 22004, 22004, 22005, 22005, 22020, 22006, 22007, 22019, 22001, 22017, 22010};
    const char *const days[] = {"12.03.2026", "29.03.2026", "25.10.2026"};
    QByteArray log;
    for (int i = 0; i < 6000; ++i) {
        char when[32];
        snprintf(when, sizeof when, "%s %02d:%02d:%02d", days[rng.bounded(3)], rng.bounded(5),
                 rng.bounded(60), rng.bounded(60));
        const int kind = rng.bounded(100);
        if (kind < 80) {
            log += logEvent(when, codes[rng.bounded(12)], ends[rng.bounded(7)], ends[rng.bounded(7)]);
        } else if (kind < 85) {
            // A line of 900 to 2500 bytes with an event inside is read in pieces, so the event may
            // be cut at a piece boundary.
            QByteArray junk(rng.bounded(900, 2500), 'x');
            junk.insert(rng.bounded(junk.size()), logEvent(when, 22004, "FXS001", "FXS002"));
            log += junk + '\n';   // an event straddling or inside a 1022-byte piece
        } else if (kind < 90) {
            QByteArray e = logEvent(when, codes[rng.bounded(12)], "FXS001", "FXS002");
            // A NUL byte ends the line as a C string early, while the bytes after it up to the
            // newline are still read.
            e[rng.bounded(e.size())] = '\0';
            log += e;
        } else if (kind < 95) {
            // This attempt line also holds the subscriber-end phrase, testing which phrase wins.
            log += logLine(when, 22004, "Попытка установления связи между " + field("FXS001") + " и "
                                            + field("FXS002") + " завершен абонентом " + field("1"));
        } else {
            // These lines hold only dots, so their first dot is at index 0, or they are empty.
            log += QByteArray(rng.bounded(0, 40), '.') + '\n';
        }
    }

    const QByteArray path = dir.filePath("ref.log").toLocal8Bit();
    QFile f(QString::fromLocal8Bit(path));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(log);
    f.close();

    std::vector<RingRecord> ref;
    QByteArray refEcho;
    int32_t refResult = 0;
    FILE *in = fopen(path.constData(), "r");
    QVERIFY(in);
    char line[LOAD_REPORT_TEXT_SIZE];
    char date[LOAD_REPORT_FIELD_SIZE] = {};
    // fgets hands over at most LOAD_REPORT_TEXT_SIZE - 2 bytes at a time. Long lines arrive as
    // pieces, each parsed alone.
    while (fgets(line, LOAD_REPORT_TEXT_SIZE - 1, in)) {
        // Appending a char pointer stops at a NUL, so bytes after an embedded NUL are left out.
        // The generator's echo must leave them out too.
        refEcho += line;
        char a[LOAD_REPORT_FIELD_SIZE] = {}, b[LOAD_REPORT_FIELD_SIZE] = {}, third[LOAD_REPORT_FIELD_SIZE] = {};
        int32_t code;
        int64_t t;
        // Unparsable lines and dates that do not convert add nothing.
        if (parseConnectionLogLine(line, date, &code, a, b, third) || parseLogDateTime(date, &t))
            continue;
        if (code == 22004) {
            RingRecord r;
            memset(&r, 0, sizeof r);
            // A name or call kind that does not resolve would make the generator fail with
            // 1000004. The reference records that and stops.
            if (parseChannelName(a, &r.aChannel) || parseChannelName(b, &r.bChannel)
                || loadReportCallKind(r.aChannel, r.bChannel, &r.kind)) {
                refResult = 1000004;
                break;
            }
            r.begin = t;
            r.state = 22004;
            strcpy(r.aText, a);
            strcpy(r.bText, b);
            ref.push_back(r);
            continue;
        }
        std::vector<int32_t> from;
        // Each code lists the states of a call it may change. Attempts are handled above, and any
        // other code is ignored.
        switch (code) {
        case 22005: case 22001: case 22019: from = {22004}; break;
        case 22017: from = {22004, 22005}; break;
        case 22020: from = {22005}; break;
        case 22006: case 22007: from = {22017, 22018, 22020}; break;
        default: continue;
        }
        // The newest call of the same pair in an allowed state is changed. Only one call is
        // changed per line.
        for (auto it = ref.rbegin(); it != ref.rend(); ++it) {
            if (std::find(from.begin(), from.end(), it->state) == from.end() || strcmp(it->aText, a)
                || strcmp(it->bText, b))
                continue;
            // An answer moves the call's begin to the answer time and marks it answered. The other
            // codes set its end.
            if (code == 22005) {
                it->begin = t;
                it->answered = 1;
            } else {
                it->end = t;
            }
            it->state = code;
            break;
        }
    }
    fclose(in);
    // Every drawn name resolves, so the reference never hits a failure.
    QCOMPARE(refResult, 0);
    // More than 1000 stored calls makes the comparison meaningful.
    QVERIFY(ref.size() > 1000);

    QByteArray html;
    QCOMPARE(run(log, at("12.03.2026 00:00:00"), at("12.03.2026 05:00:00"), 105, &html), 0);
    QCOMPARE(echoed(), refEcho);
    // Fields are compared one by one rather than with memcmp, so struct padding does not matter.
    QCOMPARE(SizeRingList, (int32_t)ref.size());
    for (int i = 0; i < SizeRingList; ++i) {
        const RingRecord &r = RingList[i], &e = ref[(size_t)i];
        QVERIFY2(r.begin == e.begin && r.end == e.end && r.state == e.state && r.kind == e.kind
                     && r.answered == e.answered && !strcmp(r.aText, e.aText) && !strcmp(r.bText, e.bText)
                     && r.aChannel == e.aChannel && r.bChannel == e.bChannel,
                 qPrintable(QStringLiteral("call %1").arg(i)));
    }
}

void tst_loadreport::callSpreadOverColumns()
{
    const QByteArray log = answeredCall("12.03.2026 10:57:50", "12.03.2026 10:58:00",
                                        "12.03.2026 11:07:00", "FXS001", "FXS002");
    QByteArray html;
    // Code 105 over two hours gives 12 five-minute columns and an hour column per hour, then a
    // total: 2 × 13 + 1 = 27 cells. Index 12 is hour 10, index 25 is hour 11 and index 26 is the
    // total.
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 12:00:00"), 105, &html), 0);
    const QStringList load = rowCells(html, FXS1, LOAD);
    QCOMPARE(load.size(), 27);
    QCOMPARE(load.at(10), QStringLiteral("0|0.000"));
    // The answered time runs from 10:58:00 to 11:07:00. It is split as 120 s before 11:00, 300 s
    // to 11:05 and 120 s to 11:07. Erlang always divides by 3600, so 300 s shows 0.083.
    QCOMPARE(load.at(11), QStringLiteral("120|0.033"));   // 10:55-11:00
    QCOMPARE(load.at(12), QStringLiteral("120|0.03"));    // hour 10:00-11:00
    QCOMPARE(load.at(13), QStringLiteral("300|0.083"));   // 11:00-11:05
    QCOMPARE(load.at(14), QStringLiteral("120|0.033"));   // 11:05-11:10
    QCOMPARE(load.at(15), QStringLiteral("0|0.000"));
    // 300 + 120 = 420 s in hour 11, or 0.117 Erl shown as 0.12. The total is 540 s, or 0.15.
    QCOMPARE(load.at(25), QStringLiteral("420|0.12"));    // hour 11:00-12:00
    QCOMPARE(load.at(26), QStringLiteral("540|0.15"));    // total
    const QStringList calls = rowCells(html, FXS1, CALLS);
    // A call is counted only in the column and hour where its attempt falls (10:57:50), not where
    // its load falls.
    QCOMPARE(calls.at(11), QStringLiteral("1|1|0|0|0"));
    QCOMPARE(calls.at(12), QStringLiteral("1|1|0|0|0"));
    QCOMPARE(calls.at(13), QStringLiteral("0|0|0|0|0"));
    QCOMPARE(calls.at(25), QStringLiteral("0|0|0|0|0"));
    QCOMPARE(calls.at(26), QStringLiteral("1|1|0|0|0"));
    QVERIFY(html.contains("<th class=style12max>За час 10:00 - 11:00</th>"));
    // Hour 11, at 420 s, beats hour 10, at 120 s, so column 25 is highlighted.
    QVERIFY(html.contains(".style25max {background-color: 3399FF}"));
}

void tst_loadreport::columnLimit()
{
    const QByteArray log = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10",
                                        "12.03.2026 10:12:10", "FXS001", "FXS002");
    QByteArray html;
    // A full day at 300 s needs 24 × 13 + 1 = 313 cells. The heading spans 312 of them.
    QCOMPARE(run(log, at("12.03.2026 00:00:00"), at("13.03.2026 00:00:00"), 105, &html), 0);
    QVERIFY(html.contains("<th colspan=\"312\" align=\"center\">Интервал наблюдения</th>"));
    QVERIFY(html.contains("<td bgcolor=\"grey\" colspan=\"315\">"));
    QCOMPARE(rowCells(html, FXS1, LOAD).size(), 313);
    // Thirty hours would need 30 × 13 + 1 = 391 cells, more than the 384 allowed, so the build
    // fails with 1000017.
    QCOMPARE(run(log, at("12.03.2026 00:00:00"), at("13.03.2026 06:00:00"), 105), 1000017);
    QCOMPARE(errorText(), QStringLiteral("Требуемый размер массива для отчетной формы больше допустимого. "
                                         "Требуемый: 391, допустимый: 384"));
}

void tst_loadreport::e1Fill_data()
{
    QTest::addColumn<int>("calls");   // transit calls PRI(2k-1) -> PRI(2k)
    QTest::addColumn<QString>("fill");
    // With no transit calls, one FXS to PRI call occupies one of 30 timeslots: 1/30 = 3.3 %.
    QTest::newRow("one timeslot") << 0 << "1|3.3";
    // Fifteen PRI to PRI calls use both their ends, filling 30 timeslots, or 100 %.
    QTest::newRow("all thirty") << 15 << "30|100.0";
}

void tst_loadreport::e1Fill()
{
    QFETCH(int, calls);
    QFETCH(QString, fill);
    QByteArray log;
    if (calls == 0)
        log = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10", "12.03.2026 10:12:10", "FXS001", "PRI001");
    for (int k = 1; k <= calls; ++k) {
        const QByteArray a = format("PRI%03d", 2 * k - 1), b = format("PRI%03d", 2 * k);
        log += answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10", "12.03.2026 10:12:10", a, b);
    }
    QByteArray html;
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110, &html), 0);
    QCOMPARE(rowCells(html, "Цифровая СЛ E1", "(максимальное | в процентах)</td>"),
             QStringList({fill, fill, fill}));
}

void tst_loadreport::busyHour_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("column");
    const QByteArray first = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10", "12.03.2026 10:12:10",
                                          "FXS001", "FXS002");
    const QByteArray second = answeredCall("12.03.2026 11:10:00", "12.03.2026 11:10:10", "12.03.2026 11:12:10",
                                           "FXS003", "FXS004");
    const QByteArray longer = answeredCall("12.03.2026 11:20:00", "12.03.2026 11:20:10", "12.03.2026 11:30:10",
                                           "FXS005", "FXS006");
    // With no load in either hour, the first hour column (1) is marked.
    QTest::newRow("no load") << logEvent("12.03.2026 10:10:00", 22004, "FXS001", "FXS002") << 1;
    // A tie keeps the earlier hour.
    QTest::newRow("equal hours") << first + second << 1;
    // Hour 11 carries 120 + 600 = 720 s against hour 10's 120 s, so its column, 3, is marked.
    QTest::newRow("second busier") << first + second + longer << 3;
}

void tst_loadreport::busyHour()
{
    QFETCH(QByteArray, log);
    QFETCH(int, column);
    QByteArray html;
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 12:00:00"), 110, &html), 0);
    // The highlighted style is named after the busy hour's column index: with code 110, column 1
    // is hour 10 and column 3 is hour 11.
    QVERIFY(html.contains(format(".style%dmax {background-color: 3399FF}", column)));
    QVERIFY(html.contains("<th class=style1max>За час 10:00 - 11:00</th>"));
    QVERIFY(html.contains("<th class=style3max>За час 11:00 - 12:00</th>"));
}

void tst_loadreport::daylightSavingSeasons_data()
{
    QTest::addColumn<QString>("day");
    QTest::newRow("winter") << "15.01.2026";
    QTest::newRow("summer") << "15.07.2026";
    // A 2040 date lies beyond the range of a 32-bit time_t, so the conversion needs 64-bit time.
    QTest::newRow("summer after 2038") << "15.07.2040";
}

void tst_loadreport::daylightSavingSeasons()
{
    QFETCH(QString, day);
    setZone("Europe/Berlin");
    const QByteArray d = day.toLatin1();
    const QByteArray log = answeredCall(d + " 10:10:00", d + " 10:10:10", d + " 10:12:10", "FXS001", "FXS002");
    QByteArray html;
    QCOMPARE(run(log, at(d + " 10:00:00"), at(d + " 11:00:00"), 110, &html), 0);
    QVERIFY(html.contains("c " + d + " 10:00:00 до " + d + " 11:00:00"));
    // In every season the heading shows local times and the load stays 120 s, so the zone offset
    // cancels out.
    QCOMPARE(rowCells(html, FXS1, LOAD).join(' '), QStringLiteral("120|0.033 120|0.03 120|0.03"));
}

void tst_loadreport::outOfOrderCallAddsNoLoad()
{
    // The end lines carry times before the answer. The call is still counted, but its load is zero
    // rather than negative.
    const QByteArray log = logEvent("12.03.2026 10:20:00", 22004, "FXS001", "FXS002")
                           + logEvent("12.03.2026 10:20:10", 22005, "FXS001", "FXS002")
                           + logEvent("12.03.2026 10:10:00", 22020, "FXS001", "FXS002")
                           + logEvent("12.03.2026 10:10:00", 22006, "FXS001", "FXS002");
    QByteArray html;
    QCOMPARE(run(log, at("12.03.2026 10:00:00"), at("12.03.2026 11:00:00"), 110, &html), 0);
    QCOMPARE(rowCells(html, FXS1, CALLS).join(' '), QStringLiteral("1|1|0|0|0 1|1|0|0|0 1|1|0|0|0"));
    QCOMPARE(rowCells(html, FXS1, LOAD).join(' '), QStringLiteral("0|0.000 0|0.00 0|0.00"));
    QCOMPARE(rowCells(html, "Аналоговые АЛ", LOAD).join(' '), QStringLiteral("0|0.000 0|0.00 0|0.00"));
}

void tst_loadreport::errorTextIsBounded()
{
    // A 1500-byte path produces an error text longer than the buffer.
    const QByteArray path = dir.filePath(QString(1500, QLatin1Char('a'))).toLocal8Bit();
    LoadReportRequest request{path.constData(), "out.html", at("12.03.2026 10:00:00"),
                              at("12.03.2026 11:00:00"), 0, 110};
    QCOMPARE(buildLoadReport(request), 1000001);
    char buf[LOAD_REPORT_TEXT_SIZE];
    loadReportErrorText(buf);
    // The text is cut to LOAD_REPORT_TEXT_SIZE - 1 bytes and still ends with its terminator.
    QCOMPARE(strlen(buf), (size_t)LOAD_REPORT_TEXT_SIZE - 1);
    QVERIFY(QByteArray(buf).startsWith("Вызов fopen для " + dir.path().toLocal8Bit()));

    // a missing input with a short path names the path and the system's reason
    request.inputPath = "missing.log";
    QCOMPARE(buildLoadReport(request), 1000001);
    QCOMPARE(errorText(), QStringLiteral("Вызов fopen для missing.log: %1").arg(QString::fromLocal8Bit(strerror(ENOENT))));

    // a folder opens but cannot be read
    const QByteArray folder = dir.path().toLocal8Bit();
    // fopen of a directory for reading succeeds, but fgets fails with EISDIR, so the build returns
    // 1000003 instead of 1000001.
    request.inputPath = folder.constData();
    QCOMPARE(buildLoadReport(request), 1000003);
    QCOMPARE(errorText(), QStringLiteral("Вызов fgets для %1: %2").arg(dir.path(), QString::fromLocal8Bit(strerror(EISDIR))));
}

void tst_loadreport::outputFailures()
{
    const QByteArray log = answeredCall("12.03.2026 10:10:00", "12.03.2026 10:10:10",
                                        "12.03.2026 10:12:10", "FXS001", "FXS002");
    QFile f(dir.filePath("in.log"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(log);
    f.close();
    const QByteArray in = dir.filePath("in.log").toLocal8Bit();
    // The echo goes to /dev/null, keeping these runs from writing an echo file.
    FILE *echo = fopen("/dev/null", "w");
    loadReportSetEchoStream(echo);
    LoadReportRequest request{in.constData(), "no/such/folder/out.html", at("12.03.2026 10:00:00"),
                              at("12.03.2026 11:00:00"), 0, 110};
    // An output in a folder that does not exist fails to open with 1000014, and the error text
    // names the system's reason.
    QCOMPARE(buildLoadReport(request), 1000014);
    QCOMPARE(errorText(), QStringLiteral("Вызов fopen для no/such/folder/out.html: %1")
                              .arg(QString::fromLocal8Bit(strerror(ENOENT))));
    // /dev/full fails every write. The step is skipped where the device does not exist.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // a full disk is a failed write, not a finished report
        request.outputPath = "/dev/full";
        QCOMPARE(buildLoadReport(request), 16);
        QCOMPARE(errorText(), QStringLiteral("Не удалось выполнить запись в файл отчет: /dev/full"));
    }
    loadReportSetEchoStream(nullptr);
    fclose(echo);
}

// The test binary gets a main without a GUI application. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_loadreport)
#include "tst_loadreport.moc"
