#include "windowsarguments.h"

namespace {

bool needsQuotes(const QString &argument)
{
    return argument.isEmpty() || argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t'))
        || argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\v'))
        || argument.contains(QLatin1Char('"'));
}

} // namespace

namespace WindowsArguments {

QString quoted(const QString &argument)
{
    if (!needsQuotes(argument))
        return argument;
    QString text(QLatin1Char('"'));
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            text += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            text += QString(backslashes, QLatin1Char('\\'));
        text += c;
        backslashes = 0;
    }
    // Before the closing quote, as before any quote.
    text += QString(backslashes * 2, QLatin1Char('\\'));
    text += QLatin1Char('"');
    return text;
}

} // namespace WindowsArguments
