// Gunzip of a received station log (a record stream of about 60 MB, compressed by zlib as the
// station does) beside `gzip -dc` on the same file in the same run; both write their output
// to a file in the same folder. Compare the bytes_per_second of the two (target: ours at least
// 0.8 of gzip's).
#include "logs/gunzip.h"
#include "station-sim/sim_status.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 targetSize = 60ll * 1024 * 1024;

struct Fixture
{
    QTemporaryDir dir;
    QString gzPath;
    qint64 plainSize = 0;

    Fixture()
    {
        QByteArray plain;
        plain.reserve(int(targetSize + 4096));
        int i = 0;
        while (plain.size() < targetSize) {
            const QString text = QStringLiteral("%1.03.2024 %2:%3:%4|FXS0%5|08|Попытка установления связи между "
                                                "<FXS0%5> и <PRI0%6>, вызов %7")
                                     .arg(1 + i % 28, 2, 10, QChar('0')).arg(i / 3600 % 24, 2, 10, QChar('0'))
                                     .arg(i / 60 % 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'))
                                     .arg(1 + i % 16, 2, 10, QChar('0')).arg(1 + i % 30, 2, 10, QChar('0')).arg(i);
            plain += simLogRecord(text, false);
            ++i;
        }
        plainSize = plain.size();
        gzPath = dir.path() + QStringLiteral("/0.gz");
        QFile f(gzPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(simGzip(plain));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_GunzipFile(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = logs::gunzipOutputPath(f.gzPath);
    for (auto _ : state) {
        QFile::remove(out);
        const logs::GunzipResult r = logs::gunzipFile(f.gzPath);
        if (r.code != logs::GunzipOk)
            state.SkipWithError(qPrintable(r.error));
    }
    QFile::remove(out);
    state.SetBytesProcessed(state.iterations() * f.plainSize);
}
BENCHMARK(BM_GunzipFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_GzipDc(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.path() + QStringLiteral("/gzip-out");
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(out, QIODevice::Truncate);
        p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), f.gzPath});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("gzip -dc failed");
    }
    QFile::remove(out);
    state.SetBytesProcessed(state.iterations() * f.plainSize);
}
BENCHMARK(BM_GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

BENCHMARK_MAIN();
