#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The log converter (installed as "Trelin.exe"): reads a station log file as the station sends
// it (records of [R][R - 2 bytes of KOI8-R "date|id|level|text"][2 hex digits of the byte
// sum]), checks it (mode 4) or writes it as an HTML page (mode 1) whose rows are exactly the
// rows of a plain log read, one record a line (a line break in a record's text is written as a
// blank), so that a converted connection log is input of the traffic-load report. A file with
// a wrong checksum or a cut record is refused in both modes and nothing is written.
//
// Usage: Trelin.exe <log path> <html path> <mode 4|1> <code 1..4> <day ddMMyyyy> [time zone]
// Exit codes (ExitCode below): 0 done, 1 usage, 2 the .log cannot be read, 3 a checksum does
// not match or a record is cut short, 4 the .html cannot be written.
namespace logconverter {

enum ExitCode { Ok = 0, Usage = 1, Unreadable = 2, Damaged = 3, WriteFailed = 4 };

struct Options
{
    QString logPath;
    QString htmlPath;
    int mode = 0;               // 4 check, 1 convert
    int code = 0;               // 1..4
    QString day;                // ddMMyyyy
    QString timeZone;
};

// Parses the arguments after the program name. Returns false (with why) for a wrong list.
bool parseArguments(const QStringList &args, Options &options, QString &why);

// The records of a .log: each record's text and checksum, in order. damaged tells why the
// stream stopped early (empty when every record is whole).
struct LogRecords
{
    QList<QByteArray> texts;
    QList<QByteArray> checksums;
    QString damaged;
    int badChecksums = 0;
};
LogRecords readRecords(const QByteArray &log);

// The HTML page of the records (mode 1).
QByteArray htmlPage(const LogRecords &records, const Options &options);

// The whole run; messages go to err. Returns the exit code.
int run(const QStringList &args, QString &err);

} // namespace logconverter
