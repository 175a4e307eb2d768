#include "benchcommands.h"

#include <QStringList>

namespace {

QByteArray number(int value)
{
    return QByteArray::number(value);
}

QByteArray heatNumbers(const HeatTarget &heat)
{
    return number(heat.eventSeqno) + ',' + number(heat.roundSeqno) + ',' + number(heat.heatSeqno);
}

// Names go on the line as Latin-1, without the commas that separate fields.
QByteArray field(const QString &text)
{
    QString clean = text;
    clean.replace(QLatin1Char(','), QLatin1Char(' '));
    return clean.toLatin1();
}

// A plausible finishing time for the runner in place `place` (from 1): a
// sprint to the hundredth, a distance race in minutes.
QByteArray finishTime(const HeatTarget &heat, int place)
{
    if (heat.runners.size() <= 8)
        return QByteArray::number(10.21 + 0.13 * place, 'f', 2);
    const int hundredths = 82800 + 317 * place;
    return QStringLiteral("%1:%2.%3")
        .arg(QString::number(hundredths / 6000),
             QString::number((hundredths / 100) % 60).rightJustified(2, QLatin1Char('0')),
             QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0')))
        .toLatin1();
}

QStringList dataLines(const QByteArray &data, const char *separator)
{
    QStringList lines = QString::fromLatin1(data).split(QString::fromLatin1(separator));
    lines.removeAll(QString());
    return lines;
}

QString expectLines(const HytekWire::Reply &reply, const char *separator, qsizetype expected)
{
    const qsizetype lines = dataLines(reply.data, separator).size();
    if (lines == expected)
        return QString();
    return QStringLiteral("%1 lines instead of %2: %3")
        .arg(QString::number(lines), QString::number(expected),
             QString::fromLatin1(reply.data.left(60)));
}

QString expectChecksum(const HytekWire::Reply &reply)
{
    return reply.hasChecksum && reply.checksumOk ? QString() : QStringLiteral("checksum missing or wrong");
}

QString expectStart(const HytekWire::Reply &reply, const QByteArray &start)
{
    if (reply.data.startsWith(start))
        return QString();
    return QStringLiteral("\"%1\" does not begin with \"%2\"")
        .arg(QString::fromLatin1(reply.data.left(60)), QString::fromLatin1(start));
}

BenchCommand startList(const QString &label, const HeatTarget &heat)
{
    BenchCommand command;
    command.label = label;
    command.request = HytekWire::request("SLM", heatNumbers(heat) + ",0,0");
    command.replyCommand = "SLR";
    const qsizetype lines = 1 + heat.runners.size();
    command.checkReply = [lines](const HytekWire::Reply &reply) { return expectLines(reply, "\r", lines); };
    return command;
}

BenchCommand results(const QString &label, const QByteArray &code, const HeatTarget &heat, QSqlDatabase db)
{
    const bool fromFinishLynx = code == "RFL";
    BenchCommand command;
    command.label = label;
    command.request = HytekWire::request(code, fromFinishLynx ? rflData(heat) : remData(heat));
    command.replyCommand = fromFinishLynx ? "ROK" : "RER";
    if (fromFinishLynx) {
        command.checkReply = [](const HytekWire::Reply &reply) { return expectChecksum(reply); };
    } else {
        command.checkReply = [](const HytekWire::Reply &reply) {
            return reply.data == "OK" ? QString()
                                      : QStringLiteral("answered \"%1\"").arg(QString::fromLatin1(reply.data));
        };
    }
    const int heatId = heat.heatId;
    command.countRows = [db, heatId] { return storedResults(db, heatId); };
    command.rowsPerRequest = static_cast<int>(heat.runners.size());
    return command;
}

} // namespace

QByteArray remData(const HeatTarget &heat)
{
    // Header: event, round, heat, ..., wind in field 5. A line: place, lane,
    // bib, last name, first name, team, reaction time, time in field 7.
    QByteArray data = heatNumbers(heat) + ",1," + field(heat.eventName) + ",+0.8m/s,0\r";
    int place = 1;
    for (const Runner &runner : heat.runners) {
        data += number(place) + ',' + number(runner.lane) + ',' + runner.bib.toLatin1() + ','
                + field(runner.lastName) + ',' + field(runner.firstName) + ',' + field(runner.team)
                + ",0.152," + finishTime(heat, place) + '\r';
        ++place;
    }
    return data;
}

QByteArray rflData(const HeatTarget &heat)
{
    // Header: event, round, heat, name, wind in field 4, ... A line: place,
    // bib, lane, last name, first name, team, time in field 6.
    QByteArray data = heatNumbers(heat) + ',' + field(heat.eventName) + ",+0.8,0,0\r";
    int place = 1;
    for (const Runner &runner : heat.runners) {
        data += number(place) + ',' + runner.bib.toLatin1() + ',' + number(runner.lane) + ','
                + field(runner.lastName) + ',' + field(runner.firstName) + ',' + field(runner.team) + ','
                + finishTime(heat, place) + '\r';
        ++place;
    }
    return data;
}

QList<BenchCommand> benchCommands(const SeasonTargets &targets, QSqlDatabase db)
{
    QList<BenchCommand> commands;

    BenchCommand who;
    who.label = QStringLiteral("WHM (no database)");
    who.request = HytekWire::request("WHM", QByteArray());
    who.replyCommand = "WHR";
    who.checkReply = [](const HytekWire::Reply &reply) {
        return reply.data == "Velmora - Hytek" ? QString() : QStringLiteral("unexpected identity");
    };
    commands << who;

    commands << startList(QStringLiteral("SLM 8 lanes"), targets.eightLanes);
    commands << startList(QStringLiteral("SLM %1 runners").arg(targets.biggestField.runners.size()),
                          targets.biggestField);

    BenchCommand step;
    step.label = QStringLiteral("SRQ + (next heat)");
    step.request = HytekWire::request("SRQ", heatNumbers(targets.eightLanes) + ",+");
    step.replyCommand = "SRP";
    const QByteArray current = heatNumbers(targets.eightLanes) + ',';
    step.checkReply = [current](const HytekWire::Reply &reply) {
        if (const QString wrong = expectChecksum(reply); !wrong.isEmpty())
            return wrong;
        if (reply.data == "NOK" || reply.data.startsWith(current))
            return QStringLiteral("no step: \"%1\"").arg(QString::fromLatin1(reply.data.left(60)));
        return QString();
    };
    commands << step;

    BenchCommand competitor;
    competitor.label = QStringLiteral("IDM by bib");
    competitor.request = HytekWire::request("IDM", targets.idmBib.toLatin1() + ",M");
    competitor.replyCommand = "IDR";
    const QByteArray idmStart = targets.idmBib.toLatin1() + ",M," + field(targets.idmLastName) + ',';
    competitor.checkReply = [idmStart](const HytekWire::Reply &reply) { return expectStart(reply, idmStart); };
    commands << competitor;

    BenchCommand athlete;
    athlete.label = QStringLiteral("IRQ by licence");
    athlete.request = HytekWire::request("IRQ", "M" + targets.irqLicence.toLatin1());
    athlete.replyCommand = "IRP";
    const QByteArray irqStart = targets.irqBib.toLatin1() + ',';
    athlete.checkReply = [irqStart](const HytekWire::Reply &reply) {
        const QString wrong = expectChecksum(reply);
        return wrong.isEmpty() ? expectStart(reply, irqStart) : wrong;
    };
    commands << athlete;

    BenchCommand schedule;
    schedule.label = QStringLiteral("SCM (%1 lines)").arg(targets.scheduledHeats);
    schedule.request = HytekWire::request("SCM", QByteArray());
    schedule.replyCommand = "SCR";
    const int scheduled = targets.scheduledHeats;
    schedule.checkReply = [scheduled](const HytekWire::Reply &reply) {
        return expectLines(reply, "\r\n", scheduled);
    };
    commands << schedule;

    const int big = static_cast<int>(targets.biggestField.runners.size());
    commands << results(QStringLiteral("REM 8 results"), "REM", targets.eightLanes, db);
    commands << results(QStringLiteral("REM %1 results").arg(big), "REM", targets.biggestField, db);
    commands << results(QStringLiteral("RFL 8 results"), "RFL", targets.eightLanes, db);
    commands << results(QStringLiteral("RFL %1 results").arg(big), "RFL", targets.biggestField, db);

    BenchCommand next;
    // The follower must queue behind the notice on the program's engine ("WHM"
    // is answered at once, ahead of it) and cost no statement of its own: a
    // schedule request for no heat in no direction is "nothing found" at once.
    next.label = QStringLiteral("NXE (until SRP)");
    next.request = HytekWire::request("NXE", heatNumbers(targets.eightLanes));
    next.follower = HytekWire::request("SRQ", "0,0,0,x");
    next.replyCommand = "SRP";
    next.checkReply = [](const HytekWire::Reply &) { return QString(); };
    const int heatId = targets.eightLanes.heatId;
    next.countRows = [db, heatId] { return noticesFor(db, QStringLiteral("zentravik next event"), heatId); };
    next.rowsPerRequest = 1;
    commands << next;

    return commands;
}
