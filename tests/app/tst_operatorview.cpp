// What the operator sees of the bridge at work: the activity list, the status
// line and the tray entry, with the demo meeting in a real cluster, the real
// discovery responder announcing it, the timing system on a pseudo-terminal;
// and the competition chosen again after a restart.

#include "activity/activityfeed.h"
#include "elidedlabel.h"
#include "pseudoterminal.h"
#include "stadiumresponder.h"
#include "testdatabase.h"
#include "vlhytekemulatordialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Path of the discovery responder program, fixed at build time by the VELMORA_DISCOVERY_RESPONDER
// definition; started once for all the tests and killed at the end.
const QString kResponder = QStringLiteral(VELMORA_DISCOVERY_RESPONDER);

// One request of a session script: "COMMAND DATA => REPLY ...", the data with
// \r and \n escapes; "=> none" when the timing system expects no answer.
struct ScriptStep
{
    // The whole request as written to the line: \x01, the command, \x02, the data, \x04.
    QByteArray packet;
    // False for "=> none" steps: play() then waits for a new activity row instead of a closing
    // \x04.
    bool expectsReply = true;
};

// An unreadable file gives an empty list. The caller's size check then fails, and the session is
// not passed over in silence.
QList<ScriptStep> sessionSteps(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<ScriptStep> steps;
    // Blank lines and lines starting with # are skipped; trimmed() also drops any \r left before
    // the \n.
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Example: "SLM 1,1,1,0, => ..." gives command SLM and data "1,1,1,0,", so the packet is
        // \x01SLM\x02 1,1,1,0, \x04 with no spaces.
        const qsizetype arrow = line.indexOf(" => ");
        QByteArray request = line.left(arrow).trimmed();
        const qsizetype space = request.indexOf(' ');
        const QByteArray command = space < 0 ? request : request.left(space);
        // A command with no data keeps an empty data field, so the packet is \x01, command, \x02,
        // \x04, as the SCM requests elsewhere in these tests are written.
        QByteArray data = space < 0 ? QByteArray() : request.mid(space + 1);
        // Scripts write the two-character escapes \r and \n; these become the real bytes that
        // separate lines inside data, as in the REM packets below.
        data.replace("\\r", "\r").replace("\\n", "\n");
        // mid(arrow + 4) skips the four characters of " => "; only an answer of exactly "none"
        // marks a step without a reply.
        steps.append({"\x01" + command + "\x02" + data + "\x04", line.mid(arrow + 4).trimmed() != "none"});
    }
    return steps;
}

// Texts in the log's row order; the tests below read row 0 as the newest line.
QStringList activityTexts(ActivityFeed *feed)
{
    QStringList texts;
    for (int row = 0; row < feed->log()->rowCount(); ++row)
        texts << feed->log()->eventAt(row).text;
    return texts;
}

} // namespace

// Each slot opens its own window on the one pseudo-terminal. QtTest runs the slots in declaration
// order, so settings and database changes made by one test carry into the next.
class TestOperatorView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Cleared settings mean no competition is remembered from an earlier run; the first test's
    // "none chosen before" line relies on it.
    void initTestCase();
    // Starts the cluster again, since a test that fails while the cluster is stopped returns
    // before its own start.
    void cleanupTestCase();
    void activityListAfterTheDemoSession();
    // Leaves competition 2 remembered in the settings for the tests after it.
    void rememberedCompetitionOnAllSessionsAfterARestart();
    void rememberedCompetitionDeletedFallsBackToTheFirstRow();
    // Renames rows in the database for good; later tests do not look at these names.
    void longNamesAreElidedWithTheWholeTextInTheTooltip();
    // Stop the cluster: last.
    void alarmWhileTheJournalCannotBeWritten();
    void statusAndTrayWhileTheDatabaseIsStoppedAndBack();

private:
    // An empty path means the default journal file inside m_journalDir, shared by every test that
    // does not name its own.
    void startWindow(const QString &journal = {});
    // Polls for up to 15 seconds; true once the competition box is enabled and a competition with
    // an id above zero is chosen.
    bool waitForCompetitions();
    // Sends one request; waits for its reply, or without one for the activity
    // line it causes. The window goes on handling its events meanwhile.
    QByteArray play(const ScriptStep &step);
    // Looked up by object name on each call, so it always follows the current m_dialog.
    QComboBox *box(const char *name) const { return m_dialog->findChild<QComboBox *>(QLatin1String(name)); }
    void savePicture(const QString &name);

    // Runs from initTestCase to cleanupTestCase and announces the test cluster to every window
    // made meanwhile.
    QProcess m_responder;
    // One pseudo-terminal for the whole run: each window opens its slave side as its serial port,
    // and the test writes and reads the other side.
    PseudoTerminal m_line;
    // Auto-removed with the test object, so no journal outlives the run.
    QTemporaryDir m_journalDir;
    // The current window. It is reset before a new one is made and before a competition is deleted
    // under it.
    std::unique_ptr<VLHytekEmulatorDialog> m_dialog;
};

void TestOperatorView::initTestCase()
{
    QVERIFY(TestDatabase::available());
    QVERIFY(m_line.isValid());
    QSettings().clear();

    // The responder's first output. Without "listening" in it, the responder did not start, and
    // that output becomes the failure message.
    const QByteArray said = startStadiumResponder(m_responder, kResponder);
    QVERIFY2(said.contains("listening"), said.constData());
}

void TestOperatorView::cleanupTestCase()
{
    m_dialog.reset();
    m_responder.kill();
    // Waits up to 5 s so the killed process is reaped before the run ends.
    m_responder.waitForFinished(5000);
    TestDatabase::cluster(QStringLiteral("start"));
}

void TestOperatorView::startWindow(const QString &journal)
{
    // One window at a time: the discovery socket is the earlier one's until it goes.
    m_dialog.reset();
    // The pseudo-terminal's slave path is the only serial port offered.
    m_dialog = std::make_unique<VLHytekEmulatorDialog>(nullptr, QStringList{m_line.slavePath()});
    // As the program has it: results the database cannot take wait in the journal.
    m_dialog->useResultsJournal(journal.isEmpty() ? m_journalDir.filePath(QStringLiteral("results-journal.sqlite"))
                                                  : journal);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

bool TestOperatorView::waitForCompetitions()
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // A competition id above zero means one is chosen; an enabled box alone is not enough for
        // the tests.
        if (box("cmbCompetitions")->isEnabled() && m_dialog->currentCompetitionId() > 0)
            return true;
        // qWait keeps the event loop turning, so the dialog's database replies are handled while
        // this waits.
        QTest::qWait(20);
    }
    return false;
}

QByteArray TestOperatorView::play(const ScriptStep &step)
{
    // Counted before writing, so a step without a reply ends at the first row that request adds.
    const int rowsBefore = m_dialog->activityFeed()->log()->rowCount();
    // A failed write returns an empty reply, which fails the caller's check for a closing \x04.
    if (!m_line.write(step.packet))
        return {};
    QByteArray reply;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Appended across rounds, since one read may return only part of a packet.
        reply += m_line.read(10);
        // On the deadline, whatever has arrived is returned, possibly nothing, and the caller's
        // check fails on it.
        if (step.expectsReply ? reply.endsWith('\x04')
                              : m_dialog->activityFeed()->log()->rowCount() > rowsBefore)
            break;
    }
    return reply;
}

void TestOperatorView::savePicture(const QString &name)
{
    // Saved in the working directory, with the full path logged so the picture can be found after
    // the run.
    const QString path = QDir::current().absoluteFilePath(name);
    QVERIFY(m_dialog->grab().save(path));
    qInfo("window picture: %s", qPrintable(path));
}

void TestOperatorView::activityListAfterTheDemoSession()
{
    startWindow();
    QVERIFY(waitForCompetitions());
    // Competition 1 because initTestCase cleared the settings: nothing is remembered yet.
    QCOMPARE(m_dialog->currentCompetitionId(), 1);
    ActivityFeed *feed = m_dialog->activityFeed();
    QTRY_VERIFY(feed->status().database() == BridgeStatus::Database::Connected);
    const QStringList startLines = activityTexts(feed);
    QVERIFY2(startLines.contains(QStringLiteral("Competition \"Velmora Open 2025\" chosen: first in the list, "
                                                "none chosen before on this database")),
             qPrintable(startLines.join(QLatin1Char('\n'))));
    QVERIFY2(startLines.contains(QStringLiteral("Database connected (Stadium database)")),
             qPrintable(startLines.join(QLatin1Char('\n'))));
    QVERIFY(startLines.contains(QStringLiteral("Serial line %1 open").arg(m_line.slavePath())));

    // Without VELMORA_SOURCE_DIR the path starts at the root, the file is not found, and the size
    // check below fails.
    const QList<ScriptStep> steps =
        sessionSteps(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/scripts/sessions/morning.txt"));
    // More steps than the 13 activity lines the script leaves, since who-are-you and competitor
    // look-ups log nothing.
    QVERIFY(steps.size() > 15);
    const int rowsBefore = feed->log()->rowCount();
    for (const ScriptStep &step : steps) {
        const QByteArray reply = play(step);
        QVERIFY2(!step.expectsReply || reply.endsWith('\x04'), step.packet.constData());
    }
    // The final of the 100 m with a bib of nobody among the runners.
    const QByteArray unmatched = play({QByteArray("\x01REM\x02" "3,1,2,0,0,+0.1M/S,0\r"
                                                  "1,0,42,Bos,Fleur,AV Velmora,0,12.01\r"
                                                  "2,0,99,Onbekend,X,,0,12.20\r"
                                                  "3,0,46,Vermeulen,Julia,AV Zuid-Oost,0,12.34\x04"),
                                       true});
    // The results are answered even though one bib matches nobody; of the three rows, the two
    // known runners are stored.
    QVERIFY(unmatched.startsWith("\x01RER\x02"));

    // Newest first: what came of each command, nothing for the questions that
    // need no attention (who are you, competitor look-ups).
    const QStringList expected = {
        QStringLiteral("Results 3/1/2: 2 stored"),
        QStringLiteral("Results 3/1/2: bib 99 matches nobody"),
        QStringLiteral("Next event 1/2/1 announced"),
        QStringLiteral("Results 1/1/2: 4 stored"),
        QStringLiteral("Next event 1/1/2 announced"),
        QStringLiteral("Results 1/1/1: 4 stored"),
        QStringLiteral("Start list 9/1/1: no such heat"),
        QStringLiteral("Start list 3/1/2 sent, 3 runners"),
        QStringLiteral("Start list 1/1/1 sent, 4 runners"),
        QStringLiteral("Start list 5/7/1 sent, 4 runners"),
        QStringLiteral("Start list 1/1/1 sent, 4 runners"),
        QStringLiteral("Start list 1/1/2 sent, 4 runners"),
        QStringLiteral("Start list 1/1/1 sent, 4 runners"),
        QStringLiteral("Start list 5/1/1 sent, 4 runners"),
        QStringLiteral("Schedule sent, 10 heats"),
    };
    const QStringList texts = activityTexts(feed);
    // 15 new rows: 13 from the script and 2 from the unmatched results, one for the stored runners
    // and one for bib 99.
    QCOMPARE(texts.size() - rowsBefore, expected.size());
    // Rows 0 to 14 are the newest, the last reply's lines on top.
    QCOMPARE(texts.mid(0, expected.size()), expected);

    // Each text looked up must be present, since indexOf gives -1 for a missing one.
    const auto severityOf = [feed, &texts](const QString &text) {
        return feed->log()->eventAt(int(texts.indexOf(text))).severity;
    };
    QCOMPARE(severityOf(QStringLiteral("Results 3/1/2: bib 99 matches nobody")), ActivitySeverity::Warning);
    QCOMPARE(severityOf(QStringLiteral("Start list 9/1/1: no such heat")), ActivitySeverity::Warning);
    QCOMPARE(severityOf(QStringLiteral("Results 1/1/2: 4 stored")), ActivitySeverity::Info);

    // The newest line is on top of the list, with its time.
    auto *list = m_dialog->findChild<QListView *>(QStringLiteral("lstActivity"));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    // The shown row is the time, two spaces, then the text; only the end is compared because the
    // time differs per run.
    const QString top = list->model()->index(0, 0).data().toString();
    QVERIFY2(top.endsWith(QStringLiteral("  Results 3/1/2: 2 stored")), qPrintable(top));
    // Row 0 is drawn at or above row 1, so the newest line is on top on screen and not only first
    // in the model.
    QVERIFY(list->visualRect(list->model()->index(0, 0)).top() <= list->visualRect(list->model()->index(1, 0)).top());
    // The same fixed size is checked with long names, so the window does not grow with its text.
    QCOMPARE(m_dialog->size(), QSize(503, 314));
    savePicture(QStringLiteral("velmora-hytek-activity.png"));
}

void TestOperatorView::rememberedCompetitionOnAllSessionsAfterARestart()
{
    startWindow();
    QVERIFY(waitForCompetitions());
    // The second competition, whose four sessions must load before one can be picked.
    box("cmbCompetitions")->setCurrentIndex(1);
    QTRY_VERIFY(box("cmbSessions")->count() == 4);
    box("cmbSessions")->setCurrentIndex(2);
    QCOMPARE(m_dialog->currentCompetitionId(), 2);
    QCOMPARE(m_dialog->currentSessionId(), 22);
    // The schedule narrowed to the chosen session, kept to compare with the whole one after the
    // restart.
    const QByteArray narrowed = play({QByteArray("\x01SCM\x02\x04"), true});
    QVERIFY2(narrowed.startsWith("\x01SCR\x02"), narrowed.constData());

    // Quit and start again: the competition is chosen again, the session is
    // not, so the schedule is the whole competition's once more.
    startWindow();
    QVERIFY(waitForCompetitions());
    QTRY_VERIFY(box("cmbSessions")->count() == 4);
    QCOMPARE(m_dialog->currentCompetitionId(), 2);
    QCOMPARE(m_dialog->currentSessionId(), 0);
    QCOMPARE(box("cmbCompetitions")->currentText(), QStringLiteral("Velmora Open 2026"));
    QCOMPARE(box("cmbSessions")->currentText(), QStringLiteral("<alle>"));
    const QStringList texts = activityTexts(m_dialog->activityFeed());
    QVERIFY2(texts.contains(QStringLiteral("Competition \"Velmora Open 2026\" chosen: the one chosen last time "
                                           "on this database")),
             qPrintable(texts.join(QLatin1Char('\n'))));
    const QByteArray whole = play({QByteArray("\x01SCM\x02\x04"), true});
    // More CRLF-ended lines than the narrowed schedule, so the session choice was not carried
    // over.
    QVERIFY2(whole.count("\r\n") > narrowed.count("\r\n"), whole.constData());

    // The timing system is served the remembered meeting: its heat 1/1/1 has six runners.
    const QByteArray reply = play({QByteArray("\x01SLM\x02" "1,1,1,0,\x04"), true});
    QCOMPARE(reply.count('\r'), 7);
}

void TestOperatorView::rememberedCompetitionDeletedFallsBackToTheFirstRow()
{
    startWindow();
    QVERIFY(waitForCompetitions());
    box("cmbCompetitions")->setCurrentIndex(2);
    QCOMPARE(m_dialog->currentCompetitionId(), 3);
    // The window goes before the row is deleted, so only the next window meets the missing
    // competition.
    m_dialog.reset();
    QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral("DELETE FROM competitions WHERE id = 3")));

    startWindow();
    QVERIFY(waitForCompetitions());
    // Competition 3 is remembered but gone, so the first row, id 1, is chosen and a warning is
    // logged.
    QCOMPARE(m_dialog->currentCompetitionId(), 1);
    QCOMPARE(box("cmbCompetitions")->currentIndex(), 0);
    ActivityFeed *feed = m_dialog->activityFeed();
    const QStringList texts = activityTexts(feed);
    const QString line = QStringLiteral("Competition \"Velmora Open 2025\" chosen: first in the list, the one "
                                        "chosen last time is no longer listed");
    QVERIFY2(texts.contains(line), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(feed->log()->eventAt(int(texts.indexOf(line))).severity, ActivitySeverity::Warning);
}

void TestOperatorView::longNamesAreElidedWithTheWholeTextInTheTooltip()
{
    const QString longCompetition = QStringLiteral(
        "Internationale Velmora Open Atletiekwedstrijden voor Junioren en Senioren 2025 (Sportpark De Velmolen)");
    // Names long enough to overflow the 503-pixel-wide window, written as superuser.
    QVERIFY(TestDatabase::execAsSuperuser(
        QStringLiteral("UPDATE competitions SET name = '%1' WHERE id = 1;"
                       "UPDATE teams SET name = 'Atletiekvereniging Noorderkwartier en Omstreken Combinatie' "
                       "WHERE name = 'Atletiekclub Noorderkwartier';"
                       "UPDATE events SET name = '100 meter horden vrouwen meerkamp onderdeel een' "
                       "WHERE competition = 1 AND seqno = 5;")
            .arg(longCompetition)));
    startWindow();
    QVERIFY(waitForCompetitions());
    QCOMPARE(m_dialog->currentCompetitionId(), 1);
    // Two answered requests, so the activity list holds lines that carry the long names.
    for (const QByteArray &request : {QByteArray("\x01SRQ\x02" "0,0,0,+\x04"), QByteArray("\x01SLM\x02" "1,1,1,0,\x04")})
        QVERIFY(play({request, true}).endsWith('\x04'));

    auto *list = m_dialog->findChild<QListView *>(QStringLiteral("lstActivity"));
    QVERIFY(list);
    QCOMPARE(m_dialog->size(), QSize(503, 314));
    // Nothing scrolls sideways: a long line is cut at the list's edge.
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(list->textElideMode() != Qt::ElideNone);
    // The list's right edge lies inside the window: the text does not push the list wider.
    QVERIFY(list->geometry().right() < m_dialog->width());
    // The whole line in the tool tip.
    bool found = false;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QString tip = list->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        if (tip.contains(longCompetition)) {
            found = true;
            // Each tooltip holding the long name must be wider than the viewport. Only then is the
            // visible line really cut, and the tooltip is where it shows whole.
            QVERIFY(list->fontMetrics().horizontalAdvance(tip) > list->viewport()->width());
        }
    }
    QVERIFY(found);

    auto *status = m_dialog->findChild<ElidedLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status);
    // text() is what the label draws; fullText(), checked in other tests, holds the whole line.
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width());
    savePicture(QStringLiteral("velmora-hytek-activity-long-names.png"));
}

// The share of a widget's pixels that are plainly red.
double redShare(QWidget *widget)
{
    const QImage picture = widget->grab().toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Plainly red means red above 150 with green and blue below 90; an orange pixel such
            // as 255,165,0 does not count.
            if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90)
                ++red;
        }
    }
    // A null picture gives 0.0 instead of a division by zero. Example: 600 red pixels in a 100×20
    // label give 0.3.
    return picture.isNull() ? 0.0 : double(red) / (picture.width() * picture.height());
}

// The journal's folder taken away while the server is down: the heat is held
// in memory, and the operator sees it at once, in red, and in the tray; once
// the folder is back the heat is written and, with the server back, stored once.
void TestOperatorView::alarmWhileTheJournalCannotBeWritten()
{
    const QString folder = m_journalDir.filePath(QStringLiteral("alarm"));
    // A folder of its own, so it can be taken away without touching the default journal the other
    // tests use.
    startWindow(folder + QStringLiteral("/results-journal.sqlite"));
    QVERIFY(waitForCompetitions());
    ActivityFeed *feed = m_dialog->activityFeed();
    auto *status = m_dialog->findChild<ElidedLabel *>(QStringLiteral("lblStatus"));
    QTRY_COMPARE(feed->status().database(), BridgeStatus::Database::Connected);
    // Waits until the journal file has been created before its folder is taken away.
    QTRY_VERIFY(QFileInfo::exists(folder + QStringLiteral("/results-journal.sqlite")));
    QCOMPARE(redShare(status), 0.0);
    QSignalSpy messages(feed, &ActivityFeed::notification);

    QVERIFY(QDir(folder).removeRecursively());
    // A plain file with the folder's name, so the journal's folder cannot be made again until this
    // file is removed.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    const QByteArray results("\x01REM\x02" "1,1,1,0,0,+0.3M/S,0\r1,0,14,Bakker,Lucas,,0,10.52\x04");
    // Still answered as the journal would have it: the bridge holds the heat.
    QCOMPARE(play({results, true}), QByteArray("\x01RER\x02NOK\x04"));
    QTRY_COMPARE_WITH_TIMEOUT(feed->status().heldInMemory(), 1, 15000);
    QVERIFY2(status->fullText().startsWith(QStringLiteral("results journal cannot be written: 1 heat held in memory only")),
             qPrintable(status->fullText()));
    // The tray entry and the status line carry the same text.
    QCOMPARE(m_dialog->trayEntry()->toolTip(), status->fullText());
    QVERIFY2(redShare(status) > 0.3, "the status line is not shown as an alarm");
    // Each signal carries the message text first and its severity second; at least one must be the
    // journal warning.
    QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const QList<QVariant> &message) {
        return message.at(0).value<TranslatableText>().source().startsWith(QStringLiteral("results journal cannot be written"))
            && message.at(1).value<ActivitySeverity>() == ActivitySeverity::Warning;
    }));
    QVERIFY(activityTexts(feed).contains(
        QStringLiteral("Results 1/1/1: not stored now, held in memory only: the results journal cannot be written")));
    savePicture(QStringLiteral("velmora-hytek-journal-alarm.png"));

    // With the blocking file gone, the folder can be made again.
    QVERIFY(QFile::remove(folder));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QDeadlineTimer deadline(40000);
    // One start-list request, then 500 ms, per round, until nothing waits or is held, or 40
    // seconds pass.
    while ((feed->status().waitingHeats() != 0 || feed->status().heldInMemory() != 0) && !deadline.hasExpired()) {
        play({QByteArray("\x01SLM\x02" "1,1,1,0,\x04"), true});
        QTest::qWait(500);
    }
    QCOMPARE(feed->status().heldInMemory(), 0);
    QCOMPARE(feed->status().waitingHeats(), 0);
    QCOMPARE(redShare(status), 0.0);
    // Exactly one row with 10.52: the held heat is stored once, not a second time from the
    // journal.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM photofinishresults WHERE time = 10.52")).toInt(), 1);
}

void TestOperatorView::statusAndTrayWhileTheDatabaseIsStoppedAndBack()
{
    startWindow();
    QVERIFY(waitForCompetitions());
    ActivityFeed *feed = m_dialog->activityFeed();
    QSystemTrayIcon *tray = m_dialog->trayEntry();
    auto *status = m_dialog->findChild<ElidedLabel *>(QStringLiteral("lblStatus"));
    QTRY_COMPARE(feed->status().database(), BridgeStatus::Database::Connected);
    QCOMPARE(tray->toolTip(), QStringLiteral("Serial open \u00b7 Database connected \u00b7 nothing waiting"));
    QCOMPARE(status->fullText(), tray->toolTip());
    // The tray icon rendered at 32×32, so the pictures before, during and after the outage can be
    // compared.
    const auto trayPicture = [tray] { return tray->icon().pixmap(32, 32).toImage(); };
    const QImage normalPicture = trayPicture();

    QSignalSpy messages(feed, &ActivityFeed::notification);
    const auto storedResults = [] {
        // Results stored for heat 1 of round 1 of event 1 of competition 1, counted before and
        // after, so rows stored there by earlier tests do not matter.
        return TestDatabase::scalar(QStringLiteral(
                   "SELECT count(*) FROM photofinishresults pr JOIN participations pa ON pa.id = pr.participation"
                   " WHERE pa.heat = (SELECT h.id FROM heats h JOIN rounds r ON r.id = h.round"
                   " JOIN events e ON e.id = r.event WHERE e.competition = 1"
                   " AND e.seqno = 1 AND r.seqno = 1 AND h.seqno = 1)"))
            .toInt();
    };
    const int resultsBefore = storedResults();

    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    const QByteArray results("\x01REM\x02" "1,1,1,0,0,+0.6M/S,0\r1,0,14,Bakker,Lucas,,0,10.42\r"
                             "2,0,11,de Vries,Daan,,0,10.47\x04");
    // Answered NOK at once though the database is down; the heat is kept for later.
    QCOMPARE(play({results, true}), QByteArray("\x01RER\x02NOK\x04"));
    QTRY_COMPARE_WITH_TIMEOUT(feed->status().waitingHeats(), 1, 15000);
    QCOMPARE(feed->status().database(), BridgeStatus::Database::Unreachable);
    QCOMPARE(tray->toolTip(), QStringLiteral("Serial open \u00b7 Database unreachable \u00b7 1 heat waiting"));
    QCOMPARE(status->fullText(), tray->toolTip());
    // The warning sign on the tray picture, and one message for the trouble.
    QVERIFY(trayPicture() != normalPicture);
    // Exactly one notification for the outage, so the next message is the second.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).value<TranslatableText>().source(), QStringLiteral("Database unreachable: 1 heat waiting"));
    QCOMPARE(messages.at(0).at(1).value<ActivitySeverity>(), ActivitySeverity::Warning);
    const QStringList down = activityTexts(feed);
    QVERIFY2(down.contains(QStringLiteral("Results 1/1/1: not stored now, kept to be stored later")),
             qPrintable(down.join(QLatin1Char('\n'))));
    savePicture(QStringLiteral("velmora-hytek-database-down.png"));

    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    // The waiting heat is stored by the bridge itself once the server is back
    // (the next command that reaches it, or the retry timer).
    QDeadlineTimer deadline(40000);
    while (feed->status().waitingHeats() != 0 && !deadline.hasExpired()) {
        play({QByteArray("\x01SLM\x02" "1,1,1,0,\x04"), true});
        QTest::qWait(500);
    }
    QCOMPARE(feed->status().waitingHeats(), 0);
    QCOMPARE(feed->status().database(), BridgeStatus::Database::Connected);
    QCOMPARE(tray->toolTip(), QStringLiteral("Serial open \u00b7 Database connected \u00b7 nothing waiting"));
    QCOMPARE(trayPicture(), normalPicture);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(1).at(0).value<TranslatableText>().source(), QStringLiteral("Waiting heats stored"));
    QCOMPARE(messages.at(1).at(1).value<ActivitySeverity>(), ActivitySeverity::Info);
    const QStringList back = activityTexts(feed);
    QVERIFY2(back.contains(QStringLiteral("Results 1/1/1 stored after waiting")), qPrintable(back.join(QLatin1Char('\n'))));
    // A smaller index is newer: "Waiting heats stored" sits above the heat's own line, so it was
    // logged after it.
    QVERIFY(back.indexOf(QStringLiteral("Waiting heats stored")) < back.indexOf(QStringLiteral("Results 1/1/1 stored after waiting")));
    // Plus two: Bakker and de Vries from the one REM, stored once after waiting.
    QCOMPARE(storedResults(), resultsBefore + 2);
    savePicture(QStringLiteral("velmora-hytek-database-back.png"));
}

QTEST_MAIN(TestOperatorView)
#include "tst_operatorview.moc"
