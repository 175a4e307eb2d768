#pragma once

#include <QProcess>
#include <QString>

#include <chrono>
#include <memory>

// The processes of one bench run: the discovery responder that announces the
// database, the delaying proxy when the run has one, and the program itself
// on the bench's serial line. Everything is stopped when the session ends.
class ProgramSession final
{
public:
    struct Tools
    {
        QString program;
        QString responder;
        QString proxy;
    };

    ProgramSession(const Tools &tools, const QString &workDir);
    ~ProgramSession();
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    // A proxy on 127.0.0.1:listenPort to 127.0.0.1:targetPort holding bytes
    // delayUs in each direction; `extraArguments` go after those.
    bool startProxy(int listenPort, int targetPort, int delayUs, QString *error,
                    const QStringList &extraArguments = {});
    // A responder that announces the database on `databasePort`.
    bool startResponder(int databasePort, QString *error);
    // The program on `serialPort` with the session's own results journal;
    // `extraArguments` go after those.
    // VELMORA_BENCH_PROGRAM_LAUNCHER runs the program through a launcher
    // (wine), VELMORA_BENCH_PORT_MAPPER gives the port's name for the device.
    bool startProgram(const QString &serialDevice, QString *error, const QStringList &extraArguments = {});
    // Ends the program at once with SIGKILL, as a crash or power cut would:
    // nothing of it runs after this returns.
    bool killProgram();
    // Asks the program to end (SIGTERM) and waits for it.
    void stopProgram();
    // Starts the program again as it was started last: same line, same journal.
    bool restartProgram(QString *error);

    bool programRunning() const;
    qint64 programPid() const;
    QString programLogTail(int lines = 30) const;
    // The program's output from byte `offset` of its log on; the log's size
    // marks where a new start begins.
    QByteArray programLogFrom(qint64 offset) const;
    qint64 programLogSize() const;
    // What the proxy printed so far.
    QByteArray proxyLog() const;

    void stop();

private:
    std::unique_ptr<QProcess> startLogged(const QString &name, const QString &path,
                                          const QStringList &arguments, QString *error);
    bool waitForLine(const QString &name, const QByteArray &text, std::chrono::milliseconds timeout,
                     QString *error) const;
    QString logPath(const QString &name) const;

    Tools m_tools;
    QString m_workDir;
    std::unique_ptr<QProcess> m_proxy;
    std::unique_ptr<QProcess> m_responder;
    std::unique_ptr<QProcess> m_program;
    QStringList m_programArguments;
};

// Resident and peak memory of a process, in KiB, from /proc/<pid>/status.
struct MemoryUse
{
    qint64 residentKiB = -1;   // VmRSS
    qint64 peakKiB = -1;       // VmHWM
};
MemoryUse memoryOf(qint64 pid);
// How often the threads of an idle process wake up, counted over `window`
// (context switches, from /proc/<pid>/task/*/status); -1 without a process.
double idleWakeUpsPerSecond(qint64 pid, std::chrono::milliseconds window);
