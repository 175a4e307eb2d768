#include "servicemanager.h"

// The bridge runs as no Windows service: nobody to tell.
namespace ServiceManager {

void notifyReady(const QString &)
{
}

void notifyStatus(const QString &)
{
}

void notifyWatchdog()
{
}

std::chrono::microseconds watchdogTimeout()
{
    return std::chrono::microseconds::zero();
}

} // namespace ServiceManager
