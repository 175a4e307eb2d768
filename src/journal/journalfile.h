#pragma once

#include "journalentry.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One journal file on disk: an SQLite database of entries and the states of
// their lines, in the layout every version of the program reads (columns
// later versions added are added to a file of an earlier one). It only reads
// and writes; what to do when the file is damaged, gone or cannot be written
// is the ResultsJournal's.
//
// Used from one thread, the one that opened it.
class JournalFile final
{
    Q_DISABLE_COPY_MOVE(JournalFile)

public:
    explicit JournalFile(const QString &path);
    ~JournalFile();

    QString path() const { return m_path; }

    enum class Check { Ok, Damaged, Unusable };
    // Opens the file (made when missing) and checks it.
    Check open();
    // Write-ahead log, a sync at every commit, the tables of this version.
    // False for a file that can be read but not written; it stays open and
    // what it holds can still be read.
    bool prepare();
    bool isOpen() const { return m_open; }
    void close();
    // Whether the file at the path is still the one that was opened (not
    // removed or replaced meanwhile).
    bool stillInPlace() const;
    // The identity of the file opened (see Files::identityOf).
    QByteArray identity() const { return m_identity; }

    struct Row
    {
        qint64 row = 0;
        JournalEntry entry; // id left 0: ids are given by whoever keeps the entries
    };
    // The entries still to be stored, and those that absorb a resend, in the
    // order they arrived.
    QList<Row> pendingRows();
    // Writes the entry into its row, or into a new one when row is empty;
    // gives the row it is in, nothing when the write failed (rolled back).
    std::optional<qint64> write(const JournalEntry &entry, std::optional<qint64> row);
    // Removes finished entries that arrived before the given time.
    void pruneBefore(const QDateTime &before);
    // Moves what was written from the write-ahead log into the file itself.
    void checkpoint();

    // The waiting entries of a file that cannot be opened for writing
    // (damaged, or on a read-only filesystem), read row by row past a
    // damaged index: every row that reads is kept.
    struct ReadBack
    {
        bool readable = false;
        int lost = 0;
        QList<Row> rows;
    };
    static ReadBack readWaiting(const QString &path);

private:
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_open = false;
    QByteArray m_identity;
};
