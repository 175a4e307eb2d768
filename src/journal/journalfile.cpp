#include "journalfile.h"

#include "logging.h"
#include "platform/files.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>

namespace {

struct StateName
{
    EntryState state;
    const char *text;
};

// As the file spells them; "open" is what earlier versions wrote for waiting.
const StateName kEntryStates[] = {
    {EntryState::Waiting, "open"},       {EntryState::Committing, "committing"},
    {EntryState::Done, "done"},          {EntryState::Replaced, "replaced"},
    {EntryState::NoHeat, "no heat"},     {EntryState::Absorbed, "absorbed"},
    {EntryState::Refused, "refused"},
};

QString entryStateText(EntryState state)
{
    for (const StateName &name : kEntryStates) {
        if (name.state == state)
            return QString::fromLatin1(name.text);
    }
    return QStringLiteral("open");
}

EntryState entryStateOf(const QString &text)
{
    for (const StateName &name : kEntryStates) {
        if (text == QLatin1String(name.text))
            return name.state;
    }
    return EntryState::Waiting;
}

QString lineStateText(ResultLineState state)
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

ResultLineState lineStateOf(const QString &text)
{
    for (const ResultLineState state : {ResultLineState::LaneWaiting, ResultLineState::Stored,
                                        ResultLineState::Unmatched, ResultLineState::Refused}) {
        if (text == lineStateText(state))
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
    qCDebug(lcJournal) << "results journal statement failed:" << query.lastError().text();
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
    // Read by nothing; earlier versions write it, and must still be able to
    // write a file this one made.
    " notice_written INTEGER NOT NULL DEFAULT 0,"
    " state TEXT NOT NULL DEFAULT 'open')",
    "CREATE INDEX IF NOT EXISTS entries_by_state ON entries (state, id)",
    "CREATE TABLE IF NOT EXISTS lines ("
    " entry INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " state TEXT NOT NULL,"
    " PRIMARY KEY (entry, position)) WITHOUT ROWID",
};

// Columns later versions added; a file of an earlier version gets them.
struct AddedColumn
{
    const char *table;
    const char *name;
    const char *definition;
};

const AddedColumn kAddedColumns[] = {
    {"entries", "db_host", "TEXT NOT NULL DEFAULT ''"},
    {"entries", "db_port", "INTEGER NOT NULL DEFAULT 0"},
    {"entries", "db_name", "TEXT NOT NULL DEFAULT ''"},
    {"entries", "db_display", "TEXT NOT NULL DEFAULT ''"},
    {"entries", "txid", "TEXT NOT NULL DEFAULT ''"},
    {"entries", "answer_not_stored", "INTEGER NOT NULL DEFAULT 0"},
    {"entries", "absorbs_resend", "INTEGER NOT NULL DEFAULT 0"},
    {"lines", "committed_state", "TEXT"},
};

// The columns an entry is written to and read from, in this order.
const QString kEntryColumns = QStringLiteral(
    "arrived, command, data, competition, event_number, round_number, heat_number, heat, state,"
    " db_host, db_port, db_name, db_display, txid, answer_not_stored, absorbs_resend");

// SQLite's own word that the file is no database or a damaged one.
bool saysDamaged(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// A null text would be bound as NULL; the columns hold empty texts.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QVariantList columnValues(const JournalEntry &entry)
{
    return {timeText(entry.arrived), originName(entry.origin), entry.content, entry.competitionId,
            entry.eventNumber, entry.roundNumber, entry.heatNumber, entry.heatId,
            entryStateText(entry.state), notNull(entry.database.host), entry.database.port,
            notNull(entry.database.name), notNull(entry.database.displayName), notNull(entry.transactionId),
            entry.answerWasNotStored ? 1 : 0, entry.absorbsResend ? 1 : 0};
}

// The entry of a row read with "id, " + kEntryColumns; nothing for a row a
// later version wrote for a link this one does not know (left in the file).
std::optional<JournalEntry> entryFromRow(const QSqlQuery &query)
{
    const std::optional<ResultsOrigin> origin = originNamed(query.value(2).toString());
    if (!origin) {
        qCWarning(lcJournal).noquote() << "results journal: entry" << query.value(0).toLongLong() << "came from"
                                       << query.value(2).toString() << ", which this version cannot read; left as it is";
        return std::nullopt;
    }
    JournalEntry entry;
    entry.arrived = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
    entry.origin = *origin;
    entry.content = query.value(3).toByteArray();
    entry.competitionId = query.value(4).toInt();
    entry.eventNumber = query.value(5).toUInt();
    entry.roundNumber = query.value(6).toUInt();
    entry.heatNumber = query.value(7).toUInt();
    entry.heatId = query.value(8).toInt();
    entry.state = entryStateOf(query.value(9).toString());
    entry.database.host = query.value(10).toString();
    entry.database.port = query.value(11).toInt();
    entry.database.name = query.value(12).toString();
    entry.database.displayName = query.value(13).toString();
    entry.transactionId = query.value(14).toString();
    entry.answerWasNotStored = query.value(15).toInt() != 0;
    entry.absorbsResend = query.value(16).toInt() != 0;
    return entry;
}

// The lines of one entry as the file holds them; false when they cannot be read.
bool readLines(const QSqlDatabase &db, qint64 row, JournalEntry &entry)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT state, committed_state FROM lines WHERE entry = ? ORDER BY position"));
    query.addBindValue(row);
    if (!exec(query))
        return false;
    while (query.next()) {
        entry.lines << lineStateOf(query.value(0).toString());
        if (!query.isNull(1))
            entry.committedLines << lineStateOf(query.value(1).toString());
    }
    return true;
}

bool writeLines(const QSqlDatabase &db, qint64 row, const JournalEntry &entry)
{
    QSqlQuery clear(db);
    clear.prepare(QStringLiteral("DELETE FROM lines WHERE entry = ?"));
    clear.addBindValue(row);
    if (!exec(clear))
        return false;
    QSqlQuery line(db);
    line.prepare(QStringLiteral("INSERT INTO lines (entry, position, state, committed_state) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < entry.lines.size(); ++i) {
        line.bindValue(0, row);
        line.bindValue(1, i);
        line.bindValue(2, lineStateText(entry.lines.at(i)));
        line.bindValue(3, i < entry.committedLines.size() ? QVariant(lineStateText(entry.committedLines.at(i)))
                                                          : QVariant());
        if (!exec(line))
            return false;
    }
    return true;
}

QString uniqueConnectionName(const void *owner, const char *purpose)
{
    return QStringLiteral("results-journal-%1-%2")
        .arg(reinterpret_cast<quintptr>(owner), 0, 16)
        .arg(QLatin1String(purpose));
}

} // namespace

JournalFile::JournalFile(const QString &path)
    : m_path(path)
    , m_connectionName(uniqueConnectionName(this, "file"))
{
}

JournalFile::~JournalFile()
{
    close();
}

JournalFile::Check JournalFile::open()
{
    close();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
    if (!m_db.open()) {
        qCDebug(lcJournal) << "results journal:" << m_db.lastError().text();
        return saysDamaged(m_db.lastError()) ? Check::Damaged : Check::Unusable;
    }
    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        qCDebug(lcJournal) << "results journal:" << m_path << check.lastError().text();
        return saysDamaged(check.lastError()) ? Check::Damaged : Check::Unusable;
    }
    // Damage is reported as rows, not as an error.
    if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
        qCDebug(lcJournal) << "results journal: damaged file" << m_path << check.value(0).toString();
        return Check::Damaged;
    }
    check.finish();
    m_open = true;
    m_identity = Files::identityOf(m_path);
    return Check::Ok;
}

// Write-ahead log with a sync at every commit: an entry written is an entry
// kept, whatever happens to the program or the machine next.
bool JournalFile::prepare()
{
    QSqlQuery mode(m_db);
    const bool wal = mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && mode.next()
        && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    mode.finish();
    bool ready = wal && exec(m_db, QStringLiteral("PRAGMA synchronous=FULL"))
        && exec(m_db, QStringLiteral("PRAGMA foreign_keys=ON"));
    for (const char *statement : kSchema)
        ready = exec(m_db, QString::fromLatin1(statement)) && ready;
    // A file that only reads (a read-only filesystem) opens all the same;
    // writing its header unchanged tells.
    QSqlQuery version(m_db);
    const int userVersion = version.exec(QStringLiteral("PRAGMA user_version")) && version.next()
        ? version.value(0).toInt()
        : 0;
    version.finish();
    ready = exec(m_db, QStringLiteral("PRAGMA user_version = %1").arg(userVersion)) && ready;
    for (const AddedColumn &column : kAddedColumns) {
        const QSqlRecord record = m_db.record(QString::fromLatin1(column.table));
        if (record.indexOf(QString::fromLatin1(column.name)) >= 0)
            continue;
        ready = exec(m_db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(QString::fromLatin1(column.table), QString::fromLatin1(column.name),
                                    QString::fromLatin1(column.definition)))
            && ready;
    }
    return ready;
}

void JournalFile::close()
{
    m_open = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool JournalFile::stillInPlace() const
{
    return !m_identity.isEmpty() && Files::identityOf(m_path) == m_identity;
}

QList<JournalFile::Row> JournalFile::pendingRows()
{
    QList<Row> rows;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT id, %1 FROM entries WHERE state IN (?, ?) OR absorbs_resend = 1 ORDER BY id")
                      .arg(kEntryColumns));
    query.addBindValue(entryStateText(EntryState::Waiting));
    query.addBindValue(entryStateText(EntryState::Committing));
    if (!exec(query))
        return rows;
    while (query.next()) {
        if (const std::optional<JournalEntry> entry = entryFromRow(query))
            rows.append({query.value(0).toLongLong(), *entry});
    }
    query.finish();
    for (Row &row : rows)
        readLines(m_db, row.row, row.entry);
    return rows;
}

std::optional<qint64> JournalFile::write(const JournalEntry &entry, std::optional<qint64> row)
{
    if (!m_db.transaction())
        return std::nullopt;
    QSqlQuery write(m_db);
    if (row) {
        QString assignments = kEntryColumns;
        assignments.replace(QLatin1Char(','), QStringLiteral(" = ?,"));
        write.prepare(QStringLiteral("UPDATE entries SET %1 = ? WHERE id = ?").arg(assignments));
    } else {
        const QStringList placeholders(kEntryColumns.count(QLatin1Char(',')) + 1, QStringLiteral("?"));
        write.prepare(QStringLiteral("INSERT INTO entries (%1) VALUES (%2)")
                          .arg(kEntryColumns, placeholders.join(QStringLiteral(", "))));
    }
    for (const QVariant &value : columnValues(entry))
        write.addBindValue(value);
    if (row)
        write.addBindValue(*row);
    bool written = exec(write);
    const qint64 rowId = row ? *row : write.lastInsertId().toLongLong();
    written = written && writeLines(m_db, rowId, entry);
    if (written && m_db.commit())
        return rowId;
    m_db.rollback();
    return std::nullopt;
}

void JournalFile::pruneBefore(const QDateTime &before)
{
    if (!m_open)
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM entries WHERE state NOT IN (?, ?) AND absorbs_resend = 0 AND arrived < ?"));
    query.addBindValue(entryStateText(EntryState::Waiting));
    query.addBindValue(entryStateText(EntryState::Committing));
    query.addBindValue(timeText(before));
    exec(query);
}

void JournalFile::checkpoint()
{
    if (!m_open)
        return;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next()
        || query.value(0).toInt() != 0)
        qCDebug(lcJournal) << "results journal: checkpoint not completed" << query.lastError().text();
}

JournalFile::ReadBack JournalFile::readWaiting(const QString &path)
{
    ReadBack back;
    const QString name = uniqueConnectionName(&back, "reading");
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Immutable: read without the write-ahead log's shared memory, which a
        // read-only filesystem cannot give.
        file.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (file.open()) {
            QSqlQuery rows(file);
            back.readable = rows.exec(QStringLiteral("SELECT id, state FROM entries NOT INDEXED ORDER BY id"));
            QList<qint64> waiting;
            while (back.readable && rows.next()) {
                const EntryState state = entryStateOf(rows.value(1).toString());
                if (state == EntryState::Waiting || state == EntryState::Committing)
                    waiting << rows.value(0).toLongLong();
            }
            if (rows.lastError().type() != QSqlError::NoError)
                back.readable = false;
            rows.finish();
            for (const qint64 row : waiting) {
                QSqlQuery one(file);
                one.prepare(QStringLiteral("SELECT id, %1 FROM entries NOT INDEXED WHERE id = ?").arg(kEntryColumns));
                one.addBindValue(row);
                if (!one.exec() || !one.next()) {
                    ++back.lost;
                    continue;
                }
                std::optional<JournalEntry> entry = entryFromRow(one);
                one.finish();
                if (!entry)
                    continue;
                if (!readLines(file, row, *entry)) {
                    ++back.lost;
                    continue;
                }
                back.rows.append({row, *entry});
            }
        }
        file.close();
    }
    QSqlDatabase::removeDatabase(name);
    return back;
}
