#pragma once

// What the configuration tests over TCP share: closing a wait window once its operation has
// ended, and naming a parameter write as the station received it.

#include "endtext_fixture.h"
#include "eventwait_fixture.h"

#include "frame/bytereader.h"
#include "frame/datsmsg.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <functional>

namespace configwrite {

// The wait window's first line; for a red end followed by the lines under it that say why (the
// reason, then the detail), one a line: a test that expected another end (COMPARE_END) shows why
// this one came in its own failure message, where no limit on the messages a test prints cuts it
// off.
inline QString endText(const QDialog &d)
{
    QString text = d.findChild<QLabel *>(QStringLiteral("label"))->text();
    if (!text.contains(QLatin1String("color:red")))
        return text;
    for (const char *why : {"label_5", "label_4"}) {
        const QString line = d.findChild<QLabel *>(QLatin1String(why))->text();
        if (!line.isEmpty())
            text += QLatin1Char('\n') + line;
    }
    return text;
}

// The first line of an end as endText gives it: the red line alone.
inline QString firstLineOf(const QString &end)
{
    return end.section(QLatin1Char('\n'), 0, 0);
}

// Answers a wait window: waits (up to ms) for its end, keeps its text (endText), closes it with
// "Готово". also: what else must have happened before the window closes (a box the end brings).
inline std::function<int(QDialog &)> closeWhenFinished(QString *line, int ms, std::function<bool()> also = {})
{
    return [line, ms, also](QDialog &d) {
        auto *ready = d.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
        eventwait::until([ready, also] { return ready->isEnabled() && (!also || also()); }, ms);
        *line = endText(d);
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
