#include "faultrun.h"

#include "benchconnection.h"
#include "databaseoutage.h"
#include "hytekwire.h"
#include "serialline.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <optional>

namespace {

struct FaultHeat
{
    int heatId = 0;
    QByteArray numbers;      // "event,round,heat"
    QList<QString> bibs;
};

const QString kConnection = QStringLiteral("fault-run");

QSqlDatabase ownConnection(const QString &clusterDir, int port)
{
    return benchConnection(kConnection, clusterDir, port);
}

// Heats of the first competition (the one the program takes) whose places
// are single athletes with numbers for bibs, up to eight runners each.
QList<FaultHeat> pickHeats(QSqlDatabase db, int count, QTextStream &err)
{
    QList<FaultHeat> heats;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT h.id, e.seqno, r.seqno, h.seqno, array_agg(c.bib ORDER BY pa.id)"
        "  FROM heats h JOIN rounds r ON r.id = h.round JOIN events e ON e.id = r.event"
        "  JOIN participations pa ON pa.heat = h.id JOIN participants p ON p.participation = pa.id"
        "  JOIN competitors c ON c.id = p.competitor"
        " WHERE e.competition = (SELECT min(id) FROM competitions)"
        " GROUP BY h.id, e.seqno, r.seqno, h.seqno"
        " HAVING bool_and(c.bib ~ '^[0-9]+$') AND count(*) = count(DISTINCT pa.id)"
        "    AND count(DISTINCT c.bib) = count(*)"
        "    AND (SELECT count(*) FROM heats h2 JOIN rounds r2 ON r2.id = h2.round JOIN events e2 ON e2.id = r2.event"
        "          WHERE e2.competition = (SELECT min(id) FROM competitions) AND e2.seqno = e.seqno AND r2.seqno = r.seqno"
        "            AND h2.seqno = h.seqno) = 1"
        " ORDER BY h.id LIMIT ?"));
    query.addBindValue(count);
    if (!query.exec()) {
        err << "fault run: " << query.lastError().text() << '\n';
        return heats;
    }
    while (query.next()) {
        FaultHeat heat;
        heat.heatId = query.value(0).toInt();
        heat.numbers = QByteArray::number(query.value(1).toInt()) + ',' + QByteArray::number(query.value(2).toInt())
                       + ',' + QByteArray::number(query.value(3).toInt());
        const QString bibs = query.value(4).toString();  // {1,2,3}
        for (const QString &bib : bibs.mid(1, bibs.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (heat.bibs.size() < 8)
                heat.bibs << bib.trimmed().remove(QLatin1Char('"'));
        }
        heats << heat;
    }
    return heats;
}

QByteArray remData(const FaultHeat &heat)
{
    QByteArray data = heat.numbers + ",x,x,+0.3M/S,x\r";
    for (int i = 0; i < heat.bibs.size(); ++i) {
        data += QByteArray::number(i + 1) + ",Runner," + heat.bibs.at(i).toLatin1() + ",Team,x,x,x,"
                + QByteArray::number(10.21 + 0.13 * i, 'f', 2) + '\r';
    }
    return data;
}

int intValue(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

QString heatIds(const QList<FaultHeat> &heats)
{
    QStringList ids;
    for (const FaultHeat &heat : heats)
        ids << QString::number(heat.heatId);
    return ids.join(QLatin1Char(','));
}

int resultsOf(QSqlDatabase db, const FaultHeat &heat)
{
    return intValue(db, QStringLiteral("SELECT count(*) FROM photofinishresults r JOIN participations pa"
                                       " ON pa.id = r.participation WHERE pa.heat = ? AND r.system = 'hytek emulator'"),
                    {heat.heatId});
}

int noticesOf(QSqlDatabase db, const FaultHeat &heat)
{
    return intValue(db, QStringLiteral("SELECT count(*) FROM whatishappening WHERE type = 'zentravik results' AND data = ?"),
                    {QStringLiteral("%1;hytek emulator").arg(heat.heatId)});
}

bool waitUntilReady(SerialLine &line, ProgramSession &session, const FaultHeat &heat)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && session.programRunning()) {
        line.write(HytekWire::request("SLM", heat.numbers + ",0,"));
        const auto received = line.readPacket(std::chrono::milliseconds(1000));
        const auto reply = received ? HytekWire::parseReply(received->packet) : std::nullopt;
        if (reply && reply->command == "SLR" && reply->data.contains(heat.bibs.first().toLatin1()))
            return true;
        QThread::msleep(300);
    }
    return false;
}

} // namespace

int runFaultRun(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort,
                const FaultRunPlan &plan, QTextStream &out, QTextStream &err)
{
    const QString clusterScript = qEnvironmentVariable("VELMORA_PG_CLUSTER");
    if (clusterScript.isEmpty()) {
        err << "fault run: VELMORA_PG_CLUSTER is not set (run me through scripts/with-test-db.sh)\n";
        return 2;
    }
    const QList<FaultHeat> heats = pickHeats(ownConnection(clusterDir, databasePort), plan.heats, err);
    if (heats.size() < plan.heats) {
        err << "fault run: the season has only " << heats.size() << " suitable heats\n";
        return 2;
    }
    int expected = 0;
    for (const FaultHeat &heat : heats)
        expected += heat.bibs.size();
    QSqlDatabase db = ownConnection(clusterDir, databasePort);
    // Only what this run stores is counted.
    QSqlQuery clear(db);
    clear.exec(QStringLiteral("DELETE FROM photofinishresults r USING participations pa WHERE pa.id = r.participation"
                              " AND pa.heat IN (%1)").arg(heatIds(heats)));
    clear.exec(QStringLiteral("DELETE FROM whatishappening WHERE type = 'zentravik results'"));

    SerialLine line;
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/velmora-fault.XXXXXX"));
    ProgramSession session(tools, work.path());
    QString error;
    if (!line.isValid() || !session.startResponder(databasePort, &error)
        || !session.startProgram(line.slavePath(), &error) || !waitUntilReady(line, session, heats.first())) {
        err << "fault run: the program did not get ready: " << error << session.programLogTail() << '\n';
        return 2;
    }

    // Stopping and starting the server run beside the sending, which keeps its pace.
    DatabaseOutage outage(clusterScript, clusterDir, std::chrono::seconds(plan.downAtSecond),
                          std::chrono::seconds(plan.downForSeconds));
    int answeredOk = 0;
    int answeredNok = 0;
    int unanswered = 0;
    const int stepMs = plan.overSeconds * 1000 / plan.heats;
    QElapsedTimer clock;
    clock.start();
    outage.begin();
    QList<FaultHeat> waited;   // heats answered NOK: they wait in the program's journal
    for (int i = 0; i < heats.size(); ++i) {
        while (clock.elapsed() < qint64(i) * stepMs) {
            outage.poll();
            QThread::msleep(5);
        }
        outage.poll();
        line.write(HytekWire::request("REM", remData(heats.at(i))));
        const auto received = line.readPacket(std::chrono::milliseconds(15000));
        const auto reply = received ? HytekWire::parseReply(received->packet) : std::nullopt;
        if (!reply)
            ++unanswered;
        else if (reply->data == "OK")
            ++answeredOk;
        else {
            ++answeredNok;
            waited << heats.at(i);
        }
    }
    outage.finish(std::chrono::seconds(120));
    const QDateTime serverBack =
        outage.backAt().isValid() ? outage.backAt() : QDateTime::currentDateTimeUtc();

    // Waits until every result is in (or the settle time is over), then
    // counts per heat.
    QElapsedTimer settle;
    settle.start();
    int storedNow = 0;
    while (settle.elapsed() < plan.settleSeconds * 1000) {
        db = ownConnection(clusterDir, databasePort);
        storedNow = intValue(db, QStringLiteral("SELECT count(*) FROM photofinishresults r JOIN participations pa"
                                                " ON pa.id = r.participation WHERE pa.heat IN (%1)").arg(heatIds(heats)), {});
        if (storedNow >= expected)
            break;
        QThread::msleep(200);
    }
    QThread::msleep(3000); // a second storing of anything would show by now

    db = ownConnection(clusterDir, databasePort);
    int heatsComplete = 0;
    int duplicateResults = 0;
    int lostResults = 0;
    int duplicateNotices = 0;
    int missingNotices = 0;
    for (const FaultHeat &heat : heats) {
        const int results = resultsOf(db, heat);
        const int notices = noticesOf(db, heat);
        const int wanted = int(heat.bibs.size());
        if (results == wanted)
            ++heatsComplete;
        duplicateResults += qMax(0, results - wanted);
        lostResults += qMax(0, wanted - results);
        duplicateNotices += qMax(0, notices - 1);
        missingNotices += notices == 0 ? 1 : 0;
    }
    // From the server's return to the last result stored of the heats that
    // had to wait, and of all heats (the last ones were sent after the return).
    const auto secondsAfterReturn = [&db, &serverBack](const QList<FaultHeat> &of) {
        if (of.isEmpty())
            return -1.0;
        QSqlQuery last(db);
        last.exec(QStringLiteral("SELECT extract(epoch FROM max(r.stored)) FROM photofinishresults r"
                                 " JOIN participations pa ON pa.id = r.participation WHERE pa.heat IN (%1)")
                      .arg(heatIds(of)));
        const double lastStored = last.next() ? last.value(0).toDouble() : 0;
        return lastStored > 0 ? lastStored - serverBack.toMSecsSinceEpoch() / 1000.0 : -1.0;
    };
    const double recovery = secondsAfterReturn(waited);
    const double allIn = secondsAfterReturn(heats);

    out << "\nFault run: " << plan.heats << " heats of results (REM) over " << plan.overSeconds
        << " s, database stopped " << plan.downAtSecond << " s after the first heat for " << plan.downForSeconds
        << " s, then started again\n";
    out << "  heats sent            " << heats.size() << " (" << expected << " results); answered OK "
        << answeredOk << ", NOK " << answeredNok << ", no answer " << unanswered << '\n';
    out << "  heats stored once     " << heatsComplete << '\n';
    out << "  results stored        " << (expected - lostResults) << " of " << expected << '\n';
    out << "  duplicates            " << duplicateResults << " results, " << duplicateNotices << " notices\n";
    out << "  lost                  " << lostResults << " results, " << missingNotices << " notices\n";
    const auto seconds = [](double value) {
        return value >= 0 ? QString::number(value, 'f', 1) + QStringLiteral(" s") : QStringLiteral("n/a");
    };
    out << "  server back to the last waiting result stored: " << seconds(recovery) << " (" << waited.size()
        << " heats had waited; goal: within 10 s)\n";
    out << "  server back to the last result of the run stored: " << seconds(allIn)
        << " (the last heats were sent after the return)\n";
    out.flush();
    session.stop();
    return lostResults == 0 && duplicateResults == 0 && duplicateNotices == 0 && missingNotices == 0 ? 0 : 1;
}
