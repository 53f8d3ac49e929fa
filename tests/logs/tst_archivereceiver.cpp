// The files of an archived read: chunks collected per file, unpacked, checked and converted by
// the real converter program, one result line per file; the failure paths and file numbering.
#include "logs_fixture.h"

#include "logs/archivereceiver.h"
#include "logs/logarchive.h"
#include "station-sim/sim_status.h"

#include <QProcess>
#include <QtTest>

namespace {

// The day stamp sent with each chunk: "20240301" becomes the folder "2024/03_01" and, in
// threeFiles, the converter argument "01032024".
const QString day = QStringLiteral("20240301");
const QString stamp = QStringLiteral("20240305_120000");

// Five records whose text carries n, so files can be told apart (staleLogReplaced looks for "файл
// 0" against "файл 9"); bad is passed for the third record only, and checkFails relies on that to
// fail the checksum step.
QByteArray stationLog(int n, bool bad = false)
{
    QByteArray bytes;
    for (int i = 0; i < 5; ++i)
        bytes += simLogRecord(QStringLiteral("01.03.2024 10:00:%1|FXS001|08|файл %2 запись %3")
                                  .arg(i, 2, 10, QChar('0')).arg(n).arg(i),
                              bad && i == 2);
    return bytes;
}

} // namespace

class tst_archivereceiver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void threeFiles();
    void checkFails();
    void keptAsReceived();
    void corruptGzip();
    void dayInDoubtDropped();
    void staleLogReplaced();
    void indexComesBack();
    void renameFails();
    void moreThan256Files();

private:
    logs::ArchiveReceiver makeReceiver(const QString &title);
    QStringList files(const QString &suffix) const;
    QScopedPointer<QTemporaryDir> dir;
    QString folder;
    // The argument list of each converter call, in call order, recorded even when the exit code is
    // scripted.
    QList<QStringList> runs;
    QList<int> scripted;            // exit codes to return instead of running the program
    // Everything the receiver sends to its station log, as "level text".
    QStringList stationLines;
};

// A fresh temporary folder is entered as the working folder so the relative folder below resolves
// inside it, and the real converter is copied there so unscripted runs execute it.
void tst_archivereceiver::init()
{
    dir.reset(new QTemporaryDir);
    logsfixture::enterFolder(*dir);
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CONVERTER), dir->path() + "/Trelin.exe"));
    folder = QStringLiteral("log/user/UserName_u/ATSid_123/Журнал технического состояния оборудования/");
    runs.clear();
    scripted.clear();
    stationLines.clear();
}

// Both hooks go through this test object: stationLog collects lines, and runConverter records the
// arguments, then returns the next scripted exit code or, when none is left, runs the program with
// QProcess::execute.
logs::ArchiveReceiver tst_archivereceiver::makeReceiver(const QString &title)
{
    logs::ArchiveReceiver r;
    r.stationLog = [this](int level, const QString &text) { stationLines << QString::number(level) + " " + text; };
    r.runConverter = [this](const QString &program, const QStringList &args) {
        runs << args;
        if (!scripted.isEmpty())
            return scripted.takeFirst();
        return QProcess::execute(program, args);
    };
    // The "03" passed here comes back as the last converter argument, as runs[0] in threeFiles
    // shows.
    r.start({folder, stamp, title, QStringLiteral("03"), logs::ArchiveReceiver::DefaultGunzipCapBytes});
    return r;
}

// Paths come back relative to folder and sorted; an empty suffix selects only files whose name has
// no dot, such as the unconverted "0" of keptAsReceived.
QStringList tst_archivereceiver::files(const QString &suffix) const
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (suffix.isEmpty() ? !QFileInfo(path).fileName().contains('.') : path.endsWith(suffix))
            found << path.mid(folder.size());
    }
    found.sort();
    return found;
}

void tst_archivereceiver::threeFiles()
{
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("технического состояния оборудования"));
    QList<QPair<int, QByteArray>> chunks;
    for (int f = 0; f < 3; ++f) {
        const QByteArray gz = simGzip(stationLog(f));
        // Files 0 and 1 go in two halves and file 2 whole, so the receiver must join pieces of the
        // same index.
        const int half = f == 2 ? gz.size() : gz.size() / 2;
        chunks << qMakePair(f, gz.left(half));
        if (half < gz.size())
            chunks << qMakePair(f, gz.mid(half));
    }
    QCOMPARE(chunks.size(), 5);      // files 0, 0, 1, 1, 2
    for (const auto &c : chunks)
        r.addChunk(quint8(c.first), c.second, day);
    // File 2 has no later chunk behind it, so only finish() completes it.
    QCOMPARE(r.resultLines().size(), 2);             // the last file waits for the end
    r.finish();
    QCOMPARE(r.resultLines(), QStringList({"2024/03_01/20240305_120000/0.html Удачно считан",
                                           "2024/03_01/20240305_120000/1.html Удачно считан",
                                           "2024/03_01/20240305_120000/2.html Удачно считан"}));
    QCOMPARE(files(".gz").size(), 3);
    QCOMPARE(files(".html").size(), 3);
    QVERIFY(files(".log").isEmpty());
    QVERIFY(logsfixture::readText(folder + "2024/03_01/20240305_120000/1.html").contains("файл 1 запись 4"));
    // Two runs per file over the same .log and .html: runs[0] has "4" as its third argument and
    // runs[1] has "1".
    QCOMPARE(runs.size(), 6);
    QCOMPARE(runs[0], QStringList({folder + "2024/03_01/20240305_120000/0.log",
                                   folder + "2024/03_01/20240305_120000/0.html", "4", "1", "01032024", "03"}));
    QCOMPARE(runs[1][2], QString("1"));
    QVERIFY(!r.takeUnpackFailed());
}

// A spoiled record fails the first run, which yields both a checksum line and a conversion line,
// stops before a second run and keeps the .log.
void tst_archivereceiver::checkFails()
{
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("устанавливаемых соединений"));
    r.addChunk(0, simGzip(stationLog(0, true)), day);
    r.finish();
    QCOMPARE(r.resultLines(), QStringList({"2024/03_01/20240305_120000/0.log Ошибка на этапе проверки контрольной суммы",
                                           "2024/03_01/20240305_120000/0.log Ошибка на этапе преобразования журнала"}));
    QCOMPARE(runs.size(), 1);                        // no second run
    QCOMPARE(files(".log").size(), 1);               // kept
    QVERIFY(files(".html").isEmpty());
    QVERIFY(stationLines.join('\n').contains("CRC не совпала. Код ошибки 3"));

    // A conversion that fails after a good check: one line, the .log kept.
    logs::ArchiveReceiver again = makeReceiver(QStringLiteral("устанавливаемых соединений"));
    // The first run reports success and the second returns 4, so only the conversion line appears,
    // while runs still counts both calls.
    scripted = {0, 4};
    runs.clear();
    again.addChunk(1, simGzip(stationLog(1)), day);
    again.finish();
    QCOMPARE(again.resultLines(), QStringList({"2024/03_01/20240305_120000/1.log Ошибка на этапе преобразования журнала"}));
    QCOMPARE(runs.size(), 2);
}

// For this title the unpacked file is kept without an extension and never converted; its result
// line carries the full path including folder, unlike the converted files' lines.
void tst_archivereceiver::keptAsReceived()
{
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("STD_OUT текущий"));
    r.addChunk(0, simGzip("stdout text\n"), day);
    r.finish();
    QCOMPARE(r.resultLines(),
             QStringList({folder + "2024/03_01/20240305_120000/0 <b>Файл принят успешно</b>"}));
    QCOMPARE(files(QString()), QStringList({"2024/03_01/20240305_120000/0"}));
    QCOMPARE(logsfixture::readAll(folder + "2024/03_01/20240305_120000/0"), QByteArray("stdout text\n"));
    QVERIFY(runs.isEmpty());
}

void tst_archivereceiver::corruptGzip()
{
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("технического состояния оборудования"));
    QByteArray gz = simGzip(stationLog(0));
    // Dropping the last nine bytes cuts into the gzip trailer; file 0 is only unpacked once file
    // 1's chunk shows it is complete.
    r.addChunk(0, gz.left(gz.size() - 9), day);       // cut short
    r.addChunk(1, simGzip(stationLog(1)), day);
    QCOMPARE(r.resultLines(), QStringList({"2024/03_01/20240305_120000/0.gz Ошибка на этапе распаковки"}));
    // The flag reads true once and is cleared by being taken.
    QVERIFY(r.takeUnpackFailed());
    QVERIFY(!r.takeUnpackFailed());
    QVERIFY(files(QString()).isEmpty());              // no partial output
    r.finish();
    QCOMPARE(r.resultLines().last(), QString("2024/03_01/20240305_120000/1.html Удачно считан"));
}

// A piece that came twice spoils its day's file: the unpacking fails and names the day; that
// day, dropped, leaves no file and no line of its own, and the other days stay whole.
void tst_archivereceiver::dayInDoubtDropped()
{
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("технического состояния оборудования"));
    // The earlier day is finished first, so it is already converted before the later day's fault.
    r.addChunk(0, simGzip(stationLog(0)), QStringLiteral("20240229"));
    r.finish();
    const QByteArray gz = simGzip(stationLog(1));
    const int half = gz.size() / 2;
    // The second half arrives twice, so file 0 of the day is the two halves plus a repeat.
    for (const QByteArray &piece : {gz.left(half), gz.mid(half), gz.mid(half)})
        r.addChunk(0, piece, day);
    r.addChunk(1, simGzip(stationLog(2)), day);        // the day's second file, whole
    QVERIFY(r.takeUnpackFailed());
    QCOMPARE(r.unpackFailedDay(), QDate(2024, 3, 1));
    r.finish();
    // Three .gz files before dropping: one from 29 February and two from 1 March.
    QCOMPARE(files(".gz").size(), 3);

    r.dropDay(r.unpackFailedDay());
    // Only 29 February's line survives dropDay; neither of 1 March's files keeps a line.
    QCOMPARE(r.resultLines(), QStringList({"2024/02_29/20240305_120000/0.html Удачно считан"}));
    QCOMPARE(files(".gz"), QStringList({"2024/02_29/20240305_120000/0.gz"}));
    QCOMPARE(files(".html"), QStringList({"2024/02_29/20240305_120000/0.html"}));
    QVERIFY(!QFileInfo::exists(folder + "2024/03_01"));     // no empty day folder left behind

    // A chunk of the dropped day still being collected goes with it.
    r.addChunk(0, gz.left(half), day);
    // The half chunk still being collected belongs to the dropped day, so finish() adds no file
    // and raises no unpack failure.
    r.dropDay(QDate(2024, 3, 1));
    r.finish();
    QCOMPARE(files(".gz").size(), 1);
    QVERIFY(!r.takeUnpackFailed());
}

void tst_archivereceiver::staleLogReplaced()
{
    // A .log from an earlier read already sits at the path this read will use.
    const QString base = folder + "2024/03_01/20240305_120000/0";
    QVERIFY(QDir().mkpath(QFileInfo(base).path()));
    QVERIFY(logsfixture::writeAll(base + ".log", stationLog(9)));
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("технического состояния оборудования"));
    r.addChunk(0, simGzip(stationLog(0)), day);
    r.finish();
    QCOMPARE(r.resultLines(), QStringList({"2024/03_01/20240305_120000/0.html Удачно считан"}));
    const QString page = logsfixture::readText(base + ".html");
    // The page shows file 0's records and none of file 9's, so the new .log replaced the stale one
    // before conversion.
    QVERIFY(page.contains("файл 0 запись"));
    QVERIFY(!page.contains("файл 9 запись"));
}

void tst_archivereceiver::renameFails()
{
    // A folder in the way of the ".log": the file fails, nothing older is converted instead.
    const QString base = folder + "2024/03_01/20240305_120000/0";
    // A non-empty folder named 0.log blocks the rename, so the converter is never called.
    QVERIFY(QDir().mkpath(base + ".log/inside"));
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("технического состояния оборудования"));
    r.addChunk(0, simGzip(stationLog(0)), day);
    r.finish();
    QCOMPARE(r.resultLines(), QStringList({"2024/03_01/20240305_120000/0.log Ошибка на этапе преобразования журнала"}));
    QVERIFY(runs.isEmpty());
    QVERIFY(stationLines.join('\n').contains("Ошибка переименования"));
}

// Index 0 arrives again after index 1, so the third file is numbered 256 instead of being appended
// to file 0.
void tst_archivereceiver::indexComesBack()
{
    logs::ArchiveReceiver r = makeReceiver(QStringLiteral("STD_OUT текущий"));
    r.addChunk(0, simGzip("a"), day);
    r.addChunk(1, simGzip("b"), day);
    r.addChunk(0, simGzip("c"), day);
    r.finish();
    // Each file has a name of its own; none is appended to another.
    QCOMPARE(files(QString()), QStringList({"2024/03_01/20240305_120000/0", "2024/03_01/20240305_120000/1",
                                            "2024/03_01/20240305_120000/256"}));
    QCOMPARE(r.resultLines().size(), 3);
}

void tst_archivereceiver::moreThan256Files()
{
    logs::ArchiveFileNumbers numbers;
    QList<qint64> got;
    // Indexes run 0..255 and wrap to 0..43; each call is expected to return i, so the wrapped
    // index 0 at i = 256 gets 256.
    for (int i = 0; i < 300; ++i)
        got << numbers.numberFor(quint8(i % 256));
    for (int i = 0; i < 300; ++i)
        QCOMPARE(got[i], qint64(i));
    // Index 43 asked again right after its last use keeps 299 and does not advance to a new
    // number.
    QCOMPARE(numbers.numberFor(quint8(299 % 256)), qint64(299));    // same file again
    numbers.reset();
    // After reset, numbering starts over, and index 7 maps to 7 again.
    QCOMPARE(numbers.numberFor(7), qint64(7));
    // A number above 255 goes into the name unchanged, and archiveDay recovers the day from the
    // folder part of that name.
    QCOMPARE(logs::archiveRelativeName("20240301", stamp, 300), QString("2024/03_01/20240305_120000/300"));
    QCOMPARE(logs::archiveDay("2024/03_01/20240305_120000/300"), QDate(2024, 3, 1));
}

QTEST_GUILESS_MAIN(tst_archivereceiver)
#include "tst_archivereceiver.moc"
