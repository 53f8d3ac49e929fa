// A configuration write over TCP through a slow spell. The demo configuration of a type 104
// station goes to it one parameter at a time (763 of them) with a send interval of 1 s; from the
// 750th request on the station answers 1.5 s late, so requests are sent twice, and it refuses the
// last parameter, the configuration checksum CFGCRCVALUE. No answer may be taken one request
// late: the write ends red, says how many parameters the station answered, and the operator log
// keeps no checksum of settings sent.
#include "configwrite_fixture.h"
#include "../mainwindow/monitor_fixture.h"

#include "config/configdats.h"
#include "config/configdatsform.h"
#include "config/configparamtable.h"
#include "frame/bytereader.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace monitor;

namespace {

constexpr int WaitMs = 120000;
constexpr int SlowFrom = 750;           // the first parameter answered late
constexpr int LateMs = 1500;

// Waits in an event loop that wakes for every socket event.
bool waitUntil(const std::function<bool()> &condition, int ms = WaitMs)
{
    return eventwait::until(condition, ms);
}

std::function<int(QDialog &)> closeWhenFinished(QString *line, std::function<bool()> also = {})
{
    return configwrite::closeWhenFinished(line, WaitMs, also);
}

using configwrite::paramKey;

// The operator log's rows from the last one holding `from` on.
QStringList rowsFrom(const MwFixture &f, const QString &from)
{
    const QStringList rows = f.operatorLogRows();
    for (int i = rows.size() - 1; i >= 0; --i)
        if (rows.at(i).contains(from))
            return rows.mid(i);
    return QStringList();
}

} // namespace

class TestConfigSlowSpell : public QObject
{
    Q_OBJECT

private slots:
    void refusedChecksumAfterSlowSpellEndsRed();
};

void TestConfigSlowSpell::refusedChecksumAfterSlowSpellEndsRed()
{
    MwFixture f;
    StationSim sim;
    addSimStation(f, sim, QStringLiteral("101"), 104);
    f.setSetting(QStringLiteral("SendMessageTimer"), QStringLiteral("1000"));
    sim.status.currentMode = 2;             // configuration read and write allowed
    sim.status.prescribedMode = 2;
    sim.ordinary.config = simDefaultConfig(104);
    MAINWINDOW &w = f.build();
    connectStation(f, w, 0);
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowPeer::canWriteConfig(w), 30000);

    QString readLine, writeLine;
    int queued = 0;
    int slowFrames = 0;
    CONFIGDATS::WriteEnd end = CONFIGDATS::WriteEnd::None;
    QStringList rows;
    f.seam.answerDialog([&](QDialog &d) {
        auto &window = static_cast<CONFIGDATS &>(d);
        f.seam.answerDialog(closeWhenFinished(&readLine));
        waitUntil([&] { return !readLine.isEmpty(); });     // the first read starts by itself
        int writes = 0;
        const QMetaObject::Connection spell =
            QObject::connect(&sim, &StationSim::frameReceived, &window, [&](const QByteArray &frame) {
                if (quint8(frame.at(1)) != 0x41)
                    return;
                if (++writes == SlowFrom)
                    sim.setAnswerTime(LateMs);
                if (writes >= SlowFrom)
                    ++slowFrames;
                if (paramKey(frame) == QStringLiteral("ATC/CFGCRCVALUE"))
                    sim.failOnRequest(0x41, 1, StationSim::CodeFailure::Exception, 4, -1);
            });
        f.seam.answerBox(QStringLiteral("OK"));     // "Настройки в ЦАТС ... будут заменены"
        f.seam.answerBox(QStringLiteral("Да"));     // "Отправить текущие настройки в ЦАТС?"
        f.seam.answerBox(QStringLiteral("OK"));     // the station's refusal
        f.seam.answerDialog(closeWhenFinished(&writeLine));
        window.on_pushButton_2_clicked();
        QObject::disconnect(spell);
        sim.setAnswerTime(0);
        sim.clearCodeFailures();
        end = window.lastWriteEnd();
        queued = ConfigParamTable::instance()->count();
        rows = rowsFrom(f, QStringLiteral("Отправка настроек в ЦАТС 101"));
        // The refusal's box is queued behind the write's end and may come after this question.
        f.seam.answerBoxByText(QStringLiteral("Закрыть настройки ЦАТС?"), QStringLiteral("Да"));
        window.on_pushButton_clicked();
        return window.result();
    });
    MainWindowPeer::action(w, "action_2")->trigger();

    COMPARE_END(readLine, QStringLiteral("Чтение конфигурации завершено"));
    QVERIFY(queued > SlowFrom);
    QVERIFY2(slowFrames > queued - SlowFrom + 1, "the slow spell sent no request twice");
    QCOMPARE(configwrite::firstLineOf(writeLine),
             QStringLiteral("<font style='color:red'>Отправка конфигурации в ЦАТС 101 прервана</font>"));
    QVERIFY(end != CONFIGDATS::WriteEnd::Completed);
    const QStringList counted =
        rows.filter(QRegularExpression(QStringLiteral("ЦАТС ответила на \\d+ из %1 параметров").arg(queued)));
    QVERIFY2(!counted.isEmpty(), qPrintable(rows.join('\n')));
    QVERIFY2(counted.filter(QStringLiteral("на %1 из").arg(queued)).isEmpty(), qPrintable(counted.join('\n')));
    QVERIFY2(rows.filter(QStringLiteral("Контрольная сумма настроек, отправленных в ЦАТС 101")).isEmpty(),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.filter(QStringLiteral("Операция завершена")).isEmpty());
}

QTEST_MAIN(TestConfigSlowSpell)
#include "tst_configslowspell_e2e.moc"
