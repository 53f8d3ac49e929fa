#pragma once

#include <QDateTime>
#include <QString>

namespace logs {

// A read's stamp, its start time to the second ("yyyyMMdd_hhmmss"), names the folder of its files.
constexpr const char *ReadStampFormat = "yyyyMMdd_hhmmss";

// The start time of a read started at `now`. The files of a read are appended to by name, so no
// two reads may share a stamp: a read started within the second of the one before (or after the
// clock went back) starts one second after it. `lastStamp` holds the stamp of the read before,
// empty when there was none, and becomes this read's.
QDateTime nextReadTime(const QDateTime &now, QString *lastStamp);

} // namespace logs
