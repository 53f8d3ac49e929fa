#pragma once

#include "config/configparamtable.h"

#include <QList>
#include <QString>
#include <QStringList>

// The checks a configuration passes before it is saved or sent, over the values the window
// reads from its form. The first failing check gives its message; nothing else is looked at.
namespace configchecks {

// One-byte length fields on the wire: component, name and value.
constexpr int MaxFieldBytes = 255;
constexpr int MaxDirectCallTimeout = 255;

struct FormValues
{
    QStringList managementUserNames;
    QString ntpServer1;
    QString ntpPeriod;
    bool macByHand = false;             // "изменить MAC-адрес СПД" ticked
    QString mac;
    QString spdAddress;
    QString dnsPrime;
    QString dnsAltr;
    // Fields whose text travels as an IP address, in form order, each named by its label.
    struct AddressField
    {
        QString label;
        QString text;
        bool required = false;          // an empty text is no address either
    };
    QList<AddressField> addressFields;
    QStringList wanAddresses;           // the address column of the remote stations, "ip" or "ip:port"; a
                                        // port given must be a decimal number from 1 to 65535
    QString wanAddressHeader;           // that column's header
    bool secretaryOn = false;
    struct Field
    {
        QString text;
        bool shown = true;              // not hidden for this station type
    };
    Field disaPort, disaLogin, disaPassword, secretaryNumber;
    QList<QStringList> filterRows;      // the cells of the filter table, row by row
    QStringList filterHeaders;
    QStringList directCallTimeouts;     // "Время до прямого вызова" of each FXS subscriber row
};

struct Result
{
    bool ok = true;
    QString message;                    // the failing check's message
    // The NTP period the form must show afterwards ("0" without an NTP server); null: unchanged.
    QString ntpPeriod;
};

// The checks before saving and sending, in their order.
Result checkForm(const FormValues &values);

// Every component, name and value of a collected table fits its one-byte length field.
Result checkFieldLengths(const ConfigParamTable &table);

} // namespace configchecks
