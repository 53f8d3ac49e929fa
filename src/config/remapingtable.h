#pragma once

#include <QDialog>

namespace Ui {
class REMAPINGTABLE;
}

// Read-only reference of a type-103 station's telephone-set ports: which FXS channel each port
// carries, on which connector and pins. Other station types get the headers and no rows. The
// configuration window creates it hidden and shows it beside itself; it is never refilled.
class REMAPINGTABLE : public QDialog
{
    Q_OBJECT

public:
    REMAPINGTABLE(QWidget *parent, int stationType);
    ~REMAPINGTABLE() override;

private:
    Ui::REMAPINGTABLE *ui;
};
