/*
 * Decodes the answer to a configuration read into a status, a continuation mark and a list of
 * named components with named parameters, reading field by field through a byte reader that starts
 * at the station status byte. Each read reports whether it succeeded, and the first one that fails
 * stops decoding with truncated set, so the answer keeps only what was read in full before that
 * point.
 */
#include "link/configanswer.h"

#include "frame/bytereader.h"

namespace configanswer {

namespace {

constexpr int StatusOffset = 4;         // frame byte of the station status
constexpr int StationType103 = 103;

using Reader = frame::ByteReader;

// Names come as locale (UTF-8) text, ended early by a zero byte.
QString nameText(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

Answer read(const QByteArray &msg, int stationType)
{
    Answer a;
    Reader r = Reader::payloadOf(msg, StatusOffset);
    quint8 skip = 0;
    a.hasStatus = r.byte(a.status);
    // The two bytes between the first-part sign and the continuation are read into skip and
    // dropped; if any of these four reads fails, hasContinuation stays false.
    a.hasContinuation = a.hasStatus && r.byte(a.firstPartSign) && r.byte(skip) && r.byte(skip)
                        && r.byte(a.continuation);
    quint8 count = 0;
    if (!a.hasContinuation || !r.byte(count)) {
        a.truncated = true;
        return a;
    }
    for (int k = 0; k < count; ++k) {
        QByteArray name;
        if (!r.counted(name)) {
            a.truncated = true;
            return a;
        }
        // The component is added before its parameter count is read, so a frame cut at that point
        // still lists it, with no parameters.
        a.components.append(Component{nameText(name), {}});
        int params = 0;
        quint8 params8 = 0;
        bool haveCount = false;
        if (stationType == StationType103) {
            haveCount = r.byte(params8);
            params = params8;
        } else {
            haveCount = r.word(params);
        }
        if (!haveCount) {
            a.truncated = true;
            return a;
        }
        for (int j = 0; j < params; ++j) {
            QByteArray paramName, value;
            if (!r.counted(paramName) || !r.counted(value)) {
                a.truncated = true;
                return a;
            }
            a.components.last().parameters.append(Parameter{nameText(paramName), value});
        }
    }
    return a;
}

} // namespace configanswer
