#pragma once

#include "platform/seam.h"

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform {

// The seam for tests. Constructing one installs it; destroying it restores the seam that
// was in use before. Every box, dialog, file chooser, URL and process is recorded; answers
// come from queues filled beforehand.
//
// It is strict: a box, file chooser or URL that the test did not script (no queued answer, and
// for a URL no `urlOpener`) is answered by default but listed in `unscripted`, and destroying
// the seam inside a test function fails that test when anything is unscripted, an answer could
// not be applied (`errors`) or a scripted answer was never used. Dialogs without a queued
// callback are rejected, as before. A test that means a failure to be seen checks and clears
// the lists.
//
//   platform::ScriptedSeam seam;
//   seam.answerBox("Да");                       // the next box: click the button "Да"
//   seam.answerBoxByText("Закрыть программу?", "Нет");   // that box, whenever it comes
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
        int timeoutMs = -1;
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
    // The next box is answered by its default button (a test of that default).
    void answerBoxDefault() { m_boxAnswers.enqueue(QString()); }
    // The box whose text is exactly `text` is answered by clicking `buttonText`, whenever it
    // comes: for boxes whose order is not fixed (one queued behind an operation's end, another
    // opened by the test). It goes before the answers in order, and is used once; two answers for
    // one text are used in the order given.
    void answerBoxByText(const QString &text, const QString &buttonText)
    {
        m_boxAnswersByText.append(qMakePair(text, buttonText));
    }
    // The next dialog is handed to the callback, whose return value is execDialog's result.
    // Without a queued callback the dialog is rejected.
    void answerDialog(std::function<int(QDialog &)> callback) { m_dialogAnswers.enqueue(std::move(callback)); }
    // The next file chooser (open, save or directory) returns this text; default: "" (cancel).
    void answerFile(const QString &path) { m_fileAnswers.enqueue(path); }
    // The next process "exits" with this code; default 0. No process is started.
    void answerProcess(int exitCode) { m_processAnswers.enqueue(exitCode); }
    // With no queued answer, run the real program (as the default seam does) instead of
    // answering 0; it is recorded all the same.
    bool runRealProcesses = false;
    // The next URL is opened (default), or not: then the caller's failure callback comes from
    // the event loop, as from a real opener that gives up.
    void answerUrl(bool opened = true) { m_urlAnswers.enqueue(opened); }
    // With no queued answer, open URLs by running this program (a test's stand-in for xdg-open)
    // as the default seam runs xdg-open; recorded all the same, and its processes kept in
    // `openers` (null once ended).
    QString urlOpener;

    // ---- what happened ----
    QList<BoxRecord> boxes;
    QList<DialogRecord> dialogs;
    QList<FileRecord> files;
    QList<QUrl> urls;
    QList<QPointer<QProcess>> openers;
    QList<ProcessRecord> processes;
    QStringList errors;           // answers that could not be applied
    QStringList unscripted;       // boxes, choosers and URLs that came without a queued answer

    // Answers still queued (a test may check they were all used), those by text included.
    int pendingBoxAnswers() const { return m_boxAnswers.size() + m_boxAnswersByText.size(); }
    int pendingDialogAnswers() const { return m_dialogAnswers.size(); }
    // Runs the event loop until every queued box, dialog, file and URL answer has been used, or
    // the time is up; true when none is left. A box may come from a queued event (a station's
    // answer behind the end of a read): this gives it time before it counts as never used.
    // problems() waits so; a fixture that destroys the code under test before the seam calls it
    // first.
    static constexpr int AnswerWaitMs = 10000;
    bool waitForAnswersUsed(int timeoutMs = AnswerWaitMs);
    // What makes the test fail at destruction, one line each; empty when all is well. Waits
    // (up to waitMs) for the queued answers first (waitForAnswersUsed).
    QStringList problems(int waitMs = AnswerWaitMs);

    // ---- Seam ----
    int execBox(QMessageBox &box) override;
    int execDialog(QDialog &dialog) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    void openUrl(const QUrl &url, QObject *context, std::function<void()> failed) override;
    int runProcess(const QString &program, const QStringList &arguments, int timeoutMs = -1) override;

private:
    QString nextFile(const QString &kind, const QString &caption, const QString &dir, const QString &filter);

    Seam *m_previous = nullptr;
    QQueue<QString> m_boxAnswers;
    QList<QPair<QString, QString>> m_boxAnswersByText;     // box text, button
    QQueue<std::function<int(QDialog &)>> m_dialogAnswers;
    QQueue<QString> m_fileAnswers;
    QQueue<int> m_processAnswers;
    QQueue<bool> m_urlAnswers;
};

} // namespace platform
