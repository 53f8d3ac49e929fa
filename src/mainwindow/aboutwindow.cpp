/*
 * Sets up the about dialog: the designer form is built, the window keeps only its title bar, and
 * labels get the logo, this file's build date and time, the fixed component revisions and the
 * application version. The Close button writes a main-log entry before the dialog closes.
 */
#include "mainwindow/aboutwindow.h"

#include "initServices/loglevel.h"
#include "ui_aboutwindow.h"

#include "initServices/mainlog.h"
#include "initServices/singleton.h"

#include <QCoreApplication>
#include <QPixmap>

namespace {
const int eventClose = 204;
// Revisions of the program's components, shown as they stand.
const int revisions[] = {5, 6, 6, 6};
}

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutWindow)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    ui->logoPO->setPixmap(QPixmap(QStringLiteral(":/icon.png")));
    // __DATE__ and __TIME__ are fixed when this file is compiled, so the stamp changes only when
    // this file is rebuilt.
    ui->label_6->setText(QStringLiteral("%1 %2").arg(QStringLiteral(__DATE__), QStringLiteral(__TIME__)));
    ui->label_11->setText(QStringLiteral("%1, %2, %3, %4")
                              .arg(revisions[0]).arg(revisions[1]).arg(revisions[2]).arg(revisions[3]));
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version shows a fixed text instead of a blank label.
    ui->label_8->setText(version.isEmpty() ? tr("бн") : version);
}

AboutWindow::~AboutWindow()
{
    delete ui;
}

void AboutWindow::on_pushButton_clicked()
{
    Singleton<MainLog>::instance()->logWrite(eventClose, loglevel::Info, QStringLiteral("Push button 'Close'"),
                                             tr("Закрытие окна 'О программе'"), true);
    close();
}
