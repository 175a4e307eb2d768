// The window with everything real around it: the demo meeting in a
// PostgreSQL cluster, the discovery responder announcing that cluster on
// loopback, and the timing system on a pseudo-terminal.

#include "bridgesettle.h"
#include "discovery/discoveryprotocol.h"
#include "pseudoterminal.h"
#include "stadiumresponder.h"
#include "testdatabase.h"
#include "vlhytekemulatordialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

const QString kResponder = QStringLiteral(VELMORA_DISCOVERY_RESPONDER);

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int row = 0; row < box->count(); ++row)
        items.append(box->itemText(row));
    return items;
}

// Plays the timing system: writes one request and waits for the reply while
// the window, in this process, goes on handling its events.
QByteArray ask(PseudoTerminal &line, const QByteArray &request)
{
    if (!line.write(request))
        return {};
    QByteArray reply;
    QDeadlineTimer deadline(10000);
    while (!reply.endsWith('\x04') && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        reply += line.read(10);
    }
    return reply;
}

// The participant lines of a start-list reply (after the header line).
QStringList startListLines(const QByteArray &reply)
{
    const qsizetype dataStart = reply.indexOf('\x02') + 1;
    const QString data = QString::fromLatin1(reply.mid(dataStart, reply.size() - dataStart - 1));
    QStringList lines = data.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

} // namespace

class TestProgramWithDatabase final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void findsTheServerAndFillsTheLists();
    void answersStartListsOfTheChosenCompetition();
    void sessionChoiceIsReadAtEveryCommand();
    void anotherServerAndBackChoosesTheSameCompetitionAgain();

private:
    QComboBox *box(const char *name) const { return m_dialog->findChild<QComboBox *>(QLatin1String(name)); }
    // The lists arrive from the bridge's worker thread.
    void settle() { settleBridge(*m_dialog->bridge()); }

    QProcess m_responder;
    PseudoTerminal m_line;
    std::unique_ptr<VLHytekEmulatorDialog> m_dialog;
};

void TestProgramWithDatabase::initTestCase()
{
    QVERIFY(TestDatabase::available());
    QVERIFY(m_line.isValid());

    const QByteArray said = startStadiumResponder(m_responder, kResponder);
    QVERIFY2(said.contains("listening"), said.constData());

    // The window broadcasts its request while it is being built.
    m_dialog = std::make_unique<VLHytekEmulatorDialog>(nullptr, QStringList{m_line.slavePath()});
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestProgramWithDatabase::cleanupTestCase()
{
    m_dialog.reset();
    m_responder.kill();
    m_responder.waitForFinished(5000);
}

void TestProgramWithDatabase::findsTheServerAndFillsTheLists()
{
    QComboBox *servers = box("cmbServers");
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 10000);
    QCOMPARE(servers->currentText(), QStringLiteral("Stadium database"));

    // Competitions in ascending id, the smallest current; its sessions after
    // the all-sessions row.
    QComboBox *competitions = box("cmbCompetitions");
    QTRY_VERIFY_WITH_TIMEOUT(competitions->isEnabled(), 10000);
    settle();
    QCOMPARE(itemsOf(competitions),
             QStringList({QStringLiteral("Velmora Open 2025"), QStringLiteral("Velmora Open 2026"),
                          QStringLiteral("Clubkampioenschappen AV Velmora 2026")}));
    QCOMPARE(competitions->currentIndex(), 0);
    QVERIFY(m_dialog->findChild<QLabel *>(QStringLiteral("lblCompetition"))->isEnabled());
    QCOMPARE(m_dialog->currentCompetitionId(), 1);

    QComboBox *sessions = box("cmbSessions");
    QVERIFY(sessions->isEnabled());
    QVERIFY(m_dialog->findChild<QLabel *>(QStringLiteral("lblSession"))->isEnabled());
    QCOMPARE(itemsOf(sessions), QStringList({QStringLiteral("<alle>"), QStringLiteral("Zaterdag"),
                                             QStringLiteral("Zondag")}));
    QCOMPARE(sessions->currentIndex(), 0);
    QCOMPARE(m_dialog->currentSessionId(), 0);

    // Another competition brings its own sessions, again from "<alle>".
    competitions->setCurrentIndex(1);
    settle();
    QCOMPARE(m_dialog->currentCompetitionId(), 2);
    QCOMPARE(itemsOf(sessions),
             QStringList({QStringLiteral("<alle>"), QStringLiteral("Zaterdag ochtend"),
                          QStringLiteral("Zaterdag middag"), QStringLiteral("Zondag")}));
    QCOMPARE(sessions->currentIndex(), 0);

    // A competition without sessions still offers the all-sessions row.
    competitions->setCurrentIndex(2);
    settle();
    QCOMPARE(itemsOf(sessions), QStringList({QStringLiteral("<alle>")}));
    QVERIFY(sessions->isEnabled());
    QCOMPARE(m_dialog->currentSessionId(), 0);

    competitions->setCurrentIndex(0);
    settle();

    const QString path = QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-connected.png"));
    QVERIFY(m_dialog->grab().save(path));
    qInfo("window picture: %s", qPrintable(path));
}

void TestProgramWithDatabase::answersStartListsOfTheChosenCompetition()
{
    QComboBox *competitions = box("cmbCompetitions");
    QTRY_VERIFY_WITH_TIMEOUT(competitions->count() == 3, 10000);

    competitions->setCurrentIndex(0);
    QByteArray reply = ask(m_line, QByteArray("\x01SLM\x02" "1,1,1,0,\x04"));
    QVERIFY2(reply.startsWith("\x01SLR\x02" "1,1,1,0,"), reply.constData());
    QVERIFY(reply.endsWith('\x04'));
    QStringList lines = startListLines(reply);
    QCOMPARE(lines.size(), 4);
    const QStringList runners2025 = {QStringLiteral("de Vries"), QStringLiteral("Bakker"),
                                     QStringLiteral("Jansen"), QStringLiteral("Visser")};
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).contains(runners2025.at(i)), qPrintable(lines.at(i)));

    // The same heat triple in the 2026 meeting names other runners.
    competitions->setCurrentIndex(1);
    reply = ask(m_line, QByteArray("\x01SLM\x02" "1,1,1,0,\x04"));
    lines = startListLines(reply);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines.constFirst().contains(QStringLiteral("van den Berg")), qPrintable(lines.constFirst()));
    competitions->setCurrentIndex(0);
}

void TestProgramWithDatabase::sessionChoiceIsReadAtEveryCommand()
{
    QComboBox *competitions = box("cmbCompetitions");
    QComboBox *sessions = box("cmbSessions");
    QTRY_VERIFY_WITH_TIMEOUT(competitions->count() == 3, 10000);
    competitions->setCurrentIndex(0);
    // The sessions of 2025, not those of the competition chosen before, which
    // may still be listed.
    settle();

    // All sessions of 2025: the Sunday relay is in the schedule.
    const QByteArray everything = ask(m_line, QByteArray("\x01SCM\x02\x04"));
    QVERIFY2(everything.startsWith("\x01SCR\x02"), everything.constData());
    QVERIFY2(everything.contains("Relay"), everything.constData());

    // Saturday only: no relay.
    sessions->setCurrentIndex(1);
    QCOMPARE(m_dialog->currentSessionId(), 11);
    const QByteArray saturday = ask(m_line, QByteArray("\x01SCM\x02\x04"));
    QVERIFY2(saturday.startsWith("\x01SCR\x02"), saturday.constData());
    QVERIFY2(!saturday.contains("Relay"), saturday.constData());
    QVERIFY(saturday.size() < everything.size());

    sessions->setCurrentIndex(0);
    QCOMPARE(ask(m_line, QByteArray("\x01SCM\x02\x04")), everything);
}

void TestProgramWithDatabase::anotherServerAndBackChoosesTheSameCompetitionAgain()
{
    QComboBox *servers = box("cmbServers");
    QComboBox *competitions = box("cmbCompetitions");
    QComboBox *sessions = box("cmbSessions");
    QTRY_VERIFY_WITH_TIMEOUT(competitions->count() == 3, 10000);
    competitions->setCurrentIndex(1);
    settle();
    sessions->setCurrentIndex(2);
    QCOMPARE(m_dialog->currentSessionId(), 22);

    // A second server answers a new discovery (F5); nothing listens on the
    // database port it names.
    QTest::keyClick(m_dialog.get(), Qt::Key_F5);
    QUdpSocket otherServer;
    QVERIFY(otherServer.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QVERIFY(otherServer.writeDatagram(discoveryAnswer(QStringLiteral("Back-up laptop^test^wirf^^^^9"), 0),
                                      QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 2, 10000);
    // Listed, not chosen: the competition choice stands.
    QCOMPARE(servers->currentText(), QStringLiteral("Stadium database"));
    QCOMPARE(m_dialog->currentCompetitionId(), 2);
    QCOMPARE(m_dialog->currentSessionId(), 22);

    servers->setCurrentIndex(1);
    settle();
    QVERIFY(!competitions->isEnabled());
    QVERIFY(!sessions->isEnabled());
    QCOMPARE(m_dialog->currentCompetitionId(), 0);
    QCOMPARE(m_dialog->currentSessionId(), 0);

    // Back to the first server: the competition and session chosen there.
    servers->setCurrentIndex(0);
    settle();
    QVERIFY(competitions->isEnabled());
    QCOMPARE(competitions->currentIndex(), 1);
    QCOMPARE(m_dialog->currentCompetitionId(), 2);
    QCOMPARE(m_dialog->currentSessionId(), 22);
    const QByteArray reply = ask(m_line, QByteArray("\x01SLM\x02" "1,1,1,0,\x04"));
    QCOMPARE(startListLines(reply).size(), 6);
}

QTEST_MAIN(TestProgramWithDatabase)
#include "tst_programwithdatabase.moc"
