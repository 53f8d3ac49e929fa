/*
 * Handles the form's editing actions on filter rows, management users, echo and port-blocking
 * cells, the SLIC type and the copies of the SPD address. Filter rows are added, moved and deleted
 * only in the table widget. Users are kept in the parallel managementUserNames and
 * managementUserDigests lists, and their table is redrawn from those lists after each change. Echo
 * and blocking toggles change both the cell and the matching entry of echoPortFlags or
 * portBlockedFlags, where 1 means off or blocked.
 */
#include "config/configdats.h"

#include "config/configdatsform.h"
#include "config/configformats.h"
#include "config/configtables.h"

using namespace configtables;

// ---- filter table ----

void CONFIGDATS::on_tableWidget_cellClicked(int row, int /*column*/)
{
    // A click on any cell selects its whole row, so the move and delete buttons act on that row.
    ui->tableWidget->selectRow(row);
}

void CONFIGDATS::on_pushButton_addF_clicked()
{
    // Entry c supplies column c of the new row, so the order here is the column order of the
    // filter table.
    const struct {
        QLineEdit *field;
        const char *missing;
    } entries[] = {{ui->lineEdit_4, "Поле 'Вызывающий' не заполнено"},
                   {ui->lineEdit_6, "Поле 'Вызываемый' не заполнено"},
                   {ui->lineEdit_7, "Поле 'Направление' не заполнено"}};
    // The first empty field stops the add with its own message, and the text already typed is
    // kept.
    for (const auto &entry : entries) {
        if (entry.field->text().isEmpty()) {
            showInfo(this, tr("Ошибка"), tr(entry.missing));
            return;
        }
    }
    QTableWidget *table = ui->tableWidget;
    // New rules are appended as the last row.
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < 3; ++c)
        table->setItem(row, c, new QTableWidgetItem(entries[c].field->text()));
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
    for (const auto &entry : entries)
        entry.field->clear();
}

// Swaps the current row with the row step away. Nothing happens when no row is current, or when
// the target falls outside the table: on the first row, a step of -1 gives target -1 and is
// ignored.
void CONFIGDATS::moveFilterRow(int step)
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    const int target = row + step;
    if (table->rowCount() == 0 || row < 0 || target < 0 || target >= table->rowCount())
        return;
    for (int c = 0; c < table->columnCount(); ++c) {
        // takeItem hands the items back without deleting them, so both can be put into the other
        // row.
        QTableWidgetItem *a = table->takeItem(row, c);
        QTableWidgetItem *b = table->takeItem(target, c);
        table->setItem(row, c, b);
        table->setItem(target, c, a);
    }
    table->selectRow(target);
    table->setFocus(Qt::OtherFocusReason);
}

void CONFIGDATS::on_pushButton_UP_F_clicked()
{
    moveFilterRow(-1);
}

void CONFIGDATS::on_pushButton_DOWN_F_clicked()
{
    moveFilterRow(1);
}

void CONFIGDATS::on_pushButton_delF_clicked()
{
    QTableWidget *table = ui->tableWidget;
    if (table->rowCount() == 0)
        return;
    const int row = table->currentRow();
    if (row < 0)
        return;
    table->removeRow(row);
    // The selection stays at the same index, or moves to the new last row: deleting row 2 of 3
    // selects row 1.
    if (table->rowCount() > 0)
        table->selectRow(qMin(row, table->rowCount() - 1));
    table->setFocus(Qt::OtherFocusReason);
}

// ---- management users ----

void CONFIGDATS::on_tableWidget_user_cellClicked(int row, int /*column*/)
{
    ui->tableWidget_user->selectRow(row);
}

void CONFIGDATS::on_pushButton_addUser_clicked()
{
    const QString name = ui->lineEdit_UserName->text();
    // The checks run in this order: the user limit, then a case-sensitive duplicate name, then an
    // empty name. With a full list, an empty name gets the limit message.
    if (managementUserNames.size() >= MaxManagementUsers) {
        showInfo(this, tr("Ошибка"), tr("Достигнуто максимальное количество пользователей"));
        return;
    }
    if (managementUserNames.contains(name, Qt::CaseSensitive)) {
        showInfo(this, tr("Ошибка"), tr("Пользователь с таким именем уже существует"));
        return;
    }
    if (name.isEmpty()) {
        showInfo(this, tr("Ошибка"), tr("Поле 'Имя пользователя' не заполнено"));
        return;
    }
    managementUserNames << name;
    // Only the digest of the password is kept, appended together with the name so that both lists
    // stay index-aligned.
    managementUserDigests << userDigest(ui->lineEdit_UserPass->text());
    fillUserTable();
    ui->lineEdit_UserName->clear();
    ui->lineEdit_UserPass->clear();
}

void CONFIGDATS::on_pushButton_delUser_clicked()
{
    const int row = ui->tableWidget_user->currentRow();
    // Table rows follow list order, because fillUserTable writes them that way, so the current row
    // is the list index. The table is redrawn even when nothing was removed.
    if (row >= 0 && row < managementUserNames.size()) {
        managementUserNames.removeAt(row);
        if (row < managementUserDigests.size())
            managementUserDigests.removeAt(row);
    }
    fillUserTable();
}

// ---- echo and blocking switches ----

void CONFIGDATS::on_EchoCtrlPorts_FXS_cellDoubleClicked(int row, int /*column*/)
{
    QTableWidgetItem *item = ui->EchoCtrlPorts_FXS->item(row, 0);
    if (!item || row < 0 || row >= echoPortFlags.size())
        return;
    // The flag is set to 1 when the cell goes from on to off and to 0 when it goes back on,
    // matching showEchoFlags.
    const bool wasOn = item->text() == tr("Вкл.");
    item->setText(wasOn ? tr("Откл.") : tr("Вкл."));
    item->setBackground(QBrush(wasOn ? Qt::darkRed : Qt::darkGreen));
    echoPortFlags[row] = wasOn ? 1 : 0;
}

// The row and the flag index are separate because remote-station rows sit at an offset in
// portBlockedFlags. Each toggle stores 1 for blocked and 0 for working.
void CONFIGDATS::toggleBlockingCell(QTableWidget *table, int row, int flagIndex)
{
    QTableWidgetItem *item = table->item(row, 0);
    if (!item || flagIndex < 0 || flagIndex >= portBlockedFlags.size())
        return;
    const bool wasWorking = item->text() == tr("Работа");
    item->setText(wasWorking ? tr("Блок-ка") : tr("Работа"));
    item->setBackground(QBrush(wasWorking ? Qt::darkRed : Qt::darkGreen));
    portBlockedFlags[flagIndex] = wasWorking ? 1 : 0;
}

void CONFIGDATS::on_tableWidget_3_doubleClicked(const QModelIndex &index)
{
    toggleBlockingCell(ui->tableWidget_3, index.row(), index.row());
}

void CONFIGDATS::on_tableWidget_5_doubleClicked(const QModelIndex &index)
{
    // Remote row 0 toggles the flag at FirstSpdPortIndex, row 1 the flag after it, and so on.
    toggleBlockingCell(ui->tableWidget_5, index.row(), index.row() + FirstSpdPortIndex);
}

// ---- SLIC type and dependent addresses ----

void CONFIGDATS::applySlicRule()
{
    // The rule looked up from the combo's text sets the highest SLIC count, the fixed channel
    // count and whether the channel count may be edited.
    const SlicRule rule = slicRule(ui->comboBox_SLIC_type->currentText());
    ui->spinBox_SLIC_count->setMaximum(rule.maxSlicCount);      // clamps a larger count
    ui->spinBox_SLIC_ch_count->setValue(rule.channelCount);
    ui->spinBox_SLIC_ch_count->setEnabled(rule.channelCountEditable);
}

void CONFIGDATS::on_comboBox_SLIC_type_currentIndexChanged(int /*index*/)
{
    applySlicRule();
}

void CONFIGDATS::copySpdAddress()
{
    // The copies carry the address as it is sent, without the blanks around it.
    const QString spdAddress = configformats::addressText(ui->lineEdit->text());
    // While the SIP server box is unchecked, the UA and server address fields follow the SPD
    // address, and lineEdit_19 takes the local UDP port when that port is set.
    if (!ui->checkBox_SIPserverOn->isChecked()) {
        for (QLineEdit *field : {ui->lineEdit_17, ui->lineEdit_68, ui->lineEdit_UA_IP_ADDR})
            field->setText(spdAddress);
        if (!ui->lineEdit_FSS_localserverport_udp->text().isEmpty())
            ui->lineEdit_19->setText(ui->lineEdit_FSS_localserverport_udp->text());
    }
    // The B2B and DISA fields always follow the SPD address and SIP port, whatever the server box
    // holds.
    ui->lineEdit_5->setText(spdAddress);
    ui->lineEdit_B2B_SIP_SERVER_IP->setText(spdAddress);
    ui->lineEdit_B2B_SIP_SERVER_NAME->setText(spdAddress);
    ui->lineEdit_B2B_SIP_SERVER_PORT->setText(ui->lineEdit_3->text());
    ui->lineEdit_B2B_DISA_UA_IP->setText(spdAddress);
}

void CONFIGDATS::on_tabWidget_currentChanged(int /*index*/)
{
    // Each tab change copies the address again, so every tab shows the current address.
    copySpdAddress();
}
