#include "bridge.h"

#include "bridgeworker.h"
#include "discovery/discoveryprotocol.h"
#include "discovery/pulserelay.h"
#include "discovery/serverdiscovery.h"
#include "filelink/filelink.h"
#include "logging.h"
#include "protocol/dispatcher.h"
#include "protocol/hytekengine.h"
#include "protocol/packet.h"
#include "serial/serialcomthread.h"
#include "serial/serialportlistmodel.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QTime>

Bridge::Bridge(QObject *parent)
    : QObject(parent)
    , m_discoveryExponent(drawDiscoveryExponent())
{
    qRegisterMetaType<QMap<int, QString>>();
    m_relay = new PulseRelay(this);
    m_discovery = new ServerDiscovery(m_discoveryExponent, m_relay, this);
    connect(m_discovery, &ServerDiscovery::serverAnswered, this, &Bridge::onServerAnswered);
    m_serversModel.setServerTable(&m_serverTable);

    m_serial = new SerialComThread(this);
    connect(m_serial, &SerialComThread::serial_port_opened, this, &Bridge::onSerialPortOpened);
    m_serial->start(QThread::InheritPriority);

    startWorkers();
}

Bridge::~Bridge()
{
    // The line first: no request may reach an engine that is going away.
    delete m_serial;
    m_serial = nullptr;
    stopWorkers();
}

// One value per run, from 1 to 6, seeded by the seconds since midnight.
int Bridge::drawDiscoveryExponent()
{
    const int secondsSinceMidnight = QTime(0, 0, 0, 0).secsTo(QTime::currentTime());
    QRandomGenerator generator(static_cast<quint32>(secondsSinceMidnight));
    return static_cast<int>(generator.generate() % 6) + 1;
}

namespace {

// The worker is deleted on its own thread once the loop has ended, so its
// connection is closed by the thread that opened it.
void moveToOwnThread(QObject *worker, WorkerThread &thread, const QString &name)
{
    thread.setObjectName(name);
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
}

} // namespace

void Bridge::startWorkers()
{
    m_engineWorker = new EngineWorker(&m_selection);
    moveToOwnThread(m_engineWorker, m_engineThread, QStringLiteral("velmora-engine"));
    // Across threads, so queued: requests wait in the engine's queue, replies
    // in this thread's, and neither thread waits for the other.
    connect(m_serial, &SerialComThread::new_packet, this, &Bridge::onPacket);
    connect(m_engineWorker, &EngineWorker::replies, this, &Bridge::onReply);
    connect(m_engineWorker, &EngineWorker::requestSkipped, this, &Bridge::onRequestSkipped);
    connect(m_engineWorker->engine(), &HytekEngine::commandHandled, this, &Bridge::commandHandled);
    connect(m_engineWorker->engine(), &HytekEngine::commandOutcome, &m_activity, &ActivityFeed::onCommandOutcome);
    connect(m_engineWorker, &EngineWorker::databaseReachable, &m_activity, &ActivityFeed::onDatabaseReachable);
    connect(m_engineWorker, &EngineWorker::databaseRefused, &m_activity, &ActivityFeed::onDatabaseRefused);
    const ResultsStorage *results = m_engineWorker->results();
    connect(results, &ResultsStorage::outcome, &m_activity, &ActivityFeed::onCommandOutcome);
    connect(results, &ResultsStorage::waitingHeatsChanged, &m_activity, &ActivityFeed::onWaitingHeatsChanged);
    connect(results, &ResultsStorage::heatStoredLater, &m_activity, &ActivityFeed::onHeatStoredLater);
    connect(results, &ResultsStorage::heatStored, &m_activity, &ActivityFeed::onHeatStored);
    connect(results, &ResultsStorage::resultLineUnmatched, &m_activity, &ActivityFeed::onResultLineUnmatched);
    connect(results, &ResultsStorage::waitingElsewhereChanged, &m_activity, &ActivityFeed::onWaitingElsewhereChanged);
    connect(results, &ResultsStorage::journalHeldInMemoryChanged, &m_activity, &ActivityFeed::onJournalHeldInMemory);
    connect(results, &ResultsStorage::journalProblem, &m_activity, &ActivityFeed::onJournalProblem);
    connect(m_engineWorker->fileLink(), &FileLink::activity, &m_activity, &ActivityFeed::note);

    m_catalogWorker = new CatalogWorker;
    moveToOwnThread(m_catalogWorker, m_catalogThread, QStringLiteral("velmora-lists"));
    connect(m_catalogWorker, &CatalogWorker::competitionsLoaded, this, &Bridge::competitionsLoaded);
    connect(m_catalogWorker, &CatalogWorker::sessionsLoaded, this, &Bridge::sessionsLoaded);
    connect(m_catalogWorker, &CatalogWorker::databaseReachable, &m_activity, &ActivityFeed::onDatabaseReachable);
    connect(m_catalogWorker, &CatalogWorker::databaseRefused, &m_activity, &ActivityFeed::onDatabaseRefused);

    m_engineThread.start();
    m_catalogThread.start();
}

void Bridge::stopWorkers()
{
    if (!m_engineWorker)
        return;
    m_engineWorker->engine()->disconnect(this);
    m_engineWorker->disconnect(this);
    m_engineWorker->engine()->disconnect(&m_activity);
    m_engineWorker->fileLink()->disconnect(&m_activity);
    m_engineWorker->disconnect(&m_activity);
    m_catalogWorker->disconnect(this);
    m_catalogWorker->disconnect(&m_activity);
    // Neither waits out a server that does not answer: what is under way is
    // cancelled, nothing new begins (results wait in the journal), and each
    // thread closes its connection as its worker is deleted there.
    m_engineWorker->abandonDatabase();
    m_catalogWorker->abandonDatabase();
    // Both at once: the two waits overlap instead of adding up. Requests
    // still queued fail at once on the abandoned connection or are dropped
    // with the loop; an attempt under way ends within the connection
    // time-out, a statement under way is cancelled.
    m_engineThread.quit();
    m_catalogThread.quit();
    m_engineThread.end();
    m_catalogThread.end();
    m_engineWorker = nullptr;
    m_catalogWorker = nullptr;
}

HytekEngine *Bridge::engine() const
{
    return m_engineWorker ? m_engineWorker->engine() : nullptr;
}

// The storage opens the file on its own thread.
void Bridge::useResultsJournal(const QString &filePath)
{
    m_journalPath = filePath;
    if (m_engineWorker)
        m_engineWorker->results()->useJournal(filePath);
}

FileLink *Bridge::fileLink() const
{
    return m_engineWorker ? m_engineWorker->fileLink() : nullptr;
}

// The link starts on the engine's thread.
void Bridge::useLynxFolder(const QString &folder)
{
    FileLink *link = fileLink();
    if (!link || folder == m_lynxFolder)
        return;
    m_lynxFolder = folder;
    const QString stateFile = m_journalPath.isEmpty()
        ? QString()
        : QFileInfo(m_journalPath).absolutePath() + QStringLiteral("/lynx-files-read.txt");
    QMetaObject::invokeMethod(link, [link, folder, stateFile] {
        link->setStateFile(stateFile.isEmpty() ? FileLink::defaultStateFile() : stateFile);
        link->setFolder(folder);
    }, Qt::QueuedConnection);
}

// Another competition or session: its start lists go into the folder at
// once rather than at the next check.
void Bridge::startListsMayHaveChanged()
{
    if (FileLink *link = fileLink(); link && !m_lynxFolder.isEmpty())
        QMetaObject::invokeMethod(link, &FileLink::checkStartLists, Qt::QueuedConnection);
}

void Bridge::handleCommand(const QByteArray &packet)
{
    onPacket(packet);
}

void Bridge::setReplyDeadline(int seconds)
{
    m_replyDeadlineSeconds = qMax(1, seconds);
}

void Bridge::onPacket(const QByteArray &packet)
{
    if (answerAtOnce(packet) || !m_engineWorker)
        return;
    RequestStamp stamp;
    QString data;
    HytekPacket::splitRequest(packet, stamp.command, data);
    stamp.lineNumber = m_lineNumber;
    stamp.arrival.start();
    stamp.replyDeadlineMs = qint64(m_replyDeadlineSeconds) * 1000;
    QMetaObject::invokeMethod(
        m_engineWorker, [worker = m_engineWorker, packet, stamp] { worker->handleRequest(packet, stamp); },
        Qt::QueuedConnection);
}

// Not queued behind the requests that wait on the database.
bool Bridge::answerAtOnce(const QByteArray &packet)
{
    const std::optional<HytekDispatch::ImmediateReply> immediate = HytekDispatch::replyWithoutDatabase(packet);
    if (!immediate)
        return false;
    if (m_serial)
        m_serial->writePacket(immediate->packet);
    Q_EMIT commandHandled(immediate->command);
    return true;
}

// The operator may have switched the line while the request waited on the
// database: its reply is not for whoever is on the new line. Nor is a reply
// past its deadline for the timing system, which has asked something else
// since.
void Bridge::onReply(const QByteArray &packet, const RequestStamp &stamp)
{
    if (!m_serial || stamp.lineNumber != m_lineNumber)
        return;
    if (stamp.isPastDeadline()) {
        qCWarning(lcProtocol).nospace().noquote() << stamp.command << " request " << stamp.ageMs()
                                                  << " ms old, past the reply deadline of " << stamp.replyDeadlineMs
                                                  << " ms: reply not sent";
        m_activity.note(trLater("Bridge", "Reply to %1 not sent: the request is %2 s old")
                            .arg(stamp.command, stamp.ageMs() / 1000),
                        ActivitySeverity::Warning);
        return;
    }
    m_serial->writePacket(packet);
    // Results answered as stored count as told only now.
    QMetaObject::invokeMethod(
        m_engineWorker, [worker = m_engineWorker, number = stamp.replyNumber] { worker->engine()->replyWritten(number); },
        Qt::QueuedConnection);
}

void Bridge::onRequestSkipped(const RequestStamp &stamp)
{
    m_activity.note(
        trLater("Bridge", "%1 not answered: the request is %2 s old").arg(stamp.command, stamp.ageMs() / 1000),
        ActivitySeverity::Warning);
    Q_EMIT commandHandled(stamp.command);
}

void Bridge::waitForWorker()
{
    if (!m_engineWorker)
        return;
    QMetaObject::invokeMethod(m_engineWorker, [] {}, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(m_catalogWorker, [] {}, Qt::BlockingQueuedConnection);
}

// --- Serial line -------------------------------------------------------------

QStringList Bridge::portCandidates(const QStringList &firstPorts)
{
    QStringList ports = firstPorts;
    ports += SerialPortListModel::availablePortNames();
    ports.removeDuplicates();
    return ports;
}

void Bridge::openPort(const QString &portName)
{
    if (!m_serial)
        return;
    m_portName = portName;
    ++m_lineNumber;
    const QScopedValueRollback<bool> opening(m_opening, true);
    m_serial->openPort(portName, SerialComThread::kDefaultBaudRate);
}

bool Bridge::isPortOpen() const
{
    return m_serial && m_serial->isPortOpen();
}

void Bridge::onSerialPortOpened(bool open)
{
    m_activity.onSerialPortOpened(m_portName, open);
    if (open)
        Q_EMIT portOpened(m_portName);
    else if (m_opening)
        Q_EMIT portFailed(m_portName);
    else
        Q_EMIT portLost(m_portName);
}

// --- Database servers ----------------------------------------------------------

void Bridge::startServerDiscovery()
{
    m_discovery->startServerDiscovery();
}

void Bridge::onServerAnswered(quint32 address, const QString &descriptor)
{
    m_serversModel.addServer(address, descriptor);
    Q_EMIT serverAnswered(address, descriptor);
}

void Bridge::chooseServer(quint32 address)
{
    const ServerLogin login = loginFromDescriptor(m_serversModel.descriptorFor(address));
    DatabaseSettings settings;
    settings.hostName = hostText(address);
    // Every server choice starts from the family's database name.
    settings.databaseName = QStringLiteral("velmora");
    settings.userName = login.userName;
    settings.password = login.password;
    settings.port = login.port;
    chooseServerSettings(settings, displayNameFromDescriptor(m_serversModel.descriptorFor(address)));
    Q_EMIT serverChosen(address);
}

void Bridge::chooseNamedServer(const NamedServer &server)
{
    DatabaseSettings settings;
    settings.hostName = server.host;
    settings.port = server.port;
    settings.userName = server.userName;
    settings.password = server.password;
    settings.databaseName = server.databaseName;
    chooseServerSettings(settings, server.displayName());
}

void Bridge::setConnectionSecurity(const QString &sslMode, const QString &sslRootCert)
{
    m_sslMode = sslMode;
    m_sslRootCert = sslRootCert;
}

void Bridge::chooseServerSettings(const DatabaseSettings &chosen, const QString &displayName)
{
    DatabaseSettings settings = chosen;
    if (!m_sslMode.isEmpty())
        settings.sslMode = m_sslMode;
    if (!m_sslRootCert.isEmpty())
        settings.sslRootCert = m_sslRootCert;
    m_serverChosen = true;
    const QString serverName = displayName.isEmpty()
        ? NamedServer{settings.hostName, settings.port, {}, {}, {}}.displayName()
        : displayName;
    m_activity.onServerChosen(serverName);
    // The settings are in place at once; connecting waits on the workers.
    m_databaseSettings = settings;
    QMetaObject::invokeMethod(m_engineWorker, [worker = m_engineWorker, settings, serverName] {
        worker->useServer(settings, serverName);
    }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_catalogWorker, [worker = m_catalogWorker, settings] {
        worker->useServer(settings);
    }, Qt::QueuedConnection);
    // Results that waited for a database may go in now.
    QMetaObject::invokeMethod(m_engineWorker->results(), &ResultsStorage::replayJournalSoon, Qt::QueuedConnection);
    loadCompetitions();
}

void Bridge::loadCompetitions()
{
    QMetaObject::invokeMethod(m_catalogWorker, &CatalogWorker::loadCompetitions, Qt::QueuedConnection);
}

void Bridge::loadSessions(int competitionId, const QString &allSessionsText)
{
    QMetaObject::invokeMethod(
        m_catalogWorker, [worker = m_catalogWorker, competitionId, allSessionsText] {
            worker->loadSessions(competitionId, allSessionsText);
        },
        Qt::QueuedConnection);
}

// --- Choice --------------------------------------------------------------------

void Bridge::chooseCompetition(int competitionId)
{
    if (competitionId != m_selection.currentCompetitionId())
        m_selection.setSessionId(0);
    m_selection.setCompetitionId(competitionId);
    startListsMayHaveChanged();
}

void Bridge::chooseSession(int sessionId)
{
    m_selection.setSessionId(sessionId);
    startListsMayHaveChanged();
}
