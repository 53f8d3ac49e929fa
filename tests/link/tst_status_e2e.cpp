// Status and log reads end to end: SERIALPORTS against the station simulator over loopback,
// with the part continuation done the way the main window does it.

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <zlib.h>

#include <memory>

#include "requests_fixture.h"
#include "sim_fixture.h"

using namespace simfixture;

namespace {

// Address byte the simulator answers to, used on every request below.
constexpr quint8 Station = StationSim::DefaultStationByte;
// Set both as the simulator's type and in its status answer, so the type reported through
// checkCATSType can be compared with this value.
constexpr int StationType = 104;
// Upper bound in milliseconds for each QTRY wait; the loop returns as soon as its condition holds.
constexpr int WaitMs = 10000;

// Window bits of 15 + 16 make zlib expect a gzip header and trailer. inflate runs over a 4096-byte
// buffer until it stops returning Z_OK. A failed init gives an empty array, and a stream that
// stops short of Z_STREAM_END gives "<corrupt>", so a bad file fails the comparison with the
// original.
QByteArray gunzip(const QByteArray &gz)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return QByteArray();
    QByteArray out;
    char buffer[4096];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.constData()));
    zs.avail_in = uInt(gz.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Appends only what this pass produced. For example, 1000 bytes left in the buffer means
        // 4096 - 1000 = 3096 new bytes.
        out.append(buffer, int(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray("<corrupt>");
}

// Seeded generator, so every run produces the same bytes for a given seed.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

} // namespace

class tst_status_e2e : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusReadOfSeveralParts();
    void checksumsAndStartTime();
    void logReadOfSeveralParts();
    void gzipLogRead();

private:
    // Follows the log part markers as the main window's log reader does; true when done.
    void followLogMarkers(const QString &logName);

    // init creates all three objects and cleanup deletes them, so each test function starts with a
    // fresh simulator and link.
    ProgramFolder *folder = nullptr;
    StationSim *sim = nullptr;
    SERIALPORTS *link = nullptr;
    // Set by the lambda that followLogMarkers connects, once the last log part marker arrives.
    bool logDone = false;
};

void tst_status_e2e::init()
{
    // The status test gives the station time zone 5 and expects the clock suffix "(МСК+2)", which
    // is 5 minus the MSK_timeZone of 3 set here.
    folder = new ProgramFolder(QString::number(SendTimerMs), {"MSK_timeZone=3", "timingError=60"});
    sim = new StationSim();
    QVERIFY(sim->listen());
    sim->setStationType(StationType);
    // Kept equal to the type set just above, so both paths report 104.
    sim->status.stationType = StationType;
    link = new SERIALPORTS();
    QVERIFY(connectTo(*link, *sim));
    logDone = false;
}

void tst_status_e2e::cleanup()
{
    // Deleted in reverse order of creation: the link connected to the simulator goes first, then
    // the simulator, then the program folder.
    delete link;
    delete sim;
    delete folder;
    link = nullptr;
    sim = nullptr;
    folder = nullptr;
}

void tst_status_e2e::statusReadOfSeveralParts()
{
    SimStatusState &st = sim->status;
    st.statusDataCodes = {1, 1, 4};
    st.timeZone = 5;
    st.errorCode = "05";
    st.relays = 0x11;
    st.lamps[0] = char(0x19);
    st.lamps[7] = char(0x3E);
    st.lamps[36] = char(0x01);
    // Block id 3 is the one later reported as 'БИТ' (3) in the console.
    st.blocks = {SimBlock{3, 1, 3, 3, 8}};

    // The main window's continuation: a part counter that restarts at 0 on the last part.
    int counter = 0;
    bool done = false;
    connect(link, &SERIALPORTS::takeStatusMarker, this, [&](quint8 lastMsg, QByteArray id) {
        if (lastMsg == 1) {
            counter = 0;
            done = true;
            return;
        }
        link->sendReqReadStatus(Station, id, counter, false, false);
        ++counter;
    });
    QSignalSpy console(link, &SERIALPORTS::WriteInConsole);
    QSignalSpy sn(link, &SERIALPORTS::WriteDATSSN);
    QSignalSpy diods(link, &SERIALPORTS::setDiodNewValue);
    QSignalSpy error(link, &SERIALPORTS::WriteCurError);
    QSignalSpy clock(link, &SERIALPORTS::setLastTimeInDATS);
    QSignalSpy type(link, &SERIALPORTS::checkCATSType);

    link->sendReqReadStatus(Station, sim->atcIdent(), 0, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(done, WaitMs);

    QCOMPARE(st.statusPartNumbers, (QList<int>{0, 0, 1}));
    QCOMPARE(consoleLines(console, 5).filter("Данные для протоколирования: 0102030405").size(), 2);
    QCOMPARE(sn.count(), 1);
    QCOMPARE(sn.at(0).at(0).toString(), QString("001aff03"));
    QCOMPARE(sn.at(0).at(1).toByteArray(), sim->atcIdent());
    QCOMPARE(type.at(0).at(0).toInt(), StationType);

    QCOMPARE(diods.count(), 38);
    // Returns arguments 2 to 5 of the n-th diode signal, joined by spaces, so one string compares
    // a whole lamp.
    auto lamp = [&](int n) {
        const QList<QVariant> &a = diods.at(n);
        return QStringList{a.at(2).toString(), a.at(3).toString(), a.at(4).toString(), a.at(5).toString()}.join(' ');
    };
    QCOMPARE(lamp(0), QString("green red true 1"));
    QCOMPARE(lamp(7), QString("orange green true 2"));
    QCOMPARE(lamp(36), QString("black red false 0"));
    QCOMPARE(lamp(6), QString("black green false 0"));

    QCOMPARE(error.at(0).at(0).toString(),
             QString("<font style='color: white; background-color: red'>Ошибка ЦАТС:'Ошибка контроля работоспособности ПСС', код 05</font>"));
    QCOMPARE(clock.count(), 1);
    QVERIFY(clock.at(0).at(0).toString().endsWith(" (МСК+2)"));
    QCOMPARE(clock.at(0).at(2).toBool(), false);
    QVERIFY(clock.at(0).at(4).toUInt() <= 2);
    QVERIFY(consoleLines(console, 5).contains("<i>Идентификатор блока: 'БИТ' (3)</i>"));
}

void tst_status_e2e::checksumsAndStartTime()
{
    QByteArray sums;
    // 96 distinct bytes, running 255 down to 160, so any reordering or truncation shows in the
    // comparison.
    for (int i = 0; i < 96; ++i)
        sums.append(char(255 - i));
    sim->status.checksums = sums;
    // The six bytes match the year, month, day, hour, minute and second checked below: 0x05 is
    // 2005, 0x0c is 12, 0x1f is 31, 0x17 is 23, 0x3b is 59 and 0x3a is 58.
    sim->status.startTime = QByteArray::fromHex("050c1f173b3a");
    QSignalSpy crc(link, &SERIALPORTS::takeATSCRC);
    QSignalSpy start(link, &SERIALPORTS::takeDATSStartTime);

    link->sendReqReadStatus(Station, sim->atcIdent(), 0, true, false);
    link->sendReqReadStatus(Station, sim->atcIdent(), 0, false, true);
    // The wait is on the second request's signal, after which exactly one checksum signal must
    // already be there.
    QTRY_COMPARE_WITH_TIMEOUT(start.count(), 1, WaitMs);
    QCOMPARE(crc.count(), 1);
    QCOMPARE(crc.at(0).at(0).toByteArray(), sums);
    QCOMPARE(start.at(0).at(0).toDateTime(), QDateTime(QDate(2005, 12, 31), QTime(23, 59, 58)));
}

void tst_status_e2e::followLogMarkers(const QString &logName)
{
    // Shared, because the lambda holding it outlives this call. The connection lasts until the
    // link is deleted in cleanup.
    auto counter = std::make_shared<int>(0);
    connect(link, &SERIALPORTS::takeLogStatusMarker, this, [this, counter, logName](int lastMsg) {
        if (lastMsg == 1) {
            // The last part marker ends the continuation. Only then is logDone set.
            link->sendReqReadLogNext(Station, sim->atcIdent(), logName, *counter + 1, 0xFF);
            logDone = true;
            return;
        }
        // Each part marker that is not the last asks for the next part, numbered 1, 2 and so on.
        link->sendReqReadLogPart(Station, sim->atcIdent(), ++*counter, logName, 0, 0xFF);
    });
}

void tst_status_e2e::logReadOfSeveralParts()
{
    SimStatusState &st = sim->status;
    // Record 7 has level "04" and is shown as a warning on yellow. Record 13 is given a bad
    // checksum and is shown on orange. With 10 records per part, the 25 records come in three
    // parts, hence three markers.
    for (int i = 0; i < 25; ++i)
        st.logRecords.append(QStringLiteral("2023-04-12 15:04:%1.000|%2|Абонент %3 <занят>")
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(i == 7 ? "04" : "16")
                                 .arg(100 + i));
    st.badChecksumRecords = {13};
    st.recordsPerPart = 10;

    followLogMarkers(QStringLiteral("TechStatus"));
    QSignalSpy rows(link, &SERIALPORTS::writeInATCLog);
    QSignalSpy markers(link, &SERIALPORTS::takeLogStatusMarker);
    QSignalSpy status(link, &SERIALPORTS::changeDATCStat);
    const QByteArray day = QByteArray::fromHex("17040c000000");
    link->sendReqReadLog(Station, sim->atcIdent(), QStringLiteral("TechStatus"), day, day, 0, 0xFF, 0);

    QTRY_VERIFY_WITH_TIMEOUT(st.logClosingRequests > 0, WaitMs);
    // The closing request's answer is swallowed: a status, but no further part marker.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 4, WaitMs);
    QCOMPARE(markers.count(), 3);
    const requests::LogAsks asked = requests::logAsks(*sim);
    QCOMPARE(asked.masks, QList<int>{0});
    QCOMPARE(asked.next, 2);
    QCOMPARE(asked.closing, 1);

    QCOMPARE(rows.count(), 25);
    QCOMPARE(rows.at(0).at(0).toString(),
             QString("<tr><td>2023-04-12 15:04:00.000</td><td>Информация</td><td>Абонент 100 &lt;занят&gt;</td><td></td></tr>"));
    QVERIFY(rows.at(7).at(0).toString().startsWith("<tr bgcolor='yellow'><td>2023-04-12 15:04:07.000</td><td>Предупреждение</td>"));
    QVERIFY(rows.at(13).at(0).toString().startsWith("<tr bgcolor='orange'><td>2023-04-12 15:04:13.000</td>"));
    for (int i = 0; i < 25; ++i)
        QCOMPARE(rows.at(i).at(0).toString().startsWith("<tr bgcolor='orange'>"), i == 13);

    // A second read works the same: the continuation flag was cleared.
    rows.clear();
    // The marker connection from followLogMarkers stays in place. Only the flag is reset here.
    logDone = false;
    st.logRecords = QStringList{"2023-04-12 16:00:00.000|08|ещё одна"};
    link->sendReqReadLog(Station, sim->atcIdent(), QStringLiteral("TechStatus"), day, day, 0, 0xFF, 1);
    QTRY_COMPARE_WITH_TIMEOUT(requests::logAsks(*sim).closing, 2, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 6, WaitMs);
    QCOMPARE(rows.count(), 1);
    QCOMPARE(markers.count(), 4);
}

void tst_status_e2e::gzipLogRead()
{
    SimStatusState &st = sim->status;
    // The files are 2600, 1700 and 11 bytes. Random bytes barely compress, so 500-byte pieces take
    // about 6, 4 and 1 of them, which is why at least 10 pieces are expected below.
    const QList<QByteArray> files = {noise(2600, 1), noise(1700, 2), QByteArray("short file\n")};
    st.gzipFiles = files;
    st.gzipPieceSize = 500;

    followLogMarkers(QStringLiteral("Connections"));
    QList<QPair<int, QByteArray>> pieces;
    // A reference capture is enough, because the connection dies with the link in cleanup.
    connect(link, &SERIALPORTS::writeInATCLogZIP, this, [&pieces](quint8 index, QByteArray bytes) {
        pieces.append(qMakePair(int(index), bytes));
    });
    const QByteArray day = QByteArray::fromHex("17040c000000");
    link->sendReqReadLog(Station, sim->atcIdent(), QStringLiteral("Connections"), day, day, 0, 0xFF, 6);
    QTRY_VERIFY_WITH_TIMEOUT(st.logClosingRequests > 0, WaitMs);
    QVERIFY(logDone);

    QMap<int, QByteArray> byIndex;
    int lastIndex = 0;
    for (const auto &p : pieces) {
        // Indices may repeat but never go back, so each file's bytes are appended in arrival
        // order.
        QVERIFY(p.first >= lastIndex);     // the pieces of one file stay together
        lastIndex = p.first;
        byIndex[p.first] += p.second;
    }
    QCOMPARE(byIndex.keys(), (QList<int>{0, 1, 2}));
    QVERIFY(pieces.size() >= 10);
    // Each file rebuilt from its pieces must decompress to exactly the bytes given to the
    // simulator.
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(gunzip(byIndex.value(i)), files.at(i));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_status_e2e)
#include "tst_status_e2e.moc"
