#include "resultsjournal.h"

#include "logging.h"
#include "platform/files.h"
#include "programfolders.h"
#include "writeaheadlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

ResultsJournal::ResultsJournal(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_file(filePath)
{
    // Heats may wait for hours with nothing arriving: a file that goes away
    // meanwhile, or one that can be written again, must not wait for the
    // next write.
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(kWatchIntervalMs);
    connect(m_watchTimer, &QTimer::timeout, this, &ResultsJournal::retrySaving);
}

ResultsJournal::~ResultsJournal() = default;

QString ResultsJournal::defaultFilePath()
{
    return ProgramFolders::stateFolder() + QStringLiteral("/results-journal.sqlite");
}

bool ResultsJournal::isAvailable()
{
    openOnce();
    return m_file.isOpen() && m_unsaved.isEmpty();
}

void ResultsJournal::openOnce()
{
    if (m_tried)
        return;
    m_tried = true;
    m_watchTimer->start();
    open();
}

// --- The file ------------------------------------------------------------------

bool ResultsJournal::open()
{
    if (filePath().isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(filePath()).absolutePath())) {
        reportUnwritable(trLater("ResultsJournal", "Results journal %1 cannot be used: its folder cannot be made; results that "
                                                    "cannot be stored at once are held in memory only")
                             .arg(filePath()));
        return false;
    }
    if (!m_checkedLog) {
        // Only a log left by an earlier run: from now on the log is ours.
        m_checkedLog = true;
        keepDamagedLogAside();
    }
    const JournalFile::Check check = m_file.open();
    if (check == JournalFile::Check::Ok)
        return adoptOpenedFile();
    m_file.close();
    if (check == JournalFile::Check::Damaged) {
        recoverFromDamagedFile();
        if (m_file.open() == JournalFile::Check::Ok && m_file.prepare()) {
            m_rowsIdentity = m_file.identity();
            m_rowOf.clear();
            // What was recovered goes into the new file at once.
            for (const qint64 id : QList<qint64>(m_unsaved)) {
                if (JournalEntry *entry = find(id); entry && writeEntry(*entry))
                    markUnsaved(id, false);
            }
            checkpointSoon();
            return true;
        }
        m_file.close();
    }
    if (!m_readUnwritableFile && QFileInfo::exists(filePath())) {
        m_readUnwritableFile = true;
        holdWaitingEntriesOfUnwritableFile();
    }
    reportUnwritable();
    return false;
}

bool ResultsJournal::adoptOpenedFile()
{
    // Rows read earlier are those of this file only if it is the same file.
    if (m_file.identity() != m_rowsIdentity) {
        m_rowOf.clear();
        markAllUnsaved();
    }
    m_rowsIdentity = m_file.identity();
    // Read all the same: what waits in it is stored, its progress held in memory.
    if (!m_file.prepare())
        reportUnwritable();
    keepEntriesOf(m_file.pendingRows(), true);
    m_file.pruneBefore(QDateTime::currentDateTimeUtc().addDays(-kKeepDays));
    checkpointSoon();
    return true;
}

// Entries read from a file get this run's ids; a row read earlier (while the
// file could not be written) is held already.
void ResultsJournal::keepEntriesOf(const QList<JournalFile::Row> &rows, bool rowsInOpenFile)
{
    const QList<qint64> known = m_rowOf.values();
    for (const auto &[row, read] : rows) {
        if (rowsInOpenFile && known.contains(row))
            continue;
        JournalEntry entry = read;
        entry.id = ++m_lastId;
        if (rowsInOpenFile)
            m_rowOf.insert(entry.id, row);
        m_entries.append(entry);
    }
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
              .arg(filePath());
    qCWarning(lcJournal).noquote() << said;
    if (m_unsaved.isEmpty())
        Q_EMIT problem(said);
}

// A journal on a read-only filesystem: what waits in it is stored all the
// same, its progress held in memory (and the operator alarmed) until the file
// can be written.
void ResultsJournal::holdWaitingEntriesOfUnwritableFile()
{
    const JournalFile::ReadBack back = JournalFile::readWaiting(filePath());
    for (const auto &[row, read] : back.rows) {
        JournalEntry entry = read;
        entry.id = ++m_lastId;
        m_rowOf.insert(entry.id, row);
        m_entries.append(entry);
        m_unsaved.append(entry.id);
    }
    m_rowsIdentity = Files::identityOf(filePath());
}

// What can still be read of the waiting entries of a damaged file goes into a
// new one; the damaged file is moved aside.
void ResultsJournal::recoverFromDamagedFile()
{
    const JournalFile::ReadBack back = JournalFile::readWaiting(filePath());
    for (const auto &[row, read] : back.rows) {
        JournalEntry entry = read;
        entry.id = ++m_lastId;
        m_entries.append(entry);
        m_unsaved.append(entry.id);
    }
    const int recovered = int(back.rows.size());
    const bool moved = moveAside(QStringLiteral("damaged"));
    const TranslatableText movedText = moved ? trLater("ResultsJournal", ", moved aside") : TranslatableText();
    TranslatableText text;
    if (!back.readable)
        text = trLater("ResultsJournal", "Results journal damaged%1: the heats waiting in it could not be read").arg(movedText);
    else if (back.lost == 0)
        text = trLater("ResultsJournal", "Results journal damaged%1: %2 waiting heats recovered").arg(movedText, recovered);
    else
        text = trLater("ResultsJournal", "Results journal damaged%1: %2 waiting heats recovered, %3 could not be read")
                   .arg(movedText, recovered, back.lost);
    qCWarning(lcJournal).noquote() << filePath() << text;
    Q_EMIT problem(text);
}

// SQLite drops a write-ahead log it cannot read back, and with it whatever
// was not checkpointed into the file yet, without a word. Both files are
// copied aside as they are before SQLite opens them, and the operator told.
void ResultsJournal::keepDamagedLogAside()
{
    if (!WriteAheadLog::dropsCommittedFrames(filePath()))
        return;
    const QString aside = asideName(QStringLiteral("damaged-log"));
    const QString log = QStringLiteral("-wal");
    const bool kept = QFile::copy(filePath(), aside) && QFile::copy(filePath() + log, aside + log);
    const TranslatableText text = kept
        ? trLater("ResultsJournal", "Results journal %1: its write-ahead log is damaged, the heats written last may be missing from "
                                     "it; both files are kept as they were, as %2 and %2-wal")
              .arg(filePath(), aside)
        : trLater("ResultsJournal", "Results journal %1: its write-ahead log is damaged, the heats written last may be missing from "
                                     "it; the damaged files could not be copied aside")
              .arg(filePath());
    qCWarning(lcJournal).noquote() << text;
    Q_EMIT problem(text);
}

// A name beside the journal's, for a file of it that is kept aside.
QString ResultsJournal::asideName(const QString &suffix) const
{
    return QStringLiteral("%1.%2-%3")
        .arg(filePath(), suffix, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
}

bool ResultsJournal::moveAside(const QString &suffix)
{
    const QString aside = asideName(suffix);
    if (!QFile::rename(filePath(), aside))
        return false;
    // The log files belong to the file moved aside; a new file must not pick them up.
    for (const QString &logSuffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(filePath() + logSuffix))
            QFile::rename(filePath() + logSuffix, aside + logSuffix);
    }
    qCWarning(lcJournal).noquote() << "results journal" << filePath() << "moved aside as" << aside;
    return true;
}

// The file to write to: the open one while it is still the one at the path;
// otherwise a new one, which gets everything that still matters.
bool ResultsJournal::ensureFile()
{
    openOnce();
    if (m_file.isOpen() && m_file.stillInPlace())
        return true;
    if (m_file.isOpen())
        startAnewAfterReplacement();
    if (!m_file.isOpen())
        open();
    return m_file.isOpen();
}

void ResultsJournal::startAnewAfterReplacement()
{
    const auto waiting =
        std::count_if(m_entries.cbegin(), m_entries.cend(), [](const JournalEntry &e) { return e.isPending(); });
    const TranslatableText text = waiting == 1
        ? trLater("ResultsJournal", "Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting")
              .arg(filePath())
        : trLater("ResultsJournal", "Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting")
              .arg(filePath(), waiting);
    qCWarning(lcJournal).noquote() << text;
    Q_EMIT problem(text);
    m_file.close();
    if (QFileInfo::exists(filePath()))
        moveAside(QStringLiteral("replaced"));
    m_rowOf.clear();
    markAllUnsaved();
}

bool ResultsJournal::writeEntry(const JournalEntry &entry)
{
    const auto known = m_rowOf.constFind(entry.id);
    const std::optional<qint64> row =
        m_file.write(entry, known != m_rowOf.constEnd() ? std::optional<qint64>(*known) : std::nullopt);
    if (!row)
        return false;
    m_rowOf.insert(entry.id, *row);
    return true;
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

void ResultsJournal::markAllUnsaved()
{
    for (const JournalEntry &entry : std::as_const(m_entries))
        markUnsaved(entry.id, true);
}

void ResultsJournal::record(JournalEntry &entry)
{
    openOnce();
    entry.id = ++m_lastId;
    if (!entry.arrived.isValid())
        entry.arrived = QDateTime::currentDateTimeUtc();
    save(entry);
}

void ResultsJournal::save(const JournalEntry &entry)
{
    save(QList<JournalEntry>{entry});
}

void ResultsJournal::save(const QList<JournalEntry> &entries)
{
    for (const JournalEntry &entry : entries) {
        if (JournalEntry *kept = find(entry.id))
            *kept = entry;
        else
            m_entries.append(entry);
        markUnsaved(entry.id, true);
    }
    retrySaving();
}

// Also on the journal's timer: a file removed or replaced is made anew
// whether anything is to be written or not.
void ResultsJournal::retrySaving()
{
    const bool fileGone = m_file.isOpen() && !m_file.stillInPlace();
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
                m_file.close();
                break;
            }
            markUnsaved(id, false);
            wrote = true;
        }
        if (wrote && m_file.isOpen())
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
    QTimer::singleShot(0, this, [this] {
        m_checkpointDue = false;
        m_file.checkpoint();
    });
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
        qCInfo(lcJournal).noquote() << "results journal" << filePath() << "written again, nothing held in memory only";
    m_publishedHeldInMemory = count;
    Q_EMIT heldInMemoryChanged(count);
}

int ResultsJournal::heldInMemoryCount() const
{
    return int(m_unsaved.size());
}

QList<JournalEntry> ResultsJournal::entries()
{
    openOnce();
    return m_entries;
}

QList<JournalEntry> ResultsJournal::pendingEntries()
{
    openOnce();
    QList<JournalEntry> pending;
    for (const JournalEntry &entry : std::as_const(m_entries)) {
        if (entry.isPending())
            pending << entry;
    }
    return pending;
}

void ResultsJournal::pruneBefore(const QDateTime &before)
{
    m_file.pruneBefore(before);
}
