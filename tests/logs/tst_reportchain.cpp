// From the station to the traffic-load report: a connection log as the station sends it, the
// real converter program turning it into its HTML page, and the report read from that page.
#include "logs_fixture.h"

#include "frame/logrecord.h"
#include "logs/loadreport/loadreport.h"
#include "station-sim/sim_status.h"

#include <QProcess>
#include <QTextCodec>
#include <QtTest>

#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

// The calls of the report's golden example as the station logs them ("date|id|level|text").
const QStringList goldenRecords{
    QStringLiteral("12.03.2026 09:59:58|00022012|08|Линия <FXS001> свободна"),
    QStringLiteral("12.03.2026 10:10:00|00022004|08|Попытка установления связи между <FXS001> и <FXS002>, номер <202>"),
    QStringLiteral("12.03.2026 10:10:10|00022005|08|Установлена связь между <FXS001> и <FXS002>"),
    QStringLiteral("12.03.2026 10:12:10|00022020|08|Вызов между <FXS001> и <FXS002> завершен абонентом"),
    QStringLiteral("12.03.2026 10:12:10|00022006|08|Вызов между <FXS001> и <FXS002> завершен"),
};

// The port's heading cell spans two rows, so it sits right before the calls cell, while the load
// cell in the second row must be searched for after it.
const QByteArray FXS1 = "<td rowspan=\"2\">FXS1</td>";
const QByteArray CALLS = "<td>Кол-во вызовов *</td>";
const QByteArray LOAD = "<td>Нагрузка (с | Эрл)</td>";

// The page rows are compared with rows built from these bytes, so each record is encoded to KOI8-R
// before recordRow and textChecksum see it.
QByteArray koi8(const QString &text)
{
    return QTextCodec::codecForName("KOI8-R")->fromUnicode(text);
}

// The records are framed by the simulator one after another, in the order given, into the single
// byte stream that convert() writes out as conn.log.
QByteArray stationLog(const QStringList &records)
{
    QByteArray bytes;
    for (const QString &record : records)
        bytes += simLogRecord(record);
    return bytes;
}

// tm_mon counts from zero, so 2 is March; mktime reads the fields as local time, which
// initTestCase has made UTC. For example, utc(12, 10) is 12 March 2026 10:00:00 UTC.
int64_t utc(int day, int hour, int minute = 0, int second = 0)
{
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_mday = day;
    tm.tm_mon = 2;
    tm.tm_year = 2026 - 1900;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return (int64_t)mktime(&tm);
}

} // namespace

class tst_reportchain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void goldenCallThroughConverter();
    void eventRowsKeepTheirPlaces_data();
    void eventRowsKeepTheirPlaces();

private:
    // Writes the station log and runs the converter in mode 1; returns the page.
    QByteArray convert(const QStringList &records);
    // Runs the report over the converter's page, 10:00 to 11:00 by the hour.
    int32_t report(QByteArray *html);

    QScopedPointer<QTemporaryDir> dir;
};

void tst_reportchain::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(VELMAR_CONVERTER)));
    // mktime in utc() reads local time, so setting TZ and calling tzset before any test makes
    // those times UTC whatever the machine's zone.
    qputenv("TZ", "UTC");
    tzset();
}

void tst_reportchain::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    // convert() uses relative file names while report() reads conn.html by its full path in dir,
    // so the two only meet when the working folder is this one.
    logsfixture::enterFolder(*dir);
}

QByteArray tst_reportchain::convert(const QStringList &records)
{
    // A failure comes back as text in place of the page, so the callers' checks on the page fail
    // instead of passing on stale data.
    if (!logsfixture::writeAll(QStringLiteral("conn.log"), stationLog(records)))
        return "conn.log not written";
    QProcess p;
    p.start(QStringLiteral(VELMAR_CONVERTER), {"conn.log", "conn.html", "1", "2", "12032026", "03"});
    // A converter that runs past 30 s, crashes or exits non-zero yields its standard error text as
    // the page.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "converter failed: " + p.readAllStandardError();
    return logsfixture::readAll(QStringLiteral("conn.html"));
}

int32_t tst_reportchain::report(QByteArray *html)
{
    // The request is given only these arrays' char pointers, so in and out must stay alive until
    // buildLoadReport returns.
    const QByteArray in = dir->filePath("conn.html").toLocal8Bit();
    const QByteArray out = dir->filePath("report.html").toLocal8Bit();
    FILE *echo = fopen(dir->filePath("echo.txt").toLocal8Bit().constData(), "w");
    loadReportSetEchoStream(echo);
    const LoadReportRequest request{in.constData(), out.constData(), utc(12, 10), utc(12, 11),
                                    utc(12, 12), 110};
    const int32_t rc = buildLoadReport(request);
    // The echo stream is set back to null before the file is closed, so it is not left pointing at
    // a closed FILE.
    loadReportSetEchoStream(nullptr);
    if (echo)
        fclose(echo);
    *html = logsfixture::readAll(QString::fromLocal8Bit(out));
    return rc;
}

// The converter's page of the golden example gives the golden report byte for byte: the page
// carries every event where the report reads it, and nothing else of the page counts.
void tst_reportchain::goldenCallThroughConverter()
{
    const QByteArray page = convert(goldenRecords);
    // Each record is one line of the page, exactly the row of a plain read.
    for (const QString &record : goldenRecords) {
        // This is the row a plain read makes of the record, framed by newlines so that a match is
        // a whole line of the page and not part of a longer one.
        const QByteArray bytes = koi8(record);
        QVERIFY2(page.contains("\n" + logrecord::recordRow(bytes, logrecord::textChecksum(bytes)).toUtf8() + "\n"),
                 page.constData());
    }

    QByteArray html;
    QCOMPARE(report(&html), 0);
    char error[LOAD_REPORT_TEXT_SIZE];
    QCOMPARE(QString::fromUtf8(loadReportErrorText(error)), QString());
    // The echo must equal the converter's page byte for byte, so the report read exactly that page
    // and nothing else.
    QCOMPARE(logsfixture::readAll(dir->filePath("echo.txt")), page);

    QVERIFY(html.contains(FXS1 + CALLS + "<td>1&nbsp;|&nbsp;1&nbsp;|&nbsp;0&nbsp;|&nbsp;0&nbsp;|&nbsp;0</td>"));
    QVERIFY(html.contains(FXS1 + CALLS));
    // Searching from the FXS1 cell makes this the load of FXS1's own row pair, not of a port
    // listed earlier on the page.
    const int load = html.indexOf(LOAD, html.indexOf(FXS1));
    QVERIFY(load > 0);
    // The call is up from 10:10:10 to 10:12:10, which is 120 s; over the hour from 10:00 that
    // gives 120 / 3600 ≈ 0.033 Erlang.
    QVERIFY(html.mid(load + LOAD.size()).startsWith("<td>120&nbsp;|&nbsp;0.033</td>"));

    QFile golden(QStringLiteral(VELMAR_SOURCE_DIR "/tests/logs/data/loadreport_golden.html"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QVERIFY(html == golden.readAll());
}

// Whatever a connection record's level or text, its converted line holds the date, the code
// and the ends where the report reads them.
void tst_reportchain::eventRowsKeepTheirPlaces_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QByteArray>("third");
    QTest::newRow("message") << "12.03.2026 10:10:00|00022004|08|Попытка установления связи между <FXS001> и <LIP002>, номер <202>"
                             << 22004 << QByteArray("FXS001") << QByteArray("LIP002") << QByteArray("202");
    QTest::newRow("fatal, long level") << "12.03.2026 10:10:00|00022016|01|Вызов <FXO001> - <PRI030> не установлен из-за ошибки"
                                       << 22016 << QByteArray("FXO001") << QByteArray("PRI030") << QByteArray();
    // The bars and the ampersand sit inside the text, after the date, id and level separators, so
    // the line must still split in the right places.
    QTest::newRow("warning, bars and ampersand in text") << "12.03.2026 10:10:00|00022019|04|Вызываемый канал занят | <FXS003> & <FXS004> | x"
                                                          << 22019 << QByteArray("FXS003") << QByteArray("FXS004") << QByteArray();
    QTest::newRow("unknown level") << "12.03.2026 10:10:00|00022005|77|Установлена связь между <SPD0> и <FXS016>"
                                   << 22005 << QByteArray("SPD0") << QByteArray("FXS016") << QByteArray();
    QTest::newRow("value") << "12.03.2026 10:10:00|00022007|64|Вызов <FXS001> - <FXS002> завершен, длительность <12.5>"
                           << 22007 << QByteArray("FXS001") << QByteArray("FXS002") << QByteArray("12.5");
    QTest::newRow("line break in text") << "12.03.2026 10:10:00|00022005|08|Установлена связь между\r\n<FXS001> и\n<FXS002>"
                                        << 22005 << QByteArray("FXS001") << QByteArray("FXS002") << QByteArray();
}

void tst_reportchain::eventRowsKeepTheirPlaces()
{
    QFETCH(QString, record);
    QFETCH(int, code);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QByteArray, third);

    const QByteArray page = convert({record});
    const QList<QByteArray> lines = page.split('\n');
    int events = 0;
    for (const QByteArray &line : lines) {
        // Fresh zeroed buffers for each line mean nothing a previous line parsed can leak into
        // this line's comparisons.
        char date[LOAD_REPORT_FIELD_SIZE] = {};
        char aText[LOAD_REPORT_FIELD_SIZE] = {};
        char bText[LOAD_REPORT_FIELD_SIZE] = {};
        char thirdText[LOAD_REPORT_FIELD_SIZE] = {};
        int32_t lineCode = 0;
        // split removed the newline, so it is put back for the parser; a line the parser rejects,
        // such as page markup, is not an event and is skipped.
        if (parseConnectionLogLine((line + '\n').constData(), date, &lineCode, aText, bText, thirdText) != 0)
            continue;
        ++events;
        QCOMPARE(QByteArray(date), QByteArray("12.03.2026 10:10:00"));
        QCOMPARE(int(lineCode), code);
        QCOMPARE(QByteArray(aText), a);
        QCOMPARE(QByteArray(bText), b);
        QCOMPARE(QByteArray(thirdText), third);
    }
    // Exactly one line of the page must parse as an event: one record gives one row, even when its
    // text held line breaks.
    QCOMPARE(events, 1);
}

QTEST_GUILESS_MAIN(tst_reportchain)
#include "tst_reportchain.moc"
