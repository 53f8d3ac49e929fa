#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace Ui { class SENDSERVICEINFORM; }

// The service information dialog: the operator picks the kind and the file; the file is read
// once, checked against its MD5 trailer and, after a confirmation, handed over fragment by
// fragment by sendFile, then the wait window is asked for.
class SENDSERVICEINFORM : public QDialog
{
    Q_OBJECT

public:
    SENDSERVICEINFORM(QWidget *parent, const QString &title);
    ~SENDSERVICEINFORM() override;

signals:
    void sendFile(QByteArray fileConten, int firstMsgSign, int msgsCountMarker, int lastMsgSign,
                  int serviceInfoCode);
    void openProgressBar_sendFile();

private slots:
    void on_pushButton_send_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_selectFile_clicked();

private:
    int serviceInfoCode() const;
    bool askYesNo(const QString &text);

    Ui::SENDSERVICEINFORM *ui;
};
