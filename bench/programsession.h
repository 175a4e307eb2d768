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
    // delayUs in each direction.
    bool startProxy(int listenPort, int targetPort, int delayUs, QString *error);
    // A responder that announces the database on `databasePort`.
    bool startResponder(int databasePort, QString *error);
    bool startProgram(const QString &serialPort, QString *error);

    bool programRunning() const;
    qint64 programPid() const;
    QString programLogTail(int lines = 30) const;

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
};

// Resident and peak memory of a process, in KiB, from /proc/<pid>/status.
struct MemoryUse
{
    qint64 residentKiB = -1;   // VmRSS
    qint64 peakKiB = -1;       // VmHWM
};
MemoryUse memoryOf(qint64 pid);
