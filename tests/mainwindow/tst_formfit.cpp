#include "forms_fixture.h"
#include "formfit_fixture.h"
#include "look_fixture.h"
#include "stations/atc.h"
#include "ui_aboutwindow.h"
#include "ui_addatcdialog.h"
#include "ui_authoriz.h"
#include "ui_changeworkmodedats.h"
#include "ui_mainwindow.h"
#include "ui_progressbar.h"
#include "ui_readregistredabonents.h"
#include "ui_readsspdstatistic.h"
#include "ui_sendserviceinform.h"
#include "ui_settimeindats.h"

#include <QApplication>
#include <QRadioButton>
#include <QStyleOption>
#include <QtTest>

#include <memory>

// Every fixed-size text of the forms (each line of it) must show whole in the application font,
// and keep at least a blank's room from the next text or field on its row.

using namespace formfit;

namespace {

const char *const forms[] = {"mainwindow", "authoriz", "addatcdialog", "aboutwindow", "progressbar",
                            "changeworkmodedats", "settimeindats", "sendserviceinform",
                            "readsspdstatistic", "readregistredabonents"};

std::unique_ptr<QWidget> makeForm(const QString &form)
{
    std::unique_ptr<QWidget> host;
    if (form == "mainwindow") {
        auto *w = new QMainWindow;
        host.reset(w);
        Ui::MAINWINDOW().setupUi(w);
    } else if (form == "authoriz") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::AUTHORIZ().setupUi(w);
    } else if (form == "addatcdialog") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::ADDATCDIALOG().setupUi(w);
    } else if (form == "aboutwindow") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::AboutWindow().setupUi(w);
    } else if (form == "progressbar") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::ProgressBar().setupUi(w);
    } else if (form == "changeworkmodedats") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::ChangeWorkModeDATS().setupUi(w);
    } else if (form == "settimeindats") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::SETTIMEINDATS().setupUi(w);
    } else if (form == "sendserviceinform") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::SENDSERVICEINFORM().setupUi(w);
    } else if (form == "readsspdstatistic") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::readsspdstatistic().setupUi(w);
    } else if (form == "readregistredabonents") {
        auto *w = new QDialog;
        host.reset(w);
        Ui::readRegistredAbonents().setupUi(w);
    }
    return host;
}

// Texts that widgets get only while the program runs: the longest each one can show.
QList<QPair<QString, QString>> runTimeTexts(const QString &form)
{
    QList<QPair<QString, QString>> texts;
    if (form == "mainwindow") {
        texts << qMakePair(QString("curTime"), QString("2026.12.31 23:59:59"))
              << qMakePair(QString("pushButton_ConnectToIPPort"), QString("Подключиться"))
              << qMakePair(QString("pushButton_ConnectToIPPort"), QString("Отключиться"))
              << qMakePair(QString("label_15"), QString("Ревизия ЦАТС:"));
        // A station number is three digits.
        for (const char *name : {"label_66", "label_ATCnum", "label_ATCnum_2"})
            texts << qMakePair(QString(name), QString("888"));
    } else if (form == "addatcdialog") {
        ATC station;
        for (const QString &designation : qAsConst(station.typeDesignations))
            texts << qMakePair(QString("comboBox_ATS_type"), designation);
    } else if (form == "aboutwindow") {
        const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (const char *month : months)
            texts << qMakePair(QString("label_6"), QString("%1 28 2026 23:59:59").arg(month));
        texts << qMakePair(QString("label_11"), QString("5, 6, 6, 6"))
              << qMakePair(QString("label_8"), QString("бн"));
    } else if (form == "settimeindats") {
        texts << qMakePair(QString("label_4"), QString("ВНИМАНИЕ:\nЕсли в настройках включена синхронизация по NTP,\n"
                                                       "возможна дальнейшая перезагрузка ЦАТС!"));
    }
    return texts;
}

// Two sets of port captions sit on each other; the panel shows one of them at a time.
bool alternatives(const QWidget *a, const QWidget *b)
{
    static const QStringList connectors = {"label_20", "label_21", "label_23", "label_24", "label_25"};
    auto ports = [](const QWidget *w) { return w->objectName().startsWith(QLatin1String("label_32_")); };
    auto plugs = [](const QWidget *w) { return connectors.contains(w->objectName()); };
    return (ports(a) && plugs(b)) || (plugs(a) && ports(b));
}

// Least room between the end of one text and the next text or field on its row: the designed top
// line leaves two pixels between a three-digit station number and "Текущее время в СУ:".
constexpr int MinGap = 2;

// Horizontal span, in the parent's coordinates, that a widget takes on its row with the widest of
// `texts`: a plain-text label its text, a field or button its whole width; none (left > right)
// for empty, rich-text and picture labels.
QPair<int, int> rowSpan(QWidget *w, const QStringList &texts)
{
    auto *label = qobject_cast<QLabel *>(w);
    if (!label)
        return qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                       || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                       || qobject_cast<QAbstractScrollArea *>(w)
                   ? qMakePair(w->x(), w->x() + w->width() - 1)
                   : qMakePair(0, -1);
    if (label->wordWrap() || !label->pixmap(Qt::ReturnByValue).isNull())
        return qMakePair(0, -1);
    const QFontMetrics metrics(label->font());
    int width = 0;
    for (const QString &text : texts) {
        if (Qt::mightBeRichText(text))
            continue;
        for (const QString &line : text.split(QLatin1Char('\n')))
            width = qMax(width, metrics.horizontalAdvance(line));
    }
    if (width == 0)
        return qMakePair(0, -1);
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const QRect room = label->contentsRect().adjusted(label->margin() + indent, 0, -label->margin() - indent, 0);
    int left = room.left();
    if (label->alignment() & Qt::AlignRight)
        left = room.right() + 1 - width;
    else if (label->alignment() & Qt::AlignHCenter)
        left = room.left() + (room.width() - width) / 2;
    return qMakePair(w->x() + left, w->x() + left + width - 1);
}

// "a «…» runs into b" for every pair of neighbours on one row whose texts come closer than MinGap.
QStringList gluedNeighbours(const QList<QWidget *> &widgets, const QHash<QWidget *, QStringList> &texts)
{
    QStringList glued;
    for (QWidget *a : widgets) {
        const auto spanA = rowSpan(a, texts.value(a));
        if (spanA.first > spanA.second)
            continue;
        for (QWidget *b : widgets) {
            if (a == b || a->parentWidget() != b->parentWidget() || alternatives(a, b))
                continue;
            const auto spanB = rowSpan(b, texts.value(b));
            if (spanB.first > spanB.second || spanB.first <= spanA.first)
                continue;
            // Same row: the two boxes share at least half the height of the lower one.
            const int shared = qMin(a->geometry().bottom(), b->geometry().bottom())
                               - qMax(a->geometry().top(), b->geometry().top()) + 1;
            if (shared * 2 < qMin(a->height(), b->height()))
                continue;
            const int gap = spanB.first - spanA.second - 1;
            if (gap < MinGap)
                glued << QStringLiteral("%1 runs into %2: %3 px apart")
                             .arg(a->objectName(), b->objectName()).arg(gap);
        }
    }
    return glued;
}
} // namespace

class TstFormFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textsFit_data();
    void textsFit();

private:
    QTemporaryDir dir;
};

// The application font as start-up installs it, and the start-up style.
void TstFormFit::initTestCase()
{
    QVERIFY(dir.isValid());
    formsfixture::enterFolder(dir);
    QVERIFY(lookfixture::applyAppLook());
}

void TstFormFit::textsFit_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : forms)
        QTest::newRow(form) << QString(form);
}

void TstFormFit::textsFit()
{
    QFETCH(QString, form);
    const std::unique_ptr<QWidget> host = makeForm(form);
    QVERIFY(host);

    QStringList misfits;
    const QList<QWidget *> widgets = host->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        for (const QString &text : shownTexts(w)) {
            const QString miss = misfit(w, text);
            if (!miss.isEmpty())
                misfits << miss;
        }
    }
    QHash<QWidget *, QStringList> texts;
    for (QWidget *w : widgets)
        texts[w] = shownTexts(w);
    const auto runTime = runTimeTexts(form);
    for (const auto &entry : runTime) {
        QWidget *w = host->findChild<QWidget *>(entry.first);
        QVERIFY2(w, qPrintable(entry.first));
        texts[w] << entry.second;
        const QString miss = misfit(w, entry.second);
        if (!miss.isEmpty())
            misfits << miss;
    }
    misfits << gluedNeighbours(widgets, texts);

    const QString shots = qEnvironmentVariable("FORMFIT_SHOTS");
    if (!shots.isEmpty()) {
        for (const auto &entry : runTime)
            if (auto *label = host->findChild<QLabel *>(entry.first))
                label->setText(entry.second);
            else if (auto *combo = host->findChild<QComboBox *>(entry.first))
                combo->addItem(entry.second);
        host->grab().save(QStringLiteral("%1/%2.png").arg(shots, form));
    }

    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstFormFit)
#include "tst_formfit.moc"
