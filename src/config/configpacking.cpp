/*
 * Turns the parameter table into station messages and decodes one such message back. packParams
 * feeds every entry, in order, to a Packer and then calls finish once. The Packer collects
 * name/value pairs of the current component in body. It closes a message when the component
 * changes or the body reaches the size threshold, and closed messages accumulate in sending order.
 * unpack walks the same layout with bounds checks.
 */
#include "config/configpacking.h"

#include <QPair>

namespace configpacking {

namespace {

void appendCounted(QByteArray &out, const QByteArray &bytes)
{
    out.append(char(bytes.size() & 0xFF));
    out.append(bytes);
}

class Packer
{
public:
    Packer(int applyMode, int maxMsgLength)
        : applyMode(applyMode), threshold(maxMsgLength - MessageMargin) {}

    void add(const ConfigParam &p, bool lastOfTable)
    {
        if (haveComponent && p.componentName != component) {
            // Called even when a size split has just emptied the body. That emits the empty
            // count-0 message with lastInBlock 1 that ends the previous component's block.
            close(1);
            haveComponent = false;
            count = 0;
            firstMsgSign = 1;
        }
        if (!haveComponent) {
            component = p.componentName;
            haveComponent = true;
        }
        appendCounted(body, p.paramName.toUtf8());
        appendCounted(body, p.paramValue);
        ++count;
        // Checked after appending, so a message body can exceed the threshold by its last pair. A
        // split marks lastInBlock 1 only on the table's final entry, and later messages of the
        // component carry firstMsgSign 0.
        if (body.size() >= threshold) {
            close(lastOfTable ? 1 : 0);
            count = 0;
            firstMsgSign = 0;
        }
    }

    QList<Message> finish()
    {
        // An empty body here means the last entry already closed a final message, so nothing more
        // is added.
        if (!body.isEmpty())
            close(1);
        return messages;
    }

private:
    void close(int lastInBlock)
    {
        QByteArray m;
        m.append(char(lastInBlock));
        m.append(char(applyMode & 0xFF));
        appendCounted(m, component.toUtf8());
        m.append(char((count >> 8) & 0xFF));
        m.append(char(count & 0xFF));
        m.append(body);
        messages.append(Message{firstMsgSign, m});
        body.clear();
    }

    const int applyMode;
    const int threshold;
    QList<Message> messages;
    QByteArray body;
    QString component;
    bool haveComponent = false;
    int count = 0;
    int firstMsgSign = 1;
};

} // namespace

QList<Message> packParams(const ConfigParamTable &table, int applyMode, int maxMsgLength)
{
    Packer packer(applyMode, maxMsgLength);
    for (int i = 0; i < table.count(); ++i)
        packer.add(table.at(i), i == table.count() - 1);
    return packer.finish();
}

Unpacked unpack(const QByteArray &bytes)
{
    Unpacked u;
    int at = 0;
    // Returns false at the end of the data without advancing.
    auto byte = [&](int &v) {
        if (at >= bytes.size())
            return false;
        v = quint8(bytes.at(at++));
        return true;
    };
    auto counted = [&](QByteArray &out) {
        int n = 0;
        // Fails unless the length byte is followed by at least that many bytes.
        if (!byte(n) || bytes.size() - at < n)
            return false;
        out = bytes.mid(at, n);
        at += n;
        return true;
    };
    int hi = 0, lo = 0;
    if (!byte(u.lastInBlock) || !byte(u.applyMode) || !counted(u.component) || !byte(hi) || !byte(lo))
        return u;
    const int n = (hi << 8) | lo;
    for (int i = 0; i < n; ++i) {
        QByteArray name, value;
        if (!counted(name) || !counted(value))
            return u;
        u.params.append(qMakePair(name, value));
    }
    // Trailing bytes after the last parameter make the message invalid.
    u.ok = at == bytes.size();
    return u;
}

} // namespace configpacking
