#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "initServices/loglevel.h"
#include "link/operationwindows.h"
#include "link/serialports.h"
#include "platform/waitwindow.h"

class CONFIGDATS;
class QWidget;
class StationAccess;

// The configuration transfer: opening the configuration window for the current station,
// reading the configuration from the station block by block, writing it parameter by
// parameter, and the transfer's share of the wait window (its openers and cancels). The state of a transfer lives here; the main window
// owns one and each of its configuration slots forwards here in one line (the methods carry
// the slots' names).
//
// Contract. The controller gets at construction all it may use, and includes nothing of
// mainwindow/:
//   link      the one SERIALPORTS: request encoders to call, reply signals to connect;
//   stations  the current station and the lookup by identifier; asked at the moment it acts
//             (ATC::getId, getATCIDent, getSlaveAdr), never kept;
//   wait      the shared wait window: open an operation, exec it, finish/progress it by the
//             id open() returned; whatever carries an old id is ignored;
//   window    the parent of its dialogs and boxes, which go through the platform seam.
class ConfigTransfer : public QObject
{
    Q_OBJECT

public:
    ConfigTransfer(SERIALPORTS &link, StationAccess &stations, platform::WaitWindow &wait, QWidget *window,
                   QObject *parent = nullptr);

    // What the current station's work mode allows the configuration window to exchange; an
    // open window's buttons follow at once.
    void setExchangeAllowed(bool read, bool write);
    bool canReadConfig() const { return readAllowed; }
    bool canWriteConfig() const { return writeAllowed; }
    // Set by the cancels, cleared when a configuration wait window opens.
    bool isOperationCancelled() const { return operationCancelled; }
    // The configuration window while it runs, else nullptr.
    CONFIGDATS *configDialog() const { return configWindow; }

    // ---- menu command, window relays, wait window ----
    void pushButton_clicked();
    void openProgressBar_Slot();
    void openProgressBar_Slot_sendConfigDATS();
    void sendReqqConfigDATS();
    void getConfigReadedFromDATS_slot();
    void insertAllSetInfo(int configIndex, int signCurConfig);
    void insertSetInfo(int configIndex, int signCurConfig, const QString &componentName);
    void TakeAllSettStatusMarker(quint8 signFirstReq);
    void sendParamByteArray(const QString &curComponentName, const QString &curParamName, const QByteArray &curParamValue, int serviceBlock);
    void sendParamByteArrayFast(int firstMsgSign, const QByteArray &curParamValue);

signals:
    // The main window's status line has served its turn (a configuration write ended).
    void statusLineCleared();

private:
    using Cancel = void (ConfigTransfer::*)(const QString &);
    // The operator's cancel of a write (the link's exception answer comes to cancelSendingCfg).
    void operatorCancelledWrite(const QString &msg);
    // The link's end of a read or write: done, refused, failed, lost or closed.
    void onOperationEnded(const SERIALPORTS::OperationEnd &end);
    // How the write ended, kept until its wait window closes; the first end counts.
    void endWrite(int end);
    platform::WaitWindow::OperationId runWait(const QString &title, Cancel cancel, const QString &endNotice);
    // A red end of the link's: the transfer's requests dropped, then told in the wait window and
    // the logs.
    void tellRedEnd(platform::WaitWindow::OperationId op, const SERIALPORTS::OperationEnd &end);
    // The operator's cancel: the red line with msg under it, msg in the station's log at level,
    // and the red line with msg in the main log and the operator log.
    void tellCancel(platform::WaitWindow::OperationId op, const QByteArray &ATCIDent, SERIALPORTS::OperationKind kind,
                    int event, const QString &msg, int level);
    void dropTransfer(const QByteArray &ATCIDent, SERIALPORTS::OperationKind kind);
    // The read or write ends interrupted, once: false when it has ended already (later ends of
    // the same transfer are ignored).
    bool stopRead();
    bool stopWrite(int end);
    // The operator's cancel of a read's wait window: the open configuration window learns it too.
    void cancelReadFromWaitWindow(const QString &msg);
    // Keeps the link's number of the write whose request was just queued for the station.
    void keepWriteId(const QByteArray &ATCIDent);
    void connectWindow(CONFIGDATS *dialog);
    void disconnectWindow(CONFIGDATS *dialog);

    SERIALPORTS &link;
    StationAccess &stations;
    platform::WaitWindow &wait;
    // The read's and the write's window each say while it runs that the station's answers are
    // being checked, or that its first request waits for an interrupted operation's work.
    OperationWindows windows;
    QWidget *window = nullptr;
    bool readAllowed = false;
    bool writeAllowed = false;
    bool operationCancelled = false;
    CONFIGDATS *configWindow = nullptr;
    platform::WaitWindow::OperationId readOperation = 0;
    platform::WaitWindow::OperationId writeOperation = 0;

    // The configuration index and sign that next-block read requests carry, per station.
    struct ReadInfo { int configIndex = 0; int signCurConfig = 0; };
    QHash<QByteArray, ReadInfo> readInfo;
    QByteArray readStation;                 // the station of the read / write in progress
    bool readEnded = false;                 // the read in progress has ended (complete or interrupted)
    QByteArray writeStation;
    int writeEnd = 0;                       // CONFIGDATS::WriteEnd of the write in progress
    // The link's operations of the read and the write this controller started: only their own
    // ends count, never another read's or write's of the station.
    int readId = 0;
    int writeId = 0;
    // What the read handed over at its end, until the window takes it.
    struct Received { QStringList components; QStringList names; QList<QByteArray> values; };
    Received received;
};
