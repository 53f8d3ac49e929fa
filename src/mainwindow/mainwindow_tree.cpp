// Station tree and current-station panel.

#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include "initServices/loglevel.h"
#include "initServices/appsettings.h"
#include "initServices/mainlog.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "stations/atc.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventBadCurrentStation = 122;   // "Неверный идентификатор ЦАТС %1"

// A station row of the tree keeps its station's number here; its text is for the eye only.
constexpr int StationIdRole = Qt::UserRole + 1;

const int additionInfoShownWhole = 46;   // longer texts are cut to 45 characters and "..."
const int additionInfoCut = 45;

QString lastContactText(const ATC *station)
{
    const QString lasttime = station->getLastTime();
    if (lasttime.isEmpty())
        return QStringLiteral("----");
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(lasttime.toULongLong()));
    return when.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

// Count label of one status: coloured when not 0.
QString counterText(int count, const char *style)
{
    if (count == 0)
        return QStringLiteral("_%1_").arg(0);
    return QStringLiteral("<font style='%1'>_%2_</font>").arg(QLatin1String(style)).arg(count);
}

} // namespace

void MAINWINDOW::initATCList()
{
    loadATCList();
    buildATCTree();
}

int MAINWINDOW::stationIndexOfRow(const QModelIndex &row) const
{
    const QString id = row.data(StationIdRole).toString();
    for (int i = 0; i < atcList.size(); ++i) {
        if (atcList.at(i)->getId() == id)
            return i;
    }
    return -1;
}

void MAINWINDOW::on_atsListView_clicked(QModelIndex index)
{
    const bool childRow = index.parent().isValid();
    const QModelIndex stationIndex = childRow ? index.parent() : index;
    const int n = stationIndexOfRow(stationIndex);
    if (n == -1)
        return;
    currentATCIndex = n;
    if (QItemSelectionModel *selection = ui->atsListView->selectionModel()) {
        selection->clearSelection();
        selection->select(stationIndex, QItemSelectionModel::Select);
    }
    printCurrentATCInfo();
}

void MAINWINDOW::selectATCRow(int index)
{
    if (index < 0 || atcList.isEmpty() || index >= atcList.size() || !atcTreeModel)
        return;
    const QModelIndexList found = atcTreeModel->match(atcTreeModel->index(0, 0), StationIdRole,
                                                      atcList.at(index)->getId(), 1, Qt::MatchExactly);
    if (found.size() != 1)
        return;
    on_atsListView_clicked(found.first());
}

// The texts of a station's top-level row and of its five child rows, in row order.
QStringList MAINWINDOW::atcRowTexts(const ATC *station)
{
    return {
        tr("ЦАТС %1:").arg(station->getId()),
        station->linkStateText(),
        tr("IP-адрес: %1:%2").arg(station->getIP(), station->getPort()),
        tr("Тип ЦАТС: %1").arg(station->typeDesignations.value(station->getType())),
        tr("Послед. связь в %1 (СУ)").arg(lastContactText(station)),
        tr("Режим работы: %1").arg(workModeText(uint(station->getWorkMode()))),
    };
}

void MAINWINDOW::noteLinkPresent(int index)
{
    const ATC *station = atcList.at(index);
    // "Связь есть" once per return of the link, not on every refresh: the set remembers the
    // stations whose return is logged until they leave link state 1 again.
    if (station->getLinkState() == ATC::LinkPresent) {
        if (!linkPresentLogged.contains(station)) {
            linkPresentLogged.insert(station);
            writeMsgInATSLog(loglevel::Info, tr("Связь есть"), index);
        }
    } else {
        linkPresentLogged.remove(station);
    }
}

void MAINWINDOW::buildATCTree()
{
    // Filled before the view sees it: one model reset instead of a notice per row.
    auto *model = new QStandardItemModel(this);
    for (int i = 0; i < atcList.size(); ++i) {
        noteLinkPresent(i);
        const QStringList texts = atcRowTexts(atcList.at(i));
        auto *row = new QStandardItem(texts.first());
        row->setData(atcList.at(i)->getId(), StationIdRole);
        for (int k = 1; k < texts.size(); ++k) {
            auto *child = new QStandardItem(texts.at(k));
            child->setFlags(child->flags() & ~Qt::ItemIsSelectable);
            row->appendRow(child);
        }
        model->appendRow(row);
    }

    QTreeView *view = ui->atsListView;
    QStandardItemModel *oldModel = atcTreeModel;
    QItemSelectionModel *oldSelection = view->selectionModel();
    atcTreeModel = model;
    view->setModel(model);
    // setModel leaves the old selection model to its owner. The station list changes seldom
    // (a station's own changes rewrite its rows), so few replaced models wait for deletion.
    if (oldSelection && oldSelection != view->selectionModel())
        oldSelection->deleteLater();
    if (oldModel)
        oldModel->deleteLater();

    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemsExpandable(false);
    // Every row is one line of the same font.
    view->setUniformRowHeights(true);
    view->expandAll();
    // Rows wider than the tree (the last contact, the work mode) scroll instead of being cut.
    // The column is sized here and widened by updateATCRow, not measured on every layout.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(QHeaderView::Fixed);
    view->resizeColumnToContents(0);
    selectATCRow(currentATCIndex);
}

void MAINWINDOW::updateATCRow(int index)
{
    if (index < 0 || index >= atcList.size())
        return;
    QStandardItem *row = atcTreeModel ? atcTreeModel->item(index) : nullptr;
    const QStringList texts = atcRowTexts(atcList.at(index));
    // Rows are in list order; a list changed without a rebuild gets one now.
    if (!row || atcTreeModel->rowCount() != atcList.size() || row->rowCount() != texts.size() - 1
        || row->text() != texts.first()) {
        buildATCTree();
        return;
    }
    noteLinkPresent(index);
    for (int k = 1; k < texts.size(); ++k) {
        QStandardItem *child = row->child(k - 1);
        if (child->text() == texts.at(k))
            continue;
        child->setText(texts.at(k));
        fitTreeColumn(child);
    }
}

void MAINWINDOW::fitTreeColumn(const QStandardItem *item)
{
    QTreeView *view = ui->atsListView;
    const QModelIndex index = item->index();
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    // As the view measures a row for its column: the item's own width after its indentation.
    const int indent = view->indentation() * (depth + (view->rootIsDecorated() ? 1 : 0));
    const int wanted = view->sizeHintForIndex(index).width() + indent;
    if (wanted > view->header()->sectionSize(0))
        view->header()->resizeSection(0, wanted);
}

void MAINWINDOW::printCurrentATCInfo()
{
    if (atcList.isEmpty()) {
        ui->pushButton_ConnectToIPPort->setEnabled(false);
        ui->menu_2->setEnabled(false);
        ui->menu_5->setEnabled(false);
        ui->action_DelATC->setEnabled(false);
        ui->action_12->setEnabled(false);
        ui->action_2->setEnabled(false);

        ui->label_12->clear();
        ui->label_66->clear();
        ui->lineEdit_IPPortName->clear();
        ui->label_tDATS->clear();
        ui->label_ATCnum->clear();
        ui->label_Status->clear();
        ui->label_IPAddress->clear();
        ui->label_workMode->clear();
        ui->label_LastTime->clear();
        ui->label_LastTime_inDATS->clear();
        ui->label_additionInfo->clear();
        for (QLabel *label : qAsConst(logNoticeLabels))
            label->clear();
        ui->label_error->clear();
        ui->label_SN->clear();
        ui->label_rev->clear();
        ui->label_15->setText(tr("Ревизия ЦАТС:"));   // no longer marked as a wrong revision
        // Nothing of a deleted station may stay on show: its number, link state, relays,
        // lamps and the counters that still included it.
        ui->label_ATCnum_2->clear();
        ui->label_ATC_con_stat->clear();
        ui->labelRelay1->clear();
        ui->labelRelay3->clear();
        for (DiodRecord &diod : diodList) {
            diod.curBackColor = diod.curFrontColor = QStringLiteral("gray");
            diod.curBlinkValue = false;
            diod.blinkPeriod = 0;
        }
        showCounters();

        ui->groupBox_failure->setVisible(false);
        for (QLabel *label : {ui->label_20, ui->label_21, ui->label_23, ui->label_24, ui->label_25})
            label->setVisible(true);
        for (QLabel *label : {ui->label_32_1_9, ui->label_32_X1, ui->label_32_X2, ui->label_32_X2_,
                              ui->label_32_X1_, ui->label_32_25_32})
            label->setVisible(false);
        return;
    }

    if (currentATCIndex < 0 || currentATCIndex >= atcList.size()) {
        Singleton<MainLog>::instance()->logWrite(EventBadCurrentStation, loglevel::Error, QStringLiteral("printCurrentATCInfo"),
            tr("Неверный идентификатор ЦАТС %1").arg(currentATCIndex), false);
        return;
    }

    const ATC *s = atcList.at(currentATCIndex);
    ui->menu_5->setEnabled(true);
    ui->menu_2->setEnabled(true);
    ui->action_DelATC->setEnabled(true);
    ui->pushButton_ConnectToIPPort->setEnabled(true);

    // Captions of the lamp groups by station type.
    const int type = s->getType();
    const bool portTyped = type == 104 || type == 105 || type == 106;
    ui->groupBox_failure->setVisible(portTyped);
    for (QLabel *label : {ui->label_20, ui->label_21, ui->label_23, ui->label_24, ui->label_25})
        label->setVisible(!portTyped);
    ui->label_32_1_9->setVisible(type == 105 || type == 106);
    for (QLabel *label : {ui->label_32_X1, ui->label_32_X2, ui->label_32_X1_, ui->label_32_X2_})
        label->setVisible(type == 105);
    ui->label_32_25_32->setVisible(type == 105 || type == 106);

    const QString lastContact = lastContactText(s);
    if (s->getLinkState() == ATC::Connecting)
        ui->pushButton_ConnectToIPPort->setEnabled(false);
    const QString address = s->getIP() + QLatin1Char(':') + s->getPort();

    for (int i = 0; i < diodList.size() && i < s->lamps.size(); ++i) {
        diodList[i].curBackColor = s->lamps.at(i).curBackColor;
        diodList[i].curFrontColor = s->lamps.at(i).curFrontColor;
        diodList[i].curBlinkValue = s->lamps.at(i).curBlinkValue;
        diodList[i].blinkPeriod = s->lamps.at(i).blinkPeriod;
    }

    for (QLabel *label : qAsConst(logNoticeLabels))
        label->clear();
    const QStringList notices = s->getNeedReadLogList();
    for (int k = 0; k < notices.size() && k < logNoticeLabels.size(); ++k)
        logNoticeLabels.at(k)->setText(notices.at(k));

    ui->label_error->setText(s->getCurError());
    ui->label_ATCnum->setText(s->getId());
    ui->label_ATCnum_2->setText(s->getId());
    ui->label_66->setText(s->getId());
    ui->label_ATC_con_stat->setText(s->linkStateHtml());
    ui->label_12->setText(s->linkStateHtml());
    ui->label_IPAddress->setText(address);

    if (lastContact == QLatin1String("----"))
        ui->label_LastTime->setText(lastContact);
    else
        ui->label_LastTime->setText(QStringLiteral("%1 %2").arg(lastContact, moscowTimeSuffix()));

    ui->label_LastTime_inDATS->setText(s->getDATSTime());
    ui->label_Status->setText(statusText(s->getStat()));
    ui->label_workMode->setText(workModeText(uint(s->getWorkMode())));
    ui->label_tDATS->setText(s->getTemperature());

    const QString info = s->getAdditionInfo();
    if (info.size() <= additionInfoShownWhole) {
        ui->label_additionInfo->setText(info);
        ui->label_additionInfo->setToolTip(QString());
    } else {
        ui->label_additionInfo->setText(info.left(additionInfoCut) + QStringLiteral("..."));
        ui->label_additionInfo->setToolTip(info);
    }

    ui->label_SN->setText(s->getSerialNumber());

    if (type >= 103 && type <= 106) {
        const QString expected = type == 103 ? QStringLiteral("5") : QStringLiteral("6");
        const QString revision = s->getRevision();
        const bool fine = revision == expected || revision == QLatin1String("---");
        const QString style = fine ? QStringLiteral("color: black; background-color: transparent")
                                   : QStringLiteral("color: white; background-color: red");
        ui->label_15->setText(QStringLiteral("<font style='%1'>%2</font>").arg(style, tr("Ревизия ЦАТС:")));
        ui->label_rev->setText(QStringLiteral("<font style='%1'> %2 </font>").arg(style, revision));
    }

    ui->labelRelay1->setText(s->getInWorkRelayText());
    ui->labelRelay3->setText(s->getFailureRelayText());

    if (s->isConnected()) {
        setActionsByWorkMode(uint(s->getWorkMode()));
        ui->pushButton_ConnectToIPPort->setText(tr("Отключиться"));
    } else {
        setActionsByWorkMode(666);
        ui->pushButton_ConnectToIPPort->setText(tr("Подключиться"));
    }
    // Editing is refused while connecting as well as while connected.
    enableEditATC(!stationEditable(s));
    ui->lineEdit_IPPortName->setText(address);

    showCounters();
}

void MAINWINDOW::StationCounts::add(const ATC *station, int sign)
{
    if (!station->isConnected())
        return;
    connected += sign;
    switch (station->getStat()) {
    case 1: green += sign; break;
    case 2: yellow += sign; break;
    case 3: red += sign; break;
    default: break;
    }
}

const MAINWINDOW::StationCounts &MAINWINDOW::currentCounts()
{
    if (countsStale || countedSize != atcList.size()) {
        stationCounts = StationCounts();
        for (const ATC *station : qAsConst(atcList))
            stationCounts.add(station, 1);
        countedSize = atcList.size();
        countsStale = false;
    }
    return stationCounts;
}

// Counter labels: all stations / connected ones, then the connected ones by status.
void MAINWINDOW::showCounters()
{
    const StationCounts &c = currentCounts();
    ui->label_statusLine->setText(QStringLiteral("%1/%2").arg(atcList.size()).arg(c.connected));
    ui->label_statusLine_2->setText(counterText(c.green, "color: white; background-color: green"));
    ui->label_statusLine_3->setText(counterText(c.yellow, "color: black; background-color: yellow"));
    ui->label_statusLine_4->setText(counterText(c.red, "color: white; background-color: red"));
}

QString MAINWINDOW::moscowTimeSuffix()
{
    const int localOffset = QDateTime::currentDateTime().offsetFromUtc() / 3600;
    const int moscowOffset = appsettings::mskTimeZone();
    if (localOffset == moscowOffset)
        return tr("(МСК)");
    if (moscowOffset < localOffset)
        return tr("(МСК+%1)").arg(localOffset - moscowOffset);
    return tr("(МСК-%1)").arg(moscowOffset - localOffset);
}
