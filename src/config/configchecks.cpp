/*
 * Checks the values a configuration window reads from its form, and the lengths in a collected
 * parameter table, before the configuration is saved or sent. checkForm works out any forced NTP
 * period first, then runs its checks in a fixed order inside one lambda, which returns at the
 * first failure with a translated message. The NTP outcome is attached to whatever result comes
 * back, so the caller learns of it whether the checks pass or fail. checkFieldLengths walks the
 * table entries and stops at the first one whose component, name or value exceeds the one-byte
 * length limit. The address helpers compare and read texts through configformats and uacrecord.
 */
#include "config/configchecks.h"

#include "config/configformats.h"
#include "config/uacrecord.h"

#include <QCoreApplication>

namespace configchecks {

namespace {

// Twelve hex digits make six bytes; only a shorter text fails here, and a longer one is not looked
// at.
constexpr int MacDigits = 12;
// Caps both the address and port check and the duplicate search: remote-station rows past 512 are
// neither validated nor compared.
constexpr int WanRowsChecked = 512;

// Free functions have no class tr(), so texts are translated under the "configchecks" context.
QString tr(const char *text) { return QCoreApplication::translate("configchecks", text); }

// Only ok and message are set; ntpPeriod stays null until checkForm fills it after its checks.
Result fail(const QString &message)
{
    Result r;
    r.ok = false;
    r.message = message;
    return r;
}

// The first remote station whose address (without its port) equals the address, both read
// as the collectors read them: " 10.0.0.1" is 10.0.0.1, and no address equals no address.
bool anyWanAddressEquals(const QStringList &wan, const QString &address)
{
    // The wanted address is normalised once; each row is then normalised the same way before
    // comparing.
    const QString wanted = configformats::addressText(address);
    for (int row = 0; row < wan.size() && row < WanRowsChecked; ++row) {
        if (configformats::addressText(uacrecord::wanAddressPart(wan.at(row))) == wanted)
            return true;
    }
    return false;
}

// True when addressText leaves any text. The DNS checks use it so that an empty DNS field is never
// searched for among the rows.
bool holdsAddress(const QString &text) { return !configformats::addressText(text).isEmpty(); }

bool isAddress(const QString &text)
{
    quint32 address = 0;
    // Only whether the text reads as an address matters; the parsed value is discarded.
    return configformats::readAddress(text, &address);
}

// A hidden field counts as filled, so a station type that hides it is never stopped by it.
bool shownAndEmpty(const FormValues::Field &f) { return f.shown && f.text.isEmpty(); }

bool timeoutInRange(const QString &text)
{
    // An empty cell passes; the form gives each FXS row "0" when a configuration is applied.
    if (text.isEmpty())
        return true;
    bool ok = false;
    // Base 10 only: "0x10", "-1" and "256" fail, and "255" passes.
    const int v = text.toInt(&ok, 10);
    return ok && v >= 0 && v <= MaxDirectCallTimeout;
}

} // namespace

Result checkForm(const FormValues &v)
{
    QString ntpPeriod = v.ntpPeriod;
    QString ntpChanged;
    // With no first NTP server, any period other than the text "0" is forced to "0". For example,
    // server "" and period "60" give "0" here and in ntpChanged; if the period is already "0",
    // ntpChanged stays null.
    if (v.ntpServer1.isEmpty() && ntpPeriod != QLatin1String("0")) {
        ntpPeriod = QStringLiteral("0");
        ntpChanged = ntpPeriod;
    }
    // The lambda lets each check return early while the NTP outcome is still attached afterwards.
    Result r = [&]() -> Result {
        if (v.managementUserNames.isEmpty())
            return fail(tr("Список пользователей пуст!\nНеобходимо добавить минимум одного пользователя!"));
        // The comparison is textual: with a server set, "" and "0" fail but "00" passes.
        if (!v.ntpServer1.isEmpty() && (ntpPeriod.isEmpty() || ntpPeriod == QLatin1String("0")))
            return fail(tr("Период синхронизации по NTP\nне заполнен или равен 0!"));
        if (v.macByHand && v.mac.isEmpty())
            return fail(tr("MAC-адрес СПД не заполнен!"));
        // Checked only when the MAC is set by hand; an unticked box lets any MAC text through.
        if (v.macByHand && v.mac.size() < MacDigits)
            return fail(tr("Неверный формат MAC-адреса СПД!"));
        // An address the station could not take would go as another one, or as none.
        for (const FormValues::AddressField &f : v.addressFields) {
            // An empty text fails when readAddress rejects it. The required flag rejects a blank
            // text as well, even if readAddress would accept it.
            if (!isAddress(f.text) || (f.required && f.text.trimmed().isEmpty()))
                return fail(tr("Неверный IP-адрес в поле '%1'!").arg(f.label));
        }
        for (int row = 0; row < v.wanAddresses.size() && row < WanRowsChecked; ++row) {
            const QString &cell = v.wanAddresses.at(row);
            quint32 address = 0;
            // Row numbers in the message start at 1. The column is named by the trimmed header
            // text.
            if (!uacrecord::readWanAddress(cell, &address))
                return fail(tr("Неверный IP-адрес в таблице 'СПД (WAN)'!\nСтрока '%1', столбец '%2'!")
                                .arg(row + 1)
                                .arg(v.wanAddressHeader.trimmed()));
            // 99999 would go out as 34463, "abc" or nothing as 0.
            if (!uacrecord::wanPortValid(cell))
                return fail(tr("Неверный порт в таблице 'СПД (WAN)'!\nСтрока '%1', столбец '%2'!")
                                .arg(row + 1)
                                .arg(v.wanAddressHeader.trimmed()));
        }
        // The SPD address is searched for even when it is empty, unlike the DNS fields below.
        if (anyWanAddressEquals(v.wanAddresses, v.spdAddress))
            return fail(tr("СПД IP совпадает с IP одной из удаленных АТС!\n Необходимо изменить IP удаленной АТС!"));
        // holdsAddress guards the search, so an empty DNS field cannot match an empty row.
        if (holdsAddress(v.dnsPrime) && anyWanAddressEquals(v.wanAddresses, v.dnsPrime))
            return fail(tr("Предпочитаемый адрес DNS СПД SIP-сервера совпадает с IP одной из удаленных АТС!\n"
                           " Необходимо изменить IP удаленной АТС!"));
        if (holdsAddress(v.dnsAltr) && anyWanAddressEquals(v.wanAddresses, v.dnsAltr))
            return fail(tr("Альтернативный адрес DNS СПД SIP-сервера совпадает с IP одной из удаленных АТС!\n"
                           " Необходимо изменить IP удаленной АТС!"));
        // The DISA and secretary fields are required only when secretary mode is on, and then only
        // if shown.
        if (v.secretaryOn) {
            if (shownAndEmpty(v.disaPort))
                return fail(tr("Неверные настройки доп. функции!\nПорт IP UA-агента не заполнен!"));
            if (shownAndEmpty(v.disaLogin))
                return fail(tr("Неверные настройки доп. функции!\nИмя пользователя UA-агента не заполнено!"));
            if (shownAndEmpty(v.disaPassword))
                return fail(tr("Неверные настройки доп. функции!\nПароль пользователя UA-агента не заполнен!"));
            if (shownAndEmpty(v.secretaryNumber))
                return fail(tr("Неверные настройки доп. функции!\nНомер секретаря не заполнен!"));
        }
        for (int row = 0; row < v.filterRows.size(); ++row) {
            const QStringList &cells = v.filterRows.at(row);
            for (int col = 0; col < cells.size(); ++col) {
                // The header comes from value(col), which gives an empty name when there are fewer
                // headers than cells.
                if (cells.at(col).isEmpty())
                    return fail(tr("Ячейка таблицы фильтрации не заполнена!\nСтрока '%1', столбец '%2'!")
                                    .arg(row + 1)
                                    .arg(v.filterHeaders.value(col)));
            }
        }
        // Sent as one byte: 300 would arrive as 44.
        for (int row = 0; row < v.directCallTimeouts.size(); ++row) {
            // Each FXS subscriber row is checked in order; the first bad row, counted from 1,
            // names the subscriber.
            if (!timeoutInRange(v.directCallTimeouts.at(row)))
                return fail(tr("Время до прямого вызова должно быть числом от 0 до 255!\nАбонент FXS %1!")
                                .arg(row + 1));
        }
        // A default Result is ok with an empty message.
        return Result();
    }();
    // Set on pass and on failure alike: the form must show the forced "0" period even when a later
    // check failed.
    r.ntpPeriod = ntpChanged;
    return r;
}

Result checkFieldLengths(const ConfigParamTable &table)
{
    for (int i = 0; i < table.count(); ++i) {
        const ConfigParam p = table.at(i);
        // Component and name are measured in UTF-8 bytes, so 128 Cyrillic letters (256 bytes)
        // fail. The value is counted as the bytes it already is.
        const int longest = qMax(qMax(p.componentName.toUtf8().size(), p.paramName.toUtf8().size()),
                                 p.paramValue.size());
        // 255 bytes pass and 256 fail. The message cuts both names to 64 characters.
        if (longest > MaxFieldBytes)
            return fail(tr("Слишком длинное значение параметра '%1' компонента '%2'!\n"
                           "Допустимо не более 255 байт.")
                            .arg(p.paramName.left(64), p.componentName.left(64)));
    }
    // Reached only when every entry fits; an empty table passes.
    return Result();
}

} // namespace configchecks
