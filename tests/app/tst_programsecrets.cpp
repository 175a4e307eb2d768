// The real program's secrets and files: the database password from a file,
// from a systemd credential and (with a warning) from the command line, on a
// real cluster that asks for it (scram); TLS to a second cluster that serves
// a certificate made here with openssl (the right authority connects, a wrong
// one and "require" against a plain server are refused with a reason the
// official can act on), for a named and for a discovered server; the folders
// systemd hands a service; and the modes of every file the program makes, in
// the window and without it.

#include "programprocess.h"
#include "pseudoterminal.h"
#include "testdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);
const QString kResponder = QStringLiteral(VELMORA_DISCOVERY_RESPONDER);

QString serverOf(int port)
{
    return QStringLiteral("127.0.0.1:%1").arg(QString::number(port));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs a command to its end; false and its output as a warning when it fails.
bool run(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAll().constData());
        return false;
    }
    return true;
}

// The permission bits of a file or folder, as "0600"; "none" when it is missing.
QString modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    return QStringLiteral("0%1").arg(status.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

// A certificate authority of its own and a server certificate for 127.0.0.1
// signed by it, and a second authority that signed nothing of the server's:
// made by scripts/test-certificates.sh, beside the cluster script, which the
// Windows checks use as well.
struct TestCertificates
{
    QString rightAuthority;
    QString wrongAuthority;
    QString serverCertificate;
    QString serverKey;

    bool make(const QString &folder)
    {
        const auto file = [&folder](const char *name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
        rightAuthority = file("right-ca.crt");
        wrongAuthority = file("wrong-ca.crt");
        serverCertificate = file("server.crt");
        serverKey = file("server.key");
        const QString scripts = QFileInfo(qEnvironmentVariable("VELMORA_PG_CLUSTER")).absolutePath();
        return run(scripts + QStringLiteral("/test-certificates.sh"), {folder});
    }
};

const QByteArray kConnected = "Database connected";

} // namespace

class TestProgramSecrets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void passwordSources_data();
    void passwordSources();
    void passwordOnTheCommandLineIsWarnedAbout();
    void unreadablePasswordFileStopsTheStart();
    void tlsToANamedServer_data();
    void tlsToANamedServer();
    void tlsPolicyAppliesToADiscoveredServer_data();
    void tlsPolicyAppliesToADiscoveredServer();
    void serviceFoldersFromSystemd();
    void filesArePrivate_data();
    void filesArePrivate();

private:
    // Starts the program (headless unless told) on the pseudo-terminal, with
    // the journal and log in their default places, in `environment`.
    void start(const QStringList &arguments, const QProcessEnvironment &environment, bool headless = true);
    QProcessEnvironment freshEnvironment(const QString &name) const;
    void stop();

    QTemporaryDir m_dir;
    QTemporaryDir m_tlsCluster;
    int m_tlsPort = 0;
    TestCertificates m_certificates;
    PseudoTerminal m_line;
    std::unique_ptr<ProgramProcess> m_program;
};

void TestProgramSecrets::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(m_dir.isValid());
    QVERIFY(m_tlsCluster.isValid());
    QVERIFY(m_line.isValid());
    QVERIFY(m_certificates.make(m_dir.path()));
    // Each suite has a network namespace of its own: the next port is free.
    m_tlsPort = TestDatabase::port() + 1;
    const QString cluster = qEnvironmentVariable("VELMORA_PG_CLUSTER");
    QVERIFY(run(cluster, {QStringLiteral("create"), m_tlsCluster.path(), QString::number(m_tlsPort)}));
    QVERIFY(run(cluster, {QStringLiteral("tls"), m_tlsCluster.path(), m_certificates.serverCertificate,
                          m_certificates.serverKey}));
}

void TestProgramSecrets::cleanupTestCase()
{
    if (m_tlsPort != 0)
        run(qEnvironmentVariable("VELMORA_PG_CLUSTER"), {QStringLiteral("destroy"), m_tlsCluster.path()});
}

void TestProgramSecrets::init()
{
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (1, 'Meeting', '2026-06-01')")));
}

void TestProgramSecrets::cleanup()
{
    stop();
}

QProcessEnvironment TestProgramSecrets::freshEnvironment(const QString &name) const
{
    const QString home = QDir(m_dir.path()).filePath(name);
    QDir(home).removeRecursively();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    return environment;
}

void TestProgramSecrets::start(const QStringList &arguments, const QProcessEnvironment &environment, bool headless)
{
    stop();
    QStringList all{QStringLiteral("--port"), m_line.slavePath()};
    if (headless)
        all.append(QStringLiteral("--headless"));
    else
        all << QStringLiteral("-platform") << QStringLiteral("offscreen");
    m_program = std::make_unique<ProgramProcess>(kProgram, all + arguments, environment);
    QVERIFY(m_program->waitForStarted());
}

// Asked to end, as systemd stops a service, before the next start; killed
// when it does not.
void TestProgramSecrets::stop()
{
    if (!m_program)
        return;
    m_program->sendSignal(SIGTERM);
    m_program->waitForFinished(20000);
    m_program.reset();
}

// The test login's password is "wirf"; the cluster asks for it (scram) on TCP.
void TestProgramSecrets::passwordSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("file") << QStringLiteral("file") << QByteArray("wirf\n") << true;
    QTest::newRow("file, wrong password") << QStringLiteral("file") << QByteArray("worf\n") << false;
    QTest::newRow("credential") << QStringLiteral("credential") << QByteArray("wirf") << true;
    QTest::newRow("credential, wrong password") << QStringLiteral("credential") << QByteArray("worf\n") << false;
}

void TestProgramSecrets::passwordSources()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);
    QProcessEnvironment environment = freshEnvironment(QStringLiteral("password"));
    const QString credentials = QDir(m_dir.path()).filePath(QStringLiteral("credentials"));
    QVERIFY(QDir().mkpath(credentials));
    const QString file = source == QLatin1String("file") ? QDir(m_dir.path()).filePath(QStringLiteral("db-password.txt"))
                                                           : QDir(credentials).filePath(QStringLiteral("db-password"));
    QVERIFY(writeFile(file, password));
    QStringList arguments{QStringLiteral("--no-journal"), QStringLiteral("--server"), serverOf(TestDatabase::port())};
    if (source == QLatin1String("file"))
        arguments << QStringLiteral("--db-password-file") << file;
    else
        environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials);
    start(arguments, environment);

    if (accepted) {
        VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(kConnected));
    } else {
        const QByteArray refused = "refused the connection: the server refused the password of user test";
        VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(refused));
        VERIFY_SHOWING_ERRORS(*m_program, !m_program->errors().contains(kConnected));
    }
    VERIFY_SHOWING_ERRORS(*m_program, !m_program->errors().contains("every local user can read it"));
    QFile::remove(file);
}

void TestProgramSecrets::passwordOnTheCommandLineIsWarnedAbout()
{
    const QString log = QDir(m_dir.path()).filePath(QStringLiteral("warned.log"));
    start({QStringLiteral("--no-journal"), QStringLiteral("--log-file"), log, QStringLiteral("--server"),
           serverOf(TestDatabase::port()), QStringLiteral("--db-password"), QStringLiteral("wirf")},
          freshEnvironment(QStringLiteral("warned")));
    // It still works, and says so both on standard error and in the log.
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(kConnected));
    VERIFY_SHOWING_ERRORS(
        *m_program,
        m_program->errors().contains("--db-password, on the command line, where every local user can read it"));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("every local user can read it"));
}

void TestProgramSecrets::unreadablePasswordFileStopsTheStart()
{
    start({QStringLiteral("--no-journal"), QStringLiteral("--server"), serverOf(TestDatabase::port()),
           QStringLiteral("--db-password-file"), QDir(m_dir.path()).filePath(QStringLiteral("no-such-file"))},
          freshEnvironment(QStringLiteral("unreadable")));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForFinished(20000));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->exitCode() == 2);
    VERIFY_SHOWING_ERRORS(*m_program, m_program->errors().contains("cannot read the password file"));
}

void TestProgramSecrets::tlsToANamedServer_data()
{
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<QString>("sslMode");
    // right, wrong, missing, none; "configured": the right one as root.crt in
    // the service's configuration folder, no --db-sslrootcert
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("verify-full, the right authority") << true << QStringLiteral("verify-full")
                                                      << QStringLiteral("right") << kConnected;
    QTest::newRow("verify-full, the right authority in the configuration folder")
        << true << QStringLiteral("verify-full") << QStringLiteral("configured") << kConnected;
    QTest::newRow("verify-ca, the right authority") << true << QStringLiteral("verify-ca")
                                                    << QStringLiteral("right") << kConnected;
    QTest::newRow("verify-full, a wrong authority")
        << true << QStringLiteral("verify-full") << QStringLiteral("wrong")
        << QByteArray("refused the connection: the server's certificate is not signed by the certificate authority in ");
    QTest::newRow("verify-full, no authority file")
        << true << QStringLiteral("verify-full") << QStringLiteral("missing")
        << QByteArray("refused the connection: the certificate authority file ");
    QTest::newRow("require, a plain server")
        << false << QStringLiteral("require") << QStringLiteral("none")
        << QByteArray("refused the connection: the server offers no encrypted connection (TLS), and --db-sslmode "
                      "require requires one");
    QTest::newRow("disable, a server for TLS only")
        << true << QStringLiteral("disable") << QStringLiteral("none")
        << QByteArray("refused the connection: the server admits no such connection");
}

void TestProgramSecrets::tlsToANamedServer()
{
    QFETCH(bool, tlsServer);
    QFETCH(QString, sslMode);
    QFETCH(QString, authority);
    QFETCH(QByteArray, expected);
    QStringList arguments{QStringLiteral("--no-journal"), QStringLiteral("--server"),
                          serverOf(tlsServer ? m_tlsPort : TestDatabase::port()), QStringLiteral("--db-sslmode"),
                          sslMode};
    if (authority == QLatin1String("right"))
        arguments << QStringLiteral("--db-sslrootcert") << m_certificates.rightAuthority;
    else if (authority == QLatin1String("wrong"))
        arguments << QStringLiteral("--db-sslrootcert") << m_certificates.wrongAuthority;
    else if (authority == QLatin1String("missing"))
        arguments << QStringLiteral("--db-sslrootcert") << QDir(m_dir.path()).filePath(QStringLiteral("none.crt"));
    QProcessEnvironment environment = freshEnvironment(QStringLiteral("tls"));
    if (authority == QLatin1String("configured")) {
        const QString configuration = QDir(m_dir.path()).filePath(QStringLiteral("etc-velmora-hytek"));
        QVERIFY(QDir().mkpath(configuration));
        QFile::remove(configuration + QStringLiteral("/root.crt"));
        QVERIFY(QFile::copy(m_certificates.rightAuthority, configuration + QStringLiteral("/root.crt")));
        environment.insert(QStringLiteral("CONFIGURATION_DIRECTORY"), configuration);
    }
    start(arguments, environment);
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(expected));
    if (expected != kConnected)
        VERIFY_SHOWING_ERRORS(*m_program, !m_program->errors().contains(kConnected));
}

// The responder announces the TLS cluster; the program finds it by broadcast
// on loopback and still holds it to the site's policy.
void TestProgramSecrets::tlsPolicyAppliesToADiscoveredServer_data()
{
    QTest::addColumn<bool>("rightAuthority");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("the right authority") << true << kConnected;
    QTest::newRow("a wrong authority") << false << QByteArray("refused the connection: the server's certificate is "
                                                              "not signed by the certificate authority in ");
}

void TestProgramSecrets::tlsPolicyAppliesToADiscoveredServer()
{
    QFETCH(bool, rightAuthority);
    QFETCH(QByteArray, expected);
    QProcess responder;
    responder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    responder.start(kResponder, {QStringLiteral("--name"), QStringLiteral("Stadium database"), QStringLiteral("--user"),
                                 QStringLiteral("test"), QStringLiteral("--password"), QStringLiteral("wirf"),
                                 QStringLiteral("--port"), QString::number(m_tlsPort)});
    QVERIFY(responder.waitForStarted(10000));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += responder.readAllStandardOutput()).contains("listening"), 10000);
    start({QStringLiteral("--no-journal"), QStringLiteral("--db-sslmode"), QStringLiteral("verify-full"),
           QStringLiteral("--db-sslrootcert"),
           rightAuthority ? m_certificates.rightAuthority : m_certificates.wrongAuthority},
          freshEnvironment(QStringLiteral("discovered")));
    const bool seen = m_program->waitForErrors(expected);
    responder.terminate();
    responder.waitForFinished(10000);
    VERIFY_SHOWING_ERRORS(*m_program, seen);
}

// Without any option the journal, its lock and the remembered choice go to
// the state folder systemd names, the log to the logs folder; the user's data
// folder stays empty.
void TestProgramSecrets::serviceFoldersFromSystemd()
{
    QProcessEnvironment environment = freshEnvironment(QStringLiteral("service"));
    const QString root = QDir(m_dir.path()).filePath(QStringLiteral("service"));
    const QString state = root + QStringLiteral("/lib/velmora-hytek");
    const QString logs = root + QStringLiteral("/log/velmora-hytek");
    QVERIFY(QDir().mkpath(state));
    QVERIFY(QDir().mkpath(logs));
    environment.insert(QStringLiteral("STATE_DIRECTORY"), state);
    environment.insert(QStringLiteral("LOGS_DIRECTORY"), logs);
    start({QStringLiteral("--competition"), QStringLiteral("1"), QStringLiteral("--server"),
           serverOf(TestDatabase::port())},
          environment);
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(kConnected));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(state + QStringLiteral("/Velmora/velmora-hytek.conf")), 20000);
    QVERIFY(QFileInfo::exists(state + QStringLiteral("/results-journal.sqlite")));
    QVERIFY(QFileInfo::exists(logs + QStringLiteral("/velmora-hytek.log")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/data/Velmora")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/config/Velmora")));
}

void TestProgramSecrets::filesArePrivate_data()
{
    QTest::addColumn<bool>("headless");
    QTest::addColumn<bool>("systemdFolders");
    QTest::newRow("window, the user's folders") << false << false;
    QTest::newRow("window, systemd's folders") << false << true;
    QTest::newRow("headless, the user's folders") << true << false;
    QTest::newRow("headless, systemd's folders") << true << true;
}

// Every file the program makes is 0600 and every folder it makes 0700, even
// when it was started with a permissive umask.
void TestProgramSecrets::filesArePrivate()
{
    QFETCH(bool, headless);
    QFETCH(bool, systemdFolders);
    const QString name = QStringLiteral("modes");
    QProcessEnvironment environment = freshEnvironment(name);
    // Everything under root is the program's own making: its data and
    // settings folders, or the folders systemd would name.
    const QString root = QDir(m_dir.path()).filePath(name);
    const QString &made = root;
    if (systemdFolders) {
        environment.insert(QStringLiteral("STATE_DIRECTORY"), root + QStringLiteral("/service/state"));
        environment.insert(QStringLiteral("LOGS_DIRECTORY"), root + QStringLiteral("/service/logs"));
    }
    const mode_t umaskBefore = ::umask(0);
    QStringList arguments{QStringLiteral("--server"), serverOf(TestDatabase::port())};
    if (headless)
        arguments << QStringLiteral("--competition") << QStringLiteral("1");
    start(arguments, environment, headless);
    ::umask(umaskBefore);
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(kConnected));
    const QString journal = QStringLiteral("results-journal.sqlite");
    const QString log = QStringLiteral("velmora-hytek.log");
    QStringList expected{journal, log};
    if (headless)
        expected << QStringLiteral("velmora-hytek.conf");
    QStringList found;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            found.clear();
            QDirIterator files(made, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext())
                found.append(QFileInfo(files.next()).fileName());
            for (const QString &file : expected) {
                if (!found.contains(file))
                    return false;
            }
            return true;
        }(),
        20000);
    QDirIterator entries(made, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int checked = 0;
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString expectedMode = QFileInfo(path).isDir() ? QStringLiteral("0700") : QStringLiteral("0600");
        QVERIFY2(modeOf(path) == expectedMode, qPrintable(path + QStringLiteral(" is ") + modeOf(path)));
        ++checked;
    }
    QVERIFY(checked >= expected.size() + 2);
}

QTEST_MAIN(TestProgramSecrets)
#include "tst_programsecrets.moc"
