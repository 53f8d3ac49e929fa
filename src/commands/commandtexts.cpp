/*
 * Builds the operator-facing texts for two station answers: the component checksums and the start
 * time. checksumReport cuts the checksum data into 16-byte blocks by each block's index. It
 * formats the chosen blocks as labelled hex lines for the window and the log, and names the shown
 * blocks the data does not hold whole. missingChecksumsText turns those names into one console
 * line. zoneHours, moscowSuffix and startTimeText read a zone text as hours and shift a received
 * time by that zone's difference from the Moscow zone.
 */
#include "commands/commandtexts.h"

namespace commandtexts {

namespace {

constexpr int SecondsPerHour = 3600;
constexpr int RuleLength = 84;
constexpr int Type103 = 103;
constexpr int FirstShownType = 103;
constexpr int LastShownType = 106;

// index counts 16-byte blocks from the start of the data. No Block uses index 1, so that block
// never appears in any text.
struct Block {
    int index;
    const char *label;      // as shown before the digits
    const char *name;       // as named in the console when missing
};

constexpr Block Pss{0, "Контрольная сумма ПСС: ", "ПСС"};
constexpr Block Spo{2, "Контрольная сумма СПО блока ЦАТС: ", "СПО блока ЦАТС"};
constexpr Block Pao{3, "Контрольная сумма ПАО: ", "ПАО"};
constexpr Block B2b{4, "Контрольная сумма программы B2B: ", "B2B"};
constexpr Block Bis{5, "Контрольная сумма программы БИС: ", "БИС"};

// mid clips at the end of the data, so a short block gives fewer digits and a block past the end
// gives none. For example, Pao on 56 bytes of data takes 8 bytes, which are 16 hex digits.
QString hexOf(const QByteArray &data, const Block &b)
{
    return QString::fromLatin1(data.mid(b.index * ChecksumBlockSize, ChecksumBlockSize).toHex());
}

// Pao (index 3) is whole only when the data holds at least 64 bytes.
bool whole(const QByteArray &data, const Block &b)
{
    return data.size() >= (b.index + 1) * ChecksumBlockSize;
}

} // namespace

ChecksumReport checksumReport(const QByteArray &data, int stationType, const QString &stationId)
{
    ChecksumReport r;
    const bool withBis = stationType == Type103;
    // Type 104, for example, gets a window without the BIS line, since only type 103 adds it.
    r.showWindow = stationType >= FirstShownType && stationType <= LastShownType;

    auto line = [&data](const Block &b) { return QString::fromUtf8(b.label) + hexOf(data, b); };
    if (r.showWindow) {
        r.windowText = line(Pss) + QLatin1Char('\n') + line(Pao);
        if (withBis)
            r.windowText += QLatin1Char('\n') + line(Bis);
        // SPO comes last in the window, set apart from the others by an 84-underscore rule and a
        // blank line.
        r.windowText += QLatin1Char('\n') + line(B2b) + QLatin1Char('\n')
                        + QString(RuleLength, QLatin1Char('_')) + QStringLiteral("\n\n") + line(Spo);
    }

    r.logLines << QStringLiteral("Контрольная сумма ЦАТС %1").arg(stationId) << line(Pss) << line(Pao);
    if (withBis)
        r.logLines << line(Bis);
    r.logLines << line(B2b) << line(Spo);

    // This is the same block list the log lines use, so missing names only blocks that were shown.
    // BIS data is checked only for type 103.
    QList<Block> shown{Pss, Pao};
    if (withBis)
        shown << Bis;
    shown << B2b << Spo;
    for (const Block &b : shown)
        if (!whole(data, b))
            r.missing << QString::fromUtf8(b.name);
    return r;
}

QString missingChecksumsText(const QStringList &missing)
{
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Контрольные суммы получены не полностью, нет данных: ") + missing.join(QStringLiteral(", "));
}

int zoneHours(const QString &zoneText)
{
    bool ok = false;
    // Trimming lets " 05" give 5. An empty or non-numeric text fails the conversion and gives 0.
    const int hours = zoneText.trimmed().toInt(&ok, 10);
    return ok ? hours : 0;
}

QString moscowSuffix(int stationZone, int mskZone)
{
    if (stationZone == mskZone)
        return QStringLiteral(" (МСК)");
    if (stationZone > mskZone)
        return QStringLiteral(" (МСК+%1)").arg(stationZone - mskZone);
    return QStringLiteral(" (МСК-%1)").arg(mskZone - stationZone);
}

QString startTimeText(const QDateTime &received, int stationZone, int mskZone)
{
    // With station zone 7 and Moscow zone 3, a received 10:00:00 is shown as 14:00:00 followed by
    // " (МСК+4)".
    const QDateTime shown = received.addSecs(qint64(stationZone - mskZone) * SecondsPerHour);
    return shown.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")) + moscowSuffix(stationZone, mskZone);
}

} // namespace commandtexts
