#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

namespace Ui { class deletelogs; }

// Deleting one day of one of the station's three logs, on the station. Each confirmed press of
// "Удалить" emits one request; the dialog stays open for further days.
class deletelogs : public QDialog
{
    Q_OBJECT

public:
    explicit deletelogs(QWidget *parent = nullptr);
    ~deletelogs() override;

signals:
    void sendRequestForDel(QString logName, QDate dateForDel);

private slots:
    void on_pushButton_request_clicked();
    void on_pushButton_close_clicked();

private:
    bool askYesNo(QWidget *parent, const QString &title, const QString &text);

    Ui::deletelogs *ui;
};
