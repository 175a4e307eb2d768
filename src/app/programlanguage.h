#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The officials' language for the window, its tray, its boxes, the activity
// list and the help. The translations are compiled into the program, with
// Qt's own for the texts Qt draws (the buttons of a box, the help's
// "Usage:"). The log and standard error stay as written, for support.
class ProgramLanguage final
{
    Q_DISABLE_COPY_MOVE(ProgramLanguage)

public:
    // What --language takes besides the translations: the texts as written.
    static QString sourceTexts() { return QStringLiteral("source"); }
    // The translations there are: nl, en, de, fr.
    static QStringList translations();

    // Installs the translation of `asked` (one of translations()), none for
    // sourceTexts(), or, when empty, the first of the system's languages
    // that has one; none when it has none. Needs the application object.
    explicit ProgramLanguage(const QString &asked);
    ~ProgramLanguage();

    // The language installed ("nl", ...); empty: the texts as written.
    QString language() const { return m_language; }

private:
    QTranslator m_program;
    QTranslator m_qt;
    QString m_language;
};
