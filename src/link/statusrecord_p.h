#pragma once

// Helpers shared by the status record decoders (statusrecord.cpp, statusblocks.cpp).

#include "statusrecord.h"

namespace statusrecord {
namespace detail {

constexpr int levelInfo = 5;
constexpr int levelWarning = 4;
constexpr int levelError = 3;

inline quint8 byteAt(const QByteArray &bytes, int index)
{
    return static_cast<quint8>(bytes.at(index));
}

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
