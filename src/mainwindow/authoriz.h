#pragma once

#include <QByteArray>
#include <QDialog>

namespace Ui { class AUTHORIZ; }

// Login dialog: turns the user name and password into the login digest and hands it out.
class AUTHORIZ : public QDialog
{
    Q_OBJECT

public:
    // Every request carries the digest behind a one-byte count, and the digest ends
    // with the 16 MD5 bytes: the name's UTF-8 form may take at most 255 - 16 bytes.
    static constexpr int maxUserNameBytes = 255 - 16;

    AUTHORIZ(QWidget *parent, const QString &title);
    ~AUTHORIZ() override;

    // The digest: the name's UTF-8 bytes, then the raw MD5 of the password's Windows-1251 bytes.
    static QByteArray makeSvertka(const QString &userName, const QString &password);

signals:
    void authorization_signal(QByteArray svertka);

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_ok_clicked();

private:
    bool questionYesNo(const QString &title, const QString &text);
    void showError(const QString &text);

    Ui::AUTHORIZ *ui;
};
