#include "sim_status.h"

bool simAnswerStatus(SimStatusState &, const QByteArray &, QList<QByteArray> &)
{
    return false;
}
