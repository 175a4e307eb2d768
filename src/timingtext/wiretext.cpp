#include "wiretext.h"

#include "logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringView>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>

namespace WireText {

namespace {

constexpr char16_t kLastLatin1 = 0xFF;
constexpr QChar kUnmappable = QLatin1Char('?');

bool isLatin1(QChar c)
{
    return c.unicode() <= kLastLatin1;
}

bool isFramingOrLineEnd(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x01 && code <= 0x04) || code == u'\r' || code == u'\n';
}

// Cyrillic is romanised by the system of its language: the letters differ
// ("Г" is "G" in Russian and "H" in Ukrainian), and ISO 9 folded to ASCII
// turns "Ярослава" into "Aroslava". Letters only one language has decide.
enum Cyrillic { Russian, Ukrainian, Serbian, CyrillicCount };

Cyrillic cyrillicOf(const QString &text)
{
    static constexpr QStringView kSerbianLetters = u"ЂђЈјЉљЊњЋћЏџ";
    static constexpr QStringView kUkrainianLetters = u"ЄєІіЇїҐґ";
    bool ukrainian = false;
    for (const QChar c : text) {
        if (kSerbianLetters.contains(c))
            return Serbian;
        ukrainian = ukrainian || kUkrainianLetters.contains(c);
    }
    return ukrainian ? Ukrainian : Russian;
}

// After the Cyrillic step: its middle dot (which parts "t·s" from "ts") goes
// before the Greek step would read it as punctuation; Greek by UNGEGN, as
// Greek passports spell names; any other script by ICU's own choice; the
// prime marks of soft and hard signs and other modifier letters go, as
// passports leave them out; last everything is folded to ASCII and leftover
// combining marks go.
icu::UnicodeString transliteratorId(Cyrillic cyrillic)
{
    static const char16_t *const kCyrillicIds[CyrillicCount] = {
        u"Russian-Latin/BGN", u"Ukrainian-Latin/BGN", u"Serbian-Latin/BGN"};
    return icu::UnicodeString(kCyrillicIds[cyrillic])
        + icu::UnicodeString(u"; [\\u00B7] Remove; Greek-Latin/UNGEGN; Any-Latin; [:Lm:] Remove;"
                             u" Latin-ASCII; [:Mn:] Remove");
}

// The transliterators, each made on first use (making one reads ICU's rules,
// which takes milliseconds) and kept. ICU's transliterators must not be used
// by two threads at once; the engine and the fuzz targets call from
// different threads, and names outside Latin-1 are rare, so one lock will do.
class Romaniser
{
public:
    QString romanised(const QString &run, Cyrillic cyrillic)
    {
        const QMutexLocker locker(&m_mutex);
        icu::Transliterator *transliterator = transliteratorFor(cyrillic);
        if (!transliterator)
            return QString();
        icu::UnicodeString text(reinterpret_cast<const char16_t *>(run.constData()), int(run.size()));
        transliterator->transliterate(text);
        return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    }

private:
    icu::Transliterator *transliteratorFor(Cyrillic cyrillic)
    {
        std::unique_ptr<icu::Transliterator> &slot = m_transliterators.at(cyrillic);
        if (!slot && !m_failed.at(cyrillic)) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError where{};
            slot.reset(icu::Transliterator::createInstance(transliteratorId(cyrillic), UTRANS_FORWARD, where, status));
            if (U_FAILURE(status) || !slot) {
                slot.reset();
                m_failed.at(cyrillic) = true;
                qCWarning(lcProtocol) << "no transliteration of names outside Latin-1 (ICU:" << u_errorName(status)
                                      << "); they go out as question marks";
            }
        }
        return slot.get();
    }

    QMutex m_mutex;
    std::array<std::unique_ptr<icu::Transliterator>, CyrillicCount> m_transliterators;
    std::array<bool, CyrillicCount> m_failed{};
};

Romaniser &romaniser()
{
    static Romaniser instance;
    return instance;
}

// What is still outside Latin-1 becomes one "?" a character (a surrogate
// pair is one character).
void appendLatin1Only(QString &out, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isLatin1(c)) {
            out += c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out += kUnmappable;
    }
}

bool allLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), isLatin1);
}

} // namespace

QString latin1(const QString &text)
{
    // Latin-1 text is in NFC already, and most names are Latin-1.
    if (allLatin1(text))
        return text;
    const QString composed = text.normalized(QString::NormalizationForm_C);
    const Cyrillic cyrillic = cyrillicOf(composed);
    QString out;
    out.reserve(composed.size());
    qsizetype i = 0;
    while (i < composed.size()) {
        if (isLatin1(composed.at(i))) {
            out += composed.at(i++);
            continue;
        }
        const qsizetype runStart = i;
        while (i < composed.size() && !isLatin1(composed.at(i)))
            ++i;
        appendLatin1Only(out, romaniser().romanised(composed.mid(runStart, i - runStart), cyrillic));
    }
    return out;
}

// The field separator becomes a space, not another mark. The timing system
// prints the name on the photo-finish image and in its results, where
// "Smith Jr." and "Club Prague" read as a judge expects while "Smith; Jr."
// looks like a typing error; its own files separate fields by commas too,
// and results written out are often read again as CSV, where a semicolon is
// the separator of many locales. A comma with a space after it just goes, so
// "Smith, Jr." is not "Smith  Jr.".
QString field(const QString &databaseText)
{
    const QString text = latin1(databaseText);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' '))
                continue;
            out += QLatin1Char(' ');
        } else {
            out += isFramingOrLineEnd(c) ? QLatin1Char(' ') : c;
        }
    }
    return out;
}

} // namespace WireText
