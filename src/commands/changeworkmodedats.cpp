/*
 * The station work mode dialog. The constructor checks the radio button of the station's current
 * mode, and each radio click works out again whether the set button may be pressed. Pressing it
 * finds the checked mode in Choices and logs the choice. It then asks a Yes/No question, and only
 * "Да" emits sendMessage with the mode, accepts the dialog and shows that the request was sent.
 */
#include "commands/changeworkmodedats.h"
#include "ui_changeworkmodedats.h"

#include "initServices/mainlog.h"
#include "platform/seam.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// Modes 2, 3 and 4 belong to radioButton, radioButton_2 and radioButton_3 in that order;
// checkedMode gives 0 when none is checked.
constexpr int SetupMode = 2;
constexpr int WorkMode = 3;
constexpr int EndMode = 4;
constexpr int EventYes = 181;     // "Оператор подтвердил действие"
constexpr int EventNo = 182;      // "Оператор отменил действие"

// One row per mode: its log event code, the English source text, the logged Russian text, whether
// the question box is a warning, and the question.
struct ModeChoice {
    int mode;
    int event;
    const char *source;
    const char *text;           // %1: station number
    bool warning;
    const char *question;
};

// on_pushButton_clicked looks through these rows for the checked mode; a mode without a row does
// nothing.
const ModeChoice Choices[] = {
    {SetupMode, 178, "Select work mode 'Config and diagnostic mode'",
     "Установка режима настройки и диагностики ЦАТС %1", true,
     "При установке режима настройки и диагностики,\nбудет остановлена работа блока ЦАТС и прекращена\n"
     "связь между абонентами ЦАТС!\n\n Вы уверены? "},
    {WorkMode, 179, "Select work mode 'Basic work'", "Установка режима основной работы ЦАТС %1", false,
     "Установить режим основной работы ?"},
    {EndMode, 180, "Select work mode 'End work'", "Установка режима завершения работы ЦАТС %1", true,
     "При установке режима завершения работы,\nбудет завершена работа блока ЦАТС!\n\nВы уверены? "},
};

} // namespace

bool warningYesNo(QWidget *parent, const QString &title, const QString &text, bool warning)
{
    // Buttons are added by hand for the captions "Да" and "Нет", and "Да" is the default.
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    platform::seam().execBox(box);
    // A box closed without pressing "Да" counts, and is logged, as "Нет".
    if (box.clickedButton() == yes) {
        MainLog::writeAction(EventYes, QStringLiteral("Are you sure - Yes"), QStringLiteral("Оператор подтвердил действие"));
        return true;
    }
    MainLog::writeAction(EventNo, QStringLiteral("Are you sure - No"), QStringLiteral("Оператор отменил действие"));
    return false;
}

ChangeWorkModeDATS::ChangeWorkModeDATS(QWidget *parent, int currentMode, QString atsName)
    : QDialog(parent)
    , ui(new Ui::ChangeWorkModeDATS)
    , atsName(std::move(atsName))
    , currentMode(currentMode)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    switch (currentMode) {
    case SetupMode:
        ui->radioButton->setChecked(true);
        break;
    case WorkMode:
        ui->radioButton_2->setChecked(true);
        break;
    // With end mode current, the other modes are disabled, so the set button can never be enabled
    // from here.
    case EndMode:
        ui->radioButton_3->setChecked(true);
        ui->radioButton->setEnabled(false);
        ui->radioButton_2->setEnabled(false);
        break;
    default:            // another mode: nothing is checked until the operator picks one
        break;
    }
    updateSetButton();
    setWindowTitle(QStringLiteral("Установка режима работы ЦАТС %1").arg(this->atsName));
}

ChangeWorkModeDATS::~ChangeWorkModeDATS()
{
    delete ui;
}

int ChangeWorkModeDATS::checkedMode() const
{
    if (ui->radioButton->isChecked())
        return SetupMode;
    if (ui->radioButton_2->isChecked())
        return WorkMode;
    if (ui->radioButton_3->isChecked())
        return EndMode;
    return 0;
}

void ChangeWorkModeDATS::updateSetButton()
{
    const int mode = checkedMode();
    // Example: with current mode 3 and radioButton_2 checked, mode is 3 and the button is off;
    // checking radioButton gives 2 and turns it on.
    ui->pushButton->setEnabled(mode != 0 && mode != currentMode);
}

void ChangeWorkModeDATS::on_radioButton_clicked(bool)
{
    updateSetButton();
}

void ChangeWorkModeDATS::on_radioButton_2_clicked(bool)
{
    updateSetButton();
}

void ChangeWorkModeDATS::on_radioButton_3_clicked(bool)
{
    updateSetButton();
}

void ChangeWorkModeDATS::on_pushButton_2_clicked()
{
    reject();
}

void ChangeWorkModeDATS::on_pushButton_clicked()
{
    const int mode = checkedMode();
    for (const ModeChoice &c : Choices) {
        if (c.mode != mode)
            continue;
        // Logged before the question, so a refused change still leaves its choice in the log.
        MainLog::writeAction(c.event, QString::fromUtf8(c.source), QString::fromUtf8(c.text).arg(atsName));
        const QString title = QStringLiteral("Установка режима работы ЦАТС %1").arg(atsName);
        if (!warningYesNo(this, title, QString::fromUtf8(c.question), c.warning))
            return;
        emit sendMessage(mode);
        accept();
        platform::showMessage(this, QMessageBox::Information, title,
                              QStringLiteral("Отправлен запрос на установку режима работы ЦАТС %1").arg(atsName));
        return;
    }
}
