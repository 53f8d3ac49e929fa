// Status answers (0x47): the detailed status record with its fixed fields, clock, block
// descriptors, lamps, error codes, counters and relays; checksums and start time.
#include "status_fixture.h"

#include "initServices/settingsservice.h"
#include "initServices/singleton.h"
#include "link/statusrecord.h"
#include "platform/programinfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <QRegularExpression>

#include <algorithm>
#include <limits>

using namespace statusfixture;
using statusrecord::StatusOutput;
using statusrecord::StatusOutputs;

namespace {

const QByteArray ident = QByteArray::fromHex("7f000001043801");
const QString red = QStringLiteral("<font style='color: white; background-color: red'>");

// Console lines of outputs as "level text".
QStringList consoleLines(const StatusOutputs &out)
{
    QStringList lines;
    for (const StatusOutput &o : out)
        if (o.kind == StatusOutput::Console)
            lines.append(QStringLiteral("%1 %2").arg(o.level).arg(o.text));
    return lines;
}

StatusOutputs decodeRecord(const QByteArray &data, int declaredLength = -1)
{
    QByteArray payload;
    payload.append(char(declaredLength < 0 ? data.size() : declaredLength));
    payload.append(data);
    StatusOutputs out;
    statusrecord::ClockSettings clock;
    clock.nowUtc = QDateTime::currentDateTimeUtc();
    statusrecord::decodeDetailedState(statusFrame(1, 1, 4, payload), clock, out);
    return out;
}

QByteArray syncClock()
{
    return clockBytes(QDateTime::currentDateTimeUtc().addSecs(3 * 3600));
}

} // namespace

class tst_status : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeRecordInOrder();
    void clock_data();
    void clock();
    void fieldLines_data();
    void fieldLines();
    void notices_data();
    void notices();
    void lamps_data();
    void lamps();
    void lampOrder_data();
    void lampOrder();
    void errorCodes_data();
    void errorCodes();
    void countersAndRelays_data();
    void countersAndRelays();
    void descriptorChain_data();
    void descriptorChain();
    void statusAnswers_data();
    void statusAnswers();
    void setDateTimeAnswer_data();
    void setDateTimeAnswer();

private:
    QTemporaryDir dir;
};

void tst_status::initTestCase()
{
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    platform::overrideProgramFolder(dir.path());
    SettingsService::resetCacheForTests();
}

void tst_status::wholeRecordInOrder()
{
    // Type 104 (paired lamp order), zone 5, the clock 120 s ahead of UTC + 3 h; a БИТ block follows.
    const QByteArray clock = clockBytes(QDateTime::currentDateTimeUtc().addSecs(3 * 3600 + 120));
    QByteArray data = fixedFields(104, clock, 5 << 2) + pssDescriptor() + QByteArray::fromHex("0301030308");
    QCOMPARE(data.size(), 126);
    SERIALPORTS sp;
    Recorder rec(sp);
    ask(sp, statusFrame(1, 1, 4, char(data.size()) + data), ident);
    receive(sp, rec, statusFrame(1, 1, 4, char(data.size()) + data), ident);

    QStringList expected = {"marker", "stat", "sn", "revision", "temp", "mode", "zone", "notices", "type", "clock"};
    for (int i = 0; i < 38; ++i)
        expected.append("diod");
    expected << "error" << "relay" << "relay";
    QStringList kinds = rec.kinds();
    kinds.removeAll("console");
    QCOMPARE(kinds, expected);

    const QStringList l = rec.lines;
    QCOMPARE(l.at(0), QString("marker 1"));
    QCOMPARE(l.at(2), QString("console 5 ЦАТС статус: 'В работе' (1)"));
    QCOMPARE(l.at(3), QString("console 5 Код данных: 'Подробная информаця о состоянии ЦАТС' (4)"));
    QCOMPARE(l.at(4), QString("console 5 Серийный номер ЦАТС: 001aff03"));
    QCOMPARE(rec.with("sn"), QStringList{"sn 001aff03"});
    QCOMPARE(rec.with("revision"), QStringList{"revision 7"});
    QCOMPARE(rec.with("temp"), QStringList{"temp -5"});
    QCOMPARE(rec.with("zone"), QStringList{"zone 5"});
    QCOMPARE(rec.with("type"), QStringList{"type 104"});
    QVERIFY(l.contains("console 4 Состояние SIP сервера: 'Предупреждение' (2)"));
    QVERIFY(l.contains("console 5 Тип ЦАТС: 'ЖУВН.300100.002-02' (104)"));
    QVERIFY(l.contains("console 5 Часовой пояс ЦАТС: '5'"));

    const QString clockLine = rec.with("clock").value(0);
    QVERIFY2(clockLine.startsWith("clock " + red), qPrintable(clockLine));
    QVERIFY(clockLine.contains(" (МСК+2)</font> 1 1 "));
    const uint error = clockLine.section(' ', -1).toUInt();
    QVERIFY2(error >= 118 && error <= 122, qPrintable(clockLine));

    // The БИТ descriptor starts 101 bytes after the ПСС one and is decoded after its relays.
    const int relay3 = l.indexOf(QRegularExpression("relay 3 .*"));
    QCOMPARE(l.at(relay3 + 1), QString("console 5 <i>Идентификатор блока: 'БИТ' (3)</i>"));
    QCOMPARE(l.last(), QString("console 5 Текущее состояние блока: 'Переход в предписанный режим успешно завершен' (8)"));
}

void tst_status::clock_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("msk");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<uint>("error");

    // Now is 2023-04-12 12:04:03 UTC, so an exact station clock reads 15:04:03.
    const uint never = std::numeric_limits<uint>::max();
    QTest::newRow("exact") << QByteArray::fromHex("17040c0f0403") << 3 << 3 << "2023.04.12 15:04:03 (МСК)" << false << false << 0u;
    QTest::newRow("zone 5") << QByteArray::fromHex("17040c0f0403") << 5 << 3 << "2023.04.12 17:04:03 (МСК+2)" << false << false << 0u;
    QTest::newRow("zone 1") << QByteArray::fromHex("17040c0f0403") << 1 << 3 << "2023.04.12 13:04:03 (МСК-2)" << false << false << 0u;
    QTest::newRow("60 s is the limit") << QByteArray::fromHex("17040c0f0503") << 3 << 3 << "2023.04.12 15:05:03 (МСК)" << false << false << 60u;
    QTest::newRow("61 s") << QByteArray::fromHex("17040c0f0504") << 3 << 3 << red + "2023.04.12 15:05:04 (МСК)</font>" << true << false << 61u;
    QTest::newRow("91 s behind") << QByteArray::fromHex("17040c0f0220") << 3 << 3 << red + "2023.04.12 15:02:32 (МСК)</font>" << true << true << 91u;
    QTest::newRow("MSK_timeZone 5") << QByteArray::fromHex("17040c110403") << 5 << 5 << "2023.04.12 17:04:03 (МСК)" << false << false << 0u;
    QTest::newRow("across midnight") << QByteArray::fromHex("17040d020403") << 5 << 3 << red + "2023.04.13 04:04:03 (МСК+2)</font>" << true << true << 39600u;
    QTest::newRow("month 0") << QByteArray::fromHex("17000c0f0403") << 3 << 3 << red + "2023.00.12 15:04:03 (МСК)</font>" << true << true << never;
    QTest::newRow("hour 24") << QByteArray::fromHex("17040c180403") << 3 << 3 << red + "2023.04.12 24:04:03 (МСК)</font>" << true << true << never;
}

void tst_status::clock()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, zone);
    QFETCH(int, msk);
    statusrecord::ClockSettings settings;
    settings.mskTimeZone = msk;
    settings.timingError = 60;
    settings.nowUtc = QDateTime(QDate(2023, 4, 12), QTime(12, 4, 3), Qt::UTC);
    StatusOutputs out;
    statusrecord::decodeDATSTime(bytes, quint8(zone), settings, out);

    QCOMPARE(out.size(), 2);
    QFETCH(QString, text);
    QCOMPARE(out.at(0).text, "Текущие дата и время ПСС: " + text);
    QCOMPARE(out.at(1).kind, StatusOutput::StationClock);
    QCOMPARE(out.at(1).text, text);
    QTEST(out.at(1).hint, "hint");
    QTEST(out.at(1).reset, "reset");
    QTEST(out.at(1).clockError, "error");
}

void tst_status::fieldLines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");

    QTest::newRow("mode 9") << 6 << 9 << "3 Текущий режим работы не определен: 9";
    QTest::newRow("mode 0") << 6 << 0 << "3 Текущий режим работы: 'Режим не определен' (0)";
    QTest::newRow("prescribed 0") << 7 << 0 << "5 Предписанный режим работы: 'Режим не определен' (0)";
    QTest::newRow("prescribed 2") << 7 << 2 << "5 Предписанный режим работы: 'Режим настройка и диагностика'(2)";
    QTest::newRow("prescribed 5") << 7 << 5 << "3 Предписанный режим работы: 'Режим аварийная остановка работы' (5)";
    QTest::newRow("scheduler 3") << 8 << 3 << "3 Состояние планировщика ПСС: 'Ошибка' (3)";
    QTest::newRow("control 4") << 11 << 4 << "3 Состояние обмена с СУ не определено: 4";
    QTest::newRow("type 102") << 13 << 102 << "5 Тип ЦАТС: 'ЖУВН.300100.001' (102)";
    QTest::newRow("type 106") << 13 << 106 << "5 Тип ЦАТС: 'ЖУВН.300100.003' (106)";
    QTest::newRow("type 107") << 13 << 107 << "3 Тип ЦАТС не определен: 107";
    QTest::newRow("zone bits 1..0 ignored") << 10 << 0x0F << "5 Часовой пояс ЦАТС: '3'";
}


void tst_status::fieldLines()
{
    QFETCH(int, index);
    QFETCH(int, value);
    QFETCH(QString, line);
    QByteArray data = fixedFields(103, syncClock());
    data[index] = char(value);
    const StatusOutputs out = decodeRecord(data);
    QVERIFY2(consoleLines(out).contains(line), qPrintable(consoleLines(out).join('\n')));
    if (index == 6) {
        // The work mode signal goes out first, also for a mode outside 0..5.
        int i = 0;
        while (out.at(i).kind != StatusOutput::WorkMode)
            ++i;
        QCOMPARE(out.at(i).number, value);
        QCOMPARE(QStringLiteral("%1 %2").arg(out.at(i + 1).level).arg(out.at(i + 1).text), line);
    }
    if (index == 13) {
        const auto type = std::find_if(out.begin(), out.end(), [](const StatusOutput &o) { return o.kind == StatusOutput::StationType; });
        QVERIFY(type != out.end());
        QCOMPARE(type->number, value);
    }
}

void tst_status::notices_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("resetLine");

    QTest::newRow("0x07") << 0x07 << QStringList() << true;
    QTest::newRow("0x00") << 0x00 << QStringList{"Журнал уст. соединений", "Журнал тех. сост. оборуд.", "Журнал взаимод. с СУ"} << false;
    QTest::newRow("0x05") << 0x05 << QStringList{"Журнал тех. сост. оборуд."} << false;
    QTest::newRow("0x02") << 0x02 << QStringList{"Журнал уст. соединений", "Журнал взаимод. с СУ"} << true;
}

void tst_status::notices()
{
    QFETCH(int, flags);
    QFETCH(QStringList, names);
    QFETCH(bool, resetLine);
    QByteArray data(11, '\0');
    data[9] = char(flags);
    data[10] = char(0x0E);
    StatusOutputs out;
    statusrecord::decodeSchedulerNotices(data, out);

    QStringList list;
    for (const QString &n : names)
        list.append("<font style='color: black; background-color: yellow'>\"" + n + "\" за прошед. сутки не прочитан</font>");
    const auto notice = std::find_if(out.begin(), out.end(), [](const StatusOutput &o) { return o.kind == StatusOutput::LogNotice; });
    QVERIFY(notice != out.end());
    QCOMPARE(notice->list, list);
    // Notice lines, zone, list, zone line, reset line: in that order.
    QCOMPARE(out.at(names.size()).kind, StatusOutput::TimeZone);
    QCOMPARE(out.at(names.size()).number, 3);
    QCOMPARE(out.at(names.size() + 2).text, QString("Часовой пояс ЦАТС: '3'"));
    const QString reset = "Извещение от планировщика ПСС: 'Извещение о выполнении сброса регистров контроля коммутации блока БИС'";
    QCOMPARE(out.last().text == reset, resetLine);
    QCOMPARE(out.size(), names.size() + 3 + (resetLine ? 1 : 0));
}

void tst_status::lamps_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("front");
    QTest::addColumn<bool>("blink");
    QTest::addColumn<int>("period");

    QTest::newRow("0x00 steady black") << 0x00 << "black" << "black" << false << 0;
    QTest::newRow("0x19 red, green, slow") << 0x19 << "green" << "red" << true << 1;
    QTest::newRow("0x3E green, orange, fast") << 0x3E << "orange" << "green" << true << 2;
    QTest::newRow("0x27 mode 2 fast") << 0x27 << "red" << "orange" << true << 2;
    QTest::newRow("0xC2 high bits unused") << 0xC2 << "black" << "green" << false << 0;
}

void tst_status::lamps()
{
    QFETCH(int, code);
    const StatusOutput o = statusrecord::decodeDiodes(quint8(code), 17);
    QCOMPARE(o.kind, StatusOutput::Diod);
    QCOMPARE(o.number, 17);
    QTEST(o.backColor, "back");
    QTEST(o.frontColor, "front");
    QTEST(o.blink, "blink");
    QTEST(o.period, "period");
}

void tst_status::lampOrder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("detailBytes");   // detail byte of lamps 0..37

    QList<int> plain = {0, 1, 2, 3, 52, 50};
    QList<int> paired = plain;
    for (int n = 6; n < 38; ++n) {
        plain.append(n - 2);
        paired.append(n % 2 == 0 ? 4 + (n - 6) / 2 : 20 + (n - 7) / 2);
    }
    QCOMPARE(paired.mid(6, 4), (QList<int>{4, 20, 5, 21}));
    QCOMPARE(paired.mid(36), (QList<int>{19, 35}));
    QTest::newRow("102") << 102 << plain;
    QTest::newRow("103") << 103 << plain;
    QTest::newRow("104") << 104 << paired;
    QTest::newRow("105") << 105 << paired;
    QTest::newRow("106") << 106 << paired;
    QTest::newRow("unknown 200") << 200 << plain;
}

void tst_status::lampOrder()
{
    QFETCH(int, type);
    QFETCH(QList<int>, detailBytes);
    // The whole ПСС descriptor path, with detail byte i holding the code i.
    StatusOutputs out;
    statusrecord::decodePSSBlockState(pssDescriptor(), quint8(type), out);
    QList<int> got;
    int number = 0;
    for (const StatusOutput &o : out) {
        if (o.kind != StatusOutput::Diod)
            continue;
        QCOMPARE(o.number, number++);
        got.append(int(o.frontColor == "black" ? 0 : o.frontColor == "red" ? 1 : o.frontColor == "green" ? 2 : 3));
    }
    QCOMPARE(got.size(), 38);
    // Detail byte i carries code i; compare the codes byte for byte too.
    const QByteArray codes = statusrecord::lampCodesInOrder(pssDescriptor().mid(5), quint8(type));
    for (int n = 0; n < 38; ++n) {
        QCOMPARE(int(quint8(codes.at(n))), detailBytes.at(n));
        QCOMPARE(got.at(n), detailBytes.at(n) & 3);
    }
}

void tst_status::errorCodes_data()
{
    QTest::addColumn<QByteArray>("chars");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("panel");

    const QString yellow = "<font style='color: black; background-color: yellow'>";
    QTest::newRow("00") << QByteArray("00") << "5 Поле 'Код ошибки ЦАТС':'Нет ошибки', код 00" << QString();
    QTest::newRow("not digits") << QByteArray("x?") << "5 Поле 'Код ошибки ЦАТС':'Нет ошибки', код 00" << QString();
    QTest::newRow("01") << QByteArray("01") << "3 <b>Поле 'Предупреждение':'Ошибка файловой системы', код  01</b>"
                        << yellow + "Предупреждение:'Ошибка файловой системы', код  01</font>";
    QTest::newRow("05") << QByteArray("05") << "3 <b>Поле 'Код ошибки ЦАТС':'Ошибка контроля работоспособности ПСС', код 05</b>"
                        << red + "Ошибка ЦАТС:'Ошибка контроля работоспособности ПСС', код 05</font>";
    QTest::newRow("39") << QByteArray("39") << "3 <b>Поле 'Предупреждение':'Запуск ЦАТС в режиме настройки и диагностики', код 39</b>"
                        << yellow + "Предупреждение:'Запуск ЦАТС в режиме настр. и диагностики', код 39</font>";
    QTest::newRow("53 yellow") << QByteArray("53") << "3 <b>Поле 'Код ошибки ЦАТС':'Ошибка работы с DNS', код 53</b>"
                               << yellow + "Ошибка ЦАТС:'Ошибка работы с DNS', код 53</font>";
    QTest::newRow("56") << QByteArray("56") << "3 <b>Поле 'Предупреждение':'Неисправна SD-карта, требуется замена', код 56</b>"
                        << yellow + "Предупреждение:'Неисправна SD-карта, требуется замена', код 56</font>";
    QTest::newRow("57") << QByteArray("57") << "3 <b>Поле 'Код ошибки ЦАТС':Ошибка не опознана, код 57</b>"
                        << red + "Ошибка ЦАТС:Ошибка не опознана 57</font>";
    QTest::newRow("02") << QByteArray("02") << "3 <b>Поле 'Код ошибки ЦАТС':Ошибка не опознана, код 2</b>"
                        << red + "Ошибка ЦАТС:Ошибка не опознана 2</font>";
}

void tst_status::errorCodes()
{
    QFETCH(QByteArray, chars);
    QFETCH(QString, line);
    StatusOutputs out;
    statusrecord::decodeErrorsAndCounters(pssDescriptor(chars).mid(5), 103, out);
    const auto error = std::find_if(out.begin(), out.end(), [](const StatusOutput &o) { return o.kind == StatusOutput::CurError; });
    QVERIFY(error != out.end());
    QTEST(error->text, "panel");
    const StatusOutput &before = *(error - 1);
    QCOMPARE(QStringLiteral("%1 %2").arg(before.level).arg(before.text), line);
}

void tst_status::countersAndRelays_data()
{
    QTest::addColumn<int>("relays");
    QTest::addColumn<QByteArray>("packets");
    QTest::addColumn<QStringList>("tail");   // console lines and relay outputs after the error code

    const QString transparent = "<font style='color: transparent; background-color: transparent'>";
    const QStringList counters = {"5 Поле 'Количество пакетов по СПД в секунду': 31",
                                  "5 Поле 'Количество Кбайт по СПД в секунду': 200",
                                  "5 Поле 'Количество потерянных пакетов по СПД в секунду': 5"};
    QTest::newRow("0x11") << 0x11 << QByteArray("1F") << counters + QStringList{
        "5 Поле 'Текущее состояние сигналов':'Изделие в работе' ",
        "relay 1 <font style='color: white; background-color: green'>Изделие в работе</font>",
        "3 Поле 'Текущее состояние сигналов':'Сбой в работе' ",
        "relay 3 " + red + "Сбой в работе</font>"};
    QTest::newRow("0x33") << 0x33 << QByteArray("1F") << counters + QStringList{
        "relay 1 " + transparent + "Изделие в работе</font>", "relay 3 " + transparent + "Сбой в работе</font>"};
    QStringList zeroPackets = counters;
    zeroPackets[0] = "5 Поле 'Количество пакетов по СПД в секунду': 0";
    QTest::newRow("0x00, packets not hex") << 0x00 << QByteArray("G1") << zeroPackets + QStringList{
        "relay 1 " + transparent + "Изделие в работе</font>", "relay 3 " + transparent + "Сбой в работе</font>"};
}

void tst_status::countersAndRelays()
{
    QFETCH(int, relays);
    QFETCH(QByteArray, packets);
    QByteArray detail = pssDescriptor("00", quint8(relays)).mid(5);
    detail.replace(88, 2, packets);
    StatusOutputs out;
    statusrecord::decodeErrorsAndCounters(detail, 103, out);
    QStringList tail;
    bool afterError = false;
    for (const StatusOutput &o : out) {
        if (afterError && o.kind == StatusOutput::Console)
            tail.append(QStringLiteral("%1 %2").arg(o.level).arg(o.text));
        else if (afterError && o.kind == StatusOutput::Relay)
            tail.append(QStringLiteral("relay %1 %2").arg(o.number).arg(o.text));
        afterError = afterError || o.kind == StatusOutput::CurError;
    }
    QTEST(tail, "tail");
}

void tst_status::descriptorChain_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("declared");
    QTest::addColumn<QStringList>("lines");   // block and walk lines
    QTest::addColumn<int>("diods");
    QTest::addColumn<bool>("clock");

    const QByteArray fixed = fixedFields(103, syncClock());
    const QString pss = "5 <i>Идентификатор блока: 'ПСС' (1)</i>";
    QTest::newRow("no descriptor") << fixed << 20 << QStringList() << 0 << true;
    QTest::newRow("ПСС, БИТ, БИС") << fixed + pssDescriptor() + QByteArray::fromHex("0301030308" "0401030308") << 131
                                   << QStringList{pss, "5 <i>Идентификатор блока: 'БИТ' (3)</i>", "5 <i>Идентификатор блока: 'БИС' (4)</i>"} << 38 << true;
    QTest::newRow("unlisted ids take 5 bytes") << fixed + QByteArray::fromHex("0001030308" "0701030308" "ff01030308" "0501030308") << 40
                                               << QStringList{"3 <i>Идентификатор блока не определен: 0</i>",
                                                              "3 <i>Идентификатор блока не определен: 7</i>",
                                                              "3 <i>Идентификатор блока не определен: 255</i>",
                                                              "5 <i>Идентификатор блока: 'B2B' (5)</i>"} << 0 << true;
    QTest::newRow("descriptor past N") << fixed + QByteArray::fromHex("0301030308" "020101") << 28
                                       << QStringList{"5 <i>Идентификатор блока: 'БИТ' (3)</i>",
                                                      "3 Описатель блока со смещения 25 выходит за пределы данных (28 байт)"} << 0 << true;
    QTest::newRow("ПСС past N") << fixed + pssDescriptor() << 120
                                << QStringList{"3 Описатель блока со смещения 20 выходит за пределы данных (120 байт)"} << 0 << true;
    QTest::newRow("N past the frame") << fixed + pssDescriptor().left(50) << 121
                                      << QStringList{"3 Подробная информация о состоянии ЦАТС неполная: 70 байт из 121",
                                                     "3 Описатель блока со смещения 20 выходит за пределы данных (70 байт)"} << 0 << true;
    QTest::newRow("N within the fixed part") << fixed << 9
                                             << QStringList{"3 Поля состояния ЦАТС после байта 9 отсутствуют"} << 0 << false;
    QTest::newRow("clock cut") << fixed << 17
                               << QStringList{"3 Поля состояния ЦАТС после байта 17 отсутствуют"} << 0 << false;
    QTest::newRow("N = 0") << QByteArray() << 0 << QStringList{"3 Поля состояния ЦАТС после байта 0 отсутствуют"} << 0 << false;
}

void tst_status::descriptorChain()
{
    QFETCH(QByteArray, data);
    QFETCH(int, declared);
    const StatusOutputs out = decodeRecord(data, declared);
    const QStringList lines = consoleLines(out).filter(QRegularExpression("Идентификатор|выходит|неполная|отсутствуют"));
    QTEST(lines, "lines");
    QTEST(int(std::count_if(out.begin(), out.end(), [](const StatusOutput &o) { return o.kind == StatusOutput::Diod; })), "diods");
    QTEST(std::any_of(out.begin(), out.end(), [](const StatusOutput &o) { return o.kind == StatusOutput::StationClock; }), "clock");
}

void tst_status::statusAnswers_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("lines");

    const QString ok = "console 5 ЦАТС статус: 'В работе' (1)";
    QByteArray sums;
    for (int i = 0; i < 96; ++i)
        sums.append(char(i * 3));
    const QString sumsHex = QString::fromLatin1(sums.toHex());

    QTest::newRow("code 0") << statusFrame(1, 0, 0) << QStringList{"marker 0", "stat 1", ok,
        "console 5 Код данных: 'Дополнительные данные отстутствуют' (0)"};
    QTest::newRow("code 5, status 7") << statusFrame(7, 1, 5) << QStringList{"marker 1", "stat 7",
        "console 3 ЦАТС статус не определен: 7", "console 3 Код данных не определен: 5"};
    QTest::newRow("logging data") << statusFrame(2, 1, 1, QByteArray::fromHex("030a0bff")) << QStringList{"marker 1", "stat 2",
        "console 5 ЦАТС статус: 'Предупреждение' (2)", "console 5 Код данных: 'Информация для протоколирования' (1)",
        "console 5 Данные для протоколирования: 0a0bff"};
    QTest::newRow("logging data cut") << statusFrame(3, 1, 1, QByteArray::fromHex("050a0b")) << QStringList{"marker 1", "stat 3",
        "console 3 ЦАТС статус: 'Ошибка' (3)", "console 5 Код данных: 'Информация для протоколирования' (1)",
        "console 5 Данные для протоколирования: 0a0b", "console 3 Данные для протоколирования неполные: 2 байт из 5"};
    QTest::newRow("checksums") << statusFrame(1, 1, 6, sums) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Контрольная сумма ЦАТС' (6)", "console 5 Контрольная сумма ЦАТС: " + sumsHex, "crc " + sumsHex};
    QTest::newRow("checksums cut") << statusFrame(1, 1, 6, sums.left(95)) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Контрольная сумма ЦАТС' (6)", "console 3 Контрольная сумма ЦАТС неполная: 95 байт из 96",
        "crc " + sumsHex.left(190)};
    QTest::newRow("checksums empty") << statusFrame(1, 1, 6) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Контрольная сумма ЦАТС' (6)", "console 3 Контрольная сумма ЦАТС неполная: 0 байт из 96",
        "crc "};
    QTest::newRow("start time") << statusFrame(1, 1, 7, QByteArray::fromHex("17030c080509")) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Дата и время начала работы ЦАТС' (7)",
        "console 5 Дата и время начала работы ЦАТС: 2023.03.12 08:05:09", "start 2023.03.12 08:05:09"};
    QTest::newRow("start time 2005") << statusFrame(1, 1, 7, QByteArray::fromHex("050102030405")) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Дата и время начала работы ЦАТС' (7)",
        "console 5 Дата и время начала работы ЦАТС: 2005.01.02 03:04:05", "start 2005.01.02 03:04:05"};
    QTest::newRow("start time not a date") << statusFrame(1, 1, 7, QByteArray::fromHex("170d01000000")) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Дата и время начала работы ЦАТС' (7)",
        "console 3 Дата и время начала работы ЦАТС недопустимы: 17 0d 01 00 00 00", "start "};
    QTest::newRow("start year byte 100") << statusFrame(1, 1, 7, QByteArray::fromHex("640102030405")) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Дата и время начала работы ЦАТС' (7)",
        "console 3 Дата и время начала работы ЦАТС недопустимы: 64 01 02 03 04 05", "start "};
    QTest::newRow("start time cut") << statusFrame(1, 1, 7, QByteArray::fromHex("1703")) << QStringList{"marker 1", "stat 1", ok,
        "console 5 Код данных: 'Дата и время начала работы ЦАТС' (7)",
        "console 3 Дата и время начала работы ЦАТС неполные: 2 байт из 6"};
    QTest::newRow("no data code") << answerFrame(0x47, QByteArray::fromHex("010001")) << QStringList{
        "console 3 Ответ на запрос статуса ЦАТС короче заголовка: 7 байт"};
}

void tst_status::statusAnswers()
{
    QFETCH(QByteArray, frame);
    SERIALPORTS sp;
    Recorder rec(sp);
    ask(sp, frame, ident);
    receive(sp, rec, frame, ident);
    QTEST(rec.lines, "lines");
}

void tst_status::setDateTimeAnswer_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("1") << answerFrame(0x49, QByteArray(1, 1)) << QStringList{"stat 1", "console 5 ЦАТС статус: 'В работе' (1)"};
    QTest::newRow("2") << answerFrame(0x49, QByteArray(1, 2)) << QStringList{"stat 2", "console 4 ЦАТС статус: 'Предупреждение' (2)"};
    QTest::newRow("9") << answerFrame(0x49, QByteArray(1, 9)) << QStringList{"stat 9", "console 3 ЦАТС статус не определен: 9"};
    QTest::newRow("empty") << answerFrame(0x49, QByteArray()) << QStringList{"console 3 Ответ на установку даты и времени без статуса ЦАТС"};
}

void tst_status::setDateTimeAnswer()
{
    QFETCH(QByteArray, frame);
    SERIALPORTS sp;
    Recorder rec(sp);
    ask(sp, frame, ident);
    receive(sp, rec, frame, ident);
    QTEST(rec.lines, "lines");
}

QTEST_GUILESS_MAIN(tst_status)
#include "tst_status.moc"
