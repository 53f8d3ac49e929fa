/*
 * Runs the login dialog. OK checks that the user name is not empty and that its UTF-8 form fits
 * maxUserNameBytes, logs the attempt and asks for confirmation. On Yes it emits the makeSvertka
 * digest and accepts the dialog. Close also asks before it rejects. Both questions go through
 * platform::askYesNo with this file's Yes and No event codes.
 */
#include "mainwindow/authoriz.h"

#include "initServices/loglevel.h"
#include "ui_authoriz.h"

#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"

#include <QCryptographicHash>
#include <QMessageBox>
#include <QTextCodec>

namespace {
const int eventNameEmpty = 336;
const int eventClose = 337;
const int eventYes = 338;
const int eventNo = 339;
const int eventTryAuth = 340;

// Every action entry is written to the main log with the final flag set to true.
void logAction(int code, int level, const QString &source, const QString &message)
{
    Singleton<MainLog>::instance()->logWrite(code, level, source, message, true);
}
}

AUTHORIZ::AUTHORIZ(QWidget *parent, const QString &title)
    : QDialog(parent)
    , ui(new Ui::AUTHORIZ)
{
    ui->setupUi(this);
    setWindowTitle(tr(title.toUtf8().constData()));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

AUTHORIZ::~AUTHORIZ()
{
    delete ui;
}

QByteArray AUTHORIZ::makeSvertka(const QString &userName, const QString &password)
{
    // Stations hash the password in its one-byte Cyrillic form, whatever the locale is.
    QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251");
    // Without the codec, toLatin1 turns each Cyrillic character into '?', so the password hashes
    // to a different digest.
    const QByteArray passwordBytes = cp1251 ? cp1251->fromUnicode(password) : password.toLatin1();
    // There is no separator: the name is whatever comes before the last 16 bytes. For example, the
    // name "ivan" gives 4 name bytes plus 16 MD5 bytes, 20 bytes in all.
    return userName.toUtf8()
           + QCryptographicHash::hash(passwordBytes, QCryptographicHash::Md5);
}

void AUTHORIZ::on_pushButton_ok_clicked()
{
    const QString userName = ui->lineEdit_UserName->text();
    if (userName.isEmpty()) {
        showError(tr("Не введено имя пользователя!"));
        logAction(eventNameEmpty, loglevel::Error, QStringLiteral("User name in auth is empty"),
                  tr("Поле 'Имя пользователя' не заполнено"));
        ui->lineEdit_UserName->setFocus();
        return;
    }
    // A longer name would overflow the digest's one-byte count in every request.
    if (userName.toUtf8().size() > maxUserNameBytes) {
        showError(tr("Имя пользователя слишком длинное!\n"
                     "Допустимо не более %1 байт в кодировке UTF-8.").arg(maxUserNameBytes));
        logAction(eventNameEmpty, loglevel::Error, QStringLiteral("User name in auth is too long"),
                  tr("Поле 'Имя пользователя' слишком длинное"));
        ui->lineEdit_UserName->setFocus();
        return;
    }

    logAction(eventTryAuth, loglevel::Info, QStringLiteral("Try to auth"), tr("Попытка авторизации"));
    // On No the dialog stays open with both fields as they were.
    if (!questionYesNo(tr("Авторизация"), tr("Подключиться?")))
        return;

    emit authorization_signal(makeSvertka(userName, ui->lineEdit_password->text()));
    accept();
}

void AUTHORIZ::on_pushButton_close_clicked()
{
    logAction(eventClose, loglevel::Info, QStringLiteral("Close auth window"),
              tr("Закрытие окна 'Авторизация'"));
    // On No the dialog stays open.
    if (questionYesNo(tr("Авторизация"), tr("Закрыть?")))
        reject();
}

bool AUTHORIZ::questionYesNo(const QString &title, const QString &text)
{
    // askYesNo gets the question together with the event codes and source texts for each answer
    // and the main log's action writer.
    return platform::askYesNo(this, title, text,
                              {eventYes, QStringLiteral("Push button 'Yes'"), eventNo,
                               QStringLiteral("Push button 'No'"), MainLog::actionWriter()});
}

void AUTHORIZ::showError(const QString &text)
{
    platform::showMessage(this, QMessageBox::Warning, tr("Ошибка"), text);
}
