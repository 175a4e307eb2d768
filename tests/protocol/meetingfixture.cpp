#include "meetingfixture.h"

#include "testdatabase.h"

#include <QStringList>

namespace {

int insertReturningId(const QString &sql)
{
    return TestDatabase::scalar(sql).toInt();
}

// bibLiteral is SQL: a quoted text or NULL.
int addCompetitor(int competition, const QString &bibLiteral)
{
    const int athlete = insertReturningId(QStringLiteral(
        "INSERT INTO athletes (firstname, lastname, gender, birthdate) "
        "VALUES ('Runner', 'Test', 'M', '2000-01-01') RETURNING id"));
    return insertReturningId(
        QStringLiteral("INSERT INTO competitors (competition, athlete, bib) VALUES (%1, %2, %3) RETURNING id")
            .arg(QString::number(competition), QString::number(athlete), bibLiteral));
}

int addParticipation(int heat, const QList<int> &competitors)
{
    const int participation = insertReturningId(
        QStringLiteral("INSERT INTO participations (heat) VALUES (%1) RETURNING id").arg(QString::number(heat)));
    int seqno = 1;
    for (const int competitor : competitors) {
        TestDatabase::exec(QStringLiteral("INSERT INTO participants (participation, competitor, seqno) "
                                          "VALUES (%1, %2, %3)")
                               .arg(QString::number(participation), QString::number(competitor),
                                    QString::number(seqno++)));
    }
    return participation;
}

} // namespace

MeetingFixture MeetingFixture::create(const QString &name)
{
    MeetingFixture m;
    m.competition = insertReturningId(
        QStringLiteral("INSERT INTO competitions (name, startdate) VALUES ('%1', '2026-06-06') RETURNING id")
            .arg(name));
    const int event = insertReturningId(
        QStringLiteral("INSERT INTO events (competition, seqno, name) VALUES (%1, 3, '100m') RETURNING id")
            .arg(QString::number(m.competition)));
    const int round = insertReturningId(
        QStringLiteral("INSERT INTO rounds (event, seqno, name) VALUES (%1, 1, 'Series') RETURNING id")
            .arg(QString::number(event)));
    const QString heatSql = QStringLiteral("INSERT INTO heats (round, seqno) VALUES (%1, %2) RETURNING id");
    m.firstHeat = insertReturningId(heatSql.arg(QString::number(round), QStringLiteral("1")));
    m.heat = insertReturningId(heatSql.arg(QString::number(round), QStringLiteral("2")));

    const int c = m.competition;
    m.bib123 = addParticipation(m.heat, {addCompetitor(c, QStringLiteral("'123'"))});
    m.bib45 = addParticipation(m.heat, {addCompetitor(c, QStringLiteral("'45'"))});
    m.bibLetters = addParticipation(m.heat, {addCompetitor(c, QStringLiteral("'A7'"))});
    m.bibEmpty = addParticipation(m.heat, {addCompetitor(c, QStringLiteral("''"))});
    m.bibMissing = addParticipation(m.heat, {addCompetitor(c, QStringLiteral("NULL"))});
    m.relay = addParticipation(m.heat, {addCompetitor(c, QStringLiteral("'201'")),
                                        addCompetitor(c, QStringLiteral("'202'"))});
    m.bib77 = addParticipation(m.firstHeat, {addCompetitor(c, QStringLiteral("'77'"))});
    if (!m.heat || !m.bib123 || !m.relay || !m.bib77)
        m.competition = 0;
    return m;
}

QList<int> MeetingFixture::addEightRunners() const
{
    QList<int> participations;
    for (int i = 1; i <= 8; ++i) {
        const int athlete = TestDatabase::scalar(QStringLiteral(
            "INSERT INTO athletes (firstname, lastname, gender, birthdate) "
            "VALUES ('Runner', 'Eight', 'W', '2001-02-03') RETURNING id")).toInt();
        const int competitor = TestDatabase::scalar(
            QStringLiteral("INSERT INTO competitors (competition, athlete, bib) VALUES (%1, %2, '%3') RETURNING id")
                .arg(QString::number(competition), QString::number(athlete), QString::number(300 + i))).toInt();
        const int participation = TestDatabase::scalar(
            QStringLiteral("INSERT INTO participations (heat) VALUES (%1) RETURNING id").arg(QString::number(heat)))
                .toInt();
        TestDatabase::exec(QStringLiteral("INSERT INTO participants (participation, competitor) VALUES (%1, %2)")
                               .arg(QString::number(participation), QString::number(competitor)));
        participations << participation;
    }
    return participations;
}

QStringList meetingSnapshot()
{
    QStringList rows;
    for (const char *table : {"competitions", "events", "rounds", "heats", "athletes", "competitors",
                              "participations", "participants"}) {
        const QString name = QString::fromLatin1(table);
        rows << name;
        rows << TestDatabase::rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(name));
    }
    return rows;
}
