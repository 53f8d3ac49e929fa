// The structures that keep a large fleet cheap: the identifier -> list index map kept in step
// with the station list, and the tree's rows rewritten in place agreeing with a full rebuild.

#include "monitor_fixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QStandardItemModel>
#include <QtTest>

using namespace monitor;

namespace {

void fourStations(MwFixture &f)
{
    f.addStation(QStringLiteral("101"), QStringLiteral("10.0.0.1"), 1080, 103);
    f.addStation(QStringLiteral("102"), QStringLiteral("10.0.0.2"), 1080, 104);
    f.addStation(QStringLiteral("103"), QStringLiteral("10.0.0.3"), 1080, 105);
    f.addStation(QStringLiteral("104"), QStringLiteral("10.0.0.4"), 1080, 102);
}

QTreeView *tree(MAINWINDOW &w)
{
    return w.findChild<QTreeView *>(QStringLiteral("atsListView"));
}

// Every row of the tree: text, selectable or not, children.
QStringList treeDump(MAINWINDOW &w)
{
    QStringList out;
    const QAbstractItemModel *model = tree(w)->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex row = model->index(r, 0);
        out << row.data().toString() + QLatin1String(row.flags() & Qt::ItemIsSelectable ? " [s]" : "");
        for (int c = 0; c < model->rowCount(row); ++c) {
            const QModelIndex child = model->index(c, 0, row);
            out << QStringLiteral("  ") + child.data().toString()
                       + QLatin1String(child.flags() & Qt::ItemIsSelectable ? " [s]" : "");
        }
    }
    return out;
}

// Each station found at its own list index.
void verifyEveryIdentFound(MAINWINDOW &w)
{
    const QList<ATC *> &stations = MainWindowPeer::atcList(w);
    for (int i = 0; i < stations.size(); ++i)
        QCOMPARE(MainWindowPeer::indexOfATC(w, stations.at(i)->getATCIDent()), i);
}

// No row text is cut: the column is at least as wide as the view measures each row.
void verifyColumnFits(MAINWINDOW &w)
{
    QTreeView *view = tree(w);
    const QAbstractItemModel *model = view->model();
    const int section = view->header()->sectionSize(0);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex row = model->index(r, 0);
        for (int c = 0; c < model->rowCount(row); ++c) {
            const QModelIndex child = model->index(c, 0, row);
            const int wanted = view->sizeHintForIndex(child).width() + 2 * view->indentation();
            QVERIFY2(wanted <= section, qPrintable(child.data().toString()));
        }
    }
}

// The counter labels as counted from the list.
QStringList countedLabels(MAINWINDOW &w)
{
    int connected = 0;
    int byStatus[4] = {0, 0, 0, 0};
    for (const ATC *station : MainWindowPeer::atcList(w)) {
        if (!station->isConnected())
            continue;
        ++connected;
        if (station->getStat() >= 1 && station->getStat() <= 3)
            ++byStatus[station->getStat()];
    }
    auto counter = [](int n, const char *style) {
        return n == 0 ? QStringLiteral("_0_") : QStringLiteral("<font style='%1'>_%2_</font>").arg(QLatin1String(style)).arg(n);
    };
    return {QStringLiteral("%1/%2").arg(MainWindowPeer::atcList(w).size()).arg(connected),
            counter(byStatus[1], "color: white; background-color: green"),
            counter(byStatus[2], "color: black; background-color: yellow"),
            counter(byStatus[3], "color: white; background-color: red")};
}

QStringList shownLabels(MAINWINDOW &w)
{
    return {label(w, "label_statusLine"), label(w, "label_statusLine_2"), label(w, "label_statusLine_3"),
            label(w, "label_statusLine_4")};
}

} // namespace

class TestStationIndex : public QObject
{
    Q_OBJECT

private slots:
    void identMapFollowsAddEditDeleteAndReorder();
    void inPlaceRowsEqualRebuild();
    void widerTextWidensColumn();
};

void TestStationIndex::identMapFollowsAddEditDeleteAndReorder()
{
    MwFixture f;
    fourStations(f);
    MAINWINDOW &w = f.build();
    QList<ATC *> &stations = MainWindowPeer::atcList(w);
    verifyEveryIdentFound(w);
    QCOMPARE(MainWindowPeer::indexOfATC(w, ATC::makeATCIDent(QStringLiteral("10.9.9.9"), QStringLiteral("1"), 1)), -1);

    // Added through the dialog.
    monitor::scriptAddStation(f);
    MainWindowPeer::action(w, "action_AddATC")->trigger();
    QCOMPARE(stations.size(), 5);
    QCOMPARE(MainWindowPeer::indexOfATC(w, ATC::makeATCIDent(QStringLiteral("10.0.0.5"), QStringLiteral("1090"), 1)), 4);
    verifyEveryIdentFound(w);

    // Edited: the address, and with it the identifier, changes under the same list size.
    const QByteArray oldIdent = stations.at(1)->getATCIDent();
    MainWindowPeer::selectATCRow(w, 1);
    f.seam.answerDialog([](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("lineEdit_newATC_IP"))->setText(QStringLiteral("10.0.0.22:2000"));
        d.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return d.result();
    });
    f.seam.answerBox(QStringLiteral("Да"));
    MainWindowPeer::action(w, "action_12")->trigger();
    QCOMPARE(MainWindowPeer::indexOfATC(w, oldIdent), -1);
    QCOMPARE(MainWindowPeer::indexOfATC(w, ATC::makeATCIDent(QStringLiteral("10.0.0.22"), QStringLiteral("2000"), 1)), 1);
    verifyEveryIdentFound(w);

    // Deleted: the ones behind it move up by one.
    const QByteArray deleted = stations.at(0)->getATCIDent();
    f.seam.answerDialog([](QDialog &d) {
        static_cast<QInputDialog &>(d).setTextValue(QStringLiteral("101"));
        return int(QDialog::Accepted);
    });
    f.seam.answerBox(QStringLiteral("Да"));
    MainWindowPeer::action(w, "action_DelATC")->trigger();
    QCOMPARE(stations.size(), 4);
    QCOMPARE(MainWindowPeer::indexOfATC(w, deleted), -1);
    verifyEveryIdentFound(w);

    // Reordered behind the window's back: found where they are now.
    stations.move(0, 3);
    stations.swapItemsAt(1, 2);
    verifyEveryIdentFound(w);
    MainWindowPeer::buildATCTree(w);
    QCOMPARE(treeText(w, 3, -1), QStringLiteral("ЦАТС %1:").arg(stations.at(3)->getId()));
}

// Status answers, link changes and supervision rewrite a station's rows in place; the tree
// they leave is the one a full rebuild makes, in the same model.
void TestStationIndex::inPlaceRowsEqualRebuild()
{
    MwFixture f;
    fourStations(f);
    MAINWINDOW &w = f.build();
    SERIALPORTS &link = MainWindowPeer::serialPorts(w);
    const QList<ATC *> &stations = MainWindowPeer::atcList(w);
    auto ident = [&stations](int i) { return stations.at(i)->getATCIDent(); };
    MainWindowPeer::selectATCRow(w, 2);

    const QList<std::function<void()>> events = {
        [&] { emit link.openTCPIP(QStringLiteral("10.0.0.2"), QStringLiteral("1080"), ident(1)); },
        [&] { emit link.takeDataFromIPPort(QDateTime::currentDateTime(), ident(1)); },
        [&] { emit link.changeDATCStat(2, ident(1)); },
        [&] { emit link.openTCPIP(QStringLiteral("10.0.0.1"), QStringLiteral("1080"), ident(0)); },
        [&] { emit link.changeDATCStat(1, ident(0)); },
        [&] { emit link.changeDATCStat(3, ident(3)); },   // not connected: not counted
        [&] { emit link.current_WorkMode(3, ident(1)); },
        [&] { emit link.current_WorkMode(5, ident(3)); },
        [&] { emit link.setLastTimeInDATS(QStringLiteral("2026.01.02 03:04:05"), ident(0), false, false, 0); },
        [&] { emit link.lostConnection(ident(1)); },
        [&] { emit link.openTCPIP(QStringLiteral("10.0.0.3"), QStringLiteral("1080"), ident(2)); },
        [&] { emit link.disconnectTCPIP(QStringLiteral("10.0.0.3"), QStringLiteral("1080"), ident(2)); },
    };
    for (int k = 0; k < events.size(); ++k) {
        const QAbstractItemModel *model = tree(w)->model();
        events.at(k)();
        QCOMPARE(tree(w)->model(), model);
        const QStringList inPlace = treeDump(w);
        const QString selected = tree(w)->selectionModel()->selectedIndexes().value(0).data().toString();
        MainWindowPeer::buildATCTree(w);
        QCOMPARE(inPlace, treeDump(w));
        QCOMPARE(selected, QStringLiteral("ЦАТС 103:"));
        // The counters kept up by the slots agree with a count over the list.
        QCOMPARE(shownLabels(w), countedLabels(w));
    }
    // The return of the link is logged once, whether rows were rewritten or rebuilt.
    QCOMPARE(f.stationLogText(QStringLiteral("102")).count(QStringLiteral("Связь есть")), 1);
}

void TestStationIndex::widerTextWidensColumn()
{
    MwFixture f;
    fourStations(f);
    MAINWINDOW &w = f.build();
    w.show();
    verifyColumnFits(w);
    const int before = tree(w)->header()->sectionSize(0);

    // The longest work mode text.
    emit MainWindowPeer::serialPorts(w).current_WorkMode(1, MainWindowPeer::atcList(w).at(2)->getATCIDent());
    QCOMPARE(treeText(w, 2, 4), QStringLiteral("Режим работы: 'Режим инициализации и самодиагностики'"));
    QVERIFY(tree(w)->header()->sectionSize(0) > before);
    verifyColumnFits(w);
}

QTEST_MAIN(TestStationIndex)
#include "tst_stationindex.moc"
