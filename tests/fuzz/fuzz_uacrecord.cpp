// libFuzzer target: the hex text of a port record, read back field by field, and the other
// hex texts a configuration applies (echo word, level masks).
#include "config/configformats.h"
#include "config/uacrecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString hex = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    const uacrecord::Fields f = uacrecord::parseRecordHex(hex);
    if (f.login.size() > 20 || f.password.size() > 20)
        __builtin_trap();
    if (configformats::echoFlagsFromHex(hex).size() != 32)
        __builtin_trap();
    if (configformats::hexMaskToFlags(hex).size() < 7)
        __builtin_trap();
    configformats::dynamicEchoFromHex(hex);
    configformats::hexToBytes(hex);
    // The bytes as a record built from cells: always 77 bytes.
    uacrecord::Source s;
    s.kind = uacrecord::Wan;
    s.login = hex.left(30);
    s.password = hex.mid(30, 30);
    s.address = hex.mid(60, 24);
    s.mac = hex.mid(84, 20);
    if (uacrecord::buildRecord(s, hex.right(10)).size() != uacrecord::RecordSize)
        __builtin_trap();
    return 0;
}
