#include "logs/logreader.h"

#include "logs/deletelogs.h"
#include "logs/gunzip.h"
#include "logs/gzloginfo.h"
#include "logs/logarchive.h"
#include "logs/logkinds.h"
#include "logs/logrequest.h"
#include "logs/readlogsfromats.h"
#include "logs/readstamp.h"

#include "initServices/appsettings.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "link/operationtexts.h"
#include "link/serialports.h"
#include "platform/seam.h"
#include "stations/atc.h"
#include "stations/stationaccess.h"

#include <QDateTime>
#include <QDir>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int eventOpenUrl = 248;
constexpr int eventOpenSaved = 246;
constexpr int eventDeleteOpened = 325;
constexpr int eventOperatorLog = 151;
const char defaultLogPath[] = "./log/user";
const char operatorLogFolder[] = "Журнал действий операторов";

QString setting(const char *key, const char *def)
{
    return Singleton<SettingsService>::instance()->getSettings(QString::fromLatin1(key), QString::fromUtf8(def));
}

QString systemUserName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

bool isPlain(int bitmask) { return bitmask == 0 || bitmask == 1; }
bool isArchived(int bitmask) { return bitmask == 6 || bitmask == 7 || bitmask == 22 || bitmask == 23; }

} // namespace

LogReader::LogReader(SERIALPORTS &linkObject, StationAccess &stationList, platform::WaitWindow &waitWindow,
                     QWidget *parentWindow, QObject *parent)
    : QObject(parent)
    , link(linkObject)
    , stations(stationList)
    , wait(waitWindow)
    , windows(linkObject, waitWindow)
    , window(parentWindow)
    , userName(systemUserName())
{
    archive.stationLog = [this](int level, const QString &text) { writeStationLog(level, text); };
    archive.runConverter = [this](const QString &program, const QStringList &args) {
        return runConverter(program, args);
    };
    connect(&link, &SERIALPORTS::operationEnded, this, &LogReader::readEnded);
}

ATC *LogReader::readStation() const
{
    return readIdent.isEmpty() ? nullptr : stations.stationByIdent(readIdent);
}

void LogReader::writeStationLog(int level, const QString &text)
{
    if (ATC *station = readStation())
        station->writeConsole(level, text);
}

void LogReader::writeMsgInMainATSLog(int msgLevel, const QString &msg, const QString &ReadingLogName)
{
    m_readingLogName = ReadingLogName;
    if (ATC *station = stations.currentStation())
        station->writeConsole(msgLevel, msg);
}

// ---- the four read commands ----

void LogReader::pushButton_4_clicked()
{
    startRead({logs::FreeRange, false, 144, "Push button 'Read DATS log'", "Открытие окна 'Чтение журнала ЦАТС %1 '",
               "Чтение журнала ЦАТС %1", true});
}

void LogReader::pushButton_readCur24hours_clicked()
{
    startRead({logs::CurrentDay, true, 230, "Push button 'Read DATS log current 24 hours'",
               "Открытие окна 'Чтение журнала ЦАТС %1 за текущие сутки'", "Чтение журнала ЦАТС %1 за текущие сутки",
               true});
}

void LogReader::pushButton_readFirstsRecs()
{
    startRead({logs::EarliestRecords, true, 249, "Push button 'Read first recs from DATS log'",
               "Открытие окна 'Чтение самых ранних записей журнала ЦАТС %1'",
               "Чтение самых ранних записей журнала ЦАТС %1", false});
}

void LogReader::pushButton_read24hours_clicked()
{
    startRead({logs::PerDay, true, 145, "Push button 'Read DATS log 24 hours'",
               "Открытие окна 'Чтение журнала ЦАТС %1 по суткам'", "Чтение журнала ЦАТС %1 по суткам", true});
}

void LogReader::resetRead()
{
    archive.clearResultLines();
    receivedLogCount = 0;
    logKindTitle.clear();
    logRequestTime.clear();
    logStamp.clear();
    pages.start(QString(), logs::LogPageHead(), false, QString());
    dateList.clear();
    requestedDayName.clear();
    dayAnswered = false;
    dayPieces = false;
    closeAfterAnswer = false;
}

void LogReader::bindRead()
{
    if (readBound || readIdent.isEmpty())
        return;
    readBound = true;
    readDone = false;
    link.beginLogRead(readIdent);
    readOperationId = link.operationId(readIdent, SERIALPORTS::OperationKind::LogRead);
    bindWindow();
}

void LogReader::bindWindow()
{
    // The read's window speaks for its operation on the link while the read is bound to it.
    if (readBound)
        windows.bind(operation, readOperationId, readIdent);
    else
        windows.unbind(operation);
}

void LogReader::endRead(bool keepQueued)
{
    // Asked all it needs (keepQueued): the read stays bound until the link ends it, done or not.
    if (!readBound)
        return;
    if (!keepQueued) {
        readBound = false;
        bindWindow();
    }
    link.endLogRead(readIdent, keepQueued);
}

void LogReader::startRead(const Command &command)
{
    ATC *station = stations.currentStation();
    if (!station)
        return;
    const QString id = station->getId();
    endRead(false);         // a read still bound (its window closed early) ends here
    readDone = false;
    readFailed = false;
    readInDoubt = false;
    readOperationId = 0;
    readIdent = station->getATCIDent();
    logReadPreset = command.preset;
    resetRead();
    MainLog::writeAction(command.code, QString::fromLatin1(command.source),
                         tr(command.logText).arg(id));
    logReadActive = true;
    logReadContinue = true;

    READLOGSFROMATS dialog(window, command.mode, id);
    connect(&dialog, &READLOGSFROMATS::writeMsgInMainATSLog, this, &LogReader::writeMsgInMainATSLog);
    connect(&dialog, &READLOGSFROMATS::insertLogInf, this, &LogReader::insrtLogInf);
    connect(&dialog, &READLOGSFROMATS::sendMessage, this, &LogReader::sendMessageLog);
    connect(&dialog, &READLOGSFROMATS::setLastTimeRequest, this, &LogReader::getLastTimeRequest);
    connect(&dialog, &READLOGSFROMATS::needSelectFoldertoSaveLog, this, &LogReader::selectFoldertoSaveLog);
    connect(&dialog, &READLOGSFROMATS::htmlLogName, this, &LogReader::gethtmlLogName);
    if (command.mode == logs::PerDay)
        connect(&dialog, &READLOGSFROMATS::sendDateListForBINGZIP, this, &LogReader::sendDateListForBINGZIP_slot);
    if (platform::seam().execDialog(dialog) != QDialog::Accepted) {
        // No request exists: stale answers must not be collected into a later read.
        logReadActive = false;
        logReadContinue = false;
        return;
    }

    platform::WaitWindow::Operation op;
    op.firstLine = tr(command.firstLine).arg(id);
    op.cancel = [this](const QString &reason) { cancelReadingLog(reason); };
    op.closed = [this](bool) { progBarWasClosed(); };
    operation = wait.open(op);
    bindWindow();
    wait.setLine(operation, 5, command.showRange ? lastTimeRequest : QString());
    wait.setLine(operation, 4, tr("Имя журнала: \"Журнал %1\"").arg(logKindTitle));
    if (wait.exec(operation))
        writeStationLog(loglevel::Info, tr("<b>Имя журнала: \"Журнал %1\".</b>\n").arg(m_readingLogName));
    // Closed before the read ended (Escape): it ends now, as cancelled.
    endRead(false);
    logReadActive = false;
    windows.unbind(operation);
    operation = 0;
}

// ---- relays of the request dialog ----

void LogReader::sendMessageLog(const QString &name, const QByteArray &firstTime, const QByteArray &secondTime,
                               int recNumbr, int filter, int bitmask)
{
    ATC *station = readStation();
    if (!station)
        return;
    bindRead();     // the operator confirmed: from here on the read is this station's
    logRequestBitmask = bitmask;
    link.sendReqReadLog(station->getSlaveAdr(), station->getATCIDent(), name, firstTime, secondTime, recNumbr,
                        filter, bitmask);
}

void LogReader::getLastTimeRequest(const QString &timeRequest) { lastTimeRequest = timeRequest; }

void LogReader::gethtmlLogName(const QString &fileName) { htmlLogName = fileName; }

void LogReader::sendDateListForBINGZIP_slot(const QList<QDateTime> &days) { dateList = days; }

void LogReader::insrtLogInf(const QString &name, int recNumb, int filter)
{
    logName = name;
    logRecNumb = recNumb;
    logFilter = filter;
    logMsgCounter = 0;
}

void LogReader::selectFoldertoSaveLog(const QString &title, int bitMask)
{
    logBitMask = bitMask;
    stationLogBitMask = bitMask;
    logKindTitle = title;
    const QDateTime now = logs::nextReadTime(QDateTime::currentDateTime(), &lastStamp);
    logRequestTime = now.toString(QStringLiteral("hh:mm:ss dd.MM.yyyy"));
    logStamp = now.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    ATC *station = readStation();
    const QString id = station ? station->getId() : QString();
    logFolder = QStringLiteral("%1/UserName_%2/ATSid_%3/Журнал %4/")
                    .arg(setting("24hoursLogPath", defaultLogPath), userName, id, title);
    if (isPlain(bitMask)) {
        logFolder += logStamp;
        logs::LogPageHead head;
        head.kindTitle = title;
        head.requestTime = logRequestTime;
        head.stationId = id;
        head.stationIp = station ? station->getIP() : QString();
        head.hostName = QHostInfo::localHostName();
        head.user = systemUserName();
        const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
        head.pcAddress = addresses.isEmpty() ? QStringLiteral("Н/О") : addresses.first().toString();
        pages.start(logFolder, head, logReadPreset, htmlLogName);
    } else {
        logs::ArchiveReceiver::Read read;
        read.folder = logFolder;
        read.stamp = logStamp;
        read.kindTitle = title;
        read.timeZone = station ? station->getTimeZone() : QString();
        read.gunzipCap = Singleton<SettingsService>::instance()->getPositiveSetting(
            QString::fromLatin1(logs::GunzipCapSetting), int(logs::DefaultGunzipCap));
        archive.start(read);
    }
}

// ---- reception ----

void LogReader::WriteInATCLog_slot(const QString &row)
{
    if (row.isEmpty()) {
        pages.finish();
        return;
    }
    if (!takesContent())
        return;
    ++receivedLogCount;
    wait.setLine(operation, 2, tr("Принято журнальных записей %1").arg(receivedLogCount));
    if (pages.addRow(row))
        wait.setLine(operation, 3, tr("Формируется '%1.html'").arg(pages.currentName()));
}

void LogReader::writeInATCLogZIP_slot(quint8 fileIndex, const QByteArray &logRec)
{
    if (!takesContent() && !logRec.isEmpty())
        return;
    if (fileIndex == 0 && logRec.isEmpty()) {
        archive.finish();
    } else {
        archive.addChunk(fileIndex, logRec, htmlLogName);
        dayPieces = true;
        receivedLogCount = archive.chunkCount();
        wait.setLine(operation, 3, tr("Формируется '%1.gz'").arg(archive.currentName()));
        wait.setLine(operation, 2, tr("Принято архивированных бинарных данных %1").arg(receivedLogCount));
        if (closeAfterAnswer)
            closeAnsweredDay();
    }
    takeUnpackFailure();
}

void LogReader::closeAnsweredDay()
{
    // The request's final answer has come with its piece (or without one): its last file is
    // whole, so it is unpacked and converted now, not when a later answer or the end comes.
    if (!closeAfterAnswer)
        return;
    closeAfterAnswer = false;
    archive.finish();
    takeUnpackFailure();
}

void LogReader::takeUnpackFailure()
{
    if (!archive.takeUnpackFailed())
        return;
    // Pieces that do not unpack are not the day's file: a piece came twice or went to the wrong
    // day, so the station's answers no longer pair with the requests, and the read ends in doubt.
    const QDate day = archive.unpackFailedDay();
    archive.dropDay(day);
    archive.addResultLine(tr("Журнал за %1 не получен").arg(day.toString(QStringLiteral("dd.MM.yyyy"))));
    if (QDate::fromString(htmlLogName.left(8), QStringLiteral("yyyyMMdd")) == day)
        dayAnswered = true;         // named above already
    const QString why = tr("Файл журнала за %1 не распакован: прочитайте журнал снова")
                            .arg(day.toString(QStringLiteral("dd.MM.yyyy")));
    doubtDayDropped = true;
    const bool ended = link.logReadInDoubt(readIdent, why);
    doubtDayDropped = false;
    // The link is done with the read (its closing answer came): its done end is taken back here,
    // and the station's log learns from the reader what the link would have said: why, then the
    // doubt as the one line at Error.
    if (!ended && readDone && operation != 0) {
        const SERIALPORTS::OperationEnd inDoubt = operationtexts::takenBack(doneEnd);
        writeStationLog(loglevel::Warning, why);
        writeStationLog(loglevel::Error, inDoubt.text);
        stopRead(inDoubt);
    }
}

void LogReader::dropDayInDoubt()
{
    if (doubtDayDropped || !isArchived(stationLogBitMask))
        return;
    if (!requestedDayName.isEmpty()) {
        // The day asked last has brought nothing yet: the result list names it. The day before
        // it is in question too when it came empty, since its one answer looks just like the
        // answer to a closing request: the result list names it as well.
        if (!dayPieces)
            dayAnswered = false;
        return;
    }
    // The day being received: nothing of it is kept, and the result list names it as not received.
    archive.dropDay(QDate::fromString(htmlLogName.left(8), QStringLiteral("yyyyMMdd")));
    dayAnswered = false;
    closeAfterAnswer = false;
}

void LogReader::TakeLogStatusMarker(int lastMsg)
{
    ATC *station = readStation();
    if (!station || !readBound)
        return;     // no read is bound (the request dialog is open): nothing may move
    startRequestedDay();
    if (!readBound)
        return;     // the day before did not unpack: the read has ended in doubt
    if (lastMsg == 1) {
        dayAnswered = true;
        if (isArchived(stationLogBitMask)) {
            // The piece of this answer comes right after its marker; an answer without a piece
            // ends the file once this answer is handled.
            closeAfterAnswer = true;
            QMetaObject::invokeMethod(this, &LogReader::closeAnsweredDay, Qt::QueuedConnection);
        }
        if (logReadContinue)
            link.sendReqReadLogNext(station->getSlaveAdr(), station->getATCIDent(), logName, ++logMsgCounter,
                                    logFilter);
        else
            logReadContinue = true;
    } else if (logReadActive) {
        requestNextLogPart();
        return;
    }
    if (!dateList.isEmpty()) {
        requestNextLogDay();
        return;
    }
    logMsgCounter = 0;
    // All asked: its closing request still goes out, and the records or piece of this final
    // answer, which come after its marker, are still taken. The read is done only when the link
    // says so (readEnded), once nothing the station still sends can put it in doubt.
    endRead(true);
}

void LogReader::requestNextLogPart()
{
    if (ATC *station = readStation())
        link.sendReqReadLogPart(station->getSlaveAdr(), station->getATCIDent(), ++logMsgCounter, logName,
                                logRecNumb, logFilter);
}

void LogReader::requestNextLogDay()
{
    ATC *station = readStation();
    if (!station)
        return;
    const logs::NextDay next = logs::takeNextDay(dateList);
    requestedDayName = next.day.toString(QStringLiteral("yyyyMMdd"));
    dateList = next.remaining;
    insrtLogInf(logName, logRecNumb, logFilter);
    link.sendReqReadLog(station->getSlaveAdr(), station->getATCIDent(), logName, logs::encodeLogDay(next.day),
                        logs::encodeLogDay(next.day.addDays(1)), logRecNumb, logFilter, stationLogBitMask);
}

void LogReader::startRequestedDay()
{
    if (requestedDayName.isEmpty())
        return;
    // The day before is complete: its last file is unpacked and converted on its own.
    closeAfterAnswer = false;
    writeInATCLogZIP_slot(0, QByteArray());
    htmlLogName = requestedDayName;
    requestedDayName.clear();
    dayAnswered = false;
    dayPieces = false;
    archive.newRequest();
}

QStringList LogReader::notReceived() const
{
    auto dayText = [](const QString &name) {
        const QDate day = QDate::fromString(name.left(8), QStringLiteral("yyyyMMdd"));
        return day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : name;
    };
    QStringList days;
    if (!dayAnswered)
        days << dayText(htmlLogName);
    if (!requestedDayName.isEmpty())
        days << dayText(requestedDayName);
    // The last entry is the end of the range, not a day to read.
    for (int i = 0; i + 1 < dateList.size(); ++i)
        days << dateList.at(i).date().toString(QStringLiteral("dd.MM.yyyy"));
    QStringList lines;
    for (const QString &day : days)
        lines << tr("Журнал за %1 не получен").arg(day);
    return lines;
}

void LogReader::readEnded(const SERIALPORTS::OperationEnd &end)
{
    // Only this read's own end counts, never another read's of the same kind.
    if (end.kind != SERIALPORTS::OperationKind::LogRead || end.id == 0 || end.id != readOperationId || !readBound)
        return;
    if (end.outcome == SERIALPORTS::Outcome::Done) {
        readBound = false;
        bindWindow();
        readDone = true;
        doneEnd = end;
        ATC *station = readStation();
        wait.finish(operation, tr("Чтение журнала ЦАТС %1 завершено").arg(station ? station->getId() : QString()));
        return;
    }
    if (end.doubt)
        dropDayInDoubt();
    stopRead(end);
}

void LogReader::stopRead(const SERIALPORTS::OperationEnd &end)
{
    ATC *station = readStation();
    const operationtexts::Told told = operationtexts::told(end, station ? station->getId() : QString());
    const bool running = stopReading(end.doubt);
    // The station's log names the log with why, where the link has not said why already.
    operationtexts::tell(told, wait, operation, [this](int level, const QString &line) {
        writeStationLog(level, tr("<b>Имя журнала: \"Журнал %1\". %2.</b>\n").arg(m_readingLogName, line));
    });
    keepReceived(running);
}

void LogReader::cancelReadingLog(const QString &msg)
{
    const bool running = stopReading(false);
    writeStationLog(loglevel::Info, tr("<b>Имя журнала: \"Журнал %1\". %2.</b>\n").arg(m_readingLogName, msg));
    ATC *station = readStation();
    wait.finishInterrupted(operation,
                           operationtexts::redHtml(operationtexts::redLine(SERIALPORTS::OperationKind::LogRead,
                                                                           station ? station->getId() : QString())),
                           platform::WaitWindow::Stop());
    keepReceived(running);
}

bool LogReader::stopReading(bool inDoubt)
{
    const bool wasRunning = readBound;
    const bool takenBack = readDone && operation != 0;
    endRead(false);
    // The day whose final answer has come is whole, whatever ends the read before it is closed.
    closeAnsweredDay();
    readDone = false;
    readFailed = true;
    readInDoubt = inDoubt;
    logReadActive = false;
    return wasRunning || takenBack;
}

void LogReader::keepReceived(bool wasRunning)
{
    // Rows of a read in doubt may be another request's answer (a part taken twice): no page of
    // it stays, and the window no longer counts them as taken. Any other red end keeps what
    // came, and the operator is asked before it opens.
    if (isPlain(logBitMask)) {
        if (readInDoubt) {
            pages.discard();
            wait.setLine(operation, 2, tr("Принятые записи не сохранены"));
        } else {
            pages.finish();
        }
    }
    logBitMask = 0;
    receivedLogCount = 0;
    pages.dropPending();
    // Every file that came whole is already unpacked and kept; the one still coming is not
    // unpacked, and the result list names what did not come.
    closeAfterAnswer = false;
    if (wasRunning && isArchived(stationLogBitMask)) {
        archive.dropIncomplete();
        for (const QString &line : notReceived())
            archive.addResultLine(line);
    } else {
        archive.dropChunks();
    }
    requestedDayName.clear();
}

// ---- completion ----

void LogReader::progBarWasClosed()
{
    const QString root = setting("24hoursLogPath", defaultLogPath);
    ATC *station = readStation();
    const QString id = station ? station->getId() : QString();
    if (isPlain(logRequestBitmask)) {
        pages.finish();
        for (const QString &failed : pages.failedPages())
            writeStationLog(loglevel::Error, tr("Файл %1 не открылся").arg(failed));
        if (readInDoubt) {
            const QString notKept = tr("Ответы ЦАТС сбились с порядка: принятые записи не сохранены. "
                                       "Прочитайте журнал снова.");
            platform::showMessage(window, QMessageBox::Warning, QStringLiteral("ВЕЛМАР"), notKept);
            MainLog::writeAction(eventOpenUrl, QStringLiteral("Open URL"), notKept);
        } else if (pages.firstPageName().isEmpty()) {
            // Only a read that went to its end has found the log empty.
            const QString none = readFailed ? tr("Чтение журнала прервано: ни одной записи не принято")
                                            : tr("Запрошенный журнал пуст");
            platform::showMessage(window, QMessageBox::Warning, QStringLiteral("ВЕЛМАР"), none);
            MainLog::writeAction(eventOpenUrl, QStringLiteral("Open URL"), none);
        } else if (readFailed
                   && !platform::askYesNo(window, QStringLiteral("ВЕЛМАР"),
                                          tr("Чтение журнала прервано: принятые записи могут быть неполными или "
                                             "неверными. Для полного журнала прочитайте его снова.\n"
                                             "Открыть принятые записи?"),
                                          {eventOpenUrl, QStringLiteral("Open partial log - yes"), eventOpenUrl,
                                           QStringLiteral("Open partial log - no"), MainLog::actionWriter()},
                                          platform::DefaultAnswer::No)) {
            // The operator reads the log again instead.
        } else {
            const QString path = QStringLiteral("%1/UserName_%2/ATSid_%3/%4%5/%6/%7.html")
                                     .arg(root, userName, id, tr("Журнал "), logKindTitle, logStamp,
                                          pages.firstPageName());
            openPage(QDir::cleanPath(path), eventOpenUrl, QStringLiteral("Open URL"),
                     tr("Открытие файла '%1' в браузере ").arg(path), QStringLiteral("Open URL error"),
                     tr("Открытие файла '%1' в браузере не удалось").arg(path));
        }
        return;
    }
    if (isArchived(logRequestBitmask)) {
        writeInATCLogZIP_slot(0, QByteArray());
        GZLOGINFO info(window, archive.resultLines(), tr("Чтение журнала %1 ЦАТС %2").arg(logKindTitle, id));
        platform::seam().execDialog(info);
        archive.clearResultLines();
    }
    pages.start(QString(), logs::LogPageHead(), false, QString());
    dateList.clear();
    requestedDayName.clear();
    receivedLogCount = 0;
    archive.dropChunks();
}

void LogReader::openPage(const QString &path, int code, const QString &source, const QString &text,
                         const QString &failedSource, const QString &failedText)
{
    // The opener runs on its own and is not waited for: the log tells that the page is being
    // opened, and a failure, when it comes, is written after that.
    MainLog::writeAction(code, source, text);
    QPointer<QWidget> parent(window);
    platform::seam().openUrl(QUrl::fromLocalFile(path), this, [parent, code, failedSource, failedText, path] {
        Singleton<MainLog>::instance()->logWrite(code, loglevel::Error, failedSource, failedText, true);
        // Without a browser for the desktop nothing shows: the operator is told where the page is.
        platform::showMessage(parent, QMessageBox::Warning, QStringLiteral("ВЕЛМАР"),
                              tr("Страница не открылась в браузере. Откройте её сами:\n%1")
                                  .arg(QDir::toNativeSeparators(path)));
    });
}

int LogReader::runConverter(const QString &program, const QStringList &args)
{
    const int timeoutSec = appsettings::converterTimeout();
    const int code = platform::seam().runProcess(program, args, timeoutSec * 1000);
    if (code == platform::Seam::ProcessTimedOut)
        writeStationLog(loglevel::Error, tr("Преобразователь журнала не завершился за %1 с и остановлен").arg(timeoutSec));
    return code;
}

// ---- log deletion ----

void LogReader::pushButton_delLogs()
{
    ATC *station = stations.currentStation();
    if (!station)
        return;
    MainLog::writeAction(eventDeleteOpened, QStringLiteral("Push button 'Delete DATS logs'"),
                         tr("Открытие окна 'Удаление журналов ЦАТС %1").arg(station->getId()));
    deletelogs dialog(window);
    connect(&dialog, &deletelogs::sendRequestForDel, this, &LogReader::delLogFromDATS);
    platform::seam().execDialog(dialog);
}

void LogReader::delLogFromDATS(const QString &logNameForDel, const QDate &dateForDel)
{
    if (ATC *station = stations.currentStation())
        link.sendReqDeleteLog(station->getSlaveAdr(), station->getATCIDent(), logNameForDel, dateForDel);
}

// ---- saved logs ----

void LogReader::openHtmlLog(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = platform::seam().getOpenFileName(window, tr("Открыть файл"), folder,
                                                          QStringLiteral("*.html *.htm"));
    if (path.isEmpty()) {
        MainLog::writeAction(eventOpenSaved, QStringLiteral("openHtmlLog"), tr("Оператор отменил действие"));
        return;
    }
    openPage(path, eventOpenSaved, QStringLiteral("openHtmlLog"), tr("Открытие журнала '%1' в браузере ").arg(path),
             QStringLiteral("openHtmlLog error"), tr("Открытие журнала '%1' в браузере не удалось").arg(path));
}

void LogReader::pushButton_openOperatorLog()
{
    MainLog::writeAction(eventOperatorLog, QStringLiteral("Push button 'Open DATS user log'"),
                         tr("Открытие журнала действий операторов "));
    openHtmlLog(QStringLiteral("%1/%2/").arg(setting("OperatorLogPath", defaultLogPath),
                                             QString::fromUtf8(operatorLogFolder)));
}

void LogReader::openSavedStationLog(int kindRow, int code, const char *source, const char *text)
{
    // Never disabled, but with an empty station list there is no station folder to open.
    ATC *station = stations.currentStation();
    if (!station)
        return;
    MainLog::writeAction(code, QString::fromLatin1(source), tr(text));
    openHtmlLog(QStringLiteral("%1/UserName_%2/ATSid_%3/Журнал %4")
                    .arg(setting("24hoursLogPath", defaultLogPath), userName, station->getId(),
                         logs::logKindTitle(kindRow)));
}

void LogReader::pushButton_openLogTechStatus()
{
    openSavedStationLog(0, 152, "Push button 'Open DATS tech status log'",
                        "Открытие запрошенного журнала технического состояния ЦАТС");
}

void LogReader::pushButton_openLogConnect()
{
    openSavedStationLog(1, 153, "Push button 'Open DATS connect log'",
                        "Открытие запрошенного журнала устанавливаемых соединений");
}

void LogReader::pushButton_openLogBSSSY()
{
    openSavedStationLog(2, 154, "Push button 'Open SY connect log'", "Открытие запрошенного журнала взаимодействия с СУ");
}
