#include "programlanguage.h"

#include <QCoreApplication>
#include <QLocale>

namespace {
const QString kFolder = QStringLiteral(":/i18n");
const QString kProgramFile = QStringLiteral("velmora-hytek");
const QString kQtFile = QStringLiteral("qtbase");
} // namespace

QStringList ProgramLanguage::translations()
{
    return {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")};
}

ProgramLanguage::ProgramLanguage(const QString &asked)
{
    if (asked == sourceTexts())
        return;
    // QTranslator tries the system's languages in order ("fy-NL", "nl-NL",
    // "en"), each also without its country.
    const bool loaded = asked.isEmpty()
        ? m_program.load(QLocale::system(), kProgramFile, QStringLiteral("_"), kFolder)
        : m_program.load(kProgramFile + QLatin1Char('_') + asked, kFolder);
    if (!loaded)
        return;
    m_language = m_program.language();
    QCoreApplication::installTranslator(&m_program);
    // Qt's own texts are written in English already.
    if (m_qt.load(kQtFile + QLatin1Char('_') + m_language, kFolder))
        QCoreApplication::installTranslator(&m_qt);
}

ProgramLanguage::~ProgramLanguage()
{
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_program);
}
