#pragma once

#include <QDialog>
#include <QString>

namespace Ui { class ChangeWorkModeDATS; }

// The station work mode dialog: the operator picks one of the modes 2, 3 and 4, confirms it
// and the chosen mode leaves by sendMessage.
class ChangeWorkModeDATS : public QDialog
{
    Q_OBJECT

public:
    ChangeWorkModeDATS(QWidget *parent, int currentMode, QString atsName);
    ~ChangeWorkModeDATS() override;

signals:
    void sendMessage(int newMode);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_radioButton_clicked(bool checked);
    void on_radioButton_2_clicked(bool checked);
    void on_radioButton_3_clicked(bool checked);

private:
    int checkedMode() const;        // 0 when no mode is checked
    void updateSetButton();

    Ui::ChangeWorkModeDATS *ui;
    QString atsName;
    int currentMode;
};

// The dialog's Yes/No question ("Да" default, "Нет"), a warning or a plain question; the
// answer goes to the operator action log. True only for "Да".
bool warningYesNo(QWidget *parent, const QString &title, const QString &text, bool warning);
