// SIP subscribers read over TCP from a station slower than the send interval, the real
// MAINWINDOW against the simulated station: copies of resent requests come back late, some once
// the link has moved on to the reading's next request.
#include "commands_e2e_fixture.h"

#include <QElapsedTimer>
#include <QTextCodec>

#include <algorithm>

using namespace commandse2e;

namespace {

const QString StoppedShort = QStringLiteral("ЦАТС не прислала оставшихся абонентов");

// A reading's end may wait for resends and the guard of a station answering in up to 3 s.
constexpr int ReadingMs = 120000;
// The station's answers take from 0.5 to 3 s each.
constexpr int MinDelayMs = 500;
constexpr int MaxDelayMs = 3000;

QByteArray cp1251(const QString &s)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(s);
}

} // namespace

// How long the station took for each subscriber answer, from its request reaching it to the
// answer reaching the link, while its first connection lasts: answers come in the order their
// requests came, one for each copy.
class AnswerTimes
{
public:
    AnswerTimes(StationSim &sim, const SERIALPORTS &link)
    {
        clock.start();
        QObject::connect(&sim, &StationSim::frameReceived, &context, [this](const QByteArray &frame) {
            if (quint8(frame.at(1)) == 0x54 && open)
                asked.append(clock.elapsed());
        });
        // A connection opened anew drops what the old one still owed: the pairs end there.
        QObject::connect(&sim, &StationSim::clientDisconnected, &context, [this] { open = false; });
        QObject::connect(&link, &SERIALPORTS::WriteInConsole, &context, [this](int, const QString &msg) {
            static const QString received = QStringLiteral("Принято сообщение: </b> ");
            const int at = msg.indexOf(received);
            if (!open || at < 0 || msg.mid(at + received.size(), 4) != QLatin1String("0154") || asked.isEmpty())
                return;
            times.append(clock.elapsed() - asked.takeFirst());
        });
    }
    QList<qint64> times;

private:
    QObject context;
    QElapsedTimer clock;
    QList<qint64> asked;
    bool open = true;
};

class tst_sipslow_e2e : public QObject
{
    Q_OBJECT

private slots:
    void slowStationNeverBlamed_data();
    void slowStationNeverBlamed();
    void cleanupTestCase();

private:
    QList<qint64> allTimes;     // of every seed run
    int seedsRun = 0;
};

void tst_sipslow_e2e::slowStationNeverBlamed_data()
{
    QTest::addColumn<quint32>("seed");      // of the station's answer times
    for (quint32 seed = 17; seed <= 22; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// One reading of a station just connected (nothing of its subscriber answers learned yet), at a
// 1 s send interval, the station's answers taking 0.5 to 3 s each, in order, as the seed draws
// them; it sends every slot of every request. A resent request's copy answered after the link
// stopped waiting for it can no longer be taken by the next request (that one goes out on a
// connection opened anew): every reading ends done (seeds 19 and 21 ended red in doubt when the
// copy was taken), and none blames the station for subscribers it sent.
void tst_sipslow_e2e::slowStationNeverBlamed()
{
    QFETCH(quint32, seed);
    MwFixture f;
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    StationSim sim;
    sim.status.currentMode = 3;
    sim.ordinary.sipSlotsPerAnswer = 16;    // two requests for the 32 FXS slots
    for (int slot = 0; slot < 32; slot += 3)
        sim.ordinary.sipAbonents.insert(slot, SimSipAbonent{3, QByteArray::fromHex("170102030405"),
                                                            cp1251(QStringLiteral("Абонент %1").arg(slot))});
    MAINWINDOW &w = connectedWindow(f, sim, 104);
    QVERIFY(eventwait::until([&] { return MainWindowPeer::action(w, "action_17")->isEnabled(); }, waitMs));
    MainWindowPeer::statusTimer(w)->stop();
    const RequestQueue &queue = MainWindowPeer::serialPorts(w).queue();
    QVERIFY(eventwait::until([&] { return queue.isEmpty() && queue.awaitedSends(sim.atcIdent()) == 0; }, waitMs));
    sim.setRandomDelay(MinDelayMs, MaxDelayMs, seed);
    AnswerTimes answers(sim, MainWindowPeer::serialPorts(w));

    QString end;
    f.seam.answerDialog([&](QDialog &d) {
        button(d, "pushButton_request")->click();
        button(d, "pushButton_close")->click();
        return d.result();
    });
    f.seam.answerDialog([&end](QDialog &wait) {
        if (!eventwait::until([&] { return finished(wait); }, ReadingMs))
            return 0;
        const QString why = wait.findChild<QLabel *>(QStringLiteral("label_5"))->text();
        end = firstLine(wait) + (why.isEmpty() ? QString() : QStringLiteral(" | ") + why);
        button(wait, "pushButton_2")->click();
        return 1;
    });
    trigger(w, "action_17");

    const QString done = QStringLiteral("Чтение SIP-абонентов зарегистрированных на ЦАТС 101 завершено");
    QVERIFY2(end == done, qPrintable(end));
    QVERIFY2(!f.stationLogText("101").contains(StoppedShort), qPrintable(end));

    // The station really was that slow: no answer came sooner than the least delay asked (a
    // timer may fire a little early).
    QVERIFY(!answers.times.isEmpty());
    for (qint64 ms : qAsConst(answers.times))
        QVERIFY2(ms >= MinDelayMs * 9 / 10, qPrintable(QStringLiteral("an answer after %1 ms").arg(ms)));
    allTimes += answers.times;
    ++seedsRun;
}

// Over all seeds, the answer times spread over the range asked: some in its quick third, some in
// its slow one.
void tst_sipslow_e2e::cleanupTestCase()
{
    if (seedsRun < 6)
        return;
    const auto [least, most] = std::minmax_element(allTimes.cbegin(), allTimes.cend());
    QVERIFY2(*least < MinDelayMs + (MaxDelayMs - MinDelayMs) / 3, qPrintable(QString::number(*least)));
    QVERIFY2(*most > MaxDelayMs - (MaxDelayMs - MinDelayMs) / 3, qPrintable(QString::number(*most)));
}

QTEST_MAIN(tst_sipslow_e2e)
#include "tst_sipslow_e2e.moc"
