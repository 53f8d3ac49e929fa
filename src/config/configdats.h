#pragma once

#include "frame/crc16.h"
#include "platform/seam.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class ATC;
class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QTableWidget;
class REMAPINGTABLE;

namespace Ui {
class CONFIGDATS;
}

// The station configuration window: one station's configuration on up to nine tabs, laid out by
// station type, with its defaults, table editing and confirmed closing. The window never touches
// the link: reading and writing go out through its seven signals, which the main window connects.
//
// Split by concern: configdats.cpp (construction, layout by type, enabling slots, closing),
// configdats_defaults.cpp (setDefaults, reset), configdats_tables.cpp (table fillers, flag
// display), configdats_edit.cpp (table editing, SLIC rule, address copy), configdats_transfer.cpp
// (the file and station buttons).
class CONFIGDATS : public QDialog
{
    Q_OBJECT

public:
    CONFIGDATS(QWidget *parent, bool enableToStation, bool enableFromStation, ATC *station);
    ~CONFIGDATS() override;

    // The form; every widget by its objectName (include "config/configdatsform.h").
    Ui::CONFIGDATS *form() const { return ui; }
    REMAPINGTABLE *remapTable() const { return remapWindow; }

    // "В ЦАТС" and "Из ЦАТС" as the station's work mode allows: at construction, and again
    // whenever the work mode becomes known or changes while the window is open. Reading that
    // becomes allowed reads the station's configuration as on opening while the form is
    // untouched, so that a later "В ЦАТС" cannot send the type's defaults unread.
    void enableExchange(bool toStation, bool fromStation);

    // Where the form's configuration came from; Defaults until a read from the station or a
    // file load succeeds.
    enum class FormSource { Defaults, Station, File };
    FormSource formSource() const { return origin; }
    // The form holds the type's defaults as built: nothing read, loaded, reset or edited, and no
    // cell editor open.
    bool formUntouched();

    // A Yes/No question titled "Настройка ЦАТС <id> "; the answer goes to the operator log.
    bool askYesNo(const QString &question, platform::DefaultAnswer defaultAnswer = platform::DefaultAnswer::Yes);
    // A modal information box with one OK button.
    static void showInfo(QWidget *parent, const QString &title, const QString &text);

    // Every widget, list and table to the state of a new configuration.
    void setDefaults();

    // Table fillers: each clears what it owns and rebuilds its table with the defaults.
    void makePortNameLists();
    void setIpPhoneHeaders();
    void fillBlockingTable();
    void fillEchoTable();
    void fillCallKeyTable();
    void fillConferenceTable();
    void fillSubscriberTable();
    void fillConnectionTable();
    void fillRouteTable();
    void fillUserTable();
    void fillFilterTable();
    // Redraw the blocking and echo tables from their flag lists (after a configuration is applied).
    void showBlockingFlags();
    void showEchoFlags();
    // The fields that follow the SPD address and the SIP server port.
    void copySpdAddress();

    static int codecPayloadType(int index);
    static int codecIndexOfPayloadType(int code);

    // ---- The configuration: form to parameter table and back (configdats_collect.cpp,
    // configdats_apply.cpp). The table is ConfigParamTable::instance().
    void collectAllParams();
    void collectSipServerParams();
    void collectUacParams();
    void collectPao4kParams();
    void collectBaoParams();
    void collectB2bParams();
    void collectStationParams();
    void collectSipUserParams();
    void collectFxsTestParams();
    void collectEchoCtrlPorts();
    void collectBlockingPorts();
    QByteArray echoCtrlPortsValue() const;
    // The 605 port records of the form in record order.
    QList<QByteArray> buildUacRecord() const;
    // Whether the form's network settings differ from the remembered ones.
    bool networkSettingsChanged() const;
    // Puts the table into the form. The revision is checked first: a refused table changes
    // nothing (false, with its box and log line). With resetFirst the form is put to its
    // defaults before the table is applied.
    bool applyParamsToForm(bool resetFirst = false);
    // The form's network settings become the remembered ones (after a read from the station).
    void rememberNetworkSettings();
    // Emits sendParamByteArray once per table entry, in order.
    void sendParamsOneByOne();
    // Emits sendParamByteArrayFast once per packed message of the table.
    void sendParamsPacked();
    // The checks before saving and sending; false after the box of the first that fails.
    bool validateForm();
    // How the last write to the station ended; the transfer reports it as it ends. A completed
    // write reaches the operator log here with the checksum of what was sent.
    enum class WriteEnd { None, Completed, Cancelled, StationLost, Exception };
    void setWriteEnd(WriteEnd end);
    WriteEnd lastWriteEnd() const { return writeEnd; }

    // ---- The window's lists, shared with the collectors and fillers of the configuration ----
    // Port order everywhere: FXS 1-32, IP 1-8, FXO 1-4, E1, SPD 1-512 (configtables.h).
    QStringList portNames;                  // 557 names
    QStringList uacHeaders;                 // the 12 column headers of the subscriber tables
    QList<int> portBlockedFlags;            // 557, 0 working / 1 blocked; 0-31 tableWidget_3, 45-556 tableWidget_5
    QList<int> echoPortFlags;               // 32, 0 echo cancellation on / 1 off; row i of EchoCtrlPorts_FXS
    QStringList filterCallers, filterMatches, filterResults;      // one per filter row
    QStringList directCallNumbers, directCallTimeouts;            // one per FXS port
    QStringList managementUserNames, managementUserDigests;       // digests: 32 lower-case hex digits
    // Cell texts of the FXS (12 a row), IP-phone (13 a row) and WAN (12 a row) tables, row-major.
    QStringList fxsRecordTexts, ipPhoneRecordTexts, wanRecordTexts;
    QStringList callKeyDigitCounts, callKeyTimeouts, callKeys;    // one per FXS port
    int subscriberCounter = 1;              // running subscriber number: FXS, then IP phones, then WAN

    // Received configuration (filled by the main window after a read from the station).
    QStringList receivedComponents, receivedNames;
    QList<QByteArray> receivedValues;

    // Remembered network settings: what the station had when it was last read.
    struct NetworkSettings {
        QString spdAddress, mask, gateway, dnsPrimary, dnsAlternative, mac;
        bool secretaryMode = false;
    } rememberedNetwork;
    bool networkChanged = false;
    int applyMode = 0;

    QString stationId;
    int stationType = 0;
    bool readCancelled = false;
    ATC *station = nullptr;
    CRC16 crc;

signals:
    void insertAllSettingsInfo_inMainWindow(int configIndex, int signCurConfig);
    void sendReqConfigDATS();
    void openProgressBar();
    void openProgressBar_sendCfg();
    void getConfigReadedFromDATS();
    void sendParamByteArray(QString curComponentName, QString curParamName, QByteArray curParamValue,
                            int serviceBlock);
    void sendParamByteArrayFast(int firstMsgSign, QByteArray params);

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_tableWidget_3_doubleClicked(const QModelIndex &index);
    void on_pushButton_5_clicked();
    void cancelReadFromDATS();
    void on_pushButton_6_clicked();
    void on_tableWidget_5_doubleClicked(const QModelIndex &index);
    void on_EchoCtrlPorts_FXS_cellDoubleClicked(int row, int column);
    void on_tabWidget_currentChanged(int index);
    void on_tableWidget_user_cellClicked(int row, int column);
    void on_pushButton_addUser_clicked();
    void on_pushButton_delUser_clicked();
    void on_checkBox_clicked(bool checked);
    void on_pushButton_help_clicked();
    void on_pushButton_addF_clicked();
    void on_pushButton_delF_clicked();
    void on_tableWidget_cellClicked(int row, int column);
    void on_checkBox_3_clicked(bool checked);
    void on_checkBox_4_clicked(bool checked);
    void on_pushButton_UP_F_clicked();
    void on_pushButton_DOWN_F_clicked();
    void slotAutoReadConfigTimer();
    void on_comboBox_SLIC_type_currentIndexChanged(int index);
    void on_checkBox_SIPserverOn_clicked(bool checked);
    void on_checkBox_SSPD_DNS_check_state_clicked(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Applying: one entry of each component (configdats_apply.cpp).
    struct ApplyState;
    void applySipServer(const QString &name, const QString &text);
    void applyRtp(const QString &name, const QString &text, ApplyState &state);
    void applyPao4k(const QString &name, const QString &text, const QByteArray &value);
    void applyBao(const QString &name, const QString &text);
    void applyB2b(const QString &name, const QString &text);
    void applyStation(const QString &name, const QString &text, const QByteArray &value);
    void showUacRecords(const ApplyState &state);
    void showPortTable32();
    void skipOutOfRange(const QString &component, const QString &name);
    // Saving and loading (configdats_transfer.cpp).
    bool fitsFileAndWire();
    WriteEnd writeEnd = WriteEnd::None;
    // The form's state for the automatic read and the question before an unread write.
    QByteArray formFingerprint();           // checksum of what the form would send
    void readUntouchedForm();
    QByteArray defaultsFingerprint;
    FormSource origin = FormSource::Defaults;
    bool built = false;
    bool operatorReset = false;
    bool autoReadStarted = false;
    bool exchangeRunning = false;           // a read, write or file load is in progress
    bool unreadWriteConfirmed = false;      // the operator chose to write an unread form
    // Connected, with no status answer yet: the buttons are off only for now, and the status
    // line says so, lest the defaults be taken for the station's values.
    void followStatusWait(bool fromStation);
    bool waitingForStatus = false;
    QString sentChecksumLine;               // the write's checksum line, until it completes

    void attachValidators();
    void setupTabsType104();
    void setupTabsType105();
    void setupTabsType106();
    void setupTabsDefaultType();
    void setOwnLayoutCommon();
    void fitTabTitles();
    void setDefaultLogMasks();
    void toggleBlockingCell(QTableWidget *table, int row, int flagIndex);
    void moveFilterRow(int step);
    void applySlicRule();
    // A combo box in a cell, reused when the cell already holds one with the same choices.
    QComboBox *cellCombo(QTableWidget *table, int row, int column, const QStringList &items, int current);

    Ui::CONFIGDATS *ui;
    REMAPINGTABLE *remapWindow = nullptr;
};
