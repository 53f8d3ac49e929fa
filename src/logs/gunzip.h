#pragma once

#include <QString>
#include <QtGlobal>

// File-to-file gzip decompression (RFC 1952, zlib). The output goes beside the input under
// its name without ".gz"; the input stays. Concatenated members (a file appended to) are
// decompressed one after the other, and zero bytes after the last member are ignored, as
// gzip -dc does; any other bytes there are refused.
namespace logs {

constexpr qint64 DefaultGunzipCap = qint64(512) * 1024 * 1024;
// Settings key of the output cap in bytes.
constexpr const char *GunzipCapSetting = "gzipMaxUnpackedSize";

enum GunzipCode { GunzipOk = 0, GunzipError = 1 };

struct GunzipResult
{
    int code = GunzipError;
    QString error;              // why it failed (empty on success)
    qint64 outputSize = 0;
};

// The output path of a ".gz" input: the name without ".gz" (empty when it has none).
QString gunzipOutputPath(const QString &gzPath);

// Decompresses gzPath. Fails, leaving no output file, when the output exists already, the
// input is not gzip, the stream is corrupt or cut short, or the output would exceed cap bytes.
GunzipResult gunzipFile(const QString &gzPath, qint64 cap = DefaultGunzipCap);

// The same over memory (fuzzing and tests): out receives at most cap bytes.
GunzipResult gunzipBytes(const QByteArray &gz, QByteArray &out, qint64 cap = DefaultGunzipCap);

} // namespace logs
