#include "hytekengine.h"

#include "buildinfo.h"
#include "heatlookup.h"
#include "logging.h"
#include "packet.h"
#include "replytexts.h"

#include <QDateTime>
#include <QLatin1String>
#include <QStringList>


namespace {

// Every request is handled on its own: nothing is kept between packets.
using CommandHandler = void (*)(HytekEngine &engine, const QString &data);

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
    const bool stored = engine.storeResults(data, false);
    engine.sendReply(QStringLiteral("RER"), stored ? QStringLiteral("OK") : kNotFound, false);
}

void whoAreYou(HytekEngine &engine, const QString &)
{
    engine.sendReply(QStringLiteral("WHR"), kWhoAmI, false);
}

void questionForSchedule(HytekEngine &engine, const QString &)
{
    const QString schedule = engine.scheduleReply();
    engine.sendReply(QStringLiteral("SCR"), schedule, false);
    Q_EMIT engine.commandOutcome(
        HytekEngine::tr("Schedule sent, %1 heats").arg(QString::number(schedule.count(QStringLiteral("\r\n")))),
        ActivitySeverity::Info);
}

void scheduleFacts(HytekEngine &engine, const QString &)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy,hh:mm:ss"));
    engine.sendReply(QStringLiteral("SFR"), QStringLiteral("%1,%2").arg(now, QStringLiteral("1234")),
                     false);
}

void nextEvent(HytekEngine &engine, const QString &data)
{
    // Announcing the heat is all there is to do; the timing system expects no answer.
    engine.announceNextEvent(data);
}

void pingFromFinishLynx(HytekEngine &engine, const QString &)
{
    engine.sendReply(QStringLiteral("HMM"),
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
    engine.storeResults(data, true);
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

struct Command
{
    QLatin1String code;
    const char *logText;
    CommandHandler handle;
    LogMoment logMoment = LogMoment::BeforeHandler;
};

// Searched in this order; the first exact, case-sensitive match runs.
const Command kCommands[] = {
    {QLatin1String("SLM"), "Question for start list", questionForStartList},
    {QLatin1String("IDM"), "Question for competitor ID", questionForCompetitorId},
    {QLatin1String("REM"), "Set results", setResults},
    {QLatin1String("WHM"), "Who are you", whoAreYou},
    {QLatin1String("SCM"), "Question for schedule", questionForSchedule},
    {QLatin1String("SFM"), "Schedule facts", scheduleFacts},
    {QLatin1String("NXE"), "Next event", nextEvent, LogMoment::AfterHandler},
    {QLatin1String("HFL"), "Ping request from FinishLynx", pingFromFinishLynx},
    {QLatin1String("SRQ"), "Schedule request from FinishLynx ", scheduleRequestFromFinishLynx},
    {QLatin1String("RFL"), "Results from FinishLynx", resultsFromFinishLynx},
    {QLatin1String("IRQ"), "Question for athlete information from FinishLynx",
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

} // namespace

HytekEngine::HytekEngine(const CompetitionSelection *selection, StatementRunner *runner,
                         QObject *parent)
    : QObject(parent), m_selection(selection), m_runner(runner)
{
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
    known->handle(*this, data);
    if (known->logMoment == LogMoment::AfterHandler)
        logCommand(*known, data);
    Q_EMIT commandHandled(code);
}

QString HytekEngine::heatText(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber)
{
    return QStringLiteral("%1/%2/%3").arg(QString::number(eventNumber), QString::number(roundNumber),
                                          QString::number(heatNumber));
}

void HytekEngine::reportAmbiguousHeat(const QString &what, const QVariant &candidateCount,
                                     const QVariant &candidateHeats)
{
    const QString ambiguity = HeatLookup::ambiguity(candidateCount, candidateHeats);
    if (ambiguity.isEmpty())
        return;
    const QString text = QStringLiteral("%1: %2").arg(what, ambiguity);
    qCWarning(lcProtocol).noquote() << text;
    Q_EMIT commandOutcome(text, ActivitySeverity::Warning);
}

void HytekEngine::sendReply(const QString &replyCommand, const QString &replyData, bool withChecksum)
{
    Q_EMIT replyPacket(HytekPacket::buildReply(replyCommand, replyData, withChecksum));
}
