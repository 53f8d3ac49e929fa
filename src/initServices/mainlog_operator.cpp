// The operator action log: one HTML file per day, a header once, then a row per action.
#include "mainlog.h"

#include "settingsservice.h"
#include "singleton.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include "logfiles.h"

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainLog", text);
}

QString header()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    return QStringLiteral("<html>\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n<h3 align = \"center\">")
           + tr("Журнал действий операторов ВЕЛМАР на %1\n").arg(today)
           + QStringLiteral("</h3>\n<h4 align = \"center\">")
           + tr("Записан на компьютере \"%1\" IP-адрес %2\n")
                 .arg(MainLog::htmlEscaped(QHostInfo::localHostName()), MainLog::localAddress())
           + QStringLiteral("</h4>\n<table align = \"center\" border = \"2\" bordercolor = \"grey\" "
                            "cellpadding = \"5\" cellspacing = \"2\">\n<tr><th align = \"center\">")
           + tr("<b>Дата/время</b>") + QStringLiteral("</th><th align = \"center\">")
           + tr("<b>Учетное имя оператора</b>") + QStringLiteral("</th><th align = \"center\">")
           + tr("<b>Сообщение</b>") + QStringLiteral("</th></tr>\n");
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
    for (const QHostAddress &address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return tr("Н/О");
}

QString MainLog::operatorLogFolder()
{
    const QString root = Singleton<SettingsService>::instance()->getSettings(QStringLiteral("OperatorLogPath"),
                                                                             QStringLiteral("./log/user"));
    return tr("%1/Журнал действий операторов/").arg(root);
}

QString MainLog::operatorLogFile()
{
    return operatorLogFolder() + QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".html");
}

void MainLog::writeOperatorLog(const QString &message)
{
    const QString folder = operatorLogFolder();
    const QString path = operatorLogFile();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    const QString head = QFile::exists(path) ? QString() : header();
    const QString row = QStringLiteral("<tr><td>") + timeStamp() + QStringLiteral("</td><td align='center'>")
                        + htmlEscaped(m_userName) + QStringLiteral("</td><td>") + message
                        + QStringLiteral("</td></tr>");
    QStringList parts;
    if (!head.isEmpty())
        parts << head.chopped(1);    // appendLines adds the header's final line break back
    parts << row;
    logfiles::appendLines(path, parts, false);
}
