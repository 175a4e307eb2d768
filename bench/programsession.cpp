#include "programsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

void stopProcess(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

} // namespace

ProgramSession::ProgramSession(const Tools &tools, const QString &workDir)
    : m_tools(tools), m_workDir(workDir)
{
}

ProgramSession::~ProgramSession()
{
    stop();
}

QString ProgramSession::logPath(const QString &name) const
{
    return m_workDir + QLatin1Char('/') + name + QStringLiteral(".log");
}

std::unique_ptr<QProcess> ProgramSession::startLogged(const QString &name, const QString &path,
                                                      const QStringList &arguments, QString *error)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A file, not a pipe: nobody reads the output while the bench runs, and a
    // full pipe would stall the process.
    process->setStandardOutputFile(logPath(name), QIODevice::Append);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    // The program may run through a launcher (wine for the Windows build).
    const QString launcher = name == QLatin1String("program") ? qEnvironmentVariable("VELMORA_BENCH_PROGRAM_LAUNCHER")
                                                              : QString();
    if (launcher.isEmpty())
        process->start(path, arguments);
    else
        process->start(launcher, QStringList{path} + arguments);
    if (!process->waitForStarted(10000)) {
        *error = name + QStringLiteral(" does not start: ") + process->errorString();
        return nullptr;
    }
    return process;
}

bool ProgramSession::waitForLine(const QString &name, const QByteArray &text,
                                 std::chrono::milliseconds timeout, QString *error) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        QFile log(logPath(name));
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(text))
            return true;
        QThread::msleep(20);
    }
    *error = name + QStringLiteral(" did not report \"") + QString::fromLatin1(text)
             + QStringLiteral("\" in time");
    return false;
}

bool ProgramSession::startProxy(int listenPort, int targetPort, int delayUs, QString *error,
                                const QStringList &extraArguments)
{
    m_proxy = startLogged(QStringLiteral("proxy"), m_tools.proxy,
                          QStringList{QStringLiteral("--listen"), QString::number(listenPort),
                                      QStringLiteral("--target"), QString::number(targetPort),
                                      QStringLiteral("--delay-us"), QString::number(delayUs)}
                              + extraArguments,
                          error);
    return m_proxy && waitForLine(QStringLiteral("proxy"), "listening on", std::chrono::seconds(10), error);
}

bool ProgramSession::startResponder(int databasePort, QString *error)
{
    m_responder = startLogged(QStringLiteral("responder"), m_tools.responder,
                              {QStringLiteral("--name"), QStringLiteral("Season database"),
                               QStringLiteral("--user"), QStringLiteral("test"),
                               QStringLiteral("--password"), QStringLiteral("wirf"),
                               QStringLiteral("--port"), QString::number(databasePort)},
                              error);
    return m_responder
        && waitForLine(QStringLiteral("responder"), "listening on", std::chrono::seconds(10), error);
}

namespace {

// The name the program knows the line by: the device itself, or what a
// mapper makes of it (a COM port of Wine's mapped to the device).
QString portNameForProgram(const QString &device, QString *error)
{
    const QString mapper = qEnvironmentVariable("VELMORA_BENCH_PORT_MAPPER");
    if (mapper.isEmpty())
        return device;
    QProcess mapping;
    mapping.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mapping.start(mapper, {device});
    if (!mapping.waitForFinished(60000) || mapping.exitStatus() != QProcess::NormalExit || mapping.exitCode() != 0) {
        *error = QStringLiteral("the port mapper %1 failed for %2").arg(mapper, device);
        return {};
    }
    return QString::fromLocal8Bit(mapping.readAllStandardOutput()).trimmed();
}

} // namespace

bool ProgramSession::startProgram(const QString &serialDevice, QString *error, const QStringList &extraArguments)
{
    const QString serialPort = portNameForProgram(serialDevice, error);
    if (serialPort.isEmpty())
        return false;
    // A journal of the run's own, apart from the user's.
    m_programArguments = QStringList{QStringLiteral("--port"), serialPort, QStringLiteral("--journal"),
                                     m_workDir + QStringLiteral("/results-journal.sqlite")}
                         + extraArguments;
    return restartProgram(error);
}

bool ProgramSession::restartProgram(QString *error)
{
    stopProcess(m_program);
    m_program = startLogged(QStringLiteral("program"), m_tools.program, m_programArguments, error);
    return m_program != nullptr;
}

bool ProgramSession::killProgram()
{
    if (!m_program || m_program->state() == QProcess::NotRunning)
        return false;
    ::kill(static_cast<pid_t>(m_program->processId()), SIGKILL);
    return m_program->waitForFinished(10000);
}

void ProgramSession::stopProgram()
{
    stopProcess(m_program);
}

bool ProgramSession::programRunning() const
{
    // No event loop runs here: looking for the end without waiting is what
    // brings a finished process's state up to date.
    return m_program && m_program->state() == QProcess::Running && !m_program->waitForFinished(0);
}

qint64 ProgramSession::programPid() const
{
    return m_program ? m_program->processId() : -1;
}

QString ProgramSession::programLogTail(int lines) const
{
    QFile log(logPath(QStringLiteral("program")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QStringList all = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
    return all.mid(qMax<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

QByteArray ProgramSession::programLogFrom(qint64 offset) const
{
    QFile log(logPath(QStringLiteral("program")));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return QByteArray();
    return log.readAll();
}

qint64 ProgramSession::programLogSize() const
{
    return QFileInfo(logPath(QStringLiteral("program"))).size();
}

QByteArray ProgramSession::proxyLog() const
{
    QFile log(logPath(QStringLiteral("proxy")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void ProgramSession::stop()
{
    stopProcess(m_program);
    stopProcess(m_responder);
    stopProcess(m_proxy);
}

namespace {

// Context switches of every thread of a process so far: each is a time the
// thread went to sleep or was put aside.
qint64 contextSwitchesOf(qint64 pid)
{
    qint64 switches = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() == 2 && parts.at(0).endsWith("ctxt_switches:"))
                switches += parts.at(1).toLongLong();
        }
    }
    return switches;
}

} // namespace

double idleWakeUpsPerSecond(qint64 pid, std::chrono::milliseconds window)
{
    if (pid <= 0)
        return -1;
    const qint64 before = contextSwitchesOf(pid);
    QThread::msleep(static_cast<unsigned long>(window.count()));
    return double(contextSwitchesOf(pid) - before) * 1000.0 / double(window.count());
}

MemoryUse memoryOf(qint64 pid)
{
    MemoryUse use;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return use;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts.at(0) == "VmRSS:")
            use.residentKiB = parts.at(1).toLongLong();
        else if (parts.at(0) == "VmHWM:")
            use.peakKiB = parts.at(1).toLongLong();
    }
    return use;
}
