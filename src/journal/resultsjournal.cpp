#include "resultsjournal.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

const QString kEntryOpen = QStringLiteral("open");
const QString kEntryDone = QStringLiteral("done");
const QString kEntryReplaced = QStringLiteral("replaced");
const QString kEntryWithoutHeat = QStringLiteral("no heat");

QString stateText(ResultLineState state)
{
    switch (state) {
    case ResultLineState::Waiting:
        return QStringLiteral("waiting");
    case ResultLineState::LaneWaiting:
        return QStringLiteral("lane waiting");
    case ResultLineState::Stored:
        return QStringLiteral("stored");
    case ResultLineState::Unmatched:
        return QStringLiteral("unmatched");
    case ResultLineState::Refused:
        return QStringLiteral("refused");
    }
    return QStringLiteral("waiting");
}

ResultLineState stateOf(const QString &text)
{
    for (const ResultLineState state : {ResultLineState::LaneWaiting, ResultLineState::Stored,
                                        ResultLineState::Unmatched, ResultLineState::Refused}) {
        if (text == stateText(state))
            return state;
    }
    return ResultLineState::Waiting;
}

// Timestamps as sortable UTC text with milliseconds.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCWarning(lcJournal) << "results journal statement failed:" << query.lastError().text();
    return false;
}

bool exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qCDebug(lcJournal) << "results journal:" << query.lastError().text() << sql;
    return false;
}

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS entries ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " arrived TEXT NOT NULL,"
    " command TEXT NOT NULL,"
    " data BLOB NOT NULL,"
    " competition INTEGER NOT NULL,"
    " event_number INTEGER NOT NULL,"
    " round_number INTEGER NOT NULL,"
    " heat_number INTEGER NOT NULL,"
    " heat INTEGER NOT NULL DEFAULT 0,"
    " notice_written INTEGER NOT NULL DEFAULT 0,"
    " state TEXT NOT NULL DEFAULT 'open')",
    "CREATE INDEX IF NOT EXISTS entries_by_state ON entries (state, id)",
    "CREATE TABLE IF NOT EXISTS lines ("
    " entry INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " state TEXT NOT NULL,"
    " PRIMARY KEY (entry, position)) WITHOUT ROWID",
};

} // namespace

bool JournalEntry::isWaiting() const
{
    if (heatId == 0 || !noticeWritten)
        return true;
    for (const ResultLineState state : lines) {
        if (state == ResultLineState::Waiting || state == ResultLineState::LaneWaiting)
            return true;
    }
    return false;
}

ResultsJournal::ResultsJournal(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_connectionName(QStringLiteral("results-journal-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
}

ResultsJournal::~ResultsJournal()
{
    closeFile();
}

QString ResultsJournal::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/results-journal.sqlite");
}

bool ResultsJournal::isAvailable()
{
    if (!m_tried) {
        m_tried = true;
        m_available = open();
        if (!m_available) {
            qCWarning(lcJournal).noquote()
                << "results journal" << m_filePath
                << "cannot be used: results that cannot be stored at once are not kept for later";
        }
    }
    return m_available;
}

bool ResultsJournal::open()
{
    if (m_filePath.isEmpty() || !QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return false;
    if (openFile())
        return true;
    // Whatever lies there is not a journal we can use: keep it for a look
    // later, start a new one.
    closeFile();
    if (!QFileInfo::exists(m_filePath) || !moveDamagedFileAside())
        return false;
    if (openFile())
        return true;
    closeFile();
    return false;
}

bool ResultsJournal::openFile()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_filePath);
    if (!m_db.open()) {
        qCDebug(lcJournal) << "results journal:" << m_db.lastError().text();
        return false;
    }
    // Write-ahead log with a sync at every commit: an entry written is an
    // entry kept, whatever happens to the program or the machine next.
    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()
        || check.value(0).toString() != QLatin1String("ok")) {
        qCDebug(lcJournal) << "results journal: damaged file" << m_filePath << check.lastError().text();
        return false;
    }
    check.finish();
    QSqlQuery mode(m_db);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !mode.next()
        || mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return false;
    mode.finish();
    if (!exec(m_db, QStringLiteral("PRAGMA synchronous=FULL"))
        || !exec(m_db, QStringLiteral("PRAGMA foreign_keys=ON")))
        return false;
    for (const char *statement : kSchema) {
        if (!exec(m_db, QString::fromLatin1(statement)))
            return false;
    }
    pruneBefore(QDateTime::currentDateTimeUtc().addDays(-kKeepDays));
    return true;
}

bool ResultsJournal::moveDamagedFileAside()
{
    const QString aside = QStringLiteral("%1.damaged-%2")
                              .arg(m_filePath, QDateTime::currentDateTime().toString(
                                                   QStringLiteral("yyyyMMdd-hhmmss")));
    if (!QFile::rename(m_filePath, aside))
        return false;
    // The log files belong to the damaged file; a new file must not pick them up.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(m_filePath + suffix))
            QFile::rename(m_filePath + suffix, aside + suffix);
    }
    qCWarning(lcJournal).noquote() << "results journal" << m_filePath << "was damaged, moved aside as"
                                   << aside << "and started anew";
    return true;
}

void ResultsJournal::closeFile()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ResultsJournal::record(JournalEntry &entry)
{
    entry.id = 0;
    if (!entry.arrived.isValid())
        entry.arrived = QDateTime::currentDateTimeUtc();
    if (!isAvailable() || !m_db.transaction())
        return;
    // The timing system sent this heat again: the newer results are the ones
    // that count, and storing both would store the heat twice.
    QSqlQuery replace(m_db);
    replace.prepare(QStringLiteral("UPDATE entries SET state = ? WHERE state = ? AND competition = ?"
                                   " AND event_number = ? AND round_number = ? AND heat_number = ?"));
    replace.addBindValue(kEntryReplaced);
    replace.addBindValue(kEntryOpen);
    replace.addBindValue(entry.competitionId);
    replace.addBindValue(entry.eventNumber);
    replace.addBindValue(entry.roundNumber);
    replace.addBindValue(entry.heatNumber);

    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT INTO entries (arrived, command, data, competition, event_number,"
                                  " round_number, heat_number) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(timeText(entry.arrived));
    insert.addBindValue(entry.command);
    insert.addBindValue(entry.data.toLatin1());
    insert.addBindValue(entry.competitionId);
    insert.addBindValue(entry.eventNumber);
    insert.addBindValue(entry.roundNumber);
    insert.addBindValue(entry.heatNumber);

    bool written = exec(replace) && exec(insert);
    const qint64 id = insert.lastInsertId().toLongLong();
    QSqlQuery line(m_db);
    line.prepare(QStringLiteral("INSERT INTO lines (entry, position, state) VALUES (?, ?, ?)"));
    for (int i = 0; written && i < entry.lines.size(); ++i) {
        line.bindValue(0, id);
        line.bindValue(1, i);
        line.bindValue(2, stateText(entry.lines.at(i)));
        written = exec(line);
    }
    if (written && m_db.commit())
        entry.id = id;
    else
        m_db.rollback();
}

void ResultsJournal::update(const JournalEntry &entry)
{
    if (entry.id == 0 || !isAvailable() || !m_db.transaction())
        return;
    QSqlQuery head(m_db);
    head.prepare(QStringLiteral("UPDATE entries SET heat = ?, notice_written = ?, state = ?"
                                " WHERE id = ? AND state = ?"));
    head.addBindValue(entry.heatId);
    head.addBindValue(entry.noticeWritten ? 1 : 0);
    head.addBindValue(entry.isWaiting() ? kEntryOpen : kEntryDone);
    head.addBindValue(entry.id);
    head.addBindValue(kEntryOpen);
    bool written = exec(head);
    QSqlQuery line(m_db);
    line.prepare(QStringLiteral("UPDATE lines SET state = ? WHERE entry = ? AND position = ?"));
    for (int i = 0; written && i < entry.lines.size(); ++i) {
        line.bindValue(0, stateText(entry.lines.at(i)));
        line.bindValue(1, entry.id);
        line.bindValue(2, i);
        written = exec(line);
    }
    if (!written || !m_db.commit())
        m_db.rollback();
}

void ResultsJournal::closeWithoutHeat(const JournalEntry &entry)
{
    if (entry.id == 0 || !isAvailable())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE entries SET state = ? WHERE id = ?"));
    query.addBindValue(kEntryWithoutHeat);
    query.addBindValue(entry.id);
    exec(query);
}

QList<ResultLineState> ResultsJournal::linesOf(qint64 entryId)
{
    QList<ResultLineState> lines;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT state FROM lines WHERE entry = ? ORDER BY position"));
    query.addBindValue(entryId);
    if (exec(query)) {
        while (query.next())
            lines << stateOf(query.value(0).toString());
    }
    return lines;
}

QList<JournalEntry> ResultsJournal::waitingEntries()
{
    QList<JournalEntry> entries;
    if (!isAvailable())
        return entries;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT id, arrived, command, data, competition, event_number, round_number,"
                                 " heat_number, heat, notice_written FROM entries WHERE state = ? ORDER BY id"));
    query.addBindValue(kEntryOpen);
    if (!exec(query))
        return entries;
    while (query.next()) {
        JournalEntry entry;
        entry.id = query.value(0).toLongLong();
        entry.arrived = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
        entry.command = query.value(2).toString();
        entry.data = QString::fromLatin1(query.value(3).toByteArray());
        entry.competitionId = query.value(4).toInt();
        entry.eventNumber = query.value(5).toUInt();
        entry.roundNumber = query.value(6).toUInt();
        entry.heatNumber = query.value(7).toUInt();
        entry.heatId = query.value(8).toInt();
        entry.noticeWritten = query.value(9).toInt() != 0;
        entries << entry;
    }
    for (JournalEntry &entry : entries)
        entry.lines = linesOf(entry.id);
    return entries;
}

int ResultsJournal::waitingCount()
{
    if (!isAvailable())
        return 0;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT count(*) FROM entries WHERE state = ?"));
    query.addBindValue(kEntryOpen);
    return exec(query) && query.next() ? query.value(0).toInt() : 0;
}

void ResultsJournal::pruneBefore(const QDateTime &before)
{
    // Also called while the file is being opened, before it counts as available.
    if (!m_tried)
        isAvailable();
    if (!m_db.isOpen())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM entries WHERE state <> ? AND arrived < ?"));
    query.addBindValue(kEntryOpen);
    query.addBindValue(timeText(before));
    exec(query);
}
