// Every text the program shows has a finished translation in each of its
// languages. A text added or changed in the code without its translations
// fails here, named with its context, so it cannot reach the officials half
// translated.

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One translatable text as a .ts file lists it: the context it belongs to, the source text, and
// the translation with its state.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete"; empty when finished
};

// A parsed .ts file. `error` is non-empty when the file could not be opened or its XML is broken;
// the messages read before the error are kept.
struct TsFile
{
    QString language;
    QList<Message> messages;
    QString error;
};

// Reads the file element by element. A <name> sets the context for the messages that follow it,
// <message> starts a new entry, and the entry is stored only when its <translation> is reached. So
// a message with no <translation> element is never listed, and a <source> must come before its
// translation.
TsFile readTs(const QString &path)
{
    TsFile ts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ts.error = file.errorString();
        return ts;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            ts.language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            message = Message{context, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            ts.messages.append(message);
        }
    }
    if (xml.hasError())
        ts.error = xml.errorString();
    return ts;
}

// A newline joins context and source, so the same source text in two contexts counts as two texts.
// If a file holds the same pair twice, the later one replaces the earlier in the hash.
QString keyOf(const Message &message)
{
    return message.context + QLatin1Char('\n') + message.source;
}

// Compares sets, so order and repeats do not matter: "%2 of %1" and "%1 of %2" both give {%1, %2}.
// At most two digits are taken, so "%100" counts as "%10".
QSet<QString> placeholdersIn(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d{1,2}"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// "&Restore": the letter underlined for the keyboard ("&&" is an ampersand).
bool hasMnemonic(const QString &text)
{
    // "&Restore" matches. "&&" is never matched, since the & must not follow another & and the
    // letter after it must not be & or a space. So "Save & Quit" and "A && B" have no mnemonic.
    static const QRegularExpression mnemonic(QStringLiteral("(^|[^&])&[^&\\s]"));
    return mnemonic.match(text).hasMatch();
}

} // namespace

class TestTranslations final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();

private:
    QTemporaryDir m_dir;
    // Filled once in initTestCase and compared against every .ts file; each row of
    // everyTextIsTranslated depends on it.
    QList<Message> m_texts; // as the sources have them now
};

void TestTranslations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString extracted = m_dir.filePath(QStringLiteral("extracted.ts"));
    // The build passes the options joined with "|"; empty pieces are dropped so that an empty
    // option list gives no arguments.
    QStringList arguments = QStringLiteral(VELMORA_LUPDATE_OPTIONS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // "@" passes lupdate a file that lists the sources. The extracted texts go to a fresh .ts file
    // in the temporary folder, so the project's own .ts files are not touched.
    arguments << QLatin1Char('@') + QStringLiteral(VELMORA_TRANSLATED_SOURCES) << QStringLiteral("-ts") << extracted;
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(VELMORA_LUPDATE), arguments);
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    const QByteArray said = lupdate.readAll();
    // The lupdate output is shown on failure, since it names the source or option it could not
    // handle.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, said.constData());
    const TsFile sources = readTs(extracted);
    QVERIFY2(sources.error.isEmpty(), qPrintable(sources.error));
    m_texts = sources.messages;
    // The window's and the activity list's texts at least.
    QVERIFY2(m_texts.size() > 150, said.constData());
}

void TestTranslations::everyTextIsTranslated_data()
{
    QTest::addColumn<QString>("path");
    // One test row per .ts file, named after its base name, so a failure names the language file.
    for (const QString &path : QStringLiteral(VELMORA_TS_FILES).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(QFileInfo(path).completeBaseName())) << path;
}

void TestTranslations::everyTextIsTranslated()
{
    QFETCH(QString, path);
    const TsFile ts = readTs(path);
    QVERIFY2(ts.error.isEmpty(), qPrintable(ts.error));
    // The program names Qt's own translation by this language.
    const QString fileLanguage = QFileInfo(path).completeBaseName().section(QLatin1Char('_'), -1);
    QCOMPARE(ts.language, fileLanguage);

    QHash<QString, Message> translations;
    // The loop runs over the texts extracted from the sources, so old entries still in the .ts
    // file are never reported.
    for (const Message &message : ts.messages)
        translations.insert(keyOf(message), message);
    // Problems are collected rather than failing at the first one, so a single run lists every
    // text that still needs work.
    QStringList problems;
    for (const Message &text : std::as_const(m_texts)) {
        const QString named = QStringLiteral("%1: \"%2\"").arg(text.context, text.source);
        const auto found = translations.constFind(keyOf(text));
        if (found == translations.cend()) {
            problems << named + QStringLiteral(" is missing");
            continue;
        }
        // An unfinished, vanished or obsolete entry, or an empty translation, is reported once,
        // and its placeholders and mnemonic are not checked.
        if (!found->type.isEmpty() || found->translation.isEmpty()) {
            problems << named + QStringLiteral(" is not finished (%1)").arg(found->type.isEmpty() ? QStringLiteral("empty")
                                                                                                  : found->type);
            continue;
        }
        if (placeholdersIn(found->translation) != placeholdersIn(text.source))
            problems << named + QStringLiteral(" has other placeholders in \"%1\"").arg(found->translation);
        if (hasMnemonic(found->translation) != hasMnemonic(text.source))
            problems << named + QStringLiteral(" has its keyboard letter (&) lost or added in \"%1\"").arg(found->translation);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 of %2 texts in %3:\n  ")
                                                .arg(problems.size())
                                                .arg(m_texts.size())
                                                .arg(QFileInfo(path).fileName())
                                            + problems.join(QStringLiteral("\n  "))));
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
