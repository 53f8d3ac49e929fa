// The log converter program "Trelin.exe": both modes on a good .log, a wrong checksum and a
// cut record, paths with blanks, '%' and '"', the argument checks and the exit codes.
#include "logs_fixture.h"

#include "log-converter/logconverter.h"
#include "link/logrecord.h"
#include "platform/seam.h"
#include "station-sim/sim_status.h"

#include <QProcess>
#include <QtTest>

namespace {

const QStringList records{
    QStringLiteral("01.03.2024 10:00:00|FXS001|08|Попытка установления связи между <FXS001> и <FXS002>"),
    QStringLiteral("01.03.2024 10:00:05|FXS001|02|Ошибка & сбой"),
    QStringLiteral("01.03.2024 10:00:09|SYS|16|Информация"),
};

QByteArray logFile(int badIndex = -1)
{
    QByteArray bytes;
    for (int i = 0; i < records.size(); ++i)
        bytes += simLogRecord(records.at(i), i == badIndex);
    return bytes;
}

} // namespace

class tst_logconverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void checkAndConvert();
    void refused_data();
    void refused();
    void usage_data();
    void usage();
    void unreadableAndUnwritable();
    void processThroughSeam();

private:
    int runConverter(const QStringList &args);
    QScopedPointer<QTemporaryDir> dir;
    QString program;
};

void tst_logconverter::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(VELMAR_CONVERTER)));
}

void tst_logconverter::init()
{
    dir.reset(new QTemporaryDir);
    logsfixture::enterFolder(*dir);
    // The workstation starts it as ./Trelin.exe in its working folder.
    program = dir->path() + QStringLiteral("/Trelin.exe");
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), program));
}

int tst_logconverter::runConverter(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("./Trelin.exe"), args);
    if (!p.waitForFinished(30000))
        return -100;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void tst_logconverter::checkAndConvert()
{
    const QString folder = dir->path() + QStringLiteral("/a b%1 \"q\" %PATH%");
    QVERIFY(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/0.log");
    const QString html = folder + QStringLiteral("/0.html");
    QVERIFY(logsfixture::writeAll(log, logFile()));

    QCOMPARE(runConverter({log, html, "4", "2", "01032024", "03"}), 0);
    QVERIFY(!QFileInfo::exists(html));          // the check writes nothing

    // Backslashes are read as '/'.
    QString windowsHtml = html;
    windowsHtml.replace('/', '\\');
    QCOMPARE(runConverter({log, windowsHtml, "1", "2", "01032024"}), 0);
    const QString page = logsfixture::readText(html);
    for (const QString &text : records) {
        const QByteArray bytes = QTextCodec::codecForName("KOI8-R")->fromUnicode(text);
        QVERIFY(page.contains(logrecord::recordRow(bytes, logrecord::textChecksum(bytes)) + "\n"));
    }
    QVERIFY(page.contains("Журнал устанавливаемых соединений"));
    QVERIFY(page.contains("&lt;FXS001&gt;"));

    // Mode 1 overwrites.
    QVERIFY(logsfixture::writeAll(log, simLogRecord(records.first())));
    QCOMPARE(runConverter({log, html, "1", "2", "01032024"}), 0);
    QCOMPARE(logsfixture::readText(html).count("<tr><td>") + logsfixture::readText(html).count("<tr bgcolor"), 1);
}

void tst_logconverter::refused_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("mode");
    QTest::newRow("checksum, check") << logFile(1) << "4";
    QTest::newRow("checksum, convert") << logFile(2) << "1";
    QTest::newRow("cut record") << logFile().left(logFile().size() - 3) << "1";
    QTest::newRow("record shorter than its checksum") << QByteArray("\x01x", 2) << "4";
}

void tst_logconverter::refused()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, mode);
    QVERIFY(logsfixture::writeAll("in.log", log));
    QCOMPARE(runConverter({"in.log", "out.html", mode, "1", "01032024"}), int(logconverter::Damaged));
    QVERIFY(!QFileInfo::exists("out.html"));
}

void tst_logconverter::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no arguments") << QStringList{};
    QTest::newRow("four") << QStringList{"a.log", "a.html", "4", "1"};
    QTest::newRow("seven") << QStringList{"a.log", "a.html", "4", "1", "01032024", "03", "x"};
    QTest::newRow("mode 2") << QStringList{"a.log", "a.html", "2", "1", "01032024"};
    QTest::newRow("code 5") << QStringList{"a.log", "a.html", "4", "5", "01032024"};
    QTest::newRow("bad day") << QStringList{"a.log", "a.html", "4", "1", "32132024"};
}

void tst_logconverter::usage()
{
    QFETCH(QStringList, args);
    QVERIFY(logsfixture::writeAll("a.log", logFile()));
    QString err;
    QCOMPARE(logconverter::run(args, err), int(logconverter::Usage));
    QVERIFY(err.contains("Usage"));
}

void tst_logconverter::unreadableAndUnwritable()
{
    QCOMPARE(runConverter({"missing.log", "out.html", "4", "1", "01032024"}), int(logconverter::Unreadable));
    QVERIFY(logsfixture::writeAll("in.log", logFile()));
    QCOMPARE(runConverter({"in.log", "no/such/folder/out.html", "1", "1", "01032024"}), int(logconverter::WriteFailed));
}

void tst_logconverter::processThroughSeam()
{
    platform::Seam real;
    // Each argument reaches the program whole: blanks, '%' and '"' included.
    const QString odd = QStringLiteral("a b%PATH%\"q\" \\x");
    QCOMPARE(real.runProcess("/bin/sh", {"-c", "test \"$1\" = 'a b%PATH%\"q\" \\x'", "sh", odd}, 10000), 0);
    // A program still running after its time-out is killed and reported as such.
    QElapsedTimer t;
    t.start();
    QCOMPARE(real.runProcess("/bin/sh", {"-c", "exec sleep 30"}, 300), int(platform::Seam::ProcessTimedOut));
    QVERIFY(t.elapsed() < 10000);
    QCOMPARE(real.runProcess("./no-such-program", {}, 1000), -2);
}

QTEST_GUILESS_MAIN(tst_logconverter)
#include "tst_logconverter.moc"
