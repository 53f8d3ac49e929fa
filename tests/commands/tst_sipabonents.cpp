/*
 * Unit tests of the helpers that decode a station's SIP subscriber answers (frame code 0x54) and
 * drive a reading over several rounds. The helpers rec and answer build frames byte by byte. The
 * tests check state and date texts, Windows-1251 names and their HTML escaping, and record bounds
 * inside the payload. They also check mask arithmetic for outstanding slots, whether a reply
 * answers the slots asked, and how the Reading object ends after normal rounds, repeats and
 * cancellation. initTestCase moves the working directory into a temporary one before any test
 * runs.
 */
#include "commands/sipabonents.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace sipabonents;

class tst_sipabonents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // From here on any relative path resolves inside the temporary directory, which
        // QTemporaryDir removes when the test object is destroyed.
        QDir::setCurrent(dir.path());
    }

    void states_data();
    void states();
    void dates_data();
    void dates();
    void names();
    void recordsInsideFrame_data();
    void recordsInsideFrame();
    void maskArithmetic_data();
    void maskArithmetic();
    void answersAsked_data();
    void answersAsked();
    void readingRounds();
    void repeatedReplyEnds();
    void repeatedReplyListsNothing();
    void cancelledDropsReply();

private:
    QTemporaryDir dir;
};

namespace {

// Encodes with the Windows-1251 codec so the bytes match what decodeName expects, whatever the
// system locale.
QByteArray cp1251(const QString &s)
{
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(s);
}

// Record layout: one state byte, the date bytes as given (six in every call here), one name-length
// byte, then the name; e.g. state 3, Date and the 6-byte "Иванов" give 1 + 6 + 1 + 6 = 14 bytes,
// so the head before the name is 8 bytes. The length byte keeps only the low 8 bits of the size.
QByteArray rec(quint8 state, const QByteArray &date, const QByteArray &name)
{
    QByteArray r;
    r.append(char(state)).append(date).append(char(name.size())).append(name);
    return r;
}

// A 0x54 answer with a CRC place; payloadLength < 0: the real length.
QByteArray answer(const QByteArray &mask, const QByteArray &records, int payloadLength = -1)
{
    // Payload: one byte 1, then the mask (seven bytes in every call here), then the records, so
    // records start at payload offset 8.
    QByteArray payload;
    payload.append(char(1)).append(mask).append(records);
    // A given length shorter than the payload truncates it; a longer one makes the header claim
    // bytes that are not there, since left() never pads.
    const int len = payloadLength < 0 ? payload.size() : payloadLength;
    QByteArray f;
    // Head: byte 1, code 0x54, then the length big-endian; e.g. 28 gives 0x00 0x1c.
    f.append(char(1)).append(char(0x54)).append(char(len >> 8)).append(char(len));
    f += payload.left(len);
    // Two filler bytes stand in the CRC place after the payload.
    f += QByteArray(2, char(0x99));
    return f;
}

// Six date bytes that decodeRegDate renders as 2023.01.02 03:04:05, per the dates rows.
const QByteArray Date = QByteArray::fromHex("170102030405");

} // namespace

// States with a known text, plus 9 and 200, which both fall back to the same "undefined state"
// text.
void tst_sipabonents::states_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "не определено";
    QTest::newRow("3") << 3 << "зарегистрирован";
    QTest::newRow("5") << 5 << "не используется";
    QTest::newRow("8") << 8 << "ошибка канала";
    QTest::newRow("9") << 9 << "состояние не определено!";
    QTest::newRow("200") << 200 << "состояние не определено!";
}

void tst_sipabonents::states()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(abonentStateText(quint8(state)), text);
}

// A zero year byte gives the "not defined" text, while an out-of-range month, hour or year byte
// gives an empty string instead.
void tst_sipabonents::dates_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("23 1 2 3 4 5") << Date << "2023.01.02 03:04:05";
    QTest::newRow("year 0") << QByteArray::fromHex("000102030405") << "не определено";
    QTest::newRow("month 13") << QByteArray::fromHex("170d02030405") << "";
    QTest::newRow("hour 24") << QByteArray::fromHex("170102180405") << "";
    QTest::newRow("year byte 200") << QByteArray::fromHex("c80102030405") << "";
}

void tst_sipabonents::dates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeRegDate(bytes), text);
}

void tst_sipabonents::names()
{
    // Windows-1251 whatever the locale, cut at a zero byte, escaped for the rich text view.
    QCOMPARE(decodeName(cp1251("Иванов")), QString("Иванов"));
    // The zero byte ends the name and the bytes after it are dropped.
    QCOMPARE(decodeName(cp1251("Пётр") + QByteArray("\0xyz", 4)), QString("Пётр"));
    Record r;
    r.state = 7;
    r.date = Date;
    r.name = decodeName(cp1251("<b>Сидоров & Ко</b>"));
    // The record becomes three lines: the bold label with the escaped name, the state text (7
    // gives "разговор"), and the date line ending in a newline.
    QCOMPARE(recordLines(r), (QStringList{"<b>Имя SIP-абонента:</b> &lt;b&gt;Сидоров &amp; Ко&lt;/b&gt;",
                                          "Tекущее состояние SIP-абонента: разговор",
                                          "Дата и время последней регистрации: 2023.01.02 03:04:05\n"}));
    // The exact first character is pinned, so replacing it with the Cyrillic look-alike would fail
    // this check.
    QVERIFY(recordLines(r).at(1).startsWith(QChar('T')));   // the Latin letter
}

// In the "length 255" row, byte 7 of the record is its name-length byte, set to 0xff against a
// 3-byte name.
void tst_sipabonents::recordsInsideFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("hasMask");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("truncated");

    // Only the two highest bits of the first mask byte are set.
    const QByteArray mask = QByteArray::fromHex("c0000000000000");
    // Two records of 14 bytes each, 28 in all.
    const QByteArray two = rec(3, Date, cp1251("Иванов")) + rec(2, Date, cp1251("Петров"));
    QTest::newRow("two records") << answer(mask, two) << true << QStringList{"Иванов", "Петров"} << false;
    QTest::newRow("mask only") << answer(mask, QByteArray()) << true << QStringList{} << false;
    QTest::newRow("empty name") << answer(mask, rec(3, Date, QByteArray())) << true << QStringList{""} << false;
    // The second record's name runs past the payload: the first is read, the second is not.
    QTest::newRow("name past the end") << answer(mask, two, 8 + two.size() - 1) << true
                                       << QStringList{"Иванов"} << true;
    // Payload length 8 + 14 + 5 = 27 holds the first record whole but only 5 of the second
    // record's 8-byte head.
    QTest::newRow("head past the end") << answer(mask, two, 8 + 14 + 5) << true << QStringList{"Иванов"} << true;
    // A name length pointing far outside the frame.
    QTest::newRow("length 255") << answer(mask, rec(3, Date, QByteArray(3, 'a')).replace(7, 1, "\xff"))
                                << true << QStringList{} << true;
    // A 5-byte payload cannot hold the byte before the mask plus the seven mask bytes, so there is
    // no mask; with nothing to read, the reply is not marked truncated.
    QTest::newRow("shorter than the head") << answer(mask, QByteArray(), 5) << false << QStringList{} << false;
    // The header claims 8 payload bytes but none follow and there is no CRC place.
    QTest::newRow("four bytes") << QByteArray::fromHex("01540008") << false << QStringList{} << false;
}

void tst_sipabonents::recordsInsideFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, hasMask);
    QFETCH(QStringList, names);
    QFETCH(bool, truncated);

    const Reply r = parseReply(frame);
    QCOMPARE(r.hasMask, hasMask);
    // Every row, even those without a mask, expects a mask of full MaskSize length.
    QCOMPARE(r.mask.size(), MaskSize);
    QStringList got;
    for (const Record &x : r.records)
        got << x.name;
    QCOMPARE(got, names);
    QCOMPARE(r.truncated, truncated);
}

void tst_sipabonents::maskArithmetic_data()
{
    QTest::addColumn<QByteArray>("outstanding");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("cleared");

    const QByteArray fxs = fxsMask();
    // From this row's result fxsMask() is ffffffff000000; clearing the first two bytes leaves the
    // other two.
    QTest::newRow("part") << fxs << QByteArray::fromHex("ffff0000000000")
                          << QByteArray::fromHex("0000ffff000000") << true;
    QTest::newRow("all") << fxs << fxs << QByteArray(7, '\0') << true;
    // Subtraction would wrap here (0x00 - 0xff) and ask again for slots already read.
    QTest::newRow("repeat") << QByteArray::fromHex("0000ffff000000") << QByteArray::fromHex("ffff0000000000")
                            << QByteArray::fromHex("0000ffff000000") << false;
    // 0x0f with 0x18 received: only bit 3 is shared, so 0x0f & ~0x18 = 0x07 and a bit was cleared.
    QTest::newRow("overlap") << QByteArray::fromHex("0f000000000000") << QByteArray::fromHex("18000000000000")
                             << QByteArray::fromHex("07000000000000") << true;
    // Received bits none of which are outstanding change nothing and report false.
    QTest::newRow("bits outside") << fxs << QByteArray::fromHex("000000000000ff") << fxs << false;
    QTest::newRow("zero") << fxs << QByteArray(7, '\0') << fxs << false;
}

void tst_sipabonents::maskArithmetic()
{
    QFETCH(QByteArray, outstanding);
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, after);
    QFETCH(bool, cleared);

    QCOMPARE(clearReceived(outstanding, received), cleared);
    QCOMPARE(outstanding.toHex(), after.toHex());
    // isEmptyMask must agree with an all-zero seven-byte result.
    QCOMPARE(isEmptyMask(outstanding), after == QByteArray(7, '\0'));
}

void tst_sipabonents::answersAsked_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("fits");
    const QByteArray second = QByteArray::fromHex("0000ffff000000");
    // The reply's bits fall inside the second half asked, so it fits.
    QTest::newRow("slots asked") << answer(QByteArray::fromHex("0000ff00000000"), QByteArray()) << second << true;
    // One shared bit is enough even when the reply also names slots outside the request.
    QTest::newRow("one slot asked among others")
        << answer(QByteArray::fromHex("0001ff00000000"), QByteArray()) << QByteArray::fromHex("00010000000000") << true;
    // The answer to the request before, taken by this one.
    QTest::newRow("only slots not asked") << answer(QByteArray::fromHex("ffff0000000000"), QByteArray()) << second
                                          << false;
    // The bits lie wholly outside the FXS slots asked.
    QTest::newRow("bits outside the kind asked") << answer(QByteArray::fromHex("000000000000ff"), QByteArray())
                                                 << fxsMask() << false;
    // The station's own answer that it has no more: the reading stops short, not in doubt.
    QTest::newRow("no slot at all") << answer(QByteArray(7, '\0'), QByteArray()) << second << true;
    // A payload too short to hold a mask is not rejected here.
    QTest::newRow("too short to name slots") << answer(fxsMask(), QByteArray(), 5) << second << true;
}

// Whether a reply can be the answer to a request for the slots asked.
void tst_sipabonents::answersAsked()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, asked);
    QFETCH(bool, fits);
    // Parses the frame first, so the bounds rules of parseReply apply before the check.
    QCOMPARE(sipabonents::answersAsked(parseReply(reply), asked), fits);
}

void tst_sipabonents::readingRounds()
{
    Reading reading;
    // start(true) asks for the FXS slots first; start(false) further down asks for all seven
    // bytes.
    QCOMPARE(reading.start(true).toHex(), QByteArray("ffffffff000000"));
    QCOMPARE(reading.abonentsType(), 1);
    QCOMPARE(reading.kindName(), QString("FXS"));

    Reading::Step s = reading.takeReply(answer(QByteArray::fromHex("ffff0000000000"), rec(3, Date, cp1251("Иванов"))));
    QCOMPARE(s.outcome, Reading::Outcome::Next);
    // The first reply answered the first two bytes, so the next request asks for the remaining
    // two.
    QCOMPARE(s.nextMask.toHex(), QByteArray("0000ffff000000"));
    // One record gives the three lines of recordLines.
    QCOMPARE(s.lines.size(), 3);
    QVERIFY(reading.infoReceived());

    // A reply answering the rest with no records still finishes the reading.
    s = reading.takeReply(answer(QByteArray::fromHex("0000ffff000000"), QByteArray()));
    QCOMPARE(s.outcome, Reading::Outcome::Finished);
    QVERIFY(!reading.isActive());

    // Starting again switches kind and resets infoReceived.
    QCOMPARE(reading.start(false).toHex(), QByteArray("ffffffffffffff"));
    QCOMPARE(reading.abonentsType(), 5);
    QCOMPARE(reading.kindName(), QString("IP (внешних)"));
    QVERIFY(!reading.infoReceived());
}

void tst_sipabonents::repeatedReplyEnds()
{
    Reading reading;
    reading.start(true);
    const QByteArray half = answer(QByteArray::fromHex("ffff0000000000"), QByteArray());
    QCOMPARE(reading.takeReply(half).outcome, Reading::Outcome::Next);
    // The same subset again clears nothing: the reading stops instead of asking for ever.
    QCOMPARE(reading.takeReply(half).outcome, Reading::Outcome::Incomplete);
    // After Incomplete the reading is over and, with no record ever read, no info counts as
    // received.
    QVERIFY(!reading.isActive());
    QVERIFY(!reading.infoReceived());
}

// A part answered twice: its subscribers were listed with the first answer, and the copy, which
// answers no slot still outstanding, lists none of them again.
void tst_sipabonents::repeatedReplyListsNothing()
{
    Reading reading;
    reading.start(true);
    const QByteArray half = answer(QByteArray::fromHex("ffff0000000000"), rec(3, Date, cp1251("Иванов")));
    QCOMPARE(reading.takeReply(half).lines.size(), 3);
    const Reading::Step again = reading.takeReply(half);
    QCOMPARE(again.outcome, Reading::Outcome::Incomplete);
    QVERIFY2(again.lines.isEmpty(), qPrintable(again.lines.join('|')));
    // The copy answered nothing outstanding, so the second half is still waiting.
    QCOMPARE(reading.outstanding().toHex(), QByteArray("0000ffff000000"));
}

void tst_sipabonents::cancelledDropsReply()
{
    Reading reading;
    reading.start(true);
    reading.cancel();
    // The reply covers every FXS slot and carries a record, yet after cancel it is dropped whole.
    const Reading::Step s = reading.takeReply(answer(fxsMask(), rec(3, Date, "x")));
    QCOMPARE(s.outcome, Reading::Outcome::Dropped);
    QVERIFY(s.lines.isEmpty());
    QVERIFY(!reading.infoReceived());
}

// Runs without a GUI application object, since these tests only touch data.
QTEST_GUILESS_MAIN(tst_sipabonents)
#include "tst_sipabonents.moc"
