/*
 * Runs one benchmark command over a serial line and collects its numbers. measure first sends
 * warm-up requests, then timed ones, each through exchange, which writes the request, reads one
 * packet, checks it and records the time from the write to the reply's first byte. Each distinct
 * problem is recorded once. A failed write or a missing reply ends the loop. The statement log is
 * marked before the timed loop and counted after it. A row count taken before and after the run
 * checks that each request wrote its rows. median and percentile95 work on a sorted copy of the
 * latencies.
 */
#include "measurement.h"

#include "benchcommands.h"
#include "serialline.h"
#include "statementlog.h"

#include <algorithm>
#include <cmath>

namespace {

void addProblem(Measurement &measurement, const QString &problem)
{
    // A fault usually repeats with every request; once is enough to report.
    if (!measurement.problems.contains(problem))
        measurement.problems << problem;
}

// One request and its reply; false when the line or the program failed so
// badly that going on makes no sense.
bool exchange(SerialLine &line, const BenchCommand &command, const RunLimits &limits, bool timed,
              Measurement &measurement)
{
    // The returned time point is when the request went out and is where the measured latency
    // starts; nullopt means the write failed.
    const std::optional<SerialLine::Clock::time_point> sent = line.write(command.request + command.follower);
    if (!sent) {
        addProblem(measurement, QStringLiteral("the serial line failed"));
        return false;
    }
    const std::optional<SerialLine::Received> received = line.readPacket(limits.replyTimeout);
    if (!received) {
        addProblem(measurement, QStringLiteral("no reply within %1 ms").arg(limits.replyTimeout.count()));
        // The drain lets a late reply arrive and be thrown away, so a later request does not read
        // it as its own.
        line.drain(std::chrono::milliseconds(200));
        return false;
    }

    // A reply that arrives but is wrong is recorded, and the exchange still returns true, so its
    // latency is still taken; only write and read failures stop the caller.
    const std::optional<HytekWire::Reply> reply = HytekWire::parseReply(received->packet);
    if (!reply) {
        addProblem(measurement, QStringLiteral("malformed reply"));
    } else if (reply->command != command.replyCommand) {
        addProblem(measurement, QStringLiteral("answered %1 instead of %2")
                                    .arg(QString::fromLatin1(reply->command),
                                         QString::fromLatin1(command.replyCommand)));
    } else if (const QString wrong = command.checkReply(*reply); !wrong.isEmpty()) {
        addProblem(measurement, wrong);
    }

    // One request, one reply: anything more would be taken for the next
    // request's reply.
    if (line.hasPending()) {
        addProblem(measurement, QStringLiteral("more bytes after the reply"));
        line.drain(std::chrono::milliseconds(200));
    }

    if (timed) {
        // The latency is measured to the reply's first byte, not its last, in fractional
        // milliseconds: a first byte 12.5 ms after the write adds 12.5.
        const auto elapsed = std::chrono::duration<double, std::milli>(received->firstByte - *sent);
        measurement.latencyMs << elapsed.count();
    }
    // Each exchange overwrites this, so it ends up as the size of the last packet; for commands
    // without their own reply it stays -1.
    if (command.hasOwnReply())
        measurement.replyBytes = received->packet.size();
    return true;
}

} // namespace

double Measurement::statementsPerRequest() const
{
    // Gives -1 when the count is unknown or no timed request ran, which also avoids dividing by
    // zero; 30 statements over 10 latencies gives 3.0.
    if (statements < 0 || latencyMs.isEmpty())
        return -1;
    return static_cast<double>(statements) / latencyMs.size();
}

Measurement measure(SerialLine &line, StatementLog &log, const BenchCommand &command,
                    const RunLimits &limits)
{
    Measurement measurement;
    // Rows are counted before the warm-up, and requests counts warm-up requests too, so the row
    // check covers both.
    const int rowsBefore = command.countRows ? command.countRows() : 0;
    int requests = 0;

    for (int i = 0; i < limits.warmUp; ++i) {
        if (!exchange(line, command, limits, false, measurement))
            return measurement;
        ++requests;
    }

    // The mark is set after the warm-up, so only statements from the timed requests are counted.
    log.mark();
    constexpr int kMinimumRepetitions = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < limits.repetitions; ++i) {
        // Five timed requests always run; after that the loop stops once the budget has passed.
        // With a 10 s budget and 3 s per request, the sixth check sees 15 s and stops at 5
        // requests.
        if (i >= kMinimumRepetitions && std::chrono::steady_clock::now() - start > limits.budget)
            break;
        // Unlike a warm-up failure, which returns at once, a failure here still reaches the
        // statement and row checks below.
        if (!exchange(line, command, limits, true, measurement))
            break;
        ++requests;
    }
    measurement.statements = log.countSinceMark();

    if (command.countRows) {
        const int written = command.countRows() - rowsBefore;
        // With 3 warm-up and 100 timed requests at 2 rows each, 206 rows are expected.
        const int expected = requests * command.rowsPerRequest;
        if (written != expected)
            addProblem(measurement, QStringLiteral("%1 rows written for %2 requests, %3 expected")
                                        .arg(QString::number(written), QString::number(requests),
                                             QString::number(expected)));
    }
    return measurement;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    // An even count averages the two middle values: {1,2,3,4} gives (2+3)/2 = 2.5.
    return values.size() % 2 == 1 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

double percentile95(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // The nearest rank is the smallest value with at least 95% of the sample at or below it. Ten
    // values give ceil(9.5) = 10, the largest; one value gives rank 1. The clamp keeps the index
    // inside the list.
    const auto rank = static_cast<qsizetype>(std::ceil(0.95 * static_cast<double>(values.size())));
    return values.at(std::clamp<qsizetype>(rank, 1, values.size()) - 1);
}
