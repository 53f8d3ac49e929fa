#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The answer to a configuration read (function 0x44) as the program reads it, as far as the
// frame holds it. Pure.
namespace configanswer {

struct Parameter
{
    QString name;
    QByteArray value;
    bool operator==(const Parameter &o) const { return name == o.name && value == o.value; }
};
struct Component
{
    QString name;
    QList<Parameter> parameters;
    bool operator==(const Component &o) const { return name == o.name && parameters == o.parameters; }
};
struct Answer
{
    bool hasStatus = false;
    quint8 status = 0;
    bool hasContinuation = false;
    quint8 firstPartSign = 0;
    quint8 continuation = 0;
    QList<Component> components;    // complete parameters only
    bool truncated = false;
};

// A station of type 103 counts a component's parameters in one byte, the others in two.
Answer read(const QByteArray &frame, int stationType);

} // namespace configanswer
