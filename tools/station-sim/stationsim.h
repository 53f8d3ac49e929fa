#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include "station-sim/sim_ordinary.h"
#include "station-sim/sim_status.h"

class QTcpServer;
class QTcpSocket;

// A simulated station on a TCP port: cuts the byte stream into frames by the length field,
// checks each frame's CRC and login digest, records what it received and answers. Used in
// process by the tests and by the station-sim program for the demo run.
//
// Answers come from simAnswerOrdinary() and simAnswerStatus(); any other function code gets
// the default answer: station byte, code, length 1, status byte 1. A wrong or missing login
// digest gets exception answer 6 ("no access").
class StationSim : public QObject
{
    Q_OBJECT

public:
    // How the station misbehaves (see setFailure).
    enum class Failure {
        None,
        Silent,         // receives and records, never answers
        Exception,      // answers code | 0x80 with error byte = value
        BadCrc,         // the answer's CRC is spoiled
        Split,          // each answer frame is written in value pieces (default 3), one write each
        Joined,         // every answer frame is written twice, both copies in one write
        WrongStation,   // the answer's station byte is the station byte + 1
        Close,          // the connection is closed instead of answering
        Delay,          // the answer is written value ms later
    };
    Q_ENUM(Failure)

    static constexpr quint8 DefaultStationByte = 1;
    static constexpr int DefaultStationType = 102;

    explicit StationSim(QObject *parent = nullptr);
    ~StationSim() override;

    // Listens on address:port (port 0 = any free port). Returns false when that fails.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;
    QString host() const;                   // the listening address as text, "127.0.0.1"

    // The station identifier the workstation builds for this station: IPv4 address (4 bytes),
    // port (2 bytes), station byte, all big-endian.
    QByteArray atcIdent() const;

    void setStationByte(quint8 stationByte);
    quint8 stationByte() const;
    void setStationType(int type);
    int stationType() const;

    // Fills the station as the demo's stations are: three days of records in each log and one
    // compressed file a day, every log holding those days until a deletion takes one away; the
    // WAN statistics and SIP subscribers of the commands; a small configuration of its type.
    void fillDemo();

    // Users allowed to log in. The demo user "admin" / "admin" is there from construction.
    void addUser(const QString &name, const QString &password);
    // The login digest of a user: name as UTF-8, then the 16 MD5 bytes of the Windows-1251 password.
    static QByteArray loginDigest(const QString &name, const QString &password);
    // Digest checking can be switched off (e.g. for raw benchmarks); on by default.
    void setCheckDigest(bool on);

    // The failure mode for the next `count` requests that reach the answer stage
    // (-1: until changed). value: exception error code, number of split pieces, or delay in ms.
    void setFailure(Failure mode, int value = 0, int count = -1);
    Failure failure() const;

    // Failures per function code, for the tests of multi-request operations (a configuration
    // write, a service transfer): the nth request of `code` (1 = the next one; counted among
    // the requests of that code with a good CRC from this call on) and the `times - 1` after
    // it (times -1: every one from the nth on) are answered with exception `error`
    // (CodeFailure::Exception), not at all (CodeFailure::Silent), or by closing the
    // connection instead of answering (CodeFailure::Close). Other codes and other
    // requests are answered as usual. A rule for a code replaces the code's earlier rule and
    // goes before the failure mode of setFailure.
    //
    //   sim.failOnRequest(0x41, 3, StationSim::CodeFailure::Exception, 4);  // 3rd write: busy
    //   sim.failOnRequest(0x58, 2, StationSim::CodeFailure::Silent);        // 2nd fragment lost
    //   sim.failOnRequest(0x44, 2, StationSim::CodeFailure::Close);         // link drops mid-read
    //
    // Command line: --fail-code CODE:NTH:exception:ERROR[:TIMES], CODE:NTH:silent[:TIMES] or
    // CODE:NTH:close[:TIMES].
    enum class CodeFailure { Exception, Silent, Close };
    void failOnRequest(quint8 code, int nth, CodeFailure how, quint8 error = 0, int times = 1);
    void clearCodeFailures();
    // Parses one --fail-code value and applies it; false (nothing applied) when it is not one.
    bool failOnRequest(const QString &rule);

    // Every complete frame received, exact bytes with CRC, in order (bad CRC ones included).
    QList<QByteArray> received() const;
    // Only the received frames of one function code.
    QList<QByteArray> receivedWithCode(quint8 code) const;
    int badDigestCount() const;             // requests refused for their login digest

    int connectionCount() const;            // connections open now

    // Writes raw bytes to every open connection, as one write.
    void sendRaw(const QByteArray &bytes);
    // Closes every open connection from the station's side.
    void closeConnections();

    // The default answer to a function code: station byte, code, length 1, status 1 (no CRC).
    static QByteArray defaultAnswer(quint8 stationByte, quint8 code);
    // An exception answer (no CRC).
    static QByteArray exceptionAnswer(quint8 stationByte, quint8 code, quint8 error);
    // Frame with its CRC appended (high byte first).
    static QByteArray withCrc(const QByteArray &frameWithoutCrc);

    // The answer state of the subsystems (filled by their own code).
    SimOrdinaryState ordinary;
    SimStatusState status;

signals:
    void frameReceived(QByteArray frame);   // every complete frame, as recorded
    void clientConnected();
    void clientDisconnected();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleFrame(QTcpSocket *socket, const QByteArray &frame);
    bool digestAccepted(const QByteArray &request) const;
    void writeAnswers(QTcpSocket *socket, const QList<QByteArray> &answers);
    void writePieces(QTcpSocket *socket, const QByteArray &bytes, int pieces);

    QTcpServer *server = nullptr;
    QHash<QTcpSocket *, QByteArray> buffers;
    QList<QByteArray> receivedFrames;
    QList<QByteArray> users;                // accepted login digests
    quint8 station = DefaultStationByte;
    int type = DefaultStationType;
    bool checkDigest = true;
    struct CodeRule {
        int nth = 1;
        int times = 1;
        CodeFailure how = CodeFailure::Exception;
        quint8 error = 0;
        int seen = 0;
    };
    // The rule for the code that applies to this request, counting it; nullptr when none.
    const CodeRule *codeRuleFor(quint8 code);
    QHash<quint8, CodeRule> codeRules;
    Failure mode = Failure::None;
    int modeValue = 0;
    int modeCount = -1;
    int badDigest = 0;
};
