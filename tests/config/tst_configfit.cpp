// Every text of the configuration window fits its widget in the program font (Tahoma metrics at
// 8 pt, the Plastique style), for the two layouts an operator sees most; with CONFIG_SHOTS set to a
// folder, every page and the port table are also saved there as pictures (scripts/pictures).
#include "configwindow_fixture.h"
#include "formfit_fixture.h"
#include "look_fixture.h"

#include "config/remapingtable.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QTabBar>
#include <QtTest>

using namespace configtest;
using namespace formfit;

namespace {

// Picture names of the main pages, and of the pages inside "Настройки SIP-сервера" and
// "Список абонентов", by the pages' object names.
const QHash<QString, QString> pageNames = {
    {QStringLiteral("tab"), QStringLiteral("sip")},         {QStringLiteral("tab_4"), QStringLiteral("ports")},
    {QStringLiteral("tab_2"), QStringLiteral("subscribers")}, {QStringLiteral("tab_5"), QStringLiteral("station")},
    {QStringLiteral("tab_8"), QStringLiteral("pao")},       {QStringLiteral("tab_10"), QStringLiteral("echo")},
    {QStringLiteral("tab_6"), QStringLiteral("secretary")}, {QStringLiteral("tab_7"), QStringLiteral("conference")},
    {QStringLiteral("tab_3"), QStringLiteral("users")},
};
const QHash<QString, QString> innerNames = {
    {QStringLiteral("tab_11"), QStringLiteral("sip")},   {QStringLiteral("tab_12"), QStringLiteral("sip-filter")},
    {QStringLiteral("tab_14"), QStringLiteral("fxs")},   {QStringLiteral("tab_17"), QStringLiteral("phones")},
    {QStringLiteral("tab_22"), QStringLiteral("wan")},
};

} // namespace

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
        // Saved under the names docs/ uses: configdats-<type>-<page>.png, remapingtable-<type>.png.
        for (int page = 0; page < w.ui->tabWidget->count(); ++page) {
            w.ui->tabWidget->setCurrentIndex(page);
            const QString name = pageNames.value(w.ui->tabWidget->currentWidget()->objectName());
            QVERIFY2(!name.isEmpty(), qPrintable(w.ui->tabWidget->currentWidget()->objectName()));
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
                const QString file = inner ? innerNames.value(inner->currentWidget()->objectName()) : name;
                QVERIFY2(!file.isEmpty(), qPrintable(inner ? inner->currentWidget()->objectName() : name));
                QVERIFY(w->grab().save(QStringLiteral("%1/configdats-%2-%3.png").arg(shots).arg(type).arg(file)));
            }
        }
        if (w.ui->pushButton_help->isVisible()) {
            w.ui->pushButton_help->click();
            QApplication::processEvents();
            QVERIFY(w->remapTable()->grab().save(QStringLiteral("%1/remapingtable-%2.png").arg(shots).arg(type)));
        }
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));

    // Opened on a connection whose first status has not come: the status line says it waits.
    auto connected = makeStation(type);
    connected->setConnected(true);
    connected->setLinkState(ATC::Connected);
    CONFIGDATS waiting(nullptr, false, false, connected.get());
    waiting.show();
    QApplication::processEvents();
    const QLabel *line = waiting.form()->label_46;
    QVERIFY(!line->text().isEmpty());
    QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width(),
             qPrintable(line->text()));
    if (!shots.isEmpty())
        QVERIFY(waiting.grab().save(QStringLiteral("%1/configdats-%2-waiting.png").arg(shots).arg(type)));
}

QTEST_MAIN(TstConfigFit)
#include "tst_configfit.moc"
