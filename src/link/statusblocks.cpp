// Block descriptors of the detailed status record, the ПСС detail with its lamps, station
// error code, data network counters and relays.
#include "link/statusrecord_p.h"

#include <cstddef>

namespace statusrecord {

using namespace detail;

namespace {

// Indexed by a two-bit colour field of a lamp code, so every value from 0 to 3 falls inside the
// array.
const char *const colourNames[] = {"black", "red", "green", "orange"};

// Detail offsets of the ПСС fields.
constexpr int detailLamp4 = 52;
constexpr int detailLamp5 = 50;
// The error code is two text characters, the packet and lost-packet counters are two hex
// characters each, and the kilobyte counter is four. The relay state is one raw byte.
constexpr int detailErrorCode = 68;
constexpr int detailRelays = 87;
constexpr int detailPackets = 88;
constexpr int detailKbytes = 90;
constexpr int detailLost = 94;

// code is matched against the parsed error code. warningColours picks the yellow warning font
// instead of the red error font for the panel text. line goes to the console at Error level, and
// panel is wrapped in the chosen font.
struct ErrorText { int code; bool warningColours; const char *line; const char *panel; };

// Code 0 is handled apart: it clears the panel's error line.
const ErrorText errorTexts[] = {
    {1, true, "<b>Поле 'Предупреждение':'Ошибка файловой системы', код  01</b>",
     "Предупреждение:'Ошибка файловой системы', код  01"},
    {5, false, "<b>Поле 'Код ошибки ЦАТС':'Ошибка контроля работоспособности ПСС', код 05</b>",
     "Ошибка ЦАТС:'Ошибка контроля работоспособности ПСС', код 05"},
    {9, true, "<b>Поле 'Предупреждение':'Нет свободного места на диске', код 09</b>",
     "Предупреждение:'Нет свободного места на диске', код 09"},
    {10, false, "<b>Поле 'Код ошибки ЦАТС':'Ошибка инициализации', код 10</b>",
     "Ошибка ЦАТС:'Ошибка инициализации', код 10"},
    {11, false, "<b>Поле 'Код ошибки ЦАТС':'Внутренняя ошибка', код 11</b>",
     "Ошибка ЦАТС:'Внутренняя ошибка', код 11"},
    {19, false, "<b>Поле 'Код ошибки ЦАТС':'Ошибка SIP сервера', код 19</b>",
     "Ошибка ЦАТС:'Ошибка SIP сервера', код 19"},
    {20, true, "<b>Поле 'Предупреждение':'Неприемлемая конфигурация SIP сервера', код 20</b>",
     "Предупреждение:'Неприемлемая конфигурация SIP сервера', код 20"},
    {21, true, "<b>Поле 'Предупреждение':'Неприемлемая конфигурация ЦАТС', код 21</b>",
     "Предупреждение:'Неприемлемая конфигурация ЦАТС', код 21"},
    {22, true, "<b>Поле 'Предупреждение':'Неприемлемая дата и время ЦАТС', код 22</b>",
     "Предупреждение:'Неприемлемая дата и время ЦАТС', код 22"},
    {33, false, "<b>Поле 'Код ошибки ЦАТС':'Ошибка отказ записи в журнал', код 33</b>",
     "Ошибка ЦАТС:'Ошибка отказ записи в журнал', код 33"},
    {39, true, "<b>Поле 'Предупреждение':'Запуск ЦАТС в режиме настройки и диагностики', код 39</b>",
     "Предупреждение:'Запуск ЦАТС в режиме настр. и диагностики', код 39"},
    {44, true, "<b>Поле 'Предупреждение':'Ошибка применения новых настроек', код 44</b>",
     "Предупреждение:'Ошибка применения новых настроек', код 44"},
    {45, false, "<b>Поле 'Код ошибки ЦАТС':'Ошибка инициализации накопителя данных', код 45</b>",
     "Ошибка ЦАТС:'Ошибка инициализации накопителя данных', код 45"},
    {53, true, "<b>Поле 'Код ошибки ЦАТС':'Ошибка работы с DNS', код 53</b>",
     "Ошибка ЦАТС:'Ошибка работы с DNS', код 53"},
    {55, true, "<b>Поле 'Предупреждение':'Неисправен модуль памяти, требуется замена', код 55</b>",
     "Предупреждение:'Неисправен модуль памяти, требуется замена', код 55"},
    {56, true, "<b>Поле 'Предупреждение':'Неисправна SD-карта, требуется замена', код 56</b>",
     "Предупреждение:'Неисправна SD-карта, требуется замена', код 56"},
};

// Every text built from these openings is closed with "</font>" by its caller.
const char *const warningFont = "<font style='color: black; background-color: yellow'>";
const char *const errorFont = "<font style='color: white; background-color: red'>";

// An empty text clears the panel's error line, as done for code 0.
StatusOutput curError(const QString &text)
{
    StatusOutput o;
    o.kind = StatusOutput::CurError;
    o.text = text;
    return o;
}

// number selects the relay. This file uses 1 for the working signal and 3 for the fault signal.
StatusOutput relay(const QString &text, int number)
{
    StatusOutput o;
    o.kind = StatusOutput::Relay;
    o.text = text;
    o.number = number;
    return o;
}

// Reads two characters at offset 68 as decimal text. Unparsable text counts as 0 and so reads as
// no error. The mask keeps the code in 0 to 255, so "-1" gives 255. Each call appends a console
// line and then a CurError output. Example: "05" gives 5, which finds its table entry and red
// panel text.
void decodeErrorCode(const QByteArray &detail, StatusOutputs &out)
{
    bool ok = false;
    const int parsed = decodeCP1251Text(detail.mid(detailErrorCode, 2)).toInt(&ok, 10);
    const int code = (ok ? parsed : 0) & 0xFF;
    if (code == 0) {
        out.append(console(loglevel::Info, QStringLiteral("Поле 'Код ошибки ЦАТС':'Нет ошибки', код 00")));
        out.append(curError(QString()));
        return;
    }
    // Linear search. The first entry with the matching code wins.
    for (const ErrorText &e : errorTexts) {
        if (e.code != code)
            continue;
        out.append(console(loglevel::Error, QString::fromUtf8(e.line)));
        out.append(curError(QString::fromLatin1(e.warningColours ? warningFont : errorFont)
                            + QString::fromUtf8(e.panel) + QStringLiteral("</font>")));
        return;
    }
    // A code missing from the table, such as 12, gets an Error console line and red panel text
    // that both show the number.
    out.append(console(loglevel::Error, QStringLiteral("<b>Поле 'Код ошибки ЦАТС':Ошибка не опознана, код %1</b>").arg(code)));
    out.append(curError(QString::fromLatin1(errorFont)
                        + QStringLiteral("Ошибка ЦАТС:Ошибка не опознана %1</font>").arg(code)));
}

// Parses the bytes as hex text, so "1A" gives 26 and "00FF" gives 255. Empty or non-hex text gives
// 0 instead of failing.
uint hexCounter(const QByteArray &bytes)
{
    bool ok = false;
    const uint value = decodeCP1251Text(bytes).toUInt(&ok, 16);
    return ok ? value : 0;
}

// name is shown in the console. error selects Error level instead of Info.
struct BlockStateText { const char *name; bool error; };

// A state byte outside its table is an error of its own.
template <std::size_t N>
void appendBlockState(const BlockStateText (&states)[N], quint8 state, const QString &known,
                      const QString &unknown, StatusOutputs &out)
{
    // The state byte indexes the table directly, so table order is byte order. In the 10-entry
    // table, 3 gives the fourth entry at Error level, while 10 or more goes to the unknown text
    // with its number. known takes the name first, then the number.
    if (state < N)
        out.append(console(states[state].error ? loglevel::Error : loglevel::Info,
                           known.arg(QString::fromUtf8(states[state].name)).arg(state)));
    else
        out.append(console(loglevel::Error, unknown.arg(state)));
}

} // namespace

// Bits 0 to 1 give the front colour, bits 2 to 3 the back colour, and bits 4 to 5 the blink mode.
// Bits 6 to 7 are ignored. Example: 0x19 gives front red, back green, blinking with period 1.
StatusOutput decodeDiodes(quint8 code, int diodNumber)
{
    StatusOutput o;
    o.kind = StatusOutput::Diod;
    o.number = diodNumber;
    o.frontColor = QString::fromLatin1(colourNames[code & 0x03]);
    o.backColor = QString::fromLatin1(colourNames[(code >> 2) & 0x03]);
    const int mode = (code >> 4) & 0x03;
    o.blink = mode != 0;
    // Mode 0 is steady with period 0, mode 1 gives period 1, and modes 2 and 3 both give period 2.
    o.period = mode == 0 ? 0 : (mode == 1 ? 1 : 2);
    return o;
}

// Returns 38 codes. A detail shorter than 96 bytes yields all zeros, which decode as black on
// black and not blinking. Lamps 0 to 3 come from detail bytes 0 to 3, and lamps 4 and 5 come from
// the two fixed offsets.
QByteArray lampCodesInOrder(const QByteArray &detail, quint8 stationType)
{
    QByteArray codes(lampCount, '\0');
    if (detail.size() < pssDetailSize)
        return codes;
    // Only station types 104, 105 and 106 use the interleaved layout. Every other value, including
    // an undefined type, reads the bytes in sequence.
    const bool paired = stationType == 104 || stationType == 105 || stationType == 106;
    for (int n = 0; n < 4; ++n)
        codes[n] = detail.at(n);
    codes[4] = detail.at(detailLamp4);
    codes[5] = detail.at(detailLamp5);
    // Without pairing, lamp n reads byte n minus 2, so lamp 6 reads byte 4 and lamp 37 reads byte
    // 35. With pairing, even lamps read bytes 4, 5, 6 and so on, and odd lamps read bytes 20, 21
    // and so on. For example, lamp 8 reads byte 5, lamp 9 reads byte 21 and lamp 37 reads byte 35.
    for (int n = 6; n < lampCount; ++n) {
        int index = n - 2;
        if (paired)
            index = (n % 2 == 0) ? 4 + (n - 6) / 2 : 20 + (n - 7) / 2;
        codes[n] = detail.at(index);
    }
    return codes;
}

// Byte 0 is the block id. Id 1 marks a 101-byte ПСС descriptor, and any other id a 5-byte one.
// Bytes 1 to 4 hold the characteristic, current mode, prescribed mode and state. When offset is
// out of range or the descriptor is cut short, nothing is appended and offset is left unchanged.
bool decodeBlockDescriptor(const QByteArray &data, int &offset, quint8 stationType, StatusOutputs &out)
{
    if (offset < 0 || offset >= data.size())
        return false;
    const quint8 id = byteAt(data, offset);
    const int size = id == 1 ? pssDescriptorSize : descriptorSize;
    if (data.size() - offset < size)
        return false;
    const QByteArray descriptor = data.mid(offset, size);

    // Ids 1 to 6 index this list at id minus 1. Any other id gets an Error line but is still
    // decoded as a 5-byte descriptor.
    static const char *const blockNames[] = {"ПСС", "ПАО", "БИТ", "БИС", "B2B", "ПАО4К"};
    if (id >= 1 && id <= 6)
        out.append(console(loglevel::Info, QStringLiteral("<i>Идентификатор блока: '%1' (%2)</i>")
                                          .arg(QString::fromUtf8(blockNames[id - 1])).arg(id)));
    else
        out.append(console(loglevel::Error, QStringLiteral("<i>Идентификатор блока не определен: %1</i>").arg(id)));

    const quint8 characteristic = byteAt(descriptor, 1);
    switch (characteristic) {
    case 1: out.append(console(loglevel::Info, QStringLiteral("Обобщенная характеристика блока: 'В работе' (1)"))); break;
    case 2: out.append(console(loglevel::Warning, QStringLiteral("Обобщенная характеристика блока: 'Предупреждение' (2)"))); break;
    case 3: out.append(console(loglevel::Error, QStringLiteral("Обобщенная характеристика блока: 'Ошибка' (3)"))); break;
    default:
        out.append(console(loglevel::Error, QStringLiteral("Обобщенная характеристика блока не определена: %1").arg(characteristic)));
        break;
    }

    // Current mode 0 or 5 is reported at Error level, while prescribed mode is an error only at 5.
    // Values above 5 are undefined for both.
    const quint8 current = byteAt(descriptor, 2);
    if (current > 5)
        out.append(console(loglevel::Error, QStringLiteral("Текущий режим работы блока не определен: %1").arg(current)));
    else
        out.append(console((current == 0 || current == 5) ? loglevel::Error : loglevel::Info,
                           QStringLiteral("Текущий режим работы блока: '%1' (%2)")
                               .arg(modeName(current)).arg(current)));
    const quint8 prescribed = byteAt(descriptor, 3);
    if (prescribed > 5)
        out.append(console(loglevel::Error, QStringLiteral("Предписанный режим работы блока не определен: %1").arg(prescribed)));
    else
        out.append(console(prescribed == 5 ? loglevel::Error : loglevel::Info,
                           QStringLiteral("Предписанный режим работы блока: '%1' (%2)")
                               .arg(modeName(prescribed)).arg(prescribed)));

    // Only ПСС descriptors go on to their 96-byte detail. Other blocks end with their state byte.
    if (id == 1)
        decodePSSBlockState(descriptor, stationType, out);
    else
        decodeBlockState(descriptor, out);
    // offset advances only after a full decode. The caller's loop needs each success to move it by
    // at least 5 so that it ends.
    offset += size;
    return true;
}

// The guard keeps byte 4 in range when this is called with a descriptor shorter than 5 bytes.
void decodeBlockState(const QByteArray &descriptor, StatusOutputs &out)
{
    if (descriptor.size() < descriptorSize)
        return;
    static const BlockStateText states[] = {
        {"Не определено", true},
        {"Инициализация и контроль", false},
        {"Инициализация и контроль успешно выполнен", false},
        {"Ошибка на этапе инициализации и контроля", true},
        {"Конфигурирование блока", false},
        {"Конфигурирование блока успешно завершено", false},
        {"Ошибка на этапе конфигурирования блока", true},
        {"Переход в предписанный режим", false},
        {"Переход в предписанный режим успешно завершен", false},
        {"Ошибка на этапе перехода в предписанный режим", true},
    };
    appendBlockState(states, byteAt(descriptor, 4), QStringLiteral("Текущее состояние блока: '%1' (%2)"),
                     QStringLiteral("Текущее состояние блока не определено: %1"), out);
}

void decodePSSBlockState(const QByteArray &descriptor, quint8 stationType, StatusOutputs &out)
{
    if (descriptor.size() < pssDescriptorSize)
        return;
    // The ПСС table has its own 21 states. A byte above 20 is reported as undefined.
    static const BlockStateText states[] = {
        {"Не определено", true},
        {"Инициализация и контроль", false},
        {"Инициализация и контроль успешно выполнен", false},
        {"Ошибка на этапе инициализации и контроля", true},
        {"Контроль инициализации блоков", false},
        {"Контроль инициализации блоков успешно завершен", false},
        {"Ошибка на этапе контроля инициализации блоков", true},
        {"Загрузка настроек", false},
        {"Загрузка настроек успешно завершена", false},
        {"Ошибка на этапе загрузки настроек", true},
        {"Начато конфигурирование ПСС", false},
        {"Конфигурирование ПСС успешно завершено", false},
        {"Ошибка на этапе конфигурирования ПСС", true},
        {"Начато конфигурирование блоков", false},
        {"Конфигурирование блоков успешно завершено", false},
        {"Ошибка на этапе конфигурирования блоков", true},
        {"ПСС в работе", false},
        {"ПСС в состоянии ошибки", true},
        {"Переход в предписанный режим", false},
        {"Переход в предписанный режим успешно завершен", false},
        {"Ошибка на этапе перехода в предписанный режим", true},
    };
    appendBlockState(states, byteAt(descriptor, 4), QStringLiteral("Текущее состояние блока ПСС: '%1' (%2)"),
                     QStringLiteral("Текущее состояние блока ПСС не определено: %1"), out);
    // The detail is the 96 bytes after the 5-byte common head, so it ends exactly at byte 101 of
    // the descriptor.
    decodeErrorsAndCounters(descriptor.mid(descriptorSize, pssDetailSize), stationType, out);
}

// The outputs come in this order: 38 Diod outputs in lamp order, the error code's console and
// CurError pair, three counter lines, then the two relay outputs.
void decodeErrorsAndCounters(const QByteArray &detail, quint8 stationType, StatusOutputs &out)
{
    if (detail.size() < pssDetailSize)
        return;
    const QByteArray codes = lampCodesInOrder(detail, stationType);
    for (int n = 0; n < lampCount; ++n)
        out.append(decodeDiodes(static_cast<quint8>(codes.at(n)), n));

    decodeErrorCode(detail, out);

    out.append(console(loglevel::Info, QStringLiteral("Поле 'Количество пакетов по СПД в секунду': %1")
                                      .arg(hexCounter(detail.mid(detailPackets, 2)))));
    out.append(console(loglevel::Info, QStringLiteral("Поле 'Количество Кбайт по СПД в секунду': %1")
                                      .arg(hexCounter(detail.mid(detailKbytes, 4)))));
    out.append(console(loglevel::Info, QStringLiteral("Поле 'Количество потерянных пакетов по СПД в секунду': %1")
                                      .arg(hexCounter(detail.mid(detailLost, 2)))));

    // Bits 0 to 1 and bits 4 to 5 each hold a two-bit signal, and only the value 1 lights it. 0x11
    // lights both signals, while 0x12 lights only the fault. An unlit relay still gets an output
    // with transparent text, so its label keeps its place but stays hidden. A console line is
    // written only when a signal is lit.
    const quint8 relays = byteAt(detail, detailRelays);
    const QString transparent = QStringLiteral("<font style='color: transparent; background-color: transparent'>");
    if ((relays & 0x03) == 1) {
        out.append(console(loglevel::Info, QStringLiteral("Поле 'Текущее состояние сигналов':'Изделие в работе' ")));
        out.append(relay(QStringLiteral("<font style='color: white; background-color: green'>Изделие в работе</font>"), 1));
    } else {
        out.append(relay(transparent + QStringLiteral("Изделие в работе</font>"), 1));
    }
    if (((relays >> 4) & 0x03) == 1) {
        out.append(console(loglevel::Error, QStringLiteral("Поле 'Текущее состояние сигналов':'Сбой в работе' ")));
        out.append(relay(QString::fromLatin1(errorFont) + QStringLiteral("Сбой в работе</font>"), 3));
    } else {
        out.append(relay(transparent + QStringLiteral("Сбой в работе</font>"), 3));
    }
}

} // namespace statusrecord
