#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include "mainwindow/progressbar.h"
#include "mainwindow/waitrelay.h"

#include "commands/commandscontroller.h"
#include "config/configtransfer.h"
#include "logs/logreader.h"

#include "initServices/appsettings.h"
#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "platform/programinfo.h"
#include "stations/atc.h"
#include "stations/stationlistfile.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>

#include <clocale>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventStationSelected = 263;   // "Список загружаемых ЦАТС пуст", "Автоматически выбрана ЦАТС %1"
constexpr int EventClose = 229;             // "Закрыть программу?", "<b>%1 закончил работу</b>"
constexpr int EventReplyDropped = 123;      // "Ответ отброшен: ЦАТС с идентификатором %1 нет в списке"

constexpr int diodTimerMs = 250;
constexpr int mainTimeTimerMs = 1000;

const char atsListViewStyle[] =
    "QTreeView::item:selected:!active {background-color: rgb(51, 153, 255);color: white;}; ";

SettingsService *settings() { return Singleton<SettingsService>::instance(); }
MainLog *mainLog() { return Singleton<MainLog>::instance(); }

} // namespace

MAINWINDOW::MAINWINDOW(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MAINWINDOW)
{
    // Station texts and settings are parsed with '.' decimals whatever the user's locale.
    setlocale(LC_NUMERIC, "C");

    ui->setupUi(this);
    workDir = QDir::currentPath();

    // The one wait window and the feature controllers, before anything shows a station.
    progressBar = new ProgressBar(nullptr);
    waitRelay = std::make_unique<WaitRelay>(*progressBar);
    connect(progressBar, &ProgressBar::closingProgBar, this, &MAINWINDOW::progBarWasClosed);
    StationAccess &stations = *this;
    commands = std::make_unique<CommandsController>(serialPorts, stations, *waitRelay, this);
    logReader = std::make_unique<LogReader>(serialPorts, stations, *waitRelay, this);
    configTransfer = std::make_unique<ConfigTransfer>(serialPorts, stations, *waitRelay, this);
    connect(configTransfer.get(), &ConfigTransfer::statusLineCleared, ui->label_statusBar, &QLabel::clear);
    lastLogCleanup = QDateTime::currentDateTime();

    startMainTimeTimer();
    startDiodTimer();

    // Before the tree is first sized: a style sheet may change how items measure.
    ui->atsListView->setStyleSheet(QLatin1String(atsListViewStyle));
    initATCList();
    connectMenuActions();

    ui->label_statusLine->setToolTip(trUtf8String("ЦАТС всего/подключено"));
    ui->label_statusLine_2->setToolTip(trUtf8String("ЦАТС со статусом 'В работе'"));
    ui->label_statusLine_3->setToolTip(trUtf8String("ЦАТС со статусом 'Предупреждение'"));
    ui->label_statusLine_4->setToolTip(trUtf8String("ЦАТС со статусом 'Ошибка'"));

    // The lamps start grey and steady (DiodRecord's defaults); only their labels are looked up.
    diodList.resize(stations::diodCount);
    for (int i = 0; i < stations::diodCount; ++i)
        diodList[i].label = findChild<QLabel *>(QLatin1String(stations::diodLabelName(i)));

    logNoticeLabels << ui->label_logNotice1 << ui->label_logNotice2 << ui->label_logNotice3;

    ui->tabWidget->setCurrentIndex(0);
    ui->lineEdit_IPPortName->setEnabled(false);

    // The locale codec stays UTF-8 (it also encodes file names); the Windows-1251
    // conversions use that codec explicitly where they happen.
    userName = platform::userName();

    if (atcList.isEmpty())
        mainLog()->logWrite(EventStationSelected, loglevel::Info, "Automaticaly selected DATS", trUtf8String("Список загружаемых ЦАТС пуст"), true);
    else
        mainLog()->logWrite(EventStationSelected, loglevel::Info, "Automaticaly selected DATS",
                            trUtf8String("Автоматически выбрана ЦАТС %1")
                                .arg(MainLog::htmlEscaped(atcList.at(currentATCIndex)->getId())),
                            true);

    printCurrentATCInfo();

    startStatusTimer();
    startStatusConnectTimer();

    connectSerialPorts();
    makeLogPathsAbsolute();

    selectATCRow(0);
}

MAINWINDOW::~MAINWINDOW()
{
    // serialPorts is destroyed after this body and closes its connections then; its
    // signals must not reach slots of a window that is half gone.
    disconnect(&serialPorts, nullptr, this, nullptr);
    configTransfer.reset();
    logReader.reset();
    commands.reset();
    waitRelay.reset();
    delete ui;
    ui = nullptr;
    delete progressBar;
    qDeleteAll(atcList);
    atcList.clear();
}

void MAINWINDOW::closeEvent(QCloseEvent *event)
{
    event->ignore();
    mainLog()->logWrite(EventClose, loglevel::Info, "CloseProgram", trUtf8String("Закрыть программу?"), true);
    if (!questionYesNo(trUtf8String("ВЕЛМАР"), trUtf8String("Закрыть программу?")))
        return;

    mainLog()->logWrite(EventClose, loglevel::Info, "CloseProgram", trUtf8String("<b>%1 закончил работу</b>").arg(MainLog::htmlEscaped(userName)),
                        true);
    // Written again even though every change was: a write that failed after a change is
    // retried here, and when the file still cannot be written the operator decides whether
    // this session's changes to the list may be lost.
    StationListFile file;
    if (!file.SaveToCfg(atcList)
        && !questionYesNo(trUtf8String("ВЕЛМАР"),
                          trUtf8String("Список ЦАТС не удалось записать в файл:\n%1\nЗакрыть программу без сохранения?")
                              .arg(file.lastError())))
        return;
    event->accept();
}

void MAINWINDOW::loadATCList()
{
    atcList = StationListFile().LoadFromCfg();
    atcListChanged();
}

void MAINWINDOW::reindexATCList() const
{
    atcIndexByIdent.clear();
    atcIndexByIdent.reserve(atcList.size());
    // Backwards, so that the first of two stations with one identifier keeps it.
    for (int i = atcList.size() - 1; i >= 0; --i)
        atcIndexByIdent.insert(atcList.at(i)->getATCIDent(), i);
    atcIndexedSize = atcList.size();
    atcIndexStale = false;
}

int MAINWINDOW::indexOfATC(const QByteArray &ATCID) const
{
    if (atcIndexStale || atcIndexedSize != atcList.size())
        reindexATCList();
    const int i = atcIndexByIdent.value(ATCID, -1);
    if (i < 0 || (i < atcList.size() && atcList.at(i)->getATCIDent() == ATCID))
        return i;
    // The list was reordered or edited behind the map's back.
    reindexATCList();
    return atcIndexByIdent.value(ATCID, -1);
}

ATC *MAINWINDOW::currentStation() const
{
    return currentATCIndex >= 0 && currentATCIndex < atcList.size() ? atcList.at(currentATCIndex) : nullptr;
}

ATC *MAINWINDOW::stationByIdent(const QByteArray &ATCIDent) const
{
    const int i = indexOfATC(ATCIDent);
    return i >= 0 ? atcList.at(i) : nullptr;
}

int MAINWINDOW::replyATCIndex(const QByteArray &ATCID, const char *slotName) const
{
    const int index = indexOfATC(ATCID);
    // A notice that was still on its way when the operator deleted its station is no error.
    if (index < 0 && !fromUnlistedStationByte(ATCID))
        mainLog()->logWrite(EventReplyDropped, deletedATCIDents.contains(ATCID) ? loglevel::Info : loglevel::Error, QString::fromLatin1(slotName),
                            trUtf8String("Ответ отброшен: ЦАТС с идентификатором %1 нет в списке")
                                .arg(QString::fromLatin1(ATCID.toHex())),
                            false);
    return index;
}

QString MAINWINDOW::trUtf8String(const char *text)
{
    return QObject::tr(text);
}

void MAINWINDOW::startDiodTimer()
{
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MAINWINDOW::slotDiodTimer);
    timer->start(diodTimerMs);
}

void MAINWINDOW::startMainTimeTimer()
{
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MAINWINDOW::slotOutputMainTime);
    timer->start(mainTimeTimerMs);
}

void MAINWINDOW::startStatusTimer()
{
    statusTimer = new QTimer(this);
    connect(statusTimer, &QTimer::timeout, this, &MAINWINDOW::slotCheckStatusAllDATS);
    statusTimer->start(appsettings::statusTimer() * 1000);
}

void MAINWINDOW::startStatusConnectTimer()
{
    statusConnectTimer = new QTimer(this);
    connect(statusConnectTimer, &QTimer::timeout, this, &MAINWINDOW::slotCheckConnectStatusAllDATS);
    statusConnectTimer->start(appsettings::statusConnectTimer() * 1000);
}

void MAINWINDOW::makeLogPathsAbsolute()
{
    struct Rule {
        const char *key;
        const char *relative;
        const char *absolute;
    };
    static const Rule rules[] = {
        {"24hoursLogPath", "./log/user", "%1/log/user"},
        {"OperatorLogPath", "./log/user", "%1/log/user"},
        {"logPath", "./log/velmar/", "%1/log/velmar/"},
        {"OperatorLogPath", "./log/velmar/", "%1/log/user/"},
    };
    for (const Rule &rule : rules) {
        const QString key = QLatin1String(rule.key);
        const QString relative = QLatin1String(rule.relative);
        if (settings()->getSettings(key, relative) != relative)
            continue;
        settings()->setSettings(key, QString::fromLatin1(rule.absolute).arg(workDir));
        if (key == QLatin1String("logPath"))
            mainLog()->setLogPath(settings()->getSettings(key, QStringLiteral("%1/log/velmar/").arg(workDir)));
    }
}

void MAINWINDOW::connectSerialPorts()
{
    SERIALPORTS *link = &serialPorts;
    // The slots that open a modal box run from the event loop, after the link object's
    // receive or socket handling has returned: never while the signalling connection is
    // being torn down. That includes the broken-connection warning (errTCPIP) and the type
    // warning (checkCATSType); disconnectTCPIP is queued as well so that it cannot overtake
    // the errTCPIP of the same connection going down.
    const auto queued = Qt::QueuedConnection;

    connect(link, &SERIALPORTS::takeStatusMarker, this, &MAINWINDOW::TakeStatusMarker);
    connect(link, &SERIALPORTS::takeLogStatusMarker, this, &MAINWINDOW::TakeLogStatusMarker);
    connect(link, &SERIALPORTS::takeAllSettStatusMarker, this, &MAINWINDOW::TakeAllSettStatusMarker);
    connect(link, &SERIALPORTS::takeATSCRC, this, &MAINWINDOW::showATSCRC, queued);
    connect(link, &SERIALPORTS::takeDATSStartTime, this, &MAINWINDOW::showDATSStartTime, queued);
    connect(link, &SERIALPORTS::lostConnection, this, &MAINWINDOW::lostConnection_slot);
    connect(link, &SERIALPORTS::takeAll, this, &MAINWINDOW::progBarFinish);
    connect(link, &SERIALPORTS::changeDATCStat, this, &MAINWINDOW::changeDATCStatus);
    connect(link, &SERIALPORTS::takeStatisticSSPD, this, &MAINWINDOW::slot_takeStatisticSSPD);
    connect(link, &SERIALPORTS::takeInfoRegistrAbonents, this, &MAINWINDOW::slot_takeInfoRegistrAbonents);
    connect(link, &SERIALPORTS::takeDataFromIPPort, this, &MAINWINDOW::changeDATCLastTime);
    connect(link, &SERIALPORTS::WriteInConsole, this, &MAINWINDOW::WriteInConsole_slot);
    connect(link, &SERIALPORTS::checkCATSType, this, &MAINWINDOW::checkCATSType_slot, queued);
    connect(link, &SERIALPORTS::relayState, this, &MAINWINDOW::relayState_slot);
    connect(link, &SERIALPORTS::setLastTimeInDATS, this, &MAINWINDOW::setLastTimeInDATSForForm);
    connect(link, &SERIALPORTS::current_WorkMode, this, &MAINWINDOW::WriteCurrentWorkMode);
    connect(link, &SERIALPORTS::writeInATCLog, this, &MAINWINDOW::WriteInATCLog_slot);
    connect(link, &SERIALPORTS::writeInATCLogZIP, this, &MAINWINDOW::writeInATCLogZIP_slot);
    connect(link, &SERIALPORTS::openErrorWindow, this, &MAINWINDOW::openErrWindow, queued);
    connect(link, &SERIALPORTS::openInfoWindow, this, &MAINWINDOW::openInfoWindow, queued);
    connect(link, &SERIALPORTS::DATCInsideTemp, this, &MAINWINDOW::DATCTemp);
    connect(link, &SERIALPORTS::WriteLogNotice, this, &MAINWINDOW::WriteLogNotice_slot);
    connect(link, &SERIALPORTS::WriteCurError, this, &MAINWINDOW::WriteCurError_slot);
    connect(link, &SERIALPORTS::WriteDATSSN, this, &MAINWINDOW::WriteDATSSN_slot);
    connect(link, &SERIALPORTS::WriteDATSRevision, this, &MAINWINDOW::WriteDATSRevision_slot);
    connect(link, &SERIALPORTS::errTCPIP, this, &MAINWINDOW::slot_errTCPIP, queued);
    connect(link, &SERIALPORTS::openTCPIP, this, &MAINWINDOW::slot_openTCPIP);
    connect(link, &SERIALPORTS::disconnectTCPIP, this, &MAINWINDOW::slot_disconnectTCPIP, queued);
    connect(link, &SERIALPORTS::setDiodNewValue, this, &MAINWINDOW::slot_setDiodNewValue);
    connect(link, &SERIALPORTS::setDATSTimeZone, this, &MAINWINDOW::slot_setDATSTimeZone);
    connect(link, &SERIALPORTS::disconnectDATS, this, &MAINWINDOW::slot_disconnectDATS);
    connect(link, &SERIALPORTS::unaskedFrame, this, &MAINWINDOW::noteUnlistedStationByte);
}
