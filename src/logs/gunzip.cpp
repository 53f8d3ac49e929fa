#include "logs/gunzip.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <zlib.h>

namespace logs {

namespace {

constexpr int gzipWindowBits = 15 + 16;     // gzip wrapper only: anything else is refused
constexpr size_t fileChunk = 1 << 20;     // big reads and writes for the files
constexpr size_t memoryChunk = 1 << 14;

// Streams input through inflate, member after member. read() fills a buffer and returns its
// size (0 at the end, -1 on error); write() takes decompressed bytes and returns false to stop.
template <typename Read, typename Write>
GunzipResult inflateStream(Read read, Write write, qint64 cap, size_t chunk)
{
    GunzipResult result;
    z_stream zs{};
    if (inflateInit2(&zs, gzipWindowBits) != Z_OK) {
        result.error = QStringLiteral("zlib не инициализирован");
        return result;
    }
    const size_t inChunk = chunk;
    const size_t outChunk = chunk;
    QByteArray in(int(inChunk), Qt::Uninitialized);
    QByteArray out(int(outChunk), Qt::Uninitialized);
    bool anyInput = false;
    bool gzipMagic = false;     // the input opens with the gzip signature
    bool inMember = false;      // inside a member that has not ended yet
    bool anyMember = false;
    bool padding = false;       // zero bytes seen after the last member
    int rc = Z_OK;
    for (;;) {
        if (zs.avail_in == 0) {
            const qint64 got = read(in.data(), inChunk);
            if (got < 0) {
                result.error = QStringLiteral("ошибка чтения архива");
                break;
            }
            if (got == 0) {
                if (!anyInput)
                    result.error = QStringLiteral("файл пуст, это не gzip");
                else if (inMember)
                    result.error = QStringLiteral("архив обрезан");
                else
                    result.code = GunzipOk;
                break;
            }
            if (!anyInput)
                gzipMagic = got >= 2 && quint8(in.at(0)) == 0x1f && quint8(in.at(1)) == 0x8b;
            anyInput = true;
            zs.next_in = reinterpret_cast<Bytef *>(in.data());
            zs.avail_in = uInt(got);
        }
        if (!inMember) {
            if (anyMember) {
                // After a member only another member may follow, or zero bytes padding the
                // file out to its end, which gzip ignores too.
                while (zs.avail_in > 0 && *zs.next_in == 0) {
                    ++zs.next_in;
                    --zs.avail_in;
                    padding = true;
                }
                if (zs.avail_in == 0)
                    continue;
                if (padding) {
                    result.error = QStringLiteral("архив повреждён: данные после нулей в конце");
                    break;
                }
                if (inflateReset(&zs) != Z_OK) {
                    result.error = QStringLiteral("zlib не сброшен");
                    break;
                }
            }
            inMember = true;
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(outChunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            // Only input that is not gzip at all is called so; a gzip header with damaged data is damage.
            result.error = anyMember || gzipMagic || rc != Z_DATA_ERROR || zs.total_out > 0
                               ? QStringLiteral("архив повреждён: %1").arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib"))
                               : QStringLiteral("файл не в формате gzip");
            break;
        }
        const qint64 produced = qint64(outChunk - zs.avail_out);
        if (result.outputSize + produced > cap) {
            result.error = QStringLiteral("распакованные данные больше предела %1 байт").arg(cap);
            break;
        }
        if (produced > 0 && !write(out.constData(), produced)) {
            result.error = QStringLiteral("ошибка записи распакованного файла");
            break;
        }
        result.outputSize += produced;
        if (rc == Z_STREAM_END) {
            inMember = false;
            anyMember = true;
        } else if (rc == Z_BUF_ERROR && zs.avail_in != 0) {
            result.error = QStringLiteral("архив повреждён");
            break;
        }
    }
    inflateEnd(&zs);
    return result;
}

} // namespace

QString gunzipOutputPath(const QString &gzPath)
{
    if (!gzPath.endsWith(QLatin1String(".gz")) || gzPath.size() <= 3)
        return QString();
    return gzPath.left(gzPath.size() - 3);
}

GunzipResult gunzipFile(const QString &gzPath, qint64 cap)
{
    GunzipResult result;
    const QString outPath = gunzipOutputPath(gzPath);
    if (outPath.isEmpty()) {
        result.error = QStringLiteral("имя архива не оканчивается на .gz: %1").arg(gzPath);
        return result;
    }
    FILE *in = std::fopen(QFile::encodeName(gzPath).constData(), "rb");
    if (!in) {
        result.error = QStringLiteral("архив не открылся: %1").arg(gzPath);
        return result;
    }
    QFile outFile(outPath);
    // NewOnly: an existing file of that name is never overwritten.
    if (!outFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        std::fclose(in);
        result.error = QStringLiteral("файл %1 уже есть или не создаётся").arg(outPath);
        return result;
    }
    result = inflateStream(
        [in](char *buf, size_t size) -> qint64 {
            const size_t got = std::fread(buf, 1, size, in);
            return std::ferror(in) ? -1 : qint64(got);
        },
        [&outFile](const char *buf, qint64 size) { return outFile.write(buf, size) == size; },
        cap, fileChunk);
    std::fclose(in);
    if (result.code == GunzipOk && !outFile.flush())
        result = GunzipResult{GunzipError, QStringLiteral("ошибка записи распакованного файла"), 0};
    outFile.close();
    if (result.code != GunzipOk)
        outFile.remove();
    return result;
}

GunzipResult gunzipBytes(const QByteArray &gz, QByteArray &out, qint64 cap)
{
    out.clear();
    qint64 pos = 0;
    return inflateStream(
        [&gz, &pos](char *buf, size_t size) -> qint64 {
            const qint64 n = qMin(qint64(size), qint64(gz.size()) - pos);
            memcpy(buf, gz.constData() + pos, size_t(n));
            pos += n;
            return n;
        },
        [&out](const char *buf, qint64 size) {
            out.append(buf, int(size));
            return true;
        },
        cap, memoryChunk);
}

} // namespace logs
