// station-sim: simulated stations on loopback TCP ports for the demo run.
//
//   station-sim [--listen ADDR] [--port P] [--station BYTE] [--type T]
//               [--sim PORT[,BYTE[,TYPE]]]... [--user NAME:PASSWORD]...
//               [--failure MODE[:VALUE]] [--failure-count N]
//               [--fail-code CODE:NTH:exception:ERROR[:TIMES] | CODE:NTH:silent|close|twice|hold[:TIMES]]...
//               [--drop-every K] [--answer-time MS] [--ignore-repeats] [--busy MS] [--next-part]
//               [--work-times [CODE:]MS,MS,...] [--random-work MIN:MAX[:SEED[:CODE]]]
//               [--refuse-param NAME[:ERROR]]...
//
// Each --sim adds one station; without any, one station is made from --port, --station and
// --type. Port 0 takes any free port. --help lists the demo's stations, the users and the
// failure modes. --fail-code fails the NTH request of function CODE (0x41 or 65) and TIMES - 1
// after it (TIMES -1: all from the NTH on) with exception ERROR, silence, a closed connection, an
// answer written twice or answers held for good; see StationSim::failOnRequest.
// --drop-every, --answer-time, --ignore-repeats and --busy apply to every station: see
// StationSim::dropEvery, setAnswerTime, setIgnoreRepeats and busyFor; --next-part too, see
// SimOrdinaryState::servesNextPart. --work-times and --random-work set the work of each request
// (SimWorkTimes; each station draws from SEED plus its place among the --sim stations, 0 first),
// --refuse-param refuses every write of one parameter (StationSim::refuseParam).
// One line per station goes to stdout: "station <byte> type <type> listening on <addr>:<port>".

#include <QCommandLineParser>
#include <QDate>
#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaEnum>
#include <QTextStream>

#include <memory>
#include <utility>
#include <vector>

#include "station-sim/stationsim.h"

namespace {

// One station to start: the port to listen on (0 lets the system choose), the station byte and the
// station type, filled by parseStation from a --sim value or, without any --sim, from --port,
// --station and --type.
struct StationOptions
{
    quint16 port = 0;
    // Held as int rather than quint8 so parseStation can refuse 256 or -1 before main narrows it
    // with quint8(), where 256 would otherwise become 0.
    int stationByte = StationSim::DefaultStationByte;
    int type = StationSim::DefaultStationType;
};

// What --failure MODE does, for --help; the names come from the enum itself.
const char *failureHelp(StationSim::Failure mode)
{
    // helpDescription prints each case's text beside the lower-cased enum key; the empty string
    // after the switch is returned only for a value that matches no case.
    switch (mode) {
    case StationSim::Failure::None:
        return "answers as a sound station does";
    case StationSim::Failure::Silent:
        return "receives, never answers";
    case StationSim::Failure::Exception:
        return "answers with exception VALUE (the error byte; 5, refused, by default)";
    case StationSim::Failure::BadCrc:
        return "spoils the CRC of every answer";
    case StationSim::Failure::Split:
        return "writes each answer in VALUE pieces (3 by default)";
    case StationSim::Failure::Joined:
        return "writes every answer twice in one write";
    case StationSim::Failure::WrongStation:
        return "answers with the station byte + 1";
    case StationSim::Failure::Close:
        return "closes the connection instead of answering";
    case StationSim::Failure::Delay:
        return "answers VALUE ms late";
    case StationSim::Failure::Twice:
        return "writes every answer twice, the second copy VALUE ms after the first";
    case StationSim::Failure::Hold:
        return "holds answers back for VALUE ms from the first held one (0: for good)";
    case StationSim::Failure::BadCrcJoined:
        return "writes each answer behind a copy with a spoiled CRC, both in one write";
    case StationSim::Failure::Busy:
        // The second line is indented 16 spaces to sit under the first, because helpDescription
        // writes two spaces and then the key padded to 14 characters.
        return "works VALUE ms on each request, one at a time, and answers when done;\n"
               "                keeps working after a close, answering nowhere";
    }
    return "";
}

// The --help text above the options: the demo's stations and users, and the failure modes.
QString helpDescription()
{
    QString text = QStringLiteral(
        "Simulated stations over TCP for the demo run and by hand.\n"
        "\n"
        "The demo (scripts/run) starts three, one process each, station byte 1, ports from\n"
        "VELMAR_DEMO_PORT_BASE (50101 by default); its station list names them 101, 102, 103:\n"
        "  101  type 103  --listen 127.0.0.1 --sim 50101,1,103\n"
        "  102  type 104  --listen 127.0.0.2 --sim 50102,1,104\n"
        "  103  type 105  --listen 127.0.0.3 --sim 50103,1,105\n"
        "Each station starts in work mode 3 (main work) and serves three days of records in\n"
        "each log (APP, SipServer, SU) and one compressed file a day (today and the two days\n"
        "before; deleting a log's day takes its file away), a small configuration of its type,\n"
        "two remote stations in the WAN statistics and four SIP subscribers.\n"
        "\n"
        "Users: \"admin\" with the password \"admin\" on every station, and those of --user.\n"
        "\n"
        "Failure modes (--failure MODE[:VALUE]; --failure-count N: only the next N requests):\n");
    // The mode list is built from the Failure enum's meta-object data, one line per key in
    // declaration order; e.g. BadCrc is printed as two spaces, "badcrc" padded with spaces to 14
    // characters, then its text from failureHelp.
    const QMetaEnum e = QMetaEnum::fromType<StationSim::Failure>();
    for (int i = 0; i < e.keyCount(); ++i)
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(e.key(i)).toLower(), -14)
                    .arg(QString::fromLatin1(failureHelp(static_cast<StationSim::Failure>(e.value(i)))));
    text += QStringLiteral("--fail-code fails only the NTH request of one function code (0x41 or 65)\n"
                           "and TIMES - 1 after it (TIMES -1: every one from the NTH on): exception\n"
                           "ERROR, silent, close, twice (the answer written twice) or hold (that answer\n"
                           "and every later one of the connection held for good).\n"
                           "\n"
                           "Lost requests are recorded but never answered: --drop-every K loses requests\n"
                           "K, 2K, 3K, ... (counted with a good CRC and login), --busy MS every request\n"
                           "of the first MS after start, --ignore-repeats a request equal to the\n"
                           "connection's previous one. --answer-time MS answers one request at a time,\n"
                           "each MS after the station starts on it; lost requests take no time.\n"
                           "\n"
                           "A configuration read request gets the block its sequence byte names, a WAN\n"
                           "statistics request the part its counter names, a copy of a request the\n"
                           "same as the request; --next-part serves every such request but a first one\n"
                           "the block or part after the last one served, a copy of a request too.\n"
                           "\n"
                           "--work-times [CODE:]MS,MS,... works the requests (of function CODE, or of\n"
                           "any) one at a time, in the order they come, copies too, each as long as the\n"
                           "next entry says, until the list is used up. --random-work MIN:MAX[:SEED[:CODE]]\n"
                           "works each request one at a time for a time from MIN to MAX ms drawn anew for\n"
                           "every copy, whatever the first copy took. Both take effect and answer when\n"
                           "the work ends. --refuse-param NAME[:ERROR] refuses every write of parameter\n"
                           "NAME, its copies too, with exception ERROR (5 by default: the request refused).");
    return text;
}

// Reads MODE[:VALUE]: MODE, trimmed and lower-cased, must equal a lower-cased Failure key, and
// VALUE is the text between the first and second colon, read with toInt, so a missing or
// non-numeric VALUE gives 0. E.g. "Split:4" gives Split with 4, "delay" gives Delay with 0, and
// "exception" gives Exception with SimRefusalError; an unknown name returns false and leaves mode
// as it was.
bool parseFailure(const QString &text, StationSim::Failure &mode, int &value)
{
    const QString name = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    const QString valueText = text.section(QLatin1Char(':'), 1, 1).trimmed();
    // value is set before the name is looked up, so it changes even when false is returned.
    value = valueText.toInt();
    const QMetaEnum e = QMetaEnum::fromType<StationSim::Failure>();
    for (int i = 0; i < e.keyCount(); ++i) {
        if (QString::fromLatin1(e.key(i)).toLower() == name) {
            mode = static_cast<StationSim::Failure>(e.value(i));
            // An exception asked without its error byte is a refusal.
            if (mode == StationSim::Failure::Exception && valueText.isEmpty())
                value = SimRefusalError;
            return true;
        }
    }
    return false;
}

// Reads PORT[,BYTE[,TYPE]]: PORT must be an unsigned number up to 65535, BYTE when given a number
// from 0 to 255, TYPE any integer; a part not given keeps the value out already holds. E.g.
// "50101,1,103" gives port 50101, byte 1 and type 103, while "70000", "" and "50101,,103" fail,
// the empty BYTE not being a number.
bool parseStation(const QString &text, StationOptions &out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = true;
    const uint port = parts.value(0).toUInt(&ok);
    if (!ok || port > 0xFFFF)
        return false;
    out.port = quint16(port);
    if (parts.size() > 1)
        out.stationByte = parts.at(1).toInt(&ok);
    // Once BYTE has failed to convert, TYPE is not read and ok stays false.
    if (ok && parts.size() > 2)
        out.type = parts.at(2).toInt(&ok);
    // The byte range is checked here rather than at the quint8 cast in main, and it also applies
    // to the byte out already held when BYTE was left out.
    return ok && out.stationByte >= 0 && out.stationByte <= 255;
}

} // namespace

// Checks the options, then builds, configures and opens one StationSim per station in the order of
// the --sim values. Any bad value ends the run with 2, and a port that cannot be opened ends it
// with 1; both print a message on stderr. The stations are kept in sims and serve connections
// while app.exec runs the event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("station-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(helpDescription());
    parser.addHelpOption();
    const QCommandLineOption listenOpt(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                       QStringLiteral("addr"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (0: any)."),
                                     QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption stationOpt(QStringLiteral("station"), QStringLiteral("Station byte."),
                                        QStringLiteral("byte"), QString::number(StationSim::DefaultStationByte));
    const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("Station type 102..106."),
                                     QStringLiteral("type"), QString::number(StationSim::DefaultStationType));
    const QCommandLineOption simOpt(QStringLiteral("sim"), QStringLiteral("One station: PORT[,BYTE[,TYPE]]."),
                                    QStringLiteral("spec"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Extra user NAME:PASSWORD."),
                                     QStringLiteral("user"));
    const QCommandLineOption failOpt(QStringLiteral("failure"), QStringLiteral("Failure MODE[:VALUE]."),
                                     QStringLiteral("mode"), QStringLiteral("none"));
    const QCommandLineOption countOpt(QStringLiteral("failure-count"),
                                      QStringLiteral("Requests the failure applies to (-1: all)."),
                                      QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption failCodeOpt(QStringLiteral("fail-code"),
                                         QStringLiteral("Fail the NTH request of a function: "
                                                        "CODE:NTH:exception:ERROR[:TIMES] or "
                                                        "CODE:NTH:silent|close|twice|hold[:TIMES]."),
                                         QStringLiteral("rule"));
    const QCommandLineOption refuseDayOpt(QStringLiteral("refuse-log-day"),
                                          QStringLiteral("Refuse a log read of that day (yyyy-MM-dd) with "
                                                         "exception answer 5 (refused)."),
                                          QStringLiteral("day"));
    const QCommandLineOption dropEveryOpt(QStringLiteral("drop-every"),
                                          QStringLiteral("Leave every Kth request unanswered (0: none)."),
                                          QStringLiteral("k"), QStringLiteral("0"));
    const QCommandLineOption answerTimeOpt(QStringLiteral("answer-time"),
                                           QStringLiteral("Work MS on each request, one at a time (0: answer "
                                                          "at once)."),
                                           QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption ignoreRepeatsOpt(QStringLiteral("ignore-repeats"),
                                              QStringLiteral("Leave a request equal to the connection's previous "
                                                             "one unanswered."));
    const QCommandLineOption nextPartOpt(QStringLiteral("next-part"),
                                         QStringLiteral("Answer every configuration read and WAN statistics "
                                                        "request with the next block or part."));
    const QCommandLineOption busyOpt(QStringLiteral("busy"),
                                     QStringLiteral("Leave every request of the first MS after start unanswered."),
                                     QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption workTimesOpt(QStringLiteral("work-times"),
                                          QStringLiteral("Work each request one at a time for the next of these "
                                                         "times, in arrival order: [CODE:]MS,MS,..."),
                                          QStringLiteral("times"));
    const QCommandLineOption randomWorkOpt(QStringLiteral("random-work"),
                                           QStringLiteral("Work each request, each copy anew, one at a time for a "
                                                          "random time: MIN:MAX[:SEED[:CODE]]."),
                                           QStringLiteral("range"));
    const QCommandLineOption refuseParamOpt(QStringLiteral("refuse-param"),
                                            QStringLiteral("Refuse every write of a parameter: NAME[:ERROR]."),
                                            QStringLiteral("param"));
    parser.addOptions({listenOpt, portOpt, stationOpt, typeOpt, simOpt, userOpt, failOpt, countOpt, failCodeOpt,
                       refuseDayOpt, dropEveryOpt, answerTimeOpt, ignoreRepeatsOpt, busyOpt, nextPartOpt,
                       workTimesOpt, randomWorkOpt, refuseParamOpt});
    // process answers --help itself and, for an unknown option or one missing its value, prints an
    // error and exits, so the code below sees only known options.
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);

    std::vector<StationOptions> stations;
    for (const QString &spec : parser.values(simOpt)) {
        StationOptions s;
        if (!parseStation(spec, s)) {
            err << "station-sim: bad --sim value: " << spec << "\n";
            return 2;
        }
        stations.push_back(s);
    }
    // Without --sim the three single-station options are joined into one spec for the same parser,
    // so "--port 0 --station 1 --type 103" is checked as "0,1,103" and makes one station.
    if (stations.empty()) {
        StationOptions s;
        if (!parseStation(parser.value(portOpt) + QLatin1Char(',') + parser.value(stationOpt)
                              + QLatin1Char(',') + parser.value(typeOpt), s)) {
            err << "station-sim: bad --port, --station or --type value\n";
            return 2;
        }
        stations.push_back(s);
    }

    // These starting values are replaced by parseFailure from --failure, whose own default is
    // "none".
    StationSim::Failure mode = StationSim::Failure::None;
    int value = 0;
    if (!parseFailure(parser.value(failOpt), mode, value)) {
        err << "station-sim: unknown failure mode: " << parser.value(failOpt) << "\n";
        return 2;
    }
    // The options that take a count or a time: none may be negative.
    int dropEvery = 0;
    int answerTime = 0;
    int busyMs = 0;
    // Each option is paired with the int it fills, so one loop gives all three the same check and
    // message; e.g. "--busy -5" or "--busy 1s" ends the run with 2 and "bad --busy value".
    const std::pair<const QCommandLineOption *, int *> numbers[] = {
        {&dropEveryOpt, &dropEvery}, {&answerTimeOpt, &answerTime}, {&busyOpt, &busyMs}};
    for (const auto &n : numbers) {
        bool ok = false;
        *n.second = parser.value(*n.first).toInt(&ok);
        if (!ok || *n.second < 0) {
            err << "station-sim: bad --" << n.first->names().constFirst() << " value: "
                << parser.value(*n.first) << "\n";
            return 2;
        }
    }
    // QHostAddress takes the text only as an IPv4 or IPv6 address, so a host name such as
    // "localhost" leaves it null and is refused.
    const QHostAddress address(parser.value(listenOpt));
    if (address.isNull()) {
        err << "station-sim: bad --listen address: " << parser.value(listenOpt) << "\n";
        return 2;
    }

    // The refused parameters, NAME[:ERROR].
    QList<std::pair<QString, quint8>> refusedParams;
    // NAME is the text before the first colon and ERROR is all of the rest. ERROR is read with
    // base 0, so "16", "0x10" and "020" all give 16, and an empty ERROR gives SimRefusalError.
    // E.g. "SSPDIP:0x10" refuses SSPDIP with 16, while ":5", "X:300" and "X:a" are rejected.
    for (const QString &text : parser.values(refuseParamOpt)) {
        const QString name = text.section(QLatin1Char(':'), 0, 0);
        const QString error = text.section(QLatin1Char(':'), 1);
        bool ok = true;
        const uint e = error.isEmpty() ? uint(SimRefusalError) : error.toUInt(&ok, 0);
        if (name.isEmpty() || !ok || e > 0xFF) {
            err << "station-sim: bad --refuse-param value: " << text << "\n";
            return 2;
        }
        refusedParams.append({name, quint8(e)});
    }
    // --random-work is checked once; each station draws from a seed of its own.
    const QStringList randomParts = parser.value(randomWorkOpt).split(QLatin1Char(':'));
    if (parser.isSet(randomWorkOpt) && !SimWorkTimes().setRandom(parser.value(randomWorkOpt))) {
        err << "station-sim: bad --random-work value: " << parser.value(randomWorkOpt) << "\n";
        return 2;
    }
    // SEED is the third field, and 1 when it is not given.
    const quint32 randomSeed = randomParts.size() > 2 ? randomParts.at(2).toUInt() : 1u;

    std::vector<std::unique_ptr<StationSim>> sims;
    for (const StationOptions &s : stations) {
        auto sim = std::make_unique<StationSim>();
        sim->setStationByte(quint8(s.stationByte));
        sim->setStationType(s.type);
        sim->fillDemo();
        for (const QString &user : parser.values(userOpt)) {
            // A user needs a colon with at least one character before it: "admin" and ":pw" are
            // refused, "a:" gives an empty password and "a:b:c" gives the password "b:c".
            const int colon = user.indexOf(QLatin1Char(':'));
            if (colon <= 0) {
                err << "station-sim: --user wants NAME:PASSWORD\n";
                return 2;
            }
            sim->addUser(user.left(colon), user.mid(colon + 1));
        }
        // The mode and value parsed once above go to every station, with --failure-count as toInt
        // reads it, -1 by default.
        sim->setFailure(mode, value, parser.value(countOpt).toInt());
        for (const QString &rule : parser.values(failCodeOpt)) {
            // A rule is checked by the station it is added to, before that station listens.
            if (!sim->failOnRequest(rule)) {
                err << "station-sim: bad --fail-code value: " << rule << "\n";
                return 2;
            }
        }
        sim->dropEvery(dropEvery);
        sim->setAnswerTime(answerTime);
        sim->setIgnoreRepeats(parser.isSet(ignoreRepeatsOpt));
        sim->busyFor(busyMs);
        sim->ordinary.servesNextPart = parser.isSet(nextPartOpt);
        if (parser.isSet(randomWorkOpt)) {
            QStringList own = parser.value(randomWorkOpt).split(QLatin1Char(':'));
            while (own.size() < 3)
                own << QString();
            // The list is padded to three fields so SEED can be set even when it was not given.
            // Each station draws from SEED plus the number of stations made before it: with SEED 7
            // and three --sim stations the seeds are 7, 8 and 9, and "10:50" becomes "10:50:1" for
            // the first.
            own[2] = QString::number(randomSeed + quint32(sims.size()));
            sim->workTimes.setRandom(own.join(QLatin1Char(':')));
        }
        // --work-times is set after --random-work, on the same workTimes.
        if (parser.isSet(workTimesOpt) && !sim->workTimes.setScript(parser.value(workTimesOpt))) {
            err << "station-sim: bad --work-times value: " << parser.value(workTimesOpt) << "\n";
            return 2;
        }
        for (const auto &p : refusedParams)
            sim->refuseParam(p.first, p.second);
        for (const QString &text : parser.values(refuseDayOpt)) {
            const QDate day = QDate::fromString(text, Qt::ISODate);
            if (!day.isValid()) {
                err << "station-sim: bad --refuse-log-day value: " << text << "\n";
                return 2;
            }
            sim->status.refuseLogDays.insert(day);
        }
        // Listening comes after every setting. The line printed next gives sim->host() and
        // sim->port() rather than the requested port, so a station asked for on port 0 is reported
        // with what sim->port() returns.
        if (!sim->listen(s.port, address)) {
            err << "station-sim: cannot listen on " << address.toString() << ":" << s.port << "\n";
            return 1;
        }
        out << "station " << s.stationByte << " type " << s.type << " listening on "
            << sim->host() << ":" << sim->port() << "\n";
        // Flushed per station so a script reading stdout gets each line as soon as that station
        // listens, not when the stream buffer fills or the process ends.
        out.flush();
        // sims owns every station until main returns, and its size sets the next station's random
        // seed.
        sims.push_back(std::move(sim));
    }
    return app.exec();
}
