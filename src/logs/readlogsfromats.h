#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

namespace Ui { class READLOGSFROMATS; }

// The log request dialog: which log of the current station, over which range, with which
// record levels. It never touches the link: a confirmed request is emitted as signals (the
// request itself last) and the dialog is accepted. Built for one use by a read command in
// one of the modes of logs::LogReadMode.
class READLOGSFROMATS : public QDialog
{
    Q_OBJECT

public:
    READLOGSFROMATS(QWidget *parent, int mode, const QString &atsName);
    ~READLOGSFROMATS() override;

    int levelFilterMask() const;
    QString levelFilterText() const;

signals:
    void writeMsgInMainATSLog(int msgLevel, QString msg, QString ReadingLogName);
    void setLastTimeRequest(QString timeRequestAndFilter);
    void htmlLogName(QString filename);
    void needSelectFoldertoSaveLog(QString curLogName, int bitMsk);
    void sendMessage(QString logName, QByteArray firstTime, QByteArray secondTime, int recNumbr, int logFilter, int bitmask);
    void sendDateListForBINGZIP(QList<QDateTime> dateList);
    void insertLogInf(QString logName, int recNumb, int filter);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_checkBox_gzip_clicked(bool checked);
    void on_comboBox_2_currentIndexChanged(QString title);

private:
    QList<bool> tickedLevels() const;
    bool confirmRequest();

    QDateTime stationTime;
    Ui::READLOGSFROMATS *ui;
    QString atsName;
    bool perDay = false;
    int bitmask = 0;
    bool currentDay = false;
    QStringList basicLogKinds;
    QStringList gzipLogKinds;
};
