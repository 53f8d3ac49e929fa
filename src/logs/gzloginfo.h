#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui { class GZLOGINFO; }

// The result lines of an archived log read, one paragraph each; every line shown is also
// written to the operator action log.
class GZLOGINFO : public QDialog
{
    Q_OBJECT

public:
    GZLOGINFO(QWidget *parent, const QStringList &lines, const QString &title);
    ~GZLOGINFO() override;

private:
    Ui::GZLOGINFO *ui;
};
