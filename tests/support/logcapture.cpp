#include "logcapture.h"

#include <QMutexLocker>

namespace {
LogCapture *s_current = nullptr;
} // namespace

LogCapture::LogCapture(const char *category, bool passOn)
    : m_category(category)
    , m_passOn(passOn)
{
    Q_ASSERT(!s_current);
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

QStringList LogCapture::lines() const
{
    const QMutexLocker locker(&m_mutex);
    return m_lines;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *capture = s_current;
    const bool ours = context.category && capture->m_category == context.category;
    if (ours) {
        const QMutexLocker locker(&capture->m_mutex);
        capture->m_lines.append(message);
    }
    if ((!ours || capture->m_passOn) && capture->m_previous)
        capture->m_previous(type, context, message);
}
