/*
 * Tests the CRC-16 helpers and the DATS frame functions built on them. It covers check values of
 * the checksum in both its numeric and high-byte-first forms, and detection of every single-bit
 * error in a frame. It also checks the four-byte header of station, function code and big-endian
 * length, the 65535-byte payload limit, and how exception codes map to names, routes and cancel
 * messages. Frames are made with DATSMsg::build and withCRC and then taken apart by the reading
 * functions, so both sides are checked against each other.
 */
#include "frame/crc16.h"
#include "frame/datsmsg.h"

#include <QtTest>

class TestCrc16 : public QObject
{
    Q_OBJECT

private slots:
    void checkValues_data();
    void checkValues();
    void frameVerification();
    void shortInputs();
    void frameFields();
    void payloadSizeBoundary_data();
    void payloadSizeBoundary();
    void exceptionRoutes_data();
    void exceptionRoutes();
    void names();
};

void TestCrc16::checkValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("crc");
    QTest::newRow("check value") << QByteArray("123456789") << QByteArray::fromHex("4b37");
    // Empty input returns the start value ffff unchanged.
    QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("ffff");
    // Header of station 1, function 0x47, length 0.
    QTest::newRow("status request header") << QByteArray::fromHex("01470000") << QByteArray::fromHex("cdb1");
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << QByteArray::fromHex("40bf");
}

void TestCrc16::checkValues()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, crc);
    QCOMPARE(CRC16::getCRC16(data), crc);
    const quint16 value = CRC16::compute(data);
    // getCRC16 must give the same value as compute, high byte first.
    QCOMPARE(quint8(crc.at(0)), quint8(value >> 8));   // high byte first
    QCOMPARE(quint8(crc.at(1)), quint8(value & 0xFF));
}

void TestCrc16::frameVerification()
{
    const QByteArray frame = DATSMsg::withCRC(QByteArray::fromHex("01470000"));
    // Four header bytes plus two CRC bytes.
    QCOMPARE(frame.size(), 6);
    QVERIFY(CRC16::checkCRC16(frame));
    QVERIFY(DATSMsg::isValidFrame(frame));
    // Flipping each of the 48 bits in turn must break the check.
    for (int bit = 0; bit < frame.size() * 8; ++bit) {
        QByteArray broken = frame;
        broken[bit / 8] = char(broken.at(bit / 8) ^ (1 << (bit % 8)));
        QVERIFY2(!CRC16::checkCRC16(broken), qPrintable(QString("bit %1").arg(bit)));
    }
    // Continuing over pieces equals one pass.
    const QByteArray data("123456789");
    // The third argument carries the running value: the CRC of "1234" continued over "56789"
    // equals the CRC of all nine bytes.
    QCOMPARE(CRC16::compute(data.constData() + 4, 5, CRC16::compute(data.constData(), 4)), CRC16::compute(data));
}

void TestCrc16::shortInputs()
{
    QVERIFY(!CRC16::checkCRC16(QByteArray()));
    // One byte is too short to hold a CRC.
    QVERIFY(!CRC16::checkCRC16(QByteArray::fromHex("ff")));
    QVERIFY(CRC16::checkCRC16(QByteArray::fromHex("ffff")));   // CRC of the empty prefix
    // isValidFrame also needs a header, so two bytes fail there even though their CRC checks.
    QVERIFY(!DATSMsg::isValidFrame(QByteArray::fromHex("ffff")));
}

void TestCrc16::frameFields()
{
    const QByteArray payload(258, 'x');
    const QByteArray frame = DATSMsg::withCRC(DATSMsg::build(7, DATSFunction::ReadLog, payload));
    // Station 07, function 0x46 for ReadLog, and length 0x0102, which is 258.
    QCOMPARE(frame.left(4), QByteArray::fromHex("07460102"));
    // The full length follows from the header alone: 4 + 258 + 2 = 264.
    QCOMPARE(DATSMsg::expectedFrameLength(frame.left(4)), 264);
    QCOMPARE(frame.size(), 264);
    QCOMPARE(DATSMsg::stationByte(frame), quint8(7));
    QCOMPARE(DATSMsg::functionCode(frame), code(DATSFunction::ReadLog));
    QCOMPARE(DATSMsg::payloadLength(frame), 258);
    QCOMPARE(DATSMsg::payload(frame), payload);
    QVERIFY(DATSMsg::isValidFrame(frame));
    // The length must match exactly, so a frame one byte short or one byte long fails.
    QVERIFY(!DATSMsg::isValidFrame(frame.left(263)));
    QVERIFY(!DATSMsg::isValidFrame(frame + 'x'));
    // Three bytes do not hold the whole length field, which gives -1.
    QCOMPARE(DATSMsg::expectedFrameLength(QByteArray::fromHex("0147ff")), -1);
    QCOMPARE(DATSMsg::lengthBytes(0x0102), QByteArray::fromHex("0102"));
    // The header claims 5 payload bytes, but only the one byte present is returned.
    QCOMPARE(DATSMsg::payload(QByteArray::fromHex("01470005aa")), QByteArray::fromHex("aa"));
}

void TestCrc16::payloadSizeBoundary_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("built");
    QTest::newRow("empty") << 0 << true;
    // 0xFFFF is the largest value the two-byte length field holds; 0x10000 must be refused.
    QTest::newRow("largest the length field holds") << 0xFFFF << true;
    QTest::newRow("one byte more") << 0x10000 << false;
}

void TestCrc16::payloadSizeBoundary()
{
    QFETCH(int, size);
    QFETCH(bool, built);
    const QByteArray payload(size, 'p');
    QString fault;
    // When the frame is not built, it comes back empty and fault receives the reason.
    const QByteArray frame = DATSMsg::build(7, DATSFunction::ServiceInfo, payload, &fault);
    if (!built) {
        QVERIFY(frame.isEmpty());
        QCOMPARE(fault, QStringLiteral("Сообщение не отправлено: длина данных 65536 байт не помещается в поле длины"));
        return;
    }
    QVERIFY(fault.isEmpty());
    // The unchecked frame is the payload plus the four-byte header.
    QCOMPARE(frame.size(), size + DATSMsg::HeaderSize);
    QCOMPARE(DATSMsg::payloadLength(frame), size);
    // The receiving side cuts it by its length field and finds it whole.
    const QByteArray withCrc = DATSMsg::withCRC(frame);
    // The receiver's expected length adds the header and the two CRC bytes: size + 6.
    QCOMPARE(DATSMsg::expectedFrameLength(withCrc.left(DATSMsg::HeaderSize)), size + 6);
    QVERIFY(DATSMsg::isValidFrame(withCrc));
    QCOMPARE(DATSMsg::payload(withCrc), payload);
}

void TestCrc16::exceptionRoutes_data()
{
    QTest::addColumn<int>("exceptionCode");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cancel");
    QTest::addColumn<QString>("cancelText");
    const int none = int(DATSMsg::CancelKind::None);
    // C1 and C2 both cancel config sending.
    QTest::newRow("C1") << 0xC1 << true << "Функция:'Установка пользовательских настроек'"
                        << int(DATSMsg::CancelKind::SendConfig) << "Отправка конфигурации прервана";
    QTest::newRow("C2") << 0xC2 << true << "Функция:'Установка пользовательских настроек (новый вариант)'"
                        << int(DATSMsg::CancelKind::SendConfig) << "Отправка конфигурации прервана";
    // C3, CE, DA and the ordinary 0x47 are not routed and carry no name.
    QTest::newRow("C3") << 0xC3 << false << "" << none << "";
    QTest::newRow("C4") << 0xC4 << true << "Функция:'Чтение всех настроек'"
                        << int(DATSMsg::CancelKind::ReadConfig) << "Чтение конфигурации прервано";
    QTest::newRow("C6") << 0xC6 << true << "Функция:'Чтение журнала'"
                        << int(DATSMsg::CancelKind::ReadLog) << "Чтение журнала прервано";
    QTest::newRow("C7") << 0xC7 << true << "Функция:'Чтение статуса ЦАТС'" << none << "";
    // CA, D5 and D9 are routed under the generic name only, so named must be false for them.
    QTest::newRow("CA") << 0xCA << true << "Ошибка" << none << "";
    QTest::newRow("CD") << 0xCD << true << "Функция:'Сброс контроля коммутации блока БИТ'" << none << "";
    QTest::newRow("CE") << 0xCE << false << "" << none << "";
    QTest::newRow("D5") << 0xD5 << true << "Ошибка" << none << "";
    QTest::newRow("D7") << 0xD7 << true << "Функция:'Сброс состояния НСД'" << none << "";
    QTest::newRow("D9") << 0xD9 << true << "Ошибка" << none << "";
    QTest::newRow("DA") << 0xDA << false << "" << none << "";
    QTest::newRow("47 ordinary") << 0x47 << false << "" << none << "";
}

void TestCrc16::exceptionRoutes()
{
    QFETCH(int, exceptionCode);
    QFETCH(bool, routed);
    QFETCH(QString, name);
    QFETCH(int, cancel);
    QFETCH(QString, cancelText);
    const DATSMsg::ExceptionRoute route = DATSMsg::exceptionRoute(quint8(exceptionCode));
    QCOMPARE(route.routed, routed);
    QCOMPARE(route.name, name);
    // named is expected exactly when the code is routed with a specific function name.
    QCOMPARE(route.named, routed && name != "Ошибка");
    QCOMPARE(int(route.cancel), cancel);
    QCOMPARE(route.cancelText, cancelText);
}

void TestCrc16::names()
{
    QCOMPARE(DATSMsg::functionName(0x47), QString("Чтение статуса ЦАТС"));
    // 0xC7 gives the same name as 0x47.
    QCOMPARE(DATSMsg::functionName(0xC7), QString("Чтение статуса ЦАТС"));
    QCOMPARE(DATSMsg::functionName(0x43), QString("Замещение всех настроек"));
    // Codes without a name give empty text.
    QVERIFY(DATSMsg::functionName(0x59).isEmpty());
    QVERIFY(DATSMsg::functionName(0x45).isEmpty());
    QCOMPARE(DATSMsg::exceptionErrorText(12), QString("Перезагрузка"));
    QCOMPARE(DATSMsg::exceptionErrorText(6), QString("Нет доступа"));
    // Undefined error codes give fallback text that includes the number.
    QCOMPARE(DATSMsg::exceptionErrorText(9), QString("Код ошибки не определен: 9"));
    QCOMPARE(DATSMsg::exceptionErrorText(0), QString("Код ошибки не определен: 0"));
}

// These tests need no application object.
QTEST_APPLESS_MAIN(TestCrc16)
#include "tst_crc16.moc"
