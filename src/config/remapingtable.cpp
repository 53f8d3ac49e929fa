/*
 * Read-only dialog that shows, for station type 103, which FXS channel and which connector pins
 * each telephone-set port uses. Every other type gets a table with no rows. The rows come from
 * configtables::remapChannels and remapPins, and each four rows share one merged connector cell
 * labelled 'X1', 'X2' and so on.
 */
#include "config/remapingtable.h"
#include "ui_remapingtable.h"

#include "config/configtables.h"

#include <QHeaderView>

REMAPINGTABLE::REMAPINGTABLE(QWidget *parent, int stationType)
    : QDialog(parent)
    , ui(new Ui::REMAPINGTABLE)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Таблица соответствия портов ТА"));

    QTableWidget *table = ui->tableWidget;
    const QStringList headers = {tr("Порт ТА"), tr("Канал FXS"), tr("Разъем"), tr("Выводы разъема")};
    table->setColumnCount(headers.size());
    const QStringList channels = configtables::remapChannels(stationType);
    table->setRowCount(channels.size());
    QStringList rowLabels;
    for (int r = 0; r < channels.size(); ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            auto *item = new QTableWidgetItem(QString());
            // With no flags, a cell can be neither edited nor selected.
            item->setFlags(Qt::NoItemFlags);
            table->setItem(r, c, item);
        }
        rowLabels << QString();
        table->item(r, 0)->setText(tr("Порт %1").arg(r + 1));
        table->item(r, 1)->setText(channels.at(r));
        table->item(r, 3)->setText(configtables::remapPins(r));
    }
    const int group = configtables::PortsPerConnector;
    // The bound leaves room for a whole group of four. With 32 rows, spans start at rows 0, 4 ...
    // 28 and are labelled 'X1' to 'X8'; a table with no rows gets no span.
    for (int i = 0, n = 1; i < table->rowCount() - (group - 1); i += group, ++n) {
        table->setSpan(i, 2, group, 1);
        table->item(i, 2)->setText(QStringLiteral("'X%1'").arg(n));
        table->item(i, 2)->setTextAlignment(Qt::AlignCenter);
    }
    table->setVerticalHeaderLabels(rowLabels);
    table->setHorizontalHeaderLabels(headers);
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

REMAPINGTABLE::~REMAPINGTABLE()
{
    delete ui;
}
