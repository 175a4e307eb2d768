// The window while its database host takes connections and never answers:
// the list load and the timing system's requests wait on their worker
// threads, the window goes on painting and reacting to clicks.

#include "bridge/bridge.h"
#include "database/databaseconnection.h"
#include "discovery/discoveryprotocol.h"
#include "latenessprobe.h"
#include "pseudoterminal.h"
#include "silenthost.h"
#include "vlhytekemulatordialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

QByteArray request(const char *command, const QByteArray &data)
{
    return QByteArray("\x01") + command + QByteArray("\x02") + data + QByteArray("\x04");
}

constexpr int kConnectTimeoutMs = DatabaseConnection::kConnectTimeoutSeconds * 1000;

} // namespace

class TestWindowResponsiveness final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowKeepsReactingWhileTheDatabaseNeverAnswers();
};

void TestWindowResponsiveness::windowKeepsReactingWhileTheDatabaseNeverAnswers()
{
    SilentHost host;
    QVERIFY(host.isListening());
    PseudoTerminal line;
    QVERIFY(line.isValid());
    auto dialog = std::make_unique<VLHytekEmulatorDialog>(nullptr, QStringList{line.slavePath()});
    dialog->setTrayAvailable(true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    LatenessProbe probe;
    // The hung server answers the start-up discovery and becomes current.
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    QVERIFY(server.writeDatagram(discoveryAnswer(QStringLiteral("Hung server^test^wirf^^^^%1")
                                                     .arg(QString::number(host.port())),
                                                 0),
                                 QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    auto *servers = dialog->findChild<QComboBox *>(QStringLiteral("cmbServers"));
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 5000);
    // A competition as if chosen before: the requests go to the database.
    dialog->bridge()->chooseCompetition(1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    QVERIFY(line.write(request("REM", "1,1,1,0,0,0.0M/S,0\r1,0,11,de Vries,Daan,AV Velmora,0,10.42")));
    QTRY_VERIFY_WITH_TIMEOUT(host.connectionsTaken() >= 2, 3000);

    // While both wait: a click hides the window at once, it paints when restored.
    auto *minimise = dialog->findChild<QPushButton *>(QStringLiteral("btnMinimize"));
    QElapsedTimer reaction;
    reaction.start();
    minimise->click();
    QVERIFY(!dialog->isVisible());
    dialog->showNormal();
    QVERIFY(!dialog->grab().isNull());
    QVERIFY2(reaction.elapsed() < 100, qPrintable(QString::number(reaction.elapsed())));
    QVERIFY2(clock.elapsed() < kConnectTimeoutMs, "the requests no longer waited");

    // Each request gets its nothing-found answer once the time-out has passed.
    QByteArray replies;
    QDeadlineTimer deadline(3 * kConnectTimeoutMs);
    while (replies.count('\x04') < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        replies += line.read(5);
    }
    QCOMPARE(replies, request("SLR", "NOK") + request("RER", "NOK"));
    QVERIFY2(clock.elapsed() >= kConnectTimeoutMs - 200, qPrintable(QString::number(clock.elapsed())));
    // The empty list arrives too, and turns the competition box off.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChild<QComboBox *>(QStringLiteral("cmbCompetitions"))->isEnabled()
                                 && clock.elapsed() > kConnectTimeoutMs,
                             2 * kConnectTimeoutMs);

    const qint64 worst = probe.worstMs();
    qInfo("worst lateness of the window's event loop while the database did not answer: %lld ms", worst);
    QVERIFY2(worst < 100, qPrintable(QStringLiteral("event loop stalled %1 ms").arg(worst)));
}

QTEST_MAIN(TestWindowResponsiveness)
#include "tst_windowresponsiveness.moc"
