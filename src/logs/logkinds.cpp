/*
 * Holds the tables of log kinds and message levels and answers questions about them by row. Kinds
 * before BasicLogKindCount are offered as basic kinds and the rest as gzip kinds. A row gives the
 * name sent for it and whether the archived bitmask applies. Level checkboxes, given as a list of
 * ticks in table order, become a bit sum and a short text for the filter.
 */
#include "logs/logkinds.h"

namespace logs {

namespace {

const LogKind kinds[LogKindCount] = {
    {"технического состояния оборудования", "APP", false, false},
    {"устанавливаемых соединений", "SipServer", false, false},
    {"взаимодействия с СУ", "SU", false, false},
    {"STD_OUT текущий", "STD_OUT", false, true},
    {"STD_OUT архивный", "STD_OUT", true, true},
    {"STD_ERR текущий", "STD_ERR", false, true},
    {"STD_ERR архивный", "STD_ERR", true, true},
    {"SIP-сервера (технический)", "FS_APP", false, true},
    {"SIP-сервера (технический) архивный", "FS_APP", true, true},
    {"технических настроек SIP-сервера", "FS_CFG", false, true},
};

// Bits run from 1 to 64, one per level, and all seven together add up to 127.
const LogLevel levels[LogLevelCount] = {
    {1, "checkBox_1", "Фатальные ошибки", "Фат.ошбк.;", true},
    {2, "checkBox_2", "Ошибки", "Ошбк.;", true},
    {4, "checkBox_3", "Предупреждения", "Предупр.;", true},
    {8, "checkBox_4", "Сообщения", "Сообщ.;", true},
    {16, "checkBox_5", "Информация", "Инфо.;", true},
    {32, "checkBox_6", "Отладочная информация", "Отлад.инфо.;", false},
    {64, "checkBox_7", "Подробная отладочная информация", "Подр.отлад.инфо.;", false},
};

constexpr int sevenLevelsSum = 127;
const char allLevelsText[] = "Фат.ошбк.;Ошбк.;Предупр.;Сообщ.;Инфо.;Отлад.инфо.;Подр.отлад.инфо.";

// A list shorter than the table counts its missing entries as unticked.
bool isTicked(const QList<bool> &ticked, int i) { return i < ticked.size() && ticked.at(i); }

} // namespace

// Rows outside the table are clamped to its first or last kind.
const LogKind &logKind(int row) { return kinds[qBound(0, row, LogKindCount - 1)]; }

QString logKindTitle(int row) { return QString::fromUtf8(logKind(row).title); }

QStringList basicLogKinds()
{
    QStringList titles;
    for (int row = 0; row < BasicLogKindCount; ++row)
        titles << logKindTitle(row);
    return titles;
}

QStringList gzipLogKinds()
{
    QStringList titles;
    for (int row = BasicLogKindCount; row < LogKindCount; ++row)
        titles << logKindTitle(row);
    return titles;
}

QString logNameSent(int row)
{
    if (row < 0 || row >= LogKindCount)
        return QString();
    return QString::fromLatin1(kinds[row].nameSent);
}

int archivedBitmask(int row)
{
    return row >= 0 && row < LogKindCount && kinds[row].archived ? ArchivedBitmask : 0;
}

// Basic kinds are numbered from 1 by row; other titles containing STD or SIP get
// KeepAsReceivedCode, and anything else gets 4.
QString converterCode(const QString &title)
{
    for (int row = 0; row < BasicLogKindCount; ++row)
        if (title == logKindTitle(row))
            return QString::number(row + 1);
    if (title.contains(QLatin1String("STD")) || title.contains(QLatin1String("SIP")))
        return QString::fromLatin1(KeepAsReceivedCode);
    return QStringLiteral("4");
}

int levelFilterMask(const QList<bool> &ticked)
{
    int sum = 0;
    for (int i = 0; i < LogLevelCount; ++i)
        if (isTicked(ticked, i))
            sum += levels[i].bit;
    // When all seven levels are ticked, AllLevelsMask is returned in place of 127.
    return sum == sevenLevelsSum ? AllLevelsMask : sum;
}

QString levelFilterText(const QList<bool> &ticked)
{
    QString text;
    int count = 0;
    for (int i = 0; i < LogLevelCount; ++i) {
        if (!isTicked(ticked, i))
            continue;
        text += QString::fromUtf8(levels[i].shortText);
        ++count;
    }
    // When all levels are ticked, the fixed text is used instead, which lacks the trailing
    // semicolon the concatenation would leave.
    return count == LogLevelCount ? QString::fromUtf8(allLevelsText) : text;
}

} // namespace logs
