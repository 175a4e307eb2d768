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
// (or the one chosen last time on that database, or else the one with the
// smallest id, with a warning) and the session given (or all sessions). Asks
// for servers again until one answers, and for the lists again while the
// database cannot be reached.
//
// Unattended, a wrong meeting would be served with nobody to notice: a
// competition given or remembered, or a session given, that the database
// does not list is refused (refused()) once the lists came from the database.
// While the database cannot be reached nothing is refused: the competition
// given is used meanwhile, so requests find it as soon as the server is back.
class UnattendedChoice final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnattendedChoice)

public:
    static constexpr int kRediscoveryIntervalMs = 30000;
    // How often the lists are asked for while the database cannot be reached.
    static constexpr int kListRetryIntervalMs = 5000;

    UnattendedChoice(Bridge *bridge, std::optional<int> competitionId, std::optional<int> sessionId,
                     QObject *parent = nullptr);

    // Opens the first of the ports and starts looking for servers; with named
    // servers (--server) it uses the first of them and looks for no other.
    void start(const QStringList &ports, const QList<NamedServer> &namedServers = {});

    // True once choicesMade() was emitted.
    bool areChoicesMade() const { return m_choicesMade; }

Q_SIGNALS:
    // Once: the start-up choices are made as far as they can be now. The
    // competition (and the session given) is in use, checked against the
    // database's lists; or the database cannot be reached and the
    // competition given is served meanwhile; or no server answered the
    // first discovery and the service keeps asking. A service is ready then.
    void choicesMade();
    // The choice cannot be served: the reason names the id and what to do.
    // The bridge goes on as before; ending the program is the caller's part.
    void refused(const QString &reason);

private:
    void onServerAnswered(quint32 address, const QString &descriptor);
    void onCompetitionsLoaded(const QMap<int, QString> &competitions);
    void onSessionsLoaded(int competitionId, const QMap<int, QString> &sessions);
    void chooseListedCompetition(const QMap<int, QString> &competitions);
    void use(int competitionId, int sessionId);
    bool databaseAnswered() const;
    void askForTheListsAgain();
    void rediscoverWhileNoServer();
    QString databaseKey() const;
    void markChoicesMade();
    void onDiscoveryEnded();

    Bridge *const m_bridge;
    const std::optional<int> m_competitionId;
    const std::optional<int> m_sessionId;
    QTimer m_rediscovery;
    QTimer m_listRetry;
    bool m_waitingForLists = false;
    bool m_choicesMade = false;
    QSettings m_settings;
    RememberedChoice m_rememberedChoice{&m_settings};
};
