#pragma once

#include "config/configparamtable.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// The packed path of writing a configuration: the table cut into PackedParamMessages, one or
// more per component. A message: lastInBlock, applyMode, component name length and name,
// parameter count (two bytes, high first), then per parameter its name length, name, value
// length and value. The link puts the login digest in after the first two bytes.
namespace configpacking {

// The threshold is the station's maximum message length less this margin (header and digest).
constexpr int MessageMargin = 99;
constexpr int ApplyModeRestart = 4;

struct Message
{
    int firstMsgSign = 1;       // 1: the first message of its component's block
    QByteArray bytes;
};

// The messages of the whole table in sending order. A component is closed when the next one
// starts; a message is closed once its parameters reach maxMsgLength - 99 bytes. A size split
// on a component's last parameter leaves an empty message (no parameters, lastInBlock 1) to
// end that component's block, as the station expects.
QList<Message> packParams(const ConfigParamTable &table, int applyMode, int maxMsgLength);

// One decoded message (for the simulator's side and the tests).
struct Unpacked
{
    bool ok = false;
    int lastInBlock = 0;
    int applyMode = 0;
    QByteArray component;
    QList<QPair<QByteArray, QByteArray>> params;
};
// bytes: a message as packParams builds it, without the digest.
Unpacked unpack(const QByteArray &bytes);

} // namespace configpacking
