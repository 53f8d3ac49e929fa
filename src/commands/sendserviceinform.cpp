/*
 * Lets the operator choose a service information kind and a file, then sends that file. The
 * checked radio button picks both the file filter and the code passed with every fragment. Sending
 * reads the file into memory once, checks its MD5 trailer and asks for a confirmation. It then
 * emits sendFile for each fragment of serviceinfo::fragmentPlan and one openProgressBar_sendFile
 * at the end. Every refusal or failure along the way returns before any fragment is emitted.
 */
#include "commands/sendserviceinform.h"
#include "ui_sendserviceinform.h"

#include "initServices/loglevel.h"
#include "initServices/mainlog.h"
#include "initServices/singleton.h"
#include "platform/seam.h"
#include "commands/serviceinfo.h"

#include <QMessageBox>

namespace {

constexpr int PssCode = 1;
constexpr int PaoCode = 2;
constexpr int B2bCode = 3;
constexpr int EventYes = 348;           // the operator's answers to this dialog's questions
constexpr int EventNo = 349;
constexpr int EventNoFile = 350;      // "Файл не выбран"
constexpr int EventSend = 351;        // "Передача служебной информации"
constexpr int EventNotOpened = 354;   // "Файл с прошивкой не открылся"
constexpr int EventClose = 332;       // "Закрытие окна 'Передача служебной информации'"

void log(int event, int level, const char *source, const QString &text)
{
    Singleton<MainLog>::instance()->logWrite(event, level, QString::fromUtf8(source), text, true);
}

void logNoFile()
{
    log(EventNoFile, loglevel::Error, "Filename is empty", QStringLiteral("Файл не выбран"));
}

// The title of the confirmation questions, independent of the window title given to the
// constructor.
const QString Title = QStringLiteral("Передача служебной информации");

} // namespace

SENDSERVICEINFORM::SENDSERVICEINFORM(QWidget *parent, const QString &title)
    : QDialog(parent)
    , ui(new Ui::SENDSERVICEINFORM)
{
    ui->setupUi(this);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

SENDSERVICEINFORM::~SENDSERVICEINFORM()
{
    delete ui;
}

// The B2B button is never consulted: any state other than PSS or PAO checked gives 3.
int SENDSERVICEINFORM::serviceInfoCode() const
{
    if (ui->radioButton_PSS->isChecked())
        return PssCode;
    if (ui->radioButton_PAO->isChecked())
        return PaoCode;
    return B2bCode;
}

bool SENDSERVICEINFORM::askYesNo(const QString &text)
{
    return platform::askYesNo(this, Title, text,
                              {EventYes, QStringLiteral("Push button 'Yes'"), EventNo, QStringLiteral("Push button 'No'"),
                               MainLog::actionWriter()});
}

void SENDSERVICEINFORM::on_pushButton_selectFile_clicked()
{
    // The filter follows the kind checked at the moment of the press: with PAO checked only pao*.*
    // files are offered.
    QString filter = QStringLiteral("b2b*.*");
    if (ui->radioButton_PSS->isChecked())
        filter = QStringLiteral("pss*.*");
    else if (ui->radioButton_PAO->isChecked())
        filter = QStringLiteral("pao*.*");
    const QString path = platform::seam().getOpenFileName(this, QStringLiteral("Выбрать файл"), QString(), filter);
    // A cancelled picker is only logged; the path chosen earlier stays in the line edit.
    if (path.isEmpty()) {
        logNoFile();
        return;
    }
    ui->lineEdit_fileNameForSend->setText(path);
}

void SENDSERVICEINFORM::on_pushButton_send_clicked()
{
    log(EventSend, loglevel::Info, "Start sending service info", QStringLiteral("Передача служебной информации"));
    const QString path = ui->lineEdit_fileNameForSend->text();
    if (path.isEmpty()) {
        platform::showMessage(this, QMessageBox::Warning, QStringLiteral("Внимание"), QStringLiteral("Файл не выбран"));
        logNoFile();
        return;
    }
    // Read once: the bytes that pass the check are the bytes sent.
    QByteArray content;
    // This also fails for files above MaxFileSize and for short reads; content is then empty and
    // nothing is sent.
    if (!serviceinfo::readWhole(path, content)) {
        log(EventNotOpened, loglevel::Error, "Filename is not open", QStringLiteral("Файл с прошивкой не открылся"));
        return;
    }
    // The trailer stays in content, and the fragments below cover content.size(), so the trailer
    // is sent along with the body.
    if (!serviceinfo::trailerMatches(content)) {
        platform::showMessage(this, QMessageBox::Warning, QStringLiteral("Внимание"),
                              QStringLiteral("Контрольная сумма файла с прошивкой не совпала"));
        return;
    }
    if (!askYesNo(QStringLiteral("Начать передачу служебной информации?")))
        return;

    // The kind is read after the confirmation, so a radio button changed after the file was picked
    // decides the code.
    const int code = serviceInfoCode();
    // A 40000-byte file gives fragments at 0, 15000 and 30000 with sizes 15000, 15000 and 10000,
    // and count markers 0, 1 and 2; only the first carries firstMsgSign 1 and only the last
    // carries lastMsgSign 1.
    for (const serviceinfo::Fragment &f : serviceinfo::fragmentPlan(content.size()))
        emit sendFile(content.mid(f.offset, f.size), f.firstMsgSign, f.msgsCountMarker, f.lastMsgSign, code);
    // The wait window is asked for only once every fragment has been emitted.
    emit openProgressBar_sendFile();
}

void SENDSERVICEINFORM::on_pushButton_close_clicked()
{
    log(EventClose, loglevel::Info, "Close send service info", QStringLiteral("Закрытие окна 'Передача служебной информации'"));
    // "No" keeps the dialog open; the close press is logged either way.
    if (askYesNo(QStringLiteral("Закрыть?")))
        reject();
}
