#pragma once

// Log reading end to end, shared by the programs that test it: the real MAINWINDOW against the
// station simulator over TCP, every dialog, box, file chooser, URL and converter run going through
// the test seam. A program's test class derives from LogReadTest and calls start() and stop()
// from its init() and cleanup().

#include "../mainwindow/monitor_fixture.h"
#include "eventwait_fixture.h"
#include "logs_fixture.h"
#include "requests_fixture.h"

#include "frame/logrecord.h"
#include "logs/logrequest.h"
#include "station-sim/sim_status.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace logse2e {

constexpr int waitMs = 60000;         // a deadline for what must come; a loaded machine is slow
const QString techTitle = QStringLiteral("технического состояния оборудования");

// Runs the event loop until cond holds or the time is up, taking every event as it comes.
inline bool spin(const std::function<bool()> &cond, int ms = waitMs)
{
    return eventwait::until(cond, ms);
}

inline QByteArray koi8(const QString &text) { return QTextCodec::codecForName("KOI8-R")->fromUnicode(text); }

inline QString rowOf(const QString &text, bool bad = false)
{
    const QByteArray bytes = koi8(text);
    QByteArray sum = logrecord::textChecksum(bytes);
    if (bad)
        sum = logrecord::byteToHex(quint8(sum.toInt(nullptr, 16) + 1));
    return logrecord::recordRow(bytes, sum);
}

inline QByteArray stationLogFile(int n, bool bad = false)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += simLogRecord(QStringLiteral("01.03.2024 10:00:%1|SYS|08|файл %2 запись %3")
                                  .arg(i, 2, 10, QChar('0')).arg(n).arg(i),
                              bad && i == 1);
    return bytes;
}

using requests::LogAsks;
using requests::logAsks;

// A station too slow for the link's wait, made so without depending on the machine's speed: it
// holds the answer to each log request until the link has sent the request again, and the link
// is made to resend at once by moving its clock on by the request's wait. The copy is answered
// right behind the held answer (or lost, when the station ignores repeats).
inline void answerLogRequestsAfterResend(StationSim &sim, SERIALPORTS &link)
{
    auto previous = std::make_shared<QByteArray>();
    QObject::connect(&sim, &StationSim::frameReceived, &sim, [&sim, &link, previous](const QByteArray &frame) {
        if (frame.size() < 2 || quint8(frame.at(1)) != 0x46)
            return;
        if (frame == *previous) {
            sim.releaseHeld();
            return;
        }
        *previous = frame;
        sim.setFailure(StationSim::Failure::Hold, 0, 1);       // this request's answer
        RequestQueue::Request flying;
        if (link.queue().inFlightTo(sim.atcIdent(), &flying)) {
            // The log function's own wait: an answer after a resend has doubled it.
            link.advanceClock(link.queue().waitMs(sim.atcIdent(), 0x46, flying.minWaitMs));
            link.writeByTimer();
        }
    });
}

struct WaitWindowSeen
{
    QString label1;
    QString label3;
    QString label4;
    QString label5;
    bool finished = false;
};

class LogReadTest : public QObject
{
protected:
    void start()
    {
        f.reset(new MwFixture);
        sim.reset(new StationSim);
        seen = WaitWindowSeen();
        beforeReady = nullptr;
        readWaitMs = waitMs;
        gzlogLines.clear();
        gzlogTitle.clear();
    }

    void stop()
    {
        f.reset();
        sim.reset();
    }

    // Station 123, the simulator, connected and up.
    MAINWINDOW &connectSim()
    {
        monitor::addSimStation(*f, *sim, QStringLiteral("123"), 103);
        MAINWINDOW &w = f->build();
        connectRow(w, 0);
        return w;
    }

    // Logs in to the station of the row and waits until it is up and its polls are answered.
    void connectRow(MAINWINDOW &w, int row)
    {
        monitor::connectStation(*f, w, row);
        if (!monitor::fastUntil(w, [&] { return monitor::treeText(w, row) == QStringLiteral(" (Связь есть)"); },
                                waitMs))
            qWarning("station %d did not come up", row);
    }

    // Stations 123 (the simulator, three records) and 456 (`other`, at another address), both
    // up; 456's log read ran first, complete, so it keeps its log mask.
    MAINWINDOW &twoStationsAfterOthersRead(StationSim &other)
    {
        other.setStationType(103);
        other.status.stationType = 103;
        if (!other.listen(0, QHostAddress(QStringLiteral("127.0.0.2"))))
            qWarning("the second station does not listen");
        sim->status.logRecords = QStringList{"01.03.2024 10:00:00|SYS|08|первая", "01.03.2024 11:00:00|SYS|08|вторая",
                                             "01.03.2024 12:00:00|SYS|08|третья"};
        monitor::addSimStation(*f, *sim, QStringLiteral("123"), 103);
        f->addStation(QStringLiteral("456"), other.host(), other.port(), 103);
        MAINWINDOW &w = f->build();
        for (int row : {0, 1})
            connectRow(w, row);
        f->seam.answerUrl();
        runRead("action_6", nullptr);                  // station 456's own read, complete
        // Its closing request goes out after the read's end, on a send tick: its answer is in
        // before the test goes on, or it would be one more answer of 456 dropped in what the test
        // counts.
        if (!spin([&] {
                return other.status.logClosingRequests >= 1
                       && !MainWindowPeer::serialPorts(w).queue().inFlightTo(other.atcIdent());
            }))
            qWarning("station 456's closing request was not answered");
        return w;
    }

    // Runs a read command: the dialog is handed to `fill` (which sets it up), confirmed with
    // "Да"; the wait window is closed with "Готово" once finished (or "Отмена" when cancel).
    // `boxesAfter` answers the boxes that follow the confirmation, in order.
    // `cancelWhen`, when given, presses "Отмена" as soon as it holds.
    void runRead(const char *action, std::function<void(QDialog &)> fill, bool cancel = false, bool archived = false,
                 const QStringList &boxesAfter = {}, std::function<bool()> cancelWhen = nullptr)
    {
        MAINWINDOW &w = *f->window;
        f->seam.answerDialog([fill](QDialog &d) {
            if (fill)
                fill(d);
            d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
            return d.result();
        });
        f->seam.answerBox(QStringLiteral("Да"));
        for (const QString &answer : boxesAfter)
            f->seam.answerBox(answer);
        f->seam.answerDialog([this, cancel, cancelWhen](QDialog &bar) {
            auto text = [&bar](const char *name) { return bar.findChild<QLabel *>(QLatin1String(name))->text(); };
            QPushButton *ready = bar.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
            if (cancelWhen) {
                seen.finished = spin(cancelWhen);
                bar.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
                seen.label1 = text("label");
                return int(QDialog::Rejected);
            }
            if (cancel) {
                bar.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
                return int(QDialog::Rejected);
            }
            seen.finished = spin([ready] { return ready->isEnabled(); }, readWaitMs);
            seen.label1 = text("label");
            seen.label4 = text("label_4");
            seen.label5 = text("label_5");
            if (beforeReady) {
                beforeReady(seen.label1);
                seen.label1 = text("label");        // it may have waited for a later end
            }
            seen.label3 = text("label_3");
            ready->click();
            return int(QDialog::Accepted);
        });
        if (archived)   // the message list of an archived read
            f->seam.answerDialog([this](QDialog &d) {
                gzlogTitle = d.windowTitle();
                gzlogLines = d.findChild<QTextEdit *>("textEdit")->toPlainText().split('\n');
                return int(QDialog::Rejected);
            });
        MainWindowPeer::action(w, action)->trigger();
        // A station's error box is shown from the event loop and may come after the wait window
        // has closed: every box answered here has come before the test looks on.
        spin([this] { return f->seam.pendingBoxAnswers() == 0; });
    }

    // A read by days from `first`: day files of `records[i]` records each, cut into pieces of
    // `pieceSize` bytes (0: one answer a file); the converter is the real one.
    QList<QByteArray> serveDays(const QDate &first, const QList<int> &records, int pieceSize = 0)
    {
        QList<QByteArray> files;
        for (int day = 0; day < records.size(); ++day) {
            QByteArray bytes;
            for (int i = 0; i < records[day]; ++i)
                bytes += simLogRecord(QStringLiteral("%1 10:%2:%3|SYS|08|день %4 запись %5")
                                          .arg(first.addDays(day).toString("dd.MM.yyyy"))
                                          .arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'))
                                          .arg(day + 1).arg(i));
            files << bytes;
            sim->status.gzipFilesByDay.insert(first.addDays(day), {bytes});
        }
        sim->status.gzipPieceSize = pieceSize > 0 ? pieceSize : 60000;
        if (!QFile::exists(f->path("Trelin.exe")))
            QFile::copy(QStringLiteral(VELMAR_CONVERTER), f->path("Trelin.exe"));
        f->seam.runRealProcesses = true;
        return files;
    }

    static std::function<void(QDialog &)> days(const QDate &first, int count)
    {
        return [first, count](QDialog &d) {
            d.findChild<QDateTimeEdit *>("dateTimeEdit_firstTime")->setDate(first);
            d.findChild<QDateTimeEdit *>("dateTimeEdit_lastTime")->setDate(first.addDays(count));
        };
    }

    // The day's one file is whole, in its own day's folder, and converted.
    void checkDayFile(const QString &folder, const QDate &day, const QByteArray &plain)
    {
        const QStringList gz = filesUnder(folder + day.toString("yyyy/MM_dd/"), ".gz");
        QCOMPARE(gz.size(), 1);
        QVERIFY2(gz[0].endsWith("/0.gz"), qPrintable(gz[0]));
        QCOMPARE(logsfixture::readAll(gz[0]), simGzip(plain));
        QCOMPARE(filesUnder(folder + day.toString("yyyy/MM_dd/"), ".html").size(), 1);
    }

    QString readFolder(const QString &title) const
    {
        return f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/Журнал %2/")
                           .arg(MainWindowPeer::userName(*f->window), title));
    }

    QStringList filesUnder(const QString &folder, const QString &suffix) const
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (suffix.isEmpty() ? !QFileInfo(path).fileName().contains('.') : path.endsWith(suffix))
                found << path;
        }
        found.sort();
        return found;
    }

    // The HTML pages of station 123's log reads, of every kind.
    QStringList stationPages() const
    {
        return filesUnder(f->path(QStringLiteral("log/user/UserName_%1/ATSid_123/")
                                      .arg(MainWindowPeer::userName(*f->window))),
                          QStringLiteral(".html"));
    }

    // Nothing of the link's is queued or awaited from the simulator: every request sent has been
    // answered, and nothing more is on its way.
    bool linkIdle() const
    {
        const RequestQueue &queue = MainWindowPeer::serialPorts(*f->window).queue();
        return queue.isEmpty() && queue.awaitedSends(sim->atcIdent()) == 0;
    }

    std::unique_ptr<MwFixture> f;
    std::unique_ptr<StationSim> sim;
    WaitWindowSeen seen;
    // Runs as "Готово" is about to be pressed, with the wait window's first line.
    std::function<void(const QString &)> beforeReady;
    int readWaitMs = waitMs;            // how long a read may take to finish
    QStringList gzlogLines;
    QString gzlogTitle;
};

} // namespace logse2e
