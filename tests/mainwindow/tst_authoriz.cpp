/*
 * Tests the AUTHORIZ login dialog: its fixed form and field limits, the static makeSvertka that
 * builds the login digest, and what its two buttons do. The button tests drive a shown dialog
 * through a ScriptedSeam. The seam answers each message box with a preset button and records it,
 * and the tests then check authorization_signal, the dialog's result and visibility, and the rows
 * added to the operator log under the folder entered in initTestCase.
 */
#include "mainwindow/authoriz.h"
#include "forms_fixture.h"
#include "platform/scriptedseam.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TstAuthoriz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void svertka_data();
    void svertka();
    void okButton_data();
    void okButton();
    void closeButton_data();
    void closeButton();

private:
    // Fills both fields by object name. findChild returns null if a field is renamed, so the test
    // crashes here rather than failing a comparison.
    void enter(AUTHORIZ &d, const QString &user, const QString &password)
    {
        d.findChild<QLineEdit *>("lineEdit_UserName")->setText(user);
        d.findChild<QLineEdit *>("lineEdit_password")->setText(password);
    }

    // Lives for the whole run. Operator log rows written by the dialogs are read back from
    // dir.path().
    QTemporaryDir dir;
};

void TstAuthoriz::initTestCase()
{
    // An invalid folder stops the run before the fixture is pointed at it.
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
}

void TstAuthoriz::form()
{
    AUTHORIZ d(nullptr, QString("Авторизация"));
    QCOMPARE(d.objectName(), QString("AUTHORIZ"));
    QCOMPARE(d.windowTitle(), QString("Авторизация"));
    // CustomizeWindowHint without WindowCloseButtonHint leaves the title bar with no close cross,
    // so closing goes through pushButton_close and its question.
    QVERIFY(d.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    // Equal minimum and maximum sizes pin the dialog at 325 by 127.
    QCOMPARE(d.minimumSize(), QSize(325, 127));
    QCOMPARE(d.maximumSize(), QSize(325, 127));
    auto *user = d.findChild<QLineEdit *>("lineEdit_UserName");
    auto *password = d.findChild<QLineEdit *>("lineEdit_password");
    QCOMPARE(user->maxLength(), 128);
    QCOMPARE(password->maxLength(), 16);
    QCOMPARE(user->geometry(), QRect(130, 20, 171, 20));
    QCOMPARE(password->geometry(), QRect(130, 50, 171, 20));
    // The password is a secret: never shown in clear text.
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(d.findChild<QPushButton *>("pushButton_ok")->text(), QString("Ок"));
    QCOMPARE(d.findChild<QPushButton *>("pushButton_close")->text(), QString("Закрыть"));
}

void TstAuthoriz::svertka_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("expected");
    // Each expected value is the name's UTF-8 bytes followed by 16 digest bytes of the password;
    // for "admin" that is 5 + 16 = 21 bytes.
    QTest::newRow("ASCII name: 5 + 16 bytes")
        << "admin" << "secret" << QByteArray("admin") + QByteArray::fromHex("5eb65d433a752f20d1da4eb86c784c8a");
    // Name in UTF-8 (two bytes a letter), password hashed in its Windows-1251 bytes.
    QTest::newRow("Cyrillic name and password")
        << "Иван" << "пароль"
        << QByteArray("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd") + QByteArray::fromHex("749789e4982b0c563f6729aac100a614");
    // Blanks around both fields are not trimmed: the name part is the four bytes " op ".
    QTest::newRow("blanks are kept")
        << " op " << " pass " << QByteArray(" op ") + QByteArray::fromHex("29b2b2c146b310b584af7435c5ed2b4a");
    // An empty password still adds 16 digest bytes after the name.
    QTest::newRow("empty password")
        << "op" << "" << QByteArray("op") + QByteArray::fromHex("d41d8cd98f00b204e9800998ecf8427e");
}

void TstAuthoriz::svertka()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, expected);
    // makeSvertka is static, so no dialog is built for these rows.
    QCOMPARE(AUTHORIZ::makeSvertka(user, password), expected);
}

void TstAuthoriz::okButton_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("answer");          // to "Подключиться?", empty when not asked
    QTest::addColumn<QString>("errorText");       // the warning shown instead, if any
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QString>("lastLogRow");
    // A row gives the name entered, the button the question is answered with, the warning shown
    // instead of the question (if any), whether authorization_signal fires, and text expected in
    // the last operator log row.
    QTest::newRow("Да") << "admin" << "Да" << "" << true << "Оператор подтвердил действие";
    QTest::newRow("Нет") << "admin" << "Нет" << "" << false << "Оператор отменил действие";
    QTest::newRow("empty name") << "" << "" << "Не введено имя пользователя!" << false
                                << "Поле 'Имя пользователя' не заполнено";
    // The digest's count byte holds at most 255: 239 name bytes + 16 MD5 bytes.
    QTest::newRow("239 UTF-8 bytes") << QString(119, QChar(0x0416)) + "x" << "Да" << "" << true
                                     << "Оператор подтвердил действие";
    // 120 letters U+0416 at two UTF-8 bytes each make 240 bytes, one over the limit, so a warning
    // replaces the question. The row above has 119 × 2 + 1 = 239 bytes and passes.
    QTest::newRow("240 UTF-8 bytes refused")
        << QString(120, QChar(0x0416)) << "" << "Имя пользователя слишком длинное!\n"
                                               "Допустимо не более 239 байт в кодировке UTF-8." << false
        << "Поле 'Имя пользователя' слишком длинное";
}

void TstAuthoriz::okButton()
{
    QFETCH(QString, user);
    QFETCH(QString, answer);
    QFETCH(QString, errorText);
    QFETCH(bool, emitted);
    QFETCH(QString, lastLogRow);

    platform::ScriptedSeam seam;
    // Exactly one box is expected per click. Rows with no answer get "OK" for the warning box.
    seam.answerBox(answer.isEmpty() ? QStringLiteral("OK") : answer);
    AUTHORIZ d(nullptr, QString("Авторизация"));
    enter(d, user, "secret");
    // Attached before the click so a signal sent during it is counted.
    QSignalSpy spy(&d, &AUTHORIZ::authorization_signal);
    // Counted first so only this click's rows are compared: two when the question is asked
    // ("Попытка авторизации", then the answer), one when a warning replaces it.
    const int rowsBefore = formsfixture::operatorLogRows(dir.path()).size();
    // open() shows the dialog without blocking, so the click below runs in this function against a
    // visible dialog.
    d.open();
    QTest::mouseClick(d.findChild<QPushButton *>("pushButton_ok"), Qt::LeftButton);

    QCOMPARE(seam.boxes.size(), 1);
    if (errorText.isEmpty()) {
        QCOMPARE(seam.boxes[0].title, QString("Авторизация"));
        QCOMPARE(seam.boxes[0].text, QString("Подключиться?"));
        QCOMPARE(seam.boxes[0].buttons, QStringList({"Да", "Нет"}));
        QCOMPARE(seam.boxes[0].clicked, answer);
    } else {
        QCOMPARE(seam.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(seam.boxes[0].title, QString("Ошибка"));
        QCOMPARE(seam.boxes[0].text, errorText);
    }
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted) {
        // The signal carries exactly makeSvertka of the entered name and password, and it fits the
        // 255-byte count the dialog keeps to.
        QCOMPARE(spy.at(0).at(0).toByteArray(), AUTHORIZ::makeSvertka(user, "secret"));
        QVERIFY(spy.at(0).at(0).toByteArray().size() <= 255);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    // An accepted dialog is hidden; on "Нет" or a warning it stays shown.
    QCOMPARE(d.isVisible(), !emitted);

    const QStringList rows = formsfixture::operatorLogRows(dir.path());
    QVERIFY(!rows.isEmpty());
    QVERIFY2(rows.last().contains(lastLogRow), qPrintable(rows.last()));
    if (errorText.isEmpty()) {
        QCOMPARE(rows.size(), rowsBefore + 2);
        QVERIFY(rows.at(rows.size() - 2).contains("Попытка авторизации"));
    } else {
        QCOMPARE(rows.size(), rowsBefore + 1);
    }
    // Hides any dialog still shown before it goes out of scope.
    d.hide();
}

void TstAuthoriz::closeButton_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Да") << "Да" << true;
    QTest::newRow("Нет") << "Нет" << false;
}

void TstAuthoriz::closeButton()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    platform::ScriptedSeam seam;
    // "Да" to "Закрыть?" rejects and hides the dialog; "Нет" leaves it shown.
    seam.answerBox(answer);
    AUTHORIZ d(nullptr, QString("Авторизация"));
    enter(d, "admin", "secret");
    QSignalSpy spy(&d, &AUTHORIZ::authorization_signal);
    d.open();
    QTest::mouseClick(d.findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
    QCOMPARE(seam.boxes.size(), 1);
    QCOMPARE(seam.boxes[0].text, QString("Закрыть?"));
    QCOMPARE(d.isVisible(), !closes);
    if (closes)
        QCOMPARE(d.result(), int(QDialog::Rejected));
    // Closing sends no authorization_signal, whatever the answer.
    QCOMPARE(spy.count(), 0);
    d.hide();
}

QTEST_MAIN(TstAuthoriz)
#include "tst_authoriz.moc"
