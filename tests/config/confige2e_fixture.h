#pragma once

// The configuration window end to end, shared by its programs: a station of the simulator in the
// real MAINWINDOW, connected and allowing configuration reads and writes, the window opened on it,
// and what the station holds and received.

#include "configwrite_fixture.h"
#include "../mainwindow/monitor_fixture.h"
#include "requests_fixture.h"

#include "config/configdats.h"
#include "config/configdatsform.h"
#include "config/configpacking.h"
#include "config/configparamtable.h"
#include "frame/bytereader.h"
#include "mainwindow/progressbar.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QtTest>

namespace confige2e {

using namespace monitor;

constexpr int WaitMs = 30000;

// The configuration the simulated station holds: what a window of its type collects, with
// a few fields of its own, and the station's own address as SPD address.
inline QList<SimConfigParam> stationConfig(int type, const QString &host)
{
    ATC station;
    station.setId(QStringLiteral("101"));
    station.setIP(host);
    station.setType(type);
    CONFIGDATS window(nullptr, false, false, &station);
    Ui::CONFIGDATS *ui = window.form();
    ui->lineEdit->setText(host);
    ui->lineEdit_SNMP_Name->setText(QStringLiteral("Станция"));
    ui->tableWidget_8->item(0, 0)->setText(QStringLiteral("7001"));
    ui->tableWidget_15->item(3, 0)->setText(QStringLiteral("peer"));
    ui->tableWidget_15->item(3, 2)->setText(QStringLiteral("10.9.8.7:5070"));
    window.copySpdAddress();
    window.collectAllParams();
    QList<SimConfigParam> config;
    const ConfigParamTable &t = *ConfigParamTable::instance();
    for (int i = 0; i < t.count(); ++i)
        config.append(SimConfigParam{t.at(i).componentName, t.at(i).paramName, t.at(i).paramValue});
    ConfigParamTable::instance()->clear();
    return config;
}

inline QByteArray simBytes(const StationSim &sim, const QString &component, const QString &name)
{
    for (const SimConfigParam &p : sim.ordinary.config)
        if (p.component == component && p.name == name)
            return p.value;
    return QByteArray();
}

inline QString simValue(const StationSim &sim, const QString &component, const QString &name)
{
    return QString::fromUtf8(simBytes(sim, component, name));
}

// The simulator's table equals the window's collected table entry for entry (the station's table
// is compared entry by entry by component and name; its order is checked by reading it back).
inline bool sameAsCollected(const StationSim &sim)
{
    const ConfigParamTable &t = *ConfigParamTable::instance();
    if (sim.ordinary.config.size() != t.count())
        return false;
    for (int i = 0; i < t.count(); ++i) {
        const QString component = t.at(i).componentName, name = t.at(i).paramName;
        bool found = false;
        for (const SimConfigParam &p : sim.ordinary.config) {
            if (p.component == component && p.name == name) {
                found = p.value == t.at(i).paramValue;
                break;
            }
        }
        if (!found) {
            qWarning() << "differs:" << component << name;
            return false;
        }
    }
    return true;
}

// Waits in an event loop that wakes for every socket event.
inline bool waitUntil(const std::function<bool()> &condition, int ms = WaitMs)
{
    return eventwait::until(condition, ms);
}

inline std::function<int(QDialog &)> closeWhenFinished(QString *line, std::function<bool()> also = {})
{
    return configwrite::closeWhenFinished(line, WaitMs, also);
}

// The answer the station gives to a request now, as a frame with its CRC; the simulator's own
// state is left as it is (for an answer it is made to send late, or once more).
inline QByteArray answerTo(const StationSim &sim, const QByteArray &request)
{
    SimOrdinaryState ordinary = sim.ordinary;
    SimStatusState status = sim.status;
    const QByteArray bare = request.left(request.size() - 2);
    QList<QByteArray> answers;
    bool closeAfter = false;
    if (!simAnswerOrdinary(ordinary, bare, answers, closeAfter))
        simAnswerStatus(status, bare, answers);
    if (answers.isEmpty())
        return QByteArray();
    QByteArray answer = answers.first();
    answer[0] = char(sim.stationByte());
    return StationSim::withCrc(answer);
}

using configwrite::firstLineOf;
using configwrite::paramKey;

// The parameters the station received writes of, each once however often it was sent.
inline QSet<QString> writtenParams(const StationSim &sim)
{
    QSet<QString> keys;
    for (const QByteArray &frame : sim.receivedWithCode(0x41))
        keys.insert(paramKey(frame));
    return keys;
}

// The parameters the window's last write queued, in order.
inline QStringList collectedParams()
{
    QStringList keys;
    const ConfigParamTable &t = *ConfigParamTable::instance();
    for (int i = 0; i < t.count(); ++i)
        keys << t.at(i).componentName + QLatin1Char('/') + t.at(i).paramName;
    return keys;
}

struct Station
{
    MwFixture f;
    StationSim sim;
    MAINWINDOW *w = nullptr;
    std::unique_ptr<StationSim> other;      // a second station, see startTwo

    void start(int type)
    {
        addSimStation(f, sim, QStringLiteral("101"), type);
        sim.status.currentMode = 2;          // configuration read and write allowed
        sim.status.prescribedMode = 2;
        sim.ordinary.configBlockSize = 250;  // several blocks
        w = &f.build();
        sim.ordinary.config = stationConfig(type, sim.host());
        connectStation(f, *w, 0);
        QVERIFY(fastUntil(*w, [this] { return MainWindowPeer::canWriteConfig(*w); }, WaitMs));
    }

    // Stations 101 (sim) and 103 (other, at another address), both of the type, both connected
    // and allowing configuration reads and writes. Station 103 is the current one.
    void startTwo(int type)
    {
        other.reset(new StationSim);
        addSimStation(f, sim, QStringLiteral("101"), type);
        other->setStationType(type);
        QVERIFY(other->listen(0, QHostAddress(QStringLiteral("127.0.0.2"))));
        f.addStation(QStringLiteral("103"), other->host(), other->port(), type);
        for (StationSim *station : {&sim, other.get()}) {
            station->status.currentMode = 2;
            station->status.prescribedMode = 2;
            station->ordinary.configBlockSize = 250;
        }
        w = &f.build();
        sim.ordinary.config = stationConfig(type, sim.host());
        other->ordinary.config = stationConfig(type, other->host());
        for (int row : {0, 1}) {
            connectStation(f, *w, row);
            QVERIFY(fastUntil(*w, [this] { return MainWindowPeer::canWriteConfig(*w); }, WaitMs));
        }
    }

    // The station identifier of a row of the station list.
    QByteArray ident(int row) const { return MainWindowPeer::atcList(*w).at(row)->getATCIDent(); }

    // Waits until the link has nothing queued and has done what it still had to do after the last
    // frame it read: its next step after a read is posted, and a loaded machine may leave it
    // pending past the wait's end. Done now, while nothing is queued; so a request queued next
    // waits for the link's timers alone.
    bool waitLinkIdle()
    {
        SERIALPORTS &link = MainWindowPeer::serialPorts(*w);
        if (!waitUntil([&] { return link.queue().isEmpty(); }))
            return false;
        QCoreApplication::sendPostedEvents(&link, QEvent::MetaCall);
        return link.queue().isEmpty();
    }

    // Has the station write an answer no request waits for at this moment (a late one, an extra
    // one) while the link's timers are held: nothing queued goes out before the link has handled
    // the answer, unless handling it sends. Both are held: the send tick, and the wake that sends
    // a request just queued on an idle link as soon as the event loop runs, which on a loaded
    // machine comes before the answer is there to be read. A step still pending from a frame read
    // before is not held (see waitLinkIdle). True when the link received the answer before it
    // wrote anything.
    bool deliverHeld(StationSim &from, const QByteArray &answer)
    {
        SERIALPORTS &link = MainWindowPeer::serialPorts(*w);
        // The link's console line of every frame it receives shows the frame in hex.
        const QString hex = QString::fromLatin1(answer.left(answer.size() - 2).toHex());
        bool arrived = false;
        int writtenBefore = 0;
        QObject scope;
        QObject::connect(&link, &SERIALPORTS::WriteInConsole, &scope,
                         [&](int, const QString &line, const QByteArray &) { arrived = arrived || line.contains(hex); });
        QObject::connect(&link, &SERIALPORTS::MsgWasSend, &scope, [&] { writtenBefore += arrived ? 0 : 1; });
        const QList<QTimer *> timers = link.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        for (QTimer *t : timers)
            t->blockSignals(true);
        from.sendRaw(answer);
        waitUntil([&] { return arrived; }, 10000);
        QObject::disconnect(&link, nullptr, &scope, nullptr);
        for (QTimer *t : timers)
            t->blockSignals(false);
        // What the held timers would have done: the queue's next step, and its next wake.
        link.writeByTimer();
        if (writtenBefore > 0)
            qWarning("the link wrote %d frame(s) before it received the held answer", writtenBefore);
        return arrived && writtenBefore == 0;
    }

    // Opens the configuration window; the automatic first read runs, then the scenario.
    // Returns the window's result.
    int openWindow(QString *readLine, const std::function<void(CONFIGDATS &)> &scenario)
    {
        int result = -1;
        f.seam.answerDialog([&](QDialog &d) {
            auto &window = static_cast<CONFIGDATS &>(d);
            f.seam.answerDialog(closeWhenFinished(readLine));
            // The first read starts by itself 500 ms after opening.
            waitUntil([&] { return !readLine->isEmpty(); });
            QTest::qWait(50);
            scenario(window);
            result = window.result();
            return result;
        });
        MainWindowPeer::action(*w, "action_2")->trigger();
        return result;
    }

    // Presses "В ЦАТС" with every box answered; the wait window closes when it ends.
    // laterBoxes: the boxes with one OK that follow the question (changed network settings,
    // the station's error or lost link, the restart notice); also: see closeWhenFinished.
    void write(CONFIGDATS &window, QString *writeLine, int laterBoxes = 0, std::function<bool()> also = {})
    {
        f.seam.answerBox(QStringLiteral("OK"));      // "Настройки в ЦАТС ... будут заменены"
        f.seam.answerBox(QStringLiteral("Да"));      // "Отправить текущие настройки в ЦАТС?"
        for (int i = 0; i < laterBoxes; ++i)
            f.seam.answerBox(QStringLiteral("OK"));
        f.seam.answerDialog(closeWhenFinished(writeLine, also));
        window.on_pushButton_2_clicked();
    }

    // Presses "Закрыть" and answers its question, which may come before or after a box queued
    // behind an operation's end.
    void closeWindow(CONFIGDATS &window)
    {
        f.seam.answerBoxByText(QStringLiteral("Закрыть настройки ЦАТС?"), QStringLiteral("Да"));
        window.on_pushButton_clicked();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &b : f.seam.boxes)
            texts << b.text;
        return texts;
    }

    // The operator log's rows from the last one holding `from` on.
    QStringList operatorRowsFrom(const QString &from) const
    {
        const QStringList rows = f.operatorLogRows();
        for (int i = rows.size() - 1; i >= 0; --i)
            if (rows.at(i).contains(from))
                return rows.mid(i);
        return QStringList();
    }
};

// Answers a wait window: presses "Отмена" once the condition holds, then closes it.
inline std::function<int(QDialog &)> cancelWhen(std::function<bool()> condition, QString *line)
{
    return [condition, line](QDialog &d) {
        auto &bar = static_cast<ProgressBar &>(d);
        waitUntil(condition);
        // The cancel's red line, read before the window closes itself.
        const QMetaObject::Connection seen = QObject::connect(&bar, &ProgressBar::cancelSending, [&bar, line] {
            *line = bar.findChild<QLabel *>(QStringLiteral("label"))->text();
        });
        bar.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QObject::disconnect(seen);
        return d.result();
    };
}

} // namespace confige2e
