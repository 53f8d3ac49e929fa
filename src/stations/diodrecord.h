#ifndef DIODRECORD_H
#define DIODRECORD_H

#include <QString>

class QLabel;

// One indicator lamp. The station keeps 38 of them; the main window keeps a copy
// of the current station's lamps whose labels point at the panel.
//
// Lamp order (index = lamp number):
//   0 label_diod1, 1 label_diod2, 2 label_diod3, 3 label_diod_failure, 4 label_diod5,
//   5 label_diodWAN, 6..21 the first and third lamp of blocks X1..X8
//   (label_diodX1_1, label_diodX1_3, label_diodX2_1, ... label_diodX8_3),
//   22..37 the second and fourth lamp of blocks X1..X8
//   (label_diodX1_2, label_diodX1_4, label_diodX2_2, ... label_diodX8_4).
struct DiodRecord
{
    QString curBackColor = QStringLiteral("gray");  // shown while curBlinkValue is true
    QString curFrontColor = QStringLiteral("gray"); // shown while false; a steady lamp's colour
    QString curColor = QStringLiteral("gray");      // drawn last
    bool curBlinkValue = false;
    QLabel *label = nullptr;                        // only set in the main window's copy
    int blinkPeriod = 0;                            // 0 steady, 1 slow, 2 fast; others steady
};

namespace stations {

constexpr int diodCount = 38;

// Panel label object name of every lamp, in lamp order.
const char *diodLabelName(int diodNumber);

} // namespace stations

#endif // DIODRECORD_H
