// The layers of the source tree, lowest first:
//   platform -> frame -> initServices -> stations, link -> commands, logs, config -> mainwindow -> app
// A folder includes only folders below it (folders of one rank do not include each other),
// every include of our own headers names its folder ("link/encoders.h"), and the programs of
// tools/ build on what they name here: the station simulator and the log converter on the frame
// alone. A new folder, of src/ or tools/, must be given its place here.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QtTest>

namespace {

// Rank of each src/ folder. A file may include only a strictly lower rank, so stations and link
// (both 3) may not include each other.
const QHash<QString, int> &ranks()
{
    static const QHash<QString, int> r = {
        {QStringLiteral("platform"), 0},
        {QStringLiteral("frame"), 1},
        {QStringLiteral("initServices"), 2},
        {QStringLiteral("stations"), 3},
        {QStringLiteral("link"), 3},
        {QStringLiteral("commands"), 4},
        {QStringLiteral("logs"), 4},
        {QStringLiteral("config"), 4},
        {QStringLiteral("mainwindow"), 5},
        {QStringLiteral("app"), 6},
    };
    return r;
}

// The folders of tools/ and the src/ folders each may use besides its own. The simulator plays
// the stations and the converter stands in for the station makers' program: neither may use
// anything of the workstation above the frame.
const QHash<QString, QStringList> &toolsMayUse()
{
    // Tools are looked up here before the ranks are consulted, so a tool folder needs no rank of
    // its own.
    static const QHash<QString, QStringList> t = {
        {QStringLiteral("station-sim"), {QStringLiteral("frame")}},
        {QStringLiteral("log-converter"), {QStringLiteral("frame")}},
    };
    return t;
}

// Why the include line breaks the layers, or an empty text when it does not. folder is the
// src/ or tools/ folder of the including file.
QString violation(const QString &folder, const QString &line)
{
    // Only quoted includes match, so an angle-bracket include such as <QByteArray> always passes.
    // Blanks are allowed before and after '#'.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    const QRegularExpressionMatch m = include.match(line);
    if (!m.hasMatch())
        return QString();
    const QString path = m.captured(1);
    // Generated files: uic forms and moc output.
    if (path.startsWith(QLatin1String("ui_")) || path.endsWith(QLatin1String(".moc")))
        return QString();
    // The folder is the text before the first slash: "link/encoders.h" gives link, and "crc16.h"
    // gives none.
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("\"%1\" does not name its folder").arg(path);
    const QString target = path.left(slash);
    // A tool may include its own folder and what its list names: log-converter may include frame
    // but not logs.
    if (toolsMayUse().contains(folder)) {
        const QStringList mayUse = toolsMayUse().value(folder);
        return target == folder || mayUse.contains(target)
                   ? QString()
                   : QStringLiteral("%1 includes \"%2\"; it may use %3 only")
                         .arg(folder, path, mayUse.join(QStringLiteral(", ")));
    }
    // The including folder is checked before the target, so a folder with no rank is reported even
    // when the target would be allowed.
    if (!ranks().contains(folder))
        return QStringLiteral("folder %1 has no place in the layers").arg(folder);
    if (!ranks().contains(target))
        return QStringLiteral("\"%1\" is in no known folder").arg(path);
    // After the own-folder case, a target of equal or higher rank is refused. Link (3) including
    // stations (3) is refused as a peer, while link including frame (1) passes.
    if (target == folder)
        return QString();
    const int own = ranks().value(folder);
    const int theirs = ranks().value(target);
    if (theirs > own)
        return QStringLiteral("%1 includes \"%2\" from a layer above it").arg(folder, path);
    if (theirs == own)
        return QStringLiteral("%1 includes \"%2\" from a folder of its own layer").arg(folder, path);
    return QString();
}

// One reported line, where line is 0 when the file could not be opened.
struct Finding { QString file; int line; QString why; };

// Walks every .h and .cpp below root, subfolders included, and runs each line through violation.
// The folder is the first path part below root, so "link/sub/x.cpp" counts as link, unless
// fixedFolder is given.
QList<Finding> scan(const QString &root, const QString &fixedFolder = QString())
{
    QList<Finding> out;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(root).relativeFilePath(file);
        const QString folder = fixedFolder.isEmpty() ? relative.section(QLatin1Char('/'), 0, 0) : fixedFolder;
        QFile f(file);
        // An unreadable file is reported rather than skipped, so it cannot slip past the check.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            out.append({file, 0, QStringLiteral("cannot be read")});
            continue;
        }
        QTextStream in(&f);
        // Lines are counted from 1 to match the file:line form of the report.
        int n = 0;
        while (!in.atEnd()) {
            ++n;
            const QString why = violation(folder, in.readLine());
            if (!why.isEmpty())
                out.append({file, n, why});
        }
    }
    return out;
}

// One "file:line: reason" line per finding, joined into a single failure message.
QString report(const QList<Finding> &findings)
{
    QStringList lines;
    for (const Finding &f : findings)
        lines << QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.why);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Checks the layer rule on sample include lines, then on the real src/ and tools/ trees and their
// CMake files.
class tst_layers : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void sourceTree();
    void tools();
    void libraries();
};

// Each row gives the including folder, the include line, and whether violation must return an
// empty text.
void tst_layers::rule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("below") << "link" << "#include \"frame/datsmsg.h\"" << true;
    QTest::newRow("own folder") << "link" << "#include \"link/encoders.h\"" << true;
    QTest::newRow("services use the frame") << "initServices" << "#include \"frame/crc16.h\"" << true;
    QTest::newRow("window uses the controllers") << "mainwindow" << "#include \"commands/commandscontroller.h\"" << true;
    QTest::newRow("system header") << "link" << "#include <QByteArray>" << true;
    QTest::newRow("form") << "mainwindow" << "#include \"ui_mainwindow.h\"" << true;
    QTest::newRow("moc") << "mainwindow" << "#include \"tst_x.moc\"" << true;
    QTest::newRow("above") << "link" << "#include \"mainwindow/mainwindow.h\"" << false;
    QTest::newRow("frame reaches up") << "frame" << "#include \"initServices/mainlog.h\"" << false;
    QTest::newRow("controller reaches the window") << "commands" << "#include \"mainwindow/progressbar.h\"" << false;
    QTest::newRow("peer of one layer") << "link" << "#include \"stations/atc.h\"" << false;
    QTest::newRow("peer controllers") << "logs" << "#include \"config/configtransfer.h\"" << false;
    QTest::newRow("no folder") << "link" << "#include \"crc16.h\"" << false;
    QTest::newRow("unknown folder") << "link" << "#include \"misc/x.h\"" << false;
    QTest::newRow("unplaced folder") << "misc" << "#include \"frame/crc16.h\"" << false;
    QTest::newRow("simulator on the frame") << "station-sim" << "#include \"frame/bytereader.h\"" << true;
    QTest::newRow("simulator on the link") << "station-sim" << "#include \"link/encoders.h\"" << false;
    QTest::newRow("converter on the frame") << "log-converter" << "#include \"frame/logrecord.h\"" << true;
    QTest::newRow("converter on itself") << "log-converter" << "#include \"log-converter/logconverter.h\"" << true;
    QTest::newRow("converter on the link") << "log-converter" << "#include \"link/serialports.h\"" << false;
    QTest::newRow("converter on the logs") << "log-converter" << "#include \"logs/logkinds.h\"" << false;
    QTest::newRow("converter on the simulator") << "log-converter" << "#include \"station-sim/sim_status.h\"" << false;
}

void tst_layers::rule()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    QFETCH(bool, allowed);
    const QString why = violation(folder, line);
    // The failure message shows the reason, or "allowed" when a line expected to break the rule
    // passed.
    QVERIFY2(why.isEmpty() == allowed, qPrintable(why.isEmpty() ? QStringLiteral("allowed") : why));
}

void tst_layers::sourceTree()
{
    // The source root comes from a compile-time macro, and the test stops at once if its src/
    // folder is missing.
    const QString src = QStringLiteral(VELMAR_SOURCE_DIR "/src");
    QVERIFY(QDir(src).exists());
    // Every folder of src/ has its place (resources and forms hold no code).
    const QStringList folders = QDir(src).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Every src/ subfolder except resources and forms must have a rank, even one whose files
    // include nothing.
    for (const QString &folder : folders) {
        if (folder == QLatin1String("resources") || folder == QLatin1String("forms"))
            continue;
        QVERIFY2(ranks().contains(folder), qPrintable(QStringLiteral("src/%1 has no place in the layers").arg(folder)));
    }
    // All findings go into one failure, each on its own line.
    const QList<Finding> findings = scan(src);
    QVERIFY2(findings.isEmpty(), qPrintable(QLatin1Char('\n') + report(findings)));
}

// Every tool has its place; its sources include, and its CMakeLists.txt links, only what that
// place allows (a library it builds itself aside).
void tst_layers::tools()
{
    const QString root = QStringLiteral(VELMAR_SOURCE_DIR "/tools");
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Every tool listed in toolsMayUse must exist under tools/. The loop below then reports any
    // tools/ folder that is not listed.
    for (const QString &tool : toolsMayUse().keys())
        QVERIFY2(folders.contains(tool), qPrintable(QStringLiteral("tools/%1 not found").arg(tool)));
    // Libraries a tool builds itself, named after add_library( or velmar_library(, which it may
    // then link.
    static const QRegularExpression built(QStringLiteral("(?:add_library|velmar_library)\\(\\s*(\\w+)"));
    // Any velmar_ word not followed by '(' counts as a linked library, so velmar_library( itself
    // is skipped.
    static const QRegularExpression linked(QStringLiteral("\\bvelmar_\\w+\\b(?!\\s*\\()"));  // not a function
    QStringList problems;
    for (const QString &tool : folders) {
        if (!toolsMayUse().contains(tool)) {
            problems << QStringLiteral("tools/%1 has no place in the layers").arg(tool);
            continue;
        }
        // The tool's name is the fixed folder, so each of its files counts as that tool however
        // deep it sits.
        const QList<Finding> findings = scan(root + QLatin1Char('/') + tool, tool);
        if (!findings.isEmpty())
            problems << report(findings);

        // A tool without a readable CMakeLists.txt is reported, and its link check is skipped.
        QFile f(root + QLatin1Char('/') + tool + QStringLiteral("/CMakeLists.txt"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            problems << QStringLiteral("tools/%1/CMakeLists.txt cannot be read").arg(tool);
            continue;
        }
        const QString text = QString::fromUtf8(f.readAll());
        // A tool may link velmar_<folder> for each folder it may use, so station-sim may link
        // velmar_frame.
        QSet<QString> allowed;
        for (const QString &folder : toolsMayUse().value(tool))
            allowed.insert(QStringLiteral("velmar_") + folder);
        for (auto it = built.globalMatch(text); it.hasNext();)
            allowed.insert(it.next().captured(1));
        // The whole file text is searched, so a velmar_ name anywhere in it, not only in a link
        // command, is checked.
        for (auto it = linked.globalMatch(text); it.hasNext();) {
            const QString lib = it.next().captured(0);
            if (!allowed.contains(lib))
                problems << QStringLiteral("tools/%1 links %2").arg(tool, lib);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

// The libraries follow the same order (velmar_<folder>, or a second library of a folder), and
// the ones whose code needs no widgets do not link them.
void tst_layers::libraries()
{
    // Libraries whose name is not velmar_<folder>, each mapped to the folder that builds it.
    static const QHash<QString, QString> folderOf = {
        {QStringLiteral("velmar_programinfo"), QStringLiteral("platform")},
        {QStringLiteral("velmar_scriptedseam"), QStringLiteral("platform")},
        {QStringLiteral("velmar_stationsdialog"), QStringLiteral("stations")},
    };
    // These must not link Qt5::Widgets or Qt5::Gui, and each must be found in some src/
    // CMakeLists.txt.
    const QStringList noWidgets = {QStringLiteral("velmar_programinfo"), QStringLiteral("velmar_frame"),
                                   QStringLiteral("velmar_initServices"), QStringLiteral("velmar_stations"),
                                   QStringLiteral("velmar_link")};
    // velmar_link gives link, while velmar_stationsdialog gives stations through folderOf.
    auto folder = [](const QString &lib) {
        return folderOf.value(lib, lib.mid(int(qstrlen("velmar_"))));
    };
    // Captures the library name and the rest of the call up to the first ')'. The words of the
    // rest are taken as what the library links.
    static const QRegularExpression call(QStringLiteral("velmar_library\\(\\s*(\\w+)([^)]*)\\)"));
    QStringList problems;
    QSet<QString> seen;
    const QString src = QStringLiteral(VELMAR_SOURCE_DIR "/src");
    for (const QString &dir : QDir(src).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(src + QLatin1Char('/') + dir + QStringLiteral("/CMakeLists.txt"));
        // A folder without a CMakeLists.txt builds no library and is skipped.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        auto it = call.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString lib = m.captured(1);
            seen.insert(lib);
            const QString own = folder(lib);
            // A library built outside its own folder, for example velmar_stations in src/link, is
            // reported.
            if (own != dir)
                problems << QStringLiteral("%1 is built in src/%2").arg(lib, dir);
            const QStringList words = m.captured(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            for (const QString &w : words) {
                // Only the exact words Qt5::Widgets and Qt5::Gui are caught.
                if (noWidgets.contains(lib) && (w == QLatin1String("Qt5::Widgets") || w == QLatin1String("Qt5::Gui")))
                    problems << QStringLiteral("%1 links %2").arg(lib, w);
                // Words without the velmar_ prefix, such as keywords and Qt targets, carry no
                // layer.
                if (!w.startsWith(QLatin1String("velmar_")))
                    continue;
                const QString theirs = folder(w);
                // A library of its own folder is allowed, and any other must have a strictly lower
                // rank. An unknown folder defaults to 99 as the target or -1 as the linker, so
                // either is reported. velmar_link (3) depending on velmar_stations (3) is reported
                // too.
                if (theirs != own && ranks().value(theirs, 99) >= ranks().value(own, -1))
                    problems << QStringLiteral("%1 depends on %2, not below it").arg(lib, w);
            }
        }
    }
    // Without this, a renamed or moved library would escape the widget check unnoticed.
    for (const QString &lib : noWidgets)
        QVERIFY2(seen.contains(lib), qPrintable(lib + QStringLiteral(" not found")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Runs with a core application only, since no test here creates widgets.
QTEST_GUILESS_MAIN(tst_layers)
#include "tst_layers.moc"
