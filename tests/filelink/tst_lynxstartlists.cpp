/*
 * Tests the start-list side of the link. It points a `FileLink` at a temporary folder and lets it
 * write the schedule, events and people files. It then reads them back with the helpers below,
 * which use `LynxCsv`, and compares them field by field with the serial replies a `HytekEngine`
 * gives for the same selection and database. `writeStartLists` sets the folder and waits for the
 * first `startListsWritten`. After that, tests call `checkStartLists` directly and check the
 * signal count at once. Tests that change the database set the changed values back at their end.
 */
#include "database/databaseconnection.h"
#include "fakeselection.h"
#include "filelink/filelink.h"
#include "filelink/lynxcsv.h"
#include "filelink/lynxstartlists.h"
#include "protocol/hytekengine.h"
#include "testdatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The written files read back for the comparisons below. A schedule line
// without round or heat number means round or heat 1.
quint32 numberAt(const QStringList &fields, qsizetype index, quint32 missing)
{
    // A missing or blank field gives `missing`. For example, "3,,," gives round 1 when `missing`
    // is 1. Text that is not a number gives 0.
    if (index >= fields.size() || fields.at(index).trimmed().isEmpty())
        return missing;
    return fields.at(index).trimmed().toUInt();
}

QString textAt(const QStringList &fields, qsizetype index)
{
    return index < fields.size() ? fields.at(index).trimmed() : QString();
}

bool isEntrantLine(const QString &line)
{
    // An entrant line starts with a comma, a space or a tab; it belongs to the last heat line
    // before it.
    return !line.isEmpty()
        && (line.front() == QLatin1Char(',') || line.front() == QLatin1Char(' ') || line.front() == QLatin1Char('\t'));
}

QList<LynxHeat> readSchedule(const QByteArray &content)
{
    QList<LynxHeat> heats;
    for (const LynxCsv::NumberedLine &line : LynxCsv::dataLines(LynxCsv::decode(content))) {
        const QStringList fields = LynxCsv::splitLine(line.text);
        LynxHeat heat;
        heat.eventNumber = numberAt(fields, 0, 0);
        heat.roundNumber = numberAt(fields, 1, 1);
        heat.heatNumber = numberAt(fields, 2, 1);
        heats << heat;
    }
    return heats;
}

QList<LynxHeat> readEvents(const QByteArray &content)
{
    QList<LynxHeat> heats;
    for (const LynxCsv::NumberedLine &line : LynxCsv::dataLines(LynxCsv::decode(content))) {
        if (isEntrantLine(line.text)) {
            // Entrant lines that come before any heat line are dropped.
            if (heats.isEmpty())
                continue;
            // `mid(1)` drops the leading separator, so field 0 is the entrant's bib.
            const QStringList fields = LynxCsv::splitLine(line.text.mid(1));
            heats.last().entrants << LynxEntrant{textAt(fields, 0), textAt(fields, 1), textAt(fields, 2),
                                                 textAt(fields, 3), textAt(fields, 4)};
            continue;
        }
        const QStringList fields = LynxCsv::splitLine(line.text);
        LynxHeat heat;
        heat.eventNumber = numberAt(fields, 0, 0);
        heat.roundNumber = numberAt(fields, 1, 1);
        heat.heatNumber = numberAt(fields, 2, 1);
        heat.eventName = textAt(fields, 3);
        heats << heat;
    }
    return heats;
}

QList<LynxEntrant> readPeople(const QByteArray &content)
{
    QList<LynxEntrant> people;
    for (const LynxCsv::NumberedLine &line : LynxCsv::dataLines(LynxCsv::decode(content))) {
        const QStringList fields = LynxCsv::splitLine(line.text);
        LynxEntrant person;
        // A people line is bib, last name, first name, affiliation.
        person.id = textAt(fields, 0);
        person.lastName = textAt(fields, 1);
        person.firstName = textAt(fields, 2);
        person.affiliation = textAt(fields, 3);
        people << person;
    }
    return people;
}

} // namespace

// The start lists written into the shared folder for the demo meeting, read
// back and compared field by field with what the serial line answers for
// the same heats.
class TestLynxStartLists final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void filesMatchTheSerialStartLists_data();
    void filesMatchTheSerialStartLists();
    void nameWithACommaIsQuoted();
    void writtenAgainOnlyWhenTheDatabaseChanged();
    void fileEditedOrRemovedIsWrittenAgain();
    void nothingWrittenWithoutACompetition();
    void filesAreReadableByTheTimingSystem();

private:
    QByteArray fileContent(const QString &name) const;
    bool writeStartLists();

    FakeSelection m_selection;
    // Built with the same selection and connection as the link, so its serial replies cover the
    // same competition and session.
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FileLink> m_link;
};

namespace {

// The demo meeting of this year, and the session of its Saturday morning.
const int kDemoCompetition = 2;
const int kSaturdayMorning = 21;

// A line of the serial start list in the SRP format: ",bib,lane,last,first,team (year),participation".
struct SerialEntrant
{
    QString bib, lane, lastName, firstName, team;
};

QList<SerialEntrant> serialEntrants(const QString &reply)
{
    QList<SerialEntrant> entrants;
    const QStringList lines = reply.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char(','));
        // Removes a trailing year such as " (2004)" or " (-1)" from the team, so "Club (2004)"
        // compares equal to "Club".
        static const QRegularExpression year(QStringLiteral(" \\(-?[0-9]+\\)$"));
        entrants << SerialEntrant{fields.value(1), fields.value(2), fields.value(3), fields.value(4),
                                  QString(fields.value(5)).remove(year)};
    }
    return entrants;
}

// The SRP header "e,r,h,title heat h": the title.
QString serialTitle(const QString &reply)
{
    const QString header = reply.section(QLatin1Char('\r'), 0, 0);
    static const QRegularExpression heatSuffix(QStringLiteral(" heat [0-9]+$"));
    // Everything from field 3 on, so commas in the title stay, with " heat N" cut off: "3,1,2,100m
    // heat 2" gives "100m".
    return header.section(QLatin1Char(','), 3).remove(heatSuffix);
}

} // namespace

void TestLynxStartLists::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestLynxStartLists::init()
{
    m_selection.competitionId = kDemoCompetition;
    m_selection.sessionId = 0;
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The link stores into the engine's results storage.
    m_link = std::make_unique<FileLink>(m_engine.results(), TestDatabase::programConnection(), &m_selection);
    // The state file lives in a subfolder, so it is not among the plain files that
    // `fileEditedOrRemovedIsWrittenAgain` lists.
    m_link->setStateFile(m_folder->filePath(QStringLiteral("state/read.txt")));
}

void TestLynxStartLists::cleanup()
{
    m_link.reset();
    m_folder.reset();
}

QByteArray TestLynxStartLists::fileContent(const QString &name) const
{
    QFile file(m_folder->filePath(name));
    // A missing or unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The link starts on the folder and writes the lists at once.
bool TestLynxStartLists::writeStartLists()
{
    QSignalSpy written(m_link.get(), &FileLink::startListsWritten);
    m_link->setFolder(m_folder->path());
    // The signal may already have come during `setFolder`, so the count is checked before waiting
    // up to 20 s.
    return written.count() > 0 || written.wait(20000);
}

void TestLynxStartLists::filesMatchTheSerialStartLists_data()
{
    QTest::addColumn<int>("session");
    // Session 0 covers every session of the meeting.
    QTest::newRow("all sessions of the meeting") << 0;
    QTest::newRow("one session") << kSaturdayMorning;
}

void TestLynxStartLists::filesMatchTheSerialStartLists()
{
    QFETCH(int, session);
    m_selection.sessionId = session;
    QVERIFY(writeStartLists());

    // The schedule: the serial schedule's heats, in its order.
    const QList<LynxHeat> schedule = readSchedule(fileContent(QStringLiteral("lynx.sch")));
    // The schedule file must list the same heats in the same order as the serial schedule, line by
    // line.
    const QStringList serialSchedule = m_engine.scheduleReply().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(!serialSchedule.isEmpty());
    QCOMPARE(schedule.size(), serialSchedule.size());
    for (qsizetype i = 0; i < schedule.size(); ++i) {
        const QStringList fields = serialSchedule.at(i).split(QLatin1Char(','));
        QCOMPARE(QString::number(schedule.at(i).eventNumber), fields.at(0));
        QCOMPARE(QString::number(schedule.at(i).roundNumber), fields.at(1));
        QCOMPARE(QString::number(schedule.at(i).heatNumber), fields.at(2));
    }

    // Each heat: the serial start list's title, runners, bibs, lanes and names.
    const QList<LynxHeat> events = readEvents(fileContent(QStringLiteral("lynx.evt")));
    QCOMPARE(events.size(), schedule.size());
    int runners = 0;
    QHash<QString, LynxEntrant> byId;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const LynxHeat &heat = events.at(i);
        // The events file follows the schedule order heat by heat.
        QVERIFY(heat.sameHeat(schedule.at(i).eventNumber, schedule.at(i).roundNumber, schedule.at(i).heatNumber));
        const QString reply = m_engine.startListReply(int(heat.eventNumber), int(heat.roundNumber),
                                                      int(heat.heatNumber), 0, true);
        QCOMPARE(heat.eventName, serialTitle(reply));
        const QList<SerialEntrant> serial = serialEntrants(reply);
        QCOMPARE(heat.entrants.size(), serial.size());
        for (qsizetype r = 0; r < serial.size(); ++r) {
            const LynxEntrant &entrant = heat.entrants.at(r);
            QCOMPARE(entrant.id, serial.at(r).bib);
            QCOMPARE(entrant.lane, serial.at(r).lane);
            QCOMPARE(entrant.lastName, serial.at(r).lastName);
            QCOMPARE(entrant.firstName, serial.at(r).firstName);
            QCOMPARE(entrant.affiliation, serial.at(r).team);
            // Runners without a bib are left out. Someone who runs in several heats ends up once
            // in `byId`, which is the count the people file must match.
            if (!entrant.id.isEmpty())
                byId.insert(entrant.id, entrant);
            ++runners;
        }
    }
    QVERIFY(runners > 0);

    // The people: everyone with a bib, once, with the same names.
    const QList<LynxEntrant> people = readPeople(fileContent(QStringLiteral("lynx.ppl")));
    QCOMPARE(people.size(), byId.size());
    for (const LynxEntrant &person : people) {
        QVERIFY2(byId.contains(person.id), qPrintable(person.id));
        QCOMPARE(person.lastName, byId.value(person.id).lastName);
        QCOMPARE(person.firstName, byId.value(person.id).firstName);
        QCOMPARE(person.affiliation, byId.value(person.id).affiliation);
    }
}

void TestLynxStartLists::nameWithACommaIsQuoted()
{
    // Someone who runs in the schedule's first heat.
    QVERIFY(writeStartLists());
    const QList<LynxHeat> before = readEvents(fileContent(QStringLiteral("lynx.evt")));
    QVERIFY(!before.isEmpty() && !before.first().entrants.isEmpty());
    const QString bib = before.first().entrants.first().id;
    // A last name with a comma and a first name with a letter outside plain ASCII, given to the
    // first runner of the first heat.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "UPDATE athletes SET lastname = 'Jones, Jr.', firstname = 'Łukasz' WHERE id = (SELECT athlete FROM competitors"
        " WHERE competition = %1 AND bib = '%2')").arg(kDemoCompetition).arg(bib)));

    QSignalSpy written(m_link.get(), &FileLink::startListsWritten);
    m_link->checkStartLists();
    // `checkStartLists` writes and emits before it returns.
    QCOMPARE(written.count(), 1);
    const QByteArray evt = fileContent(QStringLiteral("lynx.evt"));
    // The comma name is quoted, and "Łukasz" is written as "Lukasz".
    QVERIFY2(evt.contains(QByteArray(",\"Jones, Jr.\",Lukasz,")), evt.constData());
    QVERIFY(fileContent(QStringLiteral("lynx.ppl")).contains(QByteArray(",\"Jones, Jr.\",Lukasz,")));
    const QList<LynxHeat> after = readEvents(evt);
    QCOMPARE(after.first().entrants.first().lastName, QStringLiteral("Jones, Jr."));
    QCOMPARE(after.first().entrants.first().id, bib);
    // The serial line has the same name, a space where the comma was.
    const QString reply = m_engine.startListReply(int(after.first().eventNumber), int(after.first().roundNumber),
                                                  int(after.first().heatNumber), 0, true);
    // The serial line does not quote, so it puts a space where the comma was.
    QCOMPARE(serialEntrants(reply).first().lastName, QStringLiteral("Jones Jr."));
    // Puts a plain last name back for the following tests.
    QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE athletes SET lastname = 'Runner' WHERE lastname = 'Jones, Jr.'")));
}

void TestLynxStartLists::writtenAgainOnlyWhenTheDatabaseChanged()
{
    QVERIFY(writeStartLists());
    const QDateTime writtenAt = QFileInfo(m_folder->filePath(QStringLiteral("lynx.evt"))).lastModified();
    QSignalSpy written(m_link.get(), &FileLink::startListsWritten);
    // Two checks with no database change: nothing is written, and the file's modification time
    // stays the same.
    m_link->checkStartLists();
    m_link->checkStartLists();
    QCOMPARE(written.count(), 0);
    QCOMPARE(QFileInfo(m_folder->filePath(QStringLiteral("lynx.evt"))).lastModified(), writtenAt);

    // A runner moves to another lane.
    const QList<LynxHeat> heats = readEvents(fileContent(QStringLiteral("lynx.evt")));
    const LynxEntrant runner = heats.first().entrants.first();
    // The first runner of the first heat moves to lane 9.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "UPDATE participations SET laneorder = 9 WHERE id = (SELECT participations_id FROM _participants"
        " WHERE competitors_bib = '%1' AND participations_heat IN (SELECT heats.id FROM heats JOIN rounds ON"
        " rounds.id = heats.round JOIN events ON events.id = rounds.event WHERE events.competition = %2"
        " AND events.seqno = %3 AND rounds.seqno = %4 AND heats.seqno = %5))")
        .arg(runner.id).arg(kDemoCompetition).arg(heats.first().eventNumber).arg(heats.first().roundNumber)
        .arg(heats.first().heatNumber)));
    m_link->checkStartLists();
    QCOMPARE(written.count(), 1);
    const QList<LynxHeat> after = readEvents(fileContent(QStringLiteral("lynx.evt")));
    // Lane order 9 puts him last in the heat.
    QCOMPARE(after.first().entrants.last().id, runner.id);
    QCOMPARE(after.first().entrants.last().lane, QStringLiteral("9"));
    // Sets every lane order 9 back to his old lane.
    QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE participations SET laneorder = %1 WHERE laneorder = 9")
                                   .arg(runner.lane)));
}

void TestLynxStartLists::fileEditedOrRemovedIsWrittenAgain()
{
    QVERIFY(writeStartLists());
    const QByteArray schedule = fileContent(QStringLiteral("lynx.sch"));
    // One file removed, another edited; a single check must write the whole set again.
    QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("lynx.sch"))));
    QFile edited(m_folder->filePath(QStringLiteral("lynx.ppl")));
    QVERIFY(edited.open(QIODevice::Append));
    edited.write("999,Someone,Else,\r\n");
    edited.close();

    QSignalSpy written(m_link.get(), &FileLink::startListsWritten);
    m_link->checkStartLists();
    QCOMPARE(written.count(), 1);
    // The schedule written again has the same bytes as before.
    QCOMPARE(fileContent(QStringLiteral("lynx.sch")), schedule);
    QVERIFY(!fileContent(QStringLiteral("lynx.ppl")).contains("Someone"));
    // Nothing but the three files: no file beside them is left over.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("lynx.evt"), QStringLiteral("lynx.ppl"), QStringLiteral("lynx.sch")}));
}

void TestLynxStartLists::nothingWrittenWithoutACompetition()
{
    // With no competition chosen, neither `setFolder` nor `checkStartLists` writes a file.
    m_selection.competitionId = 0;
    m_link->setFolder(m_folder->path());
    QSignalSpy written(m_link.get(), &FileLink::startListsWritten);
    m_link->checkStartLists();
    QCOMPARE(written.count(), 0);
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("lynx.evt"))));
}

// The program keeps its own files to itself (umask 077); the timing system,
// often another user or a share, must still read the start lists.
void TestLynxStartLists::filesAreReadableByTheTimingSystem()
{
    // Under umask 077, new files would be readable by their owner only. The test requires read for
    // others but not write.
    const mode_t before = ::umask(077);
    // Restores the old umask even when a `QVERIFY` returns early.
    const auto restore = qScopeGuard([before] { ::umask(before); });
    QVERIFY(writeStartLists());
    for (const char *name : {"lynx.sch", "lynx.evt", "lynx.ppl"}) {
        const QFileDevice::Permissions permissions = QFileInfo(m_folder->filePath(QLatin1String(name))).permissions();
        QVERIFY2(permissions.testFlag(QFileDevice::ReadOther), name);
        QVERIFY2(!permissions.testFlag(QFileDevice::WriteOther), name);
    }
}

QTEST_GUILESS_MAIN(TestLynxStartLists)
#include "tst_lynxstartlists.moc"
