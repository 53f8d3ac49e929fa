/*
 * Builds the configuration window from one frame form and nine page forms. Each page is set up
 * inside one of the frame's tab pages, so the frame must be built first. Keyboard order, starting
 * selections and the by-name slot connections come only after every widget exists. retranslateUi
 * repeats the same frame-then-pages sequence on the widgets already built.
 */
#include "config/configdatsform.h"

#include <QDialog>
#include <QMetaObject>

void Ui_CONFIGDATS::setupUi(QDialog *window)
{
    Ui_ConfigDatsFrame::setupUi(window);
    Ui_ConfigSipPage::setupUi(tab);
    Ui_ConfigPortsPage::setupUi(tab_4);
    Ui_ConfigSubscribersPage::setupUi(tab_2);
    Ui_ConfigStationPage::setupUi(tab_5);
    Ui_ConfigPaoPage::setupUi(tab_8);
    Ui_ConfigEchoPage::setupUi(tab_10);
    Ui_ConfigSecretaryPage::setupUi(tab_6);
    Ui_ConfigConferencePage::setupUi(tab_7);
    Ui_ConfigUsersPage::setupUi(tab_3);
    setFocusChain();
    // The starting selections are set only once all pages are built. tabWidget_4 opens on its
    // third tab and comboBox_SLIC_type on its third entry; the values are kept as given.
    tabWidget->setCurrentIndex(0);
    tabWidget_2->setCurrentIndex(0);
    tabWidget_4->setCurrentIndex(2);
    comboBox_ATCTimeShift->setCurrentIndex(0);
    comboBox_SLIC_type->setCurrentIndex(2);
    // This runs last because connectSlotsByName looks up each on_<object>_<signal> slot's object
    // among the window's children. If it ran before a page was set up, that page's slots would
    // stay unconnected.
    QMetaObject::connectSlotsByName(window);
}

// Each part translates its own widgets in place. Nothing is rebuilt, so the page pointers built by
// setupUi stay valid.
void Ui_CONFIGDATS::retranslateUi(QDialog *window)
{
    Ui_ConfigDatsFrame::retranslateUi(window);
    Ui_ConfigSipPage::retranslateUi(tab);
    Ui_ConfigPortsPage::retranslateUi(tab_4);
    Ui_ConfigSubscribersPage::retranslateUi(tab_2);
    Ui_ConfigStationPage::retranslateUi(tab_5);
    Ui_ConfigPaoPage::retranslateUi(tab_8);
    Ui_ConfigEchoPage::retranslateUi(tab_10);
    Ui_ConfigSecretaryPage::retranslateUi(tab_6);
    Ui_ConfigConferencePage::retranslateUi(tab_7);
    Ui_ConfigUsersPage::retranslateUi(tab_3);
}

// Links the listed widgets pairwise with QWidget::setTabOrder, so Tab moves through them in list
// order. A widget missing from the list keeps Qt's default place in the order.
void Ui_CONFIGDATS::setFocusChain()
{
    QWidget *const chain[] = {
        tabWidget, pushButton_help, pushButton_6, pushButton_3, pushButton_4, pushButton_2, pushButton_5,
        pushButton, tabWidget_2, lineEdit, lineEdit_SSPD_mask, lineEdit_SSPD_gateway, lineEdit_2, lineEdit_5,
        lineEdit_3, checkBox_4, lineEdit_SPD_MAC, tableWidget, lineEdit_4, lineEdit_6, lineEdit_7,
        pushButton_addF, pushButton_delF, tableWidget_3, tableWidget_5, tabWidget_4, tableWidget_8,
        tableWidget_9, tableWidget_15, spinBox_2, checkBox_2, checkBox_8, checkBox_9, checkBox_10,
        checkBox_11, checkBox_12, checkBox_13, spinBox_3, checkBox_17, checkBox_19, checkBox_16,
        checkBox_20, checkBox_18, checkBox_15, checkBox_14, lineEdit_ATSAdr, comboBox_ATCTimeShift,
        lineEdit_SerialMsg_Size, lineEdit_NTPServer1, lineEdit_NTPServer2, lineEdit_NTPUpdateTimer, spinBox,
        checkBox_31, checkBox_33, checkBox_30, checkBox_34, checkBox_32, checkBox_29, checkBox_28,
        lineEdit_SNMP_Name, lineEdit_SNMP_Location, checkBox, spinBox_ATCRegRestart, spinBox_ATCTimeWaitHook,
        lineEdit_19, lineEdit_17, lineEdit_68, lineEdit_18, checkBox_36, lineEdit_UA_IP_ADDR,
        lineEdit_UA_IP_PORT, spinBox_SLIC_DIAL_TIMEOUT, spinBox_SLIC_DIAL_NUMBER_COUNT,
        radioButton_SLIC_DIAL_FINISH_BUTTON_1, radioButton_SLIC_DIAL_FINISH_BUTTON_2, tableWidget_2,
        EchoCtrlPorts_FXS, checkBox_35, checkBox_3, lineEdit_B2B_SIP_SERVER_IP, lineEdit_B2B_SIP_SERVER_NAME,
        lineEdit_B2B_SIP_SERVER_PORT, lineEdit_B2B_DISA_UA_IP, lineEdit_B2B_DISA_UA_PORT,
        lineEdit_B2B_DISA_UA_LOGIN, lineEdit_B2B_DISA_UA_PASSWORD, lineEdit_B2B_DISA_SECRETARY_NUMBER,
        tableWidget_user, lineEdit_UserName, lineEdit_UserPass, pushButton_addUser, pushButton_delUser};
    // Chained through the focus proxies (a tab widget's tab bar, a spin box's field): ordering a
    // tab widget itself would move its whole page range and cut the chain in two where a table on
    // one of its pages follows it.
    const auto node = [](QWidget *w) { return w->focusProxy() ? w->focusProxy() : w; };
    // The count comes from the array itself, so a widget added to the list needs no other change.
    // n widgets give n-1 links.
    const int n = int(sizeof chain / sizeof chain[0]);
    // Starting at 1 pairs each widget with the one before it. An empty or one-element list makes
    // no links.
    for (int i = 1; i < n; ++i)
        QWidget::setTabOrder(node(chain[i - 1]), node(chain[i]));
}
