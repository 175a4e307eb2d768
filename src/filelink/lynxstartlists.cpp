#include "lynxstartlists.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "lynxcsv.h"
#include "database/startlistquery.h"
#include "timingtext/wiretext.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace LynxStartListFiles {

namespace {

QString number(quint32 value)
{
    return QString::number(value);
}

QString fileHeader(const QString &fileName, const QString &what)
{
    return QStringLiteral("; %1: %2, written by the Velmora bridge").arg(fileName, what);
}

// Database text as a field of a file: Latin-1 as on the serial line, no
// control characters; commas stay (the writer quotes them).
QString fileText(const QVariant &value)
{
    QString text = WireText::latin1(value.toString());
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

// As the serial start lists name a heat: the event, and the round when it has a name worth showing.
QString heatTitle(const QString &eventName, const QString &roundName)
{
    if (!StartListQuery::showsRoundName(roundName))
        return eventName;
    return eventName + QLatin1Char(' ') + roundName;
}

quint64 heatKey(quint32 event, quint32 round, quint32 heat)
{
    return (quint64(event) << 42) ^ (quint64(round) << 21) ^ heat;
}

} // namespace

QByteArray scheduleText(const QList<LynxHeat> &heats)
{
    QStringList lines{fileHeader(kScheduleFile, QStringLiteral("event, round, heat in the order they run"))};
    for (const LynxHeat &heat : heats)
        lines << LynxCsv::joinLine({number(heat.eventNumber), number(heat.roundNumber), number(heat.heatNumber)});
    return LynxCsv::encode(lines);
}

QByteArray eventsText(const QList<LynxHeat> &heats)
{
    QStringList lines{fileHeader(kEventsFile, QStringLiteral("event, round, heat, name; then id, lane, last name, first name, affiliation"))};
    for (const LynxHeat &heat : heats) {
        lines << LynxCsv::joinLine({number(heat.eventNumber), number(heat.roundNumber), number(heat.heatNumber),
                                    heat.eventName});
        for (const LynxEntrant &entrant : heat.entrants)
            lines << QLatin1Char(',')
                    + LynxCsv::joinLine({entrant.id, entrant.lane, entrant.lastName, entrant.firstName,
                                         entrant.affiliation});
    }
    return LynxCsv::encode(lines);
}

QByteArray peopleText(const QList<LynxHeat> &heats)
{
    QStringList lines{fileHeader(kPeopleFile, QStringLiteral("id, last name, first name, affiliation"))};
    QSet<QString> listed;
    for (const LynxHeat &heat : heats) {
        for (const LynxEntrant &entrant : heat.entrants) {
            if (entrant.id.isEmpty() || listed.contains(entrant.id))
                continue;
            listed.insert(entrant.id);
            lines << LynxCsv::joinLine({entrant.id, entrant.lastName, entrant.firstName, entrant.affiliation});
        }
    }
    return LynxCsv::encode(lines);
}

LynxStartLists load(StatementRunner &db, const CompetitionSelection &selection)
{
    LynxStartLists lists;
    if (selection.currentCompetitionId() == 0)
        return lists;
    const bool inSession = selection.currentSessionId() != 0;
    const QVariantList values = ScheduleQuery::values(selection);
    const StatementResult schedule = db.run(ScheduleQuery::listStatement(inSession), values);
    if (!schedule.ok)
        return lists;
    const StatementResult runners = db.run(StartListQuery::statement(ScheduleQuery::heatSource(inSession)), values);
    if (!runners.ok)
        return lists;

    // The runners of each heat, in the lane order the statement gives.
    QHash<quint64, QList<LynxEntrant>> entrantsOf;
    for (qsizetype row = 0; row < runners.size(); ++row) {
        using namespace StartListQuery;
        if (!runners.value(row, ParticipationId).isValid())
            continue;
        const quint64 key = heatKey(runners.value(row, EventSeqno).toUInt(), runners.value(row, RoundSeqno).toUInt(),
                                    runners.value(row, HeatSeqno).toUInt());
        entrantsOf[key] << LynxEntrant{fileText(runners.value(row, Bib)),
                                       QString::number(runners.value(row, Lane).toUInt()),
                                       fileText(runners.value(row, LastName)), fileText(runners.value(row, FirstName)),
                                       fileText(runners.value(row, Team))};
    }
    for (qsizetype row = 0; row < schedule.size(); ++row) {
        using namespace ScheduleQuery;
        LynxHeat heat;
        heat.eventNumber = schedule.value(row, EventSeqno).toUInt();
        heat.roundNumber = schedule.value(row, RoundSeqno).toUInt();
        heat.heatNumber = schedule.value(row, HeatSeqno).toUInt();
        heat.eventName = heatTitle(fileText(schedule.value(row, EventName)), fileText(schedule.value(row, RoundName)));
        heat.entrants = entrantsOf.value(heatKey(heat.eventNumber, heat.roundNumber, heat.heatNumber));
        lists.heats << heat;
    }
    lists.loaded = true;
    return lists;
}

} // namespace LynxStartListFiles
