// The real program with its results journal: killed while a heat waits and
// started again on the same journal, and started on a journal file or folder
// it cannot use. The database is a real cluster that the discovery responder
// announces on loopback; the timing system plays on a pseudo-terminal.

#include "meetingfixture.h"
#include "pseudoterminal.h"
#include "stadiumresponder.h"
#include "testdatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);
const QString kResponder = QStringLiteral(VELMORA_DISCOVERY_RESPONDER);

QByteArray packet(const char *command, const QByteArray &data = {})
{
    return QByteArray("\x01") + command + '\x02' + data + '\x04';
}

// The reply's command and data, "none" when nothing came.
QByteArray ask(PseudoTerminal &line, const QByteArray &request, int timeoutMs = 10000)
{
    line.write(request);
    const QByteArray reply = line.read(timeoutMs, QByteArray("\x04"));
    if (!reply.startsWith('\x01') || !reply.endsWith('\x04'))
        return QByteArray("none");
    QByteArray body = reply.mid(1, reply.size() - 2);
    const qsizetype checksum = body.indexOf('\x03');
    if (checksum >= 0)
        body.truncate(checksum);
    return body.replace('\x02', ' ');
}

QByteArray resultsOfEight()
{
    QByteArray data = "3,1,2,x,x,+0.8M/S,x\r";
    for (int i = 1; i <= 8; ++i)
        data += QStringLiteral("%1,Runner,%2,Team,x,x,x,10.0%1\r").arg(QString::number(i), QString::number(300 + i)).toLatin1();
    return data;
}

int count(const QString &table)
{
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

} // namespace

class TestJournalProgram final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void heatWaitingWhenTheProgramIsKilledIsStoredOnceAfterItsRestart();
    void programStartsAndAnswersWithAJournalItCannotUse_data();
    void programStartsAndAnswersWithAJournalItCannotUse();

private:
    bool startProgram(const QString &journal);
    // Asks for the heat's start list until the program has found the server.
    bool waitUntilConnected();

    QTemporaryDir m_dir;
    QProcess m_responder;
    PseudoTerminal m_line;
    std::unique_ptr<QProcess> m_program;
};

void TestJournalProgram::initTestCase()
{
    QVERIFY(TestDatabase::available());
    QVERIFY(m_dir.isValid());
    QVERIFY(m_line.isValid());
    const QByteArray said = startStadiumResponder(m_responder, kResponder);
    QVERIFY2(said.contains("listening"), said.constData());
}

void TestJournalProgram::init()
{
    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    QVERIFY(meeting.competition != 0);
    meeting.addEightRunners();
}

void TestJournalProgram::cleanup()
{
    if (m_program) {
        m_program->kill();
        m_program->waitForFinished(5000);
        m_program.reset();
    }
    if (!TestDatabase::scalar(QStringLiteral("SELECT 1")).isValid())
        TestDatabase::cluster(QStringLiteral("start"));
}

void TestJournalProgram::cleanupTestCase()
{
    m_responder.kill();
    m_responder.waitForFinished(5000);
}

bool TestJournalProgram::startProgram(const QString &journal)
{
    m_program = std::make_unique<QProcess>();
    m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program->start(kProgram, {QStringLiteral("--port"), m_line.slavePath(), QStringLiteral("--journal"), journal});
    return m_program->waitForStarted(10000);
}

bool TestJournalProgram::waitUntilConnected()
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && m_program->state() == QProcess::Running) {
        if (ask(m_line, packet("SLM", "3,1,2,0,"), 1000).contains("\r0,308,"))
            return true;
        QTest::qWait(300);
    }
    return false;
}

void TestJournalProgram::heatWaitingWhenTheProgramIsKilledIsStoredOnceAfterItsRestart()
{
    const QString journal = m_dir.filePath(QStringLiteral("killed/results-journal.sqlite"));
    QVERIFY(startProgram(journal));
    QVERIFY(waitUntilConnected());

    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER NOK"));
    // No chance to tidy up: the heat is only in the journal file.
    QCOMPARE(::kill(static_cast<pid_t>(m_program->processId()), SIGKILL), 0);
    QVERIFY(m_program->waitForFinished(5000));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);

    QVERIFY(startProgram(journal));
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 8, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("whatishappening")), 1, 5000);
    // Stored once: nothing comes after it.
    QTest::qWait(3000);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
}

void TestJournalProgram::programStartsAndAnswersWithAJournalItCannotUse_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("damaged journal file: moved aside, a new one made") << QStringLiteral("damaged");
    QTest::newRow("journal folder that cannot be made: no journal") << QStringLiteral("folder");
}

void TestJournalProgram::programStartsAndAnswersWithAJournalItCannotUse()
{
    QFETCH(QString, kind);
    const QString base = m_dir.filePath(kind);
    QVERIFY(QDir().mkpath(base));
    QString journal;
    if (kind == QLatin1String("damaged")) {
        journal = base + QStringLiteral("/results-journal.sqlite");
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a journal\n").repeated(1000));
    } else {
        QFile file(base + QStringLiteral("/a-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        journal = base + QStringLiteral("/a-file/results-journal.sqlite");
    }

    QVERIFY(startProgram(journal));
    QVERIFY(waitUntilConnected());
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);

    if (kind == QLatin1String("damaged")) {
        QCOMPARE(QDir(base).entryList({QStringLiteral("results-journal.sqlite.damaged-*")}, QDir::Files).size(), 1);
        QFile fresh(journal);
        QVERIFY(fresh.open(QIODevice::ReadOnly));
        QVERIFY(fresh.read(16).startsWith("SQLite format 3"));
    }
}

QTEST_GUILESS_MAIN(TestJournalProgram)
#include "tst_journalprogram.moc"
