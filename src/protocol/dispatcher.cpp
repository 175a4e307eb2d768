#include "dispatcher.h"
#include "hytekengine.h"

#include "buildinfo.h"
#include "database/heatlookup.h"
#include "results/resultsstorage.h"
#include "logging.h"
#include "packet.h"
#include "replytexts.h"

#include <QDateTime>
#include <QLatin1String>
#include <QStringList>


namespace {

// Every request is handled on its own: nothing is kept between packets.
using CommandHandler = void (*)(HytekEngine &engine, const QString &data);
// For a request that needs no database: its reply packet.
using ReplyBuilder = QByteArray (*)(const QString &data);

const QString kWhoAmI = QStringLiteral("Velmora - Hytek");
using ReplyTexts::kAmbiguous;
using ReplyTexts::kNotFound;

// A field taken as a number: decimal, 0 when it does not convert.
int fieldNumber(const QString &field)
{
    return field.toInt();
}

void questionForStartList(HytekEngine &engine, const QString &data)
{
    const QStringList fields = HytekPacket::splitFields(data);
    if (fields.size() != 5)
        return;
    // The fifth field carries nothing the start list needs.
    const QString startList = engine.startListReply(fieldNumber(fields.at(0)), fieldNumber(fields.at(1)),
                                                    fieldNumber(fields.at(2)), fieldNumber(fields.at(3)),
                                                    false);
    engine.sendReply(QStringLiteral("SLR"), startList, false);
}

void questionForCompetitorId(HytekEngine &engine, const QString &data)
{
    const QStringList fields = HytekPacket::splitFields(data);
    if (fields.size() != 2)
        return;
    // A negative number travels as its unsigned 32-bit equivalent.
    const auto competitorNumber = static_cast<quint32>(fieldNumber(fields.at(0)));
    engine.sendReply(QStringLiteral("IDR"),
                     engine.competitorReply(competitorNumber, fields.at(1), false), false);
}

void setResults(HytekEngine &engine, const QString &data)
{
    const bool stored = engine.storeResults(data, ResultsOrigin::SetResults);
    engine.sendReply(QStringLiteral("RER"), stored ? QStringLiteral("OK") : kNotFound, false);
}

QByteArray whoAreYou(const QString &)
{
    return HytekPacket::buildReply(QStringLiteral("WHR"), kWhoAmI, false);
}

void questionForSchedule(HytekEngine &engine, const QString &)
{
    const QString schedule = engine.scheduleReply();
    engine.sendReply(QStringLiteral("SCR"), schedule, false);
    Q_EMIT engine.commandOutcome(
        trLater("HytekEngine", "Schedule sent, %1 heats").arg(schedule.count(QStringLiteral("\r\n"))),
        ActivitySeverity::Info);
}

QByteArray scheduleFacts(const QString &)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy,hh:mm:ss"));
    return HytekPacket::buildReply(QStringLiteral("SFR"), QStringLiteral("%1,%2").arg(now, QStringLiteral("1234")),
                                   false);
}

void nextEvent(HytekEngine &engine, const QString &data)
{
    // Announcing the heat is all there is to do; the timing system expects no answer.
    engine.announceNextEvent(data);
}

QByteArray pingFromFinishLynx(const QString &)
{
    return HytekPacket::buildReply(QStringLiteral("HMM"),
                                   QStringLiteral("Velmora version %1").arg(QString::number(kBuildNumber)), true);
}

// The start list the timing system steps to: "+" and "-" move from the heat
// it names, or to the first or last heat when it names none (event 0); any
// other direction asks for the named heat itself.
QString scheduleStepReply(HytekEngine &engine, int event, int round, int heat, const QString &direction)
{
    using Step = HytekEngine::ScheduleStep;
    const bool forward = direction == QLatin1String("+");
    const bool backward = direction == QLatin1String("-");

    if (event == 0) {
        if (forward)
            return engine.scheduleStepReply(Step::First);
        if (backward)
            return engine.scheduleStepReply(Step::Last);
        return kNotFound;
    }
    if (backward)
        return engine.scheduleStepReply(Step::Previous, event, round, heat);
    if (forward)
        return engine.scheduleStepReply(Step::Next, event, round, heat);
    return engine.startListReply(event, round, heat, 0, true);
}

void scheduleRequestFromFinishLynx(HytekEngine &engine, const QString &data)
{
    const QStringList fields = HytekPacket::splitFields(data);
    if (fields.size() != 4)
        return;
    const QString reply = scheduleStepReply(engine, fieldNumber(fields.at(0)), fieldNumber(fields.at(1)),
                                            fieldNumber(fields.at(2)), fields.at(3).trimmed().toLower());
    engine.sendReply(QStringLiteral("SRP"), reply, true);
}

void resultsFromFinishLynx(HytekEngine &engine, const QString &data)
{
    // The timing system gets its acknowledgement whatever the intake made of
    // the results; the intake reports its own troubles.
    engine.storeResults(data, ResultsOrigin::FinishLynxResults);
    engine.sendReply(QStringLiteral("ROK"), QString(), true);
}

void athleteInformationFromFinishLynx(HytekEngine &engine, const QString &data)
{
    if (data.size() < 2)
        return;
    const QString genderHint = data.left(1).toUpper();
    const quint32 competitorNumber = data.mid(1).toUInt();
    const QString athlete = engine.competitorReply(competitorNumber, genderHint, true);
    if (athlete == kAmbiguous)
        engine.sendReply(kAmbiguous, QString(), true);
    else
        engine.sendReply(QStringLiteral("IRP"), athlete, true);
}

enum class LogMoment { BeforeHandler, AfterHandler };

// What a command needs of the database: nothing (answered by its reply
// builder, on any thread), reading only, or writing.
enum class Need { Nothing, Reading, Writing };

struct Command
{
    QLatin1String code;
    const char *logText;
    Need need;
    CommandHandler handle = nullptr;  // for Reading and Writing
    ReplyBuilder reply = nullptr;     // for Nothing
    LogMoment logMoment = LogMoment::BeforeHandler;
};

// Searched in this order; the first exact, case-sensitive match runs.
const Command kCommands[] = {
    {QLatin1String("SLM"), "Question for start list", Need::Reading, questionForStartList},
    {QLatin1String("IDM"), "Question for competitor ID", Need::Reading, questionForCompetitorId},
    {QLatin1String("REM"), "Set results", Need::Writing, setResults},
    {QLatin1String("WHM"), "Who are you", Need::Nothing, nullptr, whoAreYou},
    {QLatin1String("SCM"), "Question for schedule", Need::Reading, questionForSchedule},
    {QLatin1String("SFM"), "Schedule facts", Need::Nothing, nullptr, scheduleFacts},
    {QLatin1String("NXE"), "Next event", Need::Writing, nextEvent, nullptr, LogMoment::AfterHandler},
    {QLatin1String("HFL"), "Ping request from FinishLynx", Need::Nothing, nullptr, pingFromFinishLynx},
    {QLatin1String("SRQ"), "Schedule request from FinishLynx ", Need::Reading, scheduleRequestFromFinishLynx},
    {QLatin1String("RFL"), "Results from FinishLynx", Need::Writing, resultsFromFinishLynx},
    {QLatin1String("IRQ"), "Question for athlete information from FinishLynx", Need::Reading,
     athleteInformationFromFinishLynx},
};

const Command *findCommand(const QString &code)
{
    for (const Command &command : kCommands) {
        if (code == command.code)
            return &command;
    }
    return nullptr;
}

void logCommand(const Command &command, const QString &data)
{
    // The schedule request shows what the timing system asked for.
    if (command.handle == scheduleRequestFromFinishLynx)
        qCDebug(lcProtocol).nospace() << command.logText << data;
    else
        qCDebug(lcProtocol) << command.logText;
}

// The command of a well-formed request packet, with its data.
const Command *commandOf(const QByteArray &packet, QString &code, QString &data)
{
    if (!HytekPacket::splitRequest(packet, code, data))
        return nullptr;
    return findCommand(code);
}

} // namespace

std::optional<HytekDispatch::ImmediateReply> HytekDispatch::replyWithoutDatabase(const QByteArray &request)
{
    QString code;
    QString data;
    const Command *known = commandOf(request, code, data);
    if (!known || known->need != Need::Nothing)
        return std::nullopt;
    logCommand(*known, data);
    return ImmediateReply{code, known->reply(data)};
}

bool HytekDispatch::onlyReads(const QString &command)
{
    const Command *known = findCommand(command);
    return known && known->need == Need::Reading;
}

HytekEngine::HytekEngine(const CompetitionSelection *selection, StatementRunner *runner, ResultsStorage *results,
                         QObject *parent)
    : QObject(parent)
    , m_selection(selection)
    , m_runner(runner)
    , m_results(results ? results : new ResultsStorage(selection, runner, this))
{
    readResultsOfTheLine();
}

void HytekEngine::onHytekCommand(const QByteArray &command)
{
    QString code;
    QString data;
    if (!HytekPacket::splitRequest(command, code, data))
        return;

    const Command *known = findCommand(code);
    if (!known) {
        qCDebug(lcProtocol) << "unknown command" << code;
        return;
    }

    if (known->logMoment == LogMoment::BeforeHandler)
        logCommand(*known, data);
    // The bridge answers the requests that need no database itself, through
    // replyWithoutDatabase(); an engine handed one (a test, a fuzz target)
    // answers it with the same reply.
    if (known->reply)
        Q_EMIT replyPacket(known->reply(data));
    else
        known->handle(*this, data);
    if (known->logMoment == LogMoment::AfterHandler)
        logCommand(*known, data);
    Q_EMIT commandHandled(code);
}

void HytekEngine::reportAmbiguousHeat(const TranslatableText &what, const QVariant &candidateCount,
                                     const QVariant &candidateHeats)
{
    const TranslatableText ambiguity = HeatLookup::ambiguity(candidateCount, candidateHeats);
    if (ambiguity.isEmpty())
        return;
    const TranslatableText text = trLater("HytekEngine", "%1: %2").arg(what, ambiguity);
    qCWarning(lcProtocol).noquote() << text;
    Q_EMIT commandOutcome(text, ActivitySeverity::Warning);
}

void HytekEngine::sendReply(const QString &replyCommand, const QString &replyData, bool withChecksum)
{
    ++m_repliesSent;
    Q_EMIT replyPacket(HytekPacket::buildReply(replyCommand, replyData, withChecksum));
}
