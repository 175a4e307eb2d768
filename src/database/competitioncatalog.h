#pragma once

#include "statementrunner.h"

#include <QMap>
#include <QString>

// Reads the lists the operator chooses from, through the runner given (the
// connection of the thread that loads them). A statement that fails gives
// what an empty table would.
namespace CompetitionCatalog {

// Every competition of the database: id -> name.
QMap<int, QString> loadCompetitions(StatementRunner &runner);

// The sessions of one competition: id -> name, plus the all-sessions entry
// under id 0 (a session stored with id 0 would take its place). Empty when
// competitionId is below 1, as no competition is chosen then.
QMap<int, QString> loadSessions(StatementRunner &runner, int competitionId, const QString &allSessionsText);

} // namespace CompetitionCatalog
