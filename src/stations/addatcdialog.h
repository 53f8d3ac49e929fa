#ifndef ADDATCDIALOG_H
#define ADDATCDIALOG_H

#include <QDialog>
#include <QList>

class ATC;
class QKeyEvent;
class QWidget;

namespace Ui {
class ADDATCDIALOG;
}

// Modal dialog entering a new station (its id is "0") or editing one in place.
// Checks the input, asks for confirmation, logs every step and writes the station
// only when every check passed.
class ADDATCDIALOG : public QDialog
{
    Q_OBJECT

public:
    ADDATCDIALOG(QWidget *parent, const QList<ATC *> &stations, ATC *station);
    ~ADDATCDIALOG() override;

    // Four decimal numbers: the first 1..255, the others exactly "0" or 1..255.
    static bool checkIP(const QString &text);
    bool askQuestion(const QString &title, const QString &text);

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_comboBox_ATS_type_currentIndexChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showError(const QString &text, const char *source, QWidget *focus);
    int typeForDesignation(const QString &designation) const;

    Ui::ADDATCDIALOG *ui;
    QList<ATC *> stations;
    ATC *station;
    bool addMode;
};

#endif // ADDATCDIALOG_H
