/*
 * Checks the about window's fixed labels, size and missing close button, and the build number it
 * takes from the application version. It also checks how closing by "Закрыть" or by Escape is
 * written to the operator log, and the same closing when the window is reached from the main
 * window's menu through the scripted seam. All tests share one folder that is entered once.
 * openedFromMenu's MwFixture moves the working and program folders for its run and resets them
 * when destroyed, so that test enters the shared folder again at its end.
 */
#include "mainwindow/aboutwindow.h"
#include "forms_fixture.h"
#include "mw_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

class TstAboutWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void buildNumber_data();
    void buildNumber();
    void closing_data();
    void closing();
    void openedFromMenu_data();
    void openedFromMenu();

private:
    // The operator log in this folder grows across all tests, so closing and openedFromMenu count
    // only the rows added after their own "before".
    QTemporaryDir dir;
};

void TstAboutWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
}

void TstAboutWindow::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("label_2") << "label_2" << QRect(170, 10, 145, 16) << "ВЕЛМАР";
    QTest::newRow("label_9") << "label_9" << QRect(170, 30, 171, 16) << "Программа ВЕЛМАР ЖУВН.00417";
    QTest::newRow("label_7") << "label_7" << QRect(170, 50, 61, 16) << "Сборка №:";
    QTest::newRow("label_10") << "label_10" << QRect(170, 70, 51, 16) << "Ревизии:";
    QTest::newRow("label_11") << "label_11" << QRect(220, 70, 70, 16) << "5, 6, 6, 6";
    QTest::newRow("label_3") << "label_3" << QRect(170, 90, 151, 16) << "Залвен";
    QTest::newRow("label_4") << "label_4" << QRect(170, 110, 61, 16) << "г. Орлеск";
    QTest::newRow("label_5") << "label_5" << QRect(10, 160, 101, 16) << "Дата компиляции:";
}

void TstAboutWindow::texts()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    AboutWindow w;
    QCOMPARE(w.objectName(), QString("AboutWindow"));
    QCOMPARE(w.windowTitle(), QString("О программе"));
    // Equal minimum and maximum sizes fix the window at 350 by 185.
    QCOMPARE(w.minimumSize(), QSize(350, 185));
    QCOMPARE(w.maximumSize(), QSize(350, 185));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    auto *label = w.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(label->text(), text);

    // The build stamp as the compiler writes it: "Apr 12 2023 13:04:03".
    const QString stamp = w.findChild<QLabel *>("label_6")->text();
    // The day field allows a leading space because __DATE__ pads one-digit days, as in "Apr  2
    // 2023".
    QVERIFY2(QRegularExpression("^[A-Z][a-z]{2} [ 1-3]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d$").match(stamp).hasMatch(),
             qPrintable(stamp));
    QCOMPARE(w.findChild<QPushButton *>("pushButton")->text(), QString("Закрыть"));
    QCOMPARE(w.findChild<QLabel *>("logoPO")->geometry(), QRect(10, 10, 128, 128));
}

void TstAboutWindow::buildNumber_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no version") << "" << "бн";
    QTest::newRow("233") << "233" << "233";
}

void TstAboutWindow::buildNumber()
{
    QFETCH(QString, version);
    QFETCH(QString, shown);
    // The application version is process-wide and stays set for the tests that run after this one.
    QCoreApplication::setApplicationVersion(version);
    AboutWindow w;
    QCOMPARE(w.findChild<QLabel *>("label_8")->text(), shown);
}

void TstAboutWindow::closing_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("newRows");
    // The opening row belongs to the main window's slot; the window adds one for "Закрыть".
    QTest::newRow("Закрыть") << true << 1;
    QTest::newRow("Escape") << false << 0;
}

void TstAboutWindow::closing()
{
    QFETCH(bool, byButton);
    QFETCH(int, newRows);
    const int before = formsfixture::operatorLogRows(dir.path()).size();
    AboutWindow w;
    // open() shows the dialog without a local event loop, so the test carries on and presses the
    // button or the key itself.
    w.open();
    QVERIFY(w.isVisible());
    if (byButton)
        QTest::mouseClick(w.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    else
        QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    const QStringList rows = formsfixture::operatorLogRows(dir.path());
    QCOMPARE(rows.size(), before + newRows);
    if (newRows)
        QVERIFY2(rows.last().contains("Закрытие окна 'О программе'"), qPrintable(rows.last()));
}

void TstAboutWindow::openedFromMenu_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Закрыть") << true
                             << QStringList({"Открытие окна 'О программе'", "Закрытие окна 'О программе'"});
    QTest::newRow("Escape") << false << QStringList({"Открытие окна 'О программе'"});
}

// The whole road from the menu: the main window logs the opening, the window its closing.
void TstAboutWindow::openedFromMenu()
{
    QFETCH(bool, byButton);
    QFETCH(QStringList, rows);
    {
        MwFixture f;
        MAINWINDOW &w = f.build();
        // The seam passes the about window to this answer; if the window is still visible after
        // the click or key, the answer gives -1, which fails the Rejected check below.
        f.seam.answerDialog([byButton](QDialog &d) {
            d.show();
            if (byButton)
                QTest::mouseClick(d.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
            else
                QTest::keyClick(&d, Qt::Key_Escape);
            return d.isVisible() ? -1 : d.result();
        });
        const int before = f.operatorLogRows().size();
        // action_10 is the menu entry under test; the two checks below confirm that the window it
        // showed was the about window.
        MainWindowPeer::action(w, "action_10")->trigger();
        QCOMPARE(f.seam.dialogs.size(), 1);
        QCOMPARE(f.seam.dialogs[0].objectName, QString("AboutWindow"));
        // Both the button and Escape must leave the window Rejected.
        QCOMPARE(f.seam.dialogs[0].result, int(QDialog::Rejected));
        const QStringList after = f.operatorLogRows().mid(before);
        QCOMPARE(after.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(after[i].contains(rows[i]), qPrintable(after[i]));
    }
    // The fixture left the working folder at the system temp folder, so the shared folder is
    // entered again for the tests that follow.
    formsfixture::enterFolder(dir);
}

QTEST_MAIN(TstAboutWindow)
#include "tst_aboutwindow.moc"
