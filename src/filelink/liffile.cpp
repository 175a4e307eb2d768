#include "liffile.h"

#include "lynxcsv.h"
#include "results/resultstext.h"

#include <QStringList>

namespace LifFile {

namespace {

// The header names the heat by three numbers; FinishLynx leaves nothing else there.
bool readNumber(const QString &text, quint32 &number)
{
    bool ok = false;
    number = text.trimmed().toUInt(&ok);
    return ok;
}

QString fieldAt(const QStringList &fields, qsizetype index)
{
    return index < fields.size() ? fields.at(index).trimmed() : QString();
}

LifResults unreadable(int line, const QString &why)
{
    LifResults results;
    results.problemLine = line;
    results.problem = why;
    return results;
}

// Text of a field as one field of "RFL" data: no separator, no line end.
QString dataField(const QString &text)
{
    QString value = text;
    for (QChar &c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return value;
}

// A code instead of a place (DNF, DNS, DQ): whatever time the line has is
// not the runner's result.
bool hasPlace(const LifRunner &runner)
{
    quint32 place = 0;
    return runner.place.isEmpty() || readNumber(runner.place, place);
}

// Where the time goes, the code stands for "no time"; a code that would read
// as a clock (".3") must not become one.
QString placeCodeAsTime(const QString &code)
{
    const QString text = dataField(code);
    return ResultsText::holdsTime(text) ? QStringLiteral("-") : text;
}

} // namespace

LifResults read(const QByteArray &content)
{
    if (content.size() > kLargestFile)
        return unreadable(0, QString::fromUtf8(QT_TRANSLATE_NOOP("LynxFiles", "larger than a results file can be")));
    if (content.contains('\0'))
        return unreadable(0, QString::fromUtf8(QT_TRANSLATE_NOOP("LynxFiles", "not a text file")));
    const QList<LynxCsv::NumberedLine> lines = LynxCsv::dataLines(LynxCsv::decode(content));
    if (lines.isEmpty())
        return unreadable(0, QString::fromUtf8(QT_TRANSLATE_NOOP("LynxFiles", "empty")));

    LifResults results;
    QString problem;
    const LynxCsv::NumberedLine &headerLine = lines.constFirst();
    const QStringList header = LynxCsv::splitLine(headerLine.text, &problem);
    if (!problem.isEmpty())
        return unreadable(headerLine.number, problem);
    if (header.size() < 3 || !readNumber(header.at(0), results.eventNumber)
        || !readNumber(header.at(1), results.roundNumber) || !readNumber(header.at(2), results.heatNumber))
        return unreadable(headerLine.number, QString::fromUtf8(QT_TRANSLATE_NOOP("LynxFiles", "the header does not begin with event, round and heat number")));
    results.eventName = fieldAt(header, 3);
    results.wind = fieldAt(header, 4);
    results.windUnit = fieldAt(header, 5);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = LynxCsv::splitLine(lines.at(i).text, &problem);
        if (!problem.isEmpty())
            return unreadable(lines.at(i).number, problem);
        LifRunner runner;
        runner.lineNumber = lines.at(i).number;
        runner.place = fieldAt(fields, 0);
        runner.id = fieldAt(fields, 1);
        runner.lane = fieldAt(fields, 2);
        runner.lastName = fieldAt(fields, 3);
        runner.firstName = fieldAt(fields, 4);
        runner.affiliation = fieldAt(fields, 5);
        runner.time = fieldAt(fields, 6);
        results.runners.append(runner);
    }
    results.readable = true;
    return results;
}

HeatResults heatResults(const LifResults &results)
{
    // A file without a runner holds no results: nothing is stored for it,
    // not even the notice that results came.
    if (!results.readable || results.runners.isEmpty())
        return {};
    HeatResults heat = heatNamed(results.eventNumber, results.roundNumber, results.heatNumber, results.wind);
    for (const LifRunner &runner : results.runners) {
        const QString time = hasPlace(runner) ? runner.time : placeCodeAsTime(runner.place);
        heat.addLine(runner.place, runner.id, runner.lane, time);
    }
    return heat;
}

} // namespace LifFile
