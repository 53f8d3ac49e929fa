#include "config/configdats.h"

#include "config/configdatsform.h"

// The buttons that move a configuration between the form, files and the station. Collecting,
// applying, the file format and the transfer build on these entry points.

void CONFIGDATS::on_pushButton_2_clicked()
{
}

void CONFIGDATS::on_pushButton_3_clicked()
{
}

void CONFIGDATS::on_pushButton_4_clicked()
{
}

// Asks the main window to read the station's configuration; a cancel of the wait window during the
// request (cancelReadFromDATS) stops the read before the wait window opens again.
void CONFIGDATS::on_pushButton_5_clicked()
{
    receivedComponents.clear();
    receivedNames.clear();
    receivedValues.clear();
    emit insertAllSettingsInfo_inMainWindow(0, 0);
    emit sendReqConfigDATS();
    if (readCancelled)
        return;
    emit openProgressBar();
    emit getConfigReadedFromDATS();
}

void CONFIGDATS::slotAutoReadConfigTimer()
{
    if (ui->pushButton_5->isEnabled())
        on_pushButton_5_clicked();
}
