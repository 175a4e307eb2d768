#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CompetitionSelection;
class StatementRunner;

// The start lists as FinishLynx reads them from the shared folder: lynx.sch
// (the heats in the order they run), lynx.evt (each heat and who runs in
// which lane) and lynx.ppl (the people). A runner's id is his bib, the
// number the timing system sends back with his result.
struct LynxEntrant
{
    QString id;
    QString lane;
    QString lastName;
    QString firstName;
    QString affiliation;
};

struct LynxHeat
{
    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    QString eventName;
    QList<LynxEntrant> entrants;

    bool sameHeat(quint32 event, quint32 round, quint32 heat) const
    {
        return eventNumber == event && roundNumber == round && heatNumber == heat;
    }
};

struct LynxStartLists
{
    bool loaded = false; // false: the database could not be asked
    QList<LynxHeat> heats;
};

namespace LynxStartListFiles {

inline const QString kScheduleFile = QStringLiteral("lynx.sch");
inline const QString kEventsFile = QStringLiteral("lynx.evt");
inline const QString kPeopleFile = QStringLiteral("lynx.ppl");

QByteArray scheduleText(const QList<LynxHeat> &heats);
QByteArray eventsText(const QList<LynxHeat> &heats);
// Everyone with an id, once, in the order of the schedule.
QByteArray peopleText(const QList<LynxHeat> &heats);

// Read back: the tests read what the bridge wrote (the timing simulator
// reads the folder with code of its own and links none of this).
// A schedule line without round or heat number means round or heat 1.
QList<LynxHeat> readSchedule(const QByteArray &content);
QList<LynxHeat> readEvents(const QByteArray &content);
QList<LynxEntrant> readPeople(const QByteArray &content);

// The heats of the schedule list of the chosen competition and session with
// their runners, by the statements of the serial start lists; names made
// Latin-1 as on the serial line. Two statements, whatever the number of heats.
LynxStartLists load(StatementRunner &db, const CompetitionSelection &selection);

} // namespace LynxStartListFiles
