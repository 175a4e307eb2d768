/*
 * Support code for the discovery tests. It provides a check that every network interface is
 * loopback, a one-shot UDP sender, and ResponderProcess, which runs the responder program and
 * reads its standard output. All stdout accumulates in m_output through readOutput. start waits
 * for a "listening on" line, and waitForAnswers counts lines beginning "answered ". The destructor
 * calls stop, which terminates the process and kills it if it does not finish.
 */
#include "discoverytestsupport.h"

#include <QDeadlineTimer>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace DiscoveryTestSupport {

bool onlyLoopbackNetwork()
{
    // With no interfaces at all, the loop never runs and the result is true.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        if (!networkInterface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

bool sendDatagram(const QByteArray &datagram, const QHostAddress &from, const QHostAddress &to, quint16 port)
{
    QUdpSocket socket;
    // Port 0 lets the system choose a free port; if binding fails, nothing is sent.
    if (!socket.bind(from, 0))
        return false;
    // True only when the whole datagram was written.
    return socket.writeDatagram(datagram, to, port) == datagram.size();
}

} // namespace DiscoveryTestSupport

ResponderProcess::~ResponderProcess()
{
    stop();
}

QString ResponderProcess::programPath()
{
    // The path comes from the compile-time definition VELMORA_DISCOVERY_RESPONDER.
    return QStringLiteral(VELMORA_DISCOVERY_RESPONDER);
}

bool ResponderProcess::start(const QStringList &arguments)
{
    // Cleared so that a restart does not find an earlier "listening on" line.
    m_output.clear();
    m_process.setProgram(programPath());
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(5000);
    // Waits up to 5 seconds in total for the marker, and returns false early if the process exits.
    while (!m_output.contains(QLatin1String("listening on")) && !deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            return false;
        // Each wait is capped by the time left, so the overall limit holds.
        m_process.waitForReadyRead(int(deadline.remainingTime()));
        readOutput();
    }
    return m_output.contains(QLatin1String("listening on"));
}

void ResponderProcess::stop()
{
    // Nothing to do if it is not running. Otherwise it gets 5 seconds to end after terminate, then
    // it is killed.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ResponderProcess::waitForAnswers(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readOutput();
    while (answerLines().size() < count && !deadline.hasExpired()) {
        // Waits in slices of at most 100 ms, so the answer count and the deadline are checked
        // often.
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
        readOutput();
    }
    return answerLines().size() >= count;
}

QStringList ResponderProcess::answerLines() const
{
    QStringList answers;
    // Only lines starting with "answered " count, including a last line that has not yet received
    // its newline.
    const QStringList lines = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("answered ")))
            answers << line;
    }
    return answers;
}

QString ResponderProcess::errorText()
{
    readOutput();
    // Standard error is read here and not kept, so each call adds only what arrived on stderr
    // since the previous call.
    return m_output + QString::fromLocal8Bit(m_process.readAllStandardError());
}

void ResponderProcess::readOutput()
{
    m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
}
