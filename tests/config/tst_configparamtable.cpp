/*
 * Checks ConfigParamTable, an ordered list of component, name and value entries, each with a
 * service block, looked up by the exact pair of names. Setting a pair that holds a non-null value
 * replaces that entry in place. A pair whose entry is null gets a new entry appended, and value()
 * and later sets go to that newer entry. checksum() is the MD5 of component, name and value
 * concatenated over every entry in order, leaving out entries named CFGCRCVALUE, and nothing is
 * kept from one call to the next.
 */
#include "config/configparamtable.h"
#include "initServices/singleton.h"

#include <QCryptographicHash>
#include <QtTest>

class TestConfigParamTable : public QObject
{
    Q_OBJECT

private slots:
    void emptyTable();
    void replaceInPlace();
    void nullThenValueAppends();
    void emptyValueCountsAsPresent();
    void textForms();
    void checksumSkipsStoredChecksum();
    void checksumDependsOnOrder();
    void keysCannotCollide();
    void clearForgetsKeys();
    void oneInstance();

private:
    static QByteArray md5(const QByteArray &data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Md5);
    }
};

void TestConfigParamTable::emptyTable()
{
    ConfigParamTable t;
    QCOMPARE(t.count(), 0);
    QVERIFY(t.value("ATC", "Revision").isNull());
    // Hashing nothing still gives a full 16-byte digest, that of empty input.
    QCOMPARE(t.checksum(), md5(QByteArray()));
    QCOMPARE(t.checksum().size(), 16);
}

void TestConfigParamTable::replaceInPlace()
{
    ConfigParamTable t;
    t.set("ATC", "Revision", "\x05", 1);
    t.set("RTP", "Port", "5004", 2);
    // The entry keeps index 0 and takes the new service block 3, so the count stays 2.
    t.set("ATC", "Revision", "\x06", 3);
    QCOMPARE(t.count(), 2);
    QCOMPARE(t.at(0).componentName, QString("ATC"));
    QCOMPARE(t.at(0).paramName, QString("Revision"));
    QCOMPARE(t.at(0).paramValue, QByteArray("\x06"));
    QCOMPARE(t.at(0).serviceBlock, 3);
    QCOMPARE(t.value("ATC", "Revision"), QByteArray("\x06"));
    QCOMPARE(t.at(1).paramName, QString("Port"));
    // Names are compared exactly.
    t.set("atc", "Revision", "\x07", 0);
    QCOMPARE(t.count(), 3);
}

void TestConfigParamTable::nullThenValueAppends()
{
    ConfigParamTable t;
    t.set("B2B", "Mode", QByteArray(), 1);
    t.set("B2B", "Mode", "on", 2);
    QCOMPARE(t.count(), 2);
    QVERIFY(t.at(0).paramValue.isNull());
    QCOMPARE(t.at(1).paramValue, QByteArray("on"));
    QCOMPARE(t.value("B2B", "Mode"), QByteArray("on"));
    // The null entry still takes part in the checksum, adding its names with no value bytes.
    QCOMPARE(t.checksum(), md5("B2BModeB2BModeon"));
    // A third set replaces the indexed entry, not the older null one: otherwise the stale
    // value would be walked (and sent) after the new one.
    t.set("B2B", "Mode", "off", 3);
    QCOMPARE(t.count(), 2);
    QVERIFY(t.at(0).paramValue.isNull());
    QCOMPARE(t.at(1).paramValue, QByteArray("off"));
    QCOMPARE(t.at(1).serviceBlock, 3);
    QCOMPARE(t.value("B2B", "Mode"), QByteArray("off"));
}

void TestConfigParamTable::emptyValueCountsAsPresent()
{
    ConfigParamTable t;
    // An empty but non-null value counts as present, so the next set replaces it instead of
    // appending.
    t.set("SipServer", "Realm", QByteArray(""), 0);
    QVERIFY(!t.value("SipServer", "Realm").isNull());
    t.set("SipServer", "Realm", "x", 0);
    QCOMPARE(t.count(), 1);
    QCOMPARE(t.value("SipServer", "Realm"), QByteArray("x"));
}

void TestConfigParamTable::textForms()
{
    ConfigParamTable t;
    t.setText("ATC", "Name", QString("Станция"), 4);
    t.setText("ATC", "Empty", QString(""));
    // A null QString stores a null value, unlike the empty string above. setBytes with no block
    // given gets service block 0, as checked at index 3.
    t.setText("ATC", "Null", QString());
    t.setBytes("ATC", "Raw", QByteArray::fromHex("00ff"));
    QCOMPARE(t.value("ATC", "Name"), QString("Станция").toUtf8());
    QCOMPARE(t.at(0).serviceBlock, 4);
    QVERIFY(!t.value("ATC", "Empty").isNull());
    QVERIFY(t.value("ATC", "Empty").isEmpty());
    QVERIFY(t.at(2).paramValue.isNull());
    QCOMPARE(t.value("ATC", "Raw"), QByteArray::fromHex("00ff"));
    QCOMPARE(t.at(3).serviceBlock, 0);
}

void TestConfigParamTable::checksumSkipsStoredChecksum()
{
    ConfigParamTable t;
    t.set("ATC", "Revision", "\x06", 0);
    const QByteArray expected = md5(QByteArray("ATCRevision\x06", 12));
    QCOMPARE(t.checksum(), expected);
    t.set("ATC", "CFGCRCVALUE", t.checksum(), 0);
    // A CFGCRCVALUE entry in any component is left out, so storing the checksum leaves the
    // checksum unchanged.
    t.set("RTP", "CFGCRCVALUE", "anything", 0);
    QCOMPARE(t.checksum(), expected);
}

void TestConfigParamTable::checksumDependsOnOrder()
{
    // The same two entries in opposite order: the hash follows table order.
    ConfigParamTable a, b;
    a.set("ATC", "A", "1", 0);
    a.set("ATC", "B", "2", 0);
    b.set("ATC", "B", "2", 0);
    b.set("ATC", "A", "1", 0);
    QVERIFY(a.checksum() != b.checksum());
    // Nothing is carried from one computation to the next: again, and after another table's.
    const QByteArray expected = md5("ATCA1ATCB2");
    QCOMPARE(a.checksum(), expected);
    QCOMPARE(b.checksum(), md5("ATCB2ATCA1"));
    QCOMPARE(a.checksum(), expected);
}

// Keys are the pair of names: no separator inside a name can make two parameters one.
void TestConfigParamTable::keysCannotCollide()
{
    ConfigParamTable t;
    // Joined with '|', the first two would both read a|b|c, and joined plainly, the first and
    // third would both read a|bc. Each must stay a separate entry.
    t.set("a|b", "c", "first", 0);
    t.set("a", "b|c", "second", 0);
    t.set("a|", "bc", "third", 0);
    QCOMPARE(t.count(), 3);
    QCOMPARE(t.value("a|b", "c"), QByteArray("first"));
    QCOMPARE(t.value("a", "b|c"), QByteArray("second"));
    QCOMPARE(t.value("a|", "bc"), QByteArray("third"));
    QVERIFY(t.value("a|b|c", "").isNull());
}

void TestConfigParamTable::clearForgetsKeys()
{
    ConfigParamTable t;
    t.set("ATC", "Revision", "\x06", 0);
    // clear drops the lookup keys along with the entries, so the next set makes one fresh entry.
    t.clear();
    QCOMPARE(t.count(), 0);
    QVERIFY(t.value("ATC", "Revision").isNull());
    t.set("ATC", "Revision", "\x07", 0);
    QCOMPARE(t.count(), 1);
}

void TestConfigParamTable::oneInstance()
{
    // instance() hands out the same object as the Singleton template, and nothing has filled it
    // yet in this run.
    QCOMPARE(ConfigParamTable::instance(), Singleton<ConfigParamTable>::instance());
    QCOMPARE(ConfigParamTable::instance()->count(), 0);
}

QTEST_APPLESS_MAIN(TestConfigParamTable)
#include "tst_configparamtable.moc"
