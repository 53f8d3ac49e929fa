// The log converter program "Trelin.exe": both modes on a good .log, a wrong checksum and a
// cut record, paths with blanks, '%' and '"', the argument checks and the exit codes; the page
// read in pieces of any size is the page of data/converter_golden.html (written by the
// converter that read the whole log at once), a failed run (a full disk included) leaves no file
// behind, and a log past 2 GiB is read whole.
#include "logs_fixture.h"

#include "frame/logrecord.h"
#include "log-converter/logconverter.h"
#include "platform/seam.h"
#include "station-sim/sim_status.h"

#include "filesizelimit_fixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <cstring>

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

// A log of many records: the records above over and over, the one at badIndex with a wrong
// checksum.
QByteArray longLogFile(int count, int badIndex = -1)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += simLogRecord(records.at(i % records.size()), i == badIndex);
    return bytes;
}

// The tests work in a folder of their own, so the data is found from the source folder.
QByteArray golden(const char *name)
{
    return logsfixture::readAll(QStringLiteral(VELMAR_SOURCE_DIR "/tests/logs/data/") + QLatin1String(name));
}

// The arguments the golden page was written with: mode 1, code 2, day 01032024, zone 03.
logconverter::Options goldenOptions()
{
    logconverter::Options options;
    options.logPath = QStringLiteral("in.log");
    options.htmlPath = QStringLiteral("out.html");
    options.mode = 1;
    options.code = 2;
    options.day = QStringLiteral("01032024");
    options.timeZone = QStringLiteral("03");
    return options;
}

// Every file and folder below path, with the contents of the files.
QMap<QString, QByteArray> tree(const QString &path)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(file, it.fileInfo().isFile() ? logsfixture::readAll(file) : QByteArray("folder"));
    }
    return files;
}

// A device that fails on request: a read error once a read would pass failReadAt, a size
// claimed beyond its data, writes that stop at failWriteAt bytes.
class FlakyDevice : public QIODevice
{
public:
    QByteArray data;
    qint64 failReadAt = -1;
    qint64 claimedSize = -1;
    qint64 failWriteAt = -1;

    qint64 size() const override { return claimedSize >= 0 ? claimedSize : data.size(); }

protected:
    qint64 readData(char *to, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (failReadAt >= 0 && at + maxSize > failReadAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(maxSize, qint64(data.size()) - at);
        if (n <= 0)
            return 0;
        std::memcpy(to, data.constData() + at, size_t(n));
        return n;
    }

    // Like a disk that fills: what still fits is written, then nothing.
    qint64 writeData(const char *from, qint64 size) override
    {
        if (failWriteAt >= 0 && data.size() + size > failWriteAt)
            size = failWriteAt - data.size();
        if (size <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        data.append(from, int(size));
        return size;
    }
};

// A log of one record over and over, made up as it is read: sizes that no test folder should
// have to hold.
class RepeatedRecordDevice : public QIODevice
{
public:
    RepeatedRecordDevice(const QByteArray &record, qint64 count)
        : block(record.repeated(1024)), logSize(record.size() * count)
    {
    }

    qint64 size() const override { return logSize; }

protected:
    qint64 readData(char *to, qint64 maxSize) override
    {
        const qint64 n = qMax(qint64(0), qMin(maxSize, logSize - pos()));
        for (qint64 done = 0; done < n;) {
            const qint64 at = (pos() + done) % block.size();
            const qint64 piece = qMin(n - done, block.size() - at);
            std::memcpy(to + done, block.constData() + at, size_t(piece));
            done += piece;
        }
        return n;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray block;
    const qint64 logSize;
};

// The page the program writes for log with these arguments.
QByteArray pageOf(const QByteArray &log, const QStringList &args)
{
    logconverter::Options options;
    QString why;
    if (!logconverter::parseArguments(args, options, why))
        return QByteArray();
    QBuffer in;
    in.setData(log);
    QBuffer out;
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QByteArray();
    return logconverter::convertLog(in, &out, options, why) == logconverter::Ok ? out.data() : QByteArray();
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
    void pageReadInPieces_data();
    void pageReadInPieces();
    void programPage();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void deviceFailures_data();
    void deviceFailures();
    void logPast2GiB();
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
    QTest::newRow("last record cut to its length byte") << logFile() + simLogRecord(records.first()).left(1) << "1";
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

void tst_logconverter::pageReadInPieces_data()
{
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("bufferSize");
    // Reads that end inside a length byte, a text or a checksum, or right at a record's end.
    for (int bufferSize : {1, 2, 3, 7, 255, 256, 257, 1000})
        QTest::addRow("the golden log, reads of %d", bufferSize) << 1 << bufferSize;
    // Longer than one default read, and than one piece of the page.
    for (int bufferSize : {1, 4093, int(logconverter::defaultBufferSize)})
        QTest::addRow("the golden log 600 times, reads of %d", bufferSize) << 600 << bufferSize;
}

void tst_logconverter::pageReadInPieces()
{
    QFETCH(int, repeats);
    QFETCH(int, bufferSize);
    const QByteArray log = golden("converter_golden.log");
    const QByteArray page = golden("converter_golden.html");
    const QByteArray tail = "</table>\n</body>\n</html>\n";
    QVERIFY(!log.isEmpty() && page.endsWith(tail));
    // The golden page is head, rows, tail; the rows of a repeated log repeat.
    const int rowsStart = page.indexOf("</tr>\n") + 6;
    const int rowsEnd = page.size() - tail.size();
    const QByteArray expected = page.left(rowsStart) + page.mid(rowsStart, rowsEnd - rowsStart).repeated(repeats) + tail;

    QBuffer in;
    in.setData(log.repeated(repeats));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QString why;
    QCOMPARE(logconverter::convertLog(in, &out, goldenOptions(), why, bufferSize), int(logconverter::Ok));
    QCOMPARE(why, QString());
    QCOMPARE(out.data().size(), expected.size());
    QVERIFY(out.data() == expected);
}

void tst_logconverter::programPage()
{
    QVERIFY(logsfixture::writeAll("in.log", golden("converter_golden.log")));
    QCOMPARE(runConverter({"in.log", "out.html", "1", "2", "01032024", "03"}), 0);
    QVERIFY(logsfixture::readAll("out.html") == golden("converter_golden.html"));
    // No temporary file stays beside the page.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"Trelin.exe", "in.log", "out.html"}));
}

void tst_logconverter::failureLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("oldPage");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("lacking");           // bytes of the page the disk has no room for
    // Longer than one read: the page is partly written when the bad record comes.
    const QByteArray good = longLogFile(16000);
    const QByteArray lateMismatch = longLogFile(16000, 15990);
    QVERIFY(good.size() > 2 * logconverter::defaultBufferSize);
    const int damaged = logconverter::Damaged;
    const int unwritable = logconverter::WriteFailed;
    QTest::newRow("late mismatch, convert") << lateMismatch << "1" << "out.html" << false << damaged << 0;
    QTest::newRow("late mismatch, convert over a page") << lateMismatch << "1" << "out.html" << true << damaged << 0;
    QTest::newRow("late mismatch, check") << lateMismatch << "4" << "out.html" << true << damaged << 0;
    QTest::newRow("last record cut, convert over a page") << good.left(good.size() - 3) << "1" << "out.html"
                                                          << true << damaged << 0;
    QTest::newRow("record shorter than its checksum midway") << good + QByteArray("\x01x", 2) + good << "1"
                                                             << "out.html" << true << damaged << 0;
    QTest::newRow("target folder missing") << good << "1" << "no/such/out.html" << false << unwritable << 0;
    QTest::newRow("target is a folder") << good << "1" << "folder.html" << false << unwritable << 0;
    QTest::newRow("target below a file") << good << "1" << "in.log/out.html" << false << unwritable << 0;
    QTest::newRow("damaged log, unwritable target") << lateMismatch << "1" << "no/such/out.html" << false << damaged << 0;
    QTest::newRow("log missing, convert over a page") << QByteArray() << "1" << "out.html" << true
                                                      << int(logconverter::Unreadable) << 0;
    // A disk that fills during the last write takes part of it without an error; a page opened
    // with a buffer would meet the full disk only in the flush when it is committed.
    QTest::newRow("disk full in the last piece, over a page") << good << "1" << "out.html" << true << unwritable << 10;
    QTest::newRow("disk full in the last flush, over a page") << logFile() << "1" << "out.html" << true
                                                              << unwritable << 1;
}

void tst_logconverter::failureLeavesNothing()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, mode);
    QFETCH(QString, target);
    QFETCH(bool, oldPage);
    QFETCH(int, code);
    QFETCH(int, lacking);
    if (!log.isEmpty())
        QVERIFY(logsfixture::writeAll("in.log", log));
    QVERIFY(QDir().mkdir("folder.html"));
    if (oldPage)
        QVERIFY(logsfixture::writeAll(target, "<html>the page of an earlier run</html>\n"));
    const QMap<QString, QByteArray> before = tree(dir->path());

    const QStringList args{"in.log", target, mode, "2", "01032024"};
    if (lacking > 0) {
        const QByteArray page = pageOf(log, args);
        QVERIFY(page.size() > lacking);
        // The program inherits the limit.
        testsupport::FileSizeLimit full(rlim_t(page.size() - lacking));
        QCOMPARE(runConverter(args), code);
    } else {
        QCOMPARE(runConverter(args), code);
    }
    QCOMPARE(tree(dir->path()), before);
}

void tst_logconverter::deviceFailures_data()
{
    QTest::addColumn<qint64>("failReadAt");
    QTest::addColumn<qint64>("extraSize");
    QTest::addColumn<qint64>("failWriteAt");
    QTest::addColumn<int>("badIndex");
    QTest::addColumn<int>("code");
    const qint64 none = -1;
    const int unreadable = logconverter::Unreadable;
    QTest::newRow("read error midway") << qint64(5000) << qint64(0) << none << -1 << unreadable;
    QTest::newRow("read error in the first read") << qint64(10) << qint64(0) << none << -1 << unreadable;
    QTest::newRow("log ends before its size") << none << qint64(100) << none << -1 << unreadable;
    // Read as a 32-bit number, this size would be that of the data.
    QTest::newRow("log ends 4 GiB before its size") << none << (qint64(1) << 32) << none << -1 << unreadable;
    QTest::newRow("disk full midway") << none << qint64(0) << qint64(3000) << -1 << int(logconverter::WriteFailed);
    QTest::newRow("write refused") << none << qint64(0) << qint64(0) << -1 << int(logconverter::WriteFailed);
    QTest::newRow("disk full, then a mismatch") << none << qint64(0) << qint64(3000) << 150
                                                  << int(logconverter::Damaged);
    QTest::newRow("mismatch, then a read error") << qint64(5000) << qint64(0) << none << 3 << unreadable;
    QTest::newRow("disk full, then a read error") << qint64(5000) << qint64(0) << qint64(300) << -1 << unreadable;
}

void tst_logconverter::deviceFailures()
{
    QFETCH(qint64, failReadAt);
    QFETCH(qint64, extraSize);
    QFETCH(qint64, failWriteAt);
    QFETCH(int, badIndex);
    QFETCH(int, code);
    const QByteArray log = longLogFile(200, badIndex);
    QVERIFY(log.size() > 8000);
    auto openLog = [&](FlakyDevice &in) {
        in.data = log;
        in.failReadAt = failReadAt;
        in.claimedSize = log.size() + extraSize;
        return in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    };
    FlakyDevice in;
    QVERIFY(openLog(in));
    FlakyDevice page;
    page.failWriteAt = failWriteAt;
    QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QString why;
    // Small reads and writes, so that each failure comes while records remain.
    QCOMPARE(logconverter::convertLog(in, &page, goldenOptions(), why, 64), code);
    QVERIFY(!why.isEmpty());
    // The check alone comes to the same verdict, unless the verdict is about the page.
    FlakyDevice again;
    QVERIFY(openLog(again));
    QCOMPARE(logconverter::convertLog(again, nullptr, goldenOptions(), why, 64),
             code == logconverter::WriteFailed ? int(logconverter::Ok) : code);
}

// A whole log past 2 GiB is read as whole: its byte count is not held in 32 bits. Made up as it
// is read, and checked only, since a page of it would be as large.
void tst_logconverter::logPast2GiB()
{
    const QByteArray record = simLogRecord(records.first() + QString(253, QLatin1Char('x')));
    QCOMPARE(record.size(), 256);
    const qint64 count = (qint64(1) << 31) / record.size() + 1;
    RepeatedRecordDevice in(record, count);
    QVERIFY(in.size() > (qint64(1) << 31));
    QVERIFY(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QString why;
    QCOMPARE(logconverter::convertLog(in, nullptr, goldenOptions(), why, 1 << 20), int(logconverter::Ok));
    QCOMPARE(why, QString());
    QCOMPARE(in.pos(), in.size());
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
