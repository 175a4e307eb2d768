#include "servicenotifier.h"

#include "activity/activityfeed.h"
#include "platform/servicemanager.h"
#include "unattendedchoice.h"

ServiceNotifier::ServiceNotifier(ActivityFeed *feed, UnattendedChoice *choice, QObject *parent)
    : QObject(parent)
    , m_feed(feed)
{
    connect(m_feed, &ActivityFeed::serviceStatusChanged, this, &ServiceNotifier::sendStatus);
    connect(choice, &UnattendedChoice::choicesMade, this, &ServiceNotifier::onChoicesMade);
    if (choice->areChoicesMade())
        onChoicesMade();

    const std::chrono::milliseconds interval = watchdogInterval();
    if (interval.count() > 0) {
        m_watchdog.setInterval(interval);
        connect(&m_watchdog, &QTimer::timeout, this, [] { ServiceManager::notifyWatchdog(); });
        m_watchdog.start();
    }
}

std::chrono::milliseconds ServiceNotifier::watchdogInterval() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(ServiceManager::watchdogTimeout() / 2);
}

void ServiceNotifier::onChoicesMade()
{
    if (m_ready)
        return;
    m_ready = true;
    const QString status = m_feed->serviceStatus().text();
    if (status == m_sentStatus) {
        ServiceManager::notifyReady();
        return;
    }
    m_sentStatus = status;
    ServiceManager::notifyReady(status);
}

void ServiceNotifier::sendStatus(const QString &text)
{
    if (text == m_sentStatus)
        return;
    m_sentStatus = text;
    ServiceManager::notifyStatus(text);
}
