#pragma once

#include "translatabletext.h"

#include <QList>
#include <QString>

#include <optional>

class QSettings;

// The competition last chosen on each database (server address, port and
// database name), kept in the settings: after a restart the bridge serves the
// meeting it served before instead of whichever competition has the smallest
// id, which on a database that keeps earlier editions is last year's. The
// session is not kept: a session remembered from yesterday would narrow
// today's schedule without anybody noticing, so every start is on all
// sessions.
class RememberedChoice final
{
public:
    struct Choice
    {
        int competitionId = 0;
    };

    // Why a row of the competition list became current.
    enum class Reason {
        Remembered,        // the competition chosen last time on this database
        NothingRemembered, // first row: nothing was chosen here before
        NoLongerListed,    // first row: the remembered competition is gone
        NoCompetitions,    // the list is empty, no row
    };

    struct Pick
    {
        int row = -1;
        Reason reason = Reason::NoCompetitions;
    };

    // settings: where choices are kept; not owned, outlives this object.
    explicit RememberedChoice(QSettings *settings);

    static QString databaseKey(const QString &host, int port, const QString &databaseName);

    std::optional<Choice> recall(const QString &databaseKey) const;
    void remember(const QString &databaseKey, const Choice &choice);

    // The row to make current among the listed competition ids (in list
    // order): the remembered competition where it is listed, else the first.
    static Pick pickCompetition(const QList<int> &listedIds, const std::optional<Choice> &remembered);
    // The operator's line about a pick: which competition and why.
    static TranslatableText describe(const QString &competitionName, Reason reason);
    // Whether the pick is worth a warning (a remembered competition is gone).
    static bool isSurprising(Reason reason) { return reason == Reason::NoLongerListed; }

private:
    QString groupFor(const QString &databaseKey) const;

    QSettings *m_settings = nullptr;
};
