#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "commands/readingview.h"
#include "commands/sipabonents.h"

namespace Ui { class readRegistredAbonents; }

// The registered SIP subscribers dialog: "Выполнить" asks for every slot of the chosen kind
// and then for the slots still outstanding, until none is left; the subscribers are appended
// to the text view.
class readRegistredAbonents : public QDialog
{
    Q_OBJECT

public:
    readRegistredAbonents(QWidget *parent, QString stationId);
    ~readRegistredAbonents() override;

    // One answer (the whole frame, CRC included).
    void takeInfoRegistrAbonents(QByteArray frame);
    // The operator cancelled the wait: later answers of this reading are dropped, and its
    // subscribers leave the view when "Выполнить" starts the next reading (one that came to its
    // end before the cancel stays).
    void cancelReading()
    {
        reading.cancel();
        rows.cancel();
    }
    // The reading's answers are checked: it is complete.
    void readingDone();
    // The reading is not to be trusted (its answers were in doubt): it takes no more answers,
    // its subscribers leave the view, and `why` takes their place.
    void dropReading(const QString &why);
    bool moreToRead() const { return reading.isActive(); }

    QString text() const;           // the view's plain text
    QString html() const;

signals:
    void sendReqquest(int abonentsType, QByteArray abonentsMask);
    void openProgressBar();
    void allReading(QString msg);
    // The reading stopped before every slot was answered, for the reason `why`; it ends red once
    // the link has checked its answers.
    void readingFailed(QString why);

private slots:
    void on_pushButton_request_clicked();
    void on_pushButton_close_clicked();

private:
    void log(int event, int level, const char *source, const QString &text);

    Ui::readRegistredAbonents *ui;
    QString stationId;
    sipabonents::Reading reading;
    readingview::Rows rows;         // the lines of the reading on its way, its request line first
    int readingFrom = 0;            // where its subscribers begin, below that line
};
