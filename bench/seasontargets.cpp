#include "seasontargets.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

std::optional<QSqlQuery> select(QSqlDatabase db, const QString &sql, const QVariantList &values,
                                QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    return query;
}

// Heats of the competition whose places are all single athletes with a
// numeric bib, with their number of places; track events only.
const QString kCleanHeats = QStringLiteral(
    "SELECT h.id, e.seqno, r.seqno, h.seqno, e.name, count(*) AS places"
    "  FROM heats h"
    "  JOIN rounds r ON r.id = h.round"
    "  JOIN events e ON e.id = r.event"
    "  JOIN eventtypes t ON t.id = e.type"
    "  JOIN participations pa ON pa.heat = h.id"
    "  JOIN participants p ON p.participation = pa.id"
    "  JOIN competitors c ON c.id = p.competitor"
    " WHERE e.competition = ? AND t.fieldtype = 'T' AND r.combinedeventtype IS NULL"
    " GROUP BY h.id, e.seqno, r.seqno, h.seqno, e.name, h.timescheduled"
    " HAVING bool_and(c.bib ~ '^[0-9]+$') AND count(*) = count(DISTINCT pa.id)");

enum class Pick { First, Middle };

// The heats that `filterAndOrder` leaves of the competition's clean heats, in
// its order, without their runners yet. `values` are bound after the
// competition.
std::optional<QList<HeatTarget>> cleanHeatsWhere(QSqlDatabase db, int competitionId, const QString &filterAndOrder,
                                                 const QVariantList &values, QString *error)
{
    std::optional<QSqlQuery> query = select(db, QStringLiteral("SELECT * FROM (") + kCleanHeats
                                                    + QStringLiteral(") AS clean ") + filterAndOrder,
                                            QVariantList{competitionId} + values, error);
    if (!query)
        return std::nullopt;
    QList<HeatTarget> heats;
    while (query->next()) {
        HeatTarget heat;
        heat.heatId = query->value(0).toInt();
        heat.eventSeqno = query->value(1).toInt();
        heat.roundSeqno = query->value(2).toInt();
        heat.heatSeqno = query->value(3).toInt();
        heat.eventName = query->value(4).toString();
        heats.append(heat);
    }
    return heats;
}

bool loadRunners(QSqlDatabase db, HeatTarget &heat, QString *error)
{
    std::optional<QSqlQuery> runners = select(db, QStringLiteral(
        "SELECT c.bib, pa.laneorder, a.lastname, a.firstname, coalesce(t.name, '')"
        "  FROM participations pa"
        "  JOIN participants p ON p.participation = pa.id AND p.seqno = 1"
        "  JOIN competitors c ON c.id = p.competitor"
        "  JOIN athletes a ON a.id = c.athlete"
        "  LEFT JOIN licenses l ON l.id = c.license"
        "  LEFT JOIN teams t ON t.id = l.team"
        " WHERE pa.heat = ? ORDER BY pa.laneorder"), {heat.heatId}, error);
    if (!runners)
        return false;
    while (runners->next()) {
        heat.runners.append({runners->value(0).toString(), runners->value(1).toInt(),
                             runners->value(2).toString(), runners->value(3).toString(),
                             runners->value(4).toString()});
    }
    return true;
}

// One heat of those that `filterAndOrder` leaves, in its order: the first or
// the one in the middle.
std::optional<HeatTarget> heatWith(QSqlDatabase db, int competitionId, const QString &filterAndOrder,
                                   Pick pick, QString *error)
{
    const std::optional<QList<HeatTarget>> candidates = cleanHeatsWhere(db, competitionId, filterAndOrder, {}, error);
    if (!candidates)
        return std::nullopt;
    if (candidates->isEmpty()) {
        *error = QStringLiteral("no suitable heat (") + filterAndOrder + QLatin1Char(')');
        return std::nullopt;
    }
    HeatTarget heat = candidates->at(pick == Pick::First ? 0 : candidates->size() / 2);
    if (!loadRunners(db, heat, error))
        return std::nullopt;
    return heat;
}

std::optional<int> intValue(QSqlDatabase db, const QString &sql, const QVariantList &values,
                            QString *error)
{
    std::optional<QSqlQuery> query = select(db, sql, values, error);
    if (!query)
        return std::nullopt;
    if (!query->next()) {
        *error = QStringLiteral("no row: ") + sql;
        return std::nullopt;
    }
    return query->value(0).toInt();
}

} // namespace

std::optional<SeasonTargets> findSeasonTargets(QSqlDatabase db, QString *error)
{
    SeasonTargets targets;
    std::optional<QSqlQuery> size = select(db, QStringLiteral(
        "SELECT (SELECT count(*) FROM competitions), (SELECT count(*) FROM athletes),"
        "       (SELECT count(*) FROM heats), (SELECT count(*) FROM participations)"), {}, error);
    if (!size || !size->next())
        return std::nullopt;
    targets.seasonCompetitions = size->value(0).toInt();
    targets.seasonAthletes = size->value(1).toInt();
    targets.seasonHeats = size->value(2).toInt();
    targets.seasonParticipations = size->value(3).toInt();

    std::optional<QSqlQuery> competition = select(
        db, QStringLiteral("SELECT id, name FROM competitions ORDER BY id LIMIT 1"), {}, error);
    if (!competition)
        return std::nullopt;
    if (!competition->next()) {
        *error = QStringLiteral("the database holds no competition");
        return std::nullopt;
    }
    targets.competitionId = competition->value(0).toInt();
    targets.competitionName = competition->value(1).toString();

    const std::optional<int> heats = intValue(db, QStringLiteral(
        "SELECT count(*) FROM heats h JOIN rounds r ON r.id = h.round JOIN events e ON e.id = r.event"
        " WHERE e.competition = ?"), {targets.competitionId}, error);
    // The schedule leaves out the field events, and the field disciplines of
    // a combined event.
    const std::optional<int> scheduled = intValue(db, QStringLiteral(
        "SELECT count(*) FROM heats h JOIN rounds r ON r.id = h.round JOIN events e ON e.id = r.event"
        "  JOIN eventtypes t ON t.id = e.type"
        "  LEFT JOIN eventtypes d ON d.id = r.combinedeventtype"
        " WHERE e.competition = ? AND t.fieldtype NOT IN ('V', 'H')"
        "   AND NOT (coalesce(t.combinedeventsquantity, 0) > 1"
        "            AND coalesce(d.fieldtype, '') ~ '^[VH]')"), {targets.competitionId}, error);
    if (!heats || !scheduled)
        return std::nullopt;
    targets.competitionHeats = *heats;
    targets.scheduledHeats = *scheduled;

    // The eight-lane heat is one from the middle of the day's programme, so
    // that stepping on from it has heats on both sides.
    std::optional<HeatTarget> eight = heatWith(db, targets.competitionId, QStringLiteral(
        "WHERE places = 8 ORDER BY (SELECT timescheduled FROM heats WHERE heats.id = clean.id), id"),
        Pick::Middle, error);
    if (!eight)
        return std::nullopt;
    targets.eightLanes = *eight;

    std::optional<HeatTarget> biggest = heatWith(db, targets.competitionId,
                                                 QStringLiteral("ORDER BY places DESC, id LIMIT 1"), Pick::First,
                                                 error);
    if (!biggest)
        return std::nullopt;
    targets.biggestField = *biggest;

    // Bibs are small numbers and licence numbers have seven digits, so each
    // names exactly one competitor.
    std::optional<QSqlQuery> man = select(db, QStringLiteral(
        "SELECT c.bib, a.lastname, l.licensenumber"
        "  FROM competitors c JOIN athletes a ON a.id = c.athlete JOIN licenses l ON l.id = c.license"
        " WHERE c.competition = ? AND a.gender = 'M' AND c.bib ~ '^[0-9]+$'"
        "   AND l.licensenumber ~ '^[0-9]+$'"
        "   AND (SELECT count(*) FROM competitors o WHERE o.competition = c.competition AND o.bib = c.bib) = 1"
        " ORDER BY c.id OFFSET 100 LIMIT 1"), {targets.competitionId}, error);
    if (!man)
        return std::nullopt;
    if (!man->next()) {
        *error = QStringLiteral("no man with a numeric bib and licence number");
        return std::nullopt;
    }
    targets.idmBib = man->value(0).toString();
    targets.idmLastName = man->value(1).toString();
    targets.irqBib = targets.idmBib;
    targets.irqLicence = man->value(2).toString();
    return targets;
}

std::optional<QList<HeatTarget>> findResultHeats(QSqlDatabase db, int competitionId, int count, QString *error)
{
    // Different bibs in the heat, and numbers no other heat of the
    // competition has, so every line names one participation.
    std::optional<QList<HeatTarget>> heats = cleanHeatsWhere(db, competitionId, QStringLiteral(
        "WHERE places BETWEEN 2 AND 8"
        "  AND (SELECT count(DISTINCT c.bib) FROM participations pa"
        "        JOIN participants p ON p.participation = pa.id JOIN competitors c ON c.id = p.competitor"
        "       WHERE pa.heat = clean.id) = places"
        "  AND (SELECT count(*) FROM heats h0 JOIN rounds r0 ON r0.id = h0.round JOIN events e0 ON e0.id = r0.event,"
        "              heats h JOIN rounds r ON r.id = h.round JOIN events e ON e.id = r.event"
        "       WHERE h0.id = clean.id AND e.competition = e0.competition AND e.seqno = e0.seqno"
        "         AND r.seqno = r0.seqno AND h.seqno = h0.seqno) = 1"
        " ORDER BY id LIMIT ?"), {count}, error);
    if (!heats)
        return std::nullopt;
    for (HeatTarget &heat : *heats) {
        if (!loadRunners(db, heat, error))
            return std::nullopt;
    }
    return heats;
}

int storedResults(QSqlDatabase db, int heatId)
{
    QString error;
    return intValue(db, QStringLiteral(
        "SELECT count(*) FROM photofinishresults r JOIN participations pa ON pa.id = r.participation"
        " WHERE pa.heat = ?"), {heatId}, &error).value_or(-1);
}

int noticesFor(QSqlDatabase db, const QString &type, int heatId)
{
    QString error;
    return intValue(db, QStringLiteral("SELECT count(*) FROM whatishappening WHERE type = ? AND data = ?"),
                    {type, QStringLiteral("%1;hytek emulator").arg(heatId)}, &error).value_or(-1);
}
