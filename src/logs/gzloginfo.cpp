/*
 * A dialog that shows the given lines in order, one per paragraph, under the given title, and
 * writes each line to the action log. An empty list shows and logs a single empty-log notice.
 */
#include "logs/gzloginfo.h"
#include "ui_gzloginfo.h"

#include "initServices/mainlog.h"

#include <QDebug>

namespace {
constexpr int eventLine = 327;
}

GZLOGINFO::GZLOGINFO(QWidget *parent, const QStringList &lines, const QString &title)
    : QDialog(parent)
    , ui(new Ui::GZLOGINFO)
{
    ui->setupUi(this);
    setWindowTitle(title);
    const QString source = QStringLiteral("gzloginfo Msg");
    if (lines.isEmpty()) {
        const QString empty = tr("Журнал пуст");
        MainLog::writeAction(eventLine, source, empty);
        qDebug() << "LOG IS EMPTY";
        ui->textEdit->setText(empty);
        return;
    }
    for (const QString &line : lines) {
        MainLog::writeAction(eventLine, source, line);
        ui->textEdit->append(line);
    }
}

GZLOGINFO::~GZLOGINFO()
{
    delete ui;
}
