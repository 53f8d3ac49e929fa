// The simulated station's log days: the demo station holds the days it serves by days in each
// of its logs, a deletion takes a held day away (answer 1) and a later read by days of it gets
// nothing; a day it does not hold answers 0, a day not read completely 2.

#include <QSignalSpy>
#include <QtTest>

#include "frame/crc16.h"
#include "link/encoders.h"
#include "rawclient.h"
#include "sim_fixture.h"

using rawclient::RawClient;

namespace {

constexpr quint8 Station = StationSim::DefaultStationByte;
constexpr quint8 CodeReadLog = 0x46;
constexpr quint8 CodeDeleteLog = 0x56;
constexpr int GzipMask = 6;
const QStringList demoLogs = {QStringLiteral("APP"), QStringLiteral("SipServer"), QStringLiteral("SU")};

QByteArray dayStart(const QDate &day)
{
    return QByteArray()
        .append(char(day.year() - 2000)).append(char(day.month())).append(char(day.day()))
        .append(char(0)).append(char(0)).append(char(0));
}

// The result byte of a deletion, or -1 when no sound answer comes.
int deleteDay(RawClient &client, const QString &log, const QDate &day)
{
    client.send(encoders::deleteLog(Station, rawclient::adminDigest(), log, day));
    if (!client.waitForCode(CodeDeleteLog))
        return -1;
    const QByteArray answer = client.framesWithCode(CodeDeleteLog).last();
    return CRC16::checkCRC16(answer) && answer.size() == 8 ? quint8(answer.at(5)) : -1;
}

// Whether the first answer of a read by days of that day carries a piece of a file.
bool servedByDays(RawClient &client, const QString &log, const QDate &day)
{
    client.send(encoders::readLog(Station, rawclient::adminDigest(), log, dayStart(day),
                                  dayStart(day.addDays(1)), 0, 0, GzipMask));
    if (!client.waitForCode(CodeReadLog))
        return false;
    const QByteArray answer = client.framesWithCode(CodeReadLog).last();
    return answer.size() > DATSMsg::Overhead + 4;       // station status, unread, last, file index
}

} // namespace

class tst_simlogdays : public QObject
{
    Q_OBJECT

private slots:
    void deletion_data();
    void deletion();
    void deletionEndToEnd();
};

void tst_simlogdays::deletion_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("dayBack");          // days before the newest held day
    QTest::addColumn<bool>("unread");          // the day is not read completely yet
    QTest::addColumn<QList<int>>("results");   // of two deletions one after the other

    QTest::newRow("newest day") << "APP" << 0 << false << QList<int>{1, 0};
    QTest::newRow("oldest day of another log") << "SU" << 2 << false << QList<int>{1, 0};
    QTest::newRow("a day before the held ones") << "APP" << 3 << false << QList<int>{0, 0};
    QTest::newRow("a log the station does not keep") << "XYZ" << 1 << false << QList<int>{0, 0};
    QTest::newRow("not read completely") << "SipServer" << 1 << true << QList<int>{2, 2};
}

// Every other day of every log is still served by days after the deletion.
void tst_simlogdays::deletion()
{
    QFETCH(QString, log);
    QFETCH(int, dayBack);
    QFETCH(bool, unread);
    QFETCH(QList<int>, results);
    StationSim sim;
    sim.fillDemo();
    const QList<QDate> held = sim.status.gzipFilesByDay.keys();
    QCOMPARE(held.size(), 3);
    const QDate day = held.last().addDays(-dayBack);
    if (unread)
        sim.ordinary.unreadLogDays.insert(log, {day});
    QVERIFY(sim.listen());
    RawClient client;
    QVERIFY(client.connectTo(sim));

    QCOMPARE((QList<int>{deleteDay(client, log, day), deleteDay(client, log, day)}), results);

    const bool deleted = results.first() == 1;
    for (const QString &name : demoLogs)
        for (const QDate &d : held)
            QVERIFY2(servedByDays(client, name, d) == !(deleted && name == log && d == day),
                     qPrintable(name + d.toString(Qt::ISODate)));
    QCOMPARE(sim.ordinary.deletedLogs.size(), deleted ? 1 : 0);
}

// The workstation's own link tells the operator that the day is deleted, then that it does not exist.
void tst_simlogdays::deletionEndToEnd()
{
    simfixture::ProgramFolder folder;
    StationSim sim;
    sim.fillDemo();
    SERIALPORTS link;
    QVERIFY(simfixture::listenAndConnect(link, sim));
    QSignalSpy info(&link, &SERIALPORTS::openInfoWindow);
    const QDate today = sim.status.gzipFilesByDay.lastKey();

    for (int i = 0; i < 2; ++i) {
        link.sendReqDeleteLog(Station, sim.atcIdent(), QStringLiteral("SipServer"), today);
        QTRY_COMPARE_WITH_TIMEOUT(info.count(), i + 1, 10000);
    }
    const QString head = QStringLiteral("Принят ответ на выполнение команды по удалению журнала\n");
    QCOMPARE(info.at(0).at(2).toString(), head + QStringLiteral("'Журнал за заданные сутки успешно удален'"));
    QCOMPARE(info.at(1).at(2).toString(), head + QStringLiteral("'Журнал за заданные сутки не существует'"));
}

QTEST_GUILESS_MAIN(tst_simlogdays)
#include "tst_simlogdays.moc"
