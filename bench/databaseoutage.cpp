#include "databaseoutage.h"

#include <QThread>

DatabaseOutage::DatabaseOutage(const QString &clusterScript, const QString &clusterDir,
                               std::chrono::milliseconds downAt, std::chrono::milliseconds downFor)
    : m_clusterScript(clusterScript), m_clusterDir(clusterDir), m_downAt(downAt), m_downFor(downFor)
{
}

DatabaseOutage::~DatabaseOutage()
{
    m_stopper.waitForFinished(60000);
    m_starter.waitForFinished(120000);
}

void DatabaseOutage::begin()
{
    m_clock.start();
}

void DatabaseOutage::poll()
{
    if (!m_clock.isValid())
        return;
    const qint64 elapsed = m_clock.elapsed();
    if (!m_stopAsked && elapsed >= m_downAt.count()) {
        m_stopper.start(m_clusterScript, {QStringLiteral("stop"), m_clusterDir});
        m_stopAsked = true;
    }
    if (m_stopAsked && !m_startAsked && elapsed >= (m_downAt + m_downFor).count()) {
        m_stopper.waitForFinished(60000);
        m_starter.start(m_clusterScript, {QStringLiteral("start"), m_clusterDir});
        m_startAsked = true;
    }
    // Looking for the end without waiting is what brings the process's
    // state up to date without an event loop.
    if (m_startAsked && !m_backAt.isValid() && m_starter.waitForFinished(0))
        m_backAt = QDateTime::currentDateTimeUtc();
}

bool DatabaseOutage::finish(std::chrono::milliseconds timeout)
{
    if (!m_clock.isValid())
        begin();
    const qint64 deadline = qMax(m_clock.elapsed(), (m_downAt + m_downFor).count()) + timeout.count();
    while (!m_backAt.isValid() && m_clock.elapsed() < deadline) {
        poll();
        QThread::msleep(20);
    }
    return m_backAt.isValid() && m_starter.exitStatus() == QProcess::NormalExit && m_starter.exitCode() == 0;
}
