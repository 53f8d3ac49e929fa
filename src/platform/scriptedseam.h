#pragma once

#include "platform/seam.h"

#include <QList>
#include <QMessageBox>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform {

// The seam for tests. Constructing one installs it; destroying it restores the seam that
// was in use before. Every box, dialog, file chooser, URL and process is recorded; answers
// come from queues filled beforehand, and with an empty queue a default answer is used.
//
//   platform::ScriptedSeam seam;
//   seam.answerBox("Да");                       // the next box: click the button "Да"
//   seam.answerDialog([](QDialog &d) { d.accept(); return int(QDialog::Accepted); });
//   seam.answerFile("/tmp/x/station.cfg");      // the next file chooser returns this path
//   ... run the code ...
//   QCOMPARE(seam.boxes.size(), 1);
//   QCOMPARE(seam.boxes[0].text, QString("Закрыть программу?"));
//   QCOMPARE(seam.boxes[0].clicked, QString("Да"));
//
// Button texts are recorded and matched without their '&' shortcut marks ("&Yes" -> "Yes").
class ScriptedSeam : public Seam
{
public:
    struct BoxRecord {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QString informativeText;
        QStringList buttons;      // in the order the box lists them
        QString clicked;          // the button that answered
    };
    struct DialogRecord {
        QString objectName;
        QString windowTitle;
        int result = 0;
    };
    struct FileRecord {
        QString kind;             // "open", "save" or "directory"
        QString caption;
        QString dir;
        QString filter;
        QString answer;
    };
    struct ProcessRecord {
        QString program;
        QStringList arguments;
        int exitCode = 0;
    };

    ScriptedSeam();
    ~ScriptedSeam() override;
    ScriptedSeam(const ScriptedSeam &) = delete;
    ScriptedSeam &operator=(const ScriptedSeam &) = delete;

    // ---- answers, used in order ----
    // The next box is answered by clicking the button with this text. Without a queued
    // answer the box's default button is clicked (else its first accepting button, else
    // its first button). A queued text that no button has is reported in `errors` and
    // the default is clicked instead.
    void answerBox(const QString &buttonText) { m_boxAnswers.enqueue(buttonText); }
    // The next dialog is handed to the callback, whose return value is execDialog's result.
    // Without a queued callback the dialog is rejected.
    void answerDialog(std::function<int(QDialog &)> callback) { m_dialogAnswers.enqueue(std::move(callback)); }
    // The next file chooser (open, save or directory) returns this text; default: "" (cancel).
    void answerFile(const QString &path) { m_fileAnswers.enqueue(path); }
    // The next process "exits" with this code; default 0. No process is started.
    void answerProcess(int exitCode) { m_processAnswers.enqueue(exitCode); }
    // openUrl's result; default true.
    bool openUrlResult = true;

    // ---- what happened ----
    QList<BoxRecord> boxes;
    QList<DialogRecord> dialogs;
    QList<FileRecord> files;
    QList<QUrl> urls;
    QList<ProcessRecord> processes;
    QStringList errors;           // answers that could not be applied

    // Answers still queued (a test may check they were all used).
    int pendingBoxAnswers() const { return m_boxAnswers.size(); }
    int pendingDialogAnswers() const { return m_dialogAnswers.size(); }

    // ---- Seam ----
    int execBox(QMessageBox &box) override;
    int execDialog(QDialog &dialog) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    bool openUrl(const QUrl &url) override;
    int runProcess(const QString &program, const QStringList &arguments) override;

private:
    QString nextFile(const QString &kind, const QString &caption, const QString &dir, const QString &filter);

    Seam *m_previous = nullptr;
    QQueue<QString> m_boxAnswers;
    QQueue<std::function<int(QDialog &)>> m_dialogAnswers;
    QQueue<QString> m_fileAnswers;
    QQueue<int> m_processAnswers;
};

} // namespace platform
