// Adding, editing and deleting stations.

#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"
#include "stations/addatcdialog.h"
#include "stations/atc.h"
#include "stations/stationlistfile.h"

#include <QInputDialog>

namespace {

// Event codes of the main log, with the texts they go with.
constexpr int EventAddStation = 136;            // "Вызов окна добавления новой ЦАТС"
constexpr int EventEditStation = 150;           // "Открытие окна 'Редактирование ЦАТС %1'"
constexpr int EventDeleteStation = 137;         // "Открытие окна 'Удаление ЦАТС'"
constexpr int EventDeleteStationClosed = 264;   // "Закрытие окна 'Удаление ЦАТС' без изменений"
constexpr int EventStationDeleted = 121;        // "ЦАТС с идентификатором %1 удалена"

MainLog *mainLog() { return Singleton<MainLog>::instance(); }

} // namespace

void MAINWINDOW::slot_AddATC()
{
    mainLog()->logWrite(EventAddStation, loglevel::Info, QStringLiteral("Push button add DATS "), tr("Вызов окна добавления новой ЦАТС"),
                        true);
    ATC *station = new ATC;
    station->setId(QStringLiteral("0"));
    ADDATCDIALOG dialog(this, atcList, station);
    if (platform::seam().execDialog(dialog) != QDialog::Accepted) {
        delete station;
        return;
    }
    station->setupLog();
    atcList.append(station);
    printCurrentATCInfo();
    buildATCTree();
    selectATCRow(atcList.size() - 1);
    setActionsByWorkMode(666);
    saveATCList();
}

void MAINWINDOW::pushButton_editDATCList_clicked()
{
    if (currentATCIndex < 0 || currentATCIndex >= atcList.size())
        return;
    ATC *station = atcList.at(currentATCIndex);
    // The identifier changes with the address: never under a live or starting connection.
    if (!stationEditable(station))
        return;
    mainLog()->logWrite(EventEditStation, loglevel::Info, QStringLiteral("Push button 'Edit DATS params'"),
                        tr("Открытие окна 'Редактирование ЦАТС %1'").arg(station->getId()), true);
    ADDATCDIALOG dialog(this, atcList, station);
    if (platform::seam().execDialog(dialog) != QDialog::Accepted)
        return;
    atcListChanged();   // the address, and with it the identifier, may have changed
    printCurrentATCInfo();
    buildATCTree();
    saveATCList();
}

bool MAINWINDOW::stationEditable(const ATC *station)
{
    return !station->isConnected() && station->getLinkState() != ATC::Connecting;
}

void MAINWINDOW::slot_DelATC()
{
    mainLog()->logWrite(EventDeleteStation, loglevel::Info, QStringLiteral("Push 'Del DATS'"), tr("Открытие окна 'Удаление ЦАТС'"), true);

    QStringList ids;
    for (const ATC *station : qAsConst(atcList))
        ids.append(station->getId());

    QInputDialog chooser(this, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    chooser.setObjectName(QStringLiteral("deleteATCChooser"));
    chooser.setWindowTitle(tr("Удаление ЦАТС"));
    chooser.setLabelText(tr("ЦАТС "));
    chooser.setComboBoxItems(ids);
    chooser.setComboBoxEditable(false);
    if (!ids.isEmpty())
        chooser.setTextValue(ids.first());
    if (platform::seam().execDialog(chooser) != QDialog::Accepted) {
        mainLog()->logWrite(EventDeleteStationClosed, loglevel::Info, QStringLiteral("Push 'Del DATS'"),
                            tr("Закрытие окна 'Удаление ЦАТС' без изменений"), true);
        return;
    }
    const QString chosen = chooser.textValue();
    if (!questionYesNo(tr("Удаление ЦАТС"), tr("Удалить ЦАТС %1?").arg(chosen)))
        return;

    int i = -1;
    for (int k = 0; k < atcList.size(); ++k) {
        if (atcList.at(k)->getId() == chosen) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return;

    // No connection and no queued request may outlive its station.
    ATC *station = atcList.at(i);
    deletedATCIDents.append(station->getATCIDent());
    serialPorts.disconnectFromDATS(station->getIP(), station->getPort(), station->getATCIDent());
    serialPorts.clearATCQueue(station->getATCIDent());

    atcList.removeAt(i);
    linkPresentLogged.remove(station);
    station->deleteLater();

    if (!atcList.isEmpty()) {
        int &c = currentATCIndex;
        if (c == i)
            c = i > 0 ? c - 1 : 0;
        else if (c > i)
            c = c - 1;
    }

    mainLog()->logWrite(EventStationDeleted, loglevel::Info, QStringLiteral("Delete ATC with id = %1").arg(chosen),
                        tr("ЦАТС с идентификатором %1 удалена").arg(chosen), true);
    buildATCTree();
    printCurrentATCInfo();
    saveATCList();
}

// Written at once so that a crash or a power cut loses no change; the writer has already
// logged why it failed.
void MAINWINDOW::saveATCList()
{
    StationListFile file;
    if (file.SaveToCfg(atcList))
        return;
    platform::showMessage(this, QMessageBox::Warning, tr("ВЕЛМАР"),
                          tr("Список ЦАТС не удалось записать в файл:\n%1\nЗапись будет повторена при закрытии программы.")
                              .arg(file.lastError()));
}
