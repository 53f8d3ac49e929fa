/*
 * Maps a lamp number to the object name of its panel label through one fixed table in lamp order;
 * a number outside 0..diodCount-1 gives nullptr.
 */
#include "stations/diodrecord.h"

namespace stations {

const char *diodLabelName(int diodNumber)
{
    // The X blocks are not listed block by block: lamp 6 is label_diodX1_1 and lamp 7
    // label_diodX1_3, while label_diodX1_2 is lamp 22.
    static const char *const names[diodCount] = {
        "label_diod1",     "label_diod2",     "label_diod3",     "label_diod_failure",
        "label_diod5",     "label_diodWAN",
        "label_diodX1_1",  "label_diodX1_3",  "label_diodX2_1",  "label_diodX2_3",
        "label_diodX3_1",  "label_diodX3_3",  "label_diodX4_1",  "label_diodX4_3",
        "label_diodX5_1",  "label_diodX5_3",  "label_diodX6_1",  "label_diodX6_3",
        "label_diodX7_1",  "label_diodX7_3",  "label_diodX8_1",  "label_diodX8_3",
        "label_diodX1_2",  "label_diodX1_4",  "label_diodX2_2",  "label_diodX2_4",
        "label_diodX3_2",  "label_diodX3_4",  "label_diodX4_2",  "label_diodX4_4",
        "label_diodX5_2",  "label_diodX5_4",  "label_diodX6_2",  "label_diodX6_4",
        "label_diodX7_2",  "label_diodX7_4",  "label_diodX8_2",  "label_diodX8_4",
    };
    // Callers must check for nullptr, since -1 or 38 has no label.
    if (diodNumber < 0 || diodNumber >= diodCount)
        return nullptr;
    return names[diodNumber];
}

} // namespace stations
