#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "commands/readingview.h"
#include "commands/wanstatistics.h"

namespace Ui { class readsspdstatistic; }

// The WAN port statistics dialog: "Выполнить" reads the statistics part by part into the
// text view; every reading appends below the earlier ones.
class readsspdstatistic : public QDialog
{
    Q_OBJECT

public:
    explicit readsspdstatistic(QWidget *parent = nullptr);
    ~readsspdstatistic() override;

    // One answer (the whole frame, CRC included).
    void takeStatisticSSPD(QByteArray msg);
    // Appends the lines of one 42-byte record.
    void parseStatRecord(const QByteArray &record);

    // The reading on its way is not to be trusted (its answers were in doubt): its lines leave
    // the view, and `why` takes their place.
    void dropReading(const QString &why);
    // The operator cancelled the reading on its way: its parts still on their way are shown, and
    // "Выполнить" then starts the view of the new reading without them, unless the reading came
    // to its end meanwhile (then it stays, as every finished reading does).
    void cancelReading() { rows.cancel(); }

    QString text() const;           // the view's plain text

signals:
    void sendReqquest(int msgCount);
    void openProgressBar();
    void allReading(QString msg);

private slots:
    void on_pushButton_request_clicked();
    void on_pushButton_close_clicked();

private:
    void appendLines(const QStringList &lines);

    Ui::readsspdstatistic *ui;
    wanstatistics::Reading reading;
    readingview::Rows rows;         // the lines of the reading on its way
};
