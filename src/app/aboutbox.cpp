/*
 * Builds and shows the program's About box. parts() supplies the library and licence pairs. text()
 * turns them, the program notice and the build text into one rich-text page, with each inserted
 * plain string HTML-escaped. show() puts that page in a modal message box with an extra button
 * that opens Qt's own About box once the first has closed.
 */
#include "aboutbox.h"

#include "platform/files.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

// The Qt entry carries the version reported by qVersion() at run time.
QList<AboutBox::Part> AboutBox::parts()
{
    // Names are the projects' own; the licences are said in the reader's language.
    return {
        {QStringLiteral("Qt %1 (Core, GUI, Widgets, Network, SQL, Serial Port)").arg(QLatin1String(qVersion())),
         tr("GNU Lesser General Public License version 3")},
        {QStringLiteral("ICU"), tr("Unicode licence (ICU)")},
        {QStringLiteral("libpq (PostgreSQL)"), tr("PostgreSQL licence")},
        {QStringLiteral("OpenSSL"), tr("Apache License 2.0")},
        {QStringLiteral("SQLite"), tr("public domain")},
        {tr("GCC runtime libraries"), tr("GNU General Public License version 3 with the GCC Runtime Library Exception")},
    };
}

QString AboutBox::title()
{
    return tr("About Velmora - Hytek");
}

QString AboutBox::text(const QString &programNotice, const QString &buildText)
{
    QString list;
    for (const Part &part : parts())
        list += QStringLiteral("<li>%1: %2</li>").arg(part.name.toHtmlEscaped(), part.licence.toHtmlEscaped());
    const QString licences = Files::licenceTextsLocation();
    // The href is the folder as a file: URL, fully percent-encoded and then escaped for the
    // attribute; the visible text is the plain local path, escaped.
    const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(QUrl::fromLocalFile(licences).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                  licences.toHtmlEscaped());
    // All seven placeholders are filled in one arg() call, so a "%1" inside an inserted text is
    // not taken for a later placeholder. list and the last sentence are already HTML and go in
    // unescaped; the link was put into that sentence by its own arg().
    return QStringLiteral("<p><b>Velmora - Hytek</b><br>%1</p><p>%2<br>%3</p><p>%4</p><ul>%5</ul><p>%6</p><p>%7</p>")
        .arg(buildText.toHtmlEscaped(), programNotice.toHtmlEscaped(), tr("All rights reserved.").toHtmlEscaped(),
             tr("This program uses these libraries, each under its own licence:").toHtmlEscaped(), list,
             tr("Qt's libraries are linked dynamically: you may replace them with your own build of the "
                "same Qt version.")
                 .toHtmlEscaped(),
             tr("The full licence texts, and where the sources of these libraries are: %1").arg(link));
}

void AboutBox::show(QWidget *parent, const QString &programNotice, const QString &buildText)
{
    QMessageBox box(parent);
    box.setWindowTitle(title());
    box.setIconPixmap(QPixmap(QStringLiteral(":/images/icon")));
    box.setTextFormat(Qt::RichText);
    box.setText(text(programNotice, buildText));
    // An ActionRole button closes the box like Ok; which one was pressed is known only by
    // comparing with clickedButton() after exec() returns.
    QPushButton *aboutQt = box.addButton(tr("About Qt..."), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // Qt's own box opens only after this one has closed, never on top of it.
    if (box.clickedButton() == aboutQt)
        QMessageBox::aboutQt(parent, tr("Over Qt"));
}
