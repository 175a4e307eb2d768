// Reading a results file (.lif) from the shared folder: any bytes are read or
// refused with a line and a reason; what is read gives the heat of the same
// numbers with a line for every runner with a time or a lane, and fields
// written by the file link read back unchanged.
#include "filelink/liffile.h"
#include "filelink/lynxcsv.h"
#include "fuzzcheck.h"
#include "results/heatresults.h"
#include "results/resultstext.h"

#include <QStringList>

#include <limits>

namespace {

void checkResults(const QByteArray &content)
{
    const LifResults lif = LifFile::read(content);
    if (!lif.readable) {
        FUZZ_CHECK(!lif.problem.isEmpty(), FuzzSupport::visible(content));
        FUZZ_CHECK(lif.problemLine >= 0, FuzzSupport::visible(content));
        return;
    }
    const HeatResults results = LifFile::heatResults(lif);
    const QString shown = FuzzSupport::visible(content);
    FUZZ_CHECK(results.valid == !lif.runners.isEmpty(), shown);
    if (!results.valid)
        return;
    FUZZ_CHECK(results.eventNumber == lif.eventNumber && results.roundNumber == lif.roundNumber
                   && results.heatNumber == lif.heatNumber,
               shown);
    qsizetype used = 0;
    for (const LifRunner &runner : lif.runners) {
        bool placed = runner.place.isEmpty();
        if (!placed)
            runner.place.toUInt(&placed);
        const bool withTime = placed && ResultsText::holdsTime(runner.time);
        const quint32 lane = runner.lane.toUInt();
        if (!withTime && (lane == 0 || lane > quint32(std::numeric_limits<qint32>::max())))
            continue;
        FUZZ_CHECK(used < results.lines.size(), shown);
        const ResultLine &line = results.lines.at(used++);
        FUZZ_CHECK(line.bibText == runner.id && line.place == runner.place, shown);
        FUZZ_CHECK(line.hasTime == withTime, shown);
        // A code instead of a place never becomes a time.
        if (!placed)
            FUZZ_CHECK(!line.hasTime, shown);
    }
    FUZZ_CHECK(used == results.lines.size(), shown);
}

void checkRoundTrip(const QByteArray &content)
{
    // The bytes as fields, as the start-list writer would hand them over.
    QStringList fields = QString::fromLatin1(content).split(QLatin1Char('\x1f'));
    for (QString &field : fields) {
        field.replace(QLatin1Char('"'), QLatin1Char('\''));
        field.replace(QLatin1Char('\r'), QLatin1Char(' '));
        field.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    QString problem;
    const QString line = LynxCsv::joinLine(fields);
    const QStringList back = LynxCsv::splitLine(line, &problem);
    FUZZ_CHECK(problem.isEmpty(), line);
    // Unquoted fields keep their tabs; spaces are kept inside quotes.
    FUZZ_CHECK(back == fields || fields.join(QString()).contains(QLatin1Char('\t')), line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const bool silenced = (FuzzSupport::silenceLogging(), true);
    Q_UNUSED(silenced);
    const QByteArray content(reinterpret_cast<const char *>(bytes), qsizetype(size));
    checkResults(content);
    checkRoundTrip(content);
    return 0;
}
