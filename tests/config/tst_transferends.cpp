// The configuration transfer acts only on the ends of the link operations it started itself: an
// end of another read or write of the same station (a stale one's, one started elsewhere) neither
// completes nor interrupts its own, and its own end still counts after such a one.
#include "config/configtransfer.h"
#include "controller_fixture.h"
#include "workfolder_fixture.h"

#include <QtTest>

using Kind = SERIALPORTS::OperationKind;
using Outcome = SERIALPORTS::Outcome;

namespace {

const QByteArray Ident = QByteArray::fromHex("7f000001c39501");

SERIALPORTS::OperationEnd endOf(int id, Kind kind, Outcome outcome)
{
    SERIALPORTS::OperationEnd end;
    end.id = id;
    end.station = Ident;
    end.kind = kind;
    end.outcome = outcome;
    end.text = QStringLiteral("end %1").arg(id);
    return end;
}

} // namespace

class tst_transferends : public QObject
{
    Q_OBJECT

private slots:
    void onlyItsOwnEnd_data();
    void onlyItsOwnEnd();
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
    testsupport::WorkFolder folder;
    SERIALPORTS link;
    controllertest::OneStation stations(Ident);
    controllertest::RecordingWait wait;
    ConfigTransfer transfer(link, stations, wait, nullptr);
    const Kind kind = write ? Kind::ConfigWrite : Kind::ConfigRead;

    if (write) {
        transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("A"), "1", 1);
        transfer.sendParamByteArray(QStringLiteral("ATC"), QStringLiteral("B"), "2", 1);
    } else {
        transfer.sendReqqConfigDATS();
    }
    const int own = link.operationId(Ident, kind);
    QVERIFY(own != 0);

    QList<controllertest::RecordingWait::End> afterForeign;
    wait.whileOpen = [&](platform::WaitWindow::OperationId op) {
        emit link.operationEnded(endOf(own + 7, kind, Outcome(foreign)));
        afterForeign = wait.ends.value(op);
        QVERIFY(link.operationRunning(Ident, kind));        // its requests were not dropped
        emit link.operationEnded(endOf(own, kind, Outcome::Failed));
    };
    if (write)
        transfer.openProgressBar_Slot_sendConfigDATS();
    else
        transfer.openProgressBar_Slot();

    QVERIFY(afterForeign.isEmpty());
    QCOMPARE(wait.ends.size(), 1);
    const auto ends = wait.ends.begin().value();
    QCOMPARE(ends.size(), 1);
    QVERIFY(ends.at(0).interrupted);
    QVERIFY(transfer.isOperationCancelled());
}

QTEST_MAIN(tst_transferends)
#include "tst_transferends.moc"
