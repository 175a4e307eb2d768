// A database server named on the command line, where no discovery responder
// answers (another subnet, a VPN): listed first, connected, its competitions
// listed; in the window and in the real program.

#include "pseudoterminal.h"
#include "programentry.h"
#include "testdatabase.h"
#include "vlhytekemulatordialog.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QProcess>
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
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(kProgram, {QStringLiteral("--port"), line.slavePath(), QStringLiteral("--server"),
                             QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port())),
                             QStringLiteral("--db-user"), QStringLiteral("test"), QStringLiteral("--db-name"),
                             QStringLiteral("velmora")});
    QVERIFY(program.waitForStarted(10000));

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
    program.kill();
    program.waitForFinished(5000);
}

QTEST_MAIN(TestNamedServer)
#include "tst_namedserver.moc"
