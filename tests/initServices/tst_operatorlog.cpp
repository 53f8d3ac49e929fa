/*
 * Tests the HTML operator log that MainLog keeps next to its main log. There is one file per day
 * under OperatorLogPath, with a header written once and a table row for the start entry, for each
 * logWrite that has the operator flag, and for each writeOperatorLog call. The user name is
 * HTML-escaped wherever it appears, while message texts keep their markup. The header shows
 * localAddress, which is checked to be a non-loopback IPv4 address or the fallback text.
 */
#include "initServices/mainlog.h"
#include "services_fixture.h"
#include "initServices/settingsservice.h"

#include <QDate>
#include <QHostAddress>
#include <QtTest>

class TestOperatorLog : public QObject
{
    Q_OBJECT

private slots:
    void init() { qputenv("USER", "smirnov"); }
    void headerOnceAndRowPerAction();
    void outsideTextsEscaped();
    void addressIsNotLoopback();
};

void TestOperatorLog::headerOnceAndRowPerAction()
{
    ProgramFolder dir;   // OperatorLogPath defaults to ./log/user under the current folder
    MainLog log;
    log.setLogPath(dir.file("log/velmar/"));
    // Threshold 3 for the main log only; the operator log takes flagged entries at any level.
    log.setMsgLevelAccessText("3");
    StderrCapture err;   // the missing OperatorLogPath is reported there
    log.start(0, nullptr, "velmar");
    // Level 9 is above 3, so this row goes to the operator log only.
    log.logWrite(2, 9, "Filtered", "<b>Подключение</b> к ЦАТС 101", true);
    log.writeOperatorLog("Ответ: 'Да'");

    // The file is named after today's date in yyyy_MM_dd form, so the test must run within one
    // day.
    const QString file = dir.file("log/user/Журнал действий операторов/"
                                  + QDate::currentDate().toString("yyyy_MM_dd") + ".html");
    // operatorLogFile returns the relative default path, while file is the same file reached
    // through the test folder.
    QCOMPARE(MainLog::operatorLogFile(), QString("./log/user/Журнал действий операторов/")
                                             + QDate::currentDate().toString("yyyy_MM_dd") + ".html");
    const QString html = QString::fromUtf8(readAll(file));
    const QString header =
        "<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n<h3 align = \"center\">"
        "Журнал действий операторов ВЕЛМАР на " + QDate::currentDate().toString("dd.MM.yyyy") + "\n"
        "</h3>\n<h4 align = \"center\">Записан на компьютере \"";
    QVERIFY(html.startsWith(header));
    // Three rows but only one header, so the header is written only when the file is created.
    QCOMPARE(html.count("<html>"), 1);
    QVERIFY(html.contains("\" IP-адрес " + MainLog::localAddress() + "\n</h4>\n<table align = \"center\" "
                          "border = \"2\" bordercolor = \"grey\" cellpadding = \"5\" cellspacing = \"2\">\n"
                          "<tr><th align = \"center\"><b>Дата/время</b></th><th align = \"center\">"
                          "<b>Учетное имя оператора</b></th><th align = \"center\"><b>Сообщение</b></th></tr>\n"));
    const QStringList rows = html.split("\n").filter("<tr><td>");
    // Three rows: the start entry, the flagged action and the direct write, in call order.
    QCOMPARE(rows.size(), 3);
    const QString rowHead = "^<tr><td>" + timeStampPattern() + "</td><td align='center'>smirnov</td><td>";
    QVERIFY(QRegularExpression(rowHead + "<b>smirnov начал работу</b></td></tr>$").match(rows[0]).hasMatch());
    QVERIFY(QRegularExpression(rowHead + "<b>Подключение</b> к ЦАТС 101</td></tr>$").match(rows[1]).hasMatch());
    QVERIFY(QRegularExpression(rowHead + "Ответ: 'Да'</td></tr>$").match(rows[2]).hasMatch());
    // The file ends with the last row; no closing tags are appended after it.
    QVERIFY(html.endsWith("</td></tr>\n"));
    // The filtered event (level 9 > 3) is not in the main log.
    QVERIFY(!readAll(log.currentFile()).contains("Filtered"));
}

void TestOperatorLog::outsideTextsEscaped()
{
    ProgramFolder dir;
    // A user name made of script tags shows the escaping in both the user column and the start
    // message.
    qputenv("USER", "<script>x</script>");
    SettingsService().setSettings("OperatorLogPath", dir.file("ops"));
    MainLog log;
    log.setLogPath(dir.file("log/"));
    log.setMsgLevelAccessText("7");
    log.start(0, nullptr, "velmar");
    const QString html = QString::fromUtf8(readAll(MainLog::operatorLogFile()));
    QVERIFY(MainLog::operatorLogFile().startsWith(dir.file("ops/Журнал действий операторов/")));
    QVERIFY(!html.contains("<script>"));
    QVERIFY(html.contains("<td align='center'>&lt;script&gt;x&lt;/script&gt;</td>"));
    QVERIFY(html.contains("<td><b>&lt;script&gt;x&lt;/script&gt; начал работу</b></td>"));
    // Escapes <, >, & and the double quote.
    QCOMPARE(MainLog::htmlEscaped("a<b>&\"c\""), QString("a&lt;b&gt;&amp;&quot;c&quot;"));
}

void TestOperatorLog::addressIsNotLoopback()
{
    const QString address = MainLog::localAddress();
    // With no usable address, localAddress returns a fallback text and there is nothing to check.
    if (address == "Н/О")
        return;
    QHostAddress host;
    QVERIFY(host.setAddress(address));
    QCOMPARE(host.protocol(), QAbstractSocket::IPv4Protocol);
    QVERIFY(!host.isLoopback());
}

QTEST_GUILESS_MAIN(TestOperatorLog)
#include "tst_operatorlog.moc"
