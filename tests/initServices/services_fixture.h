#pragma once

// Shared by the service tests: a fresh program folder per test and a capture of stderr.

#include "platform/programinfo.h"
#include "initServices/settingsservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// A temporary folder that is the current folder and the program folder, with an empty
// settings cache, for the life of the object.
class ProgramFolder
{
public:
    ProgramFolder()
        : m_oldCwd(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        platform::overrideProgramFolder(m_dir.path());
        SettingsService::resetCacheForTests();
    }
    ~ProgramFolder()
    {
        QDir::setCurrent(m_oldCwd);
        platform::overrideProgramFolder(QString());
        SettingsService::resetCacheForTests();
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.path() + '/' + relative; }

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Sends the process's stderr to a temporary file while alive; text() returns what arrived.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(fileno(stderr));
        dup2(m_file.handle(), fileno(stderr));
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        restore();
        return readAll(m_file.fileName());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        fflush(stderr);
        dup2(m_saved, fileno(stderr));
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// One line of a log file: its prefix ("| " or " | "), the checksummed text and the checksum.
struct LogLine
{
    QString prefix;
    QString text;
    QString checksum;
};

// Splits a log file into its lines; a message may itself hold line breaks.
inline QList<LogLine> parseLog(const QByteArray &content)
{
    QList<LogLine> lines;
    const QString all = QString::fromUtf8(content);
    const QStringList parts = all.split(QStringLiteral(">|\n"));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString &part = parts.at(i);
        LogLine line;
        line.prefix = part.startsWith(QLatin1String(" | ")) ? QStringLiteral(" | ") : part.left(2);
        const int mark = part.lastIndexOf(QLatin1String(" <CHCKSM="));
        line.text = part.mid(line.prefix.size(), mark - line.prefix.size());
        line.checksum = part.mid(mark + 9);
        lines << line;
    }
    return lines;
}

// "yyyy/MM/dd hh:mm:ss GMT+03" and the like.
inline QString timeStampPattern()
{
    return QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d GMT(?:[+-]\\d\\d)?");
}
