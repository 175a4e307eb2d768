// The relay helper: the process list from /proc, starting a program detached
// and stopping exactly that one, and discovery's use of both. The test runs
// in a process namespace of its own (see main), so the process list holds
// only what the test starts.

#include "discoverytestsupport.h"

#include "platform/processlist.h"
#include "discovery/pulserelay.h"
#include "discovery/serverdiscovery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kIdleScript = "#!/bin/sh\nwhile :; do sleep 1; done\n";

bool writeProgram(const QString &path, const QByteArray &text,
                  QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

// A stand-in relay under the given file name: it notes its arguments in
// "started-with" in its working directory, then waits to be stopped.
bool writeProgram(const QString &path)
{
    return QFile::copy(QStringLiteral(VELMORA_FAKE_RELAY), path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int relayProcessCount()
{
    int count = 0;
    const QList<ProcessList::ProcessInfo> processes = ProcessList::runningProcesses();
    for (const ProcessList::ProcessInfo &process : processes)
        count += process.line().contains(QLatin1String("pulserelay")) ? 1 : 0;
    return count;
}

QString procLink(qint64 pid, const QString &entry)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/%2").arg(QString::number(pid), entry));
}

// Field `index` (1-based, as in proc(5)) of /proc/<pid>/stat.
QByteArray statField(qint64 pid, int index)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(QString::number(pid)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray stat = file.readAll();
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return index >= 3 && index - 3 < rest.size() ? rest.at(index - 3) : QByteArray();
}

// Stops a process of the test's own at the end of a test function, and waits
// until it is gone so the next test starts with a clean process list.
struct Stopper
{
    DetachedProcess &process;
    ~Stopper()
    {
        const qint64 pid = process.pid();
        process.terminate();
        QElapsedTimer clock;
        clock.start();
        while (ProcessList::isRunning(pid) && clock.elapsed() < 5000)
            QTest::qWait(10);
    }
};

} // namespace

class TestRelayHelper final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void processListShowsPidNameAndCommandLine();
    void detachedProgramRunsApartFromUs();
    void startFailureGivesNoProcess_data();
    void startFailureGivesNoProcess();
    void terminateStopsExactlyThatProcess();
    void zombieDoesNotCountAsRunning();
    void relayFoundByNameCaseSensitively_data();
    void relayFoundByNameCaseSensitively();
    void relayStartedOnceFoundRunningAndStoppedAfterFiveSeconds();
    void missingRelayPassesSilently_data();
    void missingRelayPassesSilently();
    void relayOfSomeoneElseIsLeftAlone();
    void stopEndsOnlyTheRelayWeStarted();
    void eachStopEndsItsOwnStartsRelay();
    void relaysStillDueAreStoppedAtShutdown();
    void programDirectoryDefaultsToOurOwn();
};

void TestRelayHelper::initTestCase()
{
    QVERIFY2(DiscoveryTestSupport::onlyLoopbackNetwork(),
             "refusing to broadcast: run this test through scripts/with-private-net.sh");
    QVERIFY2(!PulseRelay().isPulseRelayRunning(), "a pulserelay runs before the test started anything");
}

void TestRelayHelper::processListShowsPidNameAndCommandLine()
{
    const qint64 self = QCoreApplication::applicationPid();
    const QList<ProcessList::ProcessInfo> processes = ProcessList::runningProcesses();
    auto found = std::find_if(processes.cbegin(), processes.cend(),
                              [self](const ProcessList::ProcessInfo &process) { return process.pid == self; });
    QVERIFY(found != processes.cend());
    QCOMPARE(found->name, QStringLiteral("tst_relayhelper"));
    QVERIFY2(found->commandLine.startsWith(QCoreApplication::arguments().constFirst()), qPrintable(found->commandLine));
    QCOMPARE(found->line(), QStringLiteral("%1 %2 %3").arg(QString::number(self), found->name, found->commandLine));
    QVERIFY(ProcessList::isRunning(self));
    QVERIFY(!ProcessList::isRunning(0));
    QVERIFY(!ProcessList::isRunning(-1));
}

void TestRelayHelper::detachedProgramRunsApartFromUs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("idler"));
    QVERIFY(writeProgram(program));

    // A descriptor of ours without close-on-exec must not reach the program.
    const QString secret = dir.filePath(QStringLiteral("ours-only"));
    QVERIFY(writeProgram(secret, "x", QFile::ReadOwner | QFile::WriteOwner));
    const int ourFd = ::open(QFile::encodeName(secret).constData(), O_RDONLY);
    QVERIFY(ourFd >= 0);

    DetachedProcess idler = DetachedProcess::start(program, {QStringLiteral("run"), QStringLiteral("two words")},
                                                   dir.path());
    ::close(ourFd);
    Stopper stopper{idler};
    QVERIFY(idler.isValid());
    QVERIFY(ProcessList::isRunning(idler.pid()));

    QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("started-with"))));
    QFile startedWith(dir.filePath(QStringLiteral("started-with")));
    QVERIFY(startedWith.open(QIODevice::ReadOnly));
    QCOMPARE(startedWith.readAll(), QByteArray("run two words\n"));
    QCOMPARE(QFileInfo(procLink(idler.pid(), QStringLiteral("cwd"))).canonicalFilePath(),
             QFileInfo(dir.path()).canonicalFilePath());

    for (const char *fd : {"fd/0", "fd/1", "fd/2"})
        QCOMPARE(procLink(idler.pid(), QLatin1String(fd)), QStringLiteral("/dev/null"));
    const QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(idler.pid()))
                                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System, QDir::Name);
    QCOMPARE(fds, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));

    QVERIFY2(::getsid(pid_t(idler.pid())) != ::getsid(0), "shares our session");
    QCOMPARE(statField(idler.pid(), 7), QByteArray("0"));   // no controlling terminal
    QVERIFY(statField(idler.pid(), 4).toLongLong() != QCoreApplication::applicationPid());   // not our child

    const QList<ProcessList::ProcessInfo> processes = ProcessList::runningProcesses();
    auto found = std::find_if(processes.cbegin(), processes.cend(),
                              [&idler](const ProcessList::ProcessInfo &process) { return process.pid == idler.pid(); });
    QVERIFY(found != processes.cend());
    QCOMPARE(found->name, QStringLiteral("idler"));
    QVERIFY2(found->commandLine.endsWith(program + QStringLiteral(" run two words")), qPrintable(found->commandLine));
}

void TestRelayHelper::startFailureGivesNoProcess_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("permissions");

    const int executable = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTest::newRow("missing program") << QString() << QByteArray() << 0;
    QTest::newRow("file without execute permission")
        << QStringLiteral("idler") << kIdleScript << int(QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("interpreter that does not exist")
        << QStringLiteral("idler") << QByteArray("#!/nonexistent/shell\n") << executable;
    QTest::newRow("executable file of no known format")
        << QStringLiteral("idler") << QByteArray("\x01\x02\x03 junk") << executable;
}

void TestRelayHelper::startFailureGivesNoProcess()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, permissions);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("idler"));
    if (!name.isEmpty())
        QVERIFY(writeProgram(program, content, QFile::Permissions(permissions)));

    DetachedProcess process = DetachedProcess::start(program, {}, dir.path());
    QVERIFY(!process.isValid());
    QCOMPARE(process.pid(), qint64(-1));
    QVERIFY(!process.terminate());
}

void TestRelayHelper::terminateStopsExactlyThatProcess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeProgram(dir.filePath(QStringLiteral("idler"))));

    DetachedProcess first = DetachedProcess::start(dir.filePath(QStringLiteral("idler")), {}, dir.path());
    DetachedProcess second = DetachedProcess::start(dir.filePath(QStringLiteral("idler")), {}, dir.path());
    Stopper stopper{second};
    QVERIFY(first.isValid() && second.isValid());

    QVERIFY(first.terminate());
    QTRY_VERIFY(!ProcessList::isRunning(first.pid()));
    QVERIFY(ProcessList::isRunning(second.pid()));
    // Gone and reaped: nothing left to signal.
    QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(first.pid())));
    QVERIFY(!first.terminate());
}

void TestRelayHelper::zombieDoesNotCountAsRunning()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_NAME, "pulserelay");
        ::_exit(0);
    }
    QVERIFY(child > 0);
    // Not waited for yet: a zombie named pulserelay.
    QTRY_COMPARE(statField(child, 3), QByteArray("Z"));
    const bool zombieCounted = PulseRelay().isPulseRelayRunning();
    const bool zombieRunning = ProcessList::isRunning(child);
    ::waitpid(child, nullptr, 0);
    QVERIFY(!zombieCounted);
    QVERIFY(!zombieRunning);
}

void TestRelayHelper::relayFoundByNameCaseSensitively_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("counts");

    const QString run = QStringLiteral("run");
    QTest::newRow("pulserelay") << QStringLiteral("pulserelay") << run << true;
    QTest::newRow("inside a longer name, before") << QStringLiteral("oldpulserelay") << run << true;
    QTest::newRow("inside a longer name, after") << QStringLiteral("pulserelay-2") << run << true;
    QTest::newRow("PulseRelay, other letter case") << QStringLiteral("PulseRelay") << run << false;
    QTest::newRow("Pulserelay, other letter case") << QStringLiteral("Pulserelay") << run << false;
    QTest::newRow("PULSERELAY, other letter case") << QStringLiteral("PULSERELAY") << run << false;
    QTest::newRow("pulse_relay, another name") << QStringLiteral("pulse_relay") << run << false;

    // Faults found in use: the name in someone's command line kept the relay from starting.
    QTest::newRow("editor on a file named pulserelay")
        << QStringLiteral("editor") << QStringLiteral("pulserelay.conf") << false;
    QTest::newRow("PulseRelay given the word pulserelay")
        << QStringLiteral("PulseRelay") << QStringLiteral("pulserelay") << false;
}

void TestRelayHelper::relayFoundByNameCaseSensitively()
{
    QFETCH(QString, name);
    QFETCH(QString, argument);
    QFETCH(bool, counts);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeProgram(dir.filePath(name)));
    PulseRelay relay;
    QVERIFY(!relay.isPulseRelayRunning());

    DetachedProcess process = DetachedProcess::start(dir.filePath(name), {argument}, dir.path());
    Stopper stopper{process};
    QVERIFY(process.isValid());
    QCOMPARE(relay.isPulseRelayRunning(), counts);
}

void TestRelayHelper::relayStartedOnceFoundRunningAndStoppedAfterFiveSeconds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeProgram(dir.filePath(QStringLiteral("pulserelay"))));
    PulseRelay relay;
    relay.setProgramDirectory(dir.path());
    ServerDiscovery discovery(2, &relay);
    discovery.setListeningWindow(1000);

    const auto started = std::chrono::steady_clock::now();
    discovery.startServerDiscovery();
    const qint64 pid = relay.pendingRelayPid();
    QVERIFY(pid > 0);
    QVERIFY(ProcessList::isRunning(pid));
    QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("started-with"))));
    QFile startedWith(dir.filePath(QStringLiteral("started-with")));
    QVERIFY(startedWith.open(QIODevice::ReadOnly));
    QCOMPARE(startedWith.readAll(), QByteArray("run\n"));

    // A second discovery within five seconds finds it and starts no other.
    QTest::qWait(1500);
    QVERIFY(relay.isPulseRelayRunning());
    discovery.startServerDiscovery();
    QCOMPARE(relayProcessCount(), 1);

    // Stopped five seconds after the first start, not earlier: the stand-in
    // notes when the stop reached it, which a busy machine can only delay.
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessList::isRunning(pid), 30000);
    QFile stoppedAt(dir.filePath(QStringLiteral("stopped-at")));
    QVERIFY(stoppedAt.open(QIODevice::ReadOnly));
    const qint64 stoppedAfterMs = stoppedAt.readAll().trimmed().toLongLong()
        - std::chrono::duration_cast<std::chrono::milliseconds>(started.time_since_epoch()).count();
    QVERIFY2(stoppedAfterMs >= 5000, qPrintable(QString::number(stoppedAfterMs)));
    QCOMPARE(relayProcessCount(), 0);
    QCOMPARE(relay.pendingRelayPid(), qint64(-1));
}

void TestRelayHelper::missingRelayPassesSilently_data()
{
    QTest::addColumn<int>("setUp");
    QTest::newRow("no program in the directory") << 0;
    QTest::newRow("program without execute permission") << 1;
    QTest::newRow("a directory of that name") << 2;
    QTest::newRow("directory that does not exist") << 3;
}

void TestRelayHelper::missingRelayPassesSilently()
{
    QFETCH(int, setUp);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString relayPath = dir.filePath(QStringLiteral("pulserelay"));
    QString programDirectory = dir.path();
    if (setUp == 1)
        QVERIFY(writeProgram(relayPath, kIdleScript, QFile::ReadOwner | QFile::WriteOwner));
    else if (setUp == 2)
        QVERIFY(QDir().mkdir(relayPath));
    else if (setUp == 3)
        programDirectory = dir.filePath(QStringLiteral("gone"));

    PulseRelay relay;
    relay.setProgramDirectory(programDirectory);
    ServerDiscovery discovery(2, &relay);
    // Longer than the test: only the relay's stop is to fire.
    discovery.setListeningWindow(30000);
    discovery.setRelayStopDelay(100);
    discovery.startServerDiscovery();

    QVERIFY(discovery.isListening());
    QCOMPARE(relay.pendingRelayPid(), qint64(-1));
    QCOMPARE(relayProcessCount(), 0);
    QTest::qWait(300);   // the stop fires with nothing to stop
    QVERIFY(discovery.isListening());
}

void TestRelayHelper::relayOfSomeoneElseIsLeftAlone()
{
    QTemporaryDir theirs;
    QTemporaryDir ours;
    QVERIFY(theirs.isValid() && ours.isValid());
    QVERIFY(writeProgram(theirs.filePath(QStringLiteral("pulserelay"))));
    QVERIFY(writeProgram(ours.filePath(QStringLiteral("pulserelay"))));
    DetachedProcess other = DetachedProcess::start(theirs.filePath(QStringLiteral("pulserelay")),
                                                   {QStringLiteral("run")}, theirs.path());
    Stopper stopper{other};
    QVERIFY(other.isValid());

    PulseRelay relay;
    relay.setProgramDirectory(ours.path());
    ServerDiscovery discovery(2, &relay);
    discovery.setListeningWindow(1000);
    discovery.setRelayStopDelay(200);
    discovery.startServerDiscovery();

    QCOMPARE(relay.pendingRelayPid(), qint64(-1));   // found running: not started
    QCOMPARE(relayProcessCount(), 1);
    QTest::qWait(600);
    relay.onKillPulseRelay();   // even a stray stop must not reach it
    QTest::qWait(200);
    QVERIFY(ProcessList::isRunning(other.pid()));
}

void TestRelayHelper::stopEndsOnlyTheRelayWeStarted()
{
    QTemporaryDir theirs;
    QTemporaryDir ours;
    QVERIFY(theirs.isValid() && ours.isValid());
    QVERIFY(writeProgram(theirs.filePath(QStringLiteral("pulserelay"))));
    QVERIFY(writeProgram(ours.filePath(QStringLiteral("pulserelay"))));

    PulseRelay relay;
    relay.setProgramDirectory(ours.path());
    relay.startPulseRelay();
    const qint64 started = relay.pendingRelayPid();
    QVERIFY(started > 0);

    DetachedProcess other = DetachedProcess::start(theirs.filePath(QStringLiteral("pulserelay")),
                                                   {QStringLiteral("run")}, theirs.path());
    Stopper stopper{other};
    QVERIFY(other.isValid());
    QCOMPARE(relayProcessCount(), 2);

    relay.onKillPulseRelay();
    QTRY_VERIFY(!ProcessList::isRunning(started));
    QTest::qWait(200);
    QVERIFY(ProcessList::isRunning(other.pid()));
    QCOMPARE(relayProcessCount(), 1);
}

void TestRelayHelper::eachStopEndsItsOwnStartsRelay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeProgram(dir.filePath(QStringLiteral("pulserelay"))));
    PulseRelay relay;
    relay.setProgramDirectory(dir.path());

    relay.startPulseRelay();
    const qint64 first = relay.pendingRelayPid();
    QVERIFY(first > 0);
    // The first relay ends by itself; a later discovery starts another.
    QCOMPARE(::kill(pid_t(first), SIGTERM), 0);
    QTRY_VERIFY(!ProcessList::isRunning(first));
    relay.startPulseRelay();

    relay.onKillPulseRelay();   // the first start's stop
    QTest::qWait(200);
    QCOMPARE(relayProcessCount(), 1);
    const qint64 second = relay.pendingRelayPid();
    QVERIFY(second > 0 && second != first);
    QVERIFY(ProcessList::isRunning(second));

    relay.onKillPulseRelay();   // the second start's stop
    QTRY_VERIFY(!ProcessList::isRunning(second));
}

void TestRelayHelper::relaysStillDueAreStoppedAtShutdown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeProgram(dir.filePath(QStringLiteral("pulserelay"))));
    qint64 pid = -1;
    {
        PulseRelay relay;
        relay.setProgramDirectory(dir.path());
        relay.startPulseRelay();
        pid = relay.pendingRelayPid();
        QVERIFY(pid > 0);
    }
    QTRY_VERIFY(!ProcessList::isRunning(pid));
}

void TestRelayHelper::programDirectoryDefaultsToOurOwn()
{
    QCOMPARE(PulseRelay().programDirectory(), QCoreApplication::applicationDirPath());
}

// The machine's process list is shared with everything else that runs on it:
// another test's relay, or a "grep pulserelay", would decide our results.
// So the test re-runs itself in a PID namespace with its own /proc; a shell
// is its first process and reaps what the test leaves behind, like init.
// Run by a user other than root, it takes a user namespace of its own too,
// as only root may make the others.
int main(int argc, char *argv[])
{
    const char *marker = "VELMORA_OWN_PROCESS_NAMESPACE";
    if (!qEnvironmentVariableIsSet(marker)) {
        qputenv(marker, "1");
        std::vector<const char *> command = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
        if (::geteuid() != 0)
            command.push_back("--map-root-user");
        for (const char *shell : {"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"})
            command.push_back(shell);
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        ::execvp(command.front(), const_cast<char *const *>(command.data()));
        std::perror("tst_relayhelper: cannot start in a process namespace of its own (unshare)");
        return 1;
    }

    QCoreApplication app(argc, argv);
    TestRelayHelper test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_relayhelper.moc"
