#pragma once

#include "ui_configdats.h"
#include "ui_configdats_conference.h"
#include "ui_configdats_echo.h"
#include "ui_configdats_pao.h"
#include "ui_configdats_ports.h"
#include "ui_configdats_secretary.h"
#include "ui_configdats_sip.h"
#include "ui_configdats_station.h"
#include "ui_configdats_subscribers.h"
#include "ui_configdats_users.h"

class QDialog;

// The configuration window's form. Designer keeps one .ui per tab page (src/forms/configdats*.ui);
// this facade puts them together so that every widget is reached by its objectName,
// ui->lineEdit_SPD_MAC, wherever it lives. The pages' forms are generated without automatic
// connections: setupUi binds the window's on_<object>_<signal> slots once, after every page exists.
class Ui_CONFIGDATS : public Ui_ConfigDatsFrame,
                      public Ui_ConfigSipPage,
                      public Ui_ConfigPortsPage,
                      public Ui_ConfigSubscribersPage,
                      public Ui_ConfigStationPage,
                      public Ui_ConfigPaoPage,
                      public Ui_ConfigEchoPage,
                      public Ui_ConfigSecretaryPage,
                      public Ui_ConfigConferencePage,
                      public Ui_ConfigUsersPage
{
public:
    // Builds the frame and the nine pages, sets the focus chain, selects the starting tabs and
    // binds the slots by name.
    void setupUi(QDialog *window);
    void retranslateUi(QDialog *window);

private:
    void setFocusChain();
};

namespace Ui {
class CONFIGDATS : public Ui_CONFIGDATS {};
} // namespace Ui
