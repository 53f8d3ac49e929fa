/*
 * Routes every message box, dialog, file chooser, URL and external process through one replaceable
 * seam. seam() returns the object last given to setSeam, or a built-in default that shows real
 * windows and runs real programs. On the offscreen platform that default answers boxes by their
 * default button and rejects dialogs instead of waiting in a modal loop. The free helpers (saving
 * with a suffix, the replace question, messages, Yes/No questions) all call seam(), so a test seam
 * answers them too.
 */
#include "platform/seam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

Seam *&current()
{
    // Null until setSeam installs one; seam() then falls back to its own default.
    static Seam *installed = nullptr;
    return installed;
}

// On the offscreen platform a modal loop would wait for a click that can never come.
bool headless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

Seam::~Seam() = default;

int Seam::execBox(QMessageBox &box)
{
    if (!headless())
        return box.exec();
    // The click ends the box as an operator's click would, and the box's result is returned.
    QAbstractButton *button = defaultAnswerButton(box);
    if (!button)
        return QMessageBox::Ok;
    button->click();
    return box.result();
}

int Seam::execDialog(QDialog &dialog)
{
    if (!headless())
        return dialog.exec();
    dialog.reject();
    return QDialog::Rejected;
}

QString Seam::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Seam::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffixOf(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString defaultSuffixOf(const QString &filter)
{
    // Matches a filter that names exactly one extension, optionally after a description in
    // parentheses. "Config (*.cfg)" and "*.cfg" both give "cfg", while "Files (*.a *.b)" gives
    // nothing.
    static const QRegularExpression oneExtension(QStringLiteral("^(?:[^(]*\\(\\s*)?\\*\\.(\\w+)\\s*\\)?\\s*$"));
    const QRegularExpressionMatch m = oneExtension.match(filter.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString withDefaultSuffix(const QString &path, const QString &filter)
{
    const QString suffix = defaultSuffixOf(filter);
    // Returns the path unchanged when it is empty, already has a suffix, or the filter gives none.
    // With "*.cfg", "/tmp/x" and "/tmp/x." both become "/tmp/x.cfg", and "/tmp/x.txt" stays as it
    // is.
    if (path.isEmpty() || suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path.endsWith(QLatin1Char('.')) ? path + suffix : path + QLatin1Char('.') + suffix;
}

QString getSaveFileNameWithSuffix(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                  bool *declined)
{
    if (declined)
        *declined = false;
    const QString chosen = seam().getSaveFileName(parent, caption, dir, filter);
    const QString path = withDefaultSuffix(chosen, filter);
    // Only a path changed here is checked. An existing file under the added suffix is replaced
    // only if the operator agrees; declining returns an empty path and sets *declined, unlike a
    // plain cancel.
    if (path != chosen && QFileInfo::exists(path) && !confirmReplace(parent, caption, path)) {
        if (declined)
            *declined = true;
        return QString();
    }
    return path;
}

bool confirmReplace(QWidget *parent, const QString &title, const QString &path)
{
    QMessageBox box(QMessageBox::Warning, title,
                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default, so the headless default answer never replaces a file.
    box.setDefaultButton(QMessageBox::No);
    return seam().execBox(box) == QMessageBox::Yes;
}

QString Seam::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void Seam::openUrl(const QUrl &url, QObject *context, std::function<void()> failed)
{
    // Qt starts xdg-open detached and reports success even when it then finds no program for
    // the page; watching it lets the operator be told.
    if (url.isLocalFile() && !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        openWith(QStringLiteral("xdg-open"), url, context, std::move(failed));
        return;
    }
    // Other URLs, or no xdg-open, go to Qt; a refusal there posts the failure callback instead of
    // calling it in place.
    if (!QDesktopServices::openUrl(url) && failed)
        QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(failed),
                                  Qt::QueuedConnection);
}

QProcess *openWith(const QString &opener, const QUrl &url, QObject *context, std::function<void()> failed)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The report is queued on the context: a box shown for it never runs inside QProcess's
    // signals, and nothing is reported to a context that has gone.
    const QPointer<QObject> guard(context);
    // Kept apart from the guard, so a context that was given and has since gone can be told from
    // one never given.
    const bool guarded = context != nullptr;
    auto report = [guard, guarded, failed]() {
        if (!failed || (guarded && !guard))
            return;
        QMetaObject::invokeMethod(guarded ? guard.data() : QCoreApplication::instance(), failed,
                                  Qt::QueuedConnection);
    };
    // Deleting a QProcess kills its program, the operator's browser maybe: it is released once the
    // program has ended, and outlives this one if it has to.
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, report](int exitCode, QProcess::ExitStatus status) {
                         // A crash or a non-zero exit counts as failure; a clean exit reports
                         // nothing.
                         if (status != QProcess::NormalExit || exitCode != 0)
                             report();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;             // a crash ends with finished() as well
        report();
        process->deleteLater();
    });
    // Local files are passed as paths, other URLs as text.
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    return process;
}

int Seam::runProcess(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Waits without limit for the start; a program that cannot start gives -2.
    if (!process.waitForStarted(-1))
        return -2;
    // On a timeout with the program still running, it is killed and waited for, so none outlives
    // the call, and ProcessTimedOut is returned. A crash gives -1, otherwise the exit code.
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        return ProcessTimedOut;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

Seam &seam()
{
    static Seam defaultSeam;
    Seam *s = current();
    // The default is built on first use and lives until the program ends.
    return s ? *s : defaultSeam;
}

void setSeam(Seam *s)
{
    current() = s;
}

int showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    return seam().execBox(box);
}

bool askYesNo(QWidget *parent, const QString &title, const QString &text, const ConfirmationLog &log,
              DefaultAnswer defaultAnswer)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(defaultAnswer == DefaultAnswer::Yes ? yes : no);
    // The returned code is not used: only a click on the Yes button confirms, and any other way
    // the box closes counts as No.
    seam().execBox(box);
    const bool confirmed = box.clickedButton() == yes;
    // Without a write callback nothing is logged; each answer logs its own code and source.
    if (log.write) {
        if (confirmed)
            log.write(log.yesCode, log.yesSource, QString::fromUtf8("Оператор подтвердил действие"));
        else
            log.write(log.noCode, log.noSource, QString::fromUtf8("Оператор отменил действие"));
    }
    return confirmed;
}

QAbstractButton *defaultAnswerButton(QMessageBox &box)
{
    // An explicit default wins, then the first button in accept or yes role, then the first
    // button, then null for a box without buttons.
    if (QAbstractButton *b = box.defaultButton())
        return b;
    const QList<QAbstractButton *> buttons = box.buttons();
    for (QAbstractButton *b : buttons) {
        const QMessageBox::ButtonRole role = box.buttonRole(b);
        if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole)
            return b;
    }
    return buttons.isEmpty() ? nullptr : buttons.first();
}

} // namespace platform
