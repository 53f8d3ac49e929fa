#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QTimer>

class QTcpSocket;

// What one connection of the simulated station still has to write, in the order it was
// queued. Each entry goes out as a write of its own, no sooner than its time, not while it is
// held, and never before the entries queued ahead of it: a station answers its requests in the
// order they came, however late some answers are. Whatever is still queued when the
// connection closes is dropped. A child of its socket.
class SimOutbox : public QObject
{
public:
    explicit SimOutbox(QTcpSocket *socket);

    // Queues bytes, written delayMs from now at the earliest and gapMs after the write before it.
    void add(const QByteArray &bytes, int delayMs = 0, int gapMs = 0);
    // Queues bytes held back, and not written before delayMs from now either. A hold opens with
    // the first held entry queued while none is open and lasts holdMs from then (0: until
    // release()); the held entries queued meanwhile join it.
    void addHeld(const QByteArray &bytes, int holdMs, int delayMs = 0);
    // Queues bytes as add() does, and writes them once more repeatMs after they went out, out of
    // turn: what is queued behind them does not wait for the copy.
    void addRepeated(const QByteArray &bytes, int repeatMs, int delayMs = 0);
    // Closes the connection once everything queued so far is written.
    void closeAfterLast();
    // Ends the hold: what it held, and what waits behind it, is written now (as far as due).
    void release();
    // Entries held now, with those queued behind them.
    int heldCount() const;

private:
    struct Entry
    {
        QByteArray bytes;
        qint64 notBefore = 0;       // times in ns of clock
        qint64 gap = 0;
        bool held = false;
        qint64 holdEnd = -1;        // when the hold ends; -1: not before release()
        bool closeAfter = false;
        qint64 repeatAfter = -1;    // ns after its write that it is written again; -1: never
    };
    bool isHeld(const Entry &e, qint64 now) const;
    const Entry *openHold(qint64 now) const;  // the last held entry, while its hold lasts
    Entry entryAt(const QByteArray &bytes, int delayMs, qint64 now) const;   // due delayMs from now
    void enqueue(const Entry &e);
    void pump();
    void repeatLater(const QByteArray &bytes, qint64 afterNs);     // written again then, out of turn
    void wakeAt(qint64 at, qint64 now);

    QTcpSocket *socket;
    QQueue<Entry> queue;
    QElapsedTimer clock;
    QTimer timer;
    qint64 lastWrite = -1;          // -1: nothing written yet
};
