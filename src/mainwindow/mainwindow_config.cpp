// Configuration slots: each forwards to the configuration transfer.

#include "mainwindow/mainwindow.h"

#include "config/configtransfer.h"

// Wired to action_2, which setActionsByWorkMode always enables. What the transfer may then read or
// write is set separately through setExchangeAllowed from the current work mode.
void MAINWINDOW::pushButton_clicked()
{
    configTransfer->pushButton_clicked();
}

void MAINWINDOW::openProgressBar_Slot()
{
    configTransfer->openProgressBar_Slot();
}

void MAINWINDOW::openProgressBar_Slot_sendConfigDATS()
{
    configTransfer->openProgressBar_Slot_sendConfigDATS();
}

void MAINWINDOW::sendReqqConfigDATS()
{
    configTransfer->sendReqqConfigDATS();
}

void MAINWINDOW::getConfigReadedFromDATS_slot()
{
    configTransfer->getConfigReadedFromDATS_slot();
}

void MAINWINDOW::insertAllSetInfo(int configIndex, int signCurConfig)
{
    configTransfer->insertAllSetInfo(configIndex, signCurConfig);
}

void MAINWINDOW::insertSetInfo(int configIndex, int signCurConfig, QString componentName)
{
    configTransfer->insertSetInfo(configIndex, signCurConfig, componentName);
}

// The marker goes to the transfer unchanged; the transfer alone decides whether another settings
// request follows.
void MAINWINDOW::TakeAllSettStatusMarker(quint8 signFirstReq)
{
    configTransfer->TakeAllSettStatusMarker(signFirstReq);
}

void MAINWINDOW::sendParamByteArray(QString curComponentName, QString curParamName, QByteArray curParamValue, int serviceBlock)
{
    configTransfer->sendParamByteArray(curComponentName, curParamName, curParamValue, serviceBlock);
}

void MAINWINDOW::sendParamByteArrayFast(int firstMsgSign, QByteArray curParamValue)
{
    configTransfer->sendParamByteArrayFast(firstMsgSign, curParamValue);
}
