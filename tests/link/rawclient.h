#pragma once

// A bare TCP client of the station simulator for the frame-level tests: it writes request
// frames with their CRC and cuts what comes back into frames, with none of the link's code in
// between. The simulator runs in the test's thread, so every wait runs the event loop.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include "frame/datsmsg.h"
#include "station-sim/stationsim.h"

namespace rawclient {

inline QByteArray adminDigest()
{
    return StationSim::loginDigest(QStringLiteral("admin"), QStringLiteral("admin"));
}

class RawClient
{
public:
    RawClient()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { take(); });
    }

    bool connectTo(const StationSim &sim)
    {
        QSignalSpy up(&socket, &QTcpSocket::connected);
        socket.connectToHost(sim.host(), sim.port());
        clock.start();
        return up.wait(5000);
    }

    // Writes requests (frames without their CRC) in one write.
    void sendAll(const QList<QByteArray> &requests)
    {
        QByteArray bytes;
        for (const QByteArray &r : requests)
            bytes += DATSMsg::withCRC(r);
        sentAt = clock.elapsed();
        socket.write(bytes);
        socket.flush();
    }
    void send(const QByteArray &request) { sendAll(QList<QByteArray>{request}); }

    // Waits until at least count frames have come; false when they have not within 10 s.
    bool waitFrames(int count)
    {
        return QTest::qWaitFor([&] { return frames.size() >= count; }, 10000);
    }

    // Waits for the first frame of code that comes after those already received; false when
    // none comes within 10 s. Answers go out in order, so every answer made before that frame's
    // has come by then.
    bool waitForCode(quint8 code)
    {
        const int from = frames.size();
        return QTest::qWaitFor([&] {
            for (int i = from; i < frames.size(); ++i)
                if (DATSMsg::functionCode(frames.at(i)) == code)
                    return true;
            return false;
        }, 10000);
    }

    // The frames of one function code received so far.
    QList<QByteArray> framesWithCode(quint8 code) const
    {
        QList<QByteArray> out;
        for (const QByteArray &f : frames)
            if (DATSMsg::functionCode(f) == code)
                out << f;
        return out;
    }

    QTcpSocket socket;
    QList<QByteArray> frames;       // every frame received, CRC included, in order
    QList<qint64> arrivedAt;        // ms after connectTo at which each frame was complete
    qint64 sentAt = -1;             // ms after connectTo of the last send

private:
    void take()
    {
        pending += socket.readAll();
        for (;;) {
            const int size = DATSMsg::expectedFrameLength(pending);
            if (size < 0 || pending.size() < size)
                return;
            frames << pending.left(size);
            arrivedAt << clock.elapsed();
            pending.remove(0, size);
        }
    }

    QByteArray pending;
    QElapsedTimer clock;
};

} // namespace rawclient
