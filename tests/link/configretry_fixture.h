// A configuration write cancelled after its first parameter went out, and a second write of
// three parameters started at once, over TCP. The station answers a write 2 s or more after it
// came and the send interval is 0.8 s, so the second write's requests are resent, and the
// cancelled parameter's answer is still on its way as the second write begins: no answer of the
// first write may count for the second. A station that only delays its answers works on many
// requests side by side; one that works one request at a time (copies too) is still busy with
// the cancelled parameter when the second write begins, and keeps at it after its connection was
// opened anew, so the second write waits for it too: it must not be given up meanwhile. The
// second write is done only when the station answered every one of its parameters and holds
// them; when it refuses the last, the write ends refused with two of three answered, and the
// write is never told complete. (Times are 0.4 of a station answering in 5 or 8 s at a 2 s
// interval.)
#pragma once

#include "ends_fixture.h"
#include "sim_fixture.h"

#include <QTimer>

namespace configretry {

constexpr int SendTimerMs = 800;
constexpr int CancelAfterMs = 600;      // after the first parameter went out, before its resend
constexpr int WaitMs = 90000;

struct Param {
    QString name;
    QByteArray value;
};

void write(SERIALPORTS &link, const QByteArray &ident, const QList<Param> &params)
{
    for (const Param &p : params)
        link.sendReqSetParam(1, ident, QStringLiteral("ATC"), p.name, p.value, 0);
}

QByteArray valueOf(const StationSim &sim, const QString &name)
{
    for (const SimConfigParam &p : sim.ordinary.config)
        if (p.component == QLatin1String("ATC") && p.name == name)
            return p.value;
    return QByteArray();
}

inline void cancelThenWriteAgain(QObject *context, int failure, int answerMs, bool refuseLast)
{
    simfixture::ProgramFolder folder(QString::number(SendTimerMs));
    StationSim sim;
    sim.setStationType(104);
    sim.ordinary.config = simDefaultConfig(104);
    SERIALPORTS link;
    QVERIFY(simfixture::listenAndConnect(link, sim));
    const QByteArray ident = sim.atcIdent();
    endsfixture::Ends ends(link);
    QSignalSpy notices(&link, &SERIALPORTS::takeAll);
    sim.setFailure(StationSim::Failure(failure), answerMs);

    const QList<Param> first = {{"CustomName", "first"}, {"SULogDeep", "11"}, {"SULogMask", "01"}};
    const QList<Param> second = {{"CustomName", "second"}, {"SULogDeep", "22"}, {"SULogMask", "02"}};
    bool cancelled = false;
    QObject::connect(&sim, &StationSim::frameReceived, context, [&](const QByteArray &frame) {
        if (quint8(frame.at(1)) != 0x41)
            return;
        if (frame.contains("CustomName") && frame.contains("first") && !cancelled) {
            cancelled = true;
            QTimer::singleShot(CancelAfterMs, context, [&] {
                link.endOperation(ident, SERIALPORTS::OperationKind::ConfigWrite);
                write(link, ident, second);
            });
        }
        if (refuseLast && frame.contains("SULogMask"))
            sim.failOnRequest(0x41, 1, StationSim::CodeFailure::Exception, 4, -1);
    });
    write(link, ident, first);

    QTRY_VERIFY_WITH_TIMEOUT(!ends.of(endsfixture::Kind::ConfigWrite).isEmpty(), WaitMs);
    QVERIFY(cancelled);
    const QList<SERIALPORTS::OperationEnd> writes = ends.of(endsfixture::Kind::ConfigWrite);
    QCOMPARE(writes.size(), 1);             // the cancelled write ends without a notice
    const SERIALPORTS::OperationEnd end = writes.first();
    QCOMPARE(end.queued, 3);
    QStringList told;
    for (const QList<QVariant> &notice : qAsConst(notices))
        told << notice.at(0).toString();
    if (refuseLast) {
        QCOMPARE(end.outcome, endsfixture::Outcome::Refused);
        QCOMPARE(end.answered, 2);
        QVERIFY(!told.contains(SERIALPORTS::configWriteDoneText()));
        return;
    }
    QCOMPARE(end.outcome, endsfixture::Outcome::Done);
    QCOMPARE(end.answered, 3);
    QCOMPARE(told, QStringList{SERIALPORTS::configWriteDoneText()});
    for (const Param &p : second)
        QCOMPARE(valueOf(sim, p.name), p.value);
}

} // namespace configretry
