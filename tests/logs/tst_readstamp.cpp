// The stamp of a log read, which names its folder: every read started gets a stamp of its own,
// whenever it starts. The clock is given, so no case depends on when the test runs.
#include "logs/readstamp.h"

#include <QtTest>

class TestReadStamp : public QObject
{
    Q_OBJECT

private slots:
    void nextStamp_data();
    void nextStamp();
    void readsInOneSecond();
};

namespace {

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

} // namespace

void TestReadStamp::nextStamp_data()
{
    QTest::addColumn<QString>("last");       // the stamp of the read before
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("stamp");      // this read's, which becomes the last
    QTest::newRow("first read") << "" << at("2024-03-05 10:20:30.400") << "20240305_102030";
    QTest::newRow("a later second") << "20240305_102030" << at("2024-03-05 10:20:31.000") << "20240305_102031";
    QTest::newRow("the same second") << "20240305_102030" << at("2024-03-05 10:20:30.999") << "20240305_102031";
    QTest::newRow("the second after, taken already") << "20240305_102031" << at("2024-03-05 10:20:31.100")
                                                     << "20240305_102032";
    QTest::newRow("clock gone back") << "20240305_102030" << at("2024-03-05 10:19:00.000") << "20240305_102031";
    QTest::newRow("over midnight") << "20241231_235959" << at("2024-12-31 23:59:59.500") << "20250101_000000";
}

void TestReadStamp::nextStamp()
{
    QFETCH(QString, last);
    QFETCH(QDateTime, now);
    QFETCH(QString, stamp);
    const QDateTime start = logs::nextReadTime(now, &last);
    QCOMPARE(start.toString(QLatin1String(logs::ReadStampFormat)), stamp);
    QCOMPARE(last, stamp);
}

// Three reads started within one second: three stamps, one after the other.
void TestReadStamp::readsInOneSecond()
{
    QString last;
    QStringList stamps;
    for (const char *time : {"2024-03-05 10:20:30.100", "2024-03-05 10:20:30.500", "2024-03-05 10:20:30.900"})
        stamps << logs::nextReadTime(at(time), &last).toString(QLatin1String(logs::ReadStampFormat));
    QCOMPARE(stamps, QStringList({"20240305_102030", "20240305_102031", "20240305_102032"}));
}

QTEST_GUILESS_MAIN(TestReadStamp)
#include "tst_readstamp.moc"
