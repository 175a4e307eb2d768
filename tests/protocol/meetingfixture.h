#pragma once

#include "fakeselection.h"

#include <QList>
#include <QString>

// A meeting in the test database shaped like a real one: event 3, round 1
// with heats 1 and 2, bibs that are numbers, letters, empty and missing, and
// a relay team.
struct MeetingFixture
{
    int competition = 0;
    int firstHeat = 0;        // event 3, round 1, heat 1
    int heat = 0;             // event 3, round 1, heat 2
    int bib123 = 0;           // participations of heat 2 by bib
    int bib45 = 0;
    int bibLetters = 0;       // bib "A7"
    int bibEmpty = 0;         // bib ""
    int bibMissing = 0;       // bib NULL
    int relay = 0;            // bibs 201 and 202
    int bib77 = 0;            // in heat 1

    // Creates the meeting; 0 in competition when the database refused.
    static MeetingFixture create(const QString &name);
    // Adds eight runners, bibs 301 to 308, to heat 2; their participations.
    QList<int> addEightRunners() const;
};

// Every row of the tables that a results or notice call must never change.
QStringList meetingSnapshot();
