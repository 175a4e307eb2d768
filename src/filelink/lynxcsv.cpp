/*
 * Converts between the bytes of the timing system's comma-separated files and their fields.
 * Reading decodes the text as UTF-8, or as Latin-1 when that fails, cuts it into numbered lines
 * with blank and ';' lines dropped, and splits each line into fields, where quoted fields honour
 * doubled quotes. Writing goes the other way: fields are quoted where needed, joined with commas
 * and encoded as Latin-1 with CRLF line ends.
 */
#include "lynxcsv.h"

#include <QStringDecoder>

namespace LynxCsv {

namespace {

constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kComma = QLatin1Char(',');

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // One invalid sequence anywhere sends the whole content to Latin-1, which accepts every byte.
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QList<NumberedLine> dataLines(const QString &text)
{
    QList<NumberedLine> lines;
    int number = 0;
    qsizetype start = 0;
    // The <= visits the text after the last line end too, so a final line without one is kept. The
    // number counts every line, dropped ones included, so it matches the file's own line numbers.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        ++number;
        const QString line = text.mid(start, end - start);
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';')))
            lines.append({number, line});
        if (end < text.size() && text.at(end) == QLatin1Char('\r') && end + 1 < text.size()
            && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

QStringList splitLine(const QString &line, QString *problem)
{
    QStringList fields;
    qsizetype at = 0;
    const qsizetype size = line.size();
    while (true) {
        // Blanks before a quote are skipped; an unquoted field keeps its blanks, and a quote
        // inside it is plain text.
        qsizetype probe = at;
        while (probe < size && isBlank(line.at(probe)))
            ++probe;
        if (probe < size && line.at(probe) == kQuote) {
            QString value;
            qsizetype i = probe + 1;
            bool closed = false;
            while (i < size) {
                if (line.at(i) == kQuote) {
                    if (i + 1 < size && line.at(i + 1) == kQuote) {
                        value += kQuote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += line.at(i++);
            }
            fields << value;
            if (!closed) {
                if (problem)
                    *problem = QString::fromUtf8(QT_TRANSLATE_NOOP("LynxFiles", "a quote is not closed"));
                return fields;
            }
            while (i < size && isBlank(line.at(i)))
                ++i;
            if (i == size)
                return fields;
            if (line.at(i) != kComma) {
                if (problem)
                    *problem = QString::fromUtf8(QT_TRANSLATE_NOOP("LynxFiles", "text after a closing quote"));
                return fields;
            }
            at = i + 1;
            continue;
        }
        // Example: a, "b""c" ,d splits into a, b"c and d; a trailing comma adds an empty last
        // field.
        const qsizetype comma = line.indexOf(kComma, at);
        if (comma < 0) {
            fields << line.mid(at);
            return fields;
        }
        fields << line.mid(at, comma - at);
        at = comma + 1;
    }
}

QString field(const QString &text)
{
    QString value = text;
    // Written fields never carry a quote inside, so no doubling is needed.
    value.replace(kQuote, QLatin1Char('\''));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A comma inside would split the field on reading back; blanks at either edge are quoted as
    // well.
    const bool quoted = value.contains(kComma)
        || (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())));
    return quoted ? kQuote + value + kQuote : value;
}

QString joinLine(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &text : fields)
        written << field(text);
    return written.join(kComma);
}

QByteArray encode(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        // Qt's own Latin-1 conversion, which gives "?" for anything beyond it.
        bytes.append(line.toLatin1());
        // Every line, the last included, ends with CR LF.
        bytes.append("\r\n");
    }
    return bytes;
}

} // namespace LynxCsv
