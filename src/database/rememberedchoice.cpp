/*
 * Stores and reads back, per database, the id of the last chosen competition in QSettings, and
 * decides which row of a competition list to make current. A database is named by databaseKey() as
 * "host:port/name", which groupFor() percent-encodes into one group under "choice/". recall()
 * feeds pickCompetition(), describe() words its outcome for the operator, and remember() writes a
 * new choice to disk at once.
 */
#include "rememberedchoice.h"

#include <QSettings>
#include <QUrl>

namespace {
const QString kCompetition = QStringLiteral("competition");
// Where earlier versions kept the session; cleared when a choice is written.
const QString kSession = QStringLiteral("session");
} // namespace

RememberedChoice::RememberedChoice(QSettings *settings)
    : m_settings(settings)
{
}

QString RememberedChoice::databaseKey(const QString &host, int port, const QString &databaseName)
{
    return QStringLiteral("%1:%2/%3").arg(host, QString::number(port), databaseName);
}

// "/" separates groups in the settings and "\" is special on some systems:
// the key is kept as one escaped group name.
QString RememberedChoice::groupFor(const QString &databaseKey) const
{
    // toPercentEncoding escapes ':' and '/', so "db:5432/meet" becomes the group
    // "choice/db%3A5432%2Fmeet".
    return QStringLiteral("choice/") + QString::fromLatin1(QUrl::toPercentEncoding(databaseKey));
}

std::optional<RememberedChoice::Choice> RememberedChoice::recall(const QString &databaseKey) const
{
    if (!m_settings)
        return std::nullopt;
    m_settings->beginGroup(groupFor(databaseKey));
    bool ok = false;
    // A missing or non-numeric value leaves ok false; with the check below, only a positive id
    // counts as remembered.
    const int competitionId = m_settings->value(kCompetition).toInt(&ok);
    m_settings->endGroup();
    if (!ok || competitionId <= 0)
        return std::nullopt;
    return Choice{competitionId};
}

void RememberedChoice::remember(const QString &databaseKey, const Choice &choice)
{
    if (!m_settings || choice.competitionId <= 0)
        return;
    m_settings->beginGroup(groupFor(databaseKey));
    m_settings->setValue(kCompetition, choice.competitionId);
    m_settings->remove(kSession);
    m_settings->endGroup();
    // Written now: a power cut later in the day must not take the choice with it.
    m_settings->sync();
}

RememberedChoice::Pick RememberedChoice::pickCompetition(const QList<int> &listedIds,
                                                         const std::optional<Choice> &remembered)
{
    // Row -1 means no row is current; otherwise a valid row is always returned, 0 when nothing is
    // remembered or the remembered id is not listed.
    if (listedIds.isEmpty())
        return {-1, Reason::NoCompetitions};
    if (!remembered)
        return {0, Reason::NothingRemembered};
    const qsizetype row = listedIds.indexOf(remembered->competitionId);
    if (row < 0)
        return {0, Reason::NoLongerListed};
    return {int(row), Reason::Remembered};
}

TranslatableText RememberedChoice::describe(const QString &competitionName, Reason reason)
{
    switch (reason) {
    case Reason::Remembered:
        return trLater("RememberedChoice", "Competition \"%1\" chosen: the one chosen last time on this database")
            .arg(competitionName);
    case Reason::NothingRemembered:
        return trLater("RememberedChoice", "Competition \"%1\" chosen: first in the list, none chosen before on this database")
            .arg(competitionName);
    case Reason::NoLongerListed:
        return trLater("RememberedChoice", "Competition \"%1\" chosen: first in the list, the one chosen last time is no longer listed")
            .arg(competitionName);
    case Reason::NoCompetitions:
        return trLater("RememberedChoice", "No competition to choose: the database lists none");
    }
    // Reached only for a value outside the enum, giving an empty text.
    return {};
}
