#include "discovery/pulserelay.h"
#include "platform/crashreport.h"
#include "platform/processlist.h"
#include "platform/terminationsignals.h"
#include "platform/threads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "anotheruser.h"

#include <csignal>
#endif

namespace {

constexpr int kWaitMs = 20000;

// The stand-in copied into the folder under the file name this system gives
// the program baseName.
QString placeStandIn(const QString &folder, const QString &baseName)
{
    const QString path = QDir(folder).filePath(ProcessList::executableFileName(baseName));
    return QFile::copy(QStringLiteral(VELMORA_STANDIN), path) ? path : QString();
}

QStringList startedWith(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("started-with")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    arguments.removeLast();   // after the last line's end
    return arguments;
}

bool listed(qint64 pid, const QString &nameContains)
{
    const QList<ProcessList::ProcessInfo> processes = ProcessList::runningProcesses();
    return std::any_of(processes.cbegin(), processes.cend(), [&](const ProcessList::ProcessInfo &process) {
        return process.pid == pid && process.name.contains(nameContains);
    });
}

#ifdef Q_OS_WIN
// A control event reaches every process on the console it is sent to, so the
// suite takes a console of its own first: the event then reaches nobody else
// (the ctest or shell that started it), and the suite has a console at all
// where it was started without one (Wine, its output in a pipe or a file).
// Qt Test keeps writing where its output went before.
bool haveConsoleOfOurOwn()
{
    static const bool owned = [] {
        ::FreeConsole();
        return ::AllocConsole() != 0;
    }();
    return owned;
}

// Wine's server passes on Ctrl+C only: it answers "not implemented" to any
// other control event, which reaches the caller as ERROR_INVALID_HANDLE.
// Windows itself sends them all.
bool wineRefuses(DWORD event, DWORD error)
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const bool underWine = ntdll && ::GetProcAddress(ntdll, "wine_get_version");
    return underWine && event != CTRL_C_EVENT && error == ERROR_INVALID_HANDLE;
}
#endif

// Asks this process to end the way the system does: a signal on Linux, a
// console control event on Windows. False when it could not be sent.
bool requestEnd(int how)
{
#ifdef Q_OS_WIN
    return haveConsoleOfOurOwn() && ::GenerateConsoleCtrlEvent(DWORD(how), 0) != 0;
#else
    return ::raise(how) == 0;
#endif
}

// Thread-local data whose destruction, at its thread's very end, takes a while.
std::atomic<bool> g_slowEndDone{false};
struct SlowEnd
{
    ~SlowEnd()
    {
        QThread::msleep(300);
        g_slowEndDone.store(true);
    }
};
thread_local SlowEnd t_slowEnd;

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void executableFileNameFollowsTheSystem();
    void ownProcessIsListedAndRunning();
    void processRunsAsFarAsWeMayKnow_data();
    void processRunsAsFarAsWeMayKnow();
    void relayIsStartedListedAndStopped();
    void argumentsArriveIntact_data();
    void argumentsArriveIntact();
    void missingProgramIsNotStarted();
    void stoppedProgramIsNotStoppedTwice();
    void requestToEndReachesTheEventLoop_data();
    void requestToEndReachesTheEventLoop();
    void crashIsReportedWithItsCallStack();
    void threadIsWaitedForToItsVeryEnd();
};

void TestPlatform::executableFileNameFollowsTheSystem()
{
#ifdef Q_OS_WIN
    QCOMPARE(ProcessList::executableFileName(QStringLiteral("pulserelay")), QStringLiteral("pulserelay.exe"));
#else
    QCOMPARE(ProcessList::executableFileName(QStringLiteral("pulserelay")), QStringLiteral("pulserelay"));
#endif
}

void TestPlatform::ownProcessIsListedAndRunning()
{
    const qint64 self = QCoreApplication::applicationPid();
    QVERIFY(ProcessList::isRunning(self));
    QVERIFY(listed(self, QStringLiteral("tst_platform")));
    QVERIFY(!ProcessList::isRunning(0));
}

void TestPlatform::processRunsAsFarAsWeMayKnow_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("running");
    QTest::newRow("this process") << QStringLiteral("self") << true;
    QTest::newRow("id 0, no process") << QStringLiteral("0") << false;
    QTest::newRow("negative id, no process") << QStringLiteral("-1") << false;
#ifndef Q_OS_WIN
    // Cut down to a pid_t it would name this process.
    QTest::newRow("id beyond the system's, ours in its low bits") << QStringLiteral("too large") << false;
    // Asked by another user: this suite runs as root. A journal's holder
    // seen from the service (another user, its own sandbox) is such a case.
    QTest::newRow("another user's, which we may not signal") << QStringLiteral("another user") << true;
    QTest::newRow("another user's, hidden from our /proc") << QStringLiteral("another user, hidden") << true;
#endif
}

void TestPlatform::processRunsAsFarAsWeMayKnow()
{
    QFETCH(QString, asked);
    QFETCH(bool, running);
    const qint64 self = QCoreApplication::applicationPid();
    if (asked == QLatin1String("self")) {
        QCOMPARE(ProcessList::isRunning(self), running);
    } else if (asked == QLatin1String("0") || asked == QLatin1String("-1")) {
        QCOMPARE(ProcessList::isRunning(asked.toLongLong()), running);
#ifndef Q_OS_WIN
    } else if (asked == QLatin1String("too large")) {
        QCOMPARE(ProcessList::isRunning((qint64(1) << 32) + self), running);
    } else {
        const bool hidden = asked.endsWith(QLatin1String("hidden"));
        const AnotherUser::Answer answer =
            AnotherUser::ask(hidden, [self] { return ProcessList::isRunning(self); });
        if (answer == AnotherUser::Answer::CannotBeMade)
            QSKIP("a process of another user takes root, and a hidden /proc a kernel with hidepid=invisible");
        QCOMPARE(answer == AnotherUser::Answer::Yes, running);
#endif
    }
}

// The whole way the relay helper goes: the program's file found in its
// folder, started there with "run", seen in the process list by its name,
// and stopped.
void TestPlatform::relayIsStartedListedAndStopped()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(!placeStandIn(folder.path(), QStringLiteral("pulserelay")).isEmpty());
    PulseRelay relay;
    relay.setProgramDirectory(folder.path());

    relay.startPulseRelay();
    const qint64 pid = relay.pendingRelayPid();
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(startedWith(folder.path()), QStringList{QStringLiteral("run")}, kWaitMs);
    QVERIFY(relay.isPulseRelayRunning());
    QVERIFY(listed(pid, QStringLiteral("pulserelay")));
    QVERIFY(ProcessList::isRunning(pid));

    relay.onKillPulseRelay();
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessList::isRunning(pid), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!relay.isPulseRelayRunning(), kWaitMs);
    // A stopped program lets go of its file (Windows keeps a running one's
    // open), so its folder can be removed, as an update or uninstall must.
    QTRY_VERIFY_WITH_TIMEOUT(folder.remove(), kWaitMs);
}

void TestPlatform::argumentsArriveIntact_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QStringList{QStringLiteral("run")};
    QTest::newRow("spaces") << QStringList{QStringLiteral("two words"), QStringLiteral("x")};
    QTest::newRow("quotes") << QStringList{QStringLiteral("say \"hi\""), QStringLiteral("\"")};
    QTest::newRow("backslashes") << QStringList{QStringLiteral("C:\\path\\"), QStringLiteral("a\\\\\"b"),
                                                QStringLiteral("end\\ with space\\")};
}

void TestPlatform::argumentsArriveIntact()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = placeStandIn(folder.path(), QStringLiteral("standin"));
    QVERIFY(!program.isEmpty());

    DetachedProcess started = DetachedProcess::start(program, arguments, folder.path());
    const auto stopAnyway = qScopeGuard([&started] { started.terminate(); });
    QVERIFY(started.isValid());
    QTRY_COMPARE_WITH_TIMEOUT(startedWith(folder.path()), arguments, kWaitMs);
    QVERIFY(started.terminate());
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessList::isRunning(started.pid()), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(folder.remove(), kWaitMs);
}

void TestPlatform::missingProgramIsNotStarted()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    DetachedProcess started = DetachedProcess::start(folder.filePath(QStringLiteral("absent")), {}, folder.path());
    QVERIFY(!started.isValid());
    QVERIFY(!started.terminate());
}

void TestPlatform::stoppedProgramIsNotStoppedTwice()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = placeStandIn(folder.path(), QStringLiteral("standin"));
    DetachedProcess started = DetachedProcess::start(program, {}, folder.path());
    const auto stopAnyway = qScopeGuard([&started] { started.terminate(); });
    QVERIFY(started.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("started-with"))), kWaitMs);
    QVERIFY(started.terminate());
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessList::isRunning(started.pid()), kWaitMs);
#ifdef Q_OS_WIN
    QVERIFY(!started.terminate());
#else
    // An ended process that its new parent has not yet reaped still takes
    // signals on Linux; the pidfd keeps them from reaching another process.
    QTRY_VERIFY_WITH_TIMEOUT(!started.terminate(), kWaitMs);
#endif
    QTRY_VERIFY_WITH_TIMEOUT(folder.remove(), kWaitMs);
}

void TestPlatform::requestToEndReachesTheEventLoop_data()
{
    QTest::addColumn<int>("how");
#ifdef Q_OS_WIN
    QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT);
    QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT);
#else
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
#endif
}

void TestPlatform::requestToEndReachesTheEventLoop()
{
    QFETCH(int, how);
    int calls = 0;
    const TerminationSignals requests([&calls] { ++calls; });
    QVERIFY(requests.isWatching());
    const bool sent = requestEnd(how);
#ifdef Q_OS_WIN
    const DWORD error = sent ? 0 : ::GetLastError();
    if (!sent && wineRefuses(DWORD(how), error))
        QSKIP("Wine sends no console control event but Ctrl+C");
    QVERIFY2(sent, qPrintable(QStringLiteral("not sent, error %1").arg(error)));
#else
    QVERIFY(sent);
#endif
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kWaitMs);
}

// What a fault leaves on standard error for the log: what happened and, on
// Linux, where; the process still dies of it.
void TestPlatform::crashIsReportedWithItsCallStack()
{
    if (CrashReport::kLeftToSanitizer)
        QSKIP("the sanitizer reports faults itself");
    QProcess crashing;
    crashing.start(QStringLiteral(VELMORA_CRASHING), {});
    QVERIFY(crashing.waitForStarted(kWaitMs));
    QVERIFY(crashing.waitForFinished(kWaitMs));
    const QByteArray report = crashing.readAllStandardError();
#ifdef Q_OS_WIN
    // Windows ends the process with the exception's code; Wine may hand it
    // to its debugger first, which ends it with a code of its own.
    QVERIFY2(crashing.exitStatus() == QProcess::CrashExit || crashing.exitCode() != 0, report.constData());
    QVERIFY2(report.contains("velmora-hytek: fatal exception 0x"), report.constData());
#else
    QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);
    QVERIFY2(report.contains("velmora-hytek: fatal signal "), report.constData());
    QVERIFY2(report.contains("writeToForbiddenAddress"), report.constData());
    QVERIFY2(report.contains("main"), report.constData());
#endif
}

// QThread::wait() returns before the thread's thread-local data is destroyed
// (on Linux): whoever takes down what that data may touch waits longer.
void TestPlatform::threadIsWaitedForToItsVeryEnd()
{
    std::atomic<qint64> id{0};
    std::unique_ptr<QThread> thread(QThread::create([&id] {
        id.store(Threads::currentId());
        [[maybe_unused]] SlowEnd *made = &t_slowEnd;
    }));
    thread->start();
    QVERIFY(thread->wait(10000));
    QVERIFY(id.load() > 0);
    QVERIFY(Threads::waitUntilGone(id.load(), 10000));
    QVERIFY(g_slowEndDone.load());
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
