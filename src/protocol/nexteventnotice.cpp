#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/heatlookup.h"
#include "database/statementrunner.h"
#include "databasedefaults.h"
#include "logging.h"
#include "packet.h"
#include "results/heatresults.h"

#include <QStringList>

// Tells the other programs on the database which heat the timing system moved
// to. Only heats of the current competition count: a database holding several
// meetings has the same event, round and heat numbers in each of them. Finding
// the heat and writing the notice is one statement: it inserts nothing when
// the heat is not there.
bool HytekEngine::announceNextEvent(const QString &data)
{
    const QStringList fields = HytekPacket::splitFields(data);
    if (fields.size() < 3)
        return false;
    const QString heatName =
        heatText(fields.at(0).toUInt(), fields.at(1).toUInt(), fields.at(2).toUInt());

    const int competitionId = m_selection ? m_selection->currentCompetitionId() : 0;
    if (competitionId == 0) {
        qCDebug(lcProtocol) << "next event not announced: no competition chosen";
        Q_EMIT commandOutcome(trLater("HytekEngine", "Next event %1: no competition chosen").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }

    // Columns of the statement.
    enum { Data, CandidateCount, CandidateHeats };
    const StatementResult written = m_runner->run(
        QStringLiteral("WITH heat AS (%1),"
                       " written AS (INSERT INTO whatishappening (type, data)"
                       " SELECT 'zentravik next event', CAST(heat.heat_id AS text) || ';' || CAST(? AS text)"
                       " FROM heat RETURNING data)"
                       " SELECT written.data, heat.candidate_count, heat.candidate_heats FROM written, heat")
            .arg(HeatLookup::statement()),
        HeatLookup::values(competitionId, static_cast<int>(fields.at(0).toUInt()),
                           static_cast<int>(fields.at(1).toUInt()), static_cast<int>(fields.at(2).toUInt()))
            + QVariantList{kSystemName});
    if (!written.ok) {
        qCDebug(lcProtocol) << "next event not announced: the database could not be reached";
        Q_EMIT commandOutcome(trLater("HytekEngine", "Next event %1: the database did not answer").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }
    if (written.isEmpty()) {
        qCDebug(lcProtocol) << "next event not announced: no heat" << fields.mid(0, 3)
                            << "in the current competition";
        Q_EMIT commandOutcome(trLater("HytekEngine", "Next event %1: no such heat").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }
    reportAmbiguousHeat(trLater("HytekEngine", "Next event %1").arg(heatName), written.value(0, CandidateCount),
                        written.value(0, CandidateHeats));
    Q_EMIT commandOutcome(trLater("HytekEngine", "Next event %1 announced").arg(heatName), ActivitySeverity::Info);
    return true;
}
