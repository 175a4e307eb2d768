#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// What the bench asks the program about, taken from the loaded season: the
// heats, athletes and numbers of the competition the program works on.
struct Runner
{
    QString bib;
    int lane = 0;
    QString lastName;
    QString firstName;
    QString team;
};

struct HeatTarget
{
    int heatId = 0;
    int eventSeqno = 0;
    int roundSeqno = 0;
    int heatSeqno = 0;
    QString eventName;
    QList<Runner> runners;   // in lane order
};

struct SeasonTargets
{
    // The size of the whole database.
    int seasonCompetitions = 0;
    int seasonAthletes = 0;
    int seasonHeats = 0;
    int seasonParticipations = 0;

    int competitionId = 0;
    QString competitionName;
    int competitionHeats = 0;
    int scheduledHeats = 0;          // heats the schedule lists (no field events)
    HeatTarget eightLanes;           // a sprint heat of eight lanes
    HeatTarget biggestField;         // the heat with the most runners
    QString idmBib;                  // a man of the competition, by bib
    QString idmLastName;
    QString irqLicence;              // a man of the competition, by licence number
    QString irqBib;
};

// Finds the targets in competition with the smallest id (the one the program
// takes first). Only heats whose bibs are all numbers are taken, so every
// result sent can be stored. nullopt and an explanation when the season
// lacks something.
std::optional<SeasonTargets> findSeasonTargets(QSqlDatabase db, QString *error);

// Up to `count` heats of the competition, lowest id first, to send results
// for: two to eight places, each a single athlete with a numeric bib of
// their own, and event, round and heat numbers that name no other heat, so
// every result line belongs to exactly one participation.
std::optional<QList<HeatTarget>> findResultHeats(QSqlDatabase db, int competitionId, int count, QString *error);

// Rows the program has stored: results of the heat's participations, and
// notices of a kind naming the heat.
int storedResults(QSqlDatabase db, int heatId);
int noticesFor(QSqlDatabase db, const QString &type, int heatId);
