#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include "link/operationwindows.h"
#include "link/serialports.h"
#include "platform/waitwindow.h"

class ATC;
class QWidget;
class StationAccess;
class readRegistredAbonents;
class readsspdstatistic;

// The station commands: status, checksums and start time, work mode, clock, reboot, service
// information, WAN statistics and SIP subscribers. Their state and logic live here; the main
// window owns one controller and each of its command slots forwards here in one line (the
// methods carry the slots' names).
//
// Contract. The controller gets at construction all it may use, and includes nothing of
// mainwindow/:
//   link      the one SERIALPORTS: request encoders to call, reply signals to connect;
//   stations  the current station and the lookup by identifier; asked at the moment a
//             command runs (ATC::getId, getATCIDent, getSlaveAdr), never kept;
//   wait      the shared wait window: open an operation, exec it, finish/progress it by the
//             id open() returned; whatever carries an old id is ignored;
//   window    the parent of its dialogs and boxes, which go through the platform seam.
class CommandsController : public QObject
{
    Q_OBJECT

public:
    CommandsController(SERIALPORTS &link, StationAccess &stations, platform::WaitWindow &wait,
                       QWidget *window, QObject *parent = nullptr);

    // ---- menu commands ----
    void pushButton_2_clicked();
    void pushButton_readCRCfromDATS_clicked();
    void pushButton_readDATSStartTime_clicked();
    void pushButton_3_clicked();
    void pushButton_5_clicked();
    void pushButton_rebootDATS();
    void pushButton_sendserviceinform();
    void pushButton_readSSPDStatistic();
    void pushButton_readRegistredAbonents_clicked();
    void sendMessageChangeDATSWorkMode(int newMode);
    void sendReqStatisticSSPD(int msgCount);
    void sendReqRegistrAbonents(int abonentsType, const QByteArray &abonentsMask);
    void sendFile_slot(const QByteArray &fileContent, int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode);
    void openProgressBar_sendFile_slot();
    void openProgressBar_Slot_readSSPDStatistic();
    void openProgressBar_Slot_readRegistrAbonents();
    void cancelSendingFile(const QString &msg);
    void cancelReadingSSPDStatistic(const QString &msg);
    void cancelReadingRegAbonents(const QString &msg);
    void showATSCRC(const QByteArray &CRC, const QByteArray &ATCID);
    void showDATSStartTime(const QDateTime &datetime, const QByteArray &ATCID);
    void slot_takeStatisticSSPD(const QByteArray &msg);
    void slot_takeInfoRegistrAbonents(const QByteArray &msg);

    // The status request of a station (menu, status timer, continuation): a main-log entry,
    // and the request when the station's connection is open.
    void sendReqStatus(const QByteArray &ATCIDent, int partNumber, bool readCRC, bool readStartTime);

private:
    // The long command whose wait window was opened last.
    enum class LongKind { None, ServiceInfo, Statistic, Abonents };
    struct LongCommand {
        LongKind kind = LongKind::None;
        QByteArray station;                                 // ATCIDent of its station
        platform::WaitWindow::OperationId id = 0;
        int operation = 0;      // the link's operation of its request now out (OperationEnd::id)
        QString stopLine;       // its red line when it ends without completing
    };
    // A request of the station's checksums or start time the operator made: its answer comes as
    // a box, and so does its end when no fitting answer came.
    struct DataRequest {
        QByteArray station;
        bool checksums = false;                             // else the start time
    };

    // The current station while its connection is open, else nullptr: commands need both.
    ATC *connectedStation() const;
    // Ends the long command's window with text when the command of that kind is the one running.
    void finishRunning(LongKind kind, const QString &text);
    // The reading of that kind has all its parts: the link ends it after the guard.
    void askedAll(SERIALPORTS::OperationKind linkKind, const QString &text);
    // The reading dialog of that kind closed: the link's reading of its station ends with it.
    void endReading(SERIALPORTS::OperationKind linkKind);
    // The link ended an operation: the running long command's own ends it.
    void onOperationEnded(const SERIALPORTS::OperationEnd &end);
    // The running long command is over: its window no longer speaks for the link's operation.
    void runningOver();
    // The link's operation a long command of that kind runs as.
    static SERIALPORTS::OperationKind linkKindOf(LongKind kind);
    // Keeps the link's number of the operation a long command's request just queued: the
    // running command's, or the one its wait window will take.
    void keepOperation(LongKind kind, const QByteArray &ATCIDent, SERIALPORTS::OperationKind linkKind);

    using Cancel = void (CommandsController::*)(const QString &);
    // The wait window of a long command: busy, first line = title with the current station's
    // number, "Отмена" to cancel; runs modally. Its end comes from the command itself, or from
    // the link in red.
    void runWait(LongKind kind, const QString &title, Cancel cancel);
    // Keeps the operation of the data request just queued for the station.
    void keepDataRequest(const QByteArray &ATCIDent, bool checksums);
    // The operator's data request ended without its answer: a box says so, and why.
    void dataNotReceived(const DataRequest &request, const QString &reason);
    // A cancel of a long command: the reason into the current station's log at level 4; the
    // requests already queued still go out.
    void logCancel(const QString &msg);

    SERIALPORTS &link;
    StationAccess &stations;
    platform::WaitWindow &wait;
    // The running command's window says while it runs that the station's answers are being
    // checked, or that its first request waits for an interrupted operation's work.
    OperationWindows windows;
    QWidget *window = nullptr;
    LongCommand running;
    LongCommand started;        // requests queued, wait window not open yet
    QByteArray readingStation;  // the station the WAN or SIP dialog reads
    QHash<int, DataRequest> dataRequests;   // by the link's operation, until it ends

    readsspdstatistic *sspdStatDialog = nullptr;
    bool sspdStatDialogOpen = false;
    readRegistredAbonents *regAbonentsDialog = nullptr;
    bool regAbonentsDialogOpen = false;
};
