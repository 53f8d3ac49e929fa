#pragma once

// What the configuration tests over TCP share: closing a wait window once its operation has
// ended, and naming a parameter write as the station received it.

#include "eventwait_fixture.h"

#include "frame/bytereader.h"
#include "frame/datsmsg.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <functional>

namespace configwrite {

// Answers a wait window: waits (up to ms) for its end, keeps its first line, closes it with
// "Готово". also: what else must have happened before the window closes (a box the end brings).
inline std::function<int(QDialog &)> closeWhenFinished(QString *line, int ms, std::function<bool()> also = {})
{
    return [line, ms, also](QDialog &d) {
        auto *ready = d.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
        eventwait::until([ready, also] { return ready->isEnabled() && (!also || also()); }, ms);
        *line = d.findChild<QLabel *>(QStringLiteral("label"))->text();
        ready->click();
        return d.result();
    };
}

// "component/name" of a parameter write (0x41) as the station received it.
inline QString paramKey(const QByteArray &frame)
{
    frame::ByteReader r = frame::ByteReader::payloadOf(frame, DATSMsg::HeaderSize);
    QByteArray component, name;
    if (frame.size() < 2 || quint8(frame.at(1)) != 0x41 || !r.skip(1) || !r.counted(component) || !r.counted(name))
        return QString();
    return QString::fromUtf8(component) + QLatin1Char('/') + QString::fromUtf8(name);
}

} // namespace configwrite
