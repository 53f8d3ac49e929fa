// The configuration transfer acts only on the ends of the link operations it started itself: an
// end of another read or write of the same station (a stale one's, one started elsewhere) neither
// completes nor interrupts its own, and its own end still counts after such a one. A write whose
// answers cannot be trusted ends red, counted, and logs no checksum of settings sent.
#include "config/configdats.h"
#include "config/configparamtable.h"
#include "config/configtransfer.h"
#include "controller_fixture.h"
#include "forms_fixture.h"
#include "frame/datsmsg.h"
#include "platform/scriptedseam.h"
#include "workfolder_fixture.h"

#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");
const QByteArray OtherIdent = QByteArray::fromHex("7f000002c39501");
const QString Doubt = QStringLiteral("Ответ ЦАТС не сопоставлен с запросом: принятым данным нельзя доверять");

QByteArray answerFrame(quint8 function, const QByteArray &payload)
{
    return DATSMsg::withCRC(DATSMsg::build(1, function, payload));
}

SERIALPORTS::OperationEnd endOf(int id, Kind kind, Outcome outcome)
{
    return controllertest::endOf(id, Ident, kind, outcome);
}

// The transfer of station Ident, its wait window recorded.
struct Transfer
{
    testsupport::WorkFolder folder;
    SERIALPORTS link;
    controllertest::OneStation stations{Ident};
    controllertest::RecordingWait wait;
    ConfigTransfer transfer{link, stations, wait, nullptr};

    // Starts a write of two parameters, or a read.
    void start(bool write)
    {
        if (write) {
            transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
            transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
        } else {
            transfer.sendReqqConfigDATS();
        }
    }
    // Opens its wait window, which runs wait.whileOpen.
    void openWindow(bool write)
    {
        if (write)
            transfer.openProgressBar_Slot_sendConfigDATS();
        else
            transfer.openProgressBar_Slot();
    }
};

} // namespace

class tst_transferends : public QObject
{
    Q_OBJECT

private slots:
    void onlyItsOwnEnd_data();
    void onlyItsOwnEnd();
    void redEndSaysWhy_data();
    void redEndSaysWhy();
    void unaskedRefusalEndsWriteRed();
};

void tst_transferends::onlyItsOwnEnd_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("foreign");       // the outcome of the other operation's end
    QTest::newRow("read, another read done") << false << int(Outcome::Done);
    QTest::newRow("read, another read failed") << false << int(Outcome::Failed);
    QTest::newRow("read, another read lost") << false << int(Outcome::Lost);
    QTest::newRow("write, another write done") << true << int(Outcome::Done);
    QTest::newRow("write, another write failed") << true << int(Outcome::Failed);
    QTest::newRow("write, another write refused") << true << int(Outcome::Refused);
}

void tst_transferends::onlyItsOwnEnd()
{
    QFETCH(bool, write);
    QFETCH(int, foreign);
    Transfer t;
    const Kind kind = write ? Kind::ConfigWrite : Kind::ConfigRead;

    t.start(write);
    const int own = t.link.operationId(Ident, kind);
    QVERIFY(own != 0);

    QList<controllertest::RecordingWait::End> afterForeign;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        emit t.link.operationEnded(endOf(own + 7, kind, Outcome(foreign)));
        afterForeign = t.wait.ends.value(op);
        QVERIFY(t.link.operationRunning(Ident, kind));      // its requests were not dropped
        emit t.link.operationEnded(endOf(own, kind, Outcome::Failed));
    };
    t.openWindow(write);

    QVERIFY(afterForeign.isEmpty());
    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QVERIFY(t.transfer.isOperationCancelled());
}

void tst_transferends::redEndSaysWhy_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");      // the link's end text
    QTest::addColumn<QString>("reason");    // under the red line, and in the station's log
    QTest::addColumn<QString>("detail");    // under the bar, and in the station's log
    QTest::addColumn<QString>("advice");
    const QString readAgain = QStringLiteral("Прочитайте конфигурацию снова");
    const QString writeAgain = QStringLiteral("Запишите конфигурацию снова или прочитайте её из ЦАТС");
    const QString counted = QStringLiteral("Отправка конфигурации прервана: ЦАТС ответила на 2 из 5 параметров");
    const QString lost = QStringLiteral("Связь с ЦАТС потеряна");
    const QString closed = QStringLiteral("Соединение с ЦАТС закрыто");
    QTest::newRow("read, lost") << false << int(Outcome::Lost) << lost << lost << QString()
                                << readAgain + QStringLiteral(", когда ЦАТС ответит");
    QTest::newRow("read, closed") << false << int(Outcome::Closed) << closed << closed << QString()
                                  << QStringLiteral("Подключитесь к ЦАТС и прочитайте конфигурацию снова");
    QTest::newRow("read, refused") << false << int(Outcome::Refused) << QStringLiteral("Чтение конфигурации прервано")
                                   << QStringLiteral("Чтение конфигурации прервано: ЦАТС ответила ошибкой 'Нет доступа'")
                                   << QString() << QString();
    QTest::newRow("read, in doubt") << false << int(Outcome::Failed) << Doubt << Doubt << QString() << readAgain;
    QTest::newRow("write, lost") << true << int(Outcome::Lost) << lost << lost << counted << writeAgain;
    QTest::newRow("write, closed") << true << int(Outcome::Closed) << closed << closed << counted << writeAgain;
    QTest::newRow("write, refused") << true << int(Outcome::Refused) << QStringLiteral("Отправка конфигурации прервана")
                                    << QStringLiteral("ЦАТС ответила ошибкой 'Нет доступа'") << counted << writeAgain;
    QTest::newRow("write, in doubt") << true << int(Outcome::Failed) << Doubt << Doubt << counted << writeAgain;
    QTest::newRow("write, parameters unanswered") << true << int(Outcome::Failed) << counted << counted << QString()
                                                  << writeAgain;
}

// A read or write the link ends red shows why under its red line, how far a write came and what
// to do; the station's log has the same at level Error.
void tst_transferends::redEndSaysWhy()
{
    QFETCH(bool, write);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QFETCH(QString, detail);
    QFETCH(QString, advice);
    Transfer t;
    const Kind kind = write ? Kind::ConfigWrite : Kind::ConfigRead;
    t.start(write);
    SERIALPORTS::OperationEnd end = endOf(t.link.operationId(Ident, kind), kind, Outcome(outcome));
    end.text = text;
    end.stationError = QStringLiteral("Нет доступа");
    end.answered = 2;
    end.queued = 5;
    t.wait.whileOpen = [&](platform::WaitWindow::OperationId) { emit t.link.operationEnded(end); };
    t.openWindow(write);

    const auto shown = t.wait.soleEnd();
    QVERIFY(shown);
    QVERIFY(shown->interrupted);
    QCOMPARE(shown->text, write ? QString("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>")
                                    : QString("<font style='color:red'>Чтение конфигурации из ЦАТС 101 прервано</font>"));
    QCOMPARE(shown->why.reason, reason);
    QCOMPARE(shown->why.detail, detail);
    QCOMPARE(shown->why.advice, advice);
    QCOMPARE(controllertest::stationLogLevels(t.folder.path(), reason), QStringList{"Error"});
    if (!detail.isEmpty())
        QCOMPARE(controllertest::stationLogLevels(t.folder.path(), detail), QStringList{"Error"});
}

// The window writes its form one parameter at a time. After the first parameter another station's
// status poll is queued, which holds the write back once the first answer has taught the link a
// 30 s answer time. Then the station refuses a parameter write while none is awaited: dropped as
// unasked, and the write cannot be trusted. It ends red, the operator log says how far it came,
// and it never says settings were sent.
void tst_transferends::unaskedRefusalEndsWriteRed()
{
    testsupport::WorkFolder folder;
    Singleton<SettingsService>::instance()->setCacheOnly(QStringLiteral("SendMessageTimer"), 60000);
    platform::ScriptedSeam seam;
    SERIALPORTS link;
    link.setWriteWithoutConnection(true);
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    ConfigTransfer transfer(link, stations, wait, nullptr);
    transfer.setExchangeAllowed(false, true);

    int queued = 0;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    wait.whileOpen = [&](platform::WaitWindow::OperationId) {
        link.writeByTimer();
        link.advanceClock(30000);
        link.slot_insertInBuf(answerFrame(0x41, QByteArray(1, 1)), Ident, 104);
        QVERIFY(link.queue().inFlightTo(OtherIdent));
        QVERIFY(!link.queue().inFlightTo(Ident));
        link.slot_insertInBuf(answerFrame(0xC1, QByteArray(1, 4)), Ident, 104);
    };
    seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        bool first = true;
        QObject::connect(&window, &CONFIGDATS::sendParamByteArray, &window, [&] {
            if (std::exchange(first, false))
                link.sendReqReadStatus(1, OtherIdent, 0, false, false);
        });
        seam.answerBox(QStringLiteral("OK"));       // "Настройки в ЦАТС ... будут заменены"
        seam.answerBox(QStringLiteral("Да"));       // "Отправить текущие настройки в ЦАТС?"
        seam.answerBox(QStringLiteral("Да"));       // not read from the station: send all the same
        seam.answerBox(QStringLiteral("OK"));       // the form's address and mask are not the station's
        seam.answerBox(QStringLiteral("OK"));
        window.on_pushButton_2_clicked();
        queued = ConfigParamTable::instance()->count();
        end = window.lastWriteEnd();
        seam.answerBox(QStringLiteral("Да"));       // "Закрыть настройки ЦАТС?"
        window.on_pushButton_clicked();
        return window.result();
    });
    transfer.pushButton_clicked();

    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('|')));
    QVERIFY(queued > 2);
    QCOMPARE(end, CONFIGDATS::WriteEnd::Exception);
    QCOMPARE(wait.ends.size(), 1);
    QVERIFY(wait.ends.begin().value().value(0).interrupted);
    const QStringList rows = formsfixture::operatorLogRows(folder.path());
    QVERIFY2(!rows.filter(QStringLiteral("ЦАТС ответила на 1 из %1 параметров").arg(queued)).isEmpty(),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.filter(QStringLiteral("Контрольная сумма настроек, отправленных в ЦАТС")).isEmpty());
    QVERIFY(!link.operationRunning(Ident, Kind::ConfigWrite));
}

QTEST_MAIN(tst_transferends)
#include "tst_transferends.moc"
