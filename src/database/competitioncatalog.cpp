#include "competitioncatalog.h"


namespace CompetitionCatalog {

namespace {

// Column 0 as the id, column 1 as the text; NULL reads as 0 or "". A later row
// with the same id replaces an earlier one.
void addIdTextRows(const StatementResult &result, QMap<int, QString> &entries)
{
    for (qsizetype row = 0; row < result.size(); ++row)
        entries.insert(result.value(row, 0).toInt(), result.value(row, 1).toString());
}

} // namespace

QMap<int, QString> loadCompetitions(StatementRunner &runner)
{
    QMap<int, QString> competitions;
    addIdTextRows(runner.run(QStringLiteral(
                      "SELECT competitions.id, competitions.name FROM competitions "
                      "ORDER BY competitions.startdate DESC")),
                  competitions);
    return competitions;
}

QMap<int, QString> loadSessions(StatementRunner &runner, int competitionId, const QString &allSessionsText)
{
    QMap<int, QString> sessions;
    if (competitionId < 1)
        return sessions;
    sessions.insert(0, allSessionsText);
    addIdTextRows(runner.run(
                      QStringLiteral("SELECT sessions.id, sessions.name FROM sessions "
                                     "WHERE sessions.competition = ? ORDER BY sessions.date ASC"),
                      {competitionId}),
                  sessions);
    return sessions;
}

} // namespace CompetitionCatalog
