// The long commands act only on the ends of the link operations they started themselves: an end
// of another operation of their kind at the same station (an earlier request's, another
// transfer's) neither finishes nor interrupts the running one's wait window, and the running
// one's own end still does after such a one.
#include "commands/commandscontroller.h"
#include "controller_fixture.h"
#include "platform/scriptedseam.h"
#include "station-sim/sim_status.h"
#include "station-sim/stationsim.h"
#include "workfolder_fixture.h"

#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");

SERIALPORTS::OperationEnd endOf(int id, Kind kind, Outcome outcome)
{
    return controllertest::endOf(id, Ident, kind, outcome);
}

// The commands of station Ident, their wait windows recorded.
struct Commands
{
    testsupport::WorkFolder folder;
    SERIALPORTS link;
    controllertest::OneStation stations{Ident};
    controllertest::RecordingWait wait;
    CommandsController commands{link, stations, wait, nullptr};
};

} // namespace

class tst_commandends : public QObject
{
    Q_OBJECT

private slots:
    void onlyItsOwnEnd_data();
    void onlyItsOwnEnd();
    void redEndSaysWhy_data();
    void redEndSaysWhy();
    void misfitDataAnswerTold_data();
    void misfitDataAnswerTold();
};

void tst_commandends::onlyItsOwnEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("foreign");       // the outcome of the other operation's end
    QTest::addColumn<int>("ownEnd");        // then the command's own
    QTest::addColumn<bool>("interrupted");  // and how its window ends
    QTest::newRow("service information, another transfer done")
        << int(Kind::ServiceInfo) << int(Outcome::Done) << int(Outcome::Refused) << true;
    QTest::newRow("service information, another transfer failed")
        << int(Kind::ServiceInfo) << int(Outcome::Failed) << int(Outcome::Done) << false;
    QTest::newRow("WAN statistics, another reading refused")
        << int(Kind::Statistic) << int(Outcome::Refused) << int(Outcome::Lost) << true;
    QTest::newRow("WAN statistics, done after its guard")
        << int(Kind::Statistic) << int(Outcome::Failed) << int(Outcome::Done) << false;
    QTest::newRow("SIP subscribers, another reading failed")
        << int(Kind::Abonents) << int(Outcome::Failed) << int(Outcome::Refused) << true;
}

void tst_commandends::onlyItsOwnEnd()
{
    QFETCH(int, kind);
    QFETCH(int, foreign);
    QFETCH(int, ownEnd);
    QFETCH(bool, interrupted);
    Commands c;

    const Kind k = Kind(kind);
    int own = 0;
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        if (k != Kind::ServiceInfo) {
            // A reading asks part after part, all of one operation.
            if (k == Kind::Statistic)
                c.commands.sendReqStatisticSSPD(2);
            else
                c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\x0f'));
            QCOMPARE(c.link.operationId(Ident, k), own);
        }
        emit c.link.operationEnded(endOf(own + 5, k, Outcome(foreign)));
        QVERIFY(c.wait.ends.isEmpty());
        emit c.link.operationEnded(endOf(own, k, Outcome(ownEnd)));
    };
    switch (k) {
    case Kind::ServiceInfo:
        c.commands.sendFile_slot("abc", 1, 1, 0, 1);
        c.commands.sendFile_slot("def", 0, 2, 1, 1);
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_sendFile_slot();
        break;
    case Kind::Statistic:
        c.commands.sendReqStatisticSSPD(0);
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_Slot_readSSPDStatistic();
        break;
    default:
        c.commands.sendReqRegistrAbonents(1, QByteArray(7, '\xff'));
        own = c.link.operationId(Ident, k);
        c.commands.openProgressBar_Slot_readRegistrAbonents();
        break;
    }
    const auto shown = c.wait.soleEnd();
    QVERIFY(shown);
    QCOMPARE(shown->interrupted, interrupted);
}

void tst_commandends::redEndSaysWhy_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");      // the link's end text
    QTest::addColumn<QString>("reason");    // under the red line, and in the station's log
    QTest::addColumn<QString>("advice");
    const QString doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    QTest::newRow("lost") << int(Outcome::Lost) << "Связь с ЦАТС потеряна" << "Связь с ЦАТС потеряна"
                          << "Повторите команду, когда ЦАТС ответит";
    QTest::newRow("closed") << int(Outcome::Closed) << "Соединение с ЦАТС закрыто" << "Соединение с ЦАТС закрыто"
                            << "Подключитесь к ЦАТС и повторите команду";
    QTest::newRow("refused") << int(Outcome::Refused) << "Устройство занято"
                             << "ЦАТС ответила ошибкой 'Устройство занято'" << QString();
    QTest::newRow("in doubt") << int(Outcome::Failed) << doubt << doubt << "Повторите команду";
}

// A long command the link ends red shows its red line, why under it and what to do; the
// station's log has the reason at level Error.
void tst_commandends::redEndSaysWhy()
{
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    Commands c;
    c.commands.sendReqStatisticSSPD(0);
    SERIALPORTS::OperationEnd end = endOf(c.link.operationId(Ident, Kind::Statistic), Kind::Statistic, Outcome(outcome));
    end.text = text;
    end.stationError = QStringLiteral("Устройство занято");
    c.wait.whileOpen = [&](platform::WaitWindow::OperationId) { emit c.link.operationEnded(end); };
    c.commands.openProgressBar_Slot_readSSPDStatistic();

    const auto shown = c.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QCOMPARE(shown->text, QString("<font color=red>Чтение статистики по порту WAN ЦАТС 101 прервано</font>"));
    QCOMPARE(shown->why.reason, reason);
    QCOMPARE(shown->why.advice, advice);
    QCOMPARE(controllertest::stationLogLevels(c.folder.path(), reason), QStringList{"Error"});
}

void tst_commandends::misfitDataAnswerTold_data()
{
    QTest::addColumn<bool>("checksums");    // asked for; else the start time
    QTest::addColumn<int>("dataCode");      // of the answer
    QTest::addColumn<QString>("box");       // its text, or none
    const QString doubt = QStringLiteral("\nОтвет ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять\n");
    QTest::newRow("checksums answered with a start time") << true << 7
        << "Контрольная сумма ЦАТС 101 не получена." + doubt + "Запросите её снова.";
    QTest::newRow("start time answered with checksums") << false << 6
        << "Дата и время начала работы ЦАТС 101 не получены." + doubt + "Запросите их снова.";
    QTest::newRow("checksums answered with checksums") << true << 6 << QString();
}

// The operator asks for the checksums or the start time and the answer is of the other kind:
// a box says the command got nothing, and why. An answer that fits brings no such box.
void tst_commandends::misfitDataAnswerTold()
{
    QFETCH(bool, checksums);
    QFETCH(int, dataCode);
    QFETCH(QString, box);
    testsupport::WorkFolder folder;
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    CommandsController commands(link, stations, wait, nullptr);
    if (!box.isEmpty())
        seam.answerBox(QStringLiteral("OK"));
    if (checksums)
        commands.pushButton_readCRCfromDATS_clicked();
    else
        commands.pushButton_readDATSStartTime_clicked();
    link.writeByTimer();
    QVERIFY(link.queue().inFlightTo(Ident));
    // A start time of no valid date: taken as one, it would be decoded as an invalid start time.
    const QByteArray data = dataCode == 6 ? QByteArray(96, '\x11') : QByteArray::fromHex("ff0000000000");
    const QByteArray answer = simAnswerFrame(1, 0x47, simAnswerHead(1, 1, quint8(dataCode)) + data);
    link.slot_insertInBuf(StationSim::withCrc(answer), Ident, 104);
    QTest::qWait(0);

    QCOMPARE(seam.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(seam.boxes.at(0).title, checksums ? QString("Контрольная сумма ЦАТС 101")
                                                   : QString("Дата и время начала работы ЦАТС 101"));
        QCOMPARE(seam.boxes.at(0).text, box);
        QCOMPARE(seam.boxes.at(0).icon, QMessageBox::Warning);
    }
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
}

QTEST_MAIN(tst_commandends)
#include "tst_commandends.moc"
