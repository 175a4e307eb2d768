/*
 * Plays the operator who resends heats of results, and checks what the database kept of them.
 * sentHeats builds each heat's request once, as RFL or REM, and OperatorQueue sets the order of
 * sends, putting a heat back a few places later when its answer is not Ok. readAnswer waits for
 * the matching reply. waitUntilTakingResults and restartUntilTakingResults bring the program to
 * the point where it accepts results. clearRowsOf empties the heats' rows before a run, storedRows
 * reads them back, rowsOnceAllIn and rowsOnceQuiet poll them, and tallyRows with printHeatTable
 * turn them into sent, stored, duplicate and lost counts.
 */
#include "operatorheats.h"

#include "benchcommands.h"
#include "hytekwire.h"
#include "serialline.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace {

// printHeatTable's footnote repeats this text literally, so the two must be changed together.
const QString kNoticeType = QStringLiteral("zentravik results");
// The time a start may take before the program has to be taking results.
constexpr auto kReadyTimeout = std::chrono::seconds(60);

} // namespace

QString SentHeat::name() const
{
    // Gives, for example, "RFL 3/1/2" for event 3, round 1, heat 2.
    return QStringLiteral("%1 %2/%3/%4")
        .arg(fromFinishLynx() ? QStringLiteral("RFL") : QStringLiteral("REM"), QString::number(target.eventSeqno),
             QString::number(target.roundSeqno), QString::number(target.heatSeqno));
}

QList<SentHeat> sentHeats(const QList<HeatTarget> &targets, quint32 seed)
{
    // Every third index from 0 is marked, so ceil(n/3) heats go as RFL: 7 targets mark 0, 3 and 6.
    // The shuffle then moves the marks, and the same seed always gives the same choice.
    QList<bool> fromFinishLynx(targets.size(), false);
    for (qsizetype i = 0; i < fromFinishLynx.size(); i += 3)
        fromFinishLynx[i] = true;
    // XOR with a fixed constant keeps this generator's sequence apart from the queue's, which is
    // also derived from the seed.
    QRandomGenerator formats(seed ^ 0x52464cu);
    shuffle(fromFinishLynx, formats);

    QList<SentHeat> heats;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        SentHeat heat;
        heat.target = targets.at(i);
        heat.replyCommand = fromFinishLynx.at(i) ? "ROK" : "RER";
        // The request bytes are built once here, so every resend of the heat repeats them exactly.
        heat.request = fromFinishLynx.at(i) ? HytekWire::request("RFL", rflData(heat.target))
                                            : HytekWire::request("REM", remData(heat.target));
        heats << heat;
    }
    return heats;
}

OperatorQueue::OperatorQueue(qsizetype heats, quint32 seed)
    : m_later(seed ^ 0x4c4154u)
{
    for (qsizetype i = 0; i < heats; ++i)
        m_due << i;
}

void OperatorQueue::answered(qsizetype index, int sends, Answer answer)
{
    // bounded(1, 4) draws 1 to 3, so the heat is put back behind one to three heats still due, or
    // at the end when fewer remain: with two due and a draw of 3 it goes last. Once sends reaches
    // kMostSends, it is not put back.
    if (answer != Answer::Ok && sends < kMostSends)
        m_due.insert(std::min<qsizetype>(m_due.size(), m_later.bounded(1, 4)), index);
}

Answer readAnswer(SerialLine &line, const SentHeat &heat, std::chrono::milliseconds timeout,
                  const std::function<void()> &whileWaiting)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Because this is a do-while, at least one 20 ms read happens even with a zero timeout, and
    // whileWaiting runs before every read.
    do {
        whileWaiting();
        const auto received = line.readPacket(std::chrono::milliseconds(20));
        const auto reply = received ? HytekWire::parseReply(received->packet) : std::nullopt;
        // Unparseable packets and replies of another command are skipped until the deadline. An
        // ROK always counts as Ok; an RER counts as Ok only when its data is exactly "OK", and
        // otherwise as Nok.
        if (reply && reply->command == heat.replyCommand)
            return heat.fromFinishLynx() || reply->data == "OK" ? Answer::Ok : Answer::Nok;
    } while (std::chrono::steady_clock::now() < deadline);
    return Answer::None;
}

bool waitUntilTakingResults(SerialLine &line, ProgramSession &session, qint64 logOffset, int competitionId,
                            const std::function<void()> &whileWaiting)
{
    // The log must mention this competition's session before the probe is sent: id 4 looks for
    // "competition 4 session".
    const QByteArray chosen = "competition " + QByteArray::number(competitionId) + " session";
    const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
    // Checking programRunning makes a start whose program exited fail without waiting the whole 60
    // s.
    while (std::chrono::steady_clock::now() < deadline && session.programRunning()) {
        whileWaiting();
        if (session.programLogFrom(logOffset).contains(chosen)) {
            // A probe with no WHR reply within 500 ms is sent again on the next pass, 50 ms later.
            line.write(HytekWire::request("WHM", QByteArray()));
            const auto received = line.readPacket(std::chrono::milliseconds(500));
            const auto reply = received ? HytekWire::parseReply(received->packet) : std::nullopt;
            if (reply && reply->command == "WHR")
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

bool restartUntilTakingResults(SerialLine &line, ProgramSession &session, int competitionId,
                               const std::function<void()> &whileWaiting, QString *error)
{
    // The log size is taken before the restart so that only this start's output is searched; a
    // session line from an earlier start would otherwise match at once.
    const qint64 logOffset = session.programLogSize();
    QString startError;
    if (session.restartProgram(&startError)
        && waitUntilTakingResults(line, session, logOffset, competitionId, whileWaiting))
        return true;
    *error = startError + QLatin1Char('\n') + session.programLogTail();
    return false;
}

bool clearRowsOf(QSqlDatabase db, const QList<SentHeat> &heats, QString *error)
{
    QSqlQuery results(db);
    QSqlQuery notices(db);
    if (!results.prepare(QStringLiteral("DELETE FROM photofinishresults WHERE participation IN"
                                        " (SELECT id FROM participations WHERE heat = ?)"))
        || !notices.prepare(QStringLiteral("DELETE FROM whatishappening WHERE type = ? AND data = ?"))) {
        *error = results.lastError().text() + notices.lastError().text();
        return false;
    }
    for (const SentHeat &heat : heats) {
        results.addBindValue(heat.target.heatId);
        notices.addBindValue(kNoticeType);
        notices.addBindValue(QStringLiteral("%1;hytek emulator").arg(heat.target.heatId));
        if (!results.exec() || !notices.exec()) {
            *error = results.lastError().text() + notices.lastError().text();
            return false;
        }
    }
    return true;
}

std::optional<QList<HeatRows>> storedRows(QSqlDatabase db, const QList<SentHeat> &heats)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    // The correlated count gives 0 for a participation without results instead of dropping it, so
    // there is one entry per line, in participation order.
    if (!rows.prepare(QStringLiteral("SELECT (SELECT count(*) FROM photofinishresults r WHERE r.participation = pa.id)"
                                     "  FROM participations pa WHERE pa.heat = ? ORDER BY pa.id")))
        return std::nullopt;
    QList<HeatRows> stored;
    for (const SentHeat &heat : heats) {
        HeatRows heatRows;
        rows.addBindValue(heat.target.heatId);
        if (!rows.exec())
            return std::nullopt;
        while (rows.next())
            heatRows.rowsPerLine << rows.value(0).toInt();
        heatRows.notices = noticesFor(db, kNoticeType, heat.target.heatId);
        // A negative notice count, or a line count that differs from the heat's runners, makes the
        // whole read nullopt, the same as a database that does not answer.
        if (heatRows.notices < 0 || heatRows.rowsPerLine.size() != heat.target.runners.size())
            return std::nullopt;
        stored << heatRows;
    }
    return stored;
}

bool everythingIn(const QList<HeatRows> &heats)
{
    for (const HeatRows &heat : heats) {
        // A heat is complete with at least one notice and at least one row per line; duplicates do
        // not make it incomplete.
        if (heat.notices == 0 || heat.rowsPerLine.contains(0))
            return false;
    }
    return true;
}

bool sameRows(const std::optional<QList<HeatRows>> &a, const std::optional<QList<HeatRows>> &b)
{
    // Two nullopt reads never count as the same, so while the database is away rowsOnceQuiet keeps
    // restarting its quiet timer.
    if (!a || !b || a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i) {
        if (a->at(i).notices != b->at(i).notices || a->at(i).rowsPerLine != b->at(i).rowsPerLine)
            return false;
    }
    return true;
}

std::optional<QList<HeatRows>> rowsOnceAllIn(const RowsReader &read, std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    std::optional<QList<HeatRows>> rows;
    // The database is polled every 250 ms. When the limit runs out, the last read is returned,
    // which may be nullopt or incomplete.
    while (waited.elapsed() < limit.count()) {
        rows = read();
        if (rows && everythingIn(*rows))
            break;
        QThread::msleep(250);
    }
    return rows;
}

std::optional<QList<HeatRows>> rowsOnceQuiet(const RowsReader &read, std::chrono::milliseconds quietFor,
                                             std::chrono::milliseconds limit)
{
    // The first read happens before either timer starts. Any change restarts the quiet timer,
    // including one to or from nullopt. With quietFor at 2 s, about eight equal reads in a row are
    // needed, unless the limit cuts the wait short.
    std::optional<QList<HeatRows>> rows = read();
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer waited;
    waited.start();
    while (quiet.elapsed() < quietFor.count() && waited.elapsed() < limit.count()) {
        QThread::msleep(250);
        const std::optional<QList<HeatRows>> now = read();
        if (!sameRows(now, rows))
            quiet.restart();
        rows = now;
    }
    return rows;
}

HeatTally &HeatTally::operator+=(const HeatTally &other)
{
    heatsSent += other.heatsSent;
    linesSent += other.linesSent;
    heatsStored += other.heatsStored;
    linesStored += other.linesStored;
    duplicateNotices += other.duplicateNotices;
    duplicateRows += other.duplicateRows;
    heatsLost += other.heatsLost;
    linesLost += other.linesLost;
    return *this;
}

HeatTally tallyRows(const QList<HeatRows> &heats)
{
    HeatTally tally;
    for (const HeatRows &heat : heats) {
        ++tally.heatsSent;
        // A heat with any notice counts as stored and one without as lost; each notice past the
        // first is a duplicate. Lines are counted the same way: a line with 3 rows is stored once
        // with 2 duplicates.
        tally.heatsStored += heat.notices > 0 ? 1 : 0;
        tally.heatsLost += heat.notices == 0 ? 1 : 0;
        tally.duplicateNotices += std::max(0, heat.notices - 1);
        for (const int rows : heat.rowsPerLine) {
            ++tally.linesSent;
            tally.linesStored += rows > 0 ? 1 : 0;
            tally.linesLost += rows == 0 ? 1 : 0;
            tally.duplicateRows += std::max(0, rows - 1);
        }
    }
    return tally;
}

void printHeatTable(QTextStream &out, const HeatTally &tally)
{
    // The widths of 14, 7 and 14 match the header row below, so the columns line up.
    const auto row = [&out](const char *label, int heats, int lines) {
        out << "  " << QString::fromLatin1(label).leftJustified(14) << QString::number(heats).rightJustified(7)
            << QString::number(lines).rightJustified(14) << '\n';
    };
    out << "  " << QString().leftJustified(14) << QStringLiteral("heats").rightJustified(7)
        << QStringLiteral("result lines").rightJustified(14) << '\n';
    row("sent", tally.heatsSent, tally.linesSent);
    row("stored", tally.heatsStored, tally.linesStored);
    row("duplicates", tally.duplicateNotices, tally.duplicateRows);
    row("lost", tally.heatsLost, tally.linesLost);
    out << "  heats: by their notice (type 'zentravik results'); lines: by their rows in photofinishresults.\n"
           "  duplicates: notices beyond one per heat, result rows beyond one per line sent. Goal: 0 and 0.\n";
    out.flush();
}
