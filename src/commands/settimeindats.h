#pragma once

#include <QDialog>
#include <QString>

namespace Ui { class SETTIMEINDATS; }
class QCloseEvent;
class QTimer;

// Confirmation of setting a station's clock: shows, once a second, the time the station will
// receive in its own zone; accepted only when the workstation's clock is past 2015.
class SETTIMEINDATS : public QDialog
{
    Q_OBJECT

public:
    SETTIMEINDATS(QWidget *parent, QString stationId, int stationTimeZone, bool NTPResetFlag, uint rezTime);
    ~SETTIMEINDATS() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void slotOutputSYTime();
    void on_pushButton_yes_clicked();
    void on_pushButton_no_clicked();

private:
    Ui::SETTIMEINDATS *ui;
    QTimer *timer = nullptr;
    int stationTimeZone;
    uint clockShift;
    QString stationId;
};
