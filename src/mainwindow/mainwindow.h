#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "link/serialports.h"
#include "stations/diodrecord.h"
#include "stations/stationaccess.h"

class QCloseEvent;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class ATC;
class CommandsController;
class ConfigTransfer;
class LogReader;
class ProgressBar;
class WaitRelay;

namespace Ui {
class MAINWINDOW;
}

// The operator's main window: the station list and the current station, the one link object,
// the timers, the panel, and the switchboard to the features. Each feature keeps its state in
// its controller (commands, log reading, configuration transfer), owned here; the command, log
// and configuration slots forward to them in one line. The one wait window is shared through
// a WaitRelay that tags each operation.
//
// The class is split across files by concern; the slots below are grouped by the file that
// defines them:
//   mainwindow.cpp           construction, link wiring, close, small shared routines
//   mainwindow_menu.cpp      menu connections and the work-mode rules
//   mainwindow_console.cpp   station console, error/info windows
//   mainwindow_tree.cpp      station tree and current-station panel
//   mainwindow_lamps.cpp     indicator lamps
//   mainwindow_link.cpp      link supervision, station state, connect/log in/disconnect, polling
//   mainwindow_stations.cpp  adding, editing and deleting stations
//   mainwindow_clock.cpp     clock and operator action log housekeeping
//   mainwindow_commands.cpp  command slots (to CommandsController) and the shared wait window
//   mainwindow_logs.cpp      log slots (to LogReader)
//   mainwindow_config.cpp    configuration slots (to ConfigTransfer)
class MAINWINDOW : public QMainWindow, private StationAccess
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

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    // ---- mainwindow_tree.cpp ----
    void on_atsListView_clicked(QModelIndex index);

    // ---- mainwindow_menu.cpp ----
    void slot_About();

    // ---- mainwindow_stations.cpp ----
    void slot_AddATC();
    void slot_DelATC();
    void pushButton_editDATCList_clicked();

    // ---- mainwindow_link.cpp ----
    void slotCheckStatusAllDATS();
    void slotCheckConnectStatusAllDATS();
    void on_pushButton_ConnectToIPPort_clicked();
    void authorization_slot(QByteArray svertka);
    void TakeStatusMarker(quint8 lastMsg, QByteArray ATCID);
    void checkCATSType_slot(int cats_type, QByteArray ATCID);
    void relayState_slot(QString msg, QByteArray ATCID, int relayNumb);
    void setLastTimeInDATSForForm(QString datetime, QByteArray ATCID, bool hintFlag, bool NTPResetFlag, uint rezTime);
    void WriteCurrentWorkMode(quint8 workMode, QByteArray ATCID);
    void DATCTemp(QString temp, QByteArray ATCID);
    void changeDATCStatus(quint8 newDATCStat, QByteArray ATCID);
    void changeDATCLastTime(QDateTime lastDateTime, QByteArray ATCID);
    void lostConnection_slot(QByteArray ATCID);
    void WriteLogNotice_slot(QStringList needReadLogList, QByteArray ATCID);
    void WriteCurError_slot(QString msg, QByteArray ATCID);
    void WriteDATSSN_slot(QString currSN, QByteArray ATCID);
    void WriteDATSRevision_slot(QString currRevision, QByteArray ATCID);
    void slot_setDATSTimeZone(QByteArray ATCID, quint8 DATSTimeZone);
    void slot_errTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID, int errCode);
    void slot_openTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID);
    void slot_disconnectTCPIP(QString curIPAddress, QString curIPPort, QByteArray ATCID);
    void slot_disconnectDATS(QByteArray ATCID);

    // ---- mainwindow_console.cpp ----
    void WriteInConsole_slot(int msgLevel, QString msg, QByteArray ATCID);
    void openErrWindow(QByteArray ATCID, QString errFunct, QString forErrMsg, quint8 errorCode);
    void openInfoWindow(QByteArray ATCID, QString windowTitle, QString msgforShow);

    // ---- mainwindow_lamps.cpp ----
    void slotDiodTimer();
    void slot_setDiodNewValue(QByteArray ATCID, int diodNumber, QString newBackColor, QString newFrontColor, bool newBlinkValue, int newBlinkPeriod);

    // ---- mainwindow_clock.cpp ----
    void slotOutputMainTime();

    // ---- mainwindow_commands.cpp: to CommandsController ----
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
    void sendReqRegistrAbonents(int abonentsType, QByteArray abonentsMask);
    void sendFile_slot(QByteArray fileContent, int firstMsgSign, int msgsCountMarker, int lastMsgSign, int serviceInfoCode);
    void openProgressBar_sendFile_slot();
    void openProgressBar_Slot_readSSPDStatistic();
    void openProgressBar_Slot_readRegistrAbonents();
    void cancelSendingFile(QString msg);
    void cancelReadingSSPDStatistic(QString msg);
    void cancelReadingRegAbonents(QString msg);
    void showATSCRC(QByteArray CRC, QByteArray ATCID);
    void showDATSStartTime(QDateTime datetime, QByteArray ATCID);
    void slot_takeStatisticSSPD(QByteArray msg);
    void slot_takeInfoRegistrAbonents(QByteArray msg);
    // ---- mainwindow_commands.cpp: the shared wait window ----
    void progBarFinish(QString msg);
    void progBarWasClosed();

    // ---- mainwindow_logs.cpp: to LogReader ----
    void pushButton_4_clicked();
    void pushButton_read24hours_clicked();
    void pushButton_readCur24hours_clicked();
    void pushButton_readFirstsRecs();
    void pushButton_delLogs();
    void pushButton_openOperatorLog();
    void pushButton_openLogTechStatus();
    void pushButton_openLogConnect();
    void pushButton_openLogBSSSY();
    void sendMessageLog(QString logName, QByteArray firstTime, QByteArray secondTime, int recNumbr, int logFilter, int bitmask);
    void getLastTimeRequest(QString timeRequest);
    void gethtmlLogName(QString fileName);
    void selectFoldertoSaveLog(QString logKindTitle, int bitMask);
    void sendDateListForBINGZIP_slot(QList<QDateTime> dateList);
    void insrtLogInf(QString logName, int recNumb, int logFilter);
    void writeMsgInMainATSLog(int msgLevel, QString msg, QString ReadingLogName);
    void delLogFromDATS(QString logNameForDel, QDate dateForDel);
    void TakeLogStatusMarker(int lastMsg);
    void WriteInATCLog_slot(QString msg);
    void writeInATCLogZIP_slot(quint8 fileIndex, QByteArray logRec);

    // ---- mainwindow_config.cpp: to ConfigTransfer ----
    void pushButton_clicked();
    void openProgressBar_Slot();
    void openProgressBar_Slot_sendConfigDATS();
    void sendReqqConfigDATS();
    void getConfigReadedFromDATS_slot();
    void insertAllSetInfo(int configIndex, int signCurConfig);
    void insertSetInfo(int configIndex, int signCurConfig, QString componentName);
    void TakeAllSettStatusMarker(quint8 signFirstReq);
    void sendParamByteArray(QString curComponentName, QString curParamName, QByteArray curParamValue, int serviceBlock);
    void sendParamByteArrayFast(int firstMsgSign, QByteArray curParamValue);

private:
    // ---- StationAccess, for the controllers ----
    ATC *currentStation() const override;
    ATC *stationByIdent(const QByteArray &ATCIDent) const override;

    // ---- construction and shared routines (mainwindow.cpp) ----
    void loadATCList();
    // The list index of the station with this identifier (the first one), -1 when none has it;
    // constant time through atcIndexByIdent.
    int indexOfATC(const QByteArray &ATCID) const;
    // The station list changed in a way its size does not show (an identifier edited):
    // the identifier map is made anew at the next look-up.
    void atcListChanged() { atcIndexStale = countsStale = true; }
    void reindexATCList() const;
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

    // ---- station console and confirmation (mainwindow_console.cpp) ----
    void writeMsgInATSLog(int msgLevel, const QString &msg, int atcIndex);
    // The Yes/No confirmation; the answer goes to the operator action log.
    bool questionYesNo(const QString &title, const QString &text);

    // ---- tree and panel (mainwindow_tree.cpp) ----
    void initATCList();
    // The whole tree, for a changed station list.
    void buildATCTree();
    // Station i's rows only, in place; the whole tree when the rows no longer match the list.
    void updateATCRow(int index);
    static QStringList atcRowTexts(const ATC *station);
    void printCurrentATCInfo();
    void selectATCRow(int index);
    // The list index of the station a tree row stands for (by the id in its item data), -1 when none.
    int stationIndexOfRow(const QModelIndex &row) const;
    static QString moscowTimeSuffix();
    // The counter labels' figures: connected stations and, among them, those of status 1, 2, 3.
    struct StationCounts {
        int connected = 0;
        int green = 0;
        int yellow = 0;
        int red = 0;
        void add(const ATC *station, int sign);
    };
    // Kept up by the slots that change a station's connected flag or status (around the
    // change: add(station, -1), change, add(station, +1)); counted afresh when the list changed.
    const StationCounts &currentCounts();
    void showCounters();
    StationCounts stationCounts;
    int countedSize = -1;
    bool countsStale = true;
    // "Связь есть" into station i's log once per return of its link.
    void noteLinkPresent(int index);
    // Widens the tree's column when an item's text no longer fits.
    void fitTreeColumn(const QStandardItem *item);
    // Stations whose return to "link present" is already in their log.
    QSet<const ATC *> linkPresentLogged;

    // ---- lamps (mainwindow_lamps.cpp) ----
    void drawDiod(DiodRecord &diod);

    // ---- status polling (mainwindow_link.cpp) ----
    void sendReqStatus(QByteArray ATCIDent, int partNumber, bool readCRC, bool readStartTime);

    // ---- link supervision, connect and disconnect (mainwindow_link.cpp) ----
    // Station by identifier gets its connected flag and link state, then panel and tree;
    // returns its index, -1 when it is not listed.
    int setConnectionState(const QByteArray &ATCID, bool connected, int linkState, const char *slotName);
    // The box that says the station's connection was broken.
    void showConnectionBroken(const QString &stationId);

    // ---- station list editing (mainwindow_stations.cpp) ----
    static bool stationEditable(const ATC *station);
    // The list to its file after a change; when it cannot be written the operator is told,
    // and the change stays in the list for the closing write.
    void saveATCList();
    // Identifiers of stations deleted while connected: their late link notices are expected.
    QList<QByteArray> deletedATCIDents;
    // A frame on a listed station's connection whose station byte no listed station has: one
    // line per connection and byte, from the link's unasked-frame notice; its other notices are quiet.
    bool fromUnlistedStationByte(const QByteArray &ATCID) const;
    void noteUnlistedStationByte(const QByteArray &ATCID, quint8 function);
    QSet<QByteArray> unlistedBytesLogged;       // identifiers, until their connection opens again

    // ---- clock and housekeeping (mainwindow_clock.cpp) ----
    void removeOldOperatorLogs(const QDate &today);

    // ---- members ----
    Ui::MAINWINDOW *ui = nullptr;
    QStandardItemModel *atcTreeModel = nullptr;
    QList<ATC *> atcList;
    // Identifier -> index into atcList, made anew when the list's size differs from
    // atcIndexedSize or an entry is found out of date.
    mutable QHash<QByteArray, int> atcIndexByIdent;
    mutable int atcIndexedSize = -1;
    mutable bool atcIndexStale = true;
    int currentATCIndex = 0;
    QString workDir;
    QString userName;
    int diodTickCounter = 0;
    bool slowBlinkPhase = false;
    bool fastBlinkPhase = false;
    QTimer *statusTimer = nullptr;
    QTimer *statusConnectTimer = nullptr;
    QDateTime lastLogCleanup;
    QVector<DiodRecord> diodList;
    QList<QLabel *> logNoticeLabels;

    SERIALPORTS serialPorts;
    ProgressBar *progressBar = nullptr;
    // Destroyed before the link and the wait window they use (members go in reverse order).
    std::unique_ptr<WaitRelay> waitRelay;
    std::unique_ptr<CommandsController> commands;
    std::unique_ptr<LogReader> logReader;
    std::unique_ptr<ConfigTransfer> configTransfer;

    friend struct MainWindowPeer;               // test access (tests/mainwindow)
};
