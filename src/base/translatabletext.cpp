#include "translatabletext.h"

#include <QCoreApplication>

#include <algorithm>

struct TranslatableText::Data : QSharedData
{
    // No context: `pattern` is shown as it is (a plain text, or "%1%2" joining two).
    const char *context = nullptr;
    QByteArray sourceText;
    QString pattern;
    QList<TranslatableText> values;
};

TranslatableText::TranslatableText()
    : d(new Data)
{
}

TranslatableText::TranslatableText(const TranslatableText &other) = default;
TranslatableText &TranslatableText::operator=(const TranslatableText &other) = default;
TranslatableText::~TranslatableText() = default;

TranslatableText TranslatableText::plain(const QString &text)
{
    TranslatableText result;
    result.d->pattern = text;
    return result;
}

TranslatableText TranslatableText::marked(const char *context, const QString &sourceText)
{
    TranslatableText result;
    result.d->context = context;
    result.d->sourceText = sourceText.toUtf8();
    result.d->pattern = sourceText;
    return result;
}

TranslatableText trLater(const char *context, const char *sourceText)
{
    return TranslatableText::marked(context, QString::fromUtf8(sourceText));
}

TranslatableText TranslatableText::arg(const TranslatableText &value) const
{
    TranslatableText result = *this;
    result.d->values.append(value);
    return result;
}

TranslatableText operator+(const TranslatableText &first, const TranslatableText &second)
{
    return TranslatableText::plain(QStringLiteral("%1%2")).arg(first, second);
}

QString TranslatableText::source() const
{
    return render(false);
}

QString TranslatableText::translated() const
{
    return render(true);
}

bool TranslatableText::isEmpty() const
{
    return source().isEmpty();
}

namespace {

// A placeholder: "%" and one or two digits, 1 to 99.
struct Placeholder
{
    qsizetype at = 0;
    qsizetype length = 0;
    int number = 0;
};

QList<Placeholder> placeholdersIn(const QString &pattern)
{
    QList<Placeholder> found;
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1Char('%') || !pattern.at(i + 1).isDigit())
            continue;
        int number = pattern.at(i + 1).digitValue();
        qsizetype length = 2;
        if (i + 2 < pattern.size() && pattern.at(i + 2).isDigit()) {
            number = number * 10 + pattern.at(i + 2).digitValue();
            length = 3;
        }
        if (number > 0)
            found.append({i, length, number});
        i += length - 1;
    }
    return found;
}

} // namespace

// The k-th lowest placeholder number takes the k-th value, in one pass, as
// QString's multi-argument arg() does.
QString TranslatableText::render(bool translate) const
{
    QString pattern = d->pattern;
    if (d->context && translate)
        pattern = QCoreApplication::translate(d->context, d->sourceText.constData());
    if (d->values.isEmpty())
        return pattern;

    const QList<Placeholder> placeholders = placeholdersIn(pattern);
    QList<int> numbers;
    for (const Placeholder &placeholder : placeholders)
        numbers.append(placeholder.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    QString text;
    qsizetype copied = 0;
    for (const Placeholder &placeholder : placeholders) {
        const qsizetype rank = numbers.indexOf(placeholder.number);
        if (rank >= d->values.size())
            continue;
        text += QStringView(pattern).mid(copied, placeholder.at - copied);
        text += d->values.at(rank).render(translate);
        copied = placeholder.at + placeholder.length;
    }
    text += QStringView(pattern).mid(copied);
    return text;
}

QDebug operator<<(QDebug debug, const TranslatableText &text)
{
    return debug << text.source();
}
