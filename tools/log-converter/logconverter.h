#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// The log converter (installed as "Trelin.exe"): reads a station log file as the station sends
// it (records of [R][R - 2 bytes of KOI8-R "date|id|level|text"][2 hex digits of the byte
// sum]), checks it (mode 4) or writes it as an HTML page (mode 1) whose rows are exactly the
// rows of a plain log read, one record a line (a line break in a record's text is written as a
// blank), so that a converted connection log is input of the traffic-load report. A file with
// a wrong checksum or a cut record is refused in both modes and nothing is written.
//
// The log is read and converted record by record through a bounded buffer, whatever its size;
// the page is written into a temporary file beside the .html, which replaces the .html only
// when every record has been read and checked.
//
// Usage: Trelin.exe <log path> <html path> <mode 4|1> <code 1..4> <day ddMMyyyy> [time zone]
// Exit codes (ExitCode below): 0 done, 1 usage, 2 the .log cannot be read, 3 a checksum does
// not match or a record is cut short, 4 the .html cannot be written.
namespace logconverter {

enum ExitCode { Ok = 0, Usage = 1, Unreadable = 2, Damaged = 3, WriteFailed = 4 };

// Bytes read from the log at a time, and page bytes written at a time.
constexpr int defaultBufferSize = 256 * 1024;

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

// Reads the records of a .log from in, bufferSize bytes at a time, and checks each one's
// checksum; with a page device, writes the HTML page of the records to it as they pass, in
// pieces of about bufferSize bytes. The records after a checksum mismatch or a failed write
// are still read and checked, so the result is that of a check of the whole file before any
// writing: Unreadable (a read fails, or the file ends before its size), else Damaged (a record
// shorter than its checksum or cut, where reading stops, or any checksum mismatch), else
// WriteFailed, else Ok; why tells the reason. The page is whole only with Ok: on any other
// result the caller throws it away.
int convertLog(QIODevice &in, QIODevice *page, const Options &options, QString &why,
               int bufferSize = defaultBufferSize);

// The whole run; messages go to err. Returns the exit code.
int run(const QStringList &args, QString &err);

} // namespace logconverter
