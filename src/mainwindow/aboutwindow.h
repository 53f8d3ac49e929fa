#pragma once

#include <QDialog>

namespace Ui { class AboutWindow; }

// "О программе": designation, maker, build stamp and revisions.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);
    ~AboutWindow() override;

private slots:
    void on_pushButton_clicked();

private:
    Ui::AboutWindow *ui;
};
