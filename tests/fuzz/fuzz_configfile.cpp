// libFuzzer target: a configuration file's bytes through every step of loading.
#include "config/configfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = configfile::decodeFileBytes(bytes);
    // The station type the window expects does not change what is parsed before the check.
    const configfile::Loaded loaded = configfile::loadConfigText(text, 104);
    if (loaded.error == configfile::LoadError::None) {
        // A file that loads saves to a file that loads.
        const QString again = configfile::configToXml(loaded.table, 104, QStringLiteral("233"), QDateTime());
        if (configfile::loadConfigText(again, 104).error != configfile::LoadError::None
            && configfile::firstUnencodableEntry(loaded.table) < 0)
            __builtin_trap();
    }
    ConfigParamTable table;
    configfile::readParams(text, table);
    configfile::xmlAttributeValue(text, QStringLiteral("<chcksum crc16="));
    return 0;
}
