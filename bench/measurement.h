#pragma once

#include <QList>
#include <QStringList>

#include <chrono>

class SerialLine;
class StatementLog;
struct BenchCommand;

struct RunLimits
{
    int repetitions = 100;                     // timed requests per command
    int warmUp = 3;                            // untimed requests before them
    std::chrono::seconds budget{10};            // a command stops early after this
    std::chrono::milliseconds replyTimeout{30000};
};

struct Measurement
{
    QList<double> latencyMs;    // one per timed request
    int statements = -1;        // over the timed requests; -1 unknown
    qsizetype replyBytes = -1;  // the whole reply packet; -1 without a reply of its own
    QStringList problems;       // wrong or missing replies, rows not written

    bool ran() const { return !latencyMs.isEmpty(); }
    double statementsPerRequest() const;
};

// Sends the command's request again and again on the line and times each
// reply; counts the statements the server logged for the timed requests and
// checks the replies and the rows written.
Measurement measure(SerialLine &line, StatementLog &log, const BenchCommand &command,
                    const RunLimits &limits);

// Order statistics of a sample: the median, and the 95th percentile by the
// nearest-rank rule. Both 0 for an empty sample.
double median(QList<double> values);
double percentile95(QList<double> values);
