#include "pulserelay.h"

#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kRelayName = QStringLiteral("pulserelay");
const QString kRelayArgument = QStringLiteral("run");

} // namespace

PulseRelay::PulseRelay(QObject *parent)
    : QObject(parent)
    , m_programDirectory(QCoreApplication::applicationDirPath())
{
}

PulseRelay::~PulseRelay()
{
    // A relay left behind would run on after we quit, and every later
    // discovery would take it for somebody else's and never stop it.
    while (!m_started.empty())
        onKillPulseRelay();
}

void PulseRelay::setProgramDirectory(const QString &dir)
{
    m_programDirectory = dir;
}

bool PulseRelay::isPulseRelayRunning() const
{
    const qint64 self = QCoreApplication::applicationPid();
    const QList<ProcessList::ProcessInfo> processes = ProcessList::runningProcesses();
    for (const ProcessList::ProcessInfo &process : processes) {
        // The process's own name only: the word in an argument (an editor on
        // a file of that name) is not the relay.
        if (process.pid != self && process.name.contains(kRelayName, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void PulseRelay::startPulseRelay()
{
    const QString program = QDir(m_programDirectory).filePath(ProcessList::executableFileName(kRelayName));
    const QFileInfo info(program);
    DetachedProcess relay;
    if (info.isFile() && info.isExecutable())
        relay = DetachedProcess::start(program, {kRelayArgument}, m_programDirectory);
    if (relay.isValid())
        qCDebug(lcDiscovery) << "relay started, pid" << relay.pid();
    m_started.push_back(std::move(relay));
}

qint64 PulseRelay::pendingRelayPid() const
{
    for (const DetachedProcess &relay : m_started) {
        if (relay.isValid())
            return relay.pid();
    }
    return -1;
}

void PulseRelay::onKillPulseRelay()
{
    if (m_started.empty())
        return;
    DetachedProcess relay = std::move(m_started.front());
    m_started.pop_front();
    if (relay.isValid() && relay.terminate())
        qCDebug(lcDiscovery) << "relay stopped, pid" << relay.pid();
}
