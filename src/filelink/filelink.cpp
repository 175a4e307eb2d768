#include "filelink.h"

#include "database/competitionselection.h"
#include "journal/resultsjournal.h"
#include "liffile.h"
#include "logging.h"
#include "lynxstartlists.h"
#include "results/resultsstorage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace {

QByteArray fingerprintOf(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

bool isResultsFile(const QFileInfo &info)
{
    return info.isFile() && info.suffix().compare(QLatin1String("lif"), Qt::CaseInsensitive) == 0;
}

} // namespace

FileLink::FileLink(ResultsStorage *results, StatementRunner *runner, const CompetitionSelection *selection,
                   QObject *parent)
    : QObject(parent)
    , m_results(results)
    , m_runner(runner)
    , m_selection(selection)
{
    m_results->setReader(ResultsOrigin::ResultsFile, [](const QByteArray &content) {
        return LifFile::heatResults(LifFile::read(content));
    });
}

FileLink::~FileLink() = default;

QString FileLink::defaultStateFile()
{
    return QFileInfo(ResultsJournal::defaultFilePath()).absolutePath() + QStringLiteral("/lynx-files-read.txt");
}

void FileLink::setStateFile(const QString &filePath)
{
    m_stateFile = filePath;
}

void FileLink::setFolder(const QString &folder)
{
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, [this, folder] { setFolder(folder); }, Qt::QueuedConnection);
        return;
    }
    stop();
    m_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    if (!m_folder.isEmpty())
        start();
}

// Timers and the watcher are made here, on the link's own thread.
void FileLink::start()
{
    if (m_stateFile.isEmpty())
        m_stateFile = defaultStateFile();
    loadState();
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { lookAgainIn(100); });
    m_soonTimer = new QTimer(this);
    m_soonTimer->setSingleShot(true);
    m_soonTimer->setInterval(kSettleMs);
    connect(m_soonTimer, &QTimer::timeout, this, &FileLink::scanFolder);
    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(kScanMs);
    connect(m_scanTimer, &QTimer::timeout, this, &FileLink::scanFolder);
    m_startListTimer = new QTimer(this);
    m_startListTimer->setInterval(kStartListCheckMs);
    connect(m_startListTimer, &QTimer::timeout, this, &FileLink::checkStartLists);
    m_reachable = true;
    m_toldNoCompetition = false;
    m_toldStartListsFailed = false;
    qCInfo(lcBridge).noquote() << "file link on folder" << m_folder;
    Q_EMIT activity(trLater("FileLink", "Lynx folder: %1").arg(QDir::toNativeSeparators(m_folder)), ActivitySeverity::Info);
    if (folderReachable())
        m_watcher->addPath(m_folder);
    m_scanTimer->start();
    m_startListTimer->start();
    QTimer::singleShot(0, this, [this] {
        checkStartLists();
        scanFolder();
    });
}

void FileLink::stop()
{
    delete m_watcher;
    delete m_soonTimer;
    delete m_scanTimer;
    delete m_startListTimer;
    m_watcher = nullptr;
    m_soonTimer = nullptr;
    m_scanTimer = nullptr;
    m_startListTimer = nullptr;
    m_sightings.clear();
}

// A network share may drop away and come back: told once each way, and
// watched again once it is back.
bool FileLink::folderReachable()
{
    const bool reachable = QFileInfo(m_folder).isDir();
    if (reachable == m_reachable)
        return reachable;
    m_reachable = reachable;
    if (!reachable) {
        qCWarning(lcBridge).noquote() << "lynx folder" << m_folder << "is not reachable";
        Q_EMIT activity(trLater("FileLink", "Lynx folder %1 is not reachable").arg(QDir::toNativeSeparators(m_folder)),
                        ActivitySeverity::Warning);
        m_sightings.clear();
    } else {
        qCInfo(lcBridge).noquote() << "lynx folder" << m_folder << "is reachable again";
        Q_EMIT activity(trLater("FileLink", "Lynx folder %1 is reachable again").arg(QDir::toNativeSeparators(m_folder)),
                        ActivitySeverity::Info);
        if (m_watcher)
            m_watcher->addPath(m_folder);
    }
    return reachable;
}

void FileLink::checkStartLists()
{
    if (m_folder.isEmpty() || !m_selection || m_selection->currentCompetitionId() == 0 || !folderReachable())
        return;
    const LynxStartLists lists = LynxStartListFiles::load(*m_runner, *m_selection);
    if (!lists.loaded) {
        if (!m_toldStartListsFailed)
            Q_EMIT activity(trLater("FileLink", "Start lists not written: the database did not answer"), ActivitySeverity::Warning);
        m_toldStartListsFailed = true;
        // Each try may wait for a connection attempt on the engine's thread,
        // which the serial line needs too: less often while the server is away.
        m_startListTimer->setInterval(kStartListRetryMs);
        return;
    }
    m_toldStartListsFailed = false;
    m_startListTimer->setInterval(kStartListCheckMs);
    bool written = false;
    // The schedule last: once it names a heat, its start list is there.
    const bool ok = writeIfChanged(LynxStartListFiles::kPeopleFile, LynxStartListFiles::peopleText(lists.heats), written)
        && writeIfChanged(LynxStartListFiles::kEventsFile, LynxStartListFiles::eventsText(lists.heats), written)
        && writeIfChanged(LynxStartListFiles::kScheduleFile, LynxStartListFiles::scheduleText(lists.heats), written);
    if (!ok || !written)
        return;
    qCInfo(lcBridge).nospace() << "start lists written to " << m_folder << ": " << lists.heats.size() << " heats";
    Q_EMIT activity(lists.heats.size() == 1 ? trLater("FileLink", "Start lists written: 1 heat")
                                            : trLater("FileLink", "Start lists written: %1 heats").arg(lists.heats.size()),
                    ActivitySeverity::Info);
    Q_EMIT startListsWritten(int(lists.heats.size()));
}

// Compared with the file as it is, not with what was written last: a
// folder that came back empty, or a file someone edited, is written anew.
// Written beside and renamed, so the timing system never reads half a file.
bool FileLink::writeIfChanged(const QString &fileName, const QByteArray &content, bool &written)
{
    const QString path = QDir(m_folder).filePath(fileName);
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.size() == content.size() && current.readAll() == content)
        return true;
    current.close();
    QSaveFile file(path);
    // The timing system reads them, often as another user or over a share:
    // readable by all whatever the program's own umask, which keeps the
    // journal and log to itself.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther)
        || file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcBridge).noquote() << "cannot write" << path << ":" << file.errorString();
        Q_EMIT activity(trLater("FileLink", "Start list file %1 not written: %2").arg(fileName, file.errorString()),
                        ActivitySeverity::Warning);
        return false;
    }
    written = true;
    return true;
}

void FileLink::scanFolder()
{
    if (m_folder.isEmpty() || !folderReachable())
        return;
    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QSet<QString> present;
    for (const QFileInfo &info : entries) {
        if (!isResultsFile(info))
            continue;
        present.insert(info.fileName());
        considerFile(info.fileName(), info.size(), info.lastModified());
    }
    for (auto it = m_sightings.begin(); it != m_sightings.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_sightings.erase(it);
    }
}

// Read once its size and time have held still for kSettleMs, and taken
// only when they held still while it was read.
void FileLink::considerFile(const QString &fileName, qint64 size, const QDateTime &modified)
{
    Sighting &seen = m_sightings[fileName];
    if (seen.size != size || seen.modified != modified) {
        seen.size = size;
        seen.modified = modified;
        seen.unchangedFor.start();
        seen.handled = false;
    }
    if (seen.handled)
        return;
    if (seen.unchangedFor.elapsed() < kSettleMs) {
        // Looked at again once it may have settled, without waiting for the next scan.
        lookAgainIn(kSettleMs - int(seen.unchangedFor.elapsed()) + 50);
        return;
    }

    const QString path = QDir(m_folder).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // the timing system may hold it open for writing; the next scan tries again
    const QByteArray content = file.read(LifFile::kLargestFile + 1);
    file.close();
    const QFileInfo after(path);
    if (after.size() != size || after.lastModified() != modified)
        return; // changed under the read: it settles first
    if (m_taken.value(stateKey(fileName)) == fingerprintOf(content)) {
        seen.handled = true;
        qCDebug(lcBridge).noquote() << "results file" << fileName << "unchanged since it was read";
        Q_EMIT resultsFileUnchanged(fileName);
        return;
    }
    seen.handled = takeFile(fileName, content);
}

void FileLink::lookAgainIn(int ms)
{
    if (m_soonTimer && (!m_soonTimer->isActive() || m_soonTimer->remainingTime() > ms))
        m_soonTimer->start(ms);
}

bool FileLink::takeFile(const QString &fileName, const QByteArray &content)
{
    const LifResults lif = LifFile::read(content);
    if (!lif.readable) {
        const TranslatableText problem = TranslatableText::marked("LynxFiles", lif.problem);
        const TranslatableText where =
            lif.problemLine > 0 ? trLater("FileLink", "line %1: %2").arg(lif.problemLine, problem) : problem;
        qCWarning(lcBridge).noquote() << "results file" << fileName << "not read:" << where;
        Q_EMIT activity(trLater("FileLink", "Results file %1 not read: %2").arg(fileName, where), ActivitySeverity::Warning);
        remember(fileName, fingerprintOf(content));
        Q_EMIT resultsFileRead(fileName);
        return true;
    }
    // Without a competition the results would be kept for nothing: the file
    // waits, and is read once one is chosen.
    if (!m_selection || m_selection->currentCompetitionId() == 0) {
        if (!m_toldNoCompetition)
            Q_EMIT activity(trLater("FileLink", "Results %1 from %2: no competition chosen, read once one is")
                                .arg(heatText(lif.eventNumber, lif.roundNumber, lif.heatNumber), fileName),
                            ActivitySeverity::Warning);
        m_toldNoCompetition = true;
        return false;
    }
    m_toldNoCompetition = false;
    qCInfo(lcBridge).noquote() << "results file" << fileName << "read:" << lif.runners.size() << "runners";
    // Kept in the journal before the storage returns; only then is the file
    // taken as read, so a stop in between reads it again (and the journal
    // does not store an identical heat twice).
    const ResultsStorage::Stored stored =
        m_results->store({ResultsOrigin::ResultsFile, content, LifFile::heatResults(lif), fileName});
    // Without a journal nothing keeps what the database could not take: the
    // file is read again at the next start (or when it changes).
    // The entry's claim on an identical copy is never given up here: the
    // same file read again (under another name, or after what was read was
    // forgotten) is the same heat, until a newer one of it is stored.
    if (stored.inDatabase || m_results->journal())
        remember(fileName, fingerprintOf(content));
    Q_EMIT resultsFileRead(fileName);
    return true;
}

QString FileLink::stateKey(const QString &fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

void FileLink::remember(const QString &fileName, const QByteArray &fingerprint)
{
    m_taken.insert(stateKey(fileName), fingerprint);
    saveState();
}

// One line per file read: its fingerprint, a tab, its path.
void FileLink::loadState()
{
    m_taken.clear();
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            m_taken.insert(QString::fromUtf8(line.mid(tab + 1)), line.left(tab));
    }
}

void FileLink::saveState()
{
    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcBridge).noquote() << "cannot keep which results files were read in" << m_stateFile;
        return;
    }
    for (auto it = m_taken.cbegin(); it != m_taken.cend(); ++it)
        file.write(it.value() + '\t' + it.key().toUtf8() + '\n');
    if (!file.commit())
        qCWarning(lcBridge).noquote() << "cannot keep which results files were read in" << m_stateFile << ":"
                                      << file.errorString();
}
