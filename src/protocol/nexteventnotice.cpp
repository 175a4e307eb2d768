#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "logging.h"
#include "packet.h"

#include <QStringList>

// Tells the other programs on the database which heat the timing system moved
// to. Only heats of the current competition count: a database holding several
// meetings has the same event, round and heat numbers in each of them.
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
        Q_EMIT commandOutcome(tr("Next event %1: no competition chosen").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }

    const StatementResult heat = m_runner->run(
        QStringLiteral("SELECT heats.id FROM heats, rounds, events "
                       "WHERE heats.round = rounds.id AND rounds.event = events.id "
                       "AND events.competition = CAST(? AS integer) "
                       "AND events.seqno = CAST(? AS integer) AND rounds.seqno = CAST(? AS integer) "
                       "AND heats.seqno = CAST(? AS integer) ORDER BY heats.id"),
        {competitionId, fields.at(0).toUInt(), fields.at(1).toUInt(), fields.at(2).toUInt()});
    if (heat.isEmpty()) {
        qCDebug(lcProtocol) << "next event not announced: no heat" << fields.mid(0, 3)
                            << "in the current competition";
        Q_EMIT commandOutcome(tr("Next event %1: no such heat").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }

    const QString heatId = QString::number(heat.value(0, 0).toUInt());
    const bool announced =
        m_runner->run(QStringLiteral("INSERT INTO whatishappening (type, data) "
                                     "VALUES ('zentravik next event', ?)"),
                      {QStringLiteral("%1;%2").arg(heatId, QStringLiteral("hytek emulator"))})
            .ok;
    Q_EMIT commandOutcome(announced ? tr("Next event %1 announced").arg(heatName)
                                    : tr("Next event %1: notice not written").arg(heatName),
                          announced ? ActivitySeverity::Info : ActivitySeverity::Warning);
    return announced;
}
