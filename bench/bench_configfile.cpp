// Saving and loading a full type-106 configuration file: the table the window collects (about
// 1,330 entries, two sets of 605 port records), written as text, encoded, saved through
// QSaveFile, then read back, decoded, checked and parsed into a table. The reference is
// the same bytes written and read with a plain QFile.
#include "config/configfile.h"
#include "config/configformats.h"
#include "config/uacrecord.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Fills `component` with a count entry and then uacrecord::RecordCount port records, keyed UAC0
// upward. Only some records carry credentials or a peer, so the saved records differ in length and
// content rather than repeating one shape.
void addUacRecords(ConfigParamTable &t, const QString &component)
{
    t.set(component, "UAC_count", configformats::count16(uacrecord::RecordCount), 1);
    for (int i = 0; i < uacrecord::RecordCount; ++i) {
        const uacrecord::Port port = uacrecord::portAt(i);
        uacrecord::Source s;
        s.kind = port.kind;
        s.number = port.number;
        // Login and password go only to Fxs and IpPhone ports and to every seventh index. For
        // example, i = 14 gets login "1014" and password "pw434".
        if (port.kind == uacrecord::Fxs || port.kind == uacrecord::IpPhone || i % 7 == 0) {
            s.login = QString::number(1000 + i);
            s.password = QStringLiteral("pw%1").arg(i * 31);
        }
        if (port.kind == uacrecord::Wan && !s.login.isEmpty()) {
            s.address = QStringLiteral("10.%1.%2.1:5060").arg(i / 200).arg(i % 200);
            s.mac = QStringLiteral("0a0b0c0d%1").arg(i % 256, 4, 16, QLatin1Char('0'));
            s.peerType = 1;
        }
        t.set(component, QStringLiteral("UAC%1").arg(i), uacrecord::buildRecord(s, "742"), 1);
    }
}

// The same set of server entries, written under whichever component is given. fullType106 calls it
// for both "SipServer" and "B2B", so every key here appears twice in the table.
void addSipServer(ConfigParamTable &t, const QString &c)
{
    t.setText(c, "SSPDIP", "192.168.1.8", 3);
    t.setText(c, "SSPD_mask", "255.255.255.0", 1);
    t.setText(c, "SSPD_gateway", "192.168.1.1", 1);
    t.setText(c, "SSPD_DNS_check_state", "0", 1);
    t.setText(c, "SSPD_DNS_period", "60", 1);
    t.set(c, "SPDMAC", QByteArray::fromHex("024c7a310001"), 1);
    t.setText(c, "servername", "192.168.1.8", 1);
    t.setText(c, "serverport_udp", "5060", 1);
    t.setText(c, "serverrealm", "192.168.1.8", 1);
    // Ten keys, all set to the same value.
    for (const char *fixed : {"authentication", "DVO_UA", "ls_static_mode", "ls_static_record-route",
                              "filter_filter_scope", "filter_mode", "filter_record-route", "ls_sfull_mode",
                              "ls_sfull_record-route", "ls_localdb_mode"})
        t.setText(c, fixed, "statefull", 1);
    // Twenty rows of three keys each give 60 entries. For example, row 3 gives caller_3 = "13" and
    // match_3 = "23".
    for (int row = 1; row <= 20; ++row) {
        t.setText(c, QStringLiteral("caller_%1").arg(row), QStringLiteral("1%1").arg(row), 1);
        t.setText(c, QStringLiteral("match_%1").arg(row), QStringLiteral("2%1").arg(row), 1);
        t.setText(c, QStringLiteral("result_%1").arg(row), "Внешний", 1);
    }
    t.setText(c, "controlTime", "3600", 1);
    t.setText(c, "ls_localdb_record-route", "true", 0);
}

// Builds the table that a full type-106 configuration holds. It has two SIP server sets and two
// sets of port records (under "RTP" and "B2B"), plus the PAO4K, B2B and ATC entries. Each
// benchmark builds it once, outside its timed loop.
ConfigParamTable fullType106()
{
    ConfigParamTable t;
    addSipServer(t, "SipServer");
    addUacRecords(t, "RTP");
    t.setText("PAO4K", "SIP_SERVER_IP", "192.168.1.8", 3);
    t.set("PAO4K", "EchoCtrlPorts", configformats::echoCtrlPortsValue(106, true, {}), 1);
    // 32 rows of three keys each give 96 PAO4K entries.
    for (int r = 1; r <= 32; ++r) {
        t.setText("PAO4K", QStringLiteral("UA%1_NAME").arg(r), QString::number(1000 + r), 1);
        t.setText("PAO4K", QStringLiteral("UA%1_PASS").arg(r), QStringLiteral("secret%1").arg(r), 1);
        t.set("PAO4K", QStringLiteral("UA%1_DIRCALL_TIMEOUT").arg(r), configformats::byteOf(5), 1);
    }
    t.setText("PAO4K", "SLIC_DIAL_FINISH_BUTTON", "#", 0);
    t.setText("B2B", "ONOFF", "OFF", 3);
    addSipServer(t, "B2B");
    addUacRecords(t, "B2B");
    // Four rooms of eight entries each give 32 entries. Each room's values are 1001 to 1008.
    for (int room = 1; room <= 4; ++room)
        for (int p = 1; p <= 8; ++p)
            t.setText("B2B", QStringLiteral("room%1_%2").arg(room).arg(p), QString::number(1000 + p), 1);
    t.setText("B2B", "DISA_UA_IP", "192.168.1.8", 0);
    t.setText("ATC", "SULogDeep", "30", 3);
    t.setText("ATC", "SULogMask", "ff", 1);
    t.set("ATC", "NTPPeriod", configformats::ntpPeriodValue("60"), 1);
    t.set("ATC", "Revision", configformats::revisionValue(106), 1);
    t.set("ATC", "ULA_0", QByteArray("quarn") + QByteArray::fromHex("f23f881fceb66194e8e2c3ce0114847c"), 1);
    // The checksum is computed from the entries set so far, so it has to be the last entry added.
    // Any entry set after this line would not be reflected in its value.
    t.set("ATC", "CFGCRCVALUE", t.checksum(), 0);
    return t;
}

// A fixed save time, so that every run builds the same file text and the byte counts stay
// comparable.
const QDateTime SavedAt(QDate(2026, 12, 9), QTime(14, 5, 33));

// Each iteration times the whole save path: the encodability check, building the text, encoding it
// and writing it to the file. Building the table is left outside the loop.
void BM_SaveConfigFile(benchmark::State &state)
{
    const ConfigParamTable t = fullType106();
    QTemporaryDir dir;
    const QString path = dir.filePath("full.cfg");
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error;
        // Any index of 0 or more marks an entry that cannot be encoded, and the run is reported as
        // failed.
        if (configfile::firstUnencodableEntry(t) >= 0)
            state.SkipWithError("unencodable");
        const QByteArray data = configfile::encodeFileText(configfile::configToXml(t, 106, "233", SavedAt));
        if (!configfile::writeFile(path, data, &error))
            state.SkipWithError("write failed");
        // The input is the same in every iteration, so the size from the last one stands for all
        // of them.
        bytes = data.size();
    }
    state.counters["entries"] = t.count();
    state.counters["file_bytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveConfigFile)->Unit(benchmark::kMillisecond);

// The file is written once before the loop. Each iteration reads it back, decodes it and parses it
// into a new table.
void BM_LoadConfigFile(benchmark::State &state)
{
    const ConfigParamTable t = fullType106();
    QTemporaryDir dir;
    const QString path = dir.filePath("full.cfg");
    QString error;
    const QByteArray data = configfile::encodeFileText(configfile::configToXml(t, 106, "233", SavedAt));
    configfile::writeFile(path, data, &error);
    for (auto _ : state) {
        QByteArray bytes;
        configfile::readFile(path, &bytes, &error);
        const configfile::Loaded l = configfile::loadConfigText(configfile::decodeFileBytes(bytes), 106);
        // A load counts as successful only with no error and with as many entries as the table
        // that was saved. Entries are compared by count, not by content.
        if (l.error != configfile::LoadError::None || l.table.count() != t.count())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(l.table.count());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_LoadConfigFile)->Unit(benchmark::kMillisecond);

// Reference: the same bytes through a plain QFile, no text building, checks or parsing.
void BM_PlainFileRoundTrip(benchmark::State &state)
{
    // The encoded bytes are built once here, so the loop times only the file writes and reads.
    const QByteArray data = configfile::encodeFileText(configfile::configToXml(fullType106(), 106, "233", SavedAt));
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.cfg");
    for (auto _ : state) {
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(data);
        out.close();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(in.readAll().size());
    }
    // Each iteration both writes and reads the data, hence the factor of two.
    state.SetBytesProcessed(state.iterations() * data.size() * 2);
}
BENCHMARK(BM_PlainFileRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
