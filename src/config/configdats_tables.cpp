/*
 * Builds and redraws the form's tables and the lists that mirror their cells. Each fill method
 * holds the table's repaints and signals with FillGuard, sets its rows, columns and headers, and
 * creates items or cell combo boxes. It also records the default cell texts in lists such as
 * fxsRecordTexts, ipPhoneRecordTexts and wanRecordTexts, in row-major order. The subscriber,
 * connection and route fills number subscribers consecutively only when called in that order,
 * because they share subscriberCounter and fillSubscriberTable resets it. The show methods repaint
 * the existing switch cells from the flag lists without rebuilding the tables.
 */
#include "config/configdats.h"

#include "config/configdatsform.h"
#include "config/configtables.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSignalBlocker>

using namespace configtables;

namespace {

constexpr int CallKeyColumnCount = 3;
constexpr int ConferenceCount = 4;
constexpr int ConferenceMemberCount = 32;
// One head row holds the caller and the other the conference number.
constexpr int ConferenceHeadRows = 2;
// The echo table was drawn in Times 12. The installed serif face stands in for it by name:
// what "Times" became was up to each machine's font substitutes, and so was the row height.
const char *const EchoFontFamily = "DejaVu Serif";
constexpr int EchoFontPoints = 12;
// Width in pixels of the only login column shown in the subscriber table.
constexpr int LoginColumnWidth = 75;
const char *const DefaultDigitCount = "8";
const char *const DefaultKeyTimeout = "5000";
const char *const DefaultCallKey = "*";

// Repaints and item signals of a table are held while it is rebuilt. Repaints already held by the
// window (a reset) stay with the window: disabling them here again would pin them off for good.
class FillGuard
{
public:
    // Members are initialized in declaration order: the blocker stops the table's signals first,
    // then the current update state is saved.
    explicit FillGuard(QTableWidget *table)
        : m_table(table)
        , m_signals(table)
        , m_updates(table->updatesEnabled())
    {
        if (m_updates)
            table->setUpdatesEnabled(false);
    }
    // m_signals is destroyed after this body, so repaints come back while the signals are still
    // blocked and are released last.
    ~FillGuard()
    {
        if (m_updates)
            m_table->setUpdatesEnabled(true);
    }
    // Copies are not allowed, since a second guard would re-enable repaints and release signals on
    // its own.
    FillGuard(const FillGuard &) = delete;
    FillGuard &operator=(const FillGuard &) = delete;

private:
    QTableWidget *m_table;
    QSignalBlocker m_signals;
    bool m_updates;
};

// Every switch cell starts in the "on" look, white text on dark green, for both echo "on" and
// blocking "working".
QTableWidgetItem *switchItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setBackground(QBrush(Qt::darkGreen));
    item->setForeground(QBrush(Qt::white));
    return item;
}

void setSwitchCell(QTableWidgetItem *item, bool on, const QString &onText, const QString &offText)
{
    // Only the text and background change; callers that need a particular text colour set it
    // themselves.
    if (!item)
        return;
    item->setText(on ? onText : offText);
    item->setBackground(QBrush(on ? Qt::darkGreen : Qt::darkRed));
}

// Puts a fresh item with the text into the cell (tables whose cell widgets are kept between fills).
void putItem(QTableWidget *table, int row, int column, const QString &text)
{
    table->setItem(row, column, new QTableWidgetItem(text));
}

void dropItem(QTableWidget *table, int row, int column)
{
    // takeItem returns ownership of the item, and deleting a null result does nothing, so empty
    // cells are safe here. This clears old text items from cells that now hold a combo box or
    // nothing, in tables that are not cleared between fills.
    delete table->takeItem(row, column);
}

// All rows of a table are alike: size them once from the first instead of row by row.
void sizeRowsAlike(QTableWidget *table)
{
    // An empty table has no first row to measure, so it is left as it is.
    if (table->rowCount() == 0)
        return;
    table->resizeRowToContents(0);
    const int height = table->rowHeight(0);
    QHeaderView *rows = table->verticalHeader();
    // The default size also applies to rows added later, and only rows that differ are resized.
    rows->setDefaultSectionSize(height);
    for (int r = 0; r < table->rowCount(); ++r)
        if (rows->sectionSize(r) != height)
            rows->resizeSection(r, height);
}

} // namespace

int CONFIGDATS::codecPayloadType(int index)
{
    return configtables::codecPayloadType(index);
}

int CONFIGDATS::codecIndexOfPayloadType(int code)
{
    return configtables::codecIndexOfPayloadType(code);
}

QComboBox *CONFIGDATS::cellCombo(QTableWidget *table, int row, int column, const QStringList &items, int current)
{
    // The existing combo is reused when it has the same number of items; otherwise a new one
    // replaces it. Either way, the selection is reset to current.
    auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, column));
    if (!combo || combo->count() != items.size()) {
        combo = new QComboBox;
        combo->addItems(items);
        table->setCellWidget(row, column, combo);
    }
    combo->setCurrentIndex(current);
    return combo;
}

void CONFIGDATS::makePortNameLists()
{
    // Cached, because the fills label rows with slices of this list.
    portNames = configtables::portNames();
}

void CONFIGDATS::setIpPhoneHeaders()
{
    uacHeaders = configtables::uacHeaders();
}

void CONFIGDATS::fillBlockingTable()
{
    const QString working = tr("Работа");
    QTableWidget *fxs = ui->tableWidget_3;
    QTableWidget *remote = ui->tableWidget_5;
    FillGuard holdFxs(fxs);
    FillGuard holdRemote(remote);
    // clear() also removes the header labels, which is why the labels are set after the rows are
    // filled.
    fxs->clear();
    remote->clear();
    fxs->setColumnCount(1);
    fxs->setRowCount(FxsPortCount);
    remote->setColumnCount(1);
    remote->setRowCount(SpdPortCount);
    // The flag list covers every port: FXS flags first, then zeros for the ports without a row,
    // then the remote stations. The flag of remote row r is at FirstSpdPortIndex + r, and the
    // total length must equal portNames.size() for showBlockingFlags to act.
    portBlockedFlags.clear();
    portBlockedFlags.reserve(PortCount);
    for (int r = 0; r < FxsPortCount; ++r) {
        fxs->setItem(r, 0, switchItem(working));
        portBlockedFlags << 0;
    }
    for (int i = FxsPortCount; i < FirstSpdPortIndex; ++i)
        portBlockedFlags << 0;                          // IP, FXO and E1 have no row
    QStringList remoteLabels;
    for (int r = 0; r < SpdPortCount; ++r) {
        remote->setItem(r, 0, switchItem(working));
        portBlockedFlags << 0;
        remoteLabels << remoteStationLabel(r);
    }
    fxs->setHorizontalHeaderLabels({tr("Блокировка")});
    remote->setHorizontalHeaderLabels({tr("Блокировка")});
    fxs->setVerticalHeaderLabels(portNames.mid(0, FxsPortCount));
    remote->setVerticalHeaderLabels(remoteLabels);
    fxs->resizeColumnsToContents();
    fxs->resizeRowsToContents();
    remote->resizeColumnsToContents();
    sizeRowsAlike(remote);
}

void CONFIGDATS::fillEchoTable()
{
    QTableWidget *table = ui->EchoCtrlPorts_FXS;
    FillGuard hold(table);
    table->clear();
    echoPortFlags.clear();
    table->setColumnCount(1);
    table->setRowCount(FxsPortCount);
    table->setVerticalHeaderLabels(portNames.mid(0, FxsPortCount));
    table->setHorizontalHeaderLabels({tr("Эхоподавление")});
    // The serif style hint lets font matching fall back to some serif face when this family is
    // missing.
    QFont font(QLatin1String(EchoFontFamily), EchoFontPoints);
    font.setStyleHint(QFont::Serif);
    for (int r = 0; r < FxsPortCount; ++r) {
        QTableWidgetItem *item = switchItem(tr("Вкл."));
        item->setFont(font);
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(r, 0, item);
        // 0 means echo suppression on, matching the "on" text of the cell.
        echoPortFlags << 0;
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

void CONFIGDATS::fillCallKeyTable()
{
    QTableWidget *table = ui->tableWidget_2;
    FillGuard hold(table);
    table->clear();
    // The three lists mirror the three columns, one entry per FXS port, filled with the same
    // defaults as the cells.
    callKeyDigitCounts.clear();
    callKeyTimeouts.clear();
    callKeys.clear();
    table->setColumnCount(CallKeyColumnCount);
    table->setRowCount(FxsPortCount);
    table->setHorizontalHeaderLabels({tr("Кол-во цифр"), tr("Таймаут нажатия, мс"), tr("Клавиша вызова")});
    table->setVerticalHeaderLabels(portNames.mid(0, FxsPortCount));
    const QString digits = QLatin1String(DefaultDigitCount);
    const QString timeout = QLatin1String(DefaultKeyTimeout);
    const QString key = QLatin1String(DefaultCallKey);
    for (int r = 0; r < FxsPortCount; ++r) {
        table->setItem(r, 0, new QTableWidgetItem(digits));
        table->setItem(r, 1, new QTableWidgetItem(timeout));
        table->setItem(r, 2, new QTableWidgetItem(key));
        callKeyDigitCounts << digits;
        callKeyTimeouts << timeout;
        callKeys << key;
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

void CONFIGDATS::fillConferenceTable()
{
    QTableWidget *members = ui->tableWidget_conference;
    QTableWidget *head = ui->tableWidget_conference_2;
    FillGuard holdMembers(members);
    FillGuard holdHead(head);
    members->clear();
    head->clear();
    members->setColumnCount(ConferenceCount);
    members->setRowCount(ConferenceMemberCount);
    head->setColumnCount(ConferenceCount);
    head->setRowCount(ConferenceHeadRows);
    QStringList columns;
    for (int c = 1; c <= ConferenceCount; ++c)
        columns << tr("Конференция %1").arg(c);
    members->setHorizontalHeaderLabels(columns);
    head->setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (int r = 1; r <= ConferenceMemberCount; ++r)
        rows << tr("Участник %1                ").arg(r);
    members->setVerticalHeaderLabels(rows);
    head->setVerticalHeaderLabels({tr("Вызывающий"), tr("Номер конференции")});
    for (QTableWidget *table : {members, head}) {
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < ConferenceCount; ++c)
                table->setItem(r, c, new QTableWidgetItem(QString()));
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
    }
}

void CONFIGDATS::fillSubscriberTable()
{
    QTableWidget *table = ui->tableWidget_8;
    FillGuard hold(table);
    table->clear();
    table->setColumnCount(uacHeaders.size());
    table->setRowCount(FxsPortCount);
    fxsRecordTexts.clear();
    // Numbering starts at 1 here and goes on through the connection and route tables.
    subscriberCounter = 1;
    // Types without a login rule of their own count down the rows like 104-106.
    const QStringList logins = defaultSubscriberLogins(stationType);
    const QString password = QLatin1String(DefaultSubscriberPassword);
    QStringList rowLabels;
    for (int r = 0; r < FxsPortCount; ++r) {
        rowLabels << fxsRowLabel(r);
        // The loop stops at the smaller of UacColumnCount and the header count. fxsRecordTexts
        // gets one entry for each cell it visits, and only the subscriber-number column holds
        // text.
        for (int c = 0; c < qMin(int(UacColumnCount), table->columnCount()); ++c) {
            QString text;
            if (c == ColLogin) {
                // value(r) gives an empty login when the type's list has fewer entries than there
                // are ports.
                text = logins.value(r);
                fxsRecordTexts << QString();
            } else if (c == ColPassword) {
                text = password;
                fxsRecordTexts << QString();
            } else if (c == ColSubscriberNumber) {
                text = QString::number(subscriberCounter++);
                fxsRecordTexts << text;
            } else {
                fxsRecordTexts << QString();
            }
            table->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    table->setHorizontalHeaderLabels(uacHeaders);
    table->setVerticalHeaderLabels(rowLabels);
    // Only the login and the two direct-call columns are shown; the others keep what the
    // collectors read, at width 0.
    table->resizeColumnToContents(ColDirectNumber);
    table->resizeColumnToContents(ColDirectTimeout);
    sizeRowsAlike(table);
    table->setColumnWidth(ColLogin, LoginColumnWidth);
    // A width of 0 hides every column from ColPassword through ColPriorityService.
    for (int c = ColPassword; c <= ColPriorityService; ++c)
        table->setColumnWidth(c, 0);
    // Station type 103 also hides the two direct-call columns, which leaves only the login column
    // visible.
    if (stationType == 103) {
        table->setColumnWidth(ColDirectNumber, 0);
        table->setColumnWidth(ColDirectTimeout, 0);
    }
}

void CONFIGDATS::fillConnectionTable()
{
    QTableWidget *table = ui->tableWidget_9;
    FillGuard hold(table);
    // Cell combo boxes are kept between fills and reset to their defaults.
    table->setColumnCount(IpPhoneColumnCount);
    table->setRowCount(IpPhoneRowCount);
    ipPhoneRecordTexts.clear();
    ipPhoneRecordTexts.reserve(IpPhoneRowCount * IpPhoneColumnCount);
    const QStringList codecs = codecItems();
    QStringList rowLabels;
    for (int r = 0; r < IpPhoneRowCount; ++r) {
        rowLabels << QStringLiteral("IP%1").arg(r + 1);
        for (int c = 0; c < IpPhoneColumnCount; ++c) {
            switch (c) {
            case ColLogin:
            case ColPassword:
                putItem(table, r, c, QString());
                ipPhoneRecordTexts << QString();
                break;
            case ColOuterCodec:
                dropItem(table, r, c);
                cellCombo(table, r, c, codecs, NoCodecIndex);
                // The codec cell is recorded as "0" while its combo shows NoCodecIndex.
                ipPhoneRecordTexts << QStringLiteral("0");
                break;
            case ColSubscriberNumber: {
                const QString number = QString::number(subscriberCounter++);
                putItem(table, r, c, number);
                ipPhoneRecordTexts << number;
                break;
            }
            default:
                dropItem(table, r, c);
                ipPhoneRecordTexts << QString();
                break;
            }
        }
    }
    QStringList headers = uacHeaders;
    // The extra header names the last column, so the headers are uacHeaders plus one.
    headers << tr("Подключение");
    table->setHorizontalHeaderLabels(headers);
    table->setVerticalHeaderLabels(rowLabels);
    sizeRowsAlike(table);
    // Every column gets its width here, so sizing them to their contents first would be lost.
    for (int c = 0; c < IpPhoneColumnCount; ++c)
        table->setColumnWidth(c, 0);
    table->setColumnWidth(ColLogin, 100);
    table->setColumnWidth(ColPassword, 90);
    table->setColumnWidth(ColOuterCodec, 120);
}

void CONFIGDATS::fillRouteTable()
{
    QTableWidget *table = ui->tableWidget_15;
    FillGuard hold(table);
    table->setColumnCount(UacColumnCount);
    table->setRowCount(SpdPortCount);
    wanRecordTexts.clear();
    // Like the other record lists, this one is row-major: cell (r, c) is at r * UacColumnCount +
    // c.
    wanRecordTexts.reserve(SpdPortCount * UacColumnCount);
    const QStringList codecs = codecItems();
    const QStringList types = remoteTypeItems();
    const QString zero = QStringLiteral("0");
    QStringList rowLabels;
    for (int r = 0; r < SpdPortCount; ++r) {
        rowLabels << remoteStationLabel(r);
        for (int c = 0; c < UacColumnCount; ++c) {
            switch (c) {
            case ColLogin:
            case ColIp:
            case ColMac:
                putItem(table, r, c, QString());
                // Login, IP and MAC start as empty cells but are recorded as "0", unlike the
                // password and direct-call cells, which are recorded empty.
                wanRecordTexts << zero;
                break;
            case ColPassword:
            case ColDirectNumber:
            case ColDirectTimeout:
                putItem(table, r, c, QString());
                wanRecordTexts << QString();
                break;
            case ColType:
                dropItem(table, r, c);
                cellCombo(table, r, c, types, 0);
                wanRecordTexts << zero;
                break;
            case ColOuterCodec:
                dropItem(table, r, c);
                cellCombo(table, r, c, codecs, NoCodecIndex);
                wanRecordTexts << zero;
                break;
            case ColSubscriberNumber: {
                const QString number = QString::number(subscriberCounter++);
                putItem(table, r, c, number);
                wanRecordTexts << number;
                break;
            }
            default:
                dropItem(table, r, c);
                wanRecordTexts << QString();
                break;
            }
        }
    }
    table->setHorizontalHeaderLabels(uacHeaders);
    table->setVerticalHeaderLabels(rowLabels);
    sizeRowsAlike(table);
    // The twelve widths are in column order, and 0 hides a column.
    const int widths[UacColumnCount] = {100, 90, 100, 130, 90, 0, 120, 0, 0, 0, 0, 0};
    for (int c = 0; c < UacColumnCount; ++c)
        table->setColumnWidth(c, widths[c]);
}

void CONFIGDATS::fillUserTable()
{
    QTableWidget *table = ui->tableWidget_user;
    FillGuard hold(table);
    table->clear();
    table->setColumnCount(2);
    table->setRowCount(managementUserNames.size());
    for (int r = 0; r < managementUserNames.size(); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(managementUserNames.at(r)));
        // value(r) gives an empty cell if the digest list is shorter than the name list.
        table->setItem(r, 1, new QTableWidgetItem(managementUserDigests.value(r)));
    }
    table->setHorizontalHeaderLabels({tr("Имя пользователя"), tr("Пароль")});
    table->resizeColumnsToContents();
}

void CONFIGDATS::fillFilterTable()
{
    QTableWidget *table = ui->tableWidget;
    FillGuard hold(table);
    table->clear();
    table->setColumnCount(3);
    table->setRowCount(filterCallers.size());
    // The three filter lists must be the same length. Otherwise an error is shown and no items are
    // created.
    if (filterCallers.size() != filterMatches.size() || filterCallers.size() != filterResults.size()) {
        showInfo(this, tr("Ошибка"), tr("Ошибка загрузки таблицы фильтрации"));
        return;
    }
    for (int r = 0; r < filterCallers.size(); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(filterCallers.at(r)));
        table->setItem(r, 1, new QTableWidgetItem(filterMatches.at(r)));
        table->setItem(r, 2, new QTableWidgetItem(filterResults.at(r)));
    }
    table->setHorizontalHeaderLabels({tr("Вызывающий"), tr("Вызываемый"), tr("Направление")});
    table->resizeColumnsToContents();
}

void CONFIGDATS::showBlockingFlags()
{
    // The flags are laid out by port index, so they are used only when their length matches the
    // port-name list.
    if (portBlockedFlags.size() != portNames.size())
        return;
    const QString working = tr("Работа");
    const QString blocked = tr("Блок-ка");
    for (int r = 0; r < ui->tableWidget_3->rowCount() && r < FxsPortCount; ++r)
        setSwitchCell(ui->tableWidget_3->item(r, 0), portBlockedFlags.at(r) != 1, working, blocked);
    for (int r = 0; r < ui->tableWidget_5->rowCount() && r < SpdPortCount; ++r)
        setSwitchCell(ui->tableWidget_5->item(r, 0), portBlockedFlags.at(FirstSpdPortIndex + r) != 1, working,
                      blocked);
}

void CONFIGDATS::showEchoFlags()
{
    QTableWidget *table = ui->EchoCtrlPorts_FXS;
    for (int r = 0; r < table->rowCount() && r < FxsPortCount; ++r) {
        QTableWidgetItem *item = table->item(r, 0);
        // Flag 1 shows as off. A missing flag reads as 0 through value(r) and shows as on.
        setSwitchCell(item, echoPortFlags.value(r) != 1, tr("Вкл."), tr("Откл."));
        if (item)
            item->setForeground(QBrush(Qt::white));
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}
