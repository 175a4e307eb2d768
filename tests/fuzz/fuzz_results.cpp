// Reading results text: a stored time is a plain decimal with the digits sent,
// or nothing; timing kind, wind and line splitting stay within their forms.
#include "fuzzcheck.h"
#include "protocol/packet.h"
#include "results/resultstext.h"

#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

namespace {

void checkTime(const QString &timeText)
{
    // A stored time is digits without a leading zero, then an optional fraction of at least one
    // digit: 0.50 matches, while 00.5 and .5 do not.
    static const QRegularExpression plainDecimal(QStringLiteral("^(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    const QString stored = ResultsText::timeAsDecimalText(timeText);
    const bool holds = ResultsText::holdsTime(timeText);
    // Holding a time and yielding decimal text are the same test. Text that holds no time gives 0
    // seconds.
    FUZZ_CHECK(holds == !stored.isEmpty(), timeText);
    if (holds)
        FUZZ_CHECK(plainDecimal.match(stored).hasMatch(), timeText + QStringLiteral(" -> ") + stored);
    else
        FUZZ_CHECK(ResultsText::secondsOfTime(timeText) == 0.0, timeText);

    const QString kind = ResultsText::timingKind(timeText);
    // Every text, a time or not, gets one of these two kinds.
    FUZZ_CHECK(kind == QLatin1String("PHM") || kind == QLatin1String("PHF"), timeText);

    // Where a double holds the value exactly enough, both readings agree.
    const double seconds = ResultsText::secondsOfTime(timeText);
    FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0, timeText);
    // Only stored texts of at most 12 characters are compared. The bound is relative above one
    // second and absolute below it.
    if (holds && stored.size() <= 12)
        FUZZ_CHECK(std::abs(seconds - stored.toDouble()) <= 1e-9 * std::max(1.0, seconds),
                   timeText + QStringLiteral(" -> ") + stored);
}

// A clock text built from numbers gives exactly their sum in seconds.
void checkBuiltClock(FuzzedDataProvider &input)
{
    const int pieces = input.ConsumeIntegralInRange<int>(1, 3);
    qint64 expected = 0;
    QStringList texts;
    for (int i = 0; i < pieces; ++i) {
        const int value = input.ConsumeIntegralInRange<int>(0, 999999);
        // Each piece is worth 60 of the next, so 1:02:03 gives (1*60+2)*60+3 = 3723. Pieces above
        // 59 simply add up: 2:75 gives 195.
        expected = expected * 60 + value;
        texts << QString::number(value);
    }
    QString fraction;
    // Fraction digits, leading and trailing zeros included, must reach the result unchanged.
    const int fractionDigits = input.ConsumeIntegralInRange<int>(0, 5);
    for (int i = 0; i < fractionDigits; ++i)
        fraction += QChar(u'0' + input.ConsumeIntegralInRange<int>(0, 9));
    QString clock = texts.join(QLatin1Char(':'));
    if (!fraction.isEmpty())
        clock += QLatin1Char('.') + fraction;
    QString want = QString::number(expected);
    if (!fraction.isEmpty())
        want += QLatin1Char('.') + fraction;
    FUZZ_CHECK(ResultsText::timeAsDecimalText(clock) == want, clock + QStringLiteral(" -> ")
                                                                   + ResultsText::timeAsDecimalText(clock));
}

void checkWind(const QString &windText)
{
    const QVariant wind = ResultsText::windValue(windText);
    // An invalid variant means no wind was read, and there is nothing to check.
    if (!wind.isValid())
        return;
    bool isNumber = false;
    // A wind that was read must come back as text that parses to a finite number.
    const double value = wind.toString().toDouble(&isNumber);
    FUZZ_CHECK(isNumber && std::isfinite(value), windText + QStringLiteral(" -> ") + wind.toString());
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
    checkBuiltClock(input);
    // Chooses the field layout: with rfl, both wind and time sit one field earlier.
    const bool rfl = input.ConsumeBool();
    const QString data = QString::fromLatin1(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));

    // Results data as the intake reads it: header, then one line per runner.
    const QStringList lines = ResultsText::splitLines(data);
    for (const QString &line : lines) {
        // Split lines are never empty and hold no line end, whatever mix of CR and LF the data
        // has.
        FUZZ_CHECK(!line.isEmpty() && !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), line);
        const QStringList fields = HytekPacket::splitFields(line);
        const int timeField = rfl ? 6 : 7;
        // The first line is the header, which holds the wind; every other line is a runner, which
        // holds the time.
        if (&line == &lines.first()) {
            const int windField = rfl ? 4 : 5;
            if (fields.size() > windField)
                checkWind(fields.at(windField));
        } else if (fields.size() > timeField) {
            checkTime(fields.at(timeField));
        }
    }
    // The whole data, line ends and commas included, is also fed as one time text and one wind
    // text.
    checkTime(data);
    checkWind(data);
    return 0;
}
