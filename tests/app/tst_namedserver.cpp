// A database server named on the command line, where no discovery responder
// answers (another subnet, a VPN): listed first, connected, its competitions
// listed; in the window and in the real program.

#include "askuntilanswered.h"
#include "programprocess.h"
#include "pseudoterminal.h"
#include "programentry.h"
#include "stoppedprocesses.h"
#include "testdatabase.h"
#include "vlhytekemulatordialog.h"
#include "wirepacket.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int row = 0; row < box->count(); ++row)
        items.append(box->itemText(row));
    return items;
}

} // namespace

class TestNamedServer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowListsTheServerFirstAndConnects();
    void wrongLoginListsNoCompetition();
    void programOnTheCommandLineServesTheTimingSystem();
    void headlessProgramSendsNoReplyPastItsDeadline();
};

void TestNamedServer::initTestCase()
{
    QVERIFY(TestDatabase::available());
    QSettings().clear();
}

void TestNamedServer::windowListsTheServerFirstAndConnects()
{
    const CommandLineRequest request = parseCommandLine(
        {QStringLiteral("velmora-hytek"), QStringLiteral("--server"),
         QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port()))});
    QCOMPARE(request.servers.size(), 1);

    VLHytekEmulatorDialog dialog(nullptr, {QStringLiteral("/nonexistent/tty")});
    dialog.useNamedServers(request.servers);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *servers = dialog.findChild<QComboBox *>(QStringLiteral("cmbServers"));
    auto *competitions = dialog.findChild<QComboBox *>(QStringLiteral("cmbCompetitions"));
    QCOMPARE(itemsOf(servers), QStringList{QStringLiteral("127.0.0.1:%1").arg(TestDatabase::port())});
    QCOMPARE(servers->currentIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(competitions->isEnabled(), 10000);
    QCOMPARE(itemsOf(competitions),
             QStringList({QStringLiteral("Velmora Open 2025"), QStringLiteral("Velmora Open 2026"),
                          QStringLiteral("Clubkampioenschappen AV Velmora 2026")}));
    QCOMPARE(dialog.currentCompetitionId(), 1);

    // Remembered like any other server.
    competitions->setCurrentIndex(1);
    QCOMPARE(dialog.currentCompetitionId(), 2);
    VLHytekEmulatorDialog again(nullptr, {QStringLiteral("/nonexistent/tty")});
    again.useNamedServers(request.servers);
    QTRY_COMPARE_WITH_TIMEOUT(again.currentCompetitionId(), 2, 10000);
}

void TestNamedServer::wrongLoginListsNoCompetition()
{
    const CommandLineRequest request = parseCommandLine(
        {QStringLiteral("velmora-hytek"), QStringLiteral("--server"),
         QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port())), QStringLiteral("--db-password"),
         QStringLiteral("wrong")});
    VLHytekEmulatorDialog dialog(nullptr, {QStringLiteral("/nonexistent/tty")});
    dialog.useNamedServers(request.servers);
    auto *competitions = dialog.findChild<QComboBox *>(QStringLiteral("cmbCompetitions"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.activityFeed()->status().database() == BridgeStatus::Database::Unreachable,
                             10000);
    QVERIFY(!competitions->isEnabled());
    QCOMPARE(dialog.currentCompetitionId(), 0);
}

void TestNamedServer::programOnTheCommandLineServesTheTimingSystem()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    ProgramProcess program(kProgram, {QStringLiteral("--port"), line.slavePath(), QStringLiteral("--server"),
                                      QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port())),
                                      QStringLiteral("--db-user"), QStringLiteral("test"),
                                      QStringLiteral("--db-name"), QStringLiteral("velmora")});
    QVERIFY(program.waitForStarted());

    // The schedule of the first competition, once the program has connected.
    QByteArray reply;
    // Until then the answer is empty: the program may still be connecting.
    QDeadlineTimer deadline(20000);
    while (!reply.startsWith("\x01SCR\x02" "5,1,1") && !deadline.hasExpired()) {
        line.write(QByteArray("\x01SCM\x02\x04"));
        reply = line.read(500, QByteArray("\x04"));
        QThread::msleep(100);
    }
    QVERIFY2(reply.startsWith("\x01SCR\x02" "5,1,1,5,Heptathlon 100m hurdles heat 1\r\n"), reply.constData());
}

// The real program without a window, its reply deadline from the command
// line, while its server hangs (every process of it stopped): "who are you"
// is answered at once, the start list asked meanwhile never, not even once
// the server goes on.
void TestNamedServer::headlessProgramSendsNoReplyPastItsDeadline()
{
    constexpr int kDeadlineSeconds = 2;
    PseudoTerminal line;
    QVERIFY(line.isValid());
    ProgramProcess program(kProgram, {QStringLiteral("--headless"), QStringLiteral("--competition"),
                                      QStringLiteral("1"), QStringLiteral("--port"), line.slavePath(),
                                      QStringLiteral("--server"),
                                      QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port())),
                                      QStringLiteral("--reply-deadline"), QString::number(kDeadlineSeconds)});
    QVERIFY(program.waitForStarted());

    // Once connected, the start list of heat 1; the answers of the attempts
    // before are read away.
    const auto startList = [](const QByteArray &reply) { return reply.contains("de Vries"); };
    const QByteArray reply = askUntilAnswered(line, program, packet("SLM", "1,1,1,0,"), startList,
                                              AskingPace{20000, 500, 0});
    QVERIFY2(reply.contains("de Vries"), reply.constData());

    StoppedProcesses frozen(TestDatabase::serverProcesses());
    QTRY_VERIFY(frozen.allStopped());
    QElapsedTimer asked;
    asked.start();
    QVERIFY(line.write(QByteArray("\x01SLM\x02" "1,1,1,0,\x04")));
    QVERIFY(line.write(QByteArray("\x01WHM\x02\x04")));
    QCOMPARE(line.read(2000, QByteArray("\x04")), QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    qInfo("WHM answered %lld ms after it was asked, while the server hung", asked.elapsed());
    // Nothing before the deadline while the server hangs, nothing after it
    // once the server has gone on and the program has dropped the reply.
    QCOMPARE(line.read(int(qMax<qint64>(kDeadlineSeconds * 1000 + 300 - asked.elapsed(), 0))), QByteArray());
    frozen.resume();
    VERIFY_SHOWING_ERRORS(program, program.waitForErrors("SLM request", 20000));
    const QRegularExpression dropped(
        QStringLiteral("SLM request \\d+ ms old, past the reply deadline of %1 ms: reply not sent")
            .arg(QString::number(kDeadlineSeconds * 1000)));
    VERIFY_SHOWING_ERRORS(program, dropped.match(QString::fromLocal8Bit(program.errors())).hasMatch());
    QCOMPARE(line.read(300), QByteArray());
}

QTEST_MAIN(TestNamedServer)
#include "tst_namedserver.moc"
