// The dispatcher over a stand-in database whose rows come from the fuzzer:
// every statement gets as many values as it has placeholders, a request gets
// at most one reply, and every reply is one whole packet, whatever the
// database holds.
#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "fuzzcheck.h"
#include "protocol/hytekengine.h"
#include "protocol/packet.h"
#include "serial/packetframer.h"

#include <QDate>
#include <QHash>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Placeholders outside quoted SQL text.
qsizetype placeholderCount(const QString &sql)
{
    // Each single quote flips the quoted state, so a doubled quote inside a literal flips twice
    // and leaves it as it was. For WHERE b = '?' AND c = ? only the last mark counts, giving 1.
    qsizetype count = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char('?') && !quoted)
            ++count;
    }
    return count;
}

// Holds the ids the engine asks for as plain fields. LLVMFuzzerTestOneInput sets them from the
// fuzzer before the engine is made, so zero and negative ids reach it too.
class FuzzedSelection final : public CompetitionSelection
{
public:
    int competition = 0;
    int session = 0;
    int currentCompetitionId() const override { return competition; }
    int currentSessionId() const override { return session; }
};

// Answers every statement with rows made from the fuzzer's bytes: numbers,
// texts with any byte (framing bytes and line ends included), dates, NULLs.
class FuzzedRunner final : public StatementRunner
{
public:
    explicit FuzzedRunner(FuzzedDataProvider &input) : m_input(input) {}

    // Fails the run if the engine binds a different number of values than the statement has
    // unquoted placeholders. It then counts the statement, so the test can prove that requests
    // without a reply reach no database.
    StatementResult run(const QString &sql, const QVariantList &values, AfterLostConnection) override
    {
        FUZZ_CHECK(values.size() == placeholderCount(sql),
                   QStringLiteral("%1 values for: %2").arg(values.size()).arg(sql));
        ++statements;
        StatementResult result;
        // The outcome, failure kind, row count, column counts and each value are all drawn from
        // the same byte stream as the request, in that order, so one input fixes the whole
        // conversation.
        result.ok = m_input.ConsumeBool();
        if (!result.ok) {
            // Refused for what it is, or not completed (server gone, time-out).
            result.failure = m_input.ConsumeBool() ? StatementFailure::Refused : StatementFailure::NotCompleted;
            return result;
        }
        // Up to 4 rows of 0 to 8 columns each, so empty results and rows of different widths both
        // occur.
        const int rows = m_input.ConsumeIntegralInRange<int>(0, 4);
        for (int row = 0; row < rows; ++row) {
            QVariantList columns;
            const int count = m_input.ConsumeIntegralInRange<int>(0, 8);
            for (int column = 0; column < count; ++column)
                columns << value();
            result.rows << columns;
        }
        return result;
    }

    // Counted by run and read after the request to check that refused or unknown requests ran
    // nothing.
    int statements = 0;

private:
    QVariant value()
    {
        // Five kinds chosen by one number: NULL, a 32-bit integer, a date, a 64-bit integer as
        // decimal text, or up to 40 arbitrary bytes read as Latin-1, so every byte value, control
        // bytes included, becomes one character.
        switch (m_input.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
            return QVariant();
        case 1:
            return m_input.ConsumeIntegral<qint32>();
        case 2:
            // The day is capped at 28 so no month is too short for it.
            return QDate(m_input.ConsumeIntegralInRange<int>(-4000, 9999), m_input.ConsumeIntegralInRange<int>(1, 12),
                         m_input.ConsumeIntegralInRange<int>(1, 28));
        case 3:
            return QString::number(m_input.ConsumeIntegral<qint64>());
        default:
            return QString::fromLatin1(QByteArray::fromStdString(m_input.ConsumeRandomLengthString(40)));
        }
    }

    FuzzedDataProvider &m_input;
};

// Maps each request command to the reply command the engine must send. Commands absent from it,
// NXE among them, must get no reply.
const QHash<QString, QString> kReplyOf = {
    {QStringLiteral("SLM"), QStringLiteral("SLR")}, {QStringLiteral("IDM"), QStringLiteral("IDR")},
    {QStringLiteral("REM"), QStringLiteral("RER")}, {QStringLiteral("WHM"), QStringLiteral("WHR")},
    {QStringLiteral("SCM"), QStringLiteral("SCR")}, {QStringLiteral("SFM"), QStringLiteral("SFR")},
    {QStringLiteral("HFL"), QStringLiteral("HMM")}, {QStringLiteral("SRQ"), QStringLiteral("SRP")},
    {QStringLiteral("RFL"), QStringLiteral("ROK")}, {QStringLiteral("IRQ"), QStringLiteral("IRP")},
};

// Unsigned sum of every byte, wrapping modulo 2^32, which the checksum digits must equal.
quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (const char byte : bytes)
        sum += static_cast<unsigned char>(byte);
    return sum;
}

void checkReply(const QByteArray &reply, const QString &requestCommand)
{
    using FuzzSupport::visible;
    // Database text with framing bytes in it must not show up here. Each of start-of-header,
    // start-of-text and end-of-transmission appears exactly once, and the first and last bytes are
    // fixed.
    FUZZ_CHECK(reply.size() >= 3 && reply.front() == HytekPacket::kStartOfHeader
                   && reply.back() == HytekPacket::kEndOfTransmission,
               visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kStartOfHeader) == 1, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kStartOfText) == 1, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kEndOfTransmission) == 1, visible(reply));
    const qsizetype etx = reply.indexOf(HytekPacket::kEndOfText);
    if (etx >= 0) {
        // Only the checksum trailer holds an 0x03.
        FUZZ_CHECK(etx == reply.size() - 14 && reply.mid(etx + 1, 4) == "CHK=", visible(reply));
        // The 8 hex digits must equal the byte sum of the first etx + 5 bytes, that is, everything
        // up to and including CHK=.
        FUZZ_CHECK(reply.mid(etx + 5, 8).toUInt(nullptr, 16) == byteSum(reply.first(etx + 5)), visible(reply));
    }
    // The reply command lies between the header byte at index 0 and the single start-of-text.
    const QString replyCommand = QString::fromLatin1(reply.mid(1, reply.indexOf(HytekPacket::kStartOfText) - 1));
    const QString expected = kReplyOf.value(requestCommand);
    // IRQ alone may also be answered with AMB instead of its mapped reply.
    FUZZ_CHECK(replyCommand == expected || (requestCommand == QLatin1String("IRQ") && replyCommand == QLatin1String("AMB")),
               requestCommand + QStringLiteral(" answered ") + replyCommand);

    // A fresh framer must cut the reply as exactly one packet, as the receiving side would.
    PacketFramer framer;
    FUZZ_CHECK(framer.feed(reply) == QList<QByteArray>{reply}, visible(reply));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider input(bytes, size);
    FuzzedSelection selection;
    // Ids start at -1, so missing and negative selections reach the engine.
    selection.competition = input.ConsumeIntegralInRange<int>(-1, 3);
    selection.session = input.ConsumeIntegralInRange<int>(-1, 2);
    // The request first, the rows the database gives after it. Mostly a
    // known command with fuzzed data (numbers and commas are what its fields
    // hold), sometimes any bytes at all.
    static const char *const kCommands[] = {"SLM", "IDM", "REM", "WHM", "SCM", "SFM",
                                            "NXE", "HFL", "SRQ", "RFL", "IRQ"};
    // Picks 0 to 10 name a known command, NXE included; 11 and 12 send arbitrary bytes with no
    // framing added.
    const int pick = input.ConsumeIntegralInRange<int>(0, 12);
    QByteArray request;
    if (pick < 11) {
        request = "\x01" + QByteArray(kCommands[pick]) + "\x02"
            + QByteArray::fromStdString(input.ConsumeRandomLengthString(400)) + "\x04";
    } else {
        request = QByteArray::fromStdString(input.ConsumeRandomLengthString(600));
    }

    // The runner reads from the same input, so its rows come from the bytes left after the request
    // took its share.
    FuzzedRunner runner(input);
    HytekEngine engine(&selection, &runner);
    QList<QByteArray> replies;
    // The engine is the lambda's context object, so the connection ends with the engine and never
    // outlives the captured list.
    QObject::connect(&engine, &HytekEngine::replyPacket, &engine,
                     [&replies](const QByteArray &packet) { replies << packet; });

    engine.onHytekCommand(request);

    QString command;
    QString data;
    // The request is split again here only to learn its command. A refused split leaves command as
    // constructed, empty, which maps to no reply.
    const bool accepted = HytekPacket::splitRequest(request, command, data);
    FUZZ_CHECK(replies.size() <= 1, QStringLiteral("%1 replies").arg(replies.size()));
    const bool answered = accepted && kReplyOf.contains(command);
    // NXE is accepted yet must not be answered; it may still run statements.
    if (accepted && command == QLatin1String("NXE")) {
        FUZZ_CHECK(replies.isEmpty(), FuzzSupport::visible(request));
    } else if (!answered) {
        FUZZ_CHECK(replies.isEmpty(), FuzzSupport::visible(request));
        FUZZ_CHECK(runner.statements == 0, FuzzSupport::visible(request));
    }
    // Each reply, at most one, is checked against the request's command.
    for (const QByteArray &reply : replies)
        checkReply(reply, command);
    return 0;
}
