#include "processlist.h"

// What both systems share; the rest is in processlist_<system>.cpp.

namespace ProcessList {

QString ProcessInfo::line() const
{
    return QStringLiteral("%1 %2 %3").arg(QString::number(pid), name, commandLine);
}

} // namespace ProcessList

DetachedProcess::~DetachedProcess()
{
    release();
}

DetachedProcess::DetachedProcess(DetachedProcess &&other) noexcept
    : m_pid(other.m_pid), m_handle(other.m_handle)
{
    other.m_pid = -1;
    other.m_handle = -1;
}

DetachedProcess &DetachedProcess::operator=(DetachedProcess &&other) noexcept
{
    if (this != &other) {
        release();
        m_pid = other.m_pid;
        m_handle = other.m_handle;
        other.m_pid = -1;
        other.m_handle = -1;
    }
    return *this;
}
