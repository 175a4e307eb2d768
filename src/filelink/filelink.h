#pragma once

#include "activityseverity.h"
#include "translatabletext.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

class CompetitionSelection;
class QFileSystemWatcher;
class QTimer;
class ResultsStorage;
class StatementRunner;

// The link to the timing system through a shared folder. Writes the start
// lists (lynx.sch, lynx.evt, lynx.ppl) for the chosen competition and session
// and writes them again when the database changes; reads every results file
// (.lif) the timing system saves there and hands its heat to the results
// storage, which keeps it in the journal like results from the line.
//
// The folder's files belong to the timing system: the link never moves,
// renames or deletes one. A results file counts once its size and time have
// not changed for a moment (it may be written in pieces, or copied over a
// network share); it is read again only when its content changes, also
// across restarts (what was read is remembered in the state file): the same
// file again stores nothing, a corrected file is stored again as a heat sent
// again.
//
// Lives on the thread of the database connection (the storage's and the
// engine's), so neither a window nor the serial line waits on the folder or
// the database.
class FileLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileLink)

public:
    // How often the start lists are compared with the database, the folder
    // scanned (network shares do not always tell of changes), and how long a
    // results file must stay unchanged before it is read.
    static constexpr int kStartListCheckMs = 5000;
    static constexpr int kStartListRetryMs = 30000; // while the database does not answer
    static constexpr int kScanMs = 2000;
    static constexpr int kSettleMs = 1000;

    FileLink(ResultsStorage *results, StatementRunner *runner, const CompetitionSelection *selection,
             QObject *parent = nullptr);
    ~FileLink() override;

    // Where the link remembers which results files it has read; the default
    // is beside the results journal. Before setFolder().
    void setStateFile(const QString &filePath);
    static QString defaultStateFile();
    // Starts the link on a folder (empty: stops it). From any thread; takes
    // effect on the link's own.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

public Q_SLOTS:
    // Writes the start lists that differ from what the database says now.
    void checkStartLists();
    // Looks for results files that are new or changed and settled.
    void scanFolder();

Q_SIGNALS:
    // A line for the operator's activity list.
    void activity(const TranslatableText &text, ActivitySeverity severity);
    // The start lists were written (heats: how many they hold).
    void startListsWritten(int heats);
    // A results file was read and handed on (or refused as unreadable).
    void resultsFileRead(const QString &fileName);
    // A results file changed on disk (touched, copied again) but holds what
    // was read before: nothing is stored.
    void resultsFileUnchanged(const QString &fileName);

private:
    struct Sighting
    {
        qint64 size = -1;
        QDateTime modified;
        QElapsedTimer unchangedFor;
        bool handled = false; // read (or found unchanged) since it last changed
    };

    void start();
    void stop();
    bool folderReachable();
    bool writeIfChanged(const QString &fileName, const QByteArray &content, bool &written);
    void considerFile(const QString &fileName, qint64 size, const QDateTime &modified);
    // False when the file has to be read again later.
    bool takeFile(const QString &fileName, const QByteArray &content);
    void lookAgainIn(int ms);
    void remember(const QString &fileName, const QByteArray &fingerprint);
    void loadState();
    void saveState();
    QString stateKey(const QString &fileName) const;

    ResultsStorage *m_results = nullptr;
    StatementRunner *m_runner = nullptr;
    const CompetitionSelection *m_selection = nullptr;
    QString m_folder;
    QString m_stateFile;
    QFileSystemWatcher *m_watcher = nullptr; // child, while a folder is set
    QTimer *m_startListTimer = nullptr;      // child
    QTimer *m_scanTimer = nullptr;           // child
    QTimer *m_soonTimer = nullptr;           // child, single shot: a scan after the watcher spoke
    bool m_reachable = true;
    bool m_toldNoCompetition = false;
    bool m_toldStartListsFailed = false;
    QHash<QString, Sighting> m_sightings;   // results file name -> how it last looked
    QHash<QString, QByteArray> m_taken;      // state key -> fingerprint of the content read
};
