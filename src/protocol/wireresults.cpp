/*
 * Reads results packets from the serial line into a heat: the header names the heat and its wind,
 * and each following line is one runner. The two packet kinds differ only in where the fields sit,
 * so one reader uses a table of positions chosen by origin.
 */
#include "wireresults.h"

#include "packet.h"
#include "results/resultstext.h"

#include <QStringList>

namespace WireResults {

namespace {

// Where "REM" and "RFL" put their values.
struct FieldPositions
{
    int headerWind = 0;
    int place = 0;
    int bib = 0;
    int lane = -1; // -1: the format carries no lane
    int time = 0;
};

// For REM the wind is header field 5; a line has its place at 0, bib at 2 and time at 7, with no
// lane.
constexpr FieldPositions kRemPositions{5, 0, 2, -1, 7};
// For RFL the wind is header field 4; a line has its place at 0, bib at 1, lane at 2 and time at
// 6.
constexpr FieldPositions kRflPositions{4, 0, 1, 2, 6};
constexpr int kMinimumHeaderFields = 7;

} // namespace

HeatResults read(ResultsOrigin origin, const QString &data)
{
    const QStringList lines = ResultsText::splitLines(data);
    if (lines.size() < 2)
        return {};
    const QStringList header = HytekPacket::splitFields(lines.first());
    if (header.size() < kMinimumHeaderFields)
        return {};

    const FieldPositions &positions = origin == ResultsOrigin::FinishLynxResults ? kRflPositions : kRemPositions;
    // Header numbers that are not digits read as 0 through toUInt.
    HeatResults heat = heatNamed(header.at(0).toUInt(), header.at(1).toUInt(), header.at(2).toUInt(),
                                 header.at(positions.headerWind));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = HytekPacket::splitFields(lines.at(i));
        if (fields.size() <= positions.time)
            continue;
        heat.addLine(fields.at(positions.place), fields.at(positions.bib),
                     positions.lane >= 0 ? fields.at(positions.lane) : QString(), fields.at(positions.time));
    }
    return heat;
}

ArrivedHeat arrived(ResultsOrigin origin, const QString &data)
{
    ArrivedHeat heat;
    heat.origin = origin;
    // Packet data is one Latin-1 byte a character: back to the bytes that came.
    heat.content = data.toLatin1();
    heat.heat = read(origin, data);
    return heat;
}

} // namespace WireResults
