#include "logs/gzloginfo.h"
#include "ui_gzloginfo.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"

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
    MainLog *log = Singleton<MainLog>::instance();
    const QString source = QStringLiteral("gzloginfo Msg");
    if (lines.isEmpty()) {
        const QString empty = tr("Журнал пуст");
        log->logWrite(eventLine, loglevel::Info, source, empty, true);
        qDebug() << "LOG IS EMPTY";
        ui->textEdit->setText(empty);
        return;
    }
    for (const QString &line : lines) {
        log->logWrite(eventLine, loglevel::Info, source, line, true);
        ui->textEdit->append(line);
    }
}

GZLOGINFO::~GZLOGINFO()
{
    delete ui;
}
