#include "sim_ordinary.h"

bool simAnswerOrdinary(SimOrdinaryState &, const QByteArray &, QList<QByteArray> &, bool &)
{
    return false;
}
