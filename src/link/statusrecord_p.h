#pragma once

// Helpers shared by the status record decoders (statusrecord.cpp, statusblocks.cpp).

#include "frame/bytereader.h"
#include "initServices/loglevel.h"

#include "initServices/loglevel.h"
#include "link/statusrecord.h"

namespace statusrecord {
namespace detail {

using frame::byteAt;
using frame::payloadEnd;

inline StatusOutput console(int level, const QString &text)
{
    StatusOutput o;
    o.kind = StatusOutput::Console;
    o.level = level;
    o.text = text;
    return o;
}

// Work mode names 0..5, of the station and of its blocks.
inline QString modeName(int mode)
{
    static const char *const names[] = {
        "Режим не определен", "Режим инициализация и самодиагностика", "Режим настройка и диагностика",
        "Режим основная работа", "Режим завершение работы", "Режим аварийная остановка работы",
    };
    return QString::fromUtf8(names[mode]);
}

} // namespace detail
} // namespace statusrecord
