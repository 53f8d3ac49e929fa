#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "initServices/loglevel.h"
#include "logs/archivereceiver.h"
#include "link/operationwindows.h"
#include "link/serialports.h"
#include "logs/logpages.h"
#include "platform/waitwindow.h"

class QWidget;
class ATC;
class SERIALPORTS;
class StationAccess;

// Reading a station's logs: the read commands, the request dialog's relays, the reception of
// records into HTML pages and of gzip chunks into files, the completion when the wait window
// closes, log deletion and opening saved logs. The state of a read lives here; the main
// window owns one reader and each of its log slots forwards here in one line (the methods
// carry the slots' names).
//
// Contract. The controller gets at construction all it may use, and includes nothing of
// mainwindow/:
//   link      the one SERIALPORTS: request encoders to call, reply signals to connect;
//   stations  the current station and the lookup by identifier; asked at the moment it acts
//             (ATC::getId, getATCIDent, getSlaveAdr), never kept;
//   wait      the shared wait window: open an operation, exec it, finish/progress it by the
//             id open() returned; whatever carries an old id is ignored;
//   window    the parent of its dialogs and boxes, which go through the platform seam.
//
// One read runs at a time. It belongs to the station it was started on: its continuation
// requests go to that station (looked up by identifier), whichever station is current later.
// It is bound to that station on the link from the moment the operator confirms the request
// dialog (its first request) until it ends once: done, cancelled, refused or the station lost.
// Markers that come while nothing is bound (the dialog still open) move nothing.
class LogReader : public QObject
{
    Q_OBJECT

public:
    LogReader(SERIALPORTS &link, StationAccess &stations, platform::WaitWindow &wait, QWidget *window,
              QObject *parent = nullptr);

    // The log name the request dialog last reported with a station log line.
    QString readingLogName() const { return m_readingLogName; }

    // ---- menu commands and relays ----
    void pushButton_4_clicked();
    void pushButton_read24hours_clicked();
    void pushButton_readCur24hours_clicked();
    void pushButton_readFirstsRecs();
    void pushButton_delLogs();
    void pushButton_openOperatorLog();
    void pushButton_openLogTechStatus();
    void pushButton_openLogConnect();
    void pushButton_openLogBSSSY();
    void sendMessageLog(const QString &logName, const QByteArray &firstTime, const QByteArray &secondTime, int recNumbr, int logFilter, int bitmask);
    void getLastTimeRequest(const QString &timeRequest);
    void gethtmlLogName(const QString &fileName);
    void selectFoldertoSaveLog(const QString &logKindTitle, int bitMask);
    void sendDateListForBINGZIP_slot(const QList<QDateTime> &dateList);
    void insrtLogInf(const QString &logName, int recNumb, int logFilter);
    void writeMsgInMainATSLog(int msgLevel, const QString &msg, const QString &ReadingLogName);
    void delLogFromDATS(const QString &logNameForDel, const QDate &dateForDel);
    void TakeLogStatusMarker(int lastMsg);
    void WriteInATCLog_slot(const QString &msg);
    void writeInATCLogZIP_slot(quint8 fileIndex, const QByteArray &logRec);
    // The operator's cancel: the read stops where it is, keeping what came.
    void cancelReadingLog(const QString &msg);
    // The link ended the running read: refused, an answer it could not take, the station lost
    // or its connection closed; or a read done turned out not to be trusted.
    void readEnded(const SERIALPORTS::OperationEnd &end);

    // The wait window of a read closed ("Готово", "Отмена" or Escape): the last page or file.
    void progBarWasClosed();

    // Whether a read is collecting records and chunks now.
    bool isReadActive() const { return logReadActive; }

private:
    struct Command {
        int mode;
        bool preset;
        int code;
        const char *source;
        const char *logText;
        const char *firstLine;
        bool showRange;
    };
    void startRead(const Command &command);
    ATC *readStation() const;
    void requestNextLogPart();
    void requestNextLogDay();
    void startRequestedDay();
    void closeAnsweredDay();
    // A day whose pieces did not unpack did not arrive: the read is in doubt.
    void takeUnpackFailure();
    // The read ended in doubt: the day whose answers were in question is not kept.
    void dropDayInDoubt();
    // A red end of the link's (or a done end taken back): the read stops, told in the wait window
    // and the logs; in doubt, no page stays.
    void stopRead(const SERIALPORTS::OperationEnd &end);
    // The read stops where it is; true when it was still running (or done and now taken back).
    bool stopReading(bool inDoubt);
    // What came whole is kept, and the result list names what did not come.
    void keepReceived(bool wasRunning);
    void bindRead();
    // Binds the read's window to its operation on the link while the read is bound, else unbinds it.
    void bindWindow();
    void endRead(bool keepQueued);
    bool takesContent() const { return logReadActive && (readBound || readDone); }
    QStringList notReceived() const;
    void writeStationLog(int level, const QString &text);
    int runConverter(const QString &program, const QStringList &args);
    void openHtmlLog(const QString &folder);
    // Hands the page to the browser, writing `text`; when no program opens it, writes `failedText`
    // at the error level and shows the operator where the page is.
    void openPage(const QString &path, int code, const QString &source, const QString &text,
                  const QString &failedSource, const QString &failedText);
    void openSavedStationLog(int kindRow, int code, const char *source, const char *text);
    void resetRead();

    SERIALPORTS &link;
    StationAccess &stations;
    platform::WaitWindow &wait;
    // The read's window says while it runs that the station's answers are being checked, or that
    // its first request waits for an interrupted operation's work.
    OperationWindows windows;
    QWidget *window = nullptr;
    QString m_readingLogName;

    // ---- the running read ----
    platform::WaitWindow::OperationId operation = 0;
    QByteArray readIdent;               // the station the read was started on
    bool readBound = false;             // confirmed and not ended by the link: its answers are taken
    int readOperationId = 0;            // its operation on the link, whose end alone ends it
    bool readFailed = false;            // ended in red: what it kept may be partial
    bool readInDoubt = false;           // ended in doubt: its pages are removed
    bool doubtDayDropped = false;       // the day in doubt is dropped already, before the end comes
    bool readDone = false;              // ended done by the link
    SERIALPORTS::OperationEnd doneEnd;  // that end, taken back when a day then does not unpack
    bool dayAnswered = false;           // the final answer of the current request has come
    bool dayPieces = false;             // the current day has brought a piece of a file
    bool closeAfterAnswer = false;      // the file being collected ends with this answer
    bool logReadActive = false;
    bool logReadContinue = false;
    bool logReadPreset = false;
    int receivedLogCount = 0;
    QString logKindTitle;
    QString logRequestTime;
    QString logStamp;
    QString lastStamp;                  // of the last read started, kept across reads
    QString logFolder;
    int logBitMask = 0;
    QString lastTimeRequest;
    QString htmlLogName;
    // The day asked for by the last next-day request. Its answers come after the final answer
    // of the day before, whose chunk still belongs to that day: the day changes at the next
    // day's first answer.
    QString requestedDayName;
    QString userName;
    logs::LogPageWriter pages;
    logs::ArchiveReceiver archive;

    // ---- what the station object kept for the continuation ----
    QString logName;
    int logRecNumb = 0;
    int logFilter = 0;
    int logMsgCounter = 0;
    QList<QDateTime> dateList;
    int logRequestBitmask = 0;          // of the last request sent
    int stationLogBitMask = 0;          // the read's bitmask, for its next-day requests
};
