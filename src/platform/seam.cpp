#include "platform/seam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace platform {

namespace {

Seam *&current()
{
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
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Seam::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool Seam::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

int Seam::runProcess(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return -2;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

Seam &seam()
{
    static Seam defaultSeam;
    Seam *s = current();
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

bool askYesNo(QWidget *parent, const QString &title, const QString &text, const ConfirmationLog &log)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    seam().execBox(box);
    const bool confirmed = box.clickedButton() == yes;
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
