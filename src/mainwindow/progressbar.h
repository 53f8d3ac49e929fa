#pragma once

#include <QDialog>

namespace Ui { class ProgressBar; }
class QKeyEvent;
class QLabel;

// The one modal wait dialog, reused by every long station operation.
class ProgressBar : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);
    ~ProgressBar() override;

    void clearLabels();
    void setFinished(bool finished);
    void resetBar();
    void resetAndSetRange(int min, int max);
    void setLabel1Text(const QString &text);
    void setLabel2Text(const QString &text);
    void setLabel3Text(const QString &text);
    void setLabel4Text(const QString &text);
    void setLabel5Text(const QString &text);
    void setProgressValue(int value);
    // The operation shown ended without completing: "Готово" does not log it as completed.
    // Cleared by resetBar.
    void setInterrupted(bool isInterrupted) { operationInterrupted = isInterrupted; }
    // The operation shown stopped before its end: finished and interrupted, the bar left where
    // it stopped (a busy bar stands still as it was). Cleared by resetBar.
    void setStopped();

signals:
    void cancelSending(QString msg);
    void closingProgBar();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void cancelOperation();
    void finishOperation();

    Ui::ProgressBar *ui;
    // A busy bar that stopped, as it was then, in the bar's place: the style would animate the
    // bar itself for as long as it shows.
    QLabel *stoppedBar = nullptr;
    // Not named "finished": that would hide QDialog::finished(int) in this class.
    bool operationFinished = false;
    bool operationInterrupted = false;
};
