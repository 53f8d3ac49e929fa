// Every text of the configuration window fits its widget in the program font (Tahoma metrics at
// 8 pt, the Plastique style), for the two layouts an operator sees most; with CONFIG_SHOTS set to a
// folder, the pages are also saved there as pictures.
#include "configwindow_fixture.h"
#include "formfit_fixture.h"
#include "look_fixture.h"

#include "config/remapingtable.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QtTest>

using namespace configtest;
using namespace formfit;

class TstConfigFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { folder = std::make_unique<WorkFolder>(); }
    void cleanup() { folder.reset(); }
    void textsFit_data();
    void textsFit();

private:
    std::unique_ptr<WorkFolder> folder;
};

// The application font as start-up installs it, and the start-up style.
void TstConfigFit::initTestCase()
{
    QVERIFY(lookfixture::applyAppLook());
}

void TstConfigFit::textsFit_data()
{
    QTest::addColumn<int>("type");
    for (int type : {102, 103, 104, 105, 106})
        QTest::newRow(qPrintable(QString::number(type))) << type;
}

void TstConfigFit::textsFit()
{
    QFETCH(int, type);
    Window w(type);
    w->show();
    QStringList misfits;
    QApplication::processEvents();
    for (int page = w.ui->tabWidget->count() - 1; page >= 0; --page) {
        w.ui->tabWidget->setCurrentIndex(page);
        QApplication::processEvents();
        for (QWidget *widget : w->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            for (const QString &text : shownTexts(widget)) {
                const QString miss = misfit(widget, text);
                if (!miss.isEmpty() && !misfits.contains(miss))
                    misfits << miss;
            }
        }
    }
    // Every main tab title shows in the opening width, none behind scroll arrows.
    const QTabBar *tabs = w.ui->tabWidget->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(tabs);
    const QRect last = tabs->tabRect(tabs->count() - 1);
    QVERIFY2(last.right() < tabs->width() && tabs->tabRect(0).left() >= 0,
             qPrintable(QStringLiteral("tabs end at %1 in %2").arg(last.right()).arg(tabs->width())));

    const QString shots = qEnvironmentVariable("CONFIG_SHOTS");
    if (!shots.isEmpty()) {
        for (int page = 0; page < w.ui->tabWidget->count(); ++page) {
            w.ui->tabWidget->setCurrentIndex(page);
            for (int sub = 0; sub < 3; ++sub) {
                QTabWidget *inner = w.ui->tabWidget->currentWidget() == w.ui->tab ? w.ui->tabWidget_2
                                    : w.ui->tabWidget->currentWidget() == w.ui->tab_2 ? w.ui->tabWidget_4 : nullptr;
                if (!inner && sub > 0)
                    break;
                if (inner) {
                    if (sub >= inner->count())
                        break;
                    inner->setCurrentIndex(sub);
                }
                QApplication::processEvents();
                w->grab().save(QStringLiteral("%1/config-%2-tab%3%4.png").arg(shots).arg(type).arg(page)
                                   .arg(inner ? QStringLiteral("-%1").arg(sub) : QString()));
            }
        }
        w.ui->pushButton_help->click();
        QApplication::processEvents();
        w->remapTable()->grab().save(QStringLiteral("%1/remap-%2.png").arg(shots).arg(type));
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstConfigFit)
#include "tst_configfit.moc"
