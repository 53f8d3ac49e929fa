#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QDialog;
class QObject;
class QProcess;
class QUrl;
class QWidget;

namespace platform {

// Every blocking call that needs a person or another program goes through this seam:
// message boxes, modal dialogs, file choosers, opening a URL, running a process.
// Code calls platform::seam().execBox(box) instead of box.exec(), and
// platform::seam().execDialog(dlg) instead of dlg.exec(). Tests install a ScriptedSeam.
//
// The default seam uses real Qt. On the "offscreen" platform nobody can answer a modal
// box or dialog, so there it answers a box with its default button and rejects a dialog
// instead of blocking forever.
class Seam
{
public:
    virtual ~Seam();

    // Returns what QMessageBox::exec() returns (the standard button, or the index of a
    // custom button); box.clickedButton() tells which button was pressed.
    virtual int execBox(QMessageBox &box);
    // Returns what QDialog::exec() returns.
    virtual int execDialog(QDialog &dialog);

    // Empty text when the user cancels.
    virtual QString getOpenFileName(QWidget *parent, const QString &caption,
                                    const QString &dir = QString(), const QString &filter = QString());
    // A filter of one fixed extension ("*.cfg") is also the default suffix: a name typed
    // without a suffix gets it, and the overwrite question asks about that name.
    virtual QString getSaveFileName(QWidget *parent, const QString &caption,
                                    const QString &dir = QString(), const QString &filter = QString());
    virtual QString getExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &dir = QString());

    // Hands a URL (a local HTML file, for instance) to the default browser and returns at once.
    // When no program takes it (the opener cannot be started, crashes or ends with an error),
    // `failed` is called later from the event loop, unless `context` is gone by then. An opener
    // that ends well, or keeps running (a browser in the foreground), has opened the page.
    virtual void openUrl(const QUrl &url, QObject *context, std::function<void()> failed);

    // Runs a program with its argument list (each argument reaches it whole, no shell) and
    // waits for it; returns its exit code, -2 when it could not be started and -1 when it
    // crashed (as QProcess::execute). With timeoutMs >= 0 a program still running after that
    // long is killed and ProcessTimedOut returned.
    static constexpr int ProcessTimedOut = -3;
    virtual int runProcess(const QString &program, const QStringList &arguments, int timeoutMs = -1);
};

// The one extension a file filter names ("cfg" of "*.cfg" or "Файлы (*.cfg)"); empty when it
// names none, several or a pattern.
QString defaultSuffixOf(const QString &filter);
// The path with the filter's default suffix added when its file name has no suffix.
QString withDefaultSuffix(const QString &path, const QString &filter);
// The save chooser (through the seam), and the name it returns with the filter's default suffix.
// The chooser asks before it replaces the file it returns; a name the suffix changed after it
// ("st101." or "dir.v2/st101" to ".cfg") is asked about here the same way. Empty when the chooser
// was cancelled or the operator would not replace the file; `declined` (when given) tells the
// second from the first.
QString getSaveFileNameWithSuffix(QWidget *parent, const QString &caption, const QString &dir,
                                  const QString &filter, bool *declined = nullptr);
// The save chooser's own question before it replaces an existing file: its title, Qt's text
// "<name> already exists. Do you want to replace it?", "Yes" and "No" with "No" the default.
// True only for "Yes".
bool confirmReplace(QWidget *parent, const QString &title, const QString &path);

// Starts `opener`, a program that takes the URL as its one argument and ends with 0 once it has
// handed it on (as xdg-open does), and returns without waiting for it. When it cannot be started,
// crashes or ends with another code, no program opened the page: `failed` is called from the
// event loop after that, unless `context` (when given) is gone by then. One that keeps running
// holds the page itself (a browser in the foreground) and is left to run. Returns the opener's
// process, which deletes itself once the program has ended.
QProcess *openWith(const QString &opener, const QUrl &url, QObject *context, std::function<void()> failed);

// The seam in use: the one set by setSeam, or the real default.
Seam &seam();
// Installs a seam (not owned); nullptr restores the default.
void setSeam(Seam *seam);

// A box with the given icon, title, text and standard buttons, shown through the seam.
// Returns the pressed standard button.
int showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// What a confirmation writes about the operator's answer: the event code and source of each
// answer, and the writer (the main log's, given by the caller: platform logs nothing itself).
struct ConfirmationLog {
    int yesCode = 0;
    QString yesSource;
    int noCode = 0;
    QString noSource;
    std::function<void(int code, const QString &source, const QString &text)> write;
};

// The button Enter presses in a Yes/No question.
enum class DefaultAnswer { Yes, No };

// The Yes/No question of every confirmation: buttons "Да" (the default unless told "Нет") and
// "Нет", shown through the seam. The answer is written with its code and source, the text
// "Оператор подтвердил действие" or "Оператор отменил действие". True only when "Да" was pressed.
bool askYesNo(QWidget *parent, const QString &title, const QString &text, const ConfirmationLog &log,
              DefaultAnswer defaultAnswer = DefaultAnswer::Yes);

// The button that answers a box nobody clicks: its default button, else its first
// accepting one, else its first one; nullptr for a box without buttons.
QAbstractButton *defaultAnswerButton(QMessageBox &box);

} // namespace platform
