// How a log read that does not complete ends: a red end of the link's shows why under the wait
// window's red line and what to do, with the reason at level Error in the station's log; the
// operator's own cancel is no error.
#include "controller_fixture.h"
#include "logs/logreader.h"
#include "platform/scriptedseam.h"
#include "workfolder_fixture.h"

#include <QPushButton>
#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");
const int OperatorCancel = -1;

} // namespace

class tst_readends : public QObject
{
    Q_OBJECT

private slots:
    void redEndSaysWhy_data();
    void redEndSaysWhy();
};

void tst_readends::redEndSaysWhy_data()
{
    QTest::addColumn<int>("outcome");       // or the operator's cancel
    QTest::addColumn<QString>("text");      // the link's end text, or the cancel's
    QTest::addColumn<QString>("reason");    // under the red line, and in the station's log
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("level");     // of the station log's line
    const QString doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");
    QTest::newRow("lost") << int(Outcome::Lost) << "Связь с ЦАТС потеряна" << "Связь с ЦАТС потеряна"
                          << "Прочитайте журнал снова, когда ЦАТС ответит" << "Error";
    QTest::newRow("closed") << int(Outcome::Closed) << "Соединение с ЦАТС закрыто" << "Соединение с ЦАТС закрыто"
                            << "Подключитесь к ЦАТС и прочитайте журнал снова" << "Error";
    QTest::newRow("refused") << int(Outcome::Refused) << "Чтение журнала прервано"
                             << "Чтение журнала прервано: ЦАТС ответила ошибкой 'Перезагрузка'" << QString() << "Error";
    QTest::newRow("in doubt") << int(Outcome::Failed) << doubt << doubt << "Прочитайте журнал снова" << "Error";
    QTest::newRow("operator's cancel") << OperatorCancel << "Оператор прервал операцию" << QString() << QString()
                                       << "Info1";
}

void tst_readends::redEndSaysWhy()
{
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    QFETCH(QString, level);
    testsupport::WorkFolder folder;
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    LogReader reader(link, stations, wait, nullptr);

    // The current day's read, as asked.
    seam.answerDialog([](QDialog &d) {
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    seam.answerBox(QStringLiteral("Да"));
    wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        QVERIFY(link.operationRunning(Ident, Kind::LogRead));
        if (outcome == OperatorCancel) {
            wait.opened.cancel(text);
            return;
        }
        SERIALPORTS::OperationEnd end =
            controllertest::endOf(link.operationId(Ident, Kind::LogRead), Ident, Kind::LogRead, Outcome(outcome));
        end.text = text;
        end.stationError = QStringLiteral("Перезагрузка");
        emit link.operationEnded(end);
    };
    reader.pushButton_readCur24hours_clicked();

    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    const auto shown = wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QCOMPARE(shown->text, QString("<font style='color:red'>Чтение журнала ЦАТС 101 прервано</font>"));
    QCOMPARE(shown->why.reason, reason);
    QVERIFY(shown->why.detail.isEmpty());
    QCOMPARE(shown->why.advice, advice);
    // The station log's line of the read's end names the log and says why.
    const QString logged = (reason.isEmpty() ? text : reason) + QStringLiteral(".</b>");
    QCOMPARE(controllertest::stationLogLevels(folder.path(), logged).join('|'), level);
}

QTEST_MAIN(tst_readends)
#include "tst_readends.moc"
