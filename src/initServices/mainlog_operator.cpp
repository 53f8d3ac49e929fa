// The operator action log: one HTML file per day, a header once, then a row per action.
#include "initServices/mainlog.h"

#include "initServices/appsettings.h"
#include "initServices/logfiles.h"
#include "initServices/settingsservice.h"
#include "initServices/singleton.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainLog", text);
}

// Written once at the top of a day's file: a title with the date, the machine's host name and
// address, and the opening and heading row of the three-column table that the rows follow.
QString header(const QDate &today)
{
    return QStringLiteral("<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n<h3 align = \"center\">")
           + tr("Журнал действий операторов ВЕЛМАР на %1\n").arg(today.toString(QStringLiteral("dd.MM.yyyy")))
           + QStringLiteral("</h3>\n<h4 align = \"center\">")
           + tr("Записан на компьютере \"%1\" IP-адрес %2\n")
                 .arg(MainLog::htmlEscaped(QHostInfo::localHostName()), MainLog::localAddress())
           + QStringLiteral("</h4>\n<table align = \"center\" border = \"2\" bordercolor = \"grey\" "
                            "cellpadding = \"5\" cellspacing = \"2\">\n<tr><th align = \"center\">")
           + tr("<b>Дата/время</b>") + QStringLiteral("</th><th align = \"center\">")
           + tr("<b>Учетное имя оператора</b>") + QStringLiteral("</th><th align = \"center\">")
           + tr("<b>Сообщение</b>") + QStringLiteral("</th></tr>\n");
}

QString fileOfDay(const QString &folder, const QDate &day)
{
    // The folder must end with "/", as operatorLogFolder's text does. The yyyy_MM_dd name makes
    // the files sort by date when listed by name.
    return folder + day.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".html");
}

} // namespace

QString MainLog::htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString MainLog::localAddress()
{
    // On Linux the first address listed is the loopback one, which says nothing.
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    // The first match in the order the interfaces list their addresses wins; IPv6 addresses are
    // skipped.
    for (const QHostAddress &address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return tr("Н/О");
}

QString MainLog::operatorLogFolder()
{
    const QString root = appsettings::operatorLogPath();
    // The root is inserted as it stands, relative or not, into the translated folder name.
    return tr("%1/Журнал действий операторов/").arg(root);
}

QString MainLog::operatorLogFile()
{
    return fileOfDay(operatorLogFolder(), QDate::currentDate());
}

void MainLog::writeOperatorLog(const QString &message)
{
    // One date for the file name and its title, even across midnight.
    const QDate today = QDate::currentDate();
    const QString path = fileOfDay(operatorLogFolder(), today);
    // The header goes in front of the row only when today's file does not exist yet, so a deleted
    // file gets a new header with the next action. The user name is escaped here; message is
    // inserted as given.
    const QString head = QFile::exists(path) ? QString() : header(today);
    // appendLines ends the row with its line break.
    logfiles::appendLines(path, {head + QStringLiteral("<tr><td>") + timeStamp() + QStringLiteral("</td><td align='center'>")
                                 + htmlEscaped(m_userName) + QStringLiteral("</td><td>") + message
                                 + QStringLiteral("</td></tr>")},
                          true);
}
