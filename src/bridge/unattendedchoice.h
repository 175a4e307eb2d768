#pragma once

#include "database/rememberedchoice.h"
#include "discovery/serverslistmodel.h"

#include <QList>
#include <QMap>
#include <QSettings>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Bridge;

// Makes the choices an operator makes in the window, for a bridge that runs
// without one: the first database server that answers, the competition given
// (or the one with the smallest id, with a warning) and the session given
// (or all sessions). Asks for servers again until one answers.
class UnattendedChoice final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnattendedChoice)

public:
    static constexpr int kRediscoveryIntervalMs = 30000;

    UnattendedChoice(Bridge *bridge, std::optional<int> competitionId, std::optional<int> sessionId,
                     QObject *parent = nullptr);

    // Opens the first of the ports and starts looking for servers; with named
    // servers (--server) it uses the first of them and looks for no other.
    void start(const QStringList &ports, const QList<NamedServer> &namedServers = {});

private:
    void onServerAnswered(quint32 address, const QString &descriptor);
    void onCompetitionsLoaded(const QMap<int, QString> &competitions);
    void rediscoverWhileNoServer();
    QString databaseKey() const;

    Bridge *const m_bridge;
    const std::optional<int> m_competitionId;
    const std::optional<int> m_sessionId;
    QTimer m_rediscovery;
    QSettings m_settings;
    RememberedChoice m_rememberedChoice{&m_settings};
};
