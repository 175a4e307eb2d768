#include "console.h"
#include "lynxfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

// Comma-separated fields; a field in double quotes may hold commas.
QStringList splitFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            fields << std::exchange(field, QString());
        else
            field += c;
    }
    fields << field;
    for (QString &value : fields)
        value = value.trimmed();
    return fields;
}

QString csvField(const QString &text)
{
    return text.contains(QLatin1Char(',')) ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

struct Runner
{
    QString id, lane, lastName, firstName, affiliation, time;
};

struct StartList
{
    QString eventName;
    QList<Runner> runners;
};

// The heat's lines in lynx.evt: its event line, then the lines that begin
// with a separator.
std::optional<StartList> findHeat(const QString &folder, int event, int round, int heat)
{
    QFile file(QDir(folder).filePath(QStringLiteral("lynx.evt")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    std::optional<StartList> found;
    bool inHeat = false;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.front() == QLatin1Char(',') || line.front() == QLatin1Char(' ') || line.front() == QLatin1Char('\t')) {
            if (inHeat) {
                const QStringList f = splitFields(line.mid(1));
                found->runners << Runner{f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), {}};
            }
            continue;
        }
        const QStringList f = splitFields(line);
        inHeat = f.value(0).toInt() == event && f.value(1).toInt() == round && f.value(2).toInt() == heat;
        if (inHeat)
            found = StartList{f.value(3), {}};
    }
    return found;
}

QString defaultFileName(const FolderHeat &request, const QString &eventName)
{
    QString name = eventName.section(QLatin1Char(' '), 0, 0);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    if (name.isEmpty())
        name = QStringLiteral("event%1").arg(request.event);
    return QStringLiteral("%1-heat%2.lif").arg(name).arg(request.heat);
}

QByteArray resultsText(const FolderHeat &request, const StartList &list)
{
    QList<Runner> runners = list.runners;
    for (qsizetype i = 0; i < runners.size(); ++i) {
        if (runners.at(i).id == request.didNotFinish)
            continue;
        runners[i].time = i < request.times.size() ? request.times.at(i)
                                                   : QString::number(10.40 + 0.07 * double(i), 'f', 2);
    }
    // Finishers by their time, then who did not finish.
    std::stable_sort(runners.begin(), runners.end(), [](const Runner &a, const Runner &b) {
        if (a.time.isEmpty() != b.time.isEmpty())
            return b.time.isEmpty();
        return a.time.toDouble() < b.time.toDouble();
    });
    QStringList lines{QStringLiteral("%1,%2,%3,%4,%5,m/s,timing-sim,,,100,")
                          .arg(request.event).arg(request.round).arg(request.heat)
                          .arg(csvField(list.eventName), request.wind)};
    int place = 0;
    for (const Runner &runner : runners) {
        const QString placeText = runner.time.isEmpty() ? QStringLiteral("DNF") : QString::number(++place);
        lines << QStringList{placeText, runner.id, runner.lane, csvField(runner.lastName), csvField(runner.firstName),
                             csvField(runner.affiliation), runner.time, QString()}
                     .join(QLatin1Char(','));
    }
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

} // namespace

int saveHeatResults(const FolderHeat &request)
{
    QDeadlineTimer deadline(request.waitMs);
    std::optional<StartList> list;
    while (!(list = findHeat(request.folder, request.event, request.round, request.heat)) && !deadline.hasExpired())
        QThread::msleep(200);
    if (!list) {
        err() << "timing-sim: no start list of heat " << request.event << '/' << request.round << '/' << request.heat
              << " in " << QDir(request.folder).filePath(QStringLiteral("lynx.evt")) << '\n';
        return 1;
    }
    out() << "start list " << request.event << '/' << request.round << '/' << request.heat << " \""
          << list->eventName << "\": " << list->runners.size() << " runners\n";
    for (const Runner &runner : list->runners)
        out() << "   lane " << runner.lane << "  " << runner.id << "  " << runner.lastName << ", " << runner.firstName
              << "  (" << runner.affiliation << ")\n";

    const QString name = request.fileName.isEmpty() ? defaultFileName(request, list->eventName) : request.fileName;
    const QByteArray text = resultsText(request, *list);
    QFile file(QDir(request.folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        err() << "timing-sim: cannot write " << file.fileName() << ": " << file.errorString() << '\n';
        return 1;
    }
    file.close();
    out() << "results saved as " << file.fileName() << ":\n";
    for (const QString &line : QString::fromLatin1(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out() << "   " << line << '\n';
    out().flush();
    return 0;
}
