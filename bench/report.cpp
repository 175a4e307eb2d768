#include "report.h"

#include "benchcommands.h"
#include "hytekwire.h"
#include "seasontargets.h"

#include <cmath>

namespace {

constexpr int kLabelWidth = 22;
constexpr int kNumberWidth = 9;

QString cell(const QString &text, int width = kNumberWidth)
{
    return text.rightJustified(width);
}

QString mebibytes(qint64 kib)
{
    return kib < 0 ? QStringLiteral("?") : QString::number(static_cast<double>(kib) / 1024.0, 'f', 1);
}

QString runCells(const BenchCommand &command, const Measurement &measurement, double roundTripMs)
{
    if (!measurement.ran())
        return cell(QStringLiteral("-")) + cell(QStringLiteral("-")) + cell(QStringLiteral("-"), 7)
               + cell(QStringLiteral("-"), 7) + cell(QStringLiteral("-"), 8) + cell(QStringLiteral("-"), 7);
    const double middle = median(measurement.latencyMs);
    const double high = percentile95(measurement.latencyMs);
    QString ratio = QStringLiteral("-");
    if (command.hasOwnReply() && measurement.replyBytes > 0)
        ratio = formatRatio(middle / (HytekWire::wireSeconds(measurement.replyBytes) * 1000.0));
    return cell(formatMs(middle)) + cell(formatMs(high)) + cell(formatRoundTrips(middle, roundTripMs), 7)
           + cell(formatRoundTrips(high, roundTripMs), 7) + cell(ratio, 8)
           + cell(formatCount(measurement.statementsPerRequest()), 7);
}

qsizetype replyBytesOf(const QList<RunResult> &runs, qsizetype row)
{
    for (const RunResult &run : runs) {
        if (row < run.measurements.size() && run.measurements.at(row).replyBytes > 0)
            return run.measurements.at(row).replyBytes;
    }
    return -1;
}

} // namespace

QString formatMs(double ms)
{
    if (ms < 10)
        return QString::number(ms, 'f', 2);
    if (ms < 100)
        return QString::number(ms, 'f', 1);
    return QString::number(ms, 'f', 0);
}

QString formatRatio(double ratio)
{
    if (ratio < 0.001)
        return QStringLiteral("<0.001");
    if (ratio < 0.1)
        return QString::number(ratio, 'f', 3);
    if (ratio < 10)
        return QString::number(ratio, 'f', 2);
    return QString::number(ratio, 'f', 1);
}

QString formatCount(double perRequest)
{
    if (perRequest < 0)
        return QStringLiteral("?");
    if (std::abs(perRequest - std::round(perRequest)) < 0.005)
        return QString::number(std::lround(perRequest));
    return QString::number(perRequest, 'f', 2);
}

QString formatRoundTrips(double ms, double roundTripMs)
{
    if (roundTripMs <= 0)
        return QStringLiteral("-");
    return QString::number(ms / roundTripMs, 'f', 1);
}

void printReport(QTextStream &out, const SeasonTargets &targets, const QList<BenchCommand> &commands,
                 const QList<RunResult> &runs, const RunLimits &limits)
{
    const QString runHeadings = QStringLiteral(" | ") + cell(QStringLiteral("median"))
                                + cell(QStringLiteral("p95")) + cell(QStringLiteral("med RT"), 7)
                                + cell(QStringLiteral("p95 RT"), 7) + cell(QStringLiteral("x wire"), 8)
                                + cell(QStringLiteral("stmts"), 7);
    const int runWidth = static_cast<int>(runHeadings.size());

    out << "velmora-hytek: what each command costs. Database: " << targets.seasonCompetitions
        << " competitions, " << targets.seasonAthletes << " athletes, " << targets.seasonHeats << " heats, "
        << targets.seasonParticipations << " participations; the program works on competition "
        << targets.competitionId << " \"" << targets.competitionName << "\" (" << targets.competitionHeats
        << " heats).\nUp to " << limits.repetitions << " timed requests per command, after " << limits.warmUp
        << " untimed ones.\n\n";

    QString groups = QString(kLabelWidth + 3 * kNumberWidth, QLatin1Char(' '));
    for (const RunResult &run : runs)
        groups += QStringLiteral(" | ") + run.title.leftJustified(runWidth - 3);
    out << groups << '\n';

    QString header = QStringLiteral("command").leftJustified(kLabelWidth) + cell(QStringLiteral("req B"))
                     + cell(QStringLiteral("reply B")) + cell(QStringLiteral("wire ms"));
    for (qsizetype i = 0; i < runs.size(); ++i)
        header += runHeadings;
    out << header << '\n' << QString(header.size(), QLatin1Char('-')) << '\n';

    for (qsizetype row = 0; row < commands.size(); ++row) {
        const BenchCommand &command = commands.at(row);
        const qsizetype replyBytes = command.hasOwnReply() ? replyBytesOf(runs, row) : -1;
        QString line = command.label.leftJustified(kLabelWidth) + cell(QString::number(command.request.size()))
                       + cell(replyBytes > 0 ? QString::number(replyBytes) : QStringLiteral("-"))
                       + cell(replyBytes > 0 ? formatMs(HytekWire::wireSeconds(replyBytes) * 1000.0)
                                             : QStringLiteral("-"));
        for (const RunResult &run : runs) {
            line += QStringLiteral(" | ");
            line += runCells(command, row < run.measurements.size() ? run.measurements.at(row) : Measurement(),
                             run.roundTripMs);
        }
        out << line << '\n';
    }

    out << "\nmedian, p95: ms from the request's last byte written to the reply's first byte read, on a\n"
           "  pseudo-terminal (no baud-rate limit). wire ms: the reply on a 9600-baud line, 10 bits a byte.\n"
           "med RT, p95 RT: median and p95 in round trips of the delayed run (ms / round trip), so the\n"
           "  figure does not depend on the machine.\n"
           "x wire: median / wire ms. stmts: statements per request as the database server logged them for\n"
           "  the program's login (log_statement = all), timed requests only.\n"
           "NXE has no reply: timed until the reply to an SRQ for no heat (no statement) written right\n"
           "  behind it.\n";
    for (const RunResult &run : runs) {
        QStringList shortened;
        for (qsizetype row = 0; row < run.measurements.size() && row < commands.size(); ++row) {
            const qsizetype timed = run.measurements.at(row).latencyMs.size();
            if (timed > 0 && timed < limits.repetitions)
                shortened << QStringLiteral("%1 %2").arg(commands.at(row).label, QString::number(timed));
        }
        if (!shortened.isEmpty())
            out << "fewer timed requests (" << run.title.trimmed() << ", " << limits.budget.count()
                << " s per command): " << shortened.join(QStringLiteral(", ")) << '\n';
    }
    for (const RunResult &run : runs) {
        if (run.memoryAfter.residentKiB < 0) {
            out << "memory of the program (" << run.title.trimmed() << "): not measured, the run did not finish\n";
            continue;
        }
        out << "memory of the program (" << run.title.trimmed() << "): " << mebibytes(run.memoryAtStart.residentKiB)
            << " MiB resident once ready, " << mebibytes(run.memoryAfter.residentKiB)
            << " MiB after the run (VmRSS), peak " << mebibytes(run.memoryAfter.peakKiB) << " MiB (VmHWM)\n";
        out << "idle wake-ups of the program (" << run.title.trimmed() << "): "
            << QString::number(run.idleWakeUpsPerSecond, 'f', 1) << " a second, its threads together\n";
    }

    bool anyProblem = false;
    for (const RunResult &run : runs) {
        if (!run.failure.isEmpty()) {
            out << "PROBLEM (" << run.title.trimmed() << "): " << run.failure << '\n';
            anyProblem = true;
        }
        for (qsizetype row = 0; row < run.measurements.size() && row < commands.size(); ++row) {
            for (const QString &problem : run.measurements.at(row).problems) {
                out << "PROBLEM (" << run.title.trimmed() << ", " << commands.at(row).label << "): " << problem << '\n';
                anyProblem = true;
            }
        }
    }
    if (!anyProblem)
        out << "every reply was checked and right; every result and notice sent was stored.\n";
    out.flush();
}
