#include "resultstext.h"

#include "logging.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace ResultsText {

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

namespace {

// A number as decimal digits, least significant first. A clock text may hold
// more digits than any machine number keeps exactly, so its whole seconds are
// reckoned digit by digit.
class DecimalDigits
{
public:
    void multiplyBy(int factor)
    {
        int carry = 0;
        for (int &digit : m_digits) {
            const int value = digit * factor + carry;
            digit = value % 10;
            carry = value / 10;
        }
        for (; carry != 0; carry /= 10)
            m_digits.push_back(carry % 10);
        dropLeadingZeros();
    }

    void add(QStringView digits)
    {
        int carry = 0;
        std::size_t position = 0;
        for (qsizetype i = digits.size() - 1; i >= 0 || carry != 0; --i, ++position) {
            if (position == m_digits.size())
                m_digits.push_back(0);
            const int value = m_digits[position] + carry + (i >= 0 ? digits[i].unicode() - u'0' : 0);
            m_digits[position] = value % 10;
            carry = value / 10;
        }
        dropLeadingZeros();
    }

    QString text() const
    {
        QString text;
        text.reserve(qsizetype(m_digits.size()));
        for (auto digit = m_digits.rbegin(); digit != m_digits.rend(); ++digit)
            text.append(QLatin1Char(char('0' + *digit)));
        return text;
    }

private:
    void dropLeadingZeros()
    {
        while (m_digits.size() > 1 && m_digits.back() == 0)
            m_digits.pop_back();
    }

    std::vector<int> m_digits{0};
};

// A clock text such as 1:02:03.4, taken apart into its whole seconds and the
// digits of its fraction exactly as sent. Pieces that are not plain digits
// count as 0 (no signs, exponents, "inf" or "nan" reach a stored time).
struct ClockText
{
    QString wholeSeconds;
    QString fractionDigits;
    bool hasDigits = false; // some piece or the fraction is a number
};

ClockText splitClockText(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    ClockText clock;
    if (parts.size() >= 2 && isDigits(parts.last())) {
        clock.fractionDigits = parts.last();
        clock.hasDigits = true;
    }

    DecimalDigits seconds;
    const QStringList pieces = parts.first().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        seconds.multiplyBy(60);
        const QString digits = piece.trimmed();
        if (isDigits(digits)) {
            seconds.add(digits);
            clock.hasDigits = true;
        }
    }
    clock.wholeSeconds = seconds.text();
    return clock;
}

} // namespace

// CR is the line end of the format; LF is accepted as well, so CR LF data
// does not leave a stray LF at the front of every line.
QStringList splitLines(const QString &data)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    return data.split(lineEnd, Qt::SkipEmptyParts);
}

bool holdsTime(const QString &timeText)
{
    return splitClockText(timeText).hasDigits;
}

QString timeAsDecimalText(const QString &timeText)
{
    const ClockText clock = splitClockText(timeText);
    if (!clock.hasDigits)
        return QString();
    if (clock.fractionDigits.isEmpty())
        return clock.wholeSeconds;
    return clock.wholeSeconds + QLatin1Char('.') + clock.fractionDigits;
}

double secondsOfTime(const QString &timeText)
{
    const ClockText clock = splitClockText(timeText);
    bool converted = false;
    const double wholeSeconds = clock.wholeSeconds.toDouble(&converted);
    const double fraction = clock.fractionDigits.isEmpty()
        ? 0.0
        : QString(QStringLiteral("0.") + clock.fractionDigits).toDouble();
    // A clock beyond what a double holds counts as 0, as any other non-time.
    if (!converted || !std::isfinite(wholeSeconds))
        return fraction;
    return wholeSeconds + fraction;
}

QString timingKind(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const bool tenths = parts.size() == 2 && parts.at(1).size() == 1;
    return tenths ? QStringLiteral("PHM") : QStringLiteral("PHF");
}

QVariant windValue(const QString &windText)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString cleaned = QString(windText).remove(QStringLiteral("M/S"), Qt::CaseInsensitive).trimmed();
    if (number.match(cleaned).hasMatch())
        return cleaned;
    if (!cleaned.isEmpty())
        qCDebug(lcProtocol) << "wind" << windText << "is not a number, results stored without wind";
    return QVariant();
}

} // namespace ResultsText
