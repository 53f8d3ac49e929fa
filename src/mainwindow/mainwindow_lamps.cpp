// Indicator lamps: the current station's 38 lamps drawn as dots, blinking on a 250 ms tick.

#include "mainwindow/mainwindow.h"

#include "stations/atc.h"

#include <QLabel>

namespace {

const int ticksPerSlowPhase = 4;   // a slow lamp keeps each colour for four 250 ms ticks

} // namespace

void MAINWINDOW::slot_setDiodNewValue(QByteArray ATCID, int diodNumber, QString newBackColor,
                                      QString newFrontColor, bool newBlinkValue, int newBlinkPeriod)
{
    const int i = replyATCIndex(ATCID, "slot_setDiodNewValue");
    if (i < 0)
        return;
    // A station may only name one of its 38 lamps.
    if (diodNumber < 0 || diodNumber >= stations::diodCount)
        return;

    auto apply = [&](DiodRecord &diod) {
        diod.curBackColor = newBackColor;
        diod.curFrontColor = newFrontColor;
        diod.curBlinkValue = newBlinkValue;
        diod.blinkPeriod = newBlinkPeriod;
    };
    if (i == currentATCIndex && diodNumber < diodList.size())
        apply(diodList[diodNumber]);
    ATC *station = atcList.at(i);
    if (diodNumber < station->lamps.size())
        apply(station->lamps[diodNumber]);
}

void MAINWINDOW::slotDiodTimer()
{
    if (diodTickCounter == ticksPerSlowPhase)
        diodTickCounter = 0;
    fastBlinkPhase = !fastBlinkPhase;
    if (diodTickCounter == ticksPerSlowPhase - 1)
        slowBlinkPhase = !slowBlinkPhase;

    for (DiodRecord &diod : diodList) {
        diod.curBlinkValue = false;
        if (diod.blinkPeriod == 1)
            diod.curBlinkValue = slowBlinkPhase;
        else if (diod.blinkPeriod == 2)
            diod.curBlinkValue = fastBlinkPhase;
        drawDiod(diod);
    }
    ++diodTickCounter;
}

void MAINWINDOW::drawDiod(DiodRecord &diod)
{
    diod.curColor = diod.curBlinkValue ? diod.curBackColor : diod.curFrontColor;
    if (diod.label)
        diod.label->setText(QStringLiteral("<font style='color: %1;'>\u25CF</font>").arg(diod.curColor));
}
