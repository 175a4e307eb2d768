#include "resultsjournal.h"

#include "logging.h"
#include "platform/files.h"
#include "programfolders.h"
#include "writeaheadlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>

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

const QString kEntryColumns = QStringLiteral(
    "id, arrived, command, data, competition, event_number, round_number, heat_number, heat, state,"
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

JournalEntry entryFromRow(const QSqlQuery &query)
{
    JournalEntry entry;
    entry.arrived = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
    entry.command = query.value(2).toString();
    entry.data = QString::fromLatin1(query.value(3).toByteArray());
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

} // namespace

QString DatabaseIdentity::describe() const
{
    if (!displayName.isEmpty())
        return displayName;
    return QStringLiteral("%1:%2/%3").arg(host, QString::number(port), name);
}

ResultsJournal::ResultsJournal(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_connectionName(QStringLiteral("results-journal-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
    // Heats may wait for hours with nothing arriving: a file that goes away
    // meanwhile, or one that can be written again, must not wait for the
    // next write.
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(kWatchIntervalMs);
    connect(m_watchTimer, &QTimer::timeout, this, &ResultsJournal::retrySaving);
}

ResultsJournal::~ResultsJournal()
{
    closeFile();
}

QString ResultsJournal::defaultFilePath()
{
    return ProgramFolders::stateFolder() + QStringLiteral("/results-journal.sqlite");
}

bool ResultsJournal::isAvailable()
{
    if (!m_tried) {
        m_tried = true;
        m_watchTimer->start();
        open();
    }
    return m_fileOpen && m_unsaved.isEmpty();
}

// --- The file ------------------------------------------------------------------

bool ResultsJournal::open()
{
    if (m_filePath.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        reportUnwritable(trLater("ResultsJournal", "Results journal %1 cannot be used: its folder cannot be made; results that "
                                                    "cannot be stored at once are held in memory only")
                             .arg(m_filePath));
        return false;
    }
    if (!m_checkedLog) {
        // Only a log left by an earlier run: from now on the log is ours.
        m_checkedLog = true;
        keepDamagedLogAside();
    }
    const FileCheck check = openFile(m_filePath, m_connectionName, m_db);
    if (check == FileCheck::Ok) {
        m_fileOpen = true;
        m_fileIdentity = Files::identityOf(m_filePath);
        // Rows read earlier are those of this file only if it is the same file.
        if (m_fileIdentity != m_rowsIdentity) {
            m_rowOf.clear();
            for (const JournalEntry &entry : std::as_const(m_entries))
                markUnsaved(entry.id, true);
        }
        m_rowsIdentity = m_fileIdentity;
        // Read all the same: what waits in it is stored, its progress held in memory.
        if (!prepareSchema())
            reportUnwritable();
        loadPending();
        pruneBefore(QDateTime::currentDateTimeUtc().addDays(-kKeepDays));
        checkpointSoon();
        return true;
    }
    closeFile();
    if (check == FileCheck::Damaged) {
        recoverFromDamagedFile();
        if (openFile(m_filePath, m_connectionName, m_db) == FileCheck::Ok && prepareSchema()) {
            m_fileOpen = true;
            m_fileIdentity = Files::identityOf(m_filePath);
            m_rowsIdentity = m_fileIdentity;
            m_rowOf.clear();
            // What was recovered goes into the new file at once.
            for (const qint64 id : QList<qint64>(m_unsaved)) {
                if (JournalEntry *entry = find(id); entry && writeEntry(*entry))
                    markUnsaved(id, false);
            }
            checkpointSoon();
            return true;
        }
        closeFile();
    }
    if (!m_readUnwritableFile && QFileInfo::exists(m_filePath)) {
        m_readUnwritableFile = true;
        holdWaitingEntriesOfUnwritableFile();
    }
    reportUnwritable();
    return false;
}

// Once each time the file stops taking entries, however often it is tried
// meanwhile. While heats are held in memory their own alarm
// (heldInMemoryChanged()) tells the operator; a file that fails with nothing
// held is a problem of its own.
void ResultsJournal::reportUnwritable(const TranslatableText &text)
{
    if (m_reportedUnusable)
        return;
    m_reportedUnusable = true;
    const TranslatableText said = !text.isEmpty()
        ? text
        : trLater("ResultsJournal", "Results journal %1 cannot be written: results that cannot be stored at once are held in memory only")
              .arg(m_filePath);
    qCWarning(lcJournal).noquote() << said;
    if (m_unsaved.isEmpty())
        Q_EMIT problem(said);
}

// Opens and checks a file.
ResultsJournal::FileCheck ResultsJournal::openFile(const QString &path, const QString &connectionName,
                                                   QSqlDatabase &db)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        qCDebug(lcJournal) << "results journal:" << db.lastError().text();
        return saysDamaged(db.lastError()) ? FileCheck::Damaged : FileCheck::Unusable;
    }
    QSqlQuery check(db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        qCDebug(lcJournal) << "results journal:" << path << check.lastError().text();
        return saysDamaged(check.lastError()) ? FileCheck::Damaged : FileCheck::Unusable;
    }
    // Damage is reported as rows, not as an error.
    if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
        qCDebug(lcJournal) << "results journal: damaged file" << path << check.value(0).toString();
        return FileCheck::Damaged;
    }
    return FileCheck::Ok;
}

// Write-ahead log with a sync at every commit: an entry written is an entry
// kept, whatever happens to the program or the machine next. Fails on a file
// that can be read but not written; what it holds is still read.
bool ResultsJournal::prepareSchema()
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

// A journal on a read-only filesystem: what waits in it is stored all the
// same, its progress held in memory (and the operator alarmed) until the file
// can be written.
void ResultsJournal::holdWaitingEntriesOfUnwritableFile()
{
    const ReadBack back = readWaitingEntries();
    for (const auto &[row, read] : back.entries) {
        JournalEntry entry = read;
        entry.id = ++m_lastId;
        m_rowOf.insert(entry.id, row);
        m_entries.append(entry);
        m_unsaved.append(entry.id);
    }
    m_rowsIdentity = Files::identityOf(m_filePath);
}

void ResultsJournal::loadPending()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM entries WHERE state IN (?, ?) OR absorbs_resend = 1 ORDER BY id")
                      .arg(kEntryColumns));
    query.addBindValue(entryStateText(EntryState::Waiting));
    query.addBindValue(entryStateText(EntryState::Committing));
    if (!exec(query))
        return;
    QList<QPair<qint64, JournalEntry>> loaded;
    while (query.next())
        loaded.append({query.value(0).toLongLong(), entryFromRow(query)});
    query.finish();
    const QList<qint64> known = m_rowOf.values();
    for (auto &[row, entry] : loaded) {
        if (known.contains(row))
            continue; // read while the file could not be written, and held since
        readLines(m_db, row, entry);
        entry.id = ++m_lastId;
        m_rowOf.insert(entry.id, row);
        m_entries.append(entry);
    }
}

// The waiting entries of a file that cannot be opened for writing (damaged,
// or on a read-only filesystem), read row by row past a damaged index: every
// row that reads is kept.
ResultsJournal::ReadBack ResultsJournal::readWaitingEntries()
{
    ReadBack back;
    const QString name = m_connectionName + QStringLiteral("-reading");
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Immutable: read without the write-ahead log's shared memory, which a
        // read-only filesystem cannot give.
        file.setDatabaseName(QUrl::fromLocalFile(m_filePath).toString(QUrl::FullyEncoded)
                             + QStringLiteral("?immutable=1"));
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
                one.prepare(QStringLiteral("SELECT %1 FROM entries NOT INDEXED WHERE id = ?").arg(kEntryColumns));
                one.addBindValue(row);
                if (!one.exec() || !one.next()) {
                    ++back.lost;
                    continue;
                }
                JournalEntry entry = entryFromRow(one);
                one.finish();
                if (!readLines(file, row, entry)) {
                    ++back.lost;
                    continue;
                }
                back.entries.append({row, entry});
            }
        }
        file.close();
    }
    QSqlDatabase::removeDatabase(name);
    return back;
}

// What can still be read of the waiting entries of a damaged file goes into a
// new one; the damaged file is moved aside.
void ResultsJournal::recoverFromDamagedFile()
{
    const ReadBack back = readWaitingEntries();
    for (const auto &[row, read] : back.entries) {
        JournalEntry entry = read;
        entry.id = ++m_lastId;
        m_entries.append(entry);
        m_unsaved.append(entry.id);
    }
    const bool readable = back.readable;
    const int recovered = int(back.entries.size());
    const int lost = back.lost;
    const bool moved = moveAside(QStringLiteral("damaged"));
    TranslatableText text;
    if (!readable)
        text = trLater("ResultsJournal", "Results journal damaged%1: the heats waiting in it could not be read")
                   .arg(moved ? trLater("ResultsJournal", ", moved aside") : TranslatableText());
    else if (lost == 0)
        text = trLater("ResultsJournal", "Results journal damaged%1: %2 waiting heats recovered")
                   .arg(moved ? trLater("ResultsJournal", ", moved aside") : TranslatableText(), recovered);
    else
        text = trLater("ResultsJournal", "Results journal damaged%1: %2 waiting heats recovered, %3 could not be read")
                   .arg(moved ? trLater("ResultsJournal", ", moved aside") : TranslatableText(), recovered, lost);
    qCWarning(lcJournal).noquote() << m_filePath << text;
    Q_EMIT problem(text);
}

// SQLite drops a write-ahead log it cannot read back, and with it whatever
// was not checkpointed into the file yet, without a word. Both files are
// copied aside as they are before SQLite opens them, and the operator told.
void ResultsJournal::keepDamagedLogAside()
{
    if (!WriteAheadLog::dropsCommittedFrames(m_filePath))
        return;
    const QString aside = asideName(QStringLiteral("damaged-log"));
    const QString log = QStringLiteral("-wal");
    const bool kept = QFile::copy(m_filePath, aside) && QFile::copy(m_filePath + log, aside + log);
    const TranslatableText text = kept
        ? trLater("ResultsJournal", "Results journal %1: its write-ahead log is damaged, the heats written last may be missing from "
                                     "it; both files are kept as they were, as %2 and %2-wal")
              .arg(m_filePath, aside)
        : trLater("ResultsJournal", "Results journal %1: its write-ahead log is damaged, the heats written last may be missing from "
                                     "it; the damaged files could not be copied aside")
              .arg(m_filePath);
    qCWarning(lcJournal).noquote() << text;
    Q_EMIT problem(text);
}

// A name beside the journal's, for a file of it that is kept aside.
QString ResultsJournal::asideName(const QString &suffix) const
{
    return QStringLiteral("%1.%2-%3")
        .arg(m_filePath, suffix, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
}

bool ResultsJournal::moveAside(const QString &suffix)
{
    const QString aside = asideName(suffix);
    if (!QFile::rename(m_filePath, aside))
        return false;
    // The log files belong to the file moved aside; a new file must not pick them up.
    for (const QString &logSuffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(m_filePath + logSuffix))
            QFile::rename(m_filePath + logSuffix, aside + logSuffix);
    }
    qCWarning(lcJournal).noquote() << "results journal" << m_filePath << "moved aside as" << aside;
    return true;
}

void ResultsJournal::closeFile()
{
    m_fileOpen = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool ResultsJournal::fileStillInPlace() const
{
    return !m_fileIdentity.isEmpty() && Files::identityOf(m_filePath) == m_fileIdentity;
}

// The file to write to: the open one while it is still the one at the path;
// otherwise a new one, which gets everything that still matters.
bool ResultsJournal::ensureFile()
{
    if (!m_tried)
        isAvailable();
    if (m_fileOpen && fileStillInPlace())
        return true;
    if (m_fileOpen) {
        const auto waiting = std::count_if(m_entries.cbegin(), m_entries.cend(),
                                           [](const JournalEntry &e) { return e.isPending(); });
        const TranslatableText text = waiting == 1
            ? trLater("ResultsJournal", "Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting")
                  .arg(m_filePath)
            : trLater("ResultsJournal", "Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting")
                  .arg(m_filePath, waiting);
        qCWarning(lcJournal).noquote() << text;
        Q_EMIT problem(text);
        closeFile();
        if (QFileInfo::exists(m_filePath))
            moveAside(QStringLiteral("replaced"));
        m_rowOf.clear();
        for (const JournalEntry &entry : std::as_const(m_entries))
            markUnsaved(entry.id, true);
    }
    if (!m_fileOpen)
        open();
    return m_fileOpen;
}

bool ResultsJournal::writeEntry(JournalEntry &entry)
{
    if (!m_db.transaction())
        return false;
    const auto row = m_rowOf.constFind(entry.id);
    QSqlQuery write(m_db);
    const QString columns = QStringLiteral(
        "arrived = ?, command = ?, data = ?, competition = ?, event_number = ?, round_number = ?,"
        " heat_number = ?, heat = ?, notice_written = ?, state = ?, db_host = ?, db_port = ?, db_name = ?,"
        " db_display = ?, txid = ?, answer_not_stored = ?, absorbs_resend = ?");
    if (row != m_rowOf.constEnd()) {
        write.prepare(QStringLiteral("UPDATE entries SET %1 WHERE id = ?").arg(columns));
    } else {
        write.prepare(QStringLiteral(
            "INSERT INTO entries (arrived, command, data, competition, event_number, round_number, heat_number,"
            " heat, notice_written, state, db_host, db_port, db_name, db_display, txid, answer_not_stored,"
            " absorbs_resend) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }
    for (const QVariant &value :
         QVariantList{timeText(entry.arrived), notNull(entry.command), entry.data.toLatin1(), entry.competitionId,
                      entry.eventNumber, entry.roundNumber, entry.heatNumber, entry.heatId,
                      entry.state == EntryState::Done ? 1 : 0, entryStateText(entry.state),
                      notNull(entry.database.host), entry.database.port, notNull(entry.database.name),
                      notNull(entry.database.displayName), notNull(entry.transactionId),
                      entry.answerWasNotStored ? 1 : 0, entry.absorbsResend ? 1 : 0})
        write.addBindValue(value);
    if (row != m_rowOf.constEnd())
        write.addBindValue(*row);
    bool written = exec(write);
    const qint64 rowId = row != m_rowOf.constEnd() ? *row : write.lastInsertId().toLongLong();

    QSqlQuery clear(m_db);
    clear.prepare(QStringLiteral("DELETE FROM lines WHERE entry = ?"));
    clear.addBindValue(rowId);
    written = written && exec(clear);
    QSqlQuery line(m_db);
    line.prepare(QStringLiteral("INSERT INTO lines (entry, position, state, committed_state) VALUES (?, ?, ?, ?)"));
    for (int i = 0; written && i < entry.lines.size(); ++i) {
        line.bindValue(0, rowId);
        line.bindValue(1, i);
        line.bindValue(2, lineStateText(entry.lines.at(i)));
        line.bindValue(3, i < entry.committedLines.size() ? QVariant(lineStateText(entry.committedLines.at(i)))
                                                          : QVariant());
        written = exec(line);
    }
    if (written && m_db.commit()) {
        m_rowOf.insert(entry.id, rowId);
        return true;
    }
    m_db.rollback();
    return false;
}

// --- Entries -------------------------------------------------------------------

JournalEntry *ResultsJournal::find(qint64 id)
{
    for (JournalEntry &entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

void ResultsJournal::markUnsaved(qint64 id, bool unsaved)
{
    if (unsaved && !m_unsaved.contains(id))
        m_unsaved.append(id);
    else if (!unsaved)
        m_unsaved.removeAll(id);
}

void ResultsJournal::record(JournalEntry &entry)
{
    if (!m_tried)
        isAvailable();
    entry.id = ++m_lastId;
    if (!entry.arrived.isValid())
        entry.arrived = QDateTime::currentDateTimeUtc();
    save(entry);
    // The timing system sent this heat again: the newer results are the ones
    // that count, and storing both would store the heat twice. Saved after the
    // new entry, so a crash in between leaves both, and the replay still
    // stores the newer only.
    for (JournalEntry &older : m_entries) {
        if (older.id < entry.id && older.state == EntryState::Waiting && older.sameHeat(entry)) {
            older.state = EntryState::Replaced;
            const JournalEntry replaced = older;
            save(replaced);
        }
    }
}

void ResultsJournal::save(const JournalEntry &entry)
{
    if (JournalEntry *kept = find(entry.id))
        *kept = entry;
    else
        m_entries.append(entry);
    markUnsaved(entry.id, true);
    // A newer stored message of the heat ends an older one's claim on resends.
    if (entry.state == EntryState::Done) {
        for (JournalEntry &older : m_entries) {
            if (older.id < entry.id && older.absorbsResend && older.sameHeat(entry)) {
                older.absorbsResend = false;
                markUnsaved(older.id, true);
            }
        }
    }
    retrySaving();
}

// Also on the journal's timer: a file removed or replaced is made anew
// whether anything is to be written or not.
void ResultsJournal::retrySaving()
{
    const bool fileGone = m_fileOpen && !fileStillInPlace();
    if ((!m_unsaved.isEmpty() || fileGone) && ensureFile()) {
        bool wrote = false;
        // In arrival order, so the file keeps the order entries are replayed in.
        QList<qint64> unsaved = m_unsaved;
        std::sort(unsaved.begin(), unsaved.end());
        for (const qint64 id : unsaved) {
            JournalEntry *entry = find(id);
            if (!entry) {
                markUnsaved(id, false);
                continue;
            }
            if (!writeEntry(*entry)) {
                // Opened anew next time: a connection SQLite opened read-only
                // stays so after the filesystem can be written again.
                closeFile();
                break;
            }
            markUnsaved(id, false);
            wrote = true;
        }
        if (wrote && m_fileOpen)
            checkpointSoon();
        if (wrote && m_unsaved.isEmpty())
            m_reportedUnusable = false;
    }
    if (!m_unsaved.isEmpty())
        reportUnwritable();
    forgetSettled();
    publishHeldInMemory();
}

// What was just written goes from the write-ahead log into the file itself
// and the log is emptied: SQLite drops a log it cannot read back (a damaged
// block, a copy of the file without it), and with it all that only it held.
// Once the thread is free again: not in the way of the answer to the timing
// system, and once for all the writes of one message.
void ResultsJournal::checkpointSoon()
{
    if (m_checkpointDue)
        return;
    m_checkpointDue = true;
    QTimer::singleShot(0, this, &ResultsJournal::checkpoint);
}

void ResultsJournal::checkpoint()
{
    m_checkpointDue = false;
    if (!m_fileOpen)
        return;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next()
        || query.value(0).toInt() != 0)
        qCDebug(lcJournal) << "results journal: checkpoint not completed" << query.lastError().text();
}

void ResultsJournal::forgetSettled()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [this](const JournalEntry &entry) {
                                       const bool settled = !entry.isPending() && !entry.absorbsResend
                                           && !m_unsaved.contains(entry.id);
                                       if (settled)
                                           m_rowOf.remove(entry.id);
                                       return settled;
                                   }),
                    m_entries.end());
}

void ResultsJournal::publishHeldInMemory()
{
    const int count = heldInMemoryCount();
    if (count == m_publishedHeldInMemory)
        return;
    if (count == 0)
        qCInfo(lcJournal).noquote() << "results journal" << m_filePath << "written again, nothing held in memory only";
    m_publishedHeldInMemory = count;
    Q_EMIT heldInMemoryChanged(count);
}

int ResultsJournal::heldInMemoryCount() const
{
    return int(m_unsaved.size());
}

QList<JournalEntry> ResultsJournal::pendingEntries()
{
    if (!m_tried)
        isAvailable();
    QList<JournalEntry> pending;
    for (const JournalEntry &entry : std::as_const(m_entries)) {
        if (entry.isPending())
            pending << entry;
    }
    return pending;
}

int ResultsJournal::pendingCount(const DatabaseIdentity &database)
{
    if (!m_tried)
        isAvailable();
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [&database](const JournalEntry &entry) {
        return entry.isPending() && (!entry.database.isKnown() || entry.database.sameDatabase(database));
    }));
}

QList<QPair<QString, int>> ResultsJournal::pendingElsewhere(const DatabaseIdentity &database)
{
    QList<QPair<QString, int>> elsewhere;
    for (const JournalEntry &entry : std::as_const(m_entries)) {
        if (!entry.isPending() || !entry.database.isKnown() || entry.database.sameDatabase(database))
            continue;
        const QString name = entry.database.describe();
        auto counted = std::find_if(elsewhere.begin(), elsewhere.end(),
                                    [&name](const QPair<QString, int> &pair) { return pair.first == name; });
        if (counted == elsewhere.end())
            elsewhere.append({name, 1});
        else
            ++counted->second;
    }
    return elsewhere;
}

bool ResultsJournal::hasNewerEntryOfHeat(const JournalEntry &entry) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&entry](const JournalEntry &other) {
        return other.id > entry.id && other.sameHeat(entry)
            && (other.isPending() || other.state == EntryState::Done);
    });
}

bool ResultsJournal::claimStoredCopy(const JournalEntry &entry)
{
    for (JournalEntry &stored : m_entries) {
        if (stored.id < entry.id && stored.absorbsResend && stored.command == entry.command
            && stored.data == entry.data && stored.sameHeat(entry)) {
            stored.absorbsResend = false;
            const JournalEntry claimed = stored;
            save(claimed);
            return true;
        }
    }
    return false;
}

void ResultsJournal::stopAbsorbing(qint64 id)
{
    JournalEntry *entry = find(id);
    if (!entry || !entry->absorbsResend)
        return;
    entry->absorbsResend = false;
    const JournalEntry told = *entry;
    save(told);
}

void ResultsJournal::pruneBefore(const QDateTime &before)
{
    if (!m_fileOpen)
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM entries WHERE state NOT IN (?, ?) AND absorbs_resend = 0 AND arrived < ?"));
    query.addBindValue(entryStateText(EntryState::Waiting));
    query.addBindValue(entryStateText(EntryState::Committing));
    query.addBindValue(timeText(before));
    exec(query);
}
