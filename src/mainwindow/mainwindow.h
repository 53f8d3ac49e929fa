#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include "link/serialports.h"
#include "stations/diodrecord.h"

class QCloseEvent;
class QLabel;
class QStandardItemModel;
class QTimer;
class ATC;
class CONFIGDATS;
class ProgressBar;
class readRegistredAbonents;
class readsspdstatistic;

namespace Ui {
class MAINWINDOW;
}

// The operator's main window and the owner of everything long-lived: the station list,
// the current station, the one link object, the timers and the one wait dialog.
//
// The class is split across files by concern:
//   mainwindow.cpp           construction, link wiring, close, small shared routines
//   mainwindow_menu.cpp      menu connections and the work-mode rules
//   mainwindow_console.cpp   station console, error/info windows, Yes/No confirmation
//   mainwindow_tree.cpp      station tree and current-station panel
//   mainwindow_lamps.cpp     indicator lamps
//   mainwindow_link.cpp      link supervision, station state, connect/log in/disconnect, polling
//   mainwindow_stations.cpp  adding, editing and deleting stations
//   mainwindow_clock.cpp     clock and operator action log housekeeping
//   mainwindow_pending.cpp   command, log and configuration slots
class MAINWINDOW : public QMainWindow
{
    Q_OBJECT

public:
    explicit MAINWINDOW(QWidget *parent = nullptr);
    ~MAINWINDOW() override;

    // Texts of a work mode (666: not connected) and of a status code.
    static QString workModeText(uint workMode);
    static QString statusText(quint8 status);
    // A UTF-8 literal through translation (no translator is installed: the literal itself).
    static QString trUtf8String(const char *text);
    // Index of the first element equal to value, -1 when there is none.
    static int indexOfByteArray(const QList<QByteArray> &list, const QByteArray &value);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    // ---- tree and panel ----
    void on_atsListView_clicked(QModelIndex index);

    // ---- status polling ----
    void slotCheckStatusAllDATS();

    // ---- link supervision and station state ----
    void slotCheckConnectStatusAllDATS();

    // ---- About window ----
    void slot_About();

    // ---- station list editing ----
    void slot_AddATC();
    void slot_DelATC();

    // ---- connect, log in, disconnect ----
    void on_pushButton_ConnectToIPPort_clicked();

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void pushButton_clicked();
    void openProgressBar_Slot();
    void sendReqqConfigDATS();
    void openProgressBar_Slot_readSSPDStatistic();
    void openProgressBar_sendFile_slot();
    void openProgressBar_Slot_sendConfigDATS();
    void sendFile_slot(QByteArray fileContent, int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode);
    void openProgressBar_Slot_readRegistrAbonents();
    void getConfigReadedFromDATS_slot();
    void cancelReadingRegAbonents(QString msg);
    void cancelReadingSSPDStatistic(QString msg);
    void cancelSendingFile(QString msg);
    void cancelReadingSettings(QString msg);
    void cancelSendingCfg(QString msg);
    void cancelReadingLog(QString msg);
    void progBarWasClosed();
    void sendMessage(QByteArray msg, QByteArray ATCIDent);
    void sendParamByteArray(QString curComponentName, QString curParamName, QByteArray curParamValue, int serviceBlock);
    void sendParamByteArrayFast(int firstMsgSign, QByteArray curParamValue);

    // ---- status polling ----
    void authorization_slot(QByteArray svertka);

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void sendMessageLog(QString logName, QByteArray firstTime, QByteArray secondTime, int recNumbr, int logFilter, int bitmask);
    void sendReqStatisticSSPD(int msgCount);
    void sendReqRegistrAbonents(int abonentsType, QByteArray abonentsMask);
    void sendMessageChangeDATSWorkMode(int newMode);
    void getLastTimeRequest(QString timeRequest);
    void gethtmlLogName(QString fileName);
    void selectFoldertoSaveLog(QString logKindTitle, int bitMask);
    void delLogFromDATS(QString logNameForDel, QDate dateForDel);
    void sendDateListForBINGZIP_slot(QList<QDateTime> dateList);

    // ---- station console and message windows ----
    void writeMsgInMainATSLog(int msgLevel, QString msg, QString ReadingLogName);

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void insrtLogInf(QString logName, int recNumb, int logFilter);
    void pushButton_2_clicked();
    void pushButton_rebootDATS();
    void pushButton_readCRCfromDATS_clicked();
    void pushButton_sendserviceinform();
    void pushButton_readDATSStartTime_clicked();
    void pushButton_readSSPDStatistic();

    // ---- status polling ----
    void TakeStatusMarker(quint8 lastMsg, QByteArray ATCID);

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void TakeLogStatusMarker(int lastMsg);

    // ---- station console and message windows ----
    void WriteInConsole_slot(int msgLevel, QString msg, QByteArray ATCID);

    // ---- link supervision and station state ----
    void checkCATSType_slot(int cats_type, QByteArray ATCID);
    void relayState_slot(QString msg, QByteArray ATCID, int relayNumb);
    void setLastTimeInDATSForForm(QString datetime, QByteArray ATCID, bool hintFlag, bool NTPResetFlag, uint rezTime);

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void MsgWasSend_slot(QByteArray msg, QByteArray ATCID);
    void progBarFinish(QString msg);

    // ---- link supervision and station state ----
    void WriteCurrentWorkMode(quint8 workMode, QByteArray ATCID);

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void WriteInATCLog_slot(QString msg);
    void writeInATCLogZIP_slot(quint8 fileIndex, QByteArray logRec);
    void pushButton_3_clicked();
    void pushButton_read24hours_clicked();
    void pushButton_readCur24hours_clicked();
    void pushButton_readFirstsRecs();
    void pushButton_4_clicked();
    void pushButton_delLogs();
    void pushButton_5_clicked();
    void pushButton_openOperatorLog();
    void pushButton_openLogTechStatus();
    void pushButton_openLogConnect();
    void pushButton_openLogBSSSY();

    // ---- station list editing ----
    void pushButton_editDATCList_clicked();

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void pushButton_readRegistredAbonents_clicked();
    void insertAllSetInfo(int configIndex, int signCurConfig);
    void insertSetInfo(int configIndex, int signCurConfig, QString componentName);
    void TakeAllSettStatusMarker(quint8 signFirstReq);
    void showATSCRC(QByteArray CRC, QByteArray ATCID);
    void showDATSStartTime(QDateTime datetime, QByteArray ATCID);

    // ---- station console and message windows ----
    void openErrWindow(QByteArray ATCID, QString errFunct, QString forErrMsg, quint8 errorCode);
    void openInfoWindow(QByteArray ATCID, QString windowTitle, QString msgforShow);

    // ---- link supervision and station state ----
    void DATCTemp(QString temp, QByteArray ATCID);
    void changeDATCStatus(quint8 newDATCStat, QByteArray ATCID);

    // ---- command, log and configuration slots (filled by their own subsystems) ----
    void slot_takeInfoRegistrAbonents(QByteArray msg);
    void slot_takeStatisticSSPD(QByteArray msg);

    // ---- link supervision and station state ----
    void changeDATCLastTime(QDateTime lastDateTime, QByteArray ATCID);

    // ---- clock and operator action log housekeeping ----
    void slotOutputMainTime();

    // ---- lamps ----
    void slotDiodTimer();

    // ---- link supervision and station state ----
    void lostConnection_slot(QByteArray ATCID);
    void WriteLogNotice_slot(QStringList needReadLogList, QByteArray ATCID);
    void WriteCurError_slot(QString msg, QByteArray ATCID);
    void WriteDATSSN_slot(QString currSN, QByteArray ATCID);
    void WriteDATSRevision_slot(QString currRevision, QByteArray ATCID);

    // ---- connect, log in, disconnect ----
    void slot_errTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID, int errCode);
    void slot_openTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID);
    void slot_disconnectTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID);

    // ---- lamps ----
    void slot_setDiodNewValue(QByteArray ATCID, int diodNumber, QString newBackColor, QString newFrontColor, bool newBlinkValue, int newBlinkPeriod);

    // ---- link supervision and station state ----
    void slot_setDATSTimeZone(QByteArray ATCID, quint8 DATSTimeZone);

    // ---- connect, log in, disconnect ----
    void slot_disconnectDATS(QByteArray ATCID);

private:
    // ---- construction and shared routines (mainwindow.cpp) ----
    void loadATCList();
    int indexOfATC(const QByteArray &ATCID) const;
    // indexOfATC for a reply slot: -1 (after a main-log line naming the slot) when no
    // listed station carries the identifier, so the reply is dropped.
    int replyATCIndex(const QByteArray &ATCID, const char *slotName) const;
    void startDiodTimer();
    void startMainTimeTimer();
    void startStatusTimer();
    void startStatusConnectTimer();
    void connectSerialPorts();
    void makeLogPathsAbsolute();

    // ---- menu and work-mode rules (mainwindow_menu.cpp) ----
    void connectMenuActions();
    void setActionsByWorkMode(uint workMode);
    void enableEditATC(bool connected);

    // ---- station console and message windows (mainwindow_console.cpp) ----
    void writeMsgInATSLog(int msgLevel, const QString &msg, int atcIndex);

    // ---- tree and panel (mainwindow_tree.cpp) ----
    void initATCList();
    void buildATCTree();
    void printCurrentATCInfo();
    void selectATCRow(int index);
    int ATCIDFromItemText(const QString &text) const;
    static QString moscowTimeSuffix();
    // Stations whose return to "link present" is already in their log.
    QList<const ATC *> linkPresentLogged;

    // ---- lamps (mainwindow_lamps.cpp) ----
    void drawDiod(DiodRecord &diod);

    // ---- status polling (mainwindow_link.cpp) ----
    void sendReqStatus(QByteArray ATCIDent, int partNumber, bool readCRC, bool readStartTime);

    // ---- link supervision, connect and disconnect (mainwindow_link.cpp) ----
    // Station by identifier gets its connected flag and link state, then panel and tree;
    // returns its index, -1 when it is not listed.
    int setConnectionState(const QByteArray &ATCID, bool connected, int linkState, const char *slotName);

    // ---- station list editing (mainwindow_stations.cpp) ----
    static bool stationEditable(const ATC *station);
    // Identifiers of stations deleted while connected: their late link notices are expected.
    QList<QByteArray> deletedATCIDents;

    // ---- clock and housekeeping (mainwindow_clock.cpp) ----
    void removeOldOperatorLogs(const QDate &today);

    // ---- members ----
    QStandardItemModel *atcTreeModel = nullptr;
    QStringList logResultLines;                 // log reading
    ProgressBar *progressBar = nullptr;
    CONFIGDATS *configDialog = nullptr;
    readsspdstatistic *sspdStatDialog = nullptr;
    readRegistredAbonents *regAbonentsDialog = nullptr;
    QList<ATC *> atcList;
    int currentATCIndex = 0;
    bool canReadConfig = false;
    bool canWriteConfig = false;
    QString workDir;
    int diodTickCounter = 0;
    bool slowBlinkPhase = false;
    bool fastBlinkPhase = false;

    // log reading and log output
    int receivedLogCount = 0;
    QFile logPageFile;
    QString logCurrentName;
    QString logPreviousName;
    QString logFirstPageName;
    QTextStream logPageStream;
    QString logKindTitle;
    QString logRequestTime;
    QString logStamp;
    QString logFolder;

    QString userName;

    // log reading
    QStringList logPendingRecords;
    QList<QByteArray> logChunks;
    int logBitMask = 0;
    QString logLastRecordDate;

    bool operationCancelled = false;

    // log reading
    bool logReadActive = false;
    bool logReadContinue = false;
    bool logReadPreset = false;
    QString lastTimeRequest;
    QString htmlLogName;
    QString htmlFileName;

    int pendingMsgTotal = 0;                    // frames of a configuration or service transfer

    Ui::MAINWINDOW *ui = nullptr;
    QTimer *statusTimer = nullptr;
    QTimer *statusConnectTimer = nullptr;
    SERIALPORTS serialPorts;
    QString readingLogName;                     // log reading
    bool sspdStatDialogOpen = false;
    bool regAbonentsDialogOpen = false;
    QDateTime lastLogCleanup;
    QVector<DiodRecord> diodList;
    QList<QLabel *> logNoticeLabels;

    friend struct MainWindowPeer;               // test access (tests/mainwindow)
};
