#include "mainwindow/progressbar.h"

#include "initServices/loglevel.h"
#include "ui_progressbar.h"

#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include <QKeyEvent>
#include <QLabel>

namespace {
const int eventReady = 211;
const int eventCancel = 212;
}

ProgressBar::ProgressBar(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProgressBar)
{
    ui->setupUi(this);
    stoppedBar = new QLabel(this);
    stoppedBar->setObjectName(QStringLiteral("stoppedBar"));
    stoppedBar->hide();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowTitle(tr("Подождите..."));
}

ProgressBar::~ProgressBar()
{
    delete ui;
}

void ProgressBar::clearLabels()
{
    ui->label->clear();
    ui->label_2->clear();
    ui->label_3->clear();
    ui->label_4->clear();
    ui->label_5->clear();
}

void ProgressBar::setFinished(bool isFinished)
{
    operationFinished = isFinished;
    ui->pushButton->setEnabled(!isFinished);
    ui->pushButton_2->setEnabled(isFinished);
    if (isFinished) {
        stoppedBar->hide();
        ui->progressBar->show();
        ui->progressBar->setRange(0, 1);
        ui->progressBar->setValue(1);
    }
}

void ProgressBar::setStopped()
{
    operationFinished = true;
    operationInterrupted = true;
    ui->pushButton->setEnabled(false);
    ui->pushButton_2->setEnabled(true);
    // A bar that counts keeps its count. A busy bar knows no share done: it stands still as it
    // was, neither full nor empty, with no percentage that would claim one.
    if (ui->progressBar->maximum() == ui->progressBar->minimum() && !stoppedBar->isVisible()) {
        stoppedBar->setGeometry(ui->progressBar->geometry());
        stoppedBar->setPixmap(ui->progressBar->grab());
        stoppedBar->show();
        ui->progressBar->hide();
    }
}

void ProgressBar::resetBar()
{
    clearLabels();
    stoppedBar->hide();
    ui->progressBar->show();
    ui->progressBar->reset();
    ui->progressBar->setTextVisible(true);
    setFinished(false);
    operationInterrupted = false;
}

void ProgressBar::resetAndSetRange(int min, int max)
{
    resetBar();
    ui->progressBar->setRange(min, max);
}

void ProgressBar::setLabel1Text(const QString &text) { ui->label->setText(text); }
void ProgressBar::setLabel2Text(const QString &text) { ui->label_2->setText(text); }
void ProgressBar::setLabel3Text(const QString &text) { ui->label_3->setText(text); }
void ProgressBar::setLabel4Text(const QString &text) { ui->label_4->setText(text); }
void ProgressBar::setLabel5Text(const QString &text) { ui->label_5->setText(text); }

void ProgressBar::setProgressValue(int value)
{
    ui->progressBar->setValue(value);
    if (ui->progressBar->value() == 100)
        setFinished(true);
}

void ProgressBar::keyPressEvent(QKeyEvent *event)
{
    // Only Escape closes the dialog; Enter must not press a button behind the operator's back.
    if (event->key() != Qt::Key_Escape)
        return;
    // Once finished there is nothing left to abandon: Escape then means "Готово",
    // so a completed operation is not reported as cancelled.
    if (operationFinished)
        finishOperation();
    else
        cancelOperation();
}

void ProgressBar::on_pushButton_clicked()
{
    cancelOperation();
}

void ProgressBar::on_pushButton_2_clicked()
{
    finishOperation();
}

void ProgressBar::cancelOperation()
{
    const QString msg = tr("Оператор прервал операцию");
    Singleton<MainLog>::instance()->logWrite(eventCancel, loglevel::Info,
                                             QStringLiteral("Push button 'Cancel'"), msg, true);
    emit cancelSending(msg);
    clearLabels();
    emit closingProgBar();
    reject();
}

void ProgressBar::finishOperation()
{
    // The operation's own log entry has said why it did not complete.
    Singleton<MainLog>::instance()->logWrite(eventReady, loglevel::Info,
                                             QStringLiteral("Push button 'Ready'"),
                                             operationInterrupted ? tr("Операция прервана") : tr("Операция завершена"),
                                             true);
    clearLabels();
    emit closingProgBar();
    accept();
}
