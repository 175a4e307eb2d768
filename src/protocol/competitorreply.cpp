#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "replytexts.h"
#include "replyvalues.h"

using namespace ReplyValues;

namespace {

using ReplyTexts::kAmbiguous;
using ReplyTexts::kNoCompetitor;

// The number matches a competitor of the competition by the numeric value of
// its licence number or of its bib. Only texts that are numbers are compared
// (CASE keeps the cast from ever seeing the others): one bib with letters, or
// one not assigned yet, must not fail the look-up of everybody else.
// Competitors without a licence or team are still found by their bib.
//
// A text whose value is the number is the number's own text, perhaps behind
// zeros and around blanks. So each text is first compared as such, with
// blanks and leading zeros trimmed (which the indexes on the trimmed bib and
// licence number serve), and only the few texts that pass are compared by
// value: the competition's licences are never read one by one.
// The text with blanks and leading zeros trimmed, written as the indexes
// of the competition database write it.
QString trimmedText(const QString &column)
{
    return QStringLiteral("ltrim(btrim(%1, E' \\t\\n\\x0B\\f\\r'), '0')").arg(column);
}

QString numericValue(const QString &column)
{
    return QStringLiteral("CASE WHEN %1 ~ '^[[:space:]]*[0-9]+[[:space:]]*$' THEN CAST(%1 AS numeric) END")
        .arg(column);
}

const QString kLookupAnyGender = QStringLiteral(
    "SELECT competitors.bib, athletes.gender, athletes.lastname, athletes.firstname,"
    " athletes.birthdate, teams.name"
    " FROM competitors"
    " JOIN athletes ON competitors.athlete = athletes.id"
    " LEFT JOIN licenses ON competitors.license = licenses.id"
    " LEFT JOIN teams ON licenses.team = teams.id"
    " WHERE competitors.competition = CAST(? AS bigint) AND competitors.id IN ("
    "SELECT by_bib.id FROM competitors AS by_bib"
    " WHERE by_bib.competition = CAST(? AS bigint) AND %1 = CAST(? AS text) AND %2 = CAST(? AS numeric)"
    " UNION ALL "
    "SELECT by_licence.id FROM licenses AS licence"
    " JOIN competitors AS by_licence ON by_licence.license = licence.id"
    " WHERE by_licence.competition = CAST(? AS bigint) AND %3 = CAST(? AS text)"
    " AND %4 = CAST(? AS numeric))")
    .arg(trimmedText(QStringLiteral("by_bib.bib")), numericValue(QStringLiteral("by_bib.bib")),
         trimmedText(QStringLiteral("licence.licensenumber")),
         numericValue(QStringLiteral("licence.licensenumber")));
const QString kLookupOneGender = kLookupAnyGender + QStringLiteral(" AND athletes.gender = ?");

// The stored gender a hint asks for: men are "M", women are stored as "W".
// An empty text means no restriction.
QString storedGenderFor(const QString &genderHint)
{
    if (genderHint.startsWith(QLatin1Char('M')))
        return QStringLiteral("M");
    if (genderHint.startsWith(QLatin1Char('F')))
        return QStringLiteral("W");
    return QString();
}

StatementResult findCompetitors(StatementRunner &db, int competitionId, quint32 competitorNumber,
                                const QString &genderHint)
{
    const QVariant competition = unsignedBound(competitionId);
    const QVariant digits = QString::number(competitorNumber);
    const QVariant number(static_cast<qint64>(competitorNumber));
    QVariantList values{competition, competition, digits, number, competition, digits, number};
    const QString gender = storedGenderFor(genderHint);
    if (gender.isEmpty())
        return db.run(kLookupAnyGender, values);
    values << gender;
    return db.run(kLookupOneGender, values);
}

// Columns of the look-up.
enum CompetitorColumn { Bib, Gender, LastName, FirstName, BirthDate, Team };

QString genderLetter(const QString &storedGender)
{
    return storedGender.startsWith(QLatin1Char('M')) ? QStringLiteral("M") : QStringLiteral("F");
}

QString idmLine(const StatementResult &rows)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6\r")
        .arg(textAt(rows, 0, Bib), genderLetter(textAt(rows, 0, Gender)), textAt(rows, 0, LastName),
             textAt(rows, 0, FirstName), yearAt(rows, 0, BirthDate), textAt(rows, 0, Team));
}

QString irqLine(const StatementResult &rows)
{
    return QStringLiteral("%6,%2,%3,%5 (%4)%1\r")
        .arg(QString(), textAt(rows, 0, LastName), textAt(rows, 0, FirstName),
             yearAt(rows, 0, BirthDate), textAt(rows, 0, Team), textAt(rows, 0, Bib));
}

} // namespace

QString HytekEngine::competitorReply(quint32 competitorNumber, const QString &genderHint,
                                     bool irqFormat)
{
    const int competitionId = m_selection ? m_selection->currentCompetitionId() : 0;
    if (competitionId == 0 || competitorNumber == 0)
        return kNoCompetitor;

    // Without a match (or when the statement fails) the line is built from
    // empty values, as the timing system expects an answer in any case.
    const StatementResult competitors = findCompetitors(*m_runner, competitionId, competitorNumber, genderHint);
    if (irqFormat && competitors.size() > 1)
        return kAmbiguous;
    return irqFormat ? irqLine(competitors) : idmLine(competitors);
}
