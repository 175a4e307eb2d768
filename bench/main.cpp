// velmora-bench: measures what each serial command costs the program. It
// plays the timing system on a pseudo-terminal against the real program,
// which finds a real database through discovery: once on loopback and once
// behind a proxy that adds a round trip of a stadium network. It prints one
// table; it reports and never fails on a time, only on wrong answers.
//
// Runs inside scripts/with-private-net.sh (the program broadcasts at start)
// with a throwaway cluster that holds the season (db/season.sql); it turns on
// statement logging for the program's login there. scripts/bench.sh does all
// of that.

#include "benchcommands.h"
#include "faultrun.h"
#include "killrun.h"
#include "lostanswerrun.h"
#include "measurement.h"
#include "programsession.h"
#include "report.h"
#include "seasontargets.h"
#include "serialline.h"
#include "statementlog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <optional>

namespace {

// A function-local static is built on first use, and every call returns the same stream, so all
// output to stdout goes through one buffer.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The same as out(), for stderr; lines ended with Qt::endl are flushed at once, so progress shows
// while a run is going.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Rounds of the lost-answer run without a seed given: each cuts a few
// COMMITs, so together they meet the ways a cut falls (on a heat, on a
// replay) more than once, in about four minutes.
constexpr int kLostAnswerRounds = 4;

// Filled by parseOptions; main picks the run from faultRun, killRun and lostAnswerRun, in that
// order.
struct Options
{
    ProgramSession::Tools tools;
    QString clusterDir;
    int databasePort = 5432;
    int proxyPort = 0;
    QList<int> delaysUs;   // one run behind the proxy per delay (each way)
    // False with --loopback-only or when one of the other three runs is chosen; only then is the
    // proxy path optional.
    bool delayedRun = true;
    bool faultRun = false;
    bool killRun = false;
    // Always holds a seed, drawn at random unless --kill-seed gives one.
    quint32 killSeed = 0;
    bool lostAnswerRun = false;
    // One seed when --lost-answer-seed is given, else kLostAnswerRounds new ones; each becomes one
    // round.
    QList<quint32> lostAnswerSeeds;
    RunLimits limits;
};

// Accepts 0 as well as positive values and rejects non-numbers and negatives; callers that need at
// least 1 reject 0 themselves. For example, "-3" gives nullopt and "0" gives 0.
std::optional<int> positiveValue(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// On any error it prints to err and returns nullopt, which main turns into exit code 2.
// parser.process handles --help itself and exits.
std::optional<Options> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times every serial command of velmora-hytek against a season database, with the database on "
        "loopback and behind a delaying proxy, and prints one table."));
    parser.addHelpOption();
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The velmora-hytek program."),
                                           QStringLiteral("path"));
    const QCommandLineOption responderOption(QStringLiteral("responder"),
                                             QStringLiteral("The discovery-responder tool."), QStringLiteral("path"));
    const QCommandLineOption proxyOption(QStringLiteral("proxy"), QStringLiteral("The velmora-delay-proxy tool."),
                                         QStringLiteral("path"));
    const QCommandLineOption clusterOption(QStringLiteral("cluster-dir"),
        QStringLiteral("Directory of the cluster (its Unix socket and server.log)."), QStringLiteral("dir"));
    const QCommandLineOption portOption(QStringLiteral("db-port"), QStringLiteral("Database port (default 5432)."),
                                        QStringLiteral("port"), QStringLiteral("5432"));
    const QCommandLineOption proxyPortOption(QStringLiteral("proxy-port"),
        QStringLiteral("Port of the delaying proxy (default: database port + 1)."), QStringLiteral("port"));
    const QCommandLineOption delayOption(QStringLiteral("delay-us"),
        QStringLiteral("Delays each way through the proxy, in microseconds, separated by commas: one run per "
                       "delay (default 1000,5000: round trips of 2 ms and 10 ms)."),
        QStringLiteral("us,..."), QStringLiteral("1000,5000"));
    const QCommandLineOption repetitionsOption(QStringLiteral("repetitions"),
        QStringLiteral("Timed requests per command (default 100)."), QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption warmUpOption(QStringLiteral("warm-up"),
        QStringLiteral("Untimed requests before them (default 3)."), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption budgetOption(QStringLiteral("budget"),
        QStringLiteral("Seconds after which a command stops early (default 10)."), QStringLiteral("s"),
        QStringLiteral("10"));
    const QCommandLineOption loopbackOnlyOption(QStringLiteral("loopback-only"),
                                                QStringLiteral("Leave out the run behind the proxy."));
    const QCommandLineOption faultRunOption(QStringLiteral("fault-run"),
        QStringLiteral("Instead of timing the commands: 30 heats of results over 60 s while the database is "
                       "stopped for 40 s; counts what was stored, stored twice or lost."));
    const QCommandLineOption killRunOption(QStringLiteral("kill-run"),
        QStringLiteral("Instead of timing the commands: 30 heats of results while the program is killed "
                       "(SIGKILL) 10 times and started again on its journal and the database is stopped "
                       "for 20 s; heats without an answer or answered NOK are sent again. Counts what was "
                       "stored, stored twice or lost."));
    const QCommandLineOption killSeedOption(QStringLiteral("kill-seed"),
        QStringLiteral("Seed of the kill run's random choices (default: a new one, printed)."),
        QStringLiteral("n"));
    const QCommandLineOption lostAnswerRunOption(QStringLiteral("lost-answer-run"),
        QStringLiteral("Instead of timing the commands: 20 heats of results while the program reaches the database "
                       "through a proxy that now and then lets a COMMIT through and cuts the connection before "
                       "its answer, then refuses connections for a while; heats without an answer or answered "
                       "NOK are sent again. Counts what was stored, stored twice or lost. Four rounds with new "
                       "seeds, or one with --lost-answer-seed."));
    const QCommandLineOption lostAnswerSeedOption(QStringLiteral("lost-answer-seed"),
        QStringLiteral("Seed of one lost-answer round (default: four rounds with new seeds, printed)."),
        QStringLiteral("n"));
    parser.addOptions({programOption, responderOption, proxyOption, clusterOption, portOption, proxyPortOption,
                       delayOption, repetitionsOption, warmUpOption, budgetOption, loopbackOnlyOption,
                       faultRunOption, killRunOption, killSeedOption, lostAnswerRunOption, lostAnswerSeedOption});
    parser.process(app);

    Options options;
    options.tools = {parser.value(programOption), parser.value(responderOption), parser.value(proxyOption)};
    options.clusterDir = parser.value(clusterOption);
    options.faultRun = parser.isSet(faultRunOption);
    options.killRun = parser.isSet(killRunOption);
    options.lostAnswerRun = parser.isSet(lostAnswerRunOption);
    options.delayedRun =
        !parser.isSet(loopbackOnlyOption) && !options.faultRun && !options.killRun && !options.lostAnswerRun;
    // The proxy is needed only by runs that start one: the delayed runs and the lost-answer run.
    if (options.tools.program.isEmpty() || options.tools.responder.isEmpty() || options.clusterDir.isEmpty()
        || ((options.delayedRun || options.lostAnswerRun) && options.tools.proxy.isEmpty())) {
        err() << "velmora-bench: --program, --responder, --proxy and --cluster-dir are needed\n";
        return std::nullopt;
    }

    const std::optional<int> port = positiveValue(parser, portOption);
    std::optional<QList<int>> delays = QList<int>();
    // Empty parts are skipped, so "1000,,5000" gives two delays, while one entry that is not a
    // number, or is 0 or below, makes the whole list invalid. An empty value gives an empty list,
    // and then no delayed run takes place.
    for (const QString &text : parser.value(delayOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int delay = text.trimmed().toInt(&ok);
        if (!ok || delay <= 0) {
            delays.reset();
            break;
        }
        delays->append(delay);
    }
    const std::optional<int> repetitions = positiveValue(parser, repetitionsOption);
    const std::optional<int> warmUp = positiveValue(parser, warmUpOption);
    const std::optional<int> budget = positiveValue(parser, budgetOption);
    // The database port stops at 65534 so that the default proxy port, one above it, is still a
    // valid port. Repetitions must be at least 1, but warm-up and budget may be 0.
    if (!port || *port == 0 || *port > 65534 || !delays || !repetitions || *repetitions == 0 || !warmUp
        || !budget) {
        err() << "velmora-bench: ports, delay, repetitions, warm-up and budget need numbers\n";
        return std::nullopt;
    }
    options.databasePort = *port;
    options.proxyPort = *port + 1;
    if (parser.isSet(proxyPortOption)) {
        const std::optional<int> proxyPort = positiveValue(parser, proxyPortOption);
        // A given proxy port must lie from 1 to 65535; it replaces the default of the database
        // port plus one.
        if (!proxyPort || *proxyPort == 0 || *proxyPort > 65535) {
            err() << "velmora-bench: --proxy-port needs a port number\n";
            return std::nullopt;
        }
        options.proxyPort = *proxyPort;
    }
    // Drawn before the option is looked at and replaced if --kill-seed is set.
    options.killSeed = QRandomGenerator::system()->generate();
    if (parser.isSet(killSeedOption)) {
        bool ok = false;
        // toUInt takes the whole unsigned 32-bit range, so any seed printed by a run can be given
        // back.
        options.killSeed = parser.value(killSeedOption).toUInt(&ok);
        if (!ok) {
            err() << "velmora-bench: --kill-seed needs a whole number from 0 to 4294967295\n";
            return std::nullopt;
        }
    }
    if (parser.isSet(lostAnswerSeedOption)) {
        bool ok = false;
        options.lostAnswerSeeds = {parser.value(lostAnswerSeedOption).toUInt(&ok)};
        if (!ok) {
            err() << "velmora-bench: --lost-answer-seed needs a whole number from 0 to 4294967295\n";
            return std::nullopt;
        }
    } else {
        for (int i = 0; i < kLostAnswerRounds; ++i)
            options.lostAnswerSeeds << QRandomGenerator::system()->generate();
    }
    options.delaysUs = *delays;
    options.limits.repetitions = *repetitions;
    options.limits.warmUp = *warmUp;
    options.limits.budget = std::chrono::seconds(*budget);
    return options;
}

// The bench's own connection, as the cluster's superuser over its Unix
// socket: it reads the season and the rows the program wrote, and is not
// counted with the program's statements.
std::optional<QSqlDatabase> openOwnConnection(const Options &options, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench"));
    // With QPSQL, a directory as host name makes libpq connect through the Unix socket in that
    // directory.
    db.setHostName(options.clusterDir);
    db.setPort(options.databasePort);
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(QStringLiteral("velmora"));
    if (!db.open()) {
        *error = db.lastError().text();
        return std::nullopt;
    }
    return db;
}

// Every statement of the program's login goes to the server log, with a
// prefix naming login and database, so the bench can count them.
bool logProgramStatements(QSqlDatabase db, QString *error)
{
    // ALTER SYSTEM and the role setting only take effect for new sessions after the reload. This
    // runs before any runOnce starts the program, so its sessions are logged. The "%u@%d" in the
    // prefix yields the "test@velmora" that the StatementLog in main filters on.
    const QStringList statements = {
        QStringLiteral("ALTER SYSTEM SET log_line_prefix = '%m [%p] %u@%d '"),
        QStringLiteral("ALTER ROLE test SET log_statement = 'all'"),
        QStringLiteral("SELECT pg_reload_conf()"),
    };
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            *error = statement + QStringLiteral(": ") + query.lastError().text();
            return false;
        }
    }
    QThread::msleep(300);   // the server rereads its settings asynchronously
    return true;
}

// Waits until the program has its port open, has found the database and
// chosen its competition: the start list of the eight-lane heat comes back.
bool waitUntilReady(SerialLine &line, ProgramSession &session, const BenchCommand &startList, QString *error)
{
    // Each pass sends WHM and then the start-list request, 500 ms per reply at most, for up to 60
    // s in all.
    const QByteArray who = HytekWire::request("WHM", QByteArray());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!session.programRunning()) {
            *error = QStringLiteral("the program stopped:\n") + session.programLogTail();
            return false;
        }
        for (const QByteArray &request : {who, startList.request}) {
            line.write(request);
            const std::optional<SerialLine::Received> received = line.readPacket(std::chrono::milliseconds(500));
            const std::optional<HytekWire::Reply> reply =
                received ? HytekWire::parseReply(received->packet) : std::nullopt;
            // No reply or a NOK leaves the inner loop, so the start list is not asked for until
            // the program answers WHM; the next try comes after 250 ms.
            if (!reply || reply->data == "NOK")
                break;
            // Ready only when the start list comes back and checkReply finds no problem in it,
            // which shows the competition has been chosen.
            if (reply->command == startList.replyCommand && startList.checkReply(*reply).isEmpty()) {
                // Drains what is left so the first measurement reads only its own replies.
                line.drain(std::chrono::milliseconds(100));
                return true;
            }
        }
        QThread::msleep(250);
    }
    *error = QStringLiteral("the program did not answer with the start list within 60 s:\n")
             + session.programLogTail();
    return false;
}

// Commands must hold one whose reply is SLR; without one this reaches Q_UNREACHABLE, which is
// undefined behaviour in a release build.
const BenchCommand &firstStartList(const QList<BenchCommand> &commands)
{
    for (const BenchCommand &command : commands) {
        if (command.replyCommand == "SLR")
            return command;
    }
    Q_UNREACHABLE();
}

// One run: through the proxy (delaying each way by delayUs, on its own
// port) when delayUs is above 0, else straight to the database.
RunResult runOnce(const Options &options, const QString &title, int delayUs, int proxyPort, SerialLine &line,
                  StatementLog &log, const QList<BenchCommand> &commands, const QString &workDir)
{
    RunResult result;
    result.title = title;
    // The delay applies each way: for example, 5000 us gives a 10 ms round trip, and 0 gives 0 for
    // the loopback run.
    result.roundTripMs = 2 * delayUs / 1000.0;
    QDir().mkpath(workDir);
    ProgramSession session(options.tools, workDir);
    QString error;
    int announcedPort = options.databasePort;
    if (delayUs > 0) {
        if (!session.startProxy(proxyPort, options.databasePort, delayUs, &error)) {
            result.failure = error;
            return result;
        }
        // The responder then announces the proxy, so the program finds the database only through
        // the delay.
        announcedPort = proxyPort;
    }
    if (!session.startResponder(announcedPort, &error) || !session.startProgram(line.slavePath(), &error)
        || !waitUntilReady(line, session, firstStartList(commands), &error)) {
        result.failure = error;
        return result;
    }
    result.memoryAtStart = memoryOf(session.programPid());
    // Sampled over 5 s before any command is sent, while the program is idle.
    result.idleWakeUpsPerSecond = idleWakeUpsPerSecond(session.programPid(), std::chrono::seconds(5));

    for (const BenchCommand &command : commands) {
        err() << "  " << title.trimmed() << ": " << command.label << Qt::endl;
        result.measurements << measure(line, log, command, options.limits);
        // Checked after each command, so a crash is pinned to the command that was running, and
        // the commands after it are not measured.
        if (!session.programRunning()) {
            result.failure = QStringLiteral("the program stopped during ") + command.label + QStringLiteral(":\n")
                             + session.programLogTail();
            return result;
        }
    }
    result.memoryAfter = memoryOf(session.programPid());
    session.stop();
    line.drain(std::chrono::milliseconds(100));
    return result;
}

// A run that failed to set up, or any single measurement with a problem, makes the exit code 1;
// times alone never do.
bool anyProblem(const QList<RunResult> &runs)
{
    for (const RunResult &run : runs) {
        if (!run.failure.isEmpty())
            return true;
        for (const Measurement &measurement : run.measurements) {
            if (!measurement.problems.isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

// Exit codes: 2 for bad options, 3 outside the private network, 1 when setup fails or any run has
// a problem, and otherwise whatever the chosen fault, kill or lost-answer run returns.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-bench"));

    const std::optional<Options> options = parseOptions(app);
    if (!options)
        return 2;
    // Checked after parsing, so --help and option errors are answered even outside the private
    // network.
    if (qEnvironmentVariableIsEmpty("VELMORA_PRIVATE_NET")) {
        err() << "velmora-bench: the program broadcasts on start; run me inside scripts/with-private-net.sh\n";
        return 3;
    }

    // These runs return before the bench's own connection is opened, so they never turn on
    // statement logging; when several are set, only the first in this order runs.
    if (options->faultRun)
        return runFaultRun(options->tools, options->clusterDir, options->databasePort, FaultRunPlan(), out(), err());
    if (options->killRun) {
        KillRunPlan plan;
        plan.seed = options->killSeed;
        return runKillRun(options->tools, options->clusterDir, options->databasePort, plan, out(), err());
    }
    if (options->lostAnswerRun) {
        QList<LostAnswerPlan> rounds;
        for (const quint32 seed : options->lostAnswerSeeds) {
            LostAnswerPlan plan;
            plan.seed = seed;
            rounds << plan;
        }
        return runLostAnswerRun(options->tools, options->clusterDir, options->databasePort, options->proxyPort,
                                rounds, out(), err());
    }

    QString error;
    std::optional<QSqlDatabase> db = openOwnConnection(*options, &error);
    if (!db) {
        err() << "velmora-bench: cannot reach the database: " << error << '\n';
        return 1;
    }
    if (!logProgramStatements(*db, &error)) {
        err() << "velmora-bench: cannot make the server log statements: " << error << '\n';
        return 1;
    }
    const std::optional<SeasonTargets> targets = findSeasonTargets(*db, &error);
    if (!targets) {
        err() << "velmora-bench: the database does not hold a season to measure: " << error << '\n';
        return 1;
    }

    SerialLine line;
    if (!line.isValid()) {
        err() << "velmora-bench: cannot make a pseudo-terminal pair\n";
        return 1;
    }
    QTemporaryDir workDir(QDir::tempPath() + QStringLiteral("/velmora-bench.XXXXXX"));
    workDir.setAutoRemove(qEnvironmentVariableIsEmpty("VELMORA_BENCH_KEEP"));
    // Reads the server log that logProgramStatements turned on, keeping only the lines of the
    // program's login.
    StatementLog log(QDir(options->clusterDir).filePath(QStringLiteral("server.log")), "test@velmora");

    const QList<BenchCommand> commands = benchCommands(*targets, *db);
    QList<RunResult> runs;
    err() << "velmora-bench: database on loopback" << Qt::endl;
    // The loopback run always comes first; its proxy port of 0 is never used, because a delay of 0
    // starts no proxy.
    runs << runOnce(*options, QStringLiteral("database on loopback"), 0, 0, line, log, commands,
                    workDir.path() + QStringLiteral("/loopback"));
    if (options->delayedRun) {
        for (qsizetype i = 0; i < options->delaysUs.size(); ++i) {
            const int delayUs = options->delaysUs.at(i);
            const QString title = QStringLiteral("database %1 ms round trip away")
                                      .arg(QString::number(2 * delayUs / 1000.0));
            err() << "velmora-bench: " << title << Qt::endl;
            // A port of its own for each proxy: the last one's connections may linger.
            runs << runOnce(*options, title, delayUs, options->proxyPort + static_cast<int>(i), line, log,
                            commands, workDir.path() + QStringLiteral("/delayed-%1").arg(delayUs));
        }
    }

    printReport(out(), *targets, commands, runs, options->limits);
    if (!workDir.autoRemove())
        err() << "velmora-bench: logs kept in " << workDir.path() << '\n';
    return anyProblem(runs) ? 1 : 0;
}
