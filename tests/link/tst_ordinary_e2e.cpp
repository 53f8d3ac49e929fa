// The ordinary requests end to end: SERIALPORTS against the station simulator over loopback.

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "ends_fixture.h"
#include "requests_fixture.h"
#include "sim_fixture.h"

using namespace simfixture;

namespace {

constexpr quint8 Station = StationSim::DefaultStationByte;
constexpr int StationType = 104;
// No request here is resent unless a test makes it so, however slow the machine: the send
// interval, the floor of every wait, is long, and the tests send at once with writeByTimer.
constexpr int IntervalMs = 30000;

QByteArray userDigest()
{
    return StationSim::loginDigest(QStringLiteral("a"), QStringLiteral("1"));
}

// One packed parameter message of a component block: last-in-block flag, apply mode,
// component name, entry count, then the entries.
QByteArray packedMessage(bool lastInBlock, const QString &component, const QList<SimConfigParam> &entries)
{
    QByteArray m;
    m.append(char(lastInBlock ? 1 : 0)).append(char(0));
    m.append(char(component.size())).append(component.toLatin1());
    m.append(char(entries.size() >> 8)).append(char(entries.size()));
    for (const SimConfigParam &e : entries) {
        m.append(char(e.name.size())).append(e.name.toLatin1());
        m.append(char(e.value.size())).append(e.value);
    }
    return m;
}

// A transfer in `count` messages: packed parameters (one B2B parameter each, the last closing the
// block), or service information (a file with its MD5 trailer, in `count` fragments, returned).
QByteArray queueTransfer(SERIALPORTS &link, const QByteArray &ident, quint8 code, int count)
{
    const QByteArray body(2000, 'r');
    const QByteArray file = body + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    const int piece = (file.size() + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        if (code == 0x42) {
            const SimConfigParam p{"B2B", QString("f%1").arg(i), QByteArray::number(i)};
            link.sendReqSetParamFast(Station, ident, i == 0 ? 1 : 0, packedMessage(i == count - 1, p.component, {p}));
        } else {
            link.sendReqServiceInfo(Station, ident, file.mid(i * piece, piece), i == 0 ? 1 : 0, i,
                                    i == count - 1 ? 1 : 0, 2);
        }
    }
    return file;
}

QByteArray valueOf(const QList<SimConfigParam> &table, const QString &component, const QString &name)
{
    for (const SimConfigParam &p : table)
        if (p.component == component && p.name == name)
            return p.value;
    return QByteArray("<absent>");
}

} // namespace

class tst_ordinary_e2e : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void configurationReadOfSeveralBlocks();
    void parametersWrittenOneByOneAndPacked();
    void resentMessageCostsNothing_data();
    void resentMessageCostsNothing();
    void guardedEnd_data();
    void guardedEnd();
    void writeInTheGuardIsItsOwn();
    void serviceInformationChecked();
    void commandsAnsweredFromStationState();
    void rebootClosesConnection();

private:
    ProgramFolder *folder = nullptr;
    StationSim *sim = nullptr;
    SERIALPORTS *link = nullptr;
};

void tst_ordinary_e2e::init()
{
    folder = new ProgramFolder(QString::number(IntervalMs));
    sim = new StationSim();
    QVERIFY(sim->listen());
    sim->addUser(QStringLiteral("a"), QStringLiteral("1"));
    sim->setStationType(StationType);
    sim->ordinary.stationType = StationType;
    link = new SERIALPORTS();
    QVERIFY(connectTo(*link, *sim, userDigest()));
}

void tst_ordinary_e2e::cleanup()
{
    delete link;
    delete sim;
    delete folder;
}

void tst_ordinary_e2e::configurationReadOfSeveralBlocks()
{
    // 260 RTP parameters reach one block: their count needs both bytes.
    QList<SimConfigParam> table;
    for (int i = 0; i < 10; ++i)
        table << SimConfigParam{"SipServer", QString("s%1").arg(i), QByteArray::number(i)};
    for (int i = 0; i < 300; ++i)
        table << SimConfigParam{"RTP", QString("r%1").arg(i), QByteArray(i % 7, char(i))};
    for (int i = 0; i < 300; ++i)
        table << SimConfigParam{"ATC", QString("a%1").arg(i), QByteArray(1, char(i))};
    sim->ordinary.config = table;
    sim->ordinary.configBlockSize = 270;

    // The main window's side: each marker asks for the next block.
    int sequence = 0;
    connect(link, &SERIALPORTS::takeAllSettStatusMarker, this, [&](quint8 signFirstReq) {
        if (signFirstReq == 1)
            sequence = 0;
        sequence = (sequence + 1) & 0xFF;
        link->sendReqReadConfigNext(Station, sim->atcIdent(), sequence, 0, 0);
    });
    QSignalSpy done(link, &SERIALPORTS::takeAll);
    link->sendReqReadAllConfig(Station, sim->atcIdent());
    link->writeByTimer();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toString(), QStringLiteral("Чтение конфигурации завершено"));

    QCOMPARE(sim->ordinary.configReadSequences, (QList<int>{0, 1, 2}));
    QCOMPARE(link->readConfigComponentNames().size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        QCOMPARE(link->readConfigComponentNames().at(i), table.at(i).component);
        QCOMPARE(link->readConfigParamNames().at(i), table.at(i).name);
        QCOMPARE(link->readConfigParamValues().at(i), table.at(i).value);
    }
}

void tst_ordinary_e2e::parametersWrittenOneByOneAndPacked()
{
    sim->ordinary.config = {SimConfigParam{"ATC", "old", "1"}};
    QSignalSpy done(link, &SERIALPORTS::takeAll);

    link->sendReqSetParam(Station, sim->atcIdent(), "ATC", "old", "2", 0);
    link->sendReqSetParam(Station, sim->atcIdent(), "ATC", "new", QByteArray("\x00\xff", 2), 0);
    link->sendReqSetParam(Station, sim->atcIdent(), "SipServer", "port1", "abc", 1);
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    QCOMPARE(done.first().first().toString(), QStringLiteral("Запись конфигурации в ЦАТС завершена"));
    QCOMPARE(valueOf(sim->ordinary.config, "ATC", "old"), QByteArray("2"));
    QCOMPARE(valueOf(sim->ordinary.config, "ATC", "new"), QByteArray("\x00\xff", 2));
    QCOMPARE(valueOf(sim->ordinary.config, "SipServer", "port1"), QByteArray("abc"));
    QCOMPARE(sim->ordinary.setParamServiceBlocks, (QList<int>{0, 0, 1}));

    // One block of 258 messages crosses the sequence wrap; the next block starts again at 0.
    const int count = 258;
    for (int i = 0; i < count; ++i) {
        const SimConfigParam p{"B2B", QString("f%1").arg(i), QByteArray::number(i * 7)};
        link->sendReqSetParamFast(Station, sim->atcIdent(), i == 0 ? 1 : 0,
                                  packedMessage(i == count - 1, p.component, {p}));
    }
    link->sendReqSetParamFast(Station, sim->atcIdent(), 1,
                              packedMessage(true, "PAO4K", {SimConfigParam{"PAO4K", "x", "y"},
                                                            SimConfigParam{"PAO4K", "z", ""}}));
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
    QCOMPARE(done.last().first().toString(), QStringLiteral("Запись конфигурации в ЦАТС завершена"));

    QList<int> expected;
    for (int i = 0; i < count; ++i)
        expected << (i & 0xFF);
    expected << 0;
    QCOMPARE(sim->ordinary.fastSequences, expected);
    for (int i = 0; i < count; ++i)
        QCOMPARE(valueOf(sim->ordinary.config, "B2B", QString("f%1").arg(i)), QByteArray::number(i * 7));
    QCOMPARE(valueOf(sim->ordinary.config, "PAO4K", "x"), QByteArray("y"));
    QCOMPARE(valueOf(sim->ordinary.config, "PAO4K", "z"), QByteArray(""));
    QCOMPARE(sim->ordinary.fastRepeats, 0);
    QCOMPARE(sim->badDigestCount(), 0);
}

void tst_ordinary_e2e::resentMessageCostsNothing_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<int>("busyMs");        // the link's own work on the first of the two answers
    QTest::newRow("packed parameters") << quint8(0x42) << 0;
    QTest::newRow("service information") << quint8(0x58) << 0;
    // The second answer was read with the first: it is not late, whatever the first one cost,
    // even more than the resent copy is awaited (about one interval).
    QTest::newRow("packed parameters, link busy") << quint8(0x42) << 2 * IntervalMs;
    QTest::newRow("service information, link busy") << quint8(0x58) << 2 * IntervalMs;
}

// The station is slow with the second message of a transfer in three messages: its answer
// comes after the link has sent the message again. The station answers the repeat as it
// answered the message and takes it in once; the link drops that second answer, and the
// transfer goes on to its end.
void tst_ordinary_e2e::resentMessageCostsNothing()
{
    QFETCH(quint8, code);
    QFETCH(int, busyMs);
    sim->failOnRequest(code, 2, StationSim::CodeFailure::Hold);
    QSignalSpy done(link, &SERIALPORTS::takeAll);
    endsfixture::Ends ends(*link);
    QSignalSpy errors(link, &SERIALPORTS::openErrorWindow);
    QSignalSpy console(link, &SERIALPORTS::WriteInConsole);
    bool busy = false;
    connect(link, &SERIALPORTS::takeDataFromIPPort, this, [&] {
        if (busy)
            link->advanceClock(busyMs);     // as if decoding the answer took that long
        busy = false;
    });
    const int count = 3;
    const QByteArray file = queueTransfer(*link, sim->atcIdent(), code, count);
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(sim->heldCount(), 1, 10000);

    link->advanceClock(link->queue().waitMs(sim->atcIdent()));
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedWithCode(code).size(), 3, 10000);
    QCOMPARE(sim->receivedWithCode(code).at(2), sim->receivedWithCode(code).at(1));
    busy = true;
    sim->releaseHeld();

    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    QVERIFY(ends.cancelled(endsfixture::Kind::ConfigWrite).isEmpty());
    QCOMPARE(errors.count(), 0);
    const QStringList lines = consoleLines(console);
    QCOMPARE(lines.filter(QStringLiteral("Повторный ответ ЦАТС на уже отвеченный запрос отброшен")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("без запроса")).size(), 0);
    if (code == 0x42) {
        QCOMPARE(done.first().first().toString(), QStringLiteral("Запись конфигурации в ЦАТС завершена"));
        QCOMPARE(sim->ordinary.fastRepeats, 1);
        QCOMPARE(sim->ordinary.fastRefused, 0);
        QCOMPARE(sim->ordinary.fastSequences, (QList<int>{0, 1, 2}));
        for (int i = 0; i < count; ++i)
            QCOMPARE(valueOf(sim->ordinary.config, "B2B", QString("f%1").arg(i)), QByteArray::number(i));
    } else {
        QCOMPARE(done.first().first().toString(), QStringLiteral("Отправка служебной информации в ЦАТС завершена"));
        QCOMPARE(sim->ordinary.serviceRepeats, 1);
        QCOMPARE(sim->ordinary.serviceFiles, QList<QByteArray>{file});
    }
}

void tst_ordinary_e2e::guardedEnd_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<bool>("leftOver");     // the last message's answer is written twice
    QTest::newRow("packed parameters") << quint8(0x42) << false;
    QTest::newRow("packed parameters, an answer left over") << quint8(0x42) << true;
    QTest::newRow("service information") << quint8(0x58) << false;
    QTest::newRow("service information, an answer left over") << quint8(0x58) << true;
}

// A transfer of three messages to a station that answers in 200 ms has had all its answers. It is
// done only once the station has stayed quiet on its function for the guard, and then at once, not
// at the next send tick (a whole interval away). An answer left over within the guard ends it red,
// in doubt, with no done notice.
void tst_ordinary_e2e::guardedEnd()
{
    QFETCH(quint8, code);
    QFETCH(bool, leftOver);
    constexpr int Count = 3;
    sim->setAnswerTime(200);
    if (leftOver)
        requests::onDistinct(*sim, code, Count, [this, code] { sim->repeatNextAnswer(code, 50); });
    endsfixture::Ends ends(*link);
    QSignalSpy done(link, &SERIALPORTS::takeAll);
    QElapsedTimer sinceAnswer;
    QObject scope;
    connect(link, &SERIALPORTS::takeDataFromIPPort, &scope, [&sinceAnswer] { sinceAnswer.start(); });
    queueTransfer(*link, sim->atcIdent(), code, Count);
    link->writeByTimer();
    QTRY_VERIFY_WITH_TIMEOUT(!ends.all.isEmpty(), IntervalMs * 2 / 3);
    const qint64 endedAfter = sinceAnswer.elapsed();
    QCOMPARE(ends.all.size(), 1);
    QCOMPARE(ends.all.at(0).answered, Count);
    if (leftOver) {
        ENDS_COMPARE_OUTCOME(ends.all.at(0), endsfixture::Outcome::Failed);
        QVERIFY(ends.all.at(0).doubt);
        QCOMPARE(done.count(), 0);
    } else {
        ENDS_COMPARE_OUTCOME(ends.all.at(0), endsfixture::Outcome::Done);
        QCOMPARE(done.count(), 1);
        QVERIFY2(endedAfter < IntervalMs / 3, qPrintable(QStringLiteral("done %1 ms after the last answer").arg(endedAfter)));
    }
}

// A configuration write is started while the write before it is in its guard, half a second after
// that one's last answer: it is an operation of its own, not part of the one that ends. Its
// requests go out once that guard has passed, the station answers and keeps them, and each write
// ends done, by its own number.
void tst_ordinary_e2e::writeInTheGuardIsItsOwn()
{
    sim->setAnswerTime(400);
    endsfixture::Ends ends(*link);
    auto write = [this](const QByteArray &value) {
        link->sendReqSetParam(Station, sim->atcIdent(), "ATC", "first", value, 0);
        link->sendReqSetParam(Station, sim->atcIdent(), "ATC", "second", value, 0);
        link->writeByTimer();
    };
    bool started = false;
    int endsAtSecond = -1;
    QObject scope;
    connect(link, &SERIALPORTS::operationChecking, &scope, [&](int, QByteArray, int msLeft) {
        if (started)
            return;
        started = true;
        QTimer::singleShot(qMin(500, msLeft / 2), &scope, [&] {
            endsAtSecond = ends.all.size();
            write("2");
        });
    });
    write("1");
    QTRY_COMPARE_WITH_TIMEOUT(ends.of(endsfixture::Kind::ConfigWrite).size(), 2, IntervalMs * 2 / 3);
    QCOMPARE(endsAtSecond, 0);      // the first had not ended yet
    for (const SERIALPORTS::OperationEnd &e : ends.all) {
        ENDS_COMPARE_OUTCOME(e, endsfixture::Outcome::Done);
        QCOMPARE(e.answered, 2);
        QCOMPARE(e.queued, 2);
    }
    QVERIFY(ends.all.at(0).id != ends.all.at(1).id);
    QCOMPARE(requests::distinct(*sim, 0x41).size(), 4);
    QCOMPARE(valueOf(sim->ordinary.config, "ATC", "first"), QByteArray("2"));
    QCOMPARE(valueOf(sim->ordinary.config, "ATC", "second"), QByteArray("2"));
}

void tst_ordinary_e2e::serviceInformationChecked()
{
    const QByteArray body(2500, 'q');
    const QByteArray file = body + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    QSignalSpy done(link, &SERIALPORTS::takeAll);
    QSignalSpy errors(link, &SERIALPORTS::openErrorWindow);

    const int piece = 1000;
    for (int at = 0, n = 0; at < file.size(); at += piece, ++n)
        link->sendReqServiceInfo(Station, sim->atcIdent(), file.mid(at, piece), at == 0 ? 1 : 0, n,
                                 at + piece >= file.size() ? 1 : 0, 2);
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    QCOMPARE(done.first().first().toString(), QStringLiteral("Отправка служебной информации в ЦАТС завершена"));
    QCOMPARE(sim->ordinary.serviceFiles, QList<QByteArray>{file});
    QCOMPARE(sim->ordinary.serviceFileCodes, QList<int>{2});
    QCOMPARE(errors.count(), 0);

    // A spoilt trailer: the station reports its checksum error.
    QByteArray bad = file;
    bad[0] = 'x';
    link->sendReqServiceInfo(Station, sim->atcIdent(), bad, 1, 0, 1, 1);
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(errors.first().at(2).toString(), QStringLiteral("Ошибка контрольной суммы служебных данных"));
    QCOMPARE(errors.first().at(3).value<quint8>(), quint8(42));

    // A sound file the station cannot apply.
    sim->ordinary.serviceApplyFails = true;
    link->sendReqServiceInfo(Station, sim->atcIdent(), file, 1, 0, 1, 3);
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
    QCOMPARE(errors.last().at(3).value<quint8>(), quint8(43));
}

void tst_ordinary_e2e::commandsAnsweredFromStationState()
{
    sim->ordinary.logDays.insert("APP", {QDate(2026, 12, 9)});
    sim->ordinary.wanRecords = {QByteArray(42, '\x01'), QByteArray(42, '\x02'), QByteArray(42, '\x03')};
    sim->ordinary.sipAbonents.insert(1, SimSipAbonent{3, QByteArray::fromHex("170102030405"), "ab"});
    QSignalSpy console(link, &SERIALPORTS::WriteInConsole);
    QSignalSpy info(link, &SERIALPORTS::openInfoWindow);
    QSignalSpy stats(link, &SERIALPORTS::takeStatisticSSPD);
    QSignalSpy abonents(link, &SERIALPORTS::takeInfoRegistrAbonents);
    const QByteArray id = sim->atcIdent();

    link->sendReqChangeWorkMode(Station, id, 2);
    link->sendReqDeleteLog(Station, id, "APP", QDate(2026, 12, 9));
    link->sendReqStatisticSSPD(Station, id, 0);
    link->sendReqStatisticSSPD(Station, id, 1);
    link->sendReqRegistrAbonents(Station, id, 1, QByteArray::fromHex("ffffffff000000"));
    link->sendReqSetDateTime(Station, id);
    link->writeByTimer();
    QTRY_VERIFY_WITH_TIMEOUT(sim->ordinary.clock.isValid(), 10000);

    QCOMPARE(sim->ordinary.workMode, quint8(2));
    QVERIFY(consoleLines(console, 5).contains(
        QStringLiteral("Новый режим работы ЦАТС: 'Режим настройка и диагностика' (2)")));
    QCOMPARE(sim->ordinary.deletedLogs.size(), 1);
    QCOMPARE(info.first().at(2).toString(),
             QStringLiteral("Принят ответ на выполнение команды по удалению журнала\n"
                            "'Журнал за заданные сутки успешно удален'"));
    QCOMPARE(stats.count(), 2);
    QCOMPARE(quint8(stats.at(0).first().toByteArray().at(7)), quint8(0));   // more to come
    QCOMPARE(quint8(stats.at(1).first().toByteArray().at(7)), quint8(1));   // last part
    QCOMPARE(abonents.count(), 1);
    QVERIFY(abonents.first().first().toByteArray().contains("ab"));
    // The station clock is set to UTC + 3 hours.
    const qint64 off = QDateTime::currentDateTimeUtc().addSecs(3 * 3600).secsTo(sim->ordinary.clock);
    QVERIFY2(qAbs(off) <= 5, qPrintable(QString::number(off)));
}

void tst_ordinary_e2e::rebootClosesConnection()
{
    QSignalSpy info(link, &SERIALPORTS::openInfoWindow);
    QSignalSpy askDisconnect(link, &SERIALPORTS::disconnectDATS);
    QSignalSpy down(link, &SERIALPORTS::disconnectTCPIP);
    link->sendReqRebootDATS(Station, sim->atcIdent());
    link->writeByTimer();
    QTRY_COMPARE_WITH_TIMEOUT(down.count(), 1, 10000);
    QCOMPARE(askDisconnect.count(), 1);
    QCOMPARE(info.first().at(1).toString(), QStringLiteral("Перезагрузка ЦАТС "));
    QCOMPARE(sim->ordinary.rebootCount, 1);
    QTRY_COMPARE(sim->connectionCount(), 0);
}

QTEST_GUILESS_MAIN(tst_ordinary_e2e)
#include "tst_ordinary_e2e.moc"
