// The checksum and start-time commands end to end, asked one right after the other while the
// station answers its status requests late: 1.5 s with a send interval of 1 s, so the checksum
// request goes out twice and the station answers both copies. Each command's data reaches the
// operator once: the second copy of the checksums is never taken for the start time. Should the
// link have had to put the station back in step, the start time asked again comes once.

#include "commands_e2e_fixture.h"

using namespace commandse2e;

namespace {

constexpr int LateMs = 1500;
const QString Doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");

QByteArray checksumBlocks()
{
    QByteArray d;
    for (int i = 0; i < 96; ++i)
        d.append(char(0x10 * (i / 16) + 1));
    return d;
}

int boxesTitled(const MwFixture &f, const QString &title)
{
    int n = 0;
    for (const auto &b : f.seam.boxes)
        n += b.title == title ? 1 : 0;
    return n;
}

} // namespace

class tst_statusdata_e2e : public QObject
{
    Q_OBJECT

private slots:
    void checksumsThenStartTimeWhileLate();
};

void tst_statusdata_e2e::checksumsThenStartTimeWhileLate()
{
    MwFixture f;
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    StationSim sim;
    sim.status.checksums = checksumBlocks();
    sim.status.startTime = QByteArray::fromHex("1801010a0000");     // 2024.01.01 10:00:00
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    // Quiet polling: only the two commands ask the station.
    MainWindowPeer::statusTimer(w)->stop();
    const SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    QTRY_VERIFY_WITH_TIMEOUT(link.queue().isEmpty(), waitMs);

    const QString sumsTitle = QStringLiteral("Контрольная сумма ЦАТС 101");
    const QString startTitle = QStringLiteral("Дата и время начала работы ЦАТС 101");
    const QByteArray ident = MainWindowPeer::atcList(w).at(0)->getATCIDent();
    // A status poll asked now and answered: the station answers in order, so whatever it still
    // owed on this connection has come before it.
    const auto barrier = [&] {
        const int polls = sim.receivedWithCode(0x47).size();
        MainWindowPeer::commands(w).sendReqStatus(ident, 0, false, false);
        return QTest::qWaitFor([&] { return sim.receivedWithCode(0x47).size() > polls && link.queue().isEmpty(); },
                               4 * waitMs);
    };

    f.seam.answerBox(QStringLiteral("OK"));     // the checksums
    f.seam.answerBox(QStringLiteral("OK"));     // the start time
    sim.setAnswerTime(LateMs);
    trigger(w, "action_19");
    trigger(w, "action_29");
    // The start time, or the link's word that it put the station's answers back in step.
    QVERIFY(QTest::qWaitFor([&] {
        return boxesTitled(f, startTitle) > 0 || f.stationLogText(QStringLiteral("101")).contains(Doubt);
    }, 4 * waitMs));
    sim.setAnswerTime(0);
    QVERIFY(barrier());
    QCOMPARE(boxesTitled(f, sumsTitle), 1);
    if (boxesTitled(f, startTitle) == 0) {
        // The start-time request was not answered by the checksums: the operator asks again.
        trigger(w, "action_29");
        QTRY_COMPARE_WITH_TIMEOUT(boxesTitled(f, startTitle), 1, waitMs);
        QVERIFY(barrier());
    }

    QCOMPARE(boxesTitled(f, sumsTitle), 1);
    QCOMPARE(boxesTitled(f, startTitle), 1);
    for (const auto &b : f.seam.boxes)
        if (b.title == startTitle)
            QVERIFY2(b.text.contains(QStringLiteral("2024.01.01 ")), qPrintable(b.text));
    const QStringList rows = f.operatorLogRows();
    QCOMPARE(rows.filter(QStringLiteral("Контрольная сумма СПО блока ЦАТС")).size(), 1);
    QCOMPARE(rows.filter(QStringLiteral("Дата и время начала работы ЦАТС 101: ")).size(), 1);
}

QTEST_MAIN(tst_statusdata_e2e)
#include "tst_statusdata_e2e.moc"
